/*
 * Builds a details form with a grid over an inner pane, whose commands follow the state of its
 * data source and of that data set's master. Every data-source signal, and the master signals
 * hooked by watchMaster, lead to srcItemDataChange, which recomputes New, Edit, Archive, Print and
 * Preview and then the navigator buttons. New and Edit also record the menu editors they open: a
 * first handler snapshots the open editors, and a second one, connected after every constructor,
 * adds the newcomers to m_ownedEditors for CloseOwnedEditors. The grid's width is saved on
 * destruction once a section is named.
 */
#include "common/SubDetailsTemplate.h"

#include "api/Data_Reports.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/ToolBarLayout.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

using ty3::details::makeAction;

TfrmSubDetails::TfrmSubDetails(QWidget* parent)
    : TfrmDetails(parent), dxDBGrid(new ty3::EditGrid(srcItem)), Splitter1(new QSplitter(this)),
      panDetails(new QWidget), actNew(makeAction(this, "actNew", "New")),
      actEdit(makeAction(this, "actEdit", "Edit")), actPrint(makeAction(this, "actPrint", "Print")),
      actPreview(makeAction(this, "actPreview", "Preview")),
      actDelete(makeAction(this, "actDelete", "Archive")), mnuSubItem(new QMenu(this)),
      Customize1(makeAction(this, "Customize1", "Customize")),
      dxBarMan_Main(new QToolBar(QStringLiteral("Main"), this)),
      dxBarDBNavPost(makeAction(this, "dxBarDBNavPost", "Post")),
      dxBarDBNavCancel(makeAction(this, "dxBarDBNavCancel", "Cancel")),
      dxBarDBNavRefresh(makeAction(this, "dxBarDBNavRefresh", "Refresh")),
      storSubMenu(new ty3::FormStorage(this, ty3::programProfile().settingsKey(), QString()))
{
    setObjectName(QStringLiteral("frmSubDetails"));
    actDelete->setToolTip(QStringLiteral("Archive selected item"));
    dxDBGrid->setObjectName(QStringLiteral("dxDBGrid"));
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    panDetails->setObjectName(QStringLiteral("panDetails"));
    mnuSubItem->setObjectName(QStringLiteral("mnuSubItem"));
    dxBarMan_Main->setObjectName(QStringLiteral("dxBarMan_Main"));
    dxBarMan_Main->setMovable(false);
    dxBarMan_Main->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // The grid and the inner pane take the place of the plain layout.
    dxLayout->hide();
    Splitter1->addWidget(dxDBGrid);
    Splitter1->addWidget(panDetails);
    Splitter1->setStretchFactor(1, 1);
    // Read-only until a descendant lets the cells be edited; a double-click runs Edit.
    dxDBGrid->setEditable(false);
    dxDBGrid->setDoubleClickEdits(false);
    dxDBGrid->setAlternatingRowColors(true);
    auto* detailsLayout = new QVBoxLayout(panDetails);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    // The base form's layout must be a QVBoxLayout; the tool bar and the splitter are appended
    // below whatever it already holds.
    auto* main = qobject_cast<QVBoxLayout*>(layout());
    main->addWidget(dxBarMan_Main);
    main->addWidget(Splitter1, 1);

    mnuSubItem->addAction(actNew);
    mnuSubItem->addAction(actEdit);
    mnuSubItem->addAction(actDelete);
    mnuSubItem->addSeparator();
    mnuSubItem->addAction(actPrint);
    mnuSubItem->addAction(actPreview);
    mnuSubItem->addSeparator();
    mnuSubItem->addAction(Customize1);
    dxDBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid reports the click in its viewport's coordinates, so the point is mapped from the
    // viewport to screen coordinates for the pop-up.
    connect(dxDBGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { mnuSubItem->popup(dxDBGrid->viewport()->mapToGlobal(p)); });

    // Bar order: New, Print, Preview, Archive, then the navigator's Post, Cancel, Refresh.
    for (QAction* a : {actNew, actPrint, actPreview, actDelete, dxBarDBNavPost, dxBarDBNavCancel,
                       dxBarDBNavRefresh})
        dxBarMan_Main->addAction(a);

    // The grid's width, in the section each descendant names.
    storSubMenu->setStoredProperties({QStringLiteral("dxDBGrid.Width")});

    // The editors New and Edit open are the page's: noted before the descendant's handlers run.
    ownEditorsOf(actNew);
    ownEditorsOf(actEdit);
    // What comes after the handlers is connected once every constructor has run.
    QMetaObject::invokeMethod(
        this, [this] { trackOwnedEditors(); }, Qt::QueuedConnection);

    connect(actPrint, &QAction::triggered, this, ty3::handler([this] { actPrintExecute(); }));
    connect(actPreview, &QAction::triggered, this, ty3::handler([this] { actPreviewExecute(); }));
    connect(dxBarDBNavRefresh, &QAction::triggered, this,
            ty3::handler([this] { dxBarBDBNavRefreshClick(); }));
    ty3::details::bindPostAndCancel(this, srcItem, dxBarDBNavPost, dxBarDBNavCancel);
    connect(Customize1, &QAction::triggered, this, ty3::handler([this] { Customize1Click(); }));
    connect(dxDBGrid, &ty3::EditGrid::rowDoubleClicked, this,
            ty3::handler([this] { dxDBGridDblClick(); }));

    // Any change to the rows or to the edit state re-evaluates the commands.
    const auto changed = [this] { srcItemDataChange(); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, changed);
    connect(srcItem, &ty3::DataSource::reset, this, changed);
    connect(srcItem, &ty3::DataSource::rowInserted, this, changed);
    connect(srcItem, &ty3::DataSource::rowRemoved, this, changed);
    connect(srcItem, &ty3::DataSource::stateChanged, this, changed);
    // A new data set may have another master, so the master hooks are rebuilt before the commands
    // are recomputed.
    connect(srcItem, &ty3::DataSource::dataSetChanged, this, [this] {
        watchMaster();
        srcItemDataChange();
    });
    // With no data set bound yet, this disables every command and navigator button.
    srcItemDataChange();
}

TfrmSubDetails::~TfrmSubDetails()
{
    // A pane that goes with its host is never closed: keep the grid's width now.
    if (!storSubMenu->section().isEmpty())
        storSubMenu->save();
}

void TfrmSubDetails::SetDataSource(ty3::DataSet* ADataset)
{
    TfrmDetails::SetDataSource(ADataset);
    // The inner pane is pointed at the same data set as the grid.
    if (FDetails)
        FDetails->SetDataSource(ADataset);
}

void TfrmSubDetails::SetInnerDetails(TfrmDetails* ADetails)
{
    // Any previous inner pane is freed first (a no-op if it is already gone); passing nullptr only
    // removes it.
    delete FDetails.data();
    FDetails = ADetails;
    if (!ADetails)
        return;
    ADetails->setParent(panDetails);
    panDetails->layout()->addWidget(ADetails);
    // An inner pane added late picks up the data set already bound to the grid.
    ADetails->SetDataSource(srcItem->boundDataSet());
    ADetails->show();
}

void TfrmSubDetails::watchMaster()
{
    // Old hooks are dropped first, so the previous master no longer triggers updates after the
    // data set changes.
    for (const auto& c : std::as_const(m_masterConnections))
        disconnect(c);
    m_masterConnections.clear();
    ty3::DataSet* ds = srcItem->boundDataSet();
    ty3::DataSource* master = ds ? ds->masterSource() : nullptr;
    if (!master)
        return;
    const auto changed = [this] { srcItemDataChange(); };
    m_masterConnections << connect(master, &ty3::DataSource::reset, this, changed)
                        << connect(master, &ty3::DataSource::rowInserted, this, changed)
                        << connect(master, &ty3::DataSource::rowRemoved, this, changed)
                        << connect(master, &ty3::DataSource::dataSetChanged, this, changed);
}

void TfrmSubDetails::srcItemDataChange()
{
    ty3::DataSet* ds = srcItem->dataSet();
    const bool hasRows = ds && ds->isOpen() && !ds->isEmpty();
    // Without a master, an open data set is enough for New; with one, the master must be open and
    // hold a row. For example, an open child set whose master table is empty leaves New disabled.
    bool masterHasRows = ds && ds->isOpen();
    if (ds && ds->masterSource()) {
        ty3::DataSet* master = ds->masterSource()->dataSet();
        masterHasRows = master && master->isOpen() && !master->isEmpty();
    }
    // An empty kind counts as having an editor, so until SetEditorKind names a kind, New and Edit
    // depend only on rows.
    const bool editor = FEditorKind.isEmpty() || ty3::hasEditor(FEditorKind);
    actNew->setEnabled(masterHasRows && editor);
    actEdit->setEnabled(hasRows && editor);
    actDelete->setEnabled(hasRows);
    // Without a report of their own they only post a pending edit.
    const bool report = !FReportName.isEmpty() && Data_Reports_Available(FReportName);
    const bool editing = ds && ds->isEditing();
    // Example: a report is named but its plug-in is missing and no row is being edited, so Print
    // is disabled and its tool tip shows the unavailability text.
    actPrint->setEnabled(hasRows && (report || editing));
    actPreview->setEnabled(hasRows && (report || editing));
    // Greyed for a missing report's plug-in: the tool tip says why.
    const QString missing =
        FReportName.isEmpty() ? QString() : Data_Reports_Unavailable(FReportName);
    actPrint->setToolTip(missing.isEmpty() ? actPrint->text() : missing);
    actPreview->setToolTip(missing.isEmpty() ? actPreview->text() : missing);
    updateNavigator();
}

void TfrmSubDetails::SetEditorKind(const QString& AItemType)
{
    FEditorKind = AItemType;
    // Recomputed at once, so the commands reflect the new kind without waiting for a data change.
    srcItemDataChange();
}

void TfrmSubDetails::SetReportName(const QString& AReportName)
{
    FReportName = AReportName;
    // Recomputed at once for the same reason as SetEditorKind.
    srcItemDataChange();
}

void TfrmSubDetails::updateNavigator()
{
    ty3::DataSet* ds = srcItem->dataSet();
    const bool editing = ds && ds->isEditing();
    dxBarDBNavPost->setEnabled(editing);
    dxBarDBNavCancel->setEnabled(editing);
    // Refresh needs only an open data set, not a row.
    dxBarDBNavRefresh->setEnabled(ds && ds->isOpen());
}

void TfrmSubDetails::actPrintExecute()
{
    // The base handler only posts; any report is run by the descendant's override.
    if (ty3::DataSet* ds = srcItem->dataSet(); ds && ds->isEditing())
        ds->post();
}

void TfrmSubDetails::actPreviewExecute()
{
    if (ty3::DataSet* ds = srcItem->dataSet(); ds && ds->isEditing())
        ds->post();
}

void TfrmSubDetails::dxBarBDBNavRefreshClick()
{
    if (ty3::DataSet* ds = srcItem->dataSet())
        TY3_API_DataRefresh_Refresh(ds);
}

void TfrmSubDetails::dxDBGridDblClick()
{
    // A double-click defers to Edit when it is enabled, so both go through the same handlers,
    // including the tracking of owned editors.
    if (actEdit->isEnabled()) {
        actEdit->trigger();
        return;
    }
    // A row whose kind cannot be opened yet: say so rather than do nothing.
    const ty3::DataSet* ds = srcItem->dataSet();
    // Only with a real current row, so a double-click on an empty or closed grid stays silent.
    if (ds && ds->isOpen() && ds->currentRow() >= 0)
        ty3::sayNoEditor();
}

void TfrmSubDetails::Customize1Click()
{
    dxDBGrid->customize();
}

void TfrmSubDetails::SetToolBarKey(const QString& key, bool shownByDefault)
{
    // Replaces any previous layout keeper (deleting null on the first call does nothing). The key
    // is the product key, then "\Details\", then the given key.
    delete FToolBarLayout;
    FToolBarLayout = new ty3::ToolBarLayout(
        dxBarMan_Main, QString::fromLatin1(ty3::kProductKey) + QStringLiteral("\\Details\\") + key,
        shownByDefault, this);
}

void TfrmSubDetails::ownEditorsOf(QAction* action)
{
    // Connected before the descendant's handler, and Qt calls slots in connection order, so the
    // snapshot is taken before the editor opens.
    connect(action, &QAction::triggered, this,
            [this] { m_editorsBefore = TfrmDlgMenu::openEditors(); });
    // Until tracking starts, the noting handler is deferred, so that it is connected after the
    // handlers the constructors add and sees the editor they opened.
    if (m_tracking)
        connect(action, &QAction::triggered, this, [this] { noteOpenedEditors(); });
    else
        m_opening.append(action);
}

void TfrmSubDetails::noteOpenedEditors()
{
    // The editors open now that were not before the command came from it.
    for (TfrmDlgMenu* editor : TfrmDlgMenu::openEditors()) {
        if (!m_editorsBefore.contains(editor))
            m_ownedEditors.append(editor);
    }
    // Cleared so that the next trigger starts from a fresh snapshot.
    m_editorsBefore.clear();
}

void TfrmSubDetails::trackOwnedEditors()
{
    // Runs only once; after it, ownEditorsOf connects the noting handler directly.
    if (m_tracking)
        return;
    m_tracking = true;
    // Takes the pending actions and empties the list in one step.
    const QList<QAction*> opening = std::exchange(m_opening, {});
    for (QAction* action : opening) {
        connect(action, &QAction::triggered, this, [this] { noteOpenedEditors(); });
    }
}

QList<TfrmDlgMenu*> TfrmSubDetails::OwnedEditors() const
{
    QList<TfrmDlgMenu*> out;
    // Skips editors already destroyed (null QPointers) and duplicates, such as one editor noted
    // again by a later command.
    for (const auto& editor : m_ownedEditors) {
        if (editor && !out.contains(editor.data()))
            out.append(editor.data());
    }
    return out;
}

bool TfrmSubDetails::CloseOwnedEditors()
{
    // When pages do not own editors, this reports success without closing anything.
    if (!ty3::programProfile().pagesOwnEditors)
        return true;
    for (TfrmDlgMenu* editor : OwnedEditors()) {
        // close() may free the editor, so the guard tells whether it still exists before its
        // visibility is checked.
        const QPointer<TfrmDlgMenu> guard(editor);
        editor->close();
        // An editor still visible means the user kept it open; the list is not cleared, so a later
        // call tries again.
        if (guard && guard->isVisible())
            return false;
    }
    m_ownedEditors.clear();
    return true;
}
