/*
 * Builds the page for one software installation row and keeps its derived fields and follow-up
 * records in step with the row's save cycle. The constructor lays out the fields, binds them to
 * srcItem through binder, and hooks srcItem's update and after-post callbacks. srcItemUpdateData
 * copies the chosen product's shown name into the row and, for a new row only, prepares a journal
 * entry and a service log. srcItemAfterPost then writes that journal through the posted data set
 * and hands the log on. m_journal and m_serviceLog carry this state between the two callbacks of
 * the same post.
 */
#include "common/details/Details_SoftwareInstalls.h"

#include "api/Data_Lookup.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>

using ty3::details::itemText;
using ty3::details::journalWanted;
using ty3::details::shownText;

namespace {

// Empty-list hints for the two lookup boxes. The matching "Elsewhere" text is appended only when
// the program profile sets hintsPointToMainClient.
const QString kSoftwareHint = QStringLiteral(
    "To specify Software that is installed on a Machine, you must first have recorded that "
    "Software in your database. Currently you have no Software recorded in your Tessaly "
    "database. ");
const QString kInstalledByHint = QStringLiteral(
    "To specify the technician who installs a software product, you must first have recorded "
    "that technician as an Individual in your database. Currently you have no technicians "
    "recorded in your Tessaly database. ");
// A program that cannot make these records itself says where they are made.
const QString kSoftwareElsewhere = QStringLiteral(
    "\n\nYou can create a new Software Product from within Tessaly by pressing Ctrl+Alt+S.");
const QString kInstalledByElsewhere = QStringLiteral(
    "\n\nYou can create a new Individual from within Tessaly by pressing Ctrl+Alt+I. To make an "
    "Individual a technician, make sure the technician check box for that Individual is "
    "checked.");

const QString kContainerID = QStringLiteral("ContainerID");
const QString kSoftwareID = QStringLiteral("SoftwareID");

} // namespace

TfrmDetails_SoftwareInstalls::TfrmDetails_SoftwareInstalls(QWidget* parent)
    : TfrmDetails(parent), lblID(new QLabel), cboSoftware(new ty3::LookupCombo),
      cboInstalledBy(new ty3::LookupCombo), dteDateInstalled(new ty3::DateBox),
      rchNotes(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("frmDetails_SoftwareInstalls"));
    lblID->setObjectName(QStringLiteral("lblID"));
    cboSoftware->setObjectName(QStringLiteral("cboSoftware"));
    cboInstalledBy->setObjectName(QStringLiteral("cboInstalledBy"));
    dteDateInstalled->setObjectName(QStringLiteral("dteDateInstalled"));
    rchNotes->setObjectName(QStringLiteral("rchNotes"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Software"), cboSoftware);
    addItem(QStringLiteral("Installed By"), cboInstalledBy);
    addItem(QStringLiteral("Date Installed"), dteDateInstalled);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Both lists come from dmLookup. Without dmLookup a box is bound to a nullptr source, and its
    // hint is what SoftwareHint or InstalledByHint returns.
    binder->lookup(cboSoftware, kSoftwareID, dmLookup ? dmLookup->srcSoftware : nullptr,
                   QStringLiteral("Description"), SoftwareHint());
    binder->lookup(cboInstalledBy, QStringLiteral("InstalledByID"),
                   dmLookup ? dmLookup->srcTechnicians : nullptr, QStringLiteral("Description"),
                   InstalledByHint());
    binder->date(dteDateInstalled, QStringLiteral("DateInstalled"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    for (ty3::LookupCombo* box : {cboSoftware, cboInstalledBy}) {
        // The tooltip is read back from the box through emptyHint, so it shows the same hint that
        // was given to binder->lookup.
        box->setToolTip(box->emptyHint());
        ty3::details::installEmptyListHelp(box);
    }
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({cboSoftware, cboInstalledBy, dteDateInstalled, rchNotes});

    // Both lambdas capture this, so the destructor resets them to nullptr and srcItem cannot call
    // into a page that is gone.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutSoftwareInstalls"));
    // Called once here so the ID label matches a row that is already current when the page is
    // built.
    srcItemDataChange();
}

TfrmDetails_SoftwareInstalls::~TfrmDetails_SoftwareInstalls()
{
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

QString TfrmDetails_SoftwareInstalls::SoftwareHint()
{
    // With hintsPointToMainClient set, the base hint is followed by the text saying where the
    // record can be made; otherwise the base hint stands alone.
    return ty3::programProfile().hintsPointToMainClient ? kSoftwareHint + kSoftwareElsewhere
                                                        : kSoftwareHint;
}

QString TfrmDetails_SoftwareInstalls::InstalledByHint()
{
    return ty3::programProfile().hintsPointToMainClient ? kInstalledByHint + kInstalledByElsewhere
                                                        : kInstalledByHint;
}

void TfrmDetails_SoftwareInstalls::srcItemUpdateData(ty3::DataSet& ds)
{
    // Pending work is dropped first, so a journal entry or log left by an earlier post that failed
    // after this step is not written twice.
    m_journal.clear();
    m_serviceLog.reset();
    // Outside editing or inserting there is no row to change, so nothing is prepared.
    if (!ds.isEditing())
        return;
    const QString software = shownText(cboSoftware);
    // On every edit the row's Description takes the software box's shown text, so the installation
    // is described by its product. copyShownText does the same for the Software field.
    ds.setValue(QStringLiteral("Description"), software);
    ty3::details::copyShownText(ds, QStringLiteral("Software"), cboSoftware);
    // Only a new installation gets a journal entry and a service log. An edit of an existing one
    // stops here.
    if (ds.state() != ty3::DataSet::State::Insert)
        return;
    // The names as the database has them, archived records too.
    const QString text = QStringLiteral("Installed ") +
                         itemText(ds.database(), ds.value(kSoftwareID)) + QStringLiteral(" on ") +
                         itemText(ds.database(), ds.value(kContainerID));
    // For product "Editor" on machine "PC-12", the text reads "Installed Editor on PC-12" and
    // serves as both the log's text and the journal entry. The log gets ContainerID as its machine
    // and stays in m_serviceLog until the post succeeds.
    if (ty3::details::serviceWanted(QStringLiteral("Service_Software_Install"))) {
        m_serviceLog = ty3::details::serviceLog(text);
        ty3::fromDb(ds.value(kContainerID), m_serviceLog->FMachineID);
        ty3::fromDb(ds.value(kSoftwareID), m_serviceLog->FSoftwareID);
    }
    if (journalWanted(QStringLiteral("Journal_Software_Install")))
        m_journal.add(QStringLiteral("Installed software"), text);
}

void TfrmDetails_SoftwareInstalls::srcItemAfterPost(ty3::DataSet& ds)
{
    // The journal is written against the posted row. The move leaves m_serviceLog null until the
    // next insert prepares another log.
    m_journal.write(ds);
    ty3::details::newServiceLogAfterSave(ds.database(), std::move(m_serviceLog));
}

void TfrmDetails_SoftwareInstalls::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // A new row has its ID only once it is saved.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
}
