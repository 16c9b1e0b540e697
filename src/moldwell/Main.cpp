/*
 * The program's main window: a vertical tab bar picks one of three template lists, and each switch
 * saves the shown list's pane layout, releases the hosted grid and details page, builds new ones
 * from the kTabs table and loads that list's layout. A navigator data source follows the current
 * list's data set, and its signals set the enabled state of the post, cancel, move, refresh and
 * delete commands. Pane heights and visibility are stored per list under the view key. The
 * window's own panes are kept in its form storage: they are restored once placement is applied,
 * and saved on close or destruction. Commands reach the data module through the global dmMain and
 * do little or nothing while it is null.
 */
#include "moldwell/Main.h"

#include "api/About.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/GridTemplate.h"
#include "common/MenuTemplate.h"
#include "common/SubDetailsTemplate.h"
#include "common/TypeImages.h"
#include "common/menus/Menu_Records.h"
#include "moldwell/Data_Main.h"
#include "moldwell/TemplateGrids.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/GridView.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace moldwell {

// Set only by the first TfrmMain constructed and cleared by that window's destructor, so a second
// window never replaces it.
TfrmMain* frmMain = nullptr;

using ty3::DataSet;
using ty3::DataSource;

namespace {

// Root settings key shared by the per-list view settings and the window's form storage.
const QString kViewKey = QStringLiteral("\\Software\\Corvane\\Tessaly 3\\Moldwell");

/// One tab of the window: its header caption, its list, its forms and its New command.
struct TabInfo {
    const char* tab;
    // Shown in outHeader, used as the prefix of the per-list settings names and matched by
    // tabByHeader, so each header must be unique.
    const char* header;
    // A pointer to member keeps the table static; it is resolved against dmMain only when used, as
    // in CurrentDataSource.
    DataSource* TdmMain::*source;
    QAction* TdmMain::*newAction;
    // Class name handed to TfrmMenu_Records::Create to build the details page.
    const char* paneClass;
    bool groups; // the "Show Groups" button is offered
};

// The order must match the tabs added in createWidgets and the cases in createGrid: index 0 is
// machines, 1 parts, 2 packages.
const TabInfo kTabs[] = {
    {"Machines", "Machine Templates", &TdmMain::srcMachines, &TdmMain::actNewMachine,
     "TfrmMenu_Machines", true},
    {"Parts", "Part Templates", &TdmMain::srcParts, &TdmMain::actNewPart, "TfrmMenu_Parts", true},
    {"Packages", "Software Packages", &TdmMain::srcPackages, &TdmMain::actNewPackage,
     "TfrmMenu_Packages", false},
};

// Returns the entry whose header equals the caption exactly, or null for any other caption, such
// as an empty one.
const TabInfo* tabByHeader(const QString& header)
{
    for (const TabInfo& t : kTabs) {
        if (header == QLatin1String(t.header))
            return &t;
    }
    return nullptr;
}

// Returns null without a data module or for an index outside kTabs; tabMenuChange then hosts no
// list.
TfrmGrid* createGrid(int index)
{
    if (!dmMain)
        return nullptr;
    switch (index) {
    case 0:
        return new TfrmGrid_Machines(dmMain);
    case 1:
        return new TfrmGrid_Parts(dmMain);
    case 2:
        return new TfrmGrid_Packages(dmMain);
    default:
        return nullptr;
    }
}

// A frame with no margins or spacing, so the single hosted grid or page fills it.
QWidget* makePanel(const char* name, QWidget* parent)
{
    auto* w = new QFrame(parent);
    w->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

// The list's pane as tall as asked, the details taking the rest. Before the window is laid out
// the splitter keeps the sizes for its first layout, where the details pane takes what is left.
void setPaneHeight(QSplitter* splitter, int height)
{
    QList<int> sizes = splitter->sizes();
    // Only a splitter holding exactly the two panes is resized.
    if (sizes.size() != 2)
        return;
    int total = sizes[0] + sizes[1];
    // Before the first layout the sizes can sum to zero, so the splitter's own height is used
    // instead.
    if (total <= 0)
        total = splitter->height();
    // The upper bound is never below height, so this only clamps negatives to 0: with total 469
    // and height 600 the sizes become {600, 0}, and with height 169 they become {169, 300}.
    height = qBound(0, height, qMax(total, height));
    splitter->setSizes({height, qMax(0, total - height)});
}

// The window's own storage ("Main Form") of the two panes.
const QString kGridHeight = QStringLiteral("panGrid.Height");
const QString kGridVisible = QStringLiteral("panGrid.Visible");
const QString kDetailsVisible = QStringLiteral("panDetails.Visible");
const QString kDetailsHeight = QStringLiteral("panDetails.Height");

QIcon themeIcon(const char* name)
{
    return TY3_ProgramIcon(name);
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Moldwell"));
    // Registered before the widgets exist, so code reached during construction can already find
    // the window.
    if (!frmMain)
        frmMain = this;
    // Widgets first: createActions puts dxBarButtonNew's menu on the toolbar, and tabMenuChange
    // below needs both the widgets and the actions.
    createWidgets();
    createActions();

    // The panes' heights and visibility are kept per list (view settings); the window's own
    // placement here.
    FormStorage1 = new ty3::FormStorage(this, kViewKey, QStringLiteral("Main Form"));
    // The form storage applies the window's placement itself; the panes follow through the
    // restored signal.
    FormStorage1->setPlacement(true);
    // The panes as the window last left them, once it is laid out (the placement comes first).
    connect(FormStorage1, &ty3::FormStorage::restored, this, [this] { restorePanes(); });
    // Each user drag updates the remembered height, so hiding a pane and showing it again brings
    // back the dragged height.
    connect(splitMain, &QSplitter::splitterMoved, this,
            [this] { m_gridHeight = gridPaneHeight(); });

    // Fallback when there is no primary screen.
    QRect screen(0, 0, 1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
    // The window is at most the screen less 32 by 48 and at least 696 by 480: on a 1920x1040
    // screen it stays 900x640, and on an 800x600 screen it becomes 768x552.
    resize(QSize(900, 640).boundedTo(screen.size() - QSize(32, 48)).expandedTo(QSize(696, 480)));
    move(screen.center() - rect().center());

    // The window opens on "Machines".
    tabMenuChange();
}

TfrmMain::~TfrmMain()
{
    // Saved only when the heights are real (the window was laid out) and closeEvent has not
    // already saved them.
    if (m_laidOut && !m_panesSaved)
        savePanes();
    // The pane's pages before the grid whose list they show.
    delete FMenu.data();
    delete FGrid.data();
    // Only the window that registered itself clears the global.
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::createWidgets()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("panClient"));
    auto* clientLayout = new QHBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    tabMenu = new QTabBar(client);
    tabMenu->setObjectName(QStringLiteral("tabMenu"));
    // West-facing tabs run down the window's left edge.
    tabMenu->setShape(QTabBar::RoundedWest);
    for (const TabInfo& t : kTabs)
        tabMenu->addTab(QString::fromLatin1(t.tab));
    clientLayout->addWidget(tabMenu, 0, Qt::AlignTop);

    auto* right = new QWidget(client);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    outHeader = new QLabel(QStringLiteral("Machine Templates"), right);
    outHeader->setObjectName(QStringLiteral("outHeader"));
    outHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    outHeader->setMargin(6);
    QFont big = outHeader->font();
    big.setBold(true);
    // The header font is bold and 1.3 times the default point size.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    outHeader->setFont(big);
    outHeader->setAutoFillBackground(true);
    outHeader->setBackgroundRole(QPalette::Dark);
    outHeader->setForegroundRole(QPalette::BrightText);
    rightLayout->addWidget(outHeader);

    splitMain = new QSplitter(Qt::Vertical, right);
    splitMain->setObjectName(QStringLiteral("splitMain"));
    splitMain->setChildrenCollapsible(false);
    panGrid = makePanel("panGrid", splitMain);
    panDetails = makePanel("panDetails", splitMain);
    splitMain->addWidget(panGrid);
    splitMain->addWidget(panDetails);
    // Only the details pane stretches, so resizing the window leaves the list's height alone.
    splitMain->setStretchFactor(1, 1);
    // Initial sizes, kept by the splitter until its first layout.
    splitMain->setSizes({169, 300});
    rightLayout->addWidget(splitMain, 1);
    clientLayout->addWidget(right, 1);
    setCentralWidget(client);

    // Bound to no data set until UpdateGUIElements points it at the current list.
    m_navigator = new DataSource(QStringLiteral("dxBarDBNavigator"), this);
    // Any change to the bound set's open state, rows, current row or edit state re-evaluates the
    // command states.
    for (auto signal : {&DataSource::reset, &DataSource::opened, &DataSource::closed})
        connect(m_navigator, signal, this, [this] { updateNavigator(); });
    for (auto signal :
         {&DataSource::rowInserted, &DataSource::rowRemoved, &DataSource::currentRowChanged})
        connect(m_navigator, signal, this, [this] { updateNavigator(); });
    connect(m_navigator, &DataSource::stateChanged, this, [this] { updateNavigator(); });

    connect(tabMenu, &QTabBar::currentChanged, this, ty3::handler([this] { tabMenuChange(); }));
}

void TfrmMain::createActions()
{
    // An empty hint or key sequence leaves the action's tooltip or shortcut unset.
    const auto make = [this](const char* name, const QString& caption, const QString& hint = {},
                             const QKeySequence& key = {}) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    const auto on = [this](QAction* a, auto&& f) {
        connect(a, &QAction::triggered, this, ty3::handler(std::forward<decltype(f)>(f)));
    };

    actInventoryExit =
        make("actInventoryExit", QStringLiteral("E&xit"), QStringLiteral("Exit Moldwell"));
    actInventoryDelete =
        make("actInventoryDelete", QStringLiteral("Delete"), QStringLiteral("Delete item"));
    // A cross: the page with a plus that Tessaly archives with reads as New here.
    actInventoryDelete->setIcon(themeIcon("edit-delete"));
    actViewGrid = make("actViewGrid", QStringLiteral("Show Data Grid"));
    actViewDetails = make("actViewDetails", QStringLiteral("Show Details"));
    actViewGroups = make("actViewGroups", QStringLiteral("Show Groups"));
    for (QAction* a : {actViewGrid, actViewDetails, actViewGroups})
        a->setCheckable(true);
    actViewGrid->setChecked(true);
    actViewGrid->setIcon(themeIcon("view-list-details"));
    actViewDetails->setIcon(themeIcon("view-split-top-bottom"));
    actViewGroups->setIcon(themeIcon("view-group"));
    actViewDetails->setChecked(true);
    actViewColumns =
        make("actViewColumns", QStringLiteral("Columns..."), QStringLiteral("Customise Columns"));
    actHelpContents =
        make("actHelpContents", QStringLiteral("Contents"), {}, QKeySequence(Qt::Key_F1));
    actHelpAbout = make("actHelpAbout", QStringLiteral("About"),
                        QStringLiteral("Show information about Moldwell"));
    dxBarDBNavPost = make("dxBarDBNavPost", QStringLiteral("Post"), QStringLiteral("Post edit"),
                          QKeySequence(QStringLiteral("Ctrl+S")));
    dxBarDBNavCancel = make("dxBarDBNavCancel", QStringLiteral("Cancel"),
                            QStringLiteral("Cancel edit"), QKeySequence(QStringLiteral("Ctrl+Z")));
    dxBarDBNavFirst = make("dxBarDBNavFirst", QStringLiteral("First"), QStringLiteral("First"));
    dxBarDBNavPrev = make("dxBarDBNavPrev", QStringLiteral("Prior"), QStringLiteral("Prior"));
    dxBarDBNavNext = make("dxBarDBNavNext", QStringLiteral("Next"), QStringLiteral("Next"));
    dxBarDBNavLast = make("dxBarDBNavLast", QStringLiteral("Last"), QStringLiteral("Last"));
    dxBarDBNavRefresh = make("dxBarDBNavRefresh", QStringLiteral("Refresh"),
                             QStringLiteral("Refresh"), QKeySequence(QStringLiteral("Ctrl+R")));
    dxBarDBNavPost->setIcon(themeIcon("dialog-ok-apply"));
    dxBarDBNavCancel->setIcon(themeIcon("dialog-cancel"));
    dxBarDBNavFirst->setIcon(themeIcon("go-first"));
    dxBarDBNavPrev->setIcon(themeIcon("go-previous"));
    dxBarDBNavNext->setIcon(themeIcon("go-next"));
    dxBarDBNavLast->setIcon(themeIcon("go-last"));
    dxBarDBNavRefresh->setIcon(themeIcon("view-refresh"));
    // Added to the window itself, so these shortcuts fire anywhere in it and not only through the
    // toolbar.
    for (QAction* a : {actInventoryDelete, dxBarDBNavPost, dxBarDBNavCancel, dxBarDBNavFirst,
                       dxBarDBNavPrev, dxBarDBNavNext, dxBarDBNavLast, dxBarDBNavRefresh})
        addAction(a);

    on(actInventoryExit, [this] { close(); });
    on(actInventoryDelete, [this] { actInventoryDeleteExecute(); });
    on(actViewGrid, [this] { actViewGridExecute(); });
    on(actViewDetails, [this] { actViewDetailsExecute(); });
    on(actViewGroups, [this] { actViewGroupsExecute(); });
    on(actViewColumns, [this] { actViewColumnsExecute(); });
    on(actHelpContents, [] { ty3::desktop().showHelp(ty3::help::kMoldwell); });
    on(actHelpAbout, [] { TY3_About_ShowAbout(assNormal); });
    on(dxBarDBNavPost, [this] { dxBarDBNavPostClick(); });
    on(dxBarDBNavCancel, [this] { dxBarDBNavCancelClick(); });
    on(dxBarDBNavFirst, [this] { dxBarBDBNavFirstClick(); });
    on(dxBarDBNavPrev, [this] { dxBarBDBNavPrevClick(); });
    on(dxBarDBNavNext, [this] { dxBarBDBNavNextClick(); });
    on(dxBarDBNavLast, [this] { dxBarBDBNavLastClick(); });
    on(dxBarDBNavRefresh, [this] { dxBarBDBNavRefreshClick(); });

    // Menus.
    QMenu* inventory = menuBar()->addMenu(QStringLiteral("&Inventory"));
    inventory->setObjectName(QStringLiteral("mnuInventory"));
    QMenu* newMenu = inventory->addMenu(QStringLiteral("&New"));
    newMenu->setObjectName(QStringLiteral("mnuNew"));
    // Without a data module the New menu stays empty.
    if (dmMain)
        newMenu->addActions({dmMain->actNewMachine, dmMain->actNewPart, dmMain->actNewPackage});
    inventory->addSeparator();
    inventory->addAction(actInventoryExit);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    view->addActions({actViewGrid, actViewDetails, actViewGroups});
    view->addSeparator();
    view->addAction(actViewColumns);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addActions({actHelpContents, actHelpAbout});

    // The tool bar: New with its drop-down, the view switches, Delete and the navigator.
    auto* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("barStandard"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMovable(false);
    dxBarButtonNew = new QToolButton(bar);
    dxBarButtonNew->setObjectName(QStringLiteral("dxBarButtonNew"));
    dxBarButtonNew->setText(QStringLiteral("New"));
    dxBarButtonNew->setToolTip(QStringLiteral("New"));
    dxBarButtonNew->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Clicking the button runs New for the shown list; its arrow opens the full New menu.
    dxBarButtonNew->setPopupMode(QToolButton::MenuButtonPopup);
    dxBarButtonNew->setMenu(newMenu);
    bar->addWidget(dxBarButtonNew);
    auto* newShortcut =
        make("actNewCurrent", QStringLiteral("New"), {}, QKeySequence(QStringLiteral("Ctrl+N")));
    addAction(newShortcut);
    connect(dxBarButtonNew, &QToolButton::clicked, this,
            ty3::handler([this] { dxBarButtonNewClick(); }));
    on(newShortcut, [this] { dxBarButtonNewClick(); });
    bar->addSeparator();
    bar->addAction(actViewGrid);
    bar->addAction(actViewDetails);
    bar->addAction(actViewGroups);
    bar->addSeparator();
    bar->addAction(actInventoryDelete);
    bar->addSeparator();
    bar->addActions({dxBarDBNavPost, dxBarDBNavCancel});
    bar->addSeparator();
    bar->addActions({dxBarDBNavFirst, dxBarDBNavPrev, dxBarDBNavNext, dxBarDBNavLast});
    bar->addSeparator();
    bar->addAction(dxBarDBNavRefresh);
    for (QAction* a : {dxBarDBNavPost, dxBarDBNavCancel, dxBarDBNavFirst, dxBarDBNavPrev,
                       dxBarDBNavNext, dxBarDBNavLast, dxBarDBNavRefresh, actInventoryDelete}) {
        // Buttons with an icon show only the icon, and the rest show only their text.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            button->setToolButtonStyle(a->icon().isNull() ? Qt::ToolButtonTextOnly
                                                          : Qt::ToolButtonIconOnly);
    }
}

// --- Tabs ---------------------------------------------------------------------------------------

QString TfrmMain::HeaderCaption() const
{
    return outHeader->text();
}

// Returns false and keeps the hosted grid and page when the page refuses to close its editors; the
// caller then stays on the current tab.
bool TfrmMain::releaseHosted()
{
    // The editors opened from the pane's page go with it: each is closed the way the user closes
    // it, and one the user keeps open keeps the list where it is.
    if (FMenu) {
        if (auto* page = qobject_cast<TfrmSubDetails*>(FMenu->currentPane());
            page && !page->CloseOwnedEditors())
            return false;
    }
    // Both pointers may already be null, which delete accepts.
    delete FMenu.data();
    delete FGrid.data();
    return true;
}

void TfrmMain::tabMenuChange()
{
    // Guards against re-entry while tab index changes and widget deletion run inside this call.
    if (m_changing)
        return;
    const int index = tabMenu->currentIndex();
    // Reselecting the shown tab does nothing while its grid exists; when there is no grid yet, as
    // on the constructor's call, the tab is built anyway.
    if (index == m_shownTab && FGrid)
        return;
    m_changing = true;
    const auto done = qScopeGuard([this] { m_changing = false; });
    ty3::BusyCursor busy;

    // Must come before the release and the header change, since the saved names use the old header
    // and the old panes' state.
    SaveViewSettings();
    if (!releaseHosted()) {
        // Put back silently, so the revert does not start another switch.
        const QSignalBlocker block(tabMenu);
        tabMenu->setCurrentIndex(m_shownTab);
        return;
    }
    // The splitter is hidden while its contents are swapped; for an index outside kTabs it stays
    // hidden and no list is hosted.
    splitMain->hide();
    m_shownTab = index;
    if (index < 0 || index >= int(std::size(kTabs)))
        return;
    const TabInfo& t = kTabs[index];
    outHeader->setText(QString::fromLatin1(t.header));
    if (dmMain)
        dxBarButtonNew->setIcon((dmMain->*t.newAction)->icon());
    actViewGroups->setVisible(t.groups);

    FGrid = createGrid(index);
    // The page finds its data sets by object name among the data module's direct children.
    FMenu = TfrmMenu_Records::Create(QString::fromLatin1(t.paneClass), [](const QString& name) {
        return dmMain ? dmMain->findChild<DataSet*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    });
    // Loaded before the new grid and page are added, so they appear with this list's pane
    // visibility and height.
    LoadViewSettings(QString::fromLatin1(t.header));
    if (FGrid) {
        panGrid->layout()->addWidget(FGrid);
        // A new sort order changes which rows are first and last, so the navigator's states are
        // rechecked.
        connect(FGrid->dxDBGrid, &ty3::GridView::orderChanged, this, [this] { updateNavigator(); });
        FGrid->show();
    }
    if (FMenu) {
        panDetails->layout()->addWidget(FMenu);
        FMenu->show();
    }
    UpdateGUIElements();
    splitMain->show();
}

DataSource* TfrmMain::CurrentDataSource() const
{
    const int index = tabMenu->currentIndex();
    // Null without a data module or while no valid tab is current.
    if (!dmMain || index < 0 || index >= int(std::size(kTabs)))
        return nullptr;
    return dmMain->*kTabs[index].source;
}

DataSet* TfrmMain::currentDataSet() const
{
    const DataSource* source = CurrentDataSource();
    return source ? source->boundDataSet() : nullptr;
}

ty3::GridView* TfrmMain::GetActiveGrid() const
{
    return FGrid ? FGrid->dxDBGrid : nullptr;
}

void TfrmMain::UpdateGUIElements()
{
    DataSource* current = CurrentDataSource();
    // The navigator follows the current list's data set, or none.
    m_navigator->setDataSet(current ? current->boundDataSet() : nullptr);
    const ty3::GridView* grid = GetActiveGrid();
    // The Show Groups check mirrors the new grid's group panel.
    actViewGroups->setChecked(grid && !grid->groupPanel()->isHidden());
    if (dmMain && current) {
        // The links and custom fields queries take the current list as their master.
        dmMain->qryLinks->setMasterSource(current);
        dmMain->qryCustom->setMasterSource(current);
    }
    updateNavigator();
}

// --- View settings ------------------------------------------------------------------------------

int TfrmMain::gridPaneHeight() const
{
    // Until the window is laid out, and while either pane is hidden (the other then fills the
    // window), the height the list is to have with the details below it.
    if (m_laidOut && !panGrid->isHidden() && !panDetails->isHidden())
        return splitMain->sizes().value(0, m_gridHeight);
    return m_gridHeight;
}

void TfrmMain::setGridPaneHeight(int height)
{
    // Negative heights become 0.
    m_gridHeight = qMax(0, height);
    setPaneHeight(splitMain, m_gridHeight);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_laidOut)
        return;
    // Done once; later shows keep whatever the user has set since.
    m_laidOut = true;
    // The heights asked for before the window had its size, now that it has one.
    setPaneHeight(splitMain, m_gridHeight);
}

void TfrmMain::restorePanes()
{
    // Restoring marks the window laid out, so the height set below is applied directly and the
    // panes are saved at close.
    m_laidOut = true;
    const ty3::Settings reg(FormStorage1->storageKey());
    // A missing value leaves that pane as it is.
    if (reg.valueExists(kDetailsVisible)) {
        const bool shown = reg.readBool(kDetailsVisible, true);
        panDetails->setVisible(shown);
        actViewDetails->setChecked(shown);
    }
    if (reg.valueExists(kGridVisible)) {
        const bool shown = reg.readBool(kGridVisible, true);
        panGrid->setVisible(shown);
        actViewGrid->setChecked(shown);
        actViewColumns->setVisible(shown);
    }
    // Without a stored height the current one is reapplied.
    setGridPaneHeight(reg.readInteger(kGridHeight, m_gridHeight));
    updateNavigator();
}

void TfrmMain::savePanes()
{
    ty3::Settings reg(FormStorage1->storageKey());
    const int grid = gridPaneHeight();
    reg.writeInteger(kGridHeight, grid);
    reg.writeBool(kGridVisible, !panGrid->isHidden());
    reg.writeBool(kDetailsVisible, !panDetails->isHidden());
    // The details height is the whole splitter while the list is hidden, else the remainder: a
    // 500-pixel splitter with a 169-pixel list gives 331.
    reg.writeInteger(kDetailsHeight, panGrid->isHidden() ? splitMain->height()
                                                         : qMax(0, splitMain->height() - grid));
    reg.sync();
    // Stops the destructor from saving a second time.
    m_panesSaved = true;
}

// Each value is named after the shown header, such as "Machine Templates_View_Grid"; with an empty
// header nothing is saved.
void TfrmMain::SaveViewSettings()
{
    const QString caption = HeaderCaption();
    if (caption.isEmpty())
        return;
    ty3::Settings reg(kViewKey);
    reg.writeInteger(caption + QStringLiteral("_Size_Grid"), gridPaneHeight());
    reg.writeBool(caption + QStringLiteral("_View_Grid"), !panGrid->isHidden());
    reg.writeBool(caption + QStringLiteral("_View_Details"), !panDetails->isHidden());
    reg.sync();
}

void TfrmMain::LoadViewSettings(const QString& ACaption)
{
    const ty3::Settings reg(kViewKey);
    actViewDetails->setChecked(reg.readBool(ACaption + QStringLiteral("_View_Details"), true));
    panDetails->setVisible(actViewDetails->isChecked());
    // The height is only taken when this list has one stored, otherwise the previous list's height
    // carries over.
    if (reg.valueExists(ACaption + QStringLiteral("_Size_Grid")))
        setGridPaneHeight(reg.readInteger(ACaption + QStringLiteral("_Size_Grid"), m_gridHeight));
    actViewGrid->setChecked(reg.readBool(ACaption + QStringLiteral("_View_Grid"), true));
    panGrid->setVisible(actViewGrid->isChecked());
    actViewColumns->setVisible(actViewGrid->isChecked());
}

// --- Commands -----------------------------------------------------------------------------------

void TfrmMain::dxBarButtonNewClick()
{
    // Goes by the header, not the tab index, so after a refused tab switch it still creates in the
    // list actually shown.
    const TabInfo* t = tabByHeader(HeaderCaption());
    if (t && dmMain)
        (dmMain->*t->newAction)->trigger();
}

void TfrmMain::actInventoryDeleteExecute()
{
    // The hosted list archives its own current template; the routine refreshes what it changed.
    if (auto* grid = qobject_cast<TfrmTemplateGrid*>(FGrid.data()))
        grid->mnuDeleteClick();
}

void TfrmMain::actViewGridExecute()
{
    // Taken while both panes may still be visible, because afterwards gridPaneHeight would only
    // return the remembered value.
    m_gridHeight = gridPaneHeight();
    panGrid->setVisible(panGrid->isHidden());
    // Back at the height it had.
    setPaneHeight(splitMain, m_gridHeight);
    actViewGrid->setChecked(!panGrid->isHidden());
    actViewColumns->setVisible(!panGrid->isHidden());
    updateNavigator();
}

void TfrmMain::actViewDetailsExecute()
{
    m_gridHeight = gridPaneHeight();
    panDetails->setVisible(panDetails->isHidden());
    setPaneHeight(splitMain, m_gridHeight);
    actViewDetails->setChecked(!panDetails->isHidden());
}

void TfrmMain::actViewGroupsExecute()
{
    ty3::GridView* grid = GetActiveGrid();
    // Without a grid the check is simply cleared.
    if (!grid) {
        actViewGroups->setChecked(false);
        return;
    }
    grid->groupPanel()->setVisible(grid->groupPanel()->isHidden());
    actViewGroups->setChecked(!grid->groupPanel()->isHidden());
}

void TfrmMain::actViewColumnsExecute()
{
    if (ty3::GridView* grid = GetActiveGrid())
        grid->customize();
}

// --- Navigator ----------------------------------------------------------------------------------

ty3::GridView* TfrmMain::groupedGrid() const
{
    // Returned only for a visible grid with grouping, so that navigation follows the grouped
    // order; otherwise null.
    ty3::GridView* grid = GetActiveGrid();
    if (!grid || panGrid->isHidden() || grid->grouping().isEmpty())
        return nullptr;
    return grid;
}

void TfrmMain::updateNavigator()
{
    // The state comes from the navigator's bound set, which UpdateGUIElements keeps on the current
    // list.
    const DataSet* ds = m_navigator->boundDataSet();
    const bool open = ds && ds->isOpen();
    const bool editing = open && ds->isEditing();
    const bool rows = open && ds->recordCount() > 0;
    // First and Prior follow room.back, Next and Last follow room.on.
    const ty3::NavigationRoom room = ty3::navigationRoom(ds, groupedGrid());
    dxBarDBNavFirst->setEnabled(room.back);
    dxBarDBNavPrev->setEnabled(room.back);
    dxBarDBNavNext->setEnabled(room.on);
    dxBarDBNavLast->setEnabled(room.on);
    dxBarDBNavPost->setEnabled(editing);
    dxBarDBNavCancel->setEnabled(editing);
    dxBarDBNavRefresh->setEnabled(open && !editing);
    // Delete needs at least one row and no edit in progress.
    actInventoryDelete->setEnabled(rows && !editing);
}

void TfrmMain::dxBarDBNavPostClick()
{
    ty3::BusyCursor busy;
    // Only an edit in progress is posted.
    if (DataSet* ds = currentDataSet(); ds && ds->isEditing())
        ds->post();
}

void TfrmMain::dxBarDBNavCancelClick()
{
    if (DataSet* ds = currentDataSet(); ds && ds->isEditing())
        ds->cancel();
}

void TfrmMain::dxBarBDBNavRefreshClick()
{
    DataSet* ds = currentDataSet();
    // No refresh while the set is being edited.
    if (!ds || ds->isEditing())
        return;
    ty3::BusyCursor busy;
    // Back on the same template afterwards, when it is still listed.
    TY3_API_DataRefresh_Refresh(ds);
}

void TfrmMain::dxBarBDBNavFirstClick()
{
    ty3::navigate(currentDataSet(), groupedGrid(), ty3::Move::First);
}

void TfrmMain::dxBarBDBNavPrevClick()
{
    ty3::navigate(currentDataSet(), groupedGrid(), ty3::Move::Prior);
}

void TfrmMain::dxBarBDBNavNextClick()
{
    ty3::navigate(currentDataSet(), groupedGrid(), ty3::Move::Next);
}

void TfrmMain::dxBarBDBNavLastClick()
{
    ty3::navigate(currentDataSet(), groupedGrid(), ty3::Move::Last);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The base handler runs first, and nothing more happens if the close was refused.
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Saved only when the heights are real; this also stops the destructor from saving again.
    if (m_laidOut)
        savePanes();
    emit closed();
}

} // namespace moldwell
