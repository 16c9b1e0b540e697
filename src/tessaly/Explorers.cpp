/*
 * Provides the explorer trees for networks, machines, software, contacts and activity, a viewer
 * for the hierarchy page, and the routing that turns an item ID into a located or opened record.
 * Each explorer is a TfrmExplorerList over a dataset of the explorer data module: a click moves a
 * list of the main data module to the node's record, and a double-click opens an editor.
 * TfrmExplorerNamed adds a choice between names and descriptions and reloads its dataset with
 * different SQL when that choice changes. TY3_RegisterExplorers attaches a factory for each
 * explorer to its area's registration.
 */
#include "tessaly/Explorers.h"

#include "api/Connection.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "common/FormRegistry.h"
#include "common/TypeImages.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/TreeModel.h"
#include "platform/widgets/TreeView.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSqlRecord>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kID = QStringLiteral("ID");
const QString kType = QStringLiteral("Type");

// A function-local static, built on first use; while its functions are empty, Locate and Open fall
// back to the defaults below.
TExplorerRouting& routing()
{
    static TExplorerRouting r;
    return r;
}

// Reads the record's type word, which the defaults compare against words such as PART and MACHINE;
// the ID is a bound parameter.
QString itemTypeOf(int AID)
{
    return ty3::sql::scalar(ty3::mainConnection(),
                            QStringLiteral("SELECT ItemType FROM Items WHERE ID=?"), {AID})
        .toString();
}

// Table and column names are pasted into the SQL and come only from literals in this file; the ID
// alone is bound.
QVariant columnOf(const char* ATable, const char* AColumn, int AID)
{
    return ty3::sql::scalar(ty3::mainConnection(),
                            QStringLiteral("SELECT %1 FROM %2 WHERE ID=?")
                                .arg(QLatin1String(AColumn), QLatin1String(ATable)),
                            {AID});
}

bool locateIn(ty3::DataSet* ADataSet, const QVariant& AID)
{
    // False when there is no dataset, it is closed, or the ID is null; otherwise the dataset's own
    // locate result.
    return ADataSet && ADataSet->isOpen() && !AID.isNull() && ADataSet->locate(kID, AID);
}

/// Selects the record in the main data module's list of its kind; a part or medium that belongs
/// to a machine or product selects that owner and the record in its sub-list.
bool defaultLocate(int AID)
{
    // Without the main data module there are no lists to move.
    if (!dmMain)
        return false;
    const QString type = itemTypeOf(AID);
    // An attached part selects its machine and then the part among that machine's parts. A
    // detached part, or one whose machine is not found, is looked for in the parts list.
    if (type == QLatin1String("PART")) {
        const QVariant machine = columnOf("Parts", "AttachmentID", AID);
        if (!machine.isNull() && locateIn(dmMain->qryMachines, machine)) {
            // The sub-list result is ignored: finding the owner already counts as success.
            locateIn(dmMain->qryMacParts, AID);
            return true;
        }
        return locateIn(dmMain->qryParts, AID);
    }
    if (type == QLatin1String("MACHINE")) {
        // A peripheral is listed below its host.
        const QVariant host = columnOf("Machines", "AttachmentID", AID);
        // A machine with no host is found in the machine list itself; a peripheral fails when its
        // host cannot be found.
        if (host.isNull())
            return locateIn(dmMain->qryMachines, AID);
        if (!locateIn(dmMain->qryMachines, host))
            return false;
        locateIn(dmMain->qryMacPeripherals, AID);
        return true;
    }
    if (type == QLatin1String("MEDIUM")) {
        // A medium is found through its software product and fails when that product is not found.
        const QVariant software = columnOf("Media", "SoftwareID", AID);
        if (!locateIn(dmMain->qrySoftware, software))
            return false;
        locateIn(dmMain->qrySoftMedia, AID);
        return true;
    }
    // The remaining kinds map one type word to one main list through a pointer to member, so TASK
    // selects in qryTasks; any other type returns false.
    const struct {
        const char* word;
        ty3::DataSet* TdmMain::*list;
    } lists[] = {
        {"NETWORK", &TdmMain::qryNetworks},    {"SOFTWARE", &TdmMain::qrySoftware},
        {"CONTACT", &TdmMain::qryIndividuals}, {"ORGANISATION", &TdmMain::qryOrganisations},
        {"TASK", &TdmMain::qryTasks},          {"SERVICE", &TdmMain::qryService}};
    for (const auto& l : lists) {
        if (type == QLatin1String(l.word))
            return locateIn(dmMain->*l.list, AID);
    }
    return false;
}

bool defaultOpen(int AID)
{
    const QString type = itemTypeOf(AID);
    // A record with no type opens nothing.
    return !type.isEmpty() && ty3::editItem(type, AID);
}

QIcon standardIcon(QStyle::StandardPixmap APixmap)
{
    // Falls back to an empty icon when the application has no style.
    return QApplication::style() ? QApplication::style()->standardIcon(APixmap) : QIcon();
}

} // namespace

void TY3_Explorer_SetRouting(TExplorerRouting ARouting)
{
    // Replaces the whole routing; a function left empty makes its call use the default again.
    routing() = std::move(ARouting);
}

bool TY3_Explorer_Locate(int AID)
{
    // A routing function, once set, replaces the default entirely, and its result is returned as
    // is.
    return routing().locate ? routing().locate(AID) : defaultLocate(AID);
}

bool TY3_Explorer_Open(int AID)
{
    return routing().open ? routing().open(AID) : defaultOpen(AID);
}

// Takes the first non-blank value of name, bar code, serial number and type, trimmed and in
// parentheses. For example ("", " 123 ", "S9", "") gives "(bar code 123)", and all blank gives
// "(no description)".
QString TY3_Explorer_BlankMachineText(const QString& AName, const QString& ABarcode,
                                      const QString& ASerial, const QString& AType)
{
    if (!AName.trimmed().isEmpty())
        return QStringLiteral("(%1)").arg(AName.trimmed());
    if (!ABarcode.trimmed().isEmpty())
        return QStringLiteral("(bar code %1)").arg(ABarcode.trimmed());
    if (!ASerial.trimmed().isEmpty())
        return QStringLiteral("(serial number %1)").arg(ASerial.trimmed());
    if (!AType.trimmed().isEmpty())
        return QStringLiteral("(%1)").arg(AType.trimmed());
    return QStringLiteral("(no description)");
}

// --- TfrmExplorerList ---------------------------------------------------------------------------

TfrmExplorerList::TfrmExplorerList(const QString& AName, const QString& ASection,
                                   ty3::DataSet* ADataSet, const QString& AKeyField,
                                   const QString& AParentField)
{
    setObjectName(AName);
    // The section is set before the dataset is bound.
    FormStorage1->setSection(ASection);
    SetDataSet(ADataSet, AKeyField, AParentField);
    connect(treeExplorer, &QAbstractItemView::clicked, this,
            ty3::handler([this] { treeExplorerClick(); }));
    // The base class's opened signal goes to treeExplorerDblClick, which each explorer defines for
    // itself.
    connect(this, &TfrmExplorer::opened, this, ty3::handler([this] { treeExplorerDblClick(); }));
}

QVariant TfrmExplorerList::CurrentKey() const
{
    return treeExplorer->currentKey();
}

QVariant TfrmExplorerList::CurrentID() const
{
    // ID and Type are read from the current node's row, so they can differ from its key: in the
    // network tree an installation's key is its own ID, while its ID column holds its machine's
    // ID.
    return NodeValue(CurrentKey(), kID);
}

QString TfrmExplorerList::CurrentType() const
{
    return NodeValue(CurrentKey(), kType).toString();
}

// Does nothing without an ID; otherwise it opens the editor for the given type directly, under a
// busy cursor, without going through the routing.
void TfrmExplorerList::openCurrentAs(const QString& AType)
{
    const QVariant id = CurrentID();
    if (id.isNull() || !id.isValid())
        return;
    ty3::BusyCursor busy;
    ty3::editItem(AType, id.toInt());
}

// --- TfrmExplorerNamed --------------------------------------------------------------------------

TfrmExplorerNamed::TfrmExplorerNamed(const QString& AName, const QString& ASection,
                                     ty3::DataSet* ADataSet, const QString& AKeyField,
                                     const QString& AParentField)
    : TfrmExplorerList(AName, ASection, ADataSet, AKeyField, AParentField),
      radName(new QAction(QStringLiteral("Show Name"), this)),
      radDesc(new QAction(QStringLiteral("Show Description"), this)),
      m_group(new QActionGroup(this))
{
    radName->setObjectName(QStringLiteral("radName"));
    radDesc->setObjectName(QStringLiteral("radDesc"));
    // The exclusive action group lets only one of the two stay checked; Show Description is
    // checked at the start.
    for (QAction* a : {radName, radDesc}) {
        a->setCheckable(true);
        m_group->addAction(a);
    }
    radDesc->setChecked(true);
    // The two items go into the popup menu just before chkID.
    popMain->insertActions(chkID, {radName, radDesc});
    // Adding both check states to the stored properties saves and restores the choice with the
    // window.
    FormStorage1->setStoredProperties(FormStorage1->storedProperties()
                                      << QStringLiteral("radName.Checked")
                                      << QStringLiteral("radDesc.Checked"));
    connect(radName, &QAction::triggered, this, ty3::handler([this] { RebuildTree(); }));
    connect(radDesc, &QAction::triggered, this, ty3::handler([this] { RebuildTree(); }));
    // A machine without a description shows what else tells it apart, read again for each
    // build.
    ty3::TreeModel* model = treeExplorer->treeModel();
    model->setBlankText(
        [this](const ty3::TreeRows& rows, int row) { return blankText(rows, row); });
    // The cache is cleared before the new rows ask for their texts.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_blankMachines.clear();
        m_blankMachinesRead = false;
    });
    // After the base has set the display field from the restored "Show ID".
    connect(FormStorage1, &ty3::FormStorage::restored, this, ty3::handler([this] {
                // Two stored radio items may both say checked (or neither): description wins.
                if (radName->isChecked() == radDesc->isChecked())
                    radDesc->setChecked(true);
                // Rebuilding after a restore reloads the dataset when the restored choice is Show
                // Name.
                RebuildTree();
            }));
}

// Gives the text for a node whose shown value is blank. A part shows its ItemType in parentheses,
// while machines and network installations use a map read once per build; a machine with only
// serial S9 shows "(serial number S9)".
QString TfrmExplorerNamed::blankText(const ty3::TreeRows& ARows, int ARow)
{
    // Shown by name, a machine without one shows its ID alone, as it always did.
    if (!radDesc->isChecked())
        return {};
    const QString type = ARows.value(ARow, kType).toString();
    if (type == QLatin1String("PART")) {
        const QString partType = ARows.value(ARow, QStringLiteral("ItemType")).toString();
        return partType.isEmpty() ? QString() : QStringLiteral("(%1)").arg(partType);
    }
    // An installation's row carries its machine's ID.
    if (type != QLatin1String("MACHINE") && type != QLatin1String("NETWORK_INSTALL"))
        return {};
    if (!m_blankMachinesRead) {
        // The flag is set before the query runs, so a failed read is not retried until the next
        // reset.
        m_blankMachinesRead = true;
        try {
            for (const QSqlRecord& r : ty3::sql::rows(
                     ty3::mainConnection(),
                     QStringLiteral("SELECT ID, Name, BarcodeNumber, SerialNumber, Type FROM "
                                    "Machines WHERE Description IS NULL OR Description = ''")))
                m_blankMachines.insert(
                    r.value(0).toLongLong(),
                    TY3_Explorer_BlankMachineText(r.value(1).toString(), r.value(2).toString(),
                                                  r.value(3).toString(), r.value(4).toString()));
        } catch (const ty3::Error&) {
            // The node shows its ID alone then; the tree itself stands.
        }
    }
    // A machine that has a description is not in the map and gets an empty string.
    return m_blankMachines.value(ARows.value(ARow, kID).toLongLong());
}

void TfrmExplorerNamed::radNameClick()
{
    // Checking one action clears the other through the group before the rebuild.
    radName->setChecked(true);
    RebuildTree();
}

void TfrmExplorerNamed::radDescClick()
{
    radDesc->setChecked(true);
    RebuildTree();
}

QString TfrmExplorerNamed::TreeSql() const
{
    // Each subclass supplies the SQL for the current choice through SqlFor.
    return SqlFor(radName->isChecked());
}

void TfrmExplorerNamed::RebuildTree()
{
    ty3::DataSet* ds = DataSet();
    if (!ds)
        return;
    // The current key is saved while the tree is hidden, so the same node can be selected again
    // after the branches collapse.
    treeExplorer->hide();
    const QVariant key = treeExplorer->currentKey();
    // The list is read again only when it shows the other choice: the explorer module opens it
    // with the descriptions, and the refresh bus keeps it current.
    const bool names = radName->isChecked();
    // For example, with Show Description checked and the dataset holding the name SQL, it reloads;
    // an open dataset already matching the choice is left as it is.
    if (!ds->isOpen() || names != (ds->sql() == SqlFor(true))) {
        ds->close();
        ds->setSql(TreeSql());
        ds->open();
    }
    treeExplorer->collapseBranches();
    if (key.isValid())
        treeExplorer->setCurrentKey(key);
    treeExplorer->show();
}

// --- Networks -----------------------------------------------------------------------------------

TfrmExplorer_Networks::TfrmExplorer_Networks()
    : TfrmExplorerNamed(QStringLiteral("frmExplorer_Networks"), QStringLiteral("Network Explorer"),
                        dmExplorer ? dmExplorer->qryNetworkExplorer : nullptr,
                        QStringLiteral("KeyID"), QStringLiteral("AttachmentID"))
{
    // Icon 0 for networks and icon 1 for computers, matching the ImageIndex values 0 and 1 that
    // the SQL gives networks and installations.
    treeExplorer->treeModel()->setImages(
        {standardIcon(QStyle::SP_DriveNetIcon), standardIcon(QStyle::SP_ComputerIcon)});
}

QString TfrmExplorer_Networks::Sql(bool AShowName)
{
    const QString no = SQL_FALSE();
    // Unites unarchived networks, whose AttachmentID is their own ID, with installations that are
    // neither archived nor templates, each parented by its network. The column names come from the
    // first SELECT, so an installation's MachineID arrives as ID, and AShowName decides whether
    // its text is the machine's Name or Description.
    return TY3_TextOrder(
        QStringList{
            QStringLiteral("SELECT"),
            QStringLiteral("Networks.ID AS KeyID, Networks.ID, Networks.ID AS AttachmentID, "
                           "Description, 'NETWORK' AS Type, 0 AS ImageIndex "),
            QStringLiteral("FROM Networks"), QStringLiteral("Where (Networks.Archive=%1)").arg(no),
            QStringLiteral("UNION SELECT"),
            QStringLiteral("NetworkInstalls.ID AS KeyID, NetworkInstalls.MachineID, "
                           "NetworkInstalls.NetworkID AS AttachmentID,"),
            AShowName ? QStringLiteral("Machines.Name AS Description, ")
                      : QStringLiteral("Machines.Description, "),
            QStringLiteral("'NETWORK_INSTALL' AS Type, 1 AS ImageIndex  "),
            QStringLiteral("FROM NetworkInstalls LEFT JOIN Machines ON NetworkInstalls.MachineID = "
                           "Machines.ID"),
            QStringLiteral("Where (NetworkInstalls.Archive=%1) AND (NetworkInstalls.Template=%1)")
                .arg(no),
            QStringLiteral("ORDER BY Description;")}
            .join(QLatin1Char('\n')),
        TY3_Dialect());
}

QString TfrmExplorer_Networks::SqlFor(bool AShowName) const
{
    // The instance form that RebuildTree compares against, forwarding to the static Sql.
    return Sql(AShowName);
}

void TfrmExplorer_Networks::treeExplorerClick()
{
    // An installation's key is not a network's: only network nodes move the list.
    if (CurrentType() == QLatin1String("NETWORK") && dmMain)
        locateIn(dmMain->qryNetworks, CurrentKey());
}

void TfrmExplorer_Networks::treeExplorerDblClick()
{
    // Opens through the routing with the node's ID, so a network opens itself and an installation
    // opens its machine.
    const QVariant id = CurrentID();
    if (id.isNull() || !id.isValid())
        return;
    ty3::BusyCursor busy;
    TY3_Explorer_Open(id.toInt());
}

// --- Machines -----------------------------------------------------------------------------------

TfrmExplorer_Machines::TfrmExplorer_Machines()
    : TfrmExplorerNamed(QStringLiteral("frmExplorer_Machines"), QStringLiteral("Machine Explorer"),
                        dmExplorer ? dmExplorer->MachineTree() : nullptr, kID,
                        QStringLiteral("AttachmentID"))
{
    treeExplorer->treeModel()->setImages(imgTypes());
}

QString TfrmExplorer_Machines::Sql(bool AShowName)
{
    // Uses the explorer module's own machine-tree SQL, so RebuildTree's comparison matches what
    // that module opened.
    return TdmExplorer::MachineTreeSql(AShowName);
}

QString TfrmExplorer_Machines::SqlFor(bool AShowName) const
{
    return Sql(AShowName);
}

void TfrmExplorer_Machines::treeExplorerClick()
{
    const QVariant key = CurrentKey();
    // Goes through the routing, so under the default a part or a peripheral selects its owner
    // first.
    if (key.isValid() && !key.isNull())
        TY3_Explorer_Locate(key.toInt());
}

void TfrmExplorer_Machines::treeExplorerDblClick()
{
    const QString type = CurrentType();
    // Only machines and parts open; a double-click on any other node is ignored.
    if (type == QLatin1String("MACHINE") || type == QLatin1String("PART"))
        openCurrentAs(type);
}

// --- Collapsing trees ---------------------------------------------------------------------------

void TfrmExplorerCollapsing::showEvent(QShowEvent* event)
{
    TfrmExplorerList::showEvent(event);
    // The tree collapses each time the window is shown, after the base class has handled the
    // event.
    collapseTree();
}

TfrmExplorer_Software::TfrmExplorer_Software()
    : TfrmExplorerCollapsing(
          QStringLiteral("frmExplorer_Software"), QStringLiteral("Software Explorer"),
          dmExplorer ? dmExplorer->qrySoftwareExplorer : nullptr, kID, QStringLiteral("SoftwareID"))
{
    treeExplorer->treeModel()->setImages(
        {standardIcon(QStyle::SP_DesktopIcon), standardIcon(QStyle::SP_DriveCDIcon)});
}

void TfrmExplorer_Software::treeExplorerClick()
{
    // Goes through the routing, so under the default a medium selects its software product and
    // then the medium.
    const QVariant key = CurrentKey();
    if (key.isValid() && !key.isNull())
        TY3_Explorer_Locate(key.toInt());
}

void TfrmExplorer_Software::treeExplorerDblClick()
{
    const QString type = CurrentType();
    // Only software and media open; any other node type ignores the double-click.
    if (type == QLatin1String("SOFTWARE") || type == QLatin1String("MEDIUM"))
        openCurrentAs(type);
}

TfrmExplorer_Contacts::TfrmExplorer_Contacts()
    : TfrmExplorerCollapsing(QStringLiteral("frmExplorer_Contacts"),
                             QStringLiteral("Contact Explorer"),
                             dmExplorer ? dmExplorer->qryContactExplorer : nullptr, kID,
                             QStringLiteral("OrganisationID"))
{
    treeExplorer->treeModel()->setImages(
        {standardIcon(QStyle::SP_DirHomeIcon), standardIcon(QStyle::SP_FileIcon)});
}

void TfrmExplorer_Contacts::treeExplorerClick()
{
    // IDs are unique across the kinds of record, so one of the two lists moves.
    if (!dmMain)
        return;
    const QVariant key = CurrentKey();
    // Both lists are tried with the same key, and neither result is used.
    locateIn(dmMain->qryIndividuals, key);
    locateIn(dmMain->qryOrganisations, key);
}

void TfrmExplorer_Contacts::treeExplorerDblClick()
{
    const QString type = CurrentType();
    if (type == QLatin1String("ORGANISATION") || type == QLatin1String("CONTACT"))
        openCurrentAs(type);
}

TfrmExplorer_Activity::TfrmExplorer_Activity()
    : TfrmExplorerCollapsing(
          QStringLiteral("frmExplorer_Activity"), QStringLiteral("Activity Explorer"),
          dmExplorer ? dmExplorer->qryActivityExplorer : nullptr, kID, QStringLiteral("ParentID"))
{
    treeExplorer->treeModel()->setImages({standardIcon(QStyle::SP_FileDialogDetailedView),
                                          standardIcon(QStyle::SP_DialogApplyButton)});
}

void TfrmExplorer_Activity::treeExplorerClick()
{
    if (!dmMain)
        return;
    const QVariant key = CurrentKey();
    // As with contacts, the key is tried in both the service and the task lists.
    locateIn(dmMain->qryService, key);
    locateIn(dmMain->qryTasks, key);
}

void TfrmExplorer_Activity::treeExplorerDblClick()
{
    const QString type = CurrentType();
    // Only tasks and service records open; any other node type ignores the double-click.
    if (type == QLatin1String("TASK") || type == QLatin1String("SERVICE"))
        openCurrentAs(type);
}

// --- TfrmHeirarchy ------------------------------------------------------------------------------

TfrmHeirarchy::TfrmHeirarchy() : webHeirarchy(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHeirarchy"));
    webHeirarchy->setObjectName(QStringLiteral("webHeirarchy"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Hierarchy"));
    resize(640, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webHeirarchy);
    // Links are followed inside the browser, not handed to the desktop's web browser.
    webHeirarchy->setOpenExternalLinks(false);
    const QString page = PagePath();
    // Shows the page when the file exists; otherwise a message names the path, HTML-escaped so
    // that characters in it are not read as markup.
    if (QFileInfo(page).isFile()) {
        webHeirarchy->setSource(QUrl::fromLocalFile(page));
    } else {
        webHeirarchy->setHtml(QStringLiteral("<h3>The page cannot be found</h3><p>%1</p>")
                                  .arg(QDir::toNativeSeparators(page).toHtmlEscaped()));
    }
}

QString TfrmHeirarchy::PagePath()
{
    // The diagram page, in its folder under the program folder.
    return QDir(TY3_ProgramFolder()).filePath(QStringLiteral("Object Diagram/Object Diagram.htm"));
}

TfrmHeirarchy* TfrmHeirarchy::Execute()
{
    // Centres the new window on the primary screen's available area, then shows and returns it; it
    // frees itself on close, so the pointer is valid only until then.
    auto* form = new TfrmHeirarchy;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = form->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form->move(r.topLeft());
    }
    form->show();
    return form;
}

// --- Registration -------------------------------------------------------------------------------

void TY3_RegisterExplorers()
{
    // Each area gets a factory; Organizations and Individuals share the contact explorer, Tasks
    // and Servicing share the activity explorer, and each call makes a new window.
    const struct {
        const char* area;
        std::function<TfrmExplorer*()> make;
    } explorers[] = {
        {"Networks", [] { return new TfrmExplorer_Networks; }},
        {"Machines", [] { return new TfrmExplorer_Machines; }},
        {"Software_Products", [] { return new TfrmExplorer_Software; }},
        {"Organizations", [] { return new TfrmExplorer_Contacts; }},
        {"Individuals", [] { return new TfrmExplorer_Contacts; }},
        {"Tasks", [] { return new TfrmExplorer_Activity; }},
        {"Servicing", [] { return new TfrmExplorer_Activity; }},
    };
    for (const auto& e : explorers) {
        // Reads the area's current registration and replaces only its explorer factory, keeping
        // its other forms.
        ty3::AreaForms forms = ty3::areaForms(QString::fromLatin1(e.area));
        forms.explorer = e.make;
        ty3::registerArea(QString::fromLatin1(e.area), forms);
    }
}
