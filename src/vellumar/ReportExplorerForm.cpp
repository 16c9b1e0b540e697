/*
 * Builds and runs the report explorer window: a toolbox catalogue on the left and, on the right, a
 * stack that shows either the sample page for the built-in report groups or the My Reports page
 * with a folder tree and a sorted grid of items. The catalogue tables map list captions to sample
 * class names, and picking an entry replaces the shown sample. My Reports reads the data module's
 * folder and item queries. The tree is rebuilt from the folder query whenever it resets, gains or
 * loses rows, and the grid's current row drives the item query's current row. Commands act on
 * whichever page is current: through RunReport for samples, and through the report explorer for My
 * Reports. The flag m_fillingFolders is raised around every change the code itself makes to the
 * tree, so those changes are not taken as user clicks or renames.
 */
#include "vellumar/ReportExplorerForm.h"

#include "api/About.h"
#include "api/Data_Reports.h"
#include "api/HelpTopics.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/DataSetModel.h"
#include "reports/Data_Main.h"
#include "reports/ReportExplorer.h"
#include "vellumar/SampleTemplate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

// Points at the first form built that is still alive: the constructor sets it only while it is
// null, and the destructor clears it only while it points at that form.
TrbReportExplorerForm* frmReportExplorer = nullptr;

namespace {

// Every caption, object name and field name in this file passes through here, read as Latin-1, so
// each byte of the literal becomes one character.
inline QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// Each entry pairs the caption shown in a group's list with the name that TY3_FindSampleClass
// looks up. ExecuteItem matches a clicked caption back to these tables and takes the first match,
// so captions within one group should differ.
constexpr TCatalogueItem kAnalysis[] = {
    {"Technician Performance", "TechnicianPerformance"},
    {"Total Cost of Ownership", "TotalCostOfOwnership"},
    {"Software Legitimacy", "SoftwareLegitimacy"},
    {"Vendor Performance", "VendorPerformance"},
};
constexpr TCatalogueItem kCurrent[] = {
    {"Alarms", "Alarms"},
    {"Work In Progress", "InProgress"},
};
constexpr TCatalogueItem kDetail[] = {
    {"Networks", "NetworkDetails"},
    {"Machines", "MachineDetails"},
    {"Parts", "PartDetails"},
    {"Software", "SoftwareDetails"},
    {"Miscellany", "MiscellanyDetails"},
    {"Organizations", "OrganizationDetails"},
    {"Individuals", "IndividualDetails"},
    {"Tasks", "TaskDetails"},
    {"Servicing", "ServiceDetails"},
    {"Journal Entries", "JournalDetails"},
};
constexpr TCatalogueItem kHistory[] = {
    {"Networks", "NetworkHistory"},     {"Machines", "MachineHistory"},
    {"Parts", "PartHistory"},           {"Software", "SoftwareHistory"},
    {"Vendors", "OrganizationHistory"}, {"Technicians", "TechnicianHistory"},
};
constexpr TCatalogueItem kSummaries[] = {
    {"Barcodes", "Barcodes"},
    {"Contact List", "ContactList"},
    {"Network Summary", "NetworkSummary"},
    {"Machine Summary", "MachineSummary"},
    {"Software Summary", "SoftwareSummary"},
};

// The order here is the order of the toolbox pages and the group index given to ExecuteItem.
// createCatalogue gives the page at kCustomGroup the My Reports widgets instead of a list, and
// groupLists holds lists only for the other pages, so its indexes match these only while the
// custom group comes last.
const TCatalogueGroup kGroups[] = {
    {"Analysis", "AnalysisReports", kAnalysis},   {"Current Activity", "CurrentReports", kCurrent},
    {"Detail Reports", "DetailReports", kDetail}, {"Historic Activity", "HistoryReports", kHistory},
    {"Summaries", "SummaryReports", kSummaries},  {"Custom Reports", "grpCustom", {}},
};

// A report's name in the grid of My Reports: edited in place, kept only when it is free, and
// the edit cancelled when the editor is left any other way than by Enter.
class ItemNameDelegate final : public QStyledItemDelegate {
public:
    // edited receives the editor's text when an edit is committed; the delegate writes nothing
    // into the model itself, so the callback alone decides whether the name is kept.
    ItemNameDelegate(std::function<void(const QString&)> edited, QObject* parent)
        : QStyledItemDelegate(parent), m_edited(std::move(edited))
    {}

    // Called when the editor commits, as on Enter. The model and index are ignored, because
    // grdItemsEdited writes the name through the item query's current row, which the grid's
    // selection keeps on the edited row.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            m_edited(edit->text());
    }

protected:
    // A focus loss closes the editor with RevertModelCache before the base filter can commit it,
    // so clicking elsewhere drops the typed name. Returning false lets the focus change itself go
    // on.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            if (auto* editor = qobject_cast<QWidget*>(object))
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void(const QString&)> m_edited;
};

// The role under which each tree node keeps its folder ID, apart from the display text that holds
// the folder's name.
constexpr int kFolderIdRole = Qt::UserRole + 1;

// A printer, for desktops without an icon theme that has one.
QIcon printerIcon()
{
    // Drawn on a 24 by 24 transparent pixmap; the half-pixel coordinates put the one-pixel pen on
    // whole pixels, so the outlines stay sharp under antialiasing.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 8)); // the paper going in
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2); // the body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 15.5, 11, 6)); // the printed page
    p.setPen(QColor(110, 110, 110));
    p.drawLine(QPointF(8, 18), QPointF(16, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 170, 60));
    // The green lamp on the printer's body.
    p.drawEllipse(QRectF(17, 11.5, 2.5, 2.5));
    return QIcon(pixmap);
}

} // namespace

// Hands out the same table the window builds its toolbox from, so a caller sees the groups,
// captions and report names in toolbox order.
std::span<const TCatalogueGroup> TY3_CatalogueGroups()
{
    return kGroups;
}

// Order matters: the actions must exist before createMenus and offerSampleCommands use them,
// createMyReports lays out grpCustom, which createCatalogue makes, and ShowSample adds to the
// layout that tabTY3 gets here. RunReport starts as Data_Reports_Report and is what
// RunSampleReport calls.
TrbReportExplorerForm::TrbReportExplorerForm(QWidget* parent)
    : QMainWindow(parent),
      FormPlacement1(new ty3::FormStorage(this, S("Vellumar"), S("Main Window"))),
      RunReport(&Data_Reports_Report)
{
    setObjectName(S("rbReportExplorerForm"));
    setWindowTitle(S("Vellumar"));
    FormPlacement1->setObjectName(S("FormPlacement1"));
    FormPlacement1->setPlacement(true);

    createActions();
    createMenus();

    outBar = new QToolBox;
    outBar->setObjectName(S("outBar"));
    outBar->setMinimumWidth(180);
    createCatalogue();

    pgDetails = new QStackedWidget;
    pgDetails->setObjectName(S("pgDetails"));
    tabTY3 = new QWidget;
    tabTY3->setObjectName(S("tabTY3"));
    tabTY3->setWindowTitle(S("Tessaly Reports"));
    auto* sampleLayout = new QVBoxLayout(tabTY3);
    sampleLayout->setContentsMargins(0, 0, 0, 0);
    tabUser = new QWidget;
    tabUser->setObjectName(S("tabUser"));
    tabUser->setWindowTitle(S("My Reports"));
    pgDetails->addWidget(tabTY3);
    pgDetails->addWidget(tabUser);
    createMyReports();

    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(S("splExplorer"));
    split->addWidget(outBar);
    split->addWidget(pgDetails);
    // Only the detail side takes extra width when the window grows; the catalogue keeps its width.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 452});
    setCentralWidget(split);

    sbrPanel1 = new QLabel;
    sbrPanel1->setObjectName(S("sbrPanel1"));
    sbrPanel2 = new QLabel;
    sbrPanel2->setObjectName(S("sbrPanel2"));
    statusBar()->setObjectName(S("sbrExplorer"));
    statusBar()->addWidget(sbrPanel1, 1);
    statusBar()->addWidget(sbrPanel2, 1);

    // The window's client area, in the middle of the desktop.
    resize(632, 452);
    // Without a primary screen the window keeps its default place. Subtracting the window's own
    // centre puts its middle on the screen's: for an available area of 1920 by 1040 at the origin,
    // the centre is (959, 519), the window's centre is (315, 225), and the top-left lands at (644,
    // 294).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Take the report explorer, show no sample, refresh: the root folder.
    m_explorer = reporting::dmMain ? reporting::dmMain->rbExplorer : nullptr;
    // With no sample yet this only sets the state of Design, Print and Preview for the empty
    // sample page.
    ShowSample(nullptr);
    // Without a report explorer there is no root folder to open, and the My Reports commands stay
    // as they are.
    if (m_explorer)
        OpenFolder(0);
    // outBarChange is run directly here because the toolbox is already on page 0, so
    // setCurrentIndex(0) gives no change signal to run it.
    FormCreate();

    // Any focus move in the application re-evaluates the My Reports commands, because
    // UpdateCommands enables the item commands only while the grid has focus and picks Delete's
    // target by whether the tree or the grid has it.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (pgDetails->currentWidget() == tabUser)
            ty3::guard([this] { UpdateCommands(); });
    });
    if (!frmReportExplorer)
        frmReportExplorer = this;
}

TrbReportExplorerForm::~TrbReportExplorerForm()
{
    delete m_sample.data();
    // The global is cleared only when it still names this form, so a second form closing leaves
    // the first one reachable.
    if (frmReportExplorer == this)
        frmReportExplorer = nullptr;
}

// --- Building ----------------------------------------------------------------------------------

void TrbReportExplorerForm::createActions()
{
    QStyle* st = style();
    // Each action gets an object name, its hint as both tool tip and status tip, and its body
    // wrapped by ty3::handler; an empty body leaves the action unconnected. Adding the action to
    // the window makes its shortcut, such as F1, work from any widget in the window.
    const auto make = [this](const char* name, const QString& text, const QString& hint,
                             const std::function<void()>& body) {
        auto* a = new QAction(text, this);
        a->setObjectName(S(name));
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        if (body)
            connect(a, &QAction::triggered, this, ty3::handler(body));
        addAction(a);
        return a;
    };
    // No body: this action only carries the New submenu that createMenus attaches to it.
    mniFileNew = make("mniFileNew", S("&New"), {}, {});
    mniFileNewFolder =
        make("mniFileNewFolder", S("&Folder"), S("Create new folder to store reports in"),
             [this] { mniFileNewFolderClick(); });
    mniFileNewReport = make("mniFileNewReport", S("&Report"), S("Create a new Report"),
                            [this] { mniFileNewReportClick(); });
    mniFileDesign = make("mniFileDesign", S("Design"), S("Design selected Report"),
                         [this] { DesignSelected(); });
    mniFilePrint =
        make("mniFilePrint", S("&Print"), S("Print selected Report"), [this] { PrintSelected(); });
    mniFilePrintPreview = make("mniFilePrintPreview", S("Print Pre&view"),
                               S("Preview selected Report"), [this] { PreviewSelected(); });
    mniFileDelete =
        make("mniFileDelete", S("&Delete"), S("Delete"), [this] { mniFileDeleteClick(); });
    mniFileRename = make("mniFileRename", S("&Rename"), {}, [this] { mniRename(); });
    mniFileClose = make("mniFileClose", S("&Close"), {}, [this] { close(); });
    mniHelpTopics = make("mniHelpTopics", S("&Contents"), S("Contents"),
                         [] { ty3::desktop().showHelp(ty3::help::kVellumar); });
    mniHelpTopics->setShortcut(QKeySequence(Qt::Key_F1));
    mniHelpAbout = make("mniHelpAbout", S("&About"), {}, [] { TY3_About_ShowAbout(assNormal); });

    mniFileNewFolder->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    mniFileNewReport->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    mniFileDesign->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    mniFilePrint->setIcon(QIcon::fromTheme(S("document-print"), printerIcon()));
    mniFilePrintPreview->setIcon(QIcon::fromTheme(
        S("document-print-preview"), st->standardIcon(QStyle::SP_FileDialogContentsView)));
    mniFileDelete->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    mniHelpTopics->setIcon(st->standardIcon(QStyle::SP_DialogHelpButton));
}

void TrbReportExplorerForm::createMenus()
{
    // The File menu and the toolbar share the same action objects, so any enabling or hiding done
    // by UpdateCommands, offerSampleCommands or setCustomCommandsVisible shows in both places.
    QMenu* file = menuBar()->addMenu(S("&File"));
    file->setObjectName(S("mnuFile"));
    auto* newMenu = new QMenu(S("&New"), this);
    newMenu->setObjectName(S("mnuFileNew"));
    newMenu->addActions({mniFileNewFolder, mniFileNewReport});
    mniFileNew->setMenu(newMenu);
    file->addAction(mniFileNew);
    file->addSeparator();
    file->addActions({mniFileDesign, mniFilePrint, mniFilePrintPreview});
    file->addSeparator();
    file->addActions({mniFileDelete, mniFileRename});
    file->addSeparator();
    file->addAction(mniFileClose);
    QMenu* help = menuBar()->addMenu(S("&Help"));
    help->setObjectName(S("mnuHelp"));
    help->addAction(mniHelpTopics);
    help->addSeparator();
    help->addAction(mniHelpAbout);

    QToolBar* bar = addToolBar(S("Tools"));
    bar->setObjectName(S("tbrExplorer"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addActions({mniFileNewFolder, mniFileNewReport});
    bar->addSeparator();
    bar->addActions({mniFileDesign, mniFilePrint, mniFilePrintPreview});
    bar->addSeparator();
    bar->addAction(mniFileDelete);
    bar->addSeparator();
    bar->addAction(mniHelpTopics);

    // The two pop-up menus have actions of their own, enabled apart from the File menu's:
    // popTree's Delete by the current folder, and popGrid's item commands by UpdateCommands.
    popTree = new QMenu(this);
    popTree->setObjectName(S("popTree"));
    mnuNewFolder = popTree->addAction(S("New Folder"));
    mnuNewFolder->setObjectName(S("mnuNewFolder"));
    popTree->addSeparator();
    mnuFolderDelete = popTree->addAction(S("Delete"));
    mnuFolderDelete->setObjectName(S("mnuFolderDelete"));
    connect(mnuNewFolder, &QAction::triggered, this,
            ty3::handler([this] { mniFileNewFolderClick(); }));
    connect(mnuFolderDelete, &QAction::triggered, this,
            ty3::handler([this] { mniFileDeleteClick(); }));

    popGrid = new QMenu(this);
    popGrid->setObjectName(S("popGrid"));
    mnuNewReport = popGrid->addAction(S("New Report"));
    mnuNewReport->setObjectName(S("mnuNewReport"));
    popGrid->addSeparator();
    mnuItemDesign = popGrid->addAction(S("Design"));
    mnuItemDesign->setObjectName(S("mnuItemDesign"));
    mnuItemPrint = popGrid->addAction(S("Print"));
    mnuItemPrint->setObjectName(S("mnuItemPrint"));
    mnuItemPreview = popGrid->addAction(S("Preview"));
    mnuItemPreview->setObjectName(S("mnuItemPreview"));
    popGrid->addSeparator();
    mnuItemRename = popGrid->addAction(S("Rename"));
    mnuItemRename->setObjectName(S("mnuItemRename"));
    mnuItemDelete = popGrid->addAction(S("Delete"));
    mnuItemDelete->setObjectName(S("mnuItemDelete"));
    connect(mnuNewReport, &QAction::triggered, this,
            ty3::handler([this] { mniFileNewReportClick(); }));
    connect(mnuItemDesign, &QAction::triggered, this, ty3::handler([this] { DesignSelected(); }));
    connect(mnuItemPrint, &QAction::triggered, this, ty3::handler([this] { PrintSelected(); }));
    connect(mnuItemPreview, &QAction::triggered, this, ty3::handler([this] { PreviewSelected(); }));
    connect(mnuItemRename, &QAction::triggered, this, ty3::handler([this] { mniRename(); }));
    connect(mnuItemDelete, &QAction::triggered, this,
            ty3::handler([this] { mniFileDeleteClick(); }));
}

void TrbReportExplorerForm::createCatalogue()
{
    const QIcon reportIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (int g = 0; g < int(std::size(kGroups)); ++g) {
        const TCatalogueGroup& group = kGroups[g];
        // The custom page is only an empty container here; createMyReports fills it with the label
        // and the folder tree.
        if (g == kCustomGroup) {
            grpCustom = new QWidget;
            grpCustom->setObjectName(S(group.listName));
            outBar->addItem(grpCustom, S(group.caption));
            continue;
        }
        auto* list = new QListWidget;
        list->setObjectName(S(group.listName));
        list->setIconSize(QSize(16, 16));
        for (const TCatalogueItem& item : group.items)
            new QListWidgetItem(reportIcon, S(item.caption), list);
        groupLists.append(list);
        outBar->addItem(list, S(group.caption));
        // Both a click and an activation show the sample. The group index is captured so that
        // ExecuteItem searches only that group's table, and it ignores a repeat pick of the sample
        // already shown.
        const auto execute = [this, g](QListWidgetItem* item) {
            if (item)
                ty3::guard([&] { ExecuteItem(g, item->text()); });
        };
        connect(list, &QListWidget::itemClicked, this, execute);
        connect(list, &QListWidget::itemActivated, this, execute);
    }
    // Connected only after every page is added, so building the toolbox never runs outBarChange;
    // FormCreate runs it once instead.
    connect(outBar, &QToolBox::currentChanged, this,
            ty3::handler([this](int group) { outBarChange(group); }));
}

void TrbReportExplorerForm::createMyReports()
{
    labMyReports = new QLabel(S("  My Reports"));
    labMyReports->setObjectName(S("labMyReports"));
    labMyReports->setAutoFillBackground(true);
    QPalette white = labMyReports->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    labMyReports->setPalette(white);
    labMyReports->setMinimumHeight(labMyReports->fontMetrics().height() + 6);
    labMyReports->setCursor(Qt::PointingHandCursor);
    // The label has no click signal of its own; the window's eventFilter turns a press on it into
    // opening the root folder.
    labMyReports->installEventFilter(this);

    trvFolders = new QTreeWidget;
    trvFolders->setObjectName(S("trvFolders"));
    trvFolders->setHeaderHidden(true);
    // Editing starts only with the edit key or a click on the node already selected, so a single
    // click on a new node just opens that folder.
    trvFolders->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
    trvFolders->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* customLayout = new QVBoxLayout(grpCustom);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(0);
    customLayout->addWidget(labMyReports);
    customLayout->addWidget(trvFolders, 1);

    pnlReportTitle = new QLabel;
    pnlReportTitle->setObjectName(S("pnlReportTitle"));
    pnlReportTitle->setFrameShape(QFrame::StyledPanel);
    pnlReportTitle->setMargin(4);
    QFont bold = pnlReportTitle->font();
    bold.setBold(true);
    pnlReportTitle->setFont(bold);

    grdItems = new QTableView;
    grdItems->setObjectName(S("grdItems"));
    grdItems->horizontalHeader()->hide();
    grdItems->horizontalHeader()->setStretchLastSection(true);
    grdItems->verticalHeader()->hide();
    grdItems->verticalHeader()->setDefaultSectionSize(grdItems->fontMetrics().height() + 6);
    grdItems->setShowGrid(false);
    grdItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItems->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItems->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's own edit triggers are off. mniRename opens the editor through edit(), which
    // ignores the triggers, and the delegate hands the typed name to grdItemsEdited.
    grdItems->setItemDelegate(new ItemNameDelegate(
        [this](const QString& name) { ty3::guard([&] { grdItemsEdited(name); }); }, grdItems));
    // Focus arriving at the grid refreshes the commands through eventFilter.
    grdItems->installEventFilter(this);

    auto* userLayout = new QVBoxLayout(tabUser);
    userLayout->setContentsMargins(0, 0, 0, 0);
    userLayout->setSpacing(0);
    userLayout->addWidget(pnlReportTitle);
    userLayout->addWidget(grdItems, 1);

    // Without the data module there is neither a model nor any of the query-driven handlers, and
    // the grid stays empty.
    if (reporting::dmMain) {
        m_itemsModel = new ty3::DataSetModel(reporting::dmMain->srcItems, this);
        ty3::GridColumn name;
        name.field = S("itemName");
        name.caption = S("Name");
        m_itemsModel->setColumns({name});
        // Editable only so that the delegate may open an editor on the name; the delegate's
        // callback, not the model, stores the change.
        m_itemsModel->setEditable(true);
        // The sort is by display text, ignores case, and is dynamic, so a renamed report moves to
        // its new place. The grid's rows therefore differ from the query's rows, which is why the
        // handler below maps each one back.
        auto* sorted = new QSortFilterProxyModel(this);
        sorted->setSourceModel(m_itemsModel);
        sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
        sorted->setSortRole(Qt::DisplayRole);
        sorted->sort(0, Qt::AscendingOrder);
        sorted->setDynamicSortFilter(true);
        grdItems->setModel(sorted);
        // The grid's row is the item query's row.
        connect(grdItems->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, sorted](const QModelIndex& current) {
                    const QModelIndex source = sorted->mapToSource(current);
                    ty3::DataSet* items = reporting::dmMain->qryItems;
                    // The query is moved only when its row really differs; its current row is what
                    // Design, Print, Preview, Delete and renaming all read.
                    if (source.isValid() && items->isOpen() && source.row() != items->currentRow())
                        ty3::guard([&] { items->moveTo(source.row()); });
                    ty3::guard([this] { UpdateCommands(); });
                });
        ty3::DataSet* folders = reporting::dmMain->qryFolders;
        // Any reset, insertion or removal in the folder query rebuilds the whole tree, since
        // parents may have changed; rebuildFolders restores the current and expanded nodes by
        // their IDs.
        connect(folders, &ty3::DataSet::reset, this, [this] { rebuildFolders(); });
        connect(folders, &ty3::DataSet::rowInserted, this, [this] { rebuildFolders(); });
        connect(folders, &ty3::DataSet::rowRemoved, this, [this] { rebuildFolders(); });
    }

    connect(grdItems, &QTableView::clicked, this, ty3::handler([this] { grdItemsClick(); }));
    connect(grdItems, &QTableView::doubleClicked, this, ty3::handler([this] { DesignSelected(); }));
    connect(grdItems, &QWidget::customContextMenuRequested, this,
            ty3::handler([this](const QPoint& pos) { popGridPopup(pos); }));
    connect(trvFolders, &QTreeWidget::itemClicked, this,
            ty3::handler([this] { trvFoldersClick(); }));
    connect(trvFolders, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
                const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
                // The flag is saved and restored rather than cleared, so a change made while
                // rebuildFolders or OpenFolder already hold the flag stays marked as the code's
                // own; the icon changes fire itemChanged.
                const bool filling = m_fillingFolders;
                m_fillingFolders = true; // a new picture is no new name
                if (previous)
                    previous->setIcon(0, closed);
                if (current)
                    current->setIcon(0, open);
                m_fillingFolders = filling;
                // Only a change made by the user in the focused tree opens the folder; a change
                // made while filling, or while the focus is elsewhere, leaves the grid as it is.
                if (current && !m_fillingFolders && trvFolders->hasFocus())
                    ty3::guard([this] { trvFoldersClick(); });
            });
    connect(trvFolders, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // Comparing with the name in the query also skips the itemChanged calls that come from
        // icon or flag changes on a node whose text is the same.
        const int id = item->data(0, kFolderIdRole).toInt();
        if (m_fillingFolders || item->text(0) == folderName(id))
            return;
        bool kept = false;
        // A refused name (one already taken, empty or too long) leaves kept false, and the node
        // gets its old text back below.
        ty3::guard([&] { kept = dxDBTreeView1Edited(id, item->text(0)); });
        if (!kept) {
            // The node keeps its old text.
            m_fillingFolders = true;
            item->setText(0, folderName(id));
            m_fillingFolders = false;
        }
    });
    connect(trvFolders, &QWidget::customContextMenuRequested, this,
            ty3::handler([this](const QPoint& pos) { popTreePopup(pos); }));
    // The tree and the grid delete with the same question as File > Delete.
    auto* treeDelete =
        new QShortcut(QKeySequence::Delete, trvFolders, nullptr, nullptr, Qt::WidgetShortcut);
    connect(treeDelete, &QShortcut::activated, this,
            ty3::handler([this] { mniFileDeleteClick(); }));
    auto* gridDelete =
        new QShortcut(QKeySequence::Delete, grdItems, nullptr, nullptr, Qt::WidgetShortcut);
    connect(gridDelete, &QShortcut::activated, this,
            ty3::handler([this] { mniFileDeleteClick(); }));
}

void TrbReportExplorerForm::FormCreate()
{
    outBar->setCurrentIndex(0);
    outBarChange(0);
}

// The first sample shown is the one for TechnicianPerformance, and the first row of the first list
// is selected to match it; without that sample class the page stays empty.
void TrbReportExplorerForm::FormShow()
{
    if (const TSampleClass* s = TY3_FindSampleClass(S("TechnicianPerformance"))) {
        ShowSample(new TfrmSample(*s, tabTY3));
        groupLists.value(0)->setCurrentRow(0);
    }
}

void TrbReportExplorerForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only; later show events keep whatever sample the user has
    // picked.
    if (!m_shownOnce) {
        m_shownOnce = true;
        ty3::guard([this] { FormShow(); });
    }
}

void TrbReportExplorerForm::closeEvent(QCloseEvent* event)
{
    // closed is emitted only when the close was left accepted, so listeners hear only of closes
    // that happen.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

bool TrbReportExplorerForm::eventFilter(QObject* watched, QEvent* event)
{
    // A press with any button on the label opens the root folder, and a right press also offers
    // the tree's menu. Returning true keeps the press from reaching the label.
    if (watched == labMyReports && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        ty3::guard([this] { labMyReportsClick(); });
        if (mouse->button() == Qt::RightButton) {
            mnuFolderDelete->setEnabled(m_explorer && m_explorer->CurrentFolderId() != 0);
            popTree->exec(mouse->globalPosition().toPoint());
        }
        return true;
    }
    // The focus-in is not consumed; the base filter still sees it after the commands are
    // refreshed.
    if (watched == grdItems && event->type() == QEvent::FocusIn)
        ty3::guard([this] { grdItemsClick(); });
    return QMainWindow::eventFilter(watched, event);
}

// --- Catalogue ---------------------------------------------------------------------------------

void TrbReportExplorerForm::ExecuteItem(int group, const QString& caption)
{
    // Indexes outside the table are ignored. The custom group has no items, so nothing in it
    // matches.
    if (group < 0 || group >= int(std::size(kGroups)))
        return;
    for (const TCatalogueItem& item : kGroups[group].items) {
        if (caption != S(item.caption))
            continue;
        const TSampleClass* sample = TY3_FindSampleClass(S(item.report));
        if (!sample)
            return;
        // When the shown sample was made from the class just found, picking its entry again keeps
        // it rather than rebuilding it.
        if (m_sample && &m_sample->SampleClass() == sample)
            return; // shown already
        ShowSample(new TfrmSample(*sample, tabTY3));
        return;
    }
}

// Takes ownership of sample: the previous sample is deleted unless it is the same object, and null
// just empties the page. The command state is refreshed in every case, so Design, Print and
// Preview follow whatever is shown.
void TrbReportExplorerForm::ShowSample(TfrmSample* sample)
{
    if (m_sample != sample) {
        delete m_sample.data();
        m_sample = sample;
    }
    if (m_sample) {
        m_sample->setParent(tabTY3);
        tabTY3->layout()->addWidget(m_sample);
        m_sample->show();
    }
    offerSampleCommands();
}

void TrbReportExplorerForm::offerSampleCommands()
{
    // An enabled command always does something: without a sample there is nothing to run, and
    // a sample whose plug-in is missing says so in the tool tip.
    const QString report = m_sample ? m_sample->ReportName() : QString();
    const bool shown = m_sample != nullptr;
    Data_Reports_Offer(mniFileDesign, report, shown, S("Design selected Report"));
    Data_Reports_Offer(mniFilePrint, report, shown, S("Print selected Report"));
    Data_Reports_Offer(mniFilePrintPreview, report, shown, S("Preview selected Report"));
}

// Nothing happens without a sample; otherwise the sample's report name goes to RunReport with an
// empty third argument.
void TrbReportExplorerForm::RunSampleReport(TReportMethod method)
{
    if (!m_sample)
        return;
    RunReport(m_sample->ReportName(), method, QString());
}

// These commands belong to My Reports only, so the built-in pages hide them rather than disable
// them.
void TrbReportExplorerForm::setCustomCommandsVisible(bool visible)
{
    for (QAction* a :
         {mniFileNew, mniFileNewFolder, mniFileNewReport, mniFileDelete, mniFileRename})
        a->setVisible(visible);
}

// Every built-in group shares the one sample page, so switching among them keeps the sample shown.
// Entering My Reports opens both queries if needed, rebuilds the tree and deletes the sample, so a
// later return to a built-in group shows an empty sample page until a report is picked.
void TrbReportExplorerForm::outBarChange(int group)
{
    if (group != kCustomGroup) {
        pgDetails->setCurrentWidget(tabTY3);
        setCustomCommandsVisible(false);
        offerSampleCommands();
        return;
    }
    if (reporting::dmMain) {
        if (!reporting::dmMain->qryFolders->isOpen())
            reporting::dmMain->qryFolders->open();
        if (!reporting::dmMain->qryItems->isOpen())
            reporting::dmMain->qryItems->open();
    }
    rebuildFolders();
    pgDetails->setCurrentWidget(tabUser);
    ShowSample(nullptr);
    setCustomCommandsVisible(true);
    UpdateCommands();
}

// On the sample page this designs the sample's report. On My Reports it opens the current grid row
// in the designer, but does nothing for the folder ID -2, a closed or empty item query, or a row
// whose ItemType is not kReportItem.
void TrbReportExplorerForm::DesignSelected()
{
    if (pgDetails->currentWidget() == tabTY3) {
        RunSampleReport(rmDesign);
        return;
    }
    ty3::DataSet* items = reporting::dmMain->qryItems;
    if (!m_explorer || m_explorer->CurrentFolderId() == -2 || !items->isOpen() ||
        items->isEmpty() ||
        items->value(S("ItemType")).toInt() != reporting::ReportExplorer::kReportItem)
        return;
    m_explorer->Open(items->value(S("ItemName")).toString(), items->value(S("FolderId")).toInt());
}

// Print and Preview hand the current row's name and folder to the explorer without looking at its
// ItemType.
void TrbReportExplorerForm::PrintSelected()
{
    if (pgDetails->currentWidget() != tabUser) {
        RunSampleReport(rmPrint);
        return;
    }
    ty3::DataSet* items = reporting::dmMain->qryItems;
    if (m_explorer && items->isOpen() && !items->isEmpty())
        m_explorer->Print(items->value(S("ItemName")).toString(),
                          items->value(S("FolderId")).toInt());
}

void TrbReportExplorerForm::PreviewSelected()
{
    if (pgDetails->currentWidget() != tabUser) {
        RunSampleReport(rmPreview);
        return;
    }
    ty3::DataSet* items = reporting::dmMain->qryItems;
    if (m_explorer && items->isOpen() && !items->isEmpty())
        m_explorer->Preview(items->value(S("ItemName")).toString(),
                            items->value(S("FolderId")).toInt());
}

// --- My Reports --------------------------------------------------------------------------------

QString TrbReportExplorerForm::folderName(int folderId) const
{
    ty3::DataSet* folders = reporting::dmMain->qryFolders;
    const int row = folders->isOpen() ? folders->find(S("folderId"), folderId) : -1;
    return row < 0 ? QString()
                   : folders->valueAt(row, folders->fieldIndex(S("folderName"))).toString();
}

// Gives the folder at the query's current row, which trvFoldersClick has just located, or 0 for
// the root when the query is closed or empty.
int TrbReportExplorerForm::currentFolderRowId() const
{
    ty3::DataSet* folders = reporting::dmMain->qryFolders;
    if (!folders->isOpen() || folders->isEmpty())
        return 0;
    return folders->value(S("folderId")).toInt();
}

// The tree is rebuilt from scratch. The current node's ID and the IDs of expanded nodes are noted
// first, then one node is made per row, each is hung under its parent, the tree is sorted, and
// expansion and the current node are restored by ID.
void TrbReportExplorerForm::rebuildFolders()
{
    if (!reporting::dmMain || !trvFolders)
        return;
    ty3::DataSet* folders = reporting::dmMain->qryFolders;
    const QTreeWidgetItem* current = trvFolders->currentItem();
    const QVariant keep = current ? current->data(0, kFolderIdRole) : QVariant();
    QSet<int> expanded;
    for (QTreeWidgetItemIterator it(trvFolders); *it; ++it) {
        if ((*it)->isExpanded())
            expanded.insert((*it)->data(0, kFolderIdRole).toInt());
    }
    // Raised for the whole rebuild, so that clear, setCurrentItem and the text and icon changes
    // are not taken as user clicks or renames.
    m_fillingFolders = true;
    trvFolders->clear();
    if (folders->isOpen()) {
        const int idField = folders->fieldIndex(S("folderId"));
        const int nameField = folders->fieldIndex(S("folderName"));
        const int parentField = folders->fieldIndex(S("parentId"));
        QHash<int, QTreeWidgetItem*> items;
        QHash<int, int> parents;
        const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
        // First pass: every node exists before any is hung, so a child row that comes before its
        // parent's row still finds its parent.
        for (int row = 0; row < folders->recordCount(); ++row) {
            const int id = folders->valueAt(row, idField).toInt();
            auto* item = new QTreeWidgetItem({folders->valueAt(row, nameField).toString()});
            item->setData(0, kFolderIdRole, id);
            item->setIcon(0, closed);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            items.insert(id, item);
            parents.insert(id, folders->valueAt(row, parentField).toInt());
        }
        // A folder whose parent is missing, or that is among its own parents, stands at the top.
        const auto hangsFromItself = [&](int id) {
            QSet<int> seen{id};
            for (int p = parents.value(id); p != 0 && items.contains(p); p = parents.value(p)) {
                if (seen.contains(p))
                    return true;
                seen.insert(p);
            }
            return false;
        };
        for (int row = 0; row < folders->recordCount(); ++row) {
            const int id = folders->valueAt(row, idField).toInt();
            QTreeWidgetItem* item = items.value(id);
            const int parent = parents.value(id);
            if (parent != 0 && items.contains(parent) && !hangsFromItself(id))
                items.value(parent)->addChild(item);
            else
                trvFolders->addTopLevelItem(item);
        }
        // Sorting after the nodes are hung orders every level by name, so the order of the query's
        // rows does not matter.
        trvFolders->sortItems(0, Qt::AscendingOrder);
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            if (expanded.contains(it.key()))
                it.value()->setExpanded(true);
            // The current node is found again by ID because clear() deleted the old nodes; if its
            // folder is gone, no node is made current.
            if (keep.isValid() && it.key() == keep.toInt()) {
                trvFolders->setCurrentItem(it.value());
                it.value()->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
            }
        }
    }
    m_fillingFolders = false;
}

// Reopens the item query on the folder's rows and makes that folder the explorer's current one.
// The query's controls are disabled around the reopen and enabled again even when open throws, and
// the error is then passed on.
void TrbReportExplorerForm::OpenFolder(int folderId)
{
    if (!reporting::dmMain || !m_explorer)
        return;
    ty3::DataSet* items = reporting::dmMain->qryItems;
    items->disableControls();
    items->close();
    m_explorer->setCurrentFolderId(folderId);
    // folderId is an int written out as digits, so the statement gets only a number: folder 12
    // gives "Where FolderID = 12".
    items->setSql(S("Select * from rbItem Where FolderID = ") + QString::number(folderId));
    try {
        items->open();
    } catch (...) {
        items->enableControls();
        throw;
    }
    items->enableControls();
    // When the tree's current node names another folder, as after a folder is added, the node for
    // folderId is made current under the flag so that it does not call trvFoldersClick back. The
    // root has no node, so it is left alone.
    if (QTreeWidgetItem* item = trvFolders->currentItem();
        item && item->data(0, kFolderIdRole).toInt() != folderId && folderId != 0) {
        // Keep the tree on the folder shown.
        for (QTreeWidgetItemIterator it(trvFolders); *it; ++it) {
            if ((*it)->data(0, kFolderIdRole).toInt() == folderId) {
                m_fillingFolders = true;
                trvFolders->setCurrentItem(*it);
                m_fillingFolders = false;
                break;
            }
        }
    }
    UpdateReportTitle();
    UpdateCommands();
}

// Folder 0 is the root, titled as My Reports; other folders use their name from the folder query,
// which is empty when not found.
void TrbReportExplorerForm::UpdateReportTitle()
{
    const int folder = m_explorer ? m_explorer->CurrentFolderId() : 0;
    pnlReportTitle->setText(folder != 0 ? S("Contents of ") + folderName(folder)
                                        : S("Contents of My Reports"));
}

// Item commands need an open, non-empty item query and the grid's focus. File > Delete follows the
// tree while it has focus (any folder but the root) and the grid otherwise: with the tree focused
// on folder 4, Delete is enabled and Design disabled.
void TrbReportExplorerForm::UpdateCommands()
{
    if (!reporting::dmMain || !m_explorer)
        return;
    ty3::DataSet* items = reporting::dmMain->qryItems;
    const bool hasItems = items->isOpen() && !items->isEmpty() && grdItems->hasFocus();
    const int folder = m_explorer->CurrentFolderId();
    mniFileDesign->setEnabled(hasItems);
    mniFilePrint->setEnabled(hasItems);
    mniFilePrintPreview->setEnabled(hasItems);
    mniFileDelete->setEnabled(trvFolders->hasFocus() ? folder != 0 : hasItems);
    mniFileRename->setEnabled(hasItems);
    for (QAction* a : {mnuItemDesign, mnuItemPrint, mnuItemPreview, mnuItemRename, mnuItemDelete})
        a->setEnabled(hasItems);
    mnuFolderDelete->setEnabled(folder != 0);
}

// Moves the folder query to the current node's row, then opens that folder; with no current node,
// or a closed or empty query, it opens the root.
void TrbReportExplorerForm::trvFoldersClick()
{
    ty3::DataSet* folders = reporting::dmMain->qryFolders;
    const QTreeWidgetItem* item = trvFolders->currentItem();
    if (item && folders->isOpen())
        folders->locate(S("folderId"), item->data(0, kFolderIdRole));
    OpenFolder(folders->isOpen() && !folders->isEmpty() && item ? currentFolderRowId() : 0);
}

void TrbReportExplorerForm::popTreePopup(const QPoint& pos)
{
    // A right click in the focused tree first opens the folder now current, so the menu's Delete
    // refers to that folder.
    if (trvFolders->hasFocus())
        trvFoldersClick();
    mnuFolderDelete->setEnabled(m_explorer && m_explorer->CurrentFolderId() != 0);
    popTree->exec(trvFolders->viewport()->mapToGlobal(pos));
}

void TrbReportExplorerForm::popGridPopup(const QPoint& pos)
{
    // The commands are refreshed first, so the menu's actions match the current row and focus.
    grdItemsClick();
    popGrid->exec(grdItems->viewport()->mapToGlobal(pos));
}

void TrbReportExplorerForm::labMyReportsClick()
{
    // Clearing the current node under the flag fires no folder click. The grid's selection is
    // cleared, and focus moves to the toolbox so UpdateCommands finds neither view focused before
    // the root opens.
    m_fillingFolders = true;
    trvFolders->clearSelection();
    trvFolders->setCurrentItem(nullptr);
    m_fillingFolders = false;
    if (grdItems->model() && grdItems->model()->rowCount() > 0)
        grdItems->selectionModel()->clearSelection();
    outBar->setFocus();
    OpenFolder(0);
}

void TrbReportExplorerForm::grdItemsClick()
{
    UpdateCommands();
}

void TrbReportExplorerForm::mniFileNewFolderClick()
{
    const std::optional<QString> name = ty3::prompter().input(
        S("Enter new folder name"), S("Please enter a name to give to the new folder"));
    // A cancelled prompt adds nothing, and so does a name already used under the same parent, an
    // empty name, or one longer than kNameWidth.
    if (!name)
        return;
    const int parent = m_explorer->CurrentFolderId();
    if (!FolderNameIsFree(*name, parent) || name->isEmpty())
        return;
    if (name->size() > reporting::ReportExplorer::kNameWidth) {
        ty3::prompter().message(S("A folder name has at most %1 characters.")
                                    .arg(reporting::ReportExplorer::kNameWidth),
                                QString(), ty3::Prompter::Icon::Warning);
        return;
    }
    const int id = m_explorer->AddFolder(parent, *name);
    // After the add, the tree is rebuilt, the new node is made current without a click, the query
    // is moved to the new folder and it is opened, so its empty contents show.
    rebuildFolders();
    for (QTreeWidgetItemIterator it(trvFolders); *it; ++it) {
        if ((*it)->data(0, kFolderIdRole).toInt() == id) {
            m_fillingFolders = true;
            trvFolders->setCurrentItem(*it);
            m_fillingFolders = false;
            break;
        }
    }
    reporting::dmMain->qryFolders->locate(S("folderId"), id);
    OpenFolder(id);
}

void TrbReportExplorerForm::mniFileNewReportClick()
{
    // The new report goes into the folder now open, where the root has the ID 0.
    m_explorer->New(m_explorer->CurrentFolderId());
}

void TrbReportExplorerForm::mniFileDeleteClick()
{
    ty3::DataSet* items = reporting::dmMain->qryItems;
    ty3::DataSet* folders = reporting::dmMain->qryFolders;
    // Focus decides what goes: with the tree focused, its current folder; otherwise the grid's
    // current report, and only while the grid itself has focus. Each asks first, and Cancel stops
    // it.
    if (!trvFolders->hasFocus()) {
        if (!grdItems->hasFocus() || !items->isOpen() || items->isEmpty())
            return;
        const QString name = items->value(S("ItemName")).toString();
        if (ty3::prompter().question(S("Are you sure you want to delete ") + name,
                                     S("Confirm Delete"),
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel)
            return;
        m_explorer->DeleteReport(name, items->value(S("ItemType")).toInt(),
                                 items->value(S("FolderID")).toInt());
        UpdateCommands();
        return;
    }
    const QTreeWidgetItem* item = trvFolders->currentItem();
    if (!item || !folders->isOpen() || folders->isEmpty())
        return;
    // The query is moved to the node's folder so that the name asked about and the ID deleted are
    // that node's.
    folders->locate(S("folderId"), item->data(0, kFolderIdRole));
    const int id = folders->value(S("folderId")).toInt();
    if (ty3::prompter().question(
            S("Are you sure you want to delete ") + folders->value(S("folderName")).toString(),
            S("Confirm Delete"), QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel)
        return;
    // After a folder is deleted the view returns to the root, because the folder that was open no
    // longer exists; when DeleteFolder returns false the view stays as it was.
    if (m_explorer->DeleteFolder(id))
        labMyReportsClick();
}

void TrbReportExplorerForm::mniRename()
{
    ty3::DataSet* items = reporting::dmMain->qryItems;
    if (!grdItems->hasFocus() || !items->isOpen() || items->isEmpty())
        return;
    // Edits the name cell of the current row, or of the first row when none is current; the
    // delegate then hands the typed name to grdItemsEdited.
    QModelIndex index = grdItems->currentIndex();
    if (!index.isValid())
        index = grdItems->model()->index(0, 0);
    grdItems->setCurrentIndex(index);
    grdItems->edit(index);
}

// Writes the new name into the item query's current row, which the grid's selection keeps on the
// edited row. An empty name, one already used in the same folder, or one longer than kNameWidth is
// refused; a failing post cancels the edit and passes the error on.
bool TrbReportExplorerForm::grdItemsEdited(const QString& newName)
{
    ty3::DataSet* items = reporting::dmMain->qryItems;
    if (!items->isOpen() || items->isEmpty())
        return false;
    const int folder = items->value(S("FolderID")).toInt();
    if (newName.isEmpty() || !ReportNameIsFree(newName, folder))
        return false;
    if (newName.size() > reporting::ReportExplorer::kNameWidth) {
        ty3::prompter().message(S("A report name has at most %1 characters.")
                                    .arg(reporting::ReportExplorer::kNameWidth),
                                QString(), ty3::Prompter::Icon::Warning);
        return false;
    }
    items->edit();
    try {
        items->setValue(S("ItemName"), newName);
        items->post();
    } catch (...) {
        items->cancel();
        throw;
    }
    return true;
}

bool TrbReportExplorerForm::dxDBTreeView1Edited(int folderId, const QString& newName)
{
    ty3::DataSet* folders = reporting::dmMain->qryFolders;
    // Renames a folder by ID: locates its row, checks the name against its siblings under the same
    // parentId, and posts it. False leaves the caller to put the node's old text back.
    if (!folders->isOpen() || !folders->locate(S("folderId"), folderId))
        return false;
    if (!FolderNameIsFree(newName, folders->value(S("parentId")).toInt()) || newName.isEmpty())
        return false;
    if (newName.size() > reporting::ReportExplorer::kNameWidth) {
        ty3::prompter().message(S("A folder name has at most %1 characters.")
                                    .arg(reporting::ReportExplorer::kNameWidth),
                                QString(), ty3::Prompter::Icon::Warning);
        return false;
    }
    folders->edit();
    try {
        folders->setValue(S("folderName"), newName);
        folders->post();
    } catch (...) {
        folders->cancel();
        throw;
    }
    // The title is refreshed because the renamed folder may be the one shown.
    UpdateReportTitle();
    return true;
}

// Tells the user when the name is taken, so callers only need to return on false; the explorer's
// count decides what counts as the same name.
bool TrbReportExplorerForm::FolderNameIsFree(const QString& name, int parentId)
{
    if (m_explorer->FolderNameCount(name, parentId) == 0)
        return true;
    ty3::prompter().message(S("A folder with that name already exists"));
    return false;
}

// The same check for report names within one folder, also telling the user when the name is taken.
bool TrbReportExplorerForm::ReportNameIsFree(const QString& name, int folderId)
{
    if (m_explorer->ReportNameCount(name, folderId) == 0)
        return true;
    ty3::prompter().message(S("A report with that name already exists"));
    return false;
}
