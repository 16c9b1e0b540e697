#include "common/DlgMenuTemplate.h"

#include "api/Connection.h"
#include "api/ConnectionWatch.h"
#include "api/Data_Lookup.h"
#include "api/Data_Reports.h"
#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_Hyperlinks.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TdmAPI.h"
#include "common/DetailsTemplate.h"
#include "common/DlgConfirmNew.h"
#include "common/FormRegistry.h"
#include "common/SubDetailsTemplate.h"
#include "common/details/DetailsSupport.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/EntryMark.h"
#include "platform/widgets/ToolBarLayout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kDescription = QStringLiteral("Description");
const QString kID = QStringLiteral("ID");

// The toolbar, in bar order: a group begins at Print, Archive and Help.
struct ToolbarEntry {
    QAction* TfrmDlgMenu::*action;
    const char* actionName;
    const char* actionCaption;
    const char* buttonName;
    const char* buttonCaption;
    const char* hint;
    QKeyCombination shortcut;
    bool groupStart;
};

const ToolbarEntry kToolbar[] = {
    {&TfrmDlgMenu::actSaveAndClose, "actSaveAndClose", "Save and Close", "dxBarButtonSaveExit",
     "Save and Close", "Save item and close dialog", Qt::CTRL | Qt::Key_S, false},
    {&TfrmDlgMenu::actSaveAndNew, "actSaveAndNew", "Save and New", "dxBarButtonSaveNew",
     "Save and New", "Save item and continue with new record", Qt::CTRL | Qt::Key_N, false},
    {&TfrmDlgMenu::actPrint, "actPrint", "Print", "dxBarButtonPrint", "Print", "Print",
     Qt::CTRL | Qt::Key_P, true},
    {&TfrmDlgMenu::actPreview, "actPreview", "Preview", "dxBarButtonPreview", "Preview",
     "Print preview", QKeyCombination(), false},
    {&TfrmDlgMenu::actDelete, "actDelete", "Delete", "dxBarButtonDelete", "Archive", "Archive item",
     Qt::CTRL | Qt::Key_D, true},
    {&TfrmDlgMenu::actHelp, "actHelp", "Help", "dxBarButtonHelp", "Help", "Show help",
     QKeyCombination(Qt::Key_F1), true},
};

QList<QPointer<TfrmDlgMenu>>& editors()
{
    static QList<QPointer<TfrmDlgMenu>> list;
    return list;
}

// Values, or lists of them, alike; an empty text is taken for Null, as a box shows both alike.
bool sameContents(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameContents(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    const auto blank = [](const QVariant& v) {
        return v.isNull() || !v.isValid() ||
               (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    if (blank(a) || blank(b))
        return blank(a) && blank(b);
    return a == b;
}

} // namespace

/// What a data set in edit held before a save, to give it back when the save fails.
struct TfrmDlgMenu::Snapshot {
    QPointer<ty3::DataSet> dataSet;
    ty3::DataSet::PendingEdit edit;
};

/// A save whose COMMIT the server never answered: what it wrote, and how to find out its end.
struct TfrmDlgMenu::UnsettledSave {
    ty3::CommitTicket ticket;
    bool isNew = false;
    int id = 0;
    QList<Snapshot> written;
    QString what; // the record as the user knows it, for the messages
};

TfrmDlgMenu::TfrmDlgMenu(const QString& ATableName, const QString& AItemType)
    : TfrmMenu(nullptr), qryItem(new ty3::DataSet(QStringLiteral("qryItem"), this)),
      qryCustom(new ty3::DataSet(QStringLiteral("qryCustom"), this)),
      qryLinks(new ty3::DataSet(QStringLiteral("qryLinks"), this)),
      memCustom(new ty3::MemDataSet(QStringLiteral("memCustom"), this)),
      memLinks(new ty3::MemDataSet(QStringLiteral("memLinks"), this)),
      srcItem(new ty3::DataSource(QStringLiteral("srcItem"), qryItem, this)),
      srcLinks(new ty3::DataSource(QStringLiteral("srcLinks"), qryLinks, this)),
      srcCustom(new ty3::DataSource(QStringLiteral("srcCustom"), qryCustom, this)),
      dxBarManager1(new QToolBar(QStringLiteral("Main Toolbar"), this)),
      FormPlacement1(
          new ty3::FormStorage(this, ty3::programProfile().settingsKey(), QStringLiteral("Edit"))),
      m_tableName(ATableName), m_itemType(AItemType)
{
    setObjectName(QStringLiteral("frmDlgMenu"));
    // A window of its own: its own task-bar entry, not kept above the main window.
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("Item Details"));
    resize(640, 520);
    editors().append(this);

    // The record by its ID; the custom fields and links follow the record's ID.
    qryItem->setSql(QStringLiteral("Select * From %1 Where ID=:ID").arg(m_tableName));
    qryItem->setParam(kID, QVariant(QMetaType(QMetaType::Int)));
    qryCustom->setSql(
        QStringLiteral("Select * From CustomFields Where ItemID=:ID Order By Description"));
    qryCustom->setMasterSource(srcItem);
    qryLinks->setSql(
        QStringLiteral("Select * From Hyperlinks where ItemID=:ID Order By Description"));
    qryLinks->setMasterSource(srcItem);
    qryItem->hooks().onNewRecord = [this](ty3::DataSet& ds) { qryItemNewRecord(ds); };

    dxBarManager1->setObjectName(QStringLiteral("dxBarManager1"));
    dxBarManager1->setMovable(false);
    dxBarManager1->setFloatable(false);
    dxBarManager1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const ToolbarEntry& e : kToolbar) {
        auto* a = new QAction(QString::fromLatin1(e.actionCaption), this);
        a->setObjectName(QString::fromLatin1(e.actionName));
        a->setIconText(QString::fromLatin1(e.buttonCaption));
        a->setToolTip(QString::fromLatin1(e.hint));
        a->setStatusTip(QString::fromLatin1(e.hint));
        if (e.shortcut.key() != Qt::Key_unknown)
            a->setShortcut(QKeySequence(e.shortcut));
        if (e.groupStart) {
            QAction* separator = dxBarManager1->addSeparator();
            if (e.action == &TfrmDlgMenu::actPrint)
                m_printSeparator = separator;
        }
        dxBarManager1->addAction(a);
        if (QWidget* button = dxBarManager1->widgetForAction(a))
            button->setObjectName(QString::fromLatin1(e.buttonName));
        this->*e.action = a;
    }
    qobject_cast<QVBoxLayout*>(layout())->insertWidget(0, dxBarManager1);

    FormPlacement1->setPlacement(true);

    // Save and Close catches its own failures; the others show them in the standard box.
    connect(actSaveAndClose, &QAction::triggered, this, [this] { actSaveAndCloseExecute(); });
    connect(actSaveAndNew, &QAction::triggered, this,
            ty3::handler([this] { actSaveAndNewExecute(); }));
    connect(actPrint, &QAction::triggered, this, ty3::handler([this] { actPrintExecute(); }));
    connect(actPreview, &QAction::triggered, this, ty3::handler([this] { actPreviewExecute(); }));
    connect(actDelete, &QAction::triggered, this, ty3::handler([this] { actDeleteExecute(); }));
    connect(actHelp, &QAction::triggered, this, ty3::handler([this] { actHelpExecute(); }));
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    // Connected again after the server went: what the editor shows is read afresh, except what
    // the user is changing.
    connect(&TConnectionWatch::instance(), &TConnectionWatch::restored, this, [this] {
        for (ty3::DataSet* ds : findChildren<ty3::DataSet*>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<ty3::MemDataSet*>(ds) && ds->isOpen() && !ds->isEditing() &&
                !(ds == qryItem && IsNewRecord()))
                TY3_API_DataRefresh_Refresh(ds);
        }
        // A save cut off during its COMMIT is looked up now, once the box that connected is
        // gone, and the user is told how it ended.
        if (m_unsettled) {
            QTimer::singleShot(0, this, ty3::handler([this] {
                                   if (m_unsettled)
                                       settleSave(false);
                               }));
        }
    });
    // Each page, when first shown, gets the room it needs.
    connect(this, &TfrmMenu::paneShown, this, [this] { growToShow(); });
}

TfrmDlgMenu::~TfrmDlgMenu()
{
    editors().removeAll(this);
    editors().removeAll(nullptr);
    if (dmRefresh) {
        dmRefresh->FrsCustom.RemoveListener(qryCustom);
        dmRefresh->FrsLinks.RemoveListener(qryLinks);
    }
    // Pages before the data sets they show, and nothing of this form hears a data set go.
    srcItem->disconnect(this);
    for (const auto& page : std::as_const(m_pages))
        delete page.data();
    delete frmDetailsLinks.data();
    delete frmDetailsCustom.data();
    for (ty3::DataSet* ds : {qryLinks, qryCustom, static_cast<ty3::DataSet*>(memLinks),
                             static_cast<ty3::DataSet*>(memCustom), qryItem})
        delete ds;
}

QList<TfrmDlgMenu*> TfrmDlgMenu::openEditors()
{
    QList<TfrmDlgMenu*> out;
    for (const auto& e : std::as_const(editors())) {
        if (e)
            out.append(e.data());
    }
    return out;
}

void TfrmDlgMenu::setPlacementSection(const QString& section)
{
    FormPlacement1->setSection(section);
}

void TfrmDlgMenu::addLookupDisplays(std::initializer_list<LookupDisplay> displays)
{
    if (!dmLookup)
        return;
    for (const LookupDisplay& d : displays)
        qryItem->addLookupField(QString::fromLatin1(d.field), QString::fromLatin1(d.keyField),
                                dmLookup->*d.list);
}

void TfrmDlgMenu::FormCreate()
{
    if (m_created)
        return;
    m_created = true;
    // An editor without a report shows no Print and Preview, nor the line before them.
    if (ReportName().isEmpty()) {
        actPrint->setVisible(false);
        actPreview->setVisible(false);
    }
    m_printSeparator->setVisible(actPrint->isVisible() || actPreview->isVisible());
    offerReport();
    // The bar as the user left it in the last editor of this kind.
    if (!m_toolbarKey.isEmpty()) {
        FToolBarLayout = new ty3::ToolBarLayout(dxBarManager1,
                                                QString::fromLatin1(ty3::kProductKey) +
                                                    QStringLiteral("\\Dialogs\\") + m_toolbarKey,
                                                true, this);
    }
    // Every data set of the editor, the descendant's included, in the order they were made; the
    // memory sets take the fields of the queries they stand in for.
    for (ty3::DataSet* ds : findChildren<ty3::DataSet*>(Qt::FindDirectChildrenOnly)) {
        if (ds == memCustom || ds == memLinks || ds->isOpen())
            continue;
        ds->open();
    }
    memCustom->copyFrom(*qryCustom);
    memCustom->open();
    memLinks->copyFrom(*qryLinks);
    memLinks->open();
    if (dmRefresh) {
        dmRefresh->FrsCustom.AddListener(qryCustom);
        dmRefresh->FrsLinks.AddListener(qryLinks);
    }
    TfrmMenu::FormCreate();
}

// --- Opening ---------------------------------------------------------------------------------

void TfrmDlgMenu::NewItem(std::unique_ptr<TInventoryItem> ATemplate)
{
    if (ATemplate.get() == FTemplate.get())
        (void)ATemplate.release(); // already held
    else
        FTemplate = std::move(ATemplate);
    startNewRecord();
    offerReport();
    placeOnScreen();
    show();
}

bool TfrmDlgMenu::EditItem(int AItemID)
{
    qryItem->setParam(kID, AItemID);
    qryItem->refresh();
    if (qryItem->isEmpty()) {
        ty3::prompter().message(QStringLiteral("Tessaly was unable to locate the requested item."),
                                QStringLiteral("Locate Error"), ty3::Prompter::Icon::Warning);
        m_closing = true;
        close();
        return false;
    }
    actDelete->setEnabled(true);
    rebindPages();
    srcItemDataChange();
    offerReport();
    placeOnScreen();
    show();
    return true;
}

void TfrmDlgMenu::startNewRecord()
{
    qryItem->setParam(kID, QVariant(QMetaType(QMetaType::Int)));
    qryItem->refresh();
    memCustom->clear();
    memLinks->clear();
    qryItem->append();
    actDelete->setEnabled(false);
    rebindPages();
    if (const QString caption = NewItemCaption(); !caption.isEmpty())
        setWindowTitle(caption);
    m_newRecordStart = newRecordContents();
}

void TfrmDlgMenu::placeOnScreen()
{
    // Centred until the user has placed it; then where it was left.
    if (!ty3::Settings(FormPlacement1->storageKey()).valueNames().isEmpty())
        return;
    growToShow();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ty3::fitToScreen(this);
}

void TfrmDlgMenu::growToShow()
{
    if (!isWindow() || isMaximized() || isFullScreen())
        return;
    if (QLayout* l = layout())
        l->activate();
    // Every tab of the bar, and the page's fields at the width they ask for; never smaller than
    // the user made it.
    const QSize grown = size().expandedTo(sizeHint()).expandedTo(minimumSizeHint());
    if (grown == size())
        return;
    resize(grown);
    ty3::fitToScreen(this);
}

void TfrmDlgMenu::qryItemNewRecord(ty3::DataSet& ADataSet)
{
    // Without a template the record still gets what a new item of its kind carries: the generic
    // custom fields and links of its type.
    std::unique_ptr<TInventoryItem> blank;
    const TInventoryItem* t = FTemplate.get();
    if (!t) {
        blank = TInventoryItem::Create(m_itemType);
        t = blank.get();
    }
    ADataSet.setValue(QStringLiteral("System"), t ? t->FSystem : false);
    ADataSet.setValue(QStringLiteral("Template"), t ? t->FTemplate : false);
    if (!t)
        return;
    // The descendant's columns first: empty template notes leave the notes it set.
    CopyFromTemplate(ADataSet, *t);
    if (t->FDescription.hasValue())
        ADataSet.setValue(kDescription, t->FDescription.value());
    const QString notes = t->FNotes.join(QLatin1Char('\n'));
    if (!notes.isEmpty())
        ADataSet.setValue(QStringLiteral("Notes"), notes);

    memCustom->clear();
    for (const auto& f : t->FCustomFields) {
        memCustom->append();
        memCustom->setValue(kDescription, ty3::toVariant(f->FDescription));
        memCustom->setValue(QStringLiteral("Value"), ty3::toVariant(f->FValue));
        memCustom->post();
    }
    memLinks->clear();
    for (const auto& l : t->FHyperlinks) {
        memLinks->append();
        memLinks->setValue(kDescription, ty3::toVariant(l->FDescription));
        memLinks->setValue(QStringLiteral("Hyperlink"), ty3::toVariant(l->FHyperlink));
        memLinks->post();
    }
    memCustom->first();
    memLinks->first();
}

void TfrmDlgMenu::CopyFromTemplate(ty3::DataSet&, const TInventoryItem&)
{}

void TfrmDlgMenu::NewRecordID(int)
{}

void TfrmDlgMenu::stampBarcode(int AID, const QVariant& AStamped)
{
    if (!ty3::programProfile().barCodes ||
        !ty3::programHooks().OptionFlag(QStringLiteral("BarCodes_Generate")))
        return;
    const QString barcode = QStringLiteral("BarcodeNumber");
    if (ty3::details::textOf(qryItem->value(barcode)) != ty3::details::textOf(AStamped))
        return; // the user's own bar code
    qryItem->setValue(barcode, TY3_API_Data_PadBarCode(AID));
}

void TfrmDlgMenu::openSubEditor(ty3::DataSet& ADataSet, const QString& AItemType,
                                std::unique_ptr<TInventoryItem> AItem)
{
    ADataSet.cancel();
    if (IsNewRecord() || qryItem->isNull(kID))
        return; // nothing to belong to yet
    AItem->FSystem = qryItem->value(QStringLiteral("System")).toBool();
    AItem->FTemplate = qryItem->value(QStringLiteral("Template")).toBool();
    ty3::newItem(AItemType, std::move(AItem));
}

QList<ty3::DataSet*> TfrmDlgMenu::SubLists() const
{
    return {};
}

void TfrmDlgMenu::SaveSubLists(int, bool)
{}

bool TfrmDlgMenu::DeleteItem(int)
{
    return false;
}

QString TfrmDlgMenu::ReportName() const
{
    return {};
}

QString TfrmDlgMenu::ReportCriterion(int AID) const
{
    return QStringLiteral("ID=") + QString::number(AID);
}

int TfrmDlgMenu::HelpContext() const
{
    return 0;
}

QString TfrmDlgMenu::NewItemCaption() const
{
    return {};
}

TRefreshSpeaker* TfrmDlgMenu::Speaker() const
{
    return nullptr;
}

bool TfrmDlgMenu::IsNewRecord() const
{
    return qryItem->state() == ty3::DataSet::State::Insert;
}

ty3::DataSet* TfrmDlgMenu::activeCustom() const
{
    return IsNewRecord() ? static_cast<ty3::DataSet*>(memCustom) : qryCustom;
}

ty3::DataSet* TfrmDlgMenu::activeLinks() const
{
    return IsNewRecord() ? static_cast<ty3::DataSet*>(memLinks) : qryLinks;
}

void TfrmDlgMenu::rebindPages()
{
    srcCustom->setDataSet(activeCustom());
    srcLinks->setDataSet(activeLinks());
    if (frmDetailsCustom)
        frmDetailsCustom->SetDataSource(activeCustom());
    if (frmDetailsLinks)
        frmDetailsLinks->SetDataSource(activeLinks());
}

void TfrmDlgMenu::srcItemDataChange()
{
    if (!qryItem->isOpen() || !qryItem->hasField(kDescription))
        return;
    const QString text = qryItem->value(kDescription).toString();
    if (!text.isEmpty())
        setWindowTitle(text);
}

// --- Tabs ------------------------------------------------------------------------------------

void TfrmDlgMenu::tabMenuChange()
{
    if (changing)
        return;
    changing = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{changing};

    // The editor keeps its pages: each is built once and hidden while another shows.
    if (FCurrentPane)
        FCurrentPane->hide();
    FCurrentPane = nullptr;
    const QString caption = tabCaption(ensureSelected());
    TfrmDetails* pane = nullptr;
    if (caption == QLatin1String("Links")) {
        if (!frmDetailsLinks) {
            frmDetailsLinks = ty3::createPage(caption);
            if (frmDetailsLinks)
                frmDetailsLinks->SetDataSource(activeLinks());
        }
        pane = frmDetailsLinks;
    } else if (caption == QLatin1String("Custom")) {
        if (!frmDetailsCustom) {
            frmDetailsCustom = ty3::createPage(caption);
            if (frmDetailsCustom)
                frmDetailsCustom->SetDataSource(activeCustom());
        }
        pane = frmDetailsCustom;
    } else {
        pane = m_pages.value(caption);
        if (!pane) {
            pane = CreatePane(caption);
            m_pages.insert(caption, pane);
        }
    }
    ShowPane(pane);
}

bool TfrmDlgMenu::tabShowsRecord(const QString& caption)
{
    if (caption == QLatin1String("Details"))
        return true;
    if (caption.isEmpty() || caption == QLatin1String("Links") ||
        caption == QLatin1String("Custom"))
        return false;
    // Built once and kept, as tabMenuChange() keeps it: the page says which rows it shows.
    TfrmDetails* page = m_pages.value(caption);
    if (!page && !m_pages.contains(caption)) {
        page = CreatePane(caption);
        m_pages.insert(caption, page);
    }
    return page && page->srcItem->boundDataSet() == qryItem;
}

bool TfrmDlgMenu::tabMenuChanging(int from, int to)
{
    if (!TfrmMenu::tabMenuChanging(from, to))
        return false;
    // A new record is saved before a page of its links, custom fields or sub-items shows; its
    // other pages of its own row (its financials) edit it as it is, unsaved.
    if (!IsNewRecord() || !tabShowsRecord(tabCaption(from)) || tabShowsRecord(tabCaption(to)))
        return true;

    ty3::Settings product{QString::fromLatin1(ty3::kProductKey)};
    if (product.readBool(QStringLiteral("ConfirmNew"), true)) {
        TfrmDlgConfirmNew dlg(this);
        dlg.exec();
        // Closing the question by its frame leaves 0, which counts as OK.
        if (dlg.UserSelection == 2)
            return false;
        SaveChanges();
        SavedChanges = true;
        if (dlg.chkDontAsk->isChecked()) {
            product.writeBool(QStringLiteral("ConfirmNew"), false);
            product.sync();
        }
        return true;
    }

    ty3::BusyCursor busy;
    QPointer<TfrmDetails> shown = FCurrentPane;
    if (shown)
        shown->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        SaveChanges();
    } catch (...) {
        if (shown)
            shown->show();
        throw;
    }
    SavedChanges = true;
    return true;
}

// --- Saving ----------------------------------------------------------------------------------

QList<ty3::DataSet*> TfrmDlgMenu::editedDataSets() const
{
    QList<ty3::DataSet*> out{qryItem, qryCustom, qryLinks, memCustom, memLinks};
    out += SubLists();
    return out;
}

bool TfrmDlgMenu::HasPendingChanges() const
{
    if (IsNewRecord())
        return true;
    for (ty3::DataSet* ds : editedDataSets()) {
        if (ds && ds->isEditing())
            return true;
    }
    return false;
}

QVariantList TfrmDlgMenu::newRecordContents() const
{
    QVariantList out;
    const auto rowOf = [&out](const ty3::DataSet* ds) {
        QVariantList row;
        for (int i = 0; i < ds->fieldCount(); ++i) {
            if (ds->field(i).kind == ty3::DataSet::FieldKind::Data)
                row.append(ds->value(i));
        }
        out.append(QVariant(row));
    };
    rowOf(qryItem);
    for (const ty3::DataSet* ds : {static_cast<const ty3::DataSet*>(memCustom),
                                   static_cast<const ty3::DataSet*>(memLinks)}) {
        QVariantList rows;
        for (int r = 0; r < ds->recordCount(); ++r) {
            QVariantList row;
            for (int i = 0; i < ds->fieldCount(); ++i)
                row.append(ds->valueAt(r, i));
            rows.append(QVariant(row));
        }
        out.append(QVariant(rows));
    }
    for (ty3::DataSet* ds : SubLists())
        out.append(ds && ds->isEditing());
    return out;
}

bool TfrmDlgMenu::HasUserChanges() const
{
    if (!IsNewRecord())
        return HasPendingChanges();
    const QVariantList now = newRecordContents();
    if (now.size() != m_newRecordStart.size())
        return true;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (!sameContents(now.at(i), m_newRecordStart.at(i)))
            return true;
    }
    return false;
}

void TfrmDlgMenu::CancelChanges()
{
    QList<ty3::DataSet*> sets = editedDataSets();
    std::reverse(sets.begin(), sets.end());
    for (ty3::DataSet* ds : sets) {
        if (ds && ds->isEditing())
            ds->cancel();
    }
    memCustom->clear();
    memLinks->clear();
    rebindPages();
}

QList<TfrmDlgMenu::Snapshot> TfrmDlgMenu::capture() const
{
    QList<Snapshot> out;
    for (ty3::DataSet* ds : editedDataSets()) {
        // Memory sets keep what they hold whatever happens to the transaction.
        if (!ds || !ds->isEditing() || qobject_cast<ty3::MemDataSet*>(ds))
            continue;
        out.append({ds, ds->pendingEdit()});
    }
    return out;
}

bool TfrmDlgMenu::restore(const QList<Snapshot>& snapshots)
{
    // Posted inside the transaction that was undone: each data set takes its edit back as it
    // was, from memory. Nothing is read, so this holds on a broken connection too, and nothing
    // posted in vain is ever taken for saved.
    bool all = true;
    for (const Snapshot& s : snapshots) {
        ty3::DataSet* ds = s.dataSet.data();
        if (ds && !ds->restoreEdit(s.edit))
            all = false;
    }
    return all;
}

void TfrmDlgMenu::commitCellEntries()
{
    m_refusedCell = nullptr;
    for (ty3::EditGrid* grid : findChildren<ty3::EditGrid*>()) {
        QWidget* editor = grid->openEditor();
        const QString problem = grid->commitOpenEditor();
        if (problem.isEmpty())
            continue;
        m_refusedCell = editor;
        if (isVisible()) {
            showPageOf(editor);
            editor->setFocus(Qt::OtherFocusReason);
        }
        throw ty3::InputError(problem);
    }
}

void TfrmDlgMenu::SaveChanges()
{
    // Every way to save takes what is still typed into a cell.
    commitCellEntries();
    // A save the server may have kept already is never written a second time: its end is found
    // out first.
    if (m_unsettled && !settleSave(true))
        throw ty3::UserCancelled();
    if (!HasPendingChanges())
        return;
    ty3::BusyCursor busy;
    const QList<Snapshot> snapshots = capture();
    const bool isNew = IsNewRecord();
    bool recordWritten = false;
    bool customWritten = false;
    bool linksWritten = false;
    int id = 0;
    try {
        ty3::Transaction tx(qryItem->database());
        if (isNew) {
            id = TY3_API_Data_NewID(m_itemType);
            qryItem->setValue(kID, id);
            NewRecordID(id);
        } else {
            id = qryItem->value(kID).toInt();
            // Nothing goes into a record another user deleted or archived meanwhile: neither its
            // row nor its custom fields, links or sub-rows (each of which checks it again as it
            // is written, inside this transaction).
            qryItem->checkRowLive();
        }
        for (ty3::DataSet* ds : SubLists()) {
            if (ds && ds->isEditing()) {
                ds->post();
                recordWritten = true;
            }
        }
        SaveSubLists(id, isNew);
        if (isNew) {
            // The memory rows become the record's custom fields and links.
            memCustom->checkBrowseMode();
            memLinks->checkBrowseMode();
            TCustomFields fields = TY3_API_CustomFields_FromDataSet(*memCustom);
            THyperlinks links = TY3_API_Hyperlinks_FromDataSet(*memLinks);
            fields.SetItemIDs(id);
            links.SetItemIDs(id);
            TY3_API_CustomFields_New(fields);
            TY3_API_Hyperlinks_New(links);
            customWritten = !fields.isEmpty();
            linksWritten = !links.isEmpty();
            recordWritten = true;
        } else {
            if (qryCustom->isEditing()) {
                qryCustom->post();
                customWritten = true;
            }
            if (qryLinks->isEditing()) {
                qryLinks->post();
                linksWritten = true;
            }
        }
        if (qryItem->isEditing()) {
            qryItem->post();
            recordWritten = true;
        }
        tx.commit();
    } catch (const ty3::CommitUnknown& e) {
        // Kept or not, only the server can tell once connected again: the entries stay as the
        // user made them, and the next save or the reconnection finds out.
        restore(snapshots);
        QString what;
        if (qryItem->hasField(kDescription))
            what = qryItem->value(kDescription).toString();
        m_unsettled.reset(new UnsettledSave{e.ticket(), isNew, id, snapshots,
                                            what.isEmpty() ? windowTitle() : what});
        throw;
    } catch (...) {
        if (!restore(snapshots)) {
            // Not expected: an entry that could not be put back must not pass for saved.
            qWarning("An editor could not take back every entry of a failed save.");
        }
        throw;
    }

    if (isNew) {
        // From now on the editor follows the saved row by its ID.
        qryItem->setParam(kID, id);
        memCustom->clear();
        memLinks->clear();
    }
    rebindPages();
    actDelete->setEnabled(true);
    if (customWritten || linksWritten) {
        if (dmRefresh) {
            if (customWritten)
                dmRefresh->FrsCustom.Refresh();
            if (linksWritten)
                dmRefresh->FrsLinks.Refresh();
        } else {
            TY3_API_DataRefresh_Refresh(qryCustom);
            TY3_API_DataRefresh_Refresh(qryLinks);
        }
    }
    if (recordWritten) {
        if (TRefreshSpeaker* speaker = Speaker())
            speaker->Refresh();
    }
    SavedChanges = true;
    emit saved(id);
}

bool TfrmDlgMenu::settleSave(bool saving)
{
    const ty3::CommitOutcome outcome = ty3::commitOutcome(qryItem->database(), m_unsettled->ticket);
    const QString what = m_unsettled->what;
    const QString program = TY3_ProgramMessageName();
    switch (outcome) {
    case ty3::CommitOutcome::Kept: {
        const std::unique_ptr<UnsettledSave> save = std::move(m_unsettled);
        takeOnSavedRecord(*save);
        ty3::prompter().message(
            QStringLiteral("Your changes to \"%1\" were saved. The connection to the database "
                           "server was lost while the server was saving them; the server has "
                           "now confirmed that it kept them, and they were not saved a second "
                           "time.")
                .arg(what),
            {}, ty3::Prompter::Icon::Information);
        return true;
    }
    case ty3::CommitOutcome::Undone:
        m_unsettled.reset();
        if (!saving) {
            ty3::prompter().message(
                QStringLiteral("Your changes to \"%1\" were not saved: the connection to the "
                               "database server was lost before the server could keep them. "
                               "They are still in the window; save them again.")
                    .arg(what),
                {}, ty3::Prompter::Icon::Warning);
        }
        return true;
    case ty3::CommitOutcome::StillRunning:
        ty3::prompter().message(
            QStringLiteral("The database server is still saving your changes to \"%1\", which "
                           "it was given before the connection was lost, so it is not known "
                           "yet whether they will be kept. Nothing was saved a second time. Save "
                           "again in a moment to find out.")
                .arg(what),
            {}, ty3::Prompter::Icon::Warning);
        return false;
    case ty3::CommitOutcome::Unknown:
        break;
    }
    // Nothing more can be found out: the user decides, knowing what to look for.
    m_unsettled.reset();
    ty3::prompter().message(
        QStringLiteral("%1 could not find out whether your changes to \"%2\" were saved before "
                       "the connection to the database server was lost. They are still in this "
                       "window. Look for the record in the list before you save again: if it "
                       "already shows your changes, close this window without saving, or they "
                       "may be entered twice.")
            .arg(program, what),
        {}, ty3::Prompter::Icon::Warning);
    return false;
}

void TfrmDlgMenu::takeOnSavedRecord(const UnsettledSave& save)
{
    // What the user changed since the save was cut off, to go on top of the saved record.
    const QList<Snapshot> later = capture();
    QList<ty3::DataSet*> sets = editedDataSets();
    std::reverse(sets.begin(), sets.end());
    for (ty3::DataSet* ds : sets) {
        if (ds && ds->isEditing())
            ds->cancel();
    }
    memCustom->clear();
    memLinks->clear();
    if (save.isNew)
        qryItem->setParam(kID, save.id);
    // The record as the server keeps it, with its lists.
    qryItem->refresh();
    for (ty3::DataSet* ds : findChildren<ty3::DataSet*>(Qt::FindDirectChildrenOnly)) {
        if (ds != qryItem && !qobject_cast<ty3::MemDataSet*>(ds) && ds->isOpen())
            TY3_API_DataRefresh_Refresh(ds);
    }
    rebindPages();
    actDelete->setEnabled(true);
    srcItemDataChange();

    for (const Snapshot& now : later) {
        ty3::DataSet* ds = now.dataSet.data();
        if (!ds)
            continue;
        const ty3::DataSet::PendingEdit* written = nullptr;
        for (const Snapshot& w : save.written) {
            if (w.dataSet == now.dataSet)
                written = &w.edit;
        }
        const std::vector<QVariant>& base = written ? written->values : now.edit.original;
        if (written && now.edit.values == written->values)
            continue; // nothing since
        if (ds == qryItem) {
            // The record's own row: the one read above.
        } else if (now.edit.state == ty3::DataSet::State::Insert) {
            if (written)
                continue; // saved as a new row, which has no key to find it by here
            ds->append();
            if (ds->state() != ty3::DataSet::State::Insert)
                continue;
        } else if (ds->keyField().isEmpty() || !ds->locate(ds->keyField(), now.edit.key)) {
            continue;
        }
        for (int fi = 0; fi < ds->fieldCount(); ++fi) {
            const ty3::DataSet::Field& f = ds->field(fi);
            const int c = ds->heldColumn(fi);
            if (f.kind != ty3::DataSet::FieldKind::Data || !f.writable || c < 0 ||
                std::size_t(c) >= now.edit.values.size() || std::size_t(c) >= base.size())
                continue;
            if (!sameContents(now.edit.values[std::size_t(c)], base[std::size_t(c)]))
                ds->setValue(fi, now.edit.values[std::size_t(c)]);
        }
    }

    // As after any save: what waited for it, the lists that show the record, the listeners.
    for (const auto& work : save.ticket.afterCommit)
        work();
    if (dmRefresh) {
        dmRefresh->FrsCustom.Refresh();
        dmRefresh->FrsLinks.Refresh();
    }
    if (TRefreshSpeaker* speaker = Speaker())
        speaker->Refresh();
    SavedChanges = true;
    emit saved(save.id);
}

void TfrmDlgMenu::actSaveAndCloseExecute()
{
    const QPointer<QWidget> focus = focusWidget();
    // A cell still being typed into is taken while the editor shows it: one it refuses stays
    // open before the user's eyes.
    try {
        commitCellEntries();
    } catch (const std::exception& e) {
        showRefusal(focus, &e);
        return;
    }
    ty3::BusyCursor busy;
    hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        SaveChanges();
    } catch (const std::exception& e) {
        // Back with everything the user entered, and why it could not be saved.
        busy.restore();
        showRefusal(focus, &e);
        return;
    } catch (...) {
        busy.restore();
        showRefusal(focus, nullptr);
        return;
    }
    m_closing = true;
    close();
}

void TfrmDlgMenu::showPageOf(QWidget* w)
{
    QString caption;
    for (QWidget* p = w; p && p != this && caption.isEmpty(); p = p->parentWidget()) {
        if (p == frmDetailsLinks.data())
            caption = QStringLiteral("Links");
        else if (p == frmDetailsCustom.data())
            caption = QStringLiteral("Custom");
        else if (auto* page = qobject_cast<TfrmDetails*>(p))
            caption = m_pages.key(page); // never a tab left unbuilt, whose page is null
    }
    const int index = caption.isEmpty() ? -1 : tabIndex(caption);
    if (index < 0 || index == tabMenu->currentIndex())
        return;
    {
        const QSignalBlocker block(tabMenu);
        tabMenu->setCurrentIndex(index);
    }
    tabMenuChange();
}

void TfrmDlgMenu::showRefusal(const QPointer<QWidget>& focus, const std::exception* error)
{
    // In front again: hidden for the save, it must not come back behind the main window, where
    // the user would take it and the entries for gone.
    show();
    raise();
    activateWindow();
    // The focus where the user must look: the cell or box the save refused, else where the user
    // was typing.
    QWidget* target = m_refusedCell.data();
    if (!target) {
        for (QWidget* w : findChildren<QWidget*>()) {
            if (ty3::isEntryMarked(w)) {
                target = w;
                break;
            }
        }
    }
    if (!target)
        target = focus.data();
    if (target) {
        showPageOf(target);
        target->setFocus(Qt::OtherFocusReason);
    }
    if (error)
        ty3::showError(*error);
    else
        ty3::showUnknownError();
}

void TfrmDlgMenu::actSaveAndNewExecute()
{
    ty3::BusyCursor busy;
    SaveChanges();
    {
        const QSignalBlocker block(tabMenu);
        tabMenu->setCurrentIndex(0);
    }
    tabMenuChange();
    startNewRecord();
}

void TfrmDlgMenu::runReport(TReportMethod method)
{
    SaveChanges();
    const QString name = ReportName();
    if (name.isEmpty() || IsNewRecord())
        return;
    Data_Reports_Report(name, method, ReportCriterion(qryItem->value(kID).toInt()));
}

void TfrmDlgMenu::offerReport()
{
    // Greyed, with the reason, when the report's plug-in is missing: as the lists offer it.
    const QString name = ReportName();
    if (name.isEmpty())
        return;
    Data_Reports_Offer(actPrint, name, true, QStringLiteral("Print"));
    Data_Reports_Offer(actPreview, name, true, QStringLiteral("Print preview"));
}

void TfrmDlgMenu::actPrintExecute()
{
    runReport(rmPrint);
}

void TfrmDlgMenu::actPreviewExecute()
{
    runReport(rmPreview);
}

void TfrmDlgMenu::DisableControls()
{
    const QList<ty3::DataSet*> sets = findChildren<ty3::DataSet*>(Qt::FindDirectChildrenOnly);
    for (ty3::DataSet* ds : sets) {
        ds->disableControls();
        m_controlsDisabled.append(ds);
    }
}

void TfrmDlgMenu::EnableControls()
{
    const QList<ty3::DataSet*> sets = std::exchange(m_controlsDisabled, {});
    for (ty3::DataSet* ds : sets)
        ds->enableControls();
}

void TfrmDlgMenu::actDeleteExecute()
{
    SaveChanges();
    if (IsNewRecord() || qryItem->isEmpty())
        return;
    const int id = qryItem->value(kID).toInt();
    // Display updates off while the archive runs; the fields go on showing the record while the
    // user is asked, and after a "No" it is edited on as before.
    DisableControls();
    const auto giveBack = [&] { EnableControls(); };
    bool archived = false;
    try {
        archived = DeleteItem(id);
    } catch (...) {
        giveBack();
        throw;
    }
    if (!archived) {
        giveBack();
        return;
    }
    EnableControls();
    m_closing = true;
    close();
}

void TfrmDlgMenu::actHelpExecute()
{
    if (const int topic = HelpContext())
        ty3::desktop().showHelp(topic);
}

// --- Closing ---------------------------------------------------------------------------------

void TfrmDlgMenu::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        TfrmMenu::closeEvent(event);
        return;
    }
    SavedChanges = false;
    // The editors its pages opened go first, each asking about its own changes; one the user
    // keeps open keeps this one open too.
    for (TfrmSubDetails* page : findChildren<TfrmSubDetails*>()) {
        if (!page->CloseOwnedEditors()) {
            event->ignore();
            return;
        }
    }
    const QPointer<QWidget> focus = focusWidget();
    // What is still typed into a cell counts as a change, and one a cell refuses too.
    bool cellRefused = false;
    try {
        commitCellEntries();
    } catch (const ty3::InputError&) {
        cellRefused = true;
    }
    if (cellRefused || HasUserChanges()) {
        const auto answer = ty3::prompter().question(
            QStringLiteral("Save changes before closing this window?"), QString(),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
            // Back to the editor, with everything as it was.
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            try {
                commitCellEntries();
            } catch (const std::exception& e) {
                showRefusal(focus, &e);
                event->ignore();
                return;
            }
        }
        hide();
        if (answer == QMessageBox::Yes) {
            try {
                SaveChanges();
            } catch (const std::exception& e) {
                // Never left hidden with the user's work in it.
                showRefusal(focus, &e);
                event->ignore();
                return;
            }
        } else {
            CancelChanges();
        }
    } else {
        // Nothing the user entered: a new record is dropped with whatever it started with.
        CancelChanges();
        hide();
    }
    m_closing = true;
    TfrmMenu::closeEvent(event);
}
