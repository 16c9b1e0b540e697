/*
 * Builds and runs the application's main window: a side bar of areas, a header, and three panes
 * (explorer, grid, details) that host forms made for the current area, plus the menus, tool bar
 * and status bar. The kAreas table drives nearly everything: switching areas saves the old area's
 * pane layout under its section, loads the new one's, binds the area's data source to the
 * navigator, the status count and the command buttons, and asks the form registry for the pane
 * forms. The Software area has two table rows, and its tool-bar combo picks between them. Commands
 * mostly forward to the main data module's actions. The activity filters rebuild the task, service
 * and explorer SQL. Compact and repair backs up and replaces the database file, then closes the
 * window.
 */
#include "tessaly/Main.h"

#include "api/About.h"
#include "api/Connection.h"
#include "api/Data_Reports.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "common/ExplorerTemplate.h"
#include "common/FormRegistry.h"
#include "common/GridTemplate.h"
#include "common/MenuTemplate.h"
#include "common/TY3_Lib.h"
#include "common/TypeImages.h"
#include "common/dialogs/DlgSelectTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/ToolBarLayout.h"
#include "tessaly/CompactDatabase.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/DlgExport.h"
#include "tessaly/DlgFieldManager.h"
#include "tessaly/DlgOptions.h"
#include "tessaly/DlgSearch.h"
#include "tessaly/Explorers.h"
#include "tessaly/MainAlarms.h"
#include "tessaly/SelectImportFormat.h"
#include "tessaly/TY3_API_Login.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// The one main window other code reaches through this pointer; the destructor clears it only while
// it still points at the window being destroyed.
TfrmMain* frmMain = nullptr;

using ty3::DataSet;
using ty3::DataSource;

/// One row of the area table: everything that differs between the areas of the main window.
struct TAreaInfo {
    // Must be unique across the table: areaBySection returns the first match. For every row but
    // the two Software ones it equals the header, which CurrentSection relies on.
    const char* section; // view-settings section and the key of the area's registered forms
    // Shown in outHeader, whose text is the current area. The two Software rows share "Software",
    // so currentInfo tells them apart by the combo.
    const char* header;  // the header text
    const char* group;   // the side-bar group
    // A member pointer into the main data module. UpdateGUIElements binds its data set to the
    // navigator, the status count and srcMain, and newPaneForm hands it to the grid.
    DataSource* TdmMain::*source;
    // Both Software rows name qrySoftware, so the Installations view also reports on the product
    // list.
    DataSet* TdmMain::*listQuery; // the list Print and Preview report on
    // newAction and editAction are run by the New button and Edit. srcMainDataChange enables the
    // buttons only while these actions are enabled.
    QAction* TdmMain::*newAction; // also the New button's glyph
    QAction* TdmMain::*editAction;
    // A null pointer leaves the Service or Task button disabled, and its click does nothing.
    QAction* TdmMain::*serviceAction; // nullptr: none
    QAction* TdmMain::*taskAction;    // nullptr: none
    // Called by Archive with the current row's ID and a confirm flag of true.
    bool (*archive)(int AID, bool AConfirm);
    // Refreshed first by the Refresh button, then passed to RefreshAll with speaker2 so those two
    // are not read again.
    TRefreshSpeaker TdmRefresh::*speaker;
    TRefreshSpeaker TdmRefresh::*speaker2; // refreshed after the first; nullptr: none
    // An empty class hides the explorer pane and its switch in applyPaneSwitches.
    const char* explorerClass;             // "" for none
    // Shown on the status bar while the explorer form is being made, and then replaced by
    // "Finished.".
    const char* explorerLoading;
    const char* gridClass;
    // When this is empty, applyPaneSwitches leaves the details pane as it was, and
    // AreaDetailsClass returns an empty string.
    const char* detailsClass; // "" for none
    // A button-disclosure bit set, turned into a set by TButtonDisclosureSet::fromInt and given to
    // DiscloseButtons when the area is entered.
    unsigned buttons;
    const char* report;
    // The row's ID is appended, so "ID=" with ID 42 gives "ID=42", and the Journal row's prefix
    // gives "Journal.ID=42".
    const char* criterion; // followed by the row's ID
};

namespace {

// The column each list's current-row ID is read from, for archiving and for the report criterion.
const QString kID = QStringLiteral("ID");
// The header of the one area whose view depends on a combo. GoArea, currentInfo, CurrentSection
// and the combo handler all test for it.
const QString kSoftware = QStringLiteral("Software");
// The Software combo text that selects the Products row; any other combo text selects
// Installations.
const QString kProducts = QStringLiteral("Products");
// The settings key under which each section's pane visibility and sizes are kept; the tool-bar
// layout is stored beneath it.
const QString kViewKey = QStringLiteral("\\Software\\Corvane\\Tessaly 3\\Tessaly");

// The areas in side-bar order; Software has a row per view of its combo.
const TAreaInfo kAreas[] = {
    {"Networks", "Networks", "Inventory", &TdmMain::scrNetworks, &TdmMain::qryNetworks,
     &TdmMain::actNewNetwork, &TdmMain::actEditNetwork, &TdmMain::actServiceNetwork,
     &TdmMain::actTaskNetwork, &TY3_API_Networks_Delete, &TdmRefresh::FrsNetworks, nullptr,
     "TfrmExplorer_Networks", "Loading Network Explorer...", "TfrmGrid_Networks",
     "TfrmMenu_Networks", 3, "NetworkDetails", "ID="},
    {"Machines", "Machines", "Inventory", &TdmMain::srcMachines, &TdmMain::qryMachines,
     &TdmMain::actNewMachine, &TdmMain::actEditMachine, &TdmMain::actServiceMachine,
     &TdmMain::actTaskMachine, &TY3_API_Machines_Delete, &TdmRefresh::FrsMachines, nullptr,
     "TfrmExplorer_Machines", "Loading Machine Explorer...", "TfrmGrid_Machines",
     "TfrmMenu_Machines", 7, "MachineDetails", "ID="},
    {"Parts", "Parts", "Inventory", &TdmMain::srcParts, &TdmMain::qryParts, &TdmMain::actNewPart,
     &TdmMain::actEditPart, &TdmMain::actServicePart, &TdmMain::actTaskPart, &TY3_API_Parts_Delete,
     &TdmRefresh::FrsParts, nullptr, "", "", "TfrmGrid_Parts", "TfrmMenu_Parts", 11, "PartDetails",
     "ID="},
    {"Software_Products", "Software", "Inventory", &TdmMain::srcSoftware, &TdmMain::qrySoftware,
     &TdmMain::actNewSoftware, &TdmMain::actEditSoftware, &TdmMain::actServiceSoftware,
     &TdmMain::actTaskSoftware, &TY3_API_Software_Delete, &TdmRefresh::FrsSoftware, nullptr,
     "TfrmExplorer_Software", "Loading Software Explorer...", "TfrmGrid_Software",
     "TfrmMenu_Software", 259, "SoftwareDetails", "ID="},
    {"Software_Installations", "Software", "Inventory", &TdmMain::srcSoftInstalls,
     &TdmMain::qrySoftware, &TdmMain::actNewSoftware, &TdmMain::actEditSoftwareInstall,
     &TdmMain::actServiceSoftwareInstall, &TdmMain::actTaskSoftwareInstall,
     &TY3_API_SoftwareInstalls_Delete, &TdmRefresh::FrsSoftware, &TdmRefresh::FrsSoftwareInstalls,
     "", "", "TfrmGrid_Software_Installs", "", 259, "SoftwareDetails", "ID="},
    {"Miscellany", "Miscellany", "Inventory", &TdmMain::srcMiscellany, &TdmMain::qryMiscellany,
     &TdmMain::actNewMiscellany, &TdmMain::actEditMiscellany, nullptr, nullptr,
     &TY3_API_Miscellany_Delete, &TdmRefresh::FrsMiscellany, nullptr, "", "", "TfrmGrid_Miscellany",
     "TfrmMenu_Miscellany", 112, "MiscellanyDetails", "ID="},
    {"Organizations", "Organizations", "Contacts", &TdmMain::srcOrganisations,
     &TdmMain::qryOrganisations, &TdmMain::actNewOrganisation, &TdmMain::actEditOrganisation,
     nullptr, nullptr, &TY3_API_Organisations_Delete, &TdmRefresh::FrsOrganisations, nullptr,
     "TfrmExplorer_Contacts", "Loading Contact Explorer...", "TfrmGrid_Organisations",
     "TfrmMenu_Organisations", 0, "OrganizationDetails", "ID="},
    {"Individuals", "Individuals", "Contacts", &TdmMain::srcIndividuals, &TdmMain::qryIndividuals,
     &TdmMain::actNewIndividual, &TdmMain::actEditIndividual, nullptr, nullptr,
     &TY3_API_Contacts_Delete, &TdmRefresh::FrsIndividuals, nullptr, "TfrmExplorer_Contacts",
     "Loading Contact Explorer...", "TfrmGrid_Individuals", "TfrmMenu_Individuals", 0,
     "IndividualDetails", "ID="},
    {"Tasks", "Tasks", "Activity", &TdmMain::srcTasks, &TdmMain::qryTasks, &TdmMain::actNewTask,
     &TdmMain::actEditTask, &TdmMain::actServiceTask, nullptr, &TY3_API_Tasks_Delete,
     &TdmRefresh::FrsTasks, nullptr, "TfrmExplorer_Activity", "Loading Activity Explorer...",
     "TfrmGrid_Tasks", "TfrmMenu_Tasks", 513, "TaskDetails", "ID="},
    {"Servicing", "Servicing", "Activity", &TdmMain::srcService, &TdmMain::qryService,
     &TdmMain::actNewServiceLog, &TdmMain::actEditServiceLog, nullptr, &TdmMain::actTaskService,
     &TY3_API_Service_Delete, &TdmRefresh::FrsService, nullptr, "TfrmExplorer_Activity",
     "Loading Activity Explorer...", "TfrmGrid_Servicing", "TfrmMenu_Servicing", 130,
     "ServiceDetails", "ID="},
    {"Journal", "Journal", "Activity", &TdmMain::srcJournal, &TdmMain::qryJournal,
     &TdmMain::actNewJournalEntry, &TdmMain::actEditJournalEntry, nullptr, nullptr,
     &TY3_API_Journal_Delete, &TdmRefresh::FrsJournals, nullptr, "", "", "TfrmGrid_Journal",
     "TfrmMenu_Journal", 0, "JournalDetails", "Journal.ID="},
};

// A linear search in table order; an unknown section gives nullptr. For example,
// "Software_Installations" finds the fifth row.
const TAreaInfo* areaBySection(const QString& section)
{
    for (const TAreaInfo& a : kAreas) {
        if (section == QLatin1String(a.section))
            return &a;
    }
    return nullptr;
}

// The Reports menu: every item previews its report for every record.
struct ReportItem {
    // The submenu title. createMenus starts a new submenu whenever the title changes from the
    // previous item, so items sharing a title must stay adjacent.
    const char* menu;
    const char* caption;
    // The report name handed to Data_Reports_Offer and Data_Reports_Report, always previewed with
    // an empty criterion.
    const char* report;
};
// Grouped by menu, in the order the submenus and items appear.
const ReportItem kReports[] = {
    {"Analysis", "Technician Performance", "TechnicianPerformance"},
    {"Analysis", "Total Cost of Ownership", "TotalCostOfOwnership"},
    {"Analysis", "Software Legitimacy", "SoftwareLegitimacy"},
    {"Analysis", "Vendor Performance", "VendorPerformance"},
    {"Current Activity", "Alarms", "Alarms"},
    {"Current Activity", "Work In Progress", "InProgress"},
    {"Detail Reports", "Networks", "NetworkDetails"},
    {"Detail Reports", "Machines", "MachineDetails"},
    {"Detail Reports", "Parts", "PartDetails"},
    {"Detail Reports", "Software", "SoftwareDetails"},
    {"Detail Reports", "Miscellany", "MiscellanyDetails"},
    {"Detail Reports", "Organizations", "OrganizationDetails"},
    {"Detail Reports", "Individuals", "IndividualDetails"},
    {"Detail Reports", "Tasks", "TaskDetails"},
    {"Detail Reports", "Servicing", "ServiceDetails"},
    {"Detail Reports", "Journal Entries", "JournalDetails"},
    {"Historic Activity", "Networks", "NetworkHistory"},
    {"Historic Activity", "Machines", "MachineHistory"},
    {"Historic Activity", "Parts", "PartHistory"},
    {"Historic Activity", "Software", "SoftwareHistory"},
    {"Historic Activity", "Vendors", "OrganizationHistory"},
    {"Historic Activity", "Technicians", "TechnicianHistory"},
    {"Summaries", "Bar Codes", "Barcodes"},
    {"Summaries", "Contact List", "ContactList"},
    {"Summaries", "Network Summary", "NetworkSummary"},
    {"Summaries", "Machine Summary", "MachineSummary"},
    {"Summaries", "Software Summary", "SoftwareSummary"},
};

// Every icon in this window comes through here, so a change of icon source needs only this line.
QIcon themeIcon(const char* name)
{
    return TY3_ProgramIcon(name);
}

/// The picture of an area (its side-bar item and its New command).
QIcon areaGlyph(const QString& header)
{
    // Matched against the area header, so both Software rows get the same picture; a header
    // missing from this list gets an empty icon.
    const std::pair<const char*, const char*> pictures[] = {
        {"Networks", "network-workgroup"},
        {"Machines", "computer"},
        {"Parts", "cpu"},
        {"Software", "applications-other"},
        {"Miscellany", "package-x-generic"},
        {"Organizations", "user-group-properties"},
        {"Individuals", "user-identity"},
        {"Tasks", "view-task"},
        {"Servicing", "configure"},
        {"Journal", "view-pim-journal"}};
    for (const auto& [area, picture] : pictures) {
        if (header == QLatin1String(area))
            return themeIcon(picture);
    }
    return {};
}

/// Gives a splitter's child its extent by moving the splitter; the other child takes the rest.
void setPaneExtent(QSplitter* splitter, QWidget* pane, int extent)
{
    // Works only on a two-child splitter that holds the pane; otherwise it leaves the sizes alone.
    const int at = splitter->indexOf(pane);
    QList<int> sizes = splitter->sizes();
    if (at < 0 || sizes.size() != 2)
        return;
    int total = sizes[0] + sizes[1];
    // Before the splitter is laid out, its sizes can sum to zero, so the widget's own width or
    // height along the splitter stands in as the total.
    if (total <= 0)
        total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    // The upper bound is never below extent, so only a negative extent changes here, to 0. With
    // sizes {170, 350} and pane 0 at 200, the result is {200, 320}; an extent of 600 gives {600,
    // 0}.
    extent = qBound(0, extent, qMax(total, extent));
    sizes[at] = extent;
    sizes[1 - at] = qMax(0, total - extent);
    splitter->setSizes(sizes);
}

// Grouped grids move over their data rows in the order shown; otherwise the list moves.
ty3::GridView* groupedGrid(const TfrmMain& form)
{
    // A null result makes navigation and navigation room go by the data set. A grid counts only
    // while the grid pane shows and the grid has a grouping.
    ty3::GridView* grid = form.GetActiveGrid();
    if (!grid || form.panGrid->isHidden() || grid->grouping().isEmpty())
        return nullptr;
    return grid;
}

QWidget* makePanel(const char* name, QWidget* parent, bool framed = false)
{
    // showPane adds hosted forms to this layout, so every pane made here needs one. Zero margins
    // and spacing let the hosted form fill the frame.
    auto* w = new QFrame(parent);
    w->setObjectName(QString::fromLatin1(name));
    if (framed)
        w->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

} // namespace

// --- Creation -----------------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    // The order matters. createActions puts buttons on the side bar made by createPanes; the tool
    // bar's New button uses mnuNew from createMenus; FormCreate updates actions that must already
    // exist; placeFirstRun measures the finished tool bar.
    setObjectName(QStringLiteral("frmMain"));
    setMinimumSize(640, 480);
    createPanes();
    createActions();
    createMenus();
    createToolBar();
    FormCreate();
    placeFirstRun();
}

// Example: a 1920x1080 screen with a 1200-pixel bar wants (1216, 760), bounded to (1888, 1032), so
// the result is (1216, 760). A 1024x768 screen wants (1100, 760), bounded to (992, 720).
QSize TfrmMain::FirstRunSize(const QSize& AScreen, int AToolBarWidth)
{
    // As large as the panes need to be read, never narrower than the whole tool bar, within the
    // screen less room for the frame the window manager adds; never below the least size.
    const QSize wanted(std::max(1100, AToolBarWidth + 16), 760);
    return wanted.boundedTo(AScreen - QSize(32, 48)).expandedTo(QSize(640, 480));
}

// Each area's button set is shown in turn and the bar's size hint measured. Then the current
// area's set, or an empty set before any area, is shown again, so the bar is left as it was.
int TfrmMain::FullToolBarWidth()
{
    // The widest the bar gets: in the area that shows most.
    int width = 0;
    for (const TAreaInfo& a : kAreas) {
        DiscloseButtons(TButtonDisclosureSet::fromInt(a.buttons));
        width = std::max(width, barStandard->sizeHint().width());
    }
    DiscloseButtons(currentInfo() ? TButtonDisclosureSet::fromInt(currentInfo()->buttons)
                                  : TButtonDisclosureSet());
    return width;
}

// When there is no primary screen, a 1024x768 area at the origin stands in. The window is centred
// on the available area.
void TfrmMain::placeFirstRun()
{
    // Until the user has placed the window; a stored placement wins when the window shows.
    QRect screen(0, 0, 1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
    resize(FirstRunSize(screen.size(), FullToolBarWidth()));
    move(screen.center() - rect().center());
}

TfrmMain::~TfrmMain()
{
    // Hosted forms and the current user are released here, while the window's members still exist.
    FormDestroy();
    if (frmMain == this)
        frmMain = nullptr;
}

// In table order, with both Software sections listed.
QStringList TfrmMain::AreaSections()
{
    QStringList out;
    for (const TAreaInfo& a : kAreas)
        out.append(QString::fromLatin1(a.section));
    return out;
}

// Empty for an unknown section and for Software_Installations, which has no details form.
QString TfrmMain::AreaDetailsClass(const QString& ASection)
{
    const TAreaInfo* info = areaBySection(ASection);
    return info ? QString::fromLatin1(info->detailsClass) : QString();
}

// The nesting is panSplitter [side bar | panAllDetails [header above panTreeSplitter [explorer |
// panGridAndTree [grid above details]]]].
void TfrmMain::createPanes()
{
    panSplitter = new QSplitter(Qt::Horizontal, this);
    panSplitter->setObjectName(QStringLiteral("panSplitter"));
    panSplitter->setChildrenCollapsible(false);
    setCentralWidget(panSplitter);

    panOutBar = makePanel("panOutBar", panSplitter);
    outBar = new QToolBox(panOutBar);
    outBar->setObjectName(QStringLiteral("outBar"));
    panOutBar->layout()->addWidget(outBar);
    // childrenCollapsible is off, so this minimum keeps the side bar from being dragged to
    // nothing.
    panOutBar->setMinimumWidth(90);

    panAllDetails = makePanel("panAllDetails", panSplitter);
    outHeader = new QLabel(panAllDetails);
    outHeader->setObjectName(QStringLiteral("outHeader"));
    QFont headerFont(QStringLiteral("Serif"));
    headerFont.setStyleHint(QFont::Serif);
    headerFont.setPixelSize(19);
    outHeader->setFont(headerFont);
    outHeader->setStyleSheet(QStringLiteral(
        "QLabel#outHeader { background-color: #808080; color: white; padding-left: 6px; }"));
    outHeader->setFixedHeight(40);
    // The window watches the header's resizes to keep the alarm picture at its right edge; see
    // eventFilter and outHeaderResize.
    outHeader->installEventFilter(this);
    // A child of the header placed by hand, not by a layout, so it overlays the right end of the
    // header text.
    panAlarm = new QWidget(outHeader);
    panAlarm->setObjectName(QStringLiteral("panAlarm"));
    panAlarm->setFixedSize(32, 32);
    imgAlarms = new QLabel(panAlarm);
    imgAlarms->setObjectName(QStringLiteral("imgAlarms"));
    imgAlarms->setFixedSize(32, 32);
    panAllDetails->layout()->addWidget(outHeader);

    panTreeSplitter = new QSplitter(Qt::Horizontal, panAllDetails);
    panTreeSplitter->setObjectName(QStringLiteral("panTreeSplitter"));
    panTreeSplitter->setChildrenCollapsible(false);
    panAllDetails->layout()->addWidget(panTreeSplitter);
    panTree = makePanel("panTree", panTreeSplitter, true);
    panTree->setMinimumSize(150, 327);
    panGridAndTree = new QSplitter(Qt::Vertical, panTreeSplitter);
    panGridAndTree->setObjectName(QStringLiteral("panGridAndTree"));
    panGridAndTree->setChildrenCollapsible(false);
    panGrid = makePanel("panGrid", panGridAndTree, true);
    panDetails = makePanel("panDetails", panGridAndTree, true);
    panGrid->setMinimumHeight(40);
    panDetails->setMinimumHeight(40);

    // The side bar, the explorer and the grid keep their size when the window grows.
    panSplitter->setStretchFactor(0, 0);
    panSplitter->setStretchFactor(1, 1);
    panTreeSplitter->setStretchFactor(0, 0);
    panTreeSplitter->setStretchFactor(1, 1);
    panGridAndTree->setStretchFactor(0, 0);
    panGridAndTree->setStretchFactor(1, 1);
    // Starting sizes only: LoadViewSettings replaces the tree and grid extents with stored ones
    // for each section.
    panSplitter->setSizes({120, 520});
    panTreeSplitter->setSizes({170, 350});
    panGridAndTree->setSizes({200, 160});

    statMain = statusBar();
    statMain->setObjectName(QStringLiteral("statMain"));
    m_statusCount = new QLabel(statMain);
    m_statusCount->setObjectName(QStringLiteral("labStatusCount"));
    statMain->addWidget(m_statusCount, 1);

    // All three are bound to the same data set in UpdateGUIElements, but each drives one thing:
    // srcMain the command buttons, dbStatusLabel the record count, and dxBarDBNavigator the
    // navigator buttons.
    srcMain = new DataSource(QStringLiteral("srcMain"), this);
    dbStatusLabel = new DataSource(QStringLiteral("dbStatusLabel"), this);
    dxBarDBNavigator = new DataSource(QStringLiteral("dxBarDBNavigator"), this);
    // Opening, closing, resetting, row insertion and removal change the row count, so all three
    // handlers are re-run on each.
    for (auto signal : {&DataSource::reset, &DataSource::opened, &DataSource::closed}) {
        connect(dbStatusLabel, signal, this, [this] { dbStatusLabelGetRecordCount(); });
        connect(srcMain, signal, this, [this] { srcMainDataChange(); });
        connect(dxBarDBNavigator, signal, this, [this] { updateNavigator(); });
    }
    for (auto signal : {&DataSource::rowInserted, &DataSource::rowRemoved}) {
        connect(dbStatusLabel, signal, this, [this] { dbStatusLabelGetRecordCount(); });
        connect(srcMain, signal, this, [this] { srcMainDataChange(); });
        connect(dxBarDBNavigator, signal, this, [this] { updateNavigator(); });
    }
    // A new data set, edits to data, edit state and row moves each feed only the handlers that
    // depend on them; the navigator alone follows state and current row.
    connect(dbStatusLabel, &DataSource::dataSetChanged, this,
            [this] { dbStatusLabelGetRecordCount(); });
    connect(srcMain, &DataSource::dataSetChanged, this, [this] { srcMainDataChange(); });
    connect(srcMain, &DataSource::dataChanged, this, [this] { srcMainDataChange(); });
    connect(dxBarDBNavigator, &DataSource::dataSetChanged, this, [this] { updateNavigator(); });
    connect(dxBarDBNavigator, &DataSource::stateChanged, this, [this] { updateNavigator(); });
    connect(dxBarDBNavigator, &DataSource::currentRowChanged, this, [this] { updateNavigator(); });

    // Keeps the window placement and the side bar, explorer, grid and details visibility and
    // extents under the name given here. Its restored signal is used in FormCreate.
    FormStorage1 = new ty3::FormStorage(this, QString::fromLatin1(ty3::kProductKey),
                                        QStringLiteral("Main Form"));
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    FormStorage1->setPlacement(true);
    FormStorage1->setStoredProperties(
        {QStringLiteral("panOutBar.Width"), QStringLiteral("panOutBar.Visible"),
         QStringLiteral("panTree.Visible"), QStringLiteral("panTree.Width"),
         QStringLiteral("panGrid.Visible"), QStringLiteral("panGrid.Width"),
         QStringLiteral("panDetails.Visible"), QStringLiteral("panDetails.Width")});

    tmAlarms = new QTimer(this);
    tmAlarms->setObjectName(QStringLiteral("tmAlarms"));
    // 30000 ms, that is, every 30 seconds. It is not started here; compact and repair stops it and
    // restarts it only if it was running.
    tmAlarms->setInterval(30000);
}

void TfrmMain::createActions()
{
    // Every command gets an object name and a category property. The tool tip and shortcut are set
    // only when given.
    const auto make = [this](const char* name, const QString& caption, const char* category,
                             const QString& hint = {}, const QKeySequence& key = {}) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("category", QString::fromLatin1(category));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    // Every triggered handler here goes through ty3::handler.
    const auto on = [this](QAction* a, auto body) {
        connect(a, &QAction::triggered, this, ty3::handler(std::move(body)));
    };

    // Areas: the side bar, one button per area in its group.
    auto* goGroup = new QActionGroup(this);
    // One row per side-bar button, in display order. A group must be contiguous, because a new
    // side-bar page starts whenever the group changes.
    struct Go {
        QAction* TfrmMain::*action;
        const char* name;
        const char* area;
        const char* group;
    };
    const Go gos[] = {
        {&TfrmMain::actGoNetworks, "actGoNetworks", "Networks", "Inventory"},
        {&TfrmMain::actGoMachines, "actGoMachines", "Machines", "Inventory"},
        {&TfrmMain::actGoParts, "actGoParts", "Parts", "Inventory"},
        {&TfrmMain::actGoSoftware, "actGoSoftware", "Software", "Inventory"},
        {&TfrmMain::actGoMiscellany, "actGoMiscellany", "Miscellany", "Inventory"},
        {&TfrmMain::actGoOrganisations, "actGoOrganisations", "Organizations", "Contacts"},
        {&TfrmMain::actGoIndividuals, "actGoIndividuals", "Individuals", "Contacts"},
        {&TfrmMain::actGoTasks, "actGoTasks", "Tasks", "Activity"},
        {&TfrmMain::actGoServicing, "actGoServicing", "Servicing", "Activity"},
        {&TfrmMain::actGoJournal, "actGoJournal", "Journal", "Activity"}};
    QWidget* page = nullptr;
    QString pageGroup;
    for (const Go& g : gos) {
        const QString area = QString::fromLatin1(g.area);
        const QString group = QString::fromLatin1(g.group);
        // All Go actions share goGroup, which a QActionGroup makes exclusive by default, so one
        // area shows as checked.
        QAction* a = make(g.name, area, "Go");
        a->setIcon(areaGlyph(area));
        a->setCheckable(true);
        goGroup->addAction(a);
        this->*g.action = a;
        // Software has its own handler because its view, and so its table row, comes from the
        // combo.
        if (area == kSoftware)
            on(a, [this] { actGoSoftwareExecute(); });
        else
            on(a, [this, area] { GoArea(area); });
        if (group != pageGroup) {
            page = new QWidget(outBar);
            page->setObjectName(QStringLiteral("outBar") + group);
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(4, 4, 4, 4);
            layout->setSpacing(2);
            // The stretch stays last: each button is inserted just before it, so the buttons stack
            // from the top in table order.
            layout->addStretch(1);
            outBar->addItem(page, group);
            pageGroup = group;
        }
        auto* button = new QToolButton(page);
        // mid(5) drops the first five characters, so "actGoNetworks" yields "outBarItemNetworks".
        button->setObjectName(QStringLiteral("outBarItem") + QString::fromLatin1(g.name).mid(5));
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* layout = static_cast<QVBoxLayout*>(page->layout());
        layout->insertWidget(layout->count() - 1, button);
    }
    // Opens the first group's page.
    outBar->setCurrentIndex(0);

    // Pane switches.
    actViewOutBar = make("actViewOutBar", QStringLiteral("Show Sidebar"), "View",
                         QStringLiteral("Show/Hide the outlook bar"));
    actViewExplorer = make("actViewExplorer", QStringLiteral("Show Explorer"), "View",
                           QStringLiteral("Show/Hide the Explorer"));
    actViewGrid = make("actViewGrid", QStringLiteral("Show Data Grid"), "View",
                       QStringLiteral("Show/Hide the Grid"));
    actViewDetails = make("actViewDetails", QStringLiteral("Show Details"), "View",
                          QStringLiteral("Show/Hide the details pane"));
    actViewGroups = make("actViewGroups", QStringLiteral("Show Groups"), "View",
                         QStringLiteral("Show/Hide the group bar at the top of the grid"));
    actViewColumns = make("actViewColumns", QStringLiteral("Columns..."), "View",
                          QStringLiteral("Customize the grid columns"));
    actViewOutBar->setIcon(themeIcon("view-sidetree"));
    actViewExplorer->setIcon(themeIcon("view-list-tree"));
    actViewGrid->setIcon(themeIcon("view-list-details"));
    actViewDetails->setIcon(themeIcon("view-split-top-bottom"));
    actViewGroups->setIcon(themeIcon("view-group"));
    // All five switches start checked; LoadViewSettings and applyPaneSwitches set the real states
    // when an area is entered.
    for (QAction* a :
         {actViewOutBar, actViewExplorer, actViewGrid, actViewDetails, actViewGroups}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    on(actViewOutBar, [this] { actViewOutBarExecute(); });
    on(actViewExplorer, [this] { actViewExplorerExecute(); });
    on(actViewGrid, [this] { actViewGridExecute(); });
    on(actViewDetails, [this] { actViewDetailsExecute(); });
    on(actViewGroups, [this] { actViewGroupsExecute(); });
    on(actViewColumns, [this] { actViewColumnsExecute(); });

    // Inventory commands.
    dxBarButtonNew = make("dxBarButtonNew", QStringLiteral("New"), "Inventory", {},
                          QKeySequence(QStringLiteral("Ctrl+N")));
    dxBarButtonChooseTemplate =
        make("dxBarButtonChooseTemplate", QStringLiteral("Choose Template..."), "Inventory");
    actInventoryEdit =
        make("actInventoryEdit", QStringLiteral("Edit"), "Inventory",
             QStringLiteral("Edit the selected item"), QKeySequence(QStringLiteral("Ctrl+O")));
    actInventoryDelete =
        make("actInventoryDelete", QStringLiteral("Archive"), "Inventory",
             QStringLiteral("Archive the selected item"), QKeySequence(QStringLiteral("Ctrl+D")));
    actInventoryPrint = make("actInventoryPrint", QStringLiteral("Print"), "Inventory",
                             QStringLiteral("Print details for the selected item"),
                             QKeySequence(QStringLiteral("Ctrl+P")));
    actInventoryPreview = make("actInventoryPreview", QStringLiteral("Preview"), "Inventory",
                               QStringLiteral("Create print preview the selected item"));
    dxBarButtonFind = make("dxBarButtonFind", QStringLiteral("Find"), "Inventory", {},
                           QKeySequence(QStringLiteral("Ctrl+F")));
    dxBarButtonService = make("dxBarButtonService", QStringLiteral("Service"), "Inventory");
    dxBarButtonTask = make("dxBarButtonTask", QStringLiteral("Task"), "Inventory");
    dxBarButtonAttach = make("dxBarButtonAttach", QStringLiteral("Attach"), "Inventory");
    dxBarButtonInstall = make("dxBarButtonInstall", QStringLiteral("Install"), "Inventory");
    dxBarButtonRestock = make("dxBarButtonRestock", QStringLiteral("Restock"), "Inventory");
    dxBarButtonLoan = make("dxBarButtonLoan", QStringLiteral("Loan"), "Inventory");
    dxBarButtonWriteOff = make("dxBarButtonWriteOff", QStringLiteral("Write Off"), "Inventory");
    actInventoryLogin = make("actInventoryLogin", QStringLiteral("Login..."), "Inventory",
                             QStringLiteral("Choose the current user"));
    actInventoryExit = make("actInventoryExit", QStringLiteral("E&xit"), "Inventory",
                            QStringLiteral("Close Tessaly"));
    const std::pair<QAction*, const char*> pictures[] = {
        {actInventoryDelete, "utilities-file-archiver"},
        {actInventoryPrint, "document-print"},
        {actInventoryPreview, "document-print-preview"},
        {dxBarButtonFind, "edit-find"},
        {dxBarButtonService, "configure"},
        {dxBarButtonTask, "view-task-add"},
        {dxBarButtonAttach, "mail-attachment"},
        {dxBarButtonInstall, "run-build-install"},
        {dxBarButtonRestock, "list-add"},
        {dxBarButtonLoan, "document-export"},
        {dxBarButtonWriteOff, "list-remove"}};
    for (const auto& [action, picture] : pictures)
        action->setIcon(themeIcon(picture));
    addAction(actInventoryEdit); // in no menu: its shortcut and the grids reach it
    on(dxBarButtonNew, [this] { dxBarButtonNewClick(); });
    on(dxBarButtonChooseTemplate, [this] { dxBarButtonChooseTemplateClick(); });
    on(actInventoryEdit, [this] { actInventoryEditExecute(); });
    on(actInventoryDelete, [this] { actInventoryDeleteExecute(); });
    on(actInventoryPrint, [this] { actInventoryPrintExecute(); });
    on(actInventoryPreview, [this] { actInventoryPreviewExecute(); });
    on(dxBarButtonFind, [this] { dxBarButtonFindClick(); });
    on(dxBarButtonService, [this] { dxBarButtonServiceClick(); });
    on(dxBarButtonTask, [this] { dxBarButtonTaskClick(); });
    on(actInventoryLogin, [this] { actInventoryLoginExecute(); });
    on(actInventoryExit, [this] { actInventoryExitExecute(); });
    // The stock and attachment buttons run the main data module's actions.
    for (const auto& [item, target] : forwardedButtons()) {
        // The member pointer is captured and dmMain is checked at click time, so a click without a
        // data module does nothing.
        on(item, [target] {
            if (dmMain)
                (dmMain->*target)->trigger();
        });
    }
    // The buttons follow the data module's actions as those follow editors, dialogs and rows.
    if (dmMain) {
        // Only a data module present at construction is followed; without one, the buttons are
        // updated only by data changes.
        for (QAction* a : dmMain->actCommon())
            connect(a, &QAction::changed, this, [this] { srcMainDataChange(); });
    }

    // Navigator.
    dxBarDBNavPost = make("dxBarDBNavPost", QStringLiteral("Post"), "Navigation", {},
                          QKeySequence(QStringLiteral("Ctrl+S")));
    // Post and Cancel are enabled by updateNavigator only while the bound data set is editing.
    dxBarDBNavCancel = make("dxBarDBNavCancel", QStringLiteral("Cancel"), "Navigation", {},
                            QKeySequence(QStringLiteral("Ctrl+Z")));
    dxBarDBNavFirst = make("dxBarDBNavFirst", QStringLiteral("First"), "Navigation");
    dxBarDBNavPrev = make("dxBarDBNavPrev", QStringLiteral("Prior"), "Navigation");
    dxBarDBNavNext = make("dxBarDBNavNext", QStringLiteral("Next"), "Navigation");
    dxBarDBNavLast = make("dxBarDBNavLast", QStringLiteral("Last"), "Navigation");
    dxBarDBNavRefresh = make("dxBarDBNavRefresh", QStringLiteral("Refresh"), "Navigation", {},
                             QKeySequence(QStringLiteral("Ctrl+R")));
    dxBarDBNavPost->setIcon(themeIcon("dialog-ok-apply"));
    dxBarDBNavCancel->setIcon(themeIcon("dialog-cancel"));
    dxBarDBNavFirst->setIcon(themeIcon("go-first"));
    dxBarDBNavPrev->setIcon(themeIcon("go-previous"));
    dxBarDBNavNext->setIcon(themeIcon("go-next"));
    dxBarDBNavLast->setIcon(themeIcon("go-last"));
    dxBarDBNavRefresh->setIcon(themeIcon("view-refresh"));
    // Added to the window as well as the bar, so their shortcuts are live while the window is
    // active.
    for (QAction* a : {dxBarDBNavPost, dxBarDBNavCancel, dxBarDBNavFirst, dxBarDBNavPrev,
                       dxBarDBNavNext, dxBarDBNavLast, dxBarDBNavRefresh})
        addAction(a);
    on(dxBarDBNavPost, [this] { dxBarDBNavPostClick(); });
    on(dxBarDBNavCancel, [this] { dxBarDBNavCancelClick(); });
    on(dxBarDBNavFirst, [this] { dxBarBDBNavFirstClick(); });
    on(dxBarDBNavPrev, [this] { dxBarBDBNavPrevClick(); });
    on(dxBarDBNavNext, [this] { dxBarBDBNavNextClick(); });
    on(dxBarDBNavLast, [this] { dxBarBDBNavLastClick(); });
    on(dxBarDBNavRefresh, [this] { dxBarDBNavRefreshClick(); });

    // Tools and help.
    actAlarms = make("actAlarms", QStringLiteral("Alarms"), "View");
    // The Alarms action's behaviour is not set here.
    actMoldwell = make("actMoldwell", QStringLiteral("Moldwell"), "Tools");
    actReportCentre = make("actReportCentre", QStringLiteral("Vellumar"), "Tools");
    actReportCentre->setToolTip(QStringLiteral("Report Centre"));
    actFieldManager = make("actFieldManager", QStringLiteral("Field Manager"), "Tools");
    actOptions = make("actOptions", QStringLiteral("Options"), "Tools");
    actSelectDatabase = make("actSelectDatabase", QStringLiteral("Select..."), "Databases");
    actImport = make("actImport", QStringLiteral("Import..."), "Databases");
    actExport = make("actExport", QStringLiteral("Export..."), "Databases");
    actCompactAndRepair =
        make("dxBarButtonCompactAndRepair", QStringLiteral("Compact and Repair"), "Databases");
    actHelpContents =
        make("actHelpContents", QStringLiteral("Contents"), "Help", {}, QKeySequence(Qt::Key_F1));
    actPerformanceTips = make("actPerformanceTips", QStringLiteral("Performance Tips"), "Help");
    actHeirarchy = make("actHeirarchy", QStringLiteral("Hierarchy Diagram"), "Help");
    actAbout = make("actAbout", QStringLiteral("About"), "Help",
                    QStringLiteral("Show information about Tessaly"));
    on(actHelpContents, [] { ty3::desktop().showHelp(ty3::help::kContents); });
    // Help, About and the hierarchy diagram need no window state, so their handlers capture
    // nothing.
    on(actPerformanceTips, [] { ty3::desktop().showHelp(ty3::help::kPerformanceTips); });
    on(actAbout, [] { TY3_About_ShowAbout(assNormal); });
    on(actHeirarchy, [] { TfrmHeirarchy::Execute(); });
    on(actReportCentre, [] { TY3_Lib_RunModule(QStringLiteral("Vellumar.exe")); });
    on(actMoldwell, [] { TY3_Lib_RunModule(QStringLiteral("Moldwell.exe")); });
    on(actOptions, [this] { actOptionsExecute(); });
    on(actSelectDatabase, [this] { actSelectDatabaseExecute(); });
    on(actCompactAndRepair, [this] { actCompactAndRepairExecute(); });
    // A modeless dialog parented to the window; the handler returns at once.
    on(actFieldManager, [this] { (new TfrmDlgFieldManager(this))->show(); });
    on(actImport, [this] {
        // Modal; after it closes, the chooser says whether the window must close to make way, as
        // the existing comment explains.
        TfrmSelectImportFormat chooser(this);
        chooser.exec();
        // An import program now works on the database: the client makes way for it.
        if (chooser.ClosingClient())
            close();
    });
    on(actExport, [this] {
        TfrmDlgExport dialog(this);
        dialog.exec();
    });
}

void TfrmMain::createMenus()
{
    // Menus are built from actions createActions already made, so it must run first.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Main Menu"));

    // mnuNew is also the drop-down of the tool-bar New button, so createToolBar depends on it.
    mnuNew = new QMenu(QStringLiteral("&New"), this);
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    mnuNew->addAction(dxBarButtonChooseTemplate);
    mnuNew->addSeparator();
    if (dmMain) {
        // The three groups of New items, each group followed by a separator except the last; the
        // comparison of addresses finds the last group.
        const QList<QList<QAction* TdmMain::*>> groups = {
            {&TdmMain::actNewNetwork, &TdmMain::actNewMachine, &TdmMain::actNewPart,
             &TdmMain::actNewSoftware, &TdmMain::actNewMiscellany},
            {&TdmMain::actNewOrganisation, &TdmMain::actNewIndividual},
            {&TdmMain::actNewTask, &TdmMain::actNewServiceLog, &TdmMain::actNewJournalEntry}};
        for (const auto& group : groups) {
            for (QAction* TdmMain::*item : group)
                mnuNew->addAction(dmMain->*item);
            if (&group != &groups.back())
                mnuNew->addSeparator();
        }
        // Each New item wears its area's picture; the New button takes it on in that area.
        for (const TAreaInfo& a : kAreas) {
            (dmMain->*a.newAction)->setIcon(areaGlyph(QString::fromLatin1(a.header)));
        }
    }

    mnuInventory = bar->addMenu(QStringLiteral("&Inventory"));
    mnuInventory->setObjectName(QStringLiteral("mnuInventory"));
    mnuInventory->addMenu(mnuNew);
    mnuInventory->addSeparator();
    mnuInventory->addActions({actInventoryPrint, actInventoryPreview});
    mnuInventory->addSeparator();
    mnuInventory->addActions({dxBarButtonFind, dxBarButtonService, dxBarButtonTask});
    mnuInventory->addSeparator();
    mnuInventory->addActions({dxBarButtonAttach, dxBarButtonInstall, dxBarButtonRestock,
                              dxBarButtonLoan, dxBarButtonWriteOff});
    mnuInventory->addSeparator();
    mnuInventory->addAction(actInventoryDelete);
    mnuInventory->addSeparator();
    mnuInventory->addActions({actInventoryLogin, actInventoryExit});

    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuView->addActions({actViewOutBar, actViewExplorer, actViewGrid, actViewDetails});
    mnuView->addSeparator();
    mnuView->addAction(actAlarms);
    mnuView->addSeparator();
    mnuView->addAction(actViewColumns);

    mnuTools = bar->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuTools->addActions({actMoldwell, actReportCentre, actFieldManager});
    mnuTools->addSeparator();
    mnuTools->addAction(actOptions);
    mnuTools->addSeparator();
    mnuDatabases = mnuTools->addMenu(QStringLiteral("Databases"));
    mnuDatabases->setObjectName(QStringLiteral("mnuDatabases"));
    mnuDatabases->addActions({actSelectDatabase, actImport, actExport});
    mnuDatabases->addSeparator();
    mnuDatabases->addAction(actCompactAndRepair);

    mnuReports = bar->addMenu(QStringLiteral("Reports"));
    mnuReports->setObjectName(QStringLiteral("mnuReports"));
    QMenu* sub = nullptr;
    // Consecutive items with the same menu share a submenu. For example, the four "Analysis" items
    // land in one, and "Current Activity" starts the next.
    for (const ReportItem& r : kReports) {
        const QString menu = QString::fromLatin1(r.menu);
        if (!sub || sub->title() != menu) {
            sub = mnuReports->addMenu(menu);
            // Spaces are dropped from the title, so "Current Activity" becomes
            // "mnuReportsCurrentActivity".
            sub->setObjectName(QStringLiteral("mnuReports") + QString(menu).remove(u' '));
        }
        QAction* item = sub->addAction(QString::fromLatin1(r.caption));
        const QString report = QString::fromLatin1(r.report);
        // For example, the Alarms item is named "mnuReportAlarms".
        item->setObjectName(QStringLiteral("mnuReport") + report);
        // A report whose plug-in is not there is not offered; its tool tip says why.
        Data_Reports_Offer(item, report, true, QString());
        // Lets the disabled items show the reason Data_Reports_Offer puts in their tool tips.
        sub->setToolTipsVisible(true);
        // Each opening of the submenu offers the item again, so a plug-in that appears or goes
        // later is reflected. Using the item as context ends the connection with the item.
        connect(sub, &QMenu::aboutToShow, item,
                [item, report] { Data_Reports_Offer(item, report, true, QString()); });
        connect(item, &QAction::triggered, this,
                ty3::handler([report] { Data_Reports_Report(report, rmPreview, QString()); }));
    }

    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp->addActions({actHelpContents, actPerformanceTips, actHeirarchy});
    mnuHelp->addSeparator();
    mnuHelp->addAction(actAbout);
}

void TfrmMain::createToolBar()
{
    barStandard = addToolBar(QStringLiteral("Standard"));
    barStandard->setObjectName(QStringLiteral("Standard"));
    // All bar icons are drawn at 16 by 16, unlike the side bar's 32 by 32.
    barStandard->setIconSize(QSize(16, 16));

    auto* newButton = new QToolButton(barStandard);
    newButton->setObjectName(QStringLiteral("btnNew"));
    newButton->setDefaultAction(dxBarButtonNew);
    // With MenuButtonPopup, a click on the button runs the current area's New, and its arrow opens
    // the full New menu.
    newButton->setMenu(mnuNew);
    newButton->setPopupMode(QToolButton::MenuButtonPopup);
    newButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The returned action stands for the button on the bar; its name and text identify it in the
    // bar's menu.
    QAction* newItem = barStandard->addWidget(newButton);
    newItem->setObjectName(QStringLiteral("dxBarButtonNewItem"));
    newItem->setText(QStringLiteral("New"));
    barStandard->addSeparator();
    barStandard->addActions({actInventoryPrint, actInventoryPreview});
    barStandard->addSeparator();
    barStandard->addActions(
        {dxBarButtonFind, dxBarButtonService, dxBarButtonTask, dxBarButtonAttach});
    barStandard->addSeparator();
    barStandard->addAction(dxBarButtonInstall);
    barStandard->addSeparator();
    barStandard->addActions({dxBarButtonRestock, dxBarButtonLoan, dxBarButtonWriteOff});
    barStandard->addSeparator();
    barStandard->addAction(actInventoryDelete);
    barStandard->addSeparator();
    barStandard->addActions({dxBarDBNavPost, dxBarDBNavCancel, dxBarDBNavFirst, dxBarDBNavPrev,
                             dxBarDBNavNext, dxBarDBNavLast, dxBarDBNavRefresh});
    barStandard->addSeparator();

    // Each combo's place on the bar goes by the name and text its bar menu offers it under.
    const auto combo = [this](const char* name, const QString& caption, const QStringList& items,
                              QAction** item) {
        auto* c = new QComboBox(barStandard);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        *item = barStandard->addWidget(c);
        (*item)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
        (*item)->setText(caption);
        return c;
    };
    // Each combo's returned bar action is stored so DiscloseButtons can show or hide the whole
    // combo.
    dxBarComboSoftware =
        combo("dxBarComboSoftware", QStringLiteral("Software View"),
              {kProducts, QStringLiteral("Installations")}, &dxBarComboSoftwareItem);
    dxBarComboServicing =
        combo("dxBarComboServicing", QStringLiteral("Servicing Filter"),
              {QStringLiteral("All"), QStringLiteral("Incomplete")}, &dxBarComboServicingItem);
    dxBarComboTasks =
        combo("dxBarComboTasks", QStringLiteral("Tasks Filter"),
              {QStringLiteral("All"), QStringLiteral("Active"), QStringLiteral("Incomplete")},
              &dxBarComboTasksItem);
    // The Software combo acts only while Software is the current area. The two activity combos
    // re-filter their lists whatever area is shown.
    connect(dxBarComboSoftware, &QComboBox::currentIndexChanged, this, ty3::handler([this] {
                if (CurrentArea() == kSoftware)
                    dxBarComboSoftwareChange();
            }));
    connect(dxBarComboServicing, &QComboBox::currentIndexChanged, this,
            ty3::handler([this] { dxBarComboServicingChange(); }));
    connect(dxBarComboTasks, &QComboBox::currentIndexChanged, this,
            ty3::handler([this] { dxBarComboTasksChange(); }));
    barStandard->addSeparator();
    barStandard->addActions({actViewOutBar, actViewExplorer, actViewGrid, actViewDetails});
    barStandard->addSeparator();
    barStandard->addAction(actViewGroups);

    // The bar items keep the names they are known by.
    const std::pair<QAction*, const char*> buttons[] = {
        {actInventoryPrint, "dxBarButtonPrint"},   {actInventoryDelete, "dxBarDBNavDelete"},
        {actViewOutBar, "dxBarButtonShowSideBar"}, {actViewExplorer, "dxBarButtonShowTree"},
        {actViewGrid, "dxBarButtonShowGrid"},      {actViewDetails, "dxBarButtonShowDetails"},
        {actViewGroups, "dxBarButtonShowGroups"}};
    // widgetForAction gives null for an action that is not on the bar, so the name is then left
    // alone.
    for (const auto& [action, name] : buttons) {
        if (QWidget* w = barStandard->widgetForAction(action))
            w->setObjectName(QString::fromLatin1(name));
    }
    // Until an area is entered, none of the area-specific buttons or combos shows.
    DiscloseButtons({});

    // The buttons the user shows or hides, kept for the next start; the area still hides what
    // it has no use for (DiscloseButtons, the pane switches).
    FToolBarLayout =
        new ty3::ToolBarLayout(barStandard, kViewKey + QStringLiteral("\\Standard"), true, this);
}

void TfrmMain::FormCreate()
{
    // The caption shows the current user only if one with an ID exists.
    UpdateCaption();
    ty3::desktop().setTrayVisible(false);
    // Compacting works on a database file, so it is hidden when the server engine is in use.
    actCompactAndRepair->setVisible(!TY3_IsServerEngine());
    if (dmRefresh)
        dmRefresh->SetStatusBar(statMain);
    actViewColumns->setVisible(true);
    // No data set is bound yet, so these two leave the navigator and commands disabled until an
    // area binds one.
    updateNavigator();
    srcMainDataChange();
    // The alarm check, the bell, the tray icon and "Alarms".
    new TMainAlarms(this);
    // Placement may bring back a hidden side bar; its switch follows.
    connect(FormStorage1, &ty3::FormStorage::restored, this,
            [this] { actViewOutBar->setChecked(!panOutBar->isHidden()); });
}

void TfrmMain::FormDestroy() noexcept
{
    // The refresh module drops the status bar first, so it no longer writes to a window being torn
    // down.
    if (dmRefresh)
        dmRefresh->SetStatusBar(nullptr);
    // Hosted forms are deleted here explicitly. The pointer is cleared as well, so later lookups
    // see no form.
    for (Hosted& h : m_hosted) {
        delete h.form;
        h.form = nullptr;
    }
    // The current user is released with the window and its pointer cleared.
    delete CurrentUser;
    CurrentUser = nullptr;
}

void TfrmMain::UpdateCaption()
{
    // The base title, followed by " - " and the user's description when a user with a non-null ID
    // is logged in.
    QString caption = QStringLiteral("Tessaly");
    if (CurrentUser && NotNull(CurrentUser->ID()))
        caption += QStringLiteral(" - ") + CurrentUser->Description();
    setWindowTitle(caption);
}

// --- Showing and closing ------------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event)
{
    // FormShow runs once, on the first show only. Later shows, such as after a hide, do nothing
    // more.
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        ty3::guard([this] { FormShow(); });
    }
}

void TfrmMain::FormShow()
{
    // The stored "Start In" text is compared with the Go actions' captions. No match, or an empty
    // setting, starts in Networks.
    const QString startIn = ty3::Settings().readString(QStringLiteral("Start In"));
    QAction* go = actGoNetworks;
    for (QAction* a :
         {actGoMachines, actGoParts, actGoSoftware, actGoMiscellany, actGoOrganisations,
          actGoIndividuals, actGoTasks, actGoServicing, actGoJournal}) {
        if (a->text() == startIn)
            go = a;
    }
    // Triggering goes through the same handler as a click, so the side-bar button is checked and
    // the area entered.
    go->trigger();
    // On the product's first run, the help contents open.
    if (TY3_Lib_FirstExecution(QString::fromLatin1(ty3::kProductKey)))
        ty3::desktop().showHelp(ty3::help::kContents);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The base handler decides acceptance; FormClose and the closed signal follow only for an
    // accepted close.
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    ty3::guard([this] { FormClose(); });
    emit closed();
}

void TfrmMain::FormClose()
{
    // The shutdown splash is shown while the view settings are saved.
    TY3_About_ShowAbout(assShutDown);
    // The splash goes however the saving ends.
    const std::unique_ptr<TfrmAbout> splash(frmAbout.data());
    SaveViewSettings();
    // The window hides at once, so it is gone before the rest of the close completes.
    hide();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Only header resizes are handled; every event still goes on to the base filter.
    if (watched == outHeader && event->type() == QEvent::Resize)
        outHeaderResize();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::outHeaderResize()
{
    // A header 40 high and a picture 32 square give y = 4. A width of 800 puts it at x = 764, 4
    // pixels from the right edge.
    panAlarm->move(outHeader->width() - panAlarm->width() - 4,
                   (outHeader->height() - panAlarm->height()) / 2);
}

void TfrmMain::actInventoryLoginExecute()
{
    {
        // The dialog lives in its own block, so it is destroyed before the caption is read again.
        TfrmLogin login(this);
        login.exec();
    }
    UpdateCaption();
}

void TfrmMain::actInventoryExitExecute()
{
    close();
}

// --- Areas --------------------------------------------------------------------------------------

QString TfrmMain::CurrentArea() const
{
    // The header text is the area state itself: empty before the first area, and "Software" for
    // both software views.
    return outHeader->text();
}

const TAreaInfo* TfrmMain::currentInfo() const
{
    // Software picks its row by the combo's current text, not by m_softwareView, so this always
    // follows the combo. Other areas take the first row with a matching header.
    const QString area = CurrentArea();
    if (area.isEmpty())
        return nullptr;
    if (area == kSoftware) {
        return areaBySection(dxBarComboSoftware->currentText() == kProducts
                                 ? QStringLiteral("Software_Products")
                                 : QStringLiteral("Software_Installations"));
    }
    for (const TAreaInfo& a : kAreas) {
        if (area == QLatin1String(a.header))
            return &a;
    }
    return nullptr;
}

QString TfrmMain::CurrentSection() const
{
    // Other areas' sections equal their headers. For Software, m_softwareView wins over the combo,
    // so a save made right after the combo changes still names the view being left. For example,
    // going from Products to Installations saves under "Software_Products".
    const QString area = CurrentArea();
    if (area != kSoftware)
        return area;
    return QStringLiteral("Software_") +
           (m_softwareView.isEmpty() ? dxBarComboSoftware->currentText() : m_softwareView);
}

DataSource* TfrmMain::CurrentDataSource() const
{
    // Null before the first area or without a data module, and then UpdateGUIElements unbinds
    // everything.
    const TAreaInfo* info = currentInfo();
    return info && dmMain ? dmMain->*info->source : nullptr;
}

DataSet* TfrmMain::CurrentDataSet() const
{
    DataSource* src = CurrentDataSource();
    return src ? src->boundDataSet() : nullptr;
}

void TfrmMain::GoArea(const QString& AArea)
{
    // Software goes by its combo, so it has its own path.
    if (AArea == kSoftware) {
        actGoSoftwareExecute();
        return;
    }
    // The busy cursor covers even the early returns.
    ty3::BusyCursor busy;
    // Entering the current area again does nothing, so panes are not rebuilt.
    if (CurrentArea() == AArea)
        return;
    // An unknown area name returns below without changing anything.
    const TAreaInfo* info = nullptr;
    for (const TAreaInfo& a : kAreas) {
        if (AArea == QLatin1String(a.header))
            info = &a;
    }
    if (!info)
        return;
    // The panes are hidden while they are rebuilt, then shown again at the end.
    panAllDetails->hide();
    // Saved while the header still names the old area, so the settings land under the old section;
    // the new section is then loaded before the header changes.
    SaveViewSettings();
    LoadViewSettings(QString::fromLatin1(info->section));
    // Setting the header is what makes the area current; applyPaneSwitches and UpdateGUIElements
    // read it through currentInfo.
    outHeader->setText(AArea);
    // Cleared, so a later visit to Software does not save under a view from an earlier visit.
    m_softwareView.clear();
    if (dmMain)
        dxBarButtonNew->setIcon((dmMain->*info->newAction)->icon());
    applyPaneSwitches(*info);
    UpdateGUIElements();
    DiscloseButtons(TButtonDisclosureSet::fromInt(info->buttons));
    // The activity lists show the filter their combo names.
    if (AArea == QLatin1String("Tasks"))
        dxBarComboTasksChange();
    else if (AArea == QLatin1String("Servicing"))
        dxBarComboServicingChange();
    panAllDetails->show();
}

void TfrmMain::actGoSoftwareExecute()
{
    // Mirrors GoArea but loads no settings itself: dxBarComboSoftwareChange loads the section of
    // the combo's view.
    ty3::BusyCursor busy;
    if (CurrentArea() == kSoftware)
        return;
    panAllDetails->hide();
    // Saved under the area being left, because the header still names it.
    SaveViewSettings();
    outHeader->setText(kSoftware);
    // Emptied so the combo handler below finds no view to save, and only loads.
    m_softwareView.clear();
    if (dmMain)
        dxBarButtonNew->setIcon(dmMain->actNewSoftware->icon());
    // A fixed set for both software views: the Service and Task buttons and the Software combo.
    DiscloseButtons(bdsService | bdsTask | bdsSoftwareCombo);
    dxBarComboSoftwareChange();
    panAllDetails->show();
}

void TfrmMain::dxBarComboSoftwareChange()
{
    ty3::BusyCursor busy;
    // Called from actGoSoftwareExecute, the panes are already hidden and that caller shows them,
    // so this method does not show them early.
    const bool wasHidden = panAllDetails->isHidden();
    panAllDetails->hide();
    const QString view = dxBarComboSoftware->currentText();
    // The panes of the view being left are kept before the other view's are read.
    if (!m_softwareView.isEmpty() && m_softwareView != view)
        SaveViewSettings();
    // Recorded before loading, so the next save names this view.
    m_softwareView = view;
    // Dereferenced unchecked: this method expects the Software header to be current.
    const TAreaInfo& info = *currentInfo();
    LoadViewSettings(QString::fromLatin1(info.section));
    applyPaneSwitches(info);
    UpdateGUIElements();
    // The Installations view has no details form and no report of its own, so Print, Preview and
    // the details switch and pane are put away after UpdateGUIElements has shown them.
    if (view != kProducts) {
        actInventoryPrint->setVisible(false);
        actInventoryPreview->setVisible(false);
        actViewDetails->setVisible(false);
        actViewDetails->setChecked(false);
        panDetails->hide();
    }
    if (!wasHidden)
        panAllDetails->show();
}

void TfrmMain::applyPaneSwitches(const TAreaInfo& AInfo)
{
    // An empty class means the area has no explorer, so its switch is hidden.
    const bool hasExplorer = *AInfo.explorerClass != '\0';
    actViewExplorer->setVisible(hasExplorer);
    // The grid is made before the explorer, whose tree may still be being put in order at
    // start-up; it takes its place after the explorer's, as ever (the panes' order for the
    // keyboard follows the order they are placed in).
    std::unique_ptr<QWidget> grid;
    // Made early only when both panes will show and no grid is hosted yet; newPaneForm also gives
    // null when the same class is already hosted.
    if (hasExplorer && actViewExplorer->isChecked() && actViewGrid->isChecked() &&
        !hosted(PaneKind::Grid).form)
        grid = newPaneForm(PaneKind::Grid);
    if (hasExplorer) {
        panTree->setVisible(actViewExplorer->isChecked());
        if (!panTree->isHidden())
            ShowExplorer();
    } else {
        panTree->hide();
    }
    // The grid follows its switch in every area; the made grid, if any, is handed on and hosted
    // here, after the explorer.
    panGrid->setVisible(actViewGrid->isChecked());
    if (!panGrid->isHidden())
        showPane(PaneKind::Grid, std::move(grid));
    // Areas without a details form leave the details pane as it was; dxBarComboSoftwareChange
    // hides it for the Installations view.
    if (*AInfo.detailsClass != '\0') {
        panDetails->setVisible(actViewDetails->isChecked());
        if (!panDetails->isHidden())
            ShowDetails();
    }
}

void TfrmMain::UpdateGUIElements()
{
    DataSource* current = CurrentDataSource();
    DataSet* ds = current ? current->boundDataSet() : nullptr;
    // The same data set, possibly null, goes to all three sources, whose signals then refresh the
    // navigator, the count and the commands.
    dxBarDBNavigator->setDataSet(ds);
    dbStatusLabel->setDataSet(ds);
    srcMain->setDataSet(ds);
    // The Groups switch mirrors the hosted grid's group panel, and is off when no grid is hosted.
    if (actViewGrid->isChecked()) {
        ty3::GridView* grid = GetActiveGrid();
        actViewGroups->setChecked(grid && !grid->groupPanel()->isHidden());
    }
    // Shown again for every area, since the Installations view hides them.
    actViewDetails->setVisible(true);
    actInventoryPrint->setVisible(true);
    actInventoryPreview->setVisible(true);
    if (dmMain && current) {
        // The link and custom-field queries follow the current row of the area's list.
        dmMain->qryLinks->setMasterSource(current);
        dmMain->qryCustom->setMasterSource(current);
    }
    // Called directly as well, because rebinding to the same data set may emit nothing.
    dbStatusLabelGetRecordCount();
    srcMainDataChange();
}

void TfrmMain::DiscloseButtons(TButtonDisclosureSet ADisclosureSet)
{
    // Ten items, each shown exactly when its flag is in the set; New, Print, Find and the other
    // bar items are not touched.
    const std::pair<TButtonDisclosure, QAction*> items[] = {
        {bdsService, dxBarButtonService},
        {bdsTask, dxBarButtonTask},
        {bdsAttach, dxBarButtonAttach},
        {bdsInstall, dxBarButtonInstall},
        {bdsRestock, dxBarButtonRestock},
        {bdsLoan, dxBarButtonLoan},
        {bdsWriteOff, dxBarButtonWriteOff},
        {bdsServiceCombo, dxBarComboServicingItem},
        {bdsSoftwareCombo, dxBarComboSoftwareItem},
        {bdsTaskCombo, dxBarComboTasksItem}};
    for (const auto& [member, item] : items)
        item->setVisible(ADisclosureSet.testFlag(member));
}

// --- Hosted forms -------------------------------------------------------------------------------

TfrmMain::Hosted& TfrmMain::hosted(PaneKind AKind)
{
    // m_hosted is indexed by the PaneKind value: explorer, grid and details each have one slot.
    return m_hosted[int(AKind)];
}

QWidget* TfrmMain::panel(PaneKind AKind) const
{
    // Details falls through to the last return.
    switch (AKind) {
    case PaneKind::Explorer:
        return panTree;
    case PaneKind::Grid:
        return panGrid;
    case PaneKind::Details:
        break;
    }
    return panDetails;
}

const char* TfrmMain::paneFormClass(const TAreaInfo& AInfo, PaneKind AKind)
{
    // Chooses the table field for the pane kind; Details takes detailsClass.
    return AKind == PaneKind::Explorer ? AInfo.explorerClass
           : AKind == PaneKind::Grid   ? AInfo.gridClass
                                       : AInfo.detailsClass;
}

std::unique_ptr<QWidget> TfrmMain::newPaneForm(PaneKind AKind)
{
    // Gives null when there is no area, when the area has no form of this kind, or when the same
    // class is already hosted, so showPane keeps the existing form.
    const TAreaInfo* info = currentInfo();
    if (!info)
        return nullptr;
    const char* formClass = paneFormClass(*info, AKind);
    const Hosted& h = hosted(AKind);
    if (*formClass == '\0' || (h.form && h.formClass == QLatin1String(formClass)))
        return nullptr;
    ty3::BusyCursor busy;
    // The section, not the header, selects the registered factories, so the two Software views can
    // have different grids.
    const ty3::AreaForms forms = ty3::areaForms(QString::fromLatin1(info->section));
    switch (AKind) {
    case PaneKind::Explorer:
        return std::unique_ptr<QWidget>(forms.explorer ? forms.explorer() : nullptr);
    case PaneKind::Grid: {
        std::unique_ptr<TfrmGrid> grid(forms.grid ? forms.grid() : nullptr);
        if (grid) {
            // The grid is bound to the area's data source before it is ever shown.
            if (dmMain)
                grid->SetDataSource(dmMain->*info->source);
            // A new grid order can change where first, prior, next and last lead in a grouped
            // grid, so the navigator is re-checked.
            connect(grid->dxDBGrid, &ty3::GridView::orderChanged, this,
                    [this] { updateNavigator(); });
        }
        return grid;
    }
    case PaneKind::Details:
        break;
    }
    // Details forms come from the pane factory.
    return std::unique_ptr<QWidget>(forms.pane ? forms.pane() : nullptr);
}

void TfrmMain::showPane(PaneKind AKind, std::unique_ptr<QWidget> AMade)
{
    const TAreaInfo* info = currentInfo();
    if (!info)
        return;
    const char* formClass = paneFormClass(*info, AKind);
    if (*formClass == '\0')
        return;
    ty3::BusyCursor busy;
    if (AKind == PaneKind::Explorer) {
        // Painted at once so the message shows while the explorer, which can be slow to make, is
        // built.
        statMain->showMessage(QString::fromLatin1(info->explorerLoading));
        statMain->repaint();
    }
    Hosted& h = hosted(AKind);
    QWidget* host = panel(AKind);
    // A hosted form is kept while the area's class for this pane is unchanged; otherwise it is
    // deleted and replaced, with a form made in advance used in preference to a new one.
    if (!h.form || h.formClass != QLatin1String(formClass)) {
        delete h.form;
        h.form = nullptr;
        if (!AMade)
            AMade = newPaneForm(AKind);
        // The class is recorded even when no form is made; h.form stays null, so the next show
        // tries again.
        h.formClass = QString::fromLatin1(formClass);
        QWidget* form = AMade.release();
        if (form)
            host->layout()->addWidget(form);
        h.form = form;
    }
    if (h.form)
        h.form->show();
    if (AKind == PaneKind::Explorer)
        statMain->showMessage(QStringLiteral("Finished."));
}

void TfrmMain::ShowExplorer()
{
    showPane(PaneKind::Explorer);
}

void TfrmMain::ShowGrid()
{
    showPane(PaneKind::Grid);
}

void TfrmMain::ShowDetails()
{
    showPane(PaneKind::Details);
}

TfrmExplorer* TfrmMain::hostedExplorer() const
{
    // qobject_cast gives null when the slot is empty or holds another type.
    return qobject_cast<TfrmExplorer*>(m_hosted[int(PaneKind::Explorer)].form.data());
}

TfrmGrid* TfrmMain::hostedGrid() const
{
    return qobject_cast<TfrmGrid*>(m_hosted[int(PaneKind::Grid)].form.data());
}

TfrmMenu* TfrmMain::hostedDetails() const
{
    return qobject_cast<TfrmMenu*>(m_hosted[int(PaneKind::Details)].form.data());
}

// The hosted grid's view, or null when no grid form is hosted.
ty3::GridView* TfrmMain::GetActiveGrid() const
{
    const TfrmGrid* grid = hostedGrid();
    return grid ? grid->dxDBGrid : nullptr;
}

// --- View settings ------------------------------------------------------------------------------

void TfrmMain::SaveViewSettings()
{
    // CurrentSection names the area or software view being left. Keys are the section plus a
    // suffix, for example "Tasks_Size_Grid" and "Tasks_View_Details".
    const QString section = CurrentSection();
    // Before the first area there is nothing of an area to keep.
    if (section.isEmpty())
        return;
    ty3::Settings reg(kViewKey);
    // The tree's width and the grid's height are kept as extents; the details pane's size is not
    // stored, because the grid's height leaves it the rest.
    reg.writeBool(section + QStringLiteral("_View_Tree"), !panTree->isHidden());
    reg.writeInteger(section + QStringLiteral("_Size_Tree"), panTree->width());
    reg.writeBool(section + QStringLiteral("_View_Grid"), !panGrid->isHidden());
    reg.writeInteger(section + QStringLiteral("_Size_Grid"), panGrid->height());
    reg.writeBool(section + QStringLiteral("_View_Details"), !panDetails->isHidden());
    // Written out at once, so the next section's load reads current values.
    reg.sync();
}

void TfrmMain::LoadViewSettings(const QString& ASection)
{
    const ty3::Settings reg(kViewKey);
    // Each switch defaults to on when nothing is stored.
    actViewExplorer->setChecked(reg.readBool(ASection + QStringLiteral("_View_Tree"), true));
    // The panes are shown so setPaneExtent can size them; applyPaneSwitches, which callers run
    // next, hides them again as the switches say.
    panTree->show();
    // A stored extent is applied only when one exists, so the current split is otherwise kept.
    if (reg.valueExists(ASection + QStringLiteral("_Size_Tree"))) {
        setPaneExtent(panTreeSplitter, panTree,
                      reg.readInteger(ASection + QStringLiteral("_Size_Tree"), panTree->width()));
    }
    actViewGrid->setChecked(reg.readBool(ASection + QStringLiteral("_View_Grid"), true));
    panGrid->show();
    panDetails->show();
    if (reg.valueExists(ASection + QStringLiteral("_Size_Grid"))) {
        setPaneExtent(panGridAndTree, panGrid,
                      reg.readInteger(ASection + QStringLiteral("_Size_Grid"), panGrid->height()));
    }
    actViewDetails->setChecked(reg.readBool(ASection + QStringLiteral("_View_Details"), true));
}

// --- Pane switches ------------------------------------------------------------------------------

void TfrmMain::actViewOutBarExecute()
{
    // Each pane switch flips its pane. The check is then set from the pane, since a checkable
    // action has already toggled itself and must match what actually shows.
    panOutBar->setVisible(panOutBar->isHidden());
    actViewOutBar->setChecked(!panOutBar->isHidden());
}

void TfrmMain::actViewExplorerExecute()
{
    // Showing the explorer can build its form, so the cursor is busy.
    ty3::BusyCursor busy;
    panTree->setVisible(panTree->isHidden());
    if (!panTree->isHidden())
        ShowExplorer();
    actViewExplorer->setChecked(!panTree->isHidden());
    // Re-reading the count clears the "Finished." message showPane left, so the record count shows
    // again.
    dbStatusLabelGetRecordCount();
}

void TfrmMain::actViewGridExecute()
{
    panGrid->setVisible(panGrid->isHidden());
    if (!panGrid->isHidden())
        ShowGrid();
    actViewGrid->setChecked(!panGrid->isHidden());
    // Columns customizes the hosted grid, so it is offered only while the grid shows.
    actViewColumns->setVisible(!panGrid->isHidden());
}

void TfrmMain::actViewDetailsExecute()
{
    panDetails->setVisible(panDetails->isHidden());
    if (!panDetails->isHidden())
        ShowDetails();
    actViewDetails->setChecked(!panDetails->isHidden());
}

void TfrmMain::actViewGroupsExecute()
{
    // With no grid, the trigger's own toggle is undone, so the switch does not claim a group bar
    // that is not there.
    ty3::GridView* grid = GetActiveGrid();
    if (!grid) {
        actViewGroups->setChecked(!actViewGroups->isChecked());
        return;
    }
    grid->groupPanel()->setVisible(grid->groupPanel()->isHidden());
    actViewGroups->setChecked(!grid->groupPanel()->isHidden());
}

void TfrmMain::actViewColumnsExecute()
{
    // Does nothing when no grid is hosted.
    if (ty3::GridView* grid = GetActiveGrid())
        grid->customize();
}

// --- Status bar and navigator -------------------------------------------------------------------

void TfrmMain::dbStatusLabelGetRecordCount()
{
    // With no data set bound, the count is blanked.
    DataSet* ds = dbStatusLabel->boundDataSet();
    if (!ds) {
        m_statusCount->clear();
        return;
    }
    m_statusCount->setText(QStringLiteral("Total Records: ") + QString::number(ds->recordCount()));
    // The transient message is cleared, so StatusText and the bar show the count.
    statMain->clearMessage();
}

QString TfrmMain::StatusText() const
{
    // A transient message takes precedence over the record count.
    const QString message = statMain->currentMessage();
    return message.isEmpty() ? m_statusCount->text() : message;
}

void TfrmMain::srcMainDataChange()
{
    const DataSet* ds = srcMain->boundDataSet();
    // Row commands need a row in the list bound to srcMain.
    const bool rows = ds && ds->recordCount() > 0;
    const TAreaInfo* info = currentInfo();
    // Each button is usable exactly when the data module's action it runs is: its editor or
    // dialog exists and, for the row commands, the list has a row.
    const auto usable = [](QAction* TdmMain::*target) {
        // A null target, such as an area without a Service action, or a missing data module leaves
        // the button disabled.
        return target && dmMain && (dmMain->*target)->isEnabled();
    };
    dxBarButtonNew->setEnabled(info && usable(info->newAction));
    actInventoryEdit->setEnabled(rows && info && usable(info->editAction));
    dxBarButtonService->setEnabled(rows && info && usable(info->serviceAction));
    dxBarButtonTask->setEnabled(rows && info && usable(info->taskAction));
    for (const auto& [item, target] : forwardedButtons())
        item->setEnabled(rows && usable(target));
    // A details report needs a row to report on and its plug-in (greyed with the reason when it
    // is missing).
    const DataSet* list = info && dmMain ? dmMain->*info->listQuery : nullptr;
    const bool row = list && list->recordCount() > 0;
    const QString report = info ? QString::fromLatin1(info->report) : QString();
    // Offer enables the item only with a row and an available plug-in, and keeps this text as its
    // tool tip.
    Data_Reports_Offer(actInventoryPrint, report, row,
                       QStringLiteral("Print details for the selected item"));
    Data_Reports_Offer(actInventoryPreview, report, row,
                       QStringLiteral("Create print preview the selected item"));
}

QList<std::pair<QAction*, QAction * TdmMain::*>> TfrmMain::forwardedButtons() const
{
    // Five bar buttons, each paired with the data-module action it triggers and whose enabled
    // state it follows.
    return {{dxBarButtonAttach, &TdmMain::actMachine_Attach},
            {dxBarButtonInstall, &TdmMain::actPart_Install},
            {dxBarButtonRestock, &TdmMain::actMiscellanyRestock},
            {dxBarButtonLoan, &TdmMain::actMiscellanyLoan},
            {dxBarButtonWriteOff, &TdmMain::actMiscellanyWriteOff}};
}

void TfrmMain::updateNavigator()
{
    const DataSet* ds = dxBarDBNavigator->boundDataSet();
    // Each flag needs the previous one: nothing is editing or has rows unless it is open.
    const bool open = ds && ds->isOpen();
    const bool editing = open && ds->isEditing();
    const bool rows = open && ds->recordCount() > 0;
    // The room to move back or on depends on a grouped grid's shown order when one is in use.
    const ty3::NavigationRoom room = ty3::navigationRoom(ds, groupedGrid(*this));
    dxBarDBNavFirst->setEnabled(room.back);
    dxBarDBNavPrev->setEnabled(room.back);
    dxBarDBNavNext->setEnabled(room.on);
    dxBarDBNavLast->setEnabled(room.on);
    dxBarDBNavPost->setEnabled(editing);
    dxBarDBNavCancel->setEnabled(editing);
    dxBarDBNavRefresh->setEnabled(open && !editing);
    // Archiving is offered with a row and outside an edit.
    actInventoryDelete->setEnabled(rows && !editing);
}

// --- Area commands ------------------------------------------------------------------------------

void TfrmMain::dxBarButtonNewClick()
{
    // Runs the current area's New action; before any area, or without a data module, it does
    // nothing.
    if (const TAreaInfo* info = currentInfo(); info && dmMain)
        (dmMain->*info->newAction)->trigger();
}

void TfrmMain::dxBarButtonChooseTemplateClick()
{
    const QString area = CurrentArea();
    // Outside Machines and Parts, both kinds of template are offered.
    TTemplateSelctionSet kinds = TTemplateSelction::Machines | TTemplateSelction::Parts;
    if (area == QLatin1String("Machines"))
        kinds = TTemplateSelction::Machines;
    else if (area == QLatin1String("Parts"))
        kinds = TTemplateSelction::Parts;
    std::unique_ptr<TInventoryItem> chosen = TY3_SelectTemplate_Select(kinds);
    // A cancelled selection returns nothing.
    if (!chosen)
        return;
    // The new item is made from the template, so it is neither a template nor a system item.
    chosen->FTemplate = false;
    chosen->FSystem = false;
    if (auto* machine = dynamic_cast<TMachine*>(chosen.get())) {
        // A machine's name is nulled so the new machine does not take the template's name.
        machine->FName = ty3::Value<QString>::null();
        ty3::newItem(QStringLiteral("MACHINE"), std::move(chosen));
    } else if (dynamic_cast<TPart*>(chosen.get())) {
        ty3::newItem(QStringLiteral("PART"), std::move(chosen));
    }
}

void TfrmMain::actInventoryEditExecute()
{
    if (const TAreaInfo* info = currentInfo(); info && dmMain)
        (dmMain->*info->editAction)->trigger();
}

void TfrmMain::actInventoryDeleteExecute()
{
    const TAreaInfo* info = currentInfo();
    DataSet* ds = CurrentDataSet();
    // With no area, no list or no rows, there is nothing to archive.
    if (!info || !ds || ds->recordCount() == 0)
        return;
    // The current row's ID goes to the area's archive function with confirmation asked.
    info->archive(ds->value(kID).toInt(), true);
}

void TfrmMain::runReport(bool APrint)
{
    const TAreaInfo* info = currentInfo();
    if (!info || !dmMain)
        return;
    // The report goes by the area's list query, which is not always the bound data set.
    DataSet* list = dmMain->*info->listQuery;
    if (!list || list->recordCount() == 0)
        return;
    // For example, the Journal row with current ID 17 reports with the criterion "Journal.ID=17".
    Data_Reports_Report(QString::fromLatin1(info->report), APrint ? rmPrint : rmPreview,
                        QString::fromLatin1(info->criterion) + list->value(kID).toString());
}

void TfrmMain::actInventoryPrintExecute()
{
    runReport(true);
}

void TfrmMain::actInventoryPreviewExecute()
{
    runReport(false);
}

void TfrmMain::dxBarButtonFindClick()
{
    // A modeless search window parented to the main window; each click opens another.
    auto* search = new TfrmDlgSearch(this);
    search->show();
}

void TfrmMain::dxBarButtonServiceClick()
{
    // Areas without a service action ignore the click.
    if (const TAreaInfo* info = currentInfo(); info && info->serviceAction && dmMain)
        (dmMain->*info->serviceAction)->trigger();
}

void TfrmMain::dxBarButtonTaskClick()
{
    if (const TAreaInfo* info = currentInfo(); info && info->taskAction && dmMain)
        (dmMain->*info->taskAction)->trigger();
}

void TfrmMain::dxBarDBNavPostClick()
{
    // Posting can take a while, so the cursor is busy; outside an edit there is nothing to post.
    ty3::BusyCursor busy;
    if (DataSet* ds = CurrentDataSet(); ds && ds->isEditing())
        ds->post();
}

void TfrmMain::dxBarDBNavCancelClick()
{
    // Cancel undoes only a pending edit.
    if (DataSet* ds = CurrentDataSet(); ds && ds->isEditing())
        ds->cancel();
}

void TfrmMain::dxBarDBNavRefreshClick()
{
    const TAreaInfo* info = currentInfo();
    if (!info || !dmRefresh)
        return;
    ty3::BusyCursor busy;
    TRefreshSpeaker& speaker = dmRefresh->*info->speaker;
    speaker.Refresh();
    // Only the Installations view has a second speaker, refreshed after the first.
    TRefreshSpeaker* speaker2 = info->speaker2 ? &(dmRefresh->*info->speaker2) : nullptr;
    if (speaker2)
        speaker2->Refresh();
    // What other programs or other windows wrote shows everywhere at once: the drop-downs of the
    // area's pages (locations, users, vendors) and the other areas' lists are read again too.
    dmRefresh->RefreshAll({&speaker, speaker2});
}

void TfrmMain::dxBarBDBNavFirstClick()
{
    // Moves over the grouped grid's rows in shown order when one is in use, and otherwise over the
    // data set.
    ty3::navigate(CurrentDataSet(), groupedGrid(*this), ty3::Move::First);
}

void TfrmMain::dxBarBDBNavPrevClick()
{
    ty3::navigate(CurrentDataSet(), groupedGrid(*this), ty3::Move::Prior);
}

void TfrmMain::dxBarBDBNavNextClick()
{
    ty3::navigate(CurrentDataSet(), groupedGrid(*this), ty3::Move::Next);
}

void TfrmMain::dxBarBDBNavLastClick()
{
    ty3::navigate(CurrentDataSet(), groupedGrid(*this), ty3::Move::Last);
}

// --- Activity filters ---------------------------------------------------------------------------

namespace {

TActivityViewType viewTypeOf(const QString& filter)
{
    // "All", and any text not matched, give avtAll.
    if (filter == QLatin1String("Incomplete"))
        return avtIncomplete;
    if (filter == QLatin1String("Active"))
        return avtActive;
    return avtAll;
}

} // namespace

QString TfrmMain::ServiceFilterSql(TActivityViewType AViewType)
{
    // The dialect's false literal, so the same text works on each engine.
    const QString f = SQL_FALSE();
    // Only Incomplete narrows the service list; avtActive lists like avtAll.
    if (AViewType == avtIncomplete) {
        return QStringLiteral("Select * from Service Where Archive = ") + f +
               QStringLiteral(" and Closed=") + f + QStringLiteral(" Order By Description");
    }
    return QStringLiteral("Select * from Service Where Archive = ") + f +
           QStringLiteral(" Order By Description");
}

QString TfrmMain::TaskFilterSql(TActivityViewType AViewType)
{
    const QString f = SQL_FALSE();
    switch (AViewType) {
    // Active means open and either never activated or activated before the date SQL_DATE gives.
    case avtActive:
        return QStringLiteral("Select * from Tasks where Archive=") + f +
               QStringLiteral(" AND Closed=") + f +
               QStringLiteral(" and (ActivationDate Is NULL OR ActivationDate<") + SQL_DATE() +
               QStringLiteral(") Order By Description");
    case avtIncomplete:
        // Incomplete means open, whatever the activation date.
        return QStringLiteral("Select * from Tasks Where Archive = ") + f +
               QStringLiteral(" AND Closed=") + f + QStringLiteral(" Order By Description");
    case avtAll:
        break;
    }
    return QStringLiteral("Select * from Tasks Where Archive = ") + f +
           QStringLiteral(" Order By Description");
}

QString TfrmMain::ActivityExplorerSql(TActivityViewType AViewType, const QString& AArea)
{
    const QString f = SQL_FALSE();
    // Services and tasks in one tree, each row naming its parent of the other kind, with a type
    // tag and an image index.
    QStringList lines{
        QStringLiteral("SELECT "),
        QStringLiteral("Service.ID, TaskID AS ParentID, Description,'SERVICE' AS Type, 0 AS "
                       "ImageIndex From Service "),
        QStringLiteral("Where Service.Archive=") + f + QLatin1Char(' '),
    };
    // Any filter other than All shows open services only.
    if (AViewType != avtAll)
        lines << QStringLiteral("and Service.Closed=") + f + QLatin1Char(' ');
    // Each area's tree holds all of its own kind and only those of the other kind made from one.
    if (AArea == QLatin1String("Tasks"))
        lines << QStringLiteral("and Service.TaskID Is Not NULL ");
    // For example, Servicing with Incomplete gives open services, UNION open tasks that have a
    // ServiceID, ordered by description.
    lines << QStringLiteral("UNION SELECT ")
          << QStringLiteral("Tasks.ID, ServiceID AS ParentID, Description, 'TASK' AS Type, 1 AS "
                            "ImageIndex FROM Tasks ")
          << QStringLiteral("Where Tasks.Archive=") + f + QLatin1Char(' ');
    if (AViewType == avtActive) {
        lines << QStringLiteral("AND Tasks.Closed=") + f +
                     QStringLiteral(" AND (Tasks.ActivationDate Is NULL or Tasks.ActivationDate<") +
                     SQL_DATE() + QStringLiteral(") ");
    } else if (AViewType == avtIncomplete) {
        lines << QStringLiteral("AND Tasks.Closed=") + f + QLatin1Char(' ');
    }
    if (AArea == QLatin1String("Servicing"))
        lines << QStringLiteral("and Tasks.ServiceID Is Not NULL ");
    lines << QStringLiteral("ORDER BY Description; ");
    // One clause per line, joined by newlines.
    return lines.join(QLatin1Char('\n'));
}

void TfrmMain::SetActivityExplorerQuery(TActivityViewType AViewType)
{
    // Without the explorer data module there is no tree to re-query.
    if (!dmExplorer)
        return;
    DataSet* tree = dmExplorer->qryActivityExplorer;
    // The query is closed, given new text, and opened again, so the tree rereads under the new
    // filter and area.
    tree->close();
    tree->setSql(ActivityExplorerSql(AViewType, CurrentArea()));
    tree->open();
}

void TfrmMain::dxBarComboServicingChange()
{
    activityFilterChange(false);
}

void TfrmMain::dxBarComboTasksChange()
{
    activityFilterChange(true);
}

void TfrmMain::activityFilterChange(bool ATasks)
{
    ty3::BusyCursor busy;
    // The details pane is switched to its Details tab first, when it has one and another tab is
    // showing.
    if (TfrmMenu* pane = hostedDetails()) {
        const int details = pane->tabIndex(QStringLiteral("Details"));
        if (details >= 0 && pane->tabMenu->currentIndex() != details)
            pane->selectTab(details);
    }
    const TActivityViewType view =
        viewTypeOf((ATasks ? dxBarComboTasks : dxBarComboServicing)->currentText());
    if (dmMain) {
        TActivityViewType& shown = ATasks ? dmMain->TaskViewType : dmMain->ServiceViewType;
        // The list is reloaded only when the filter differs from the view type the data module
        // last applied.
        if (view != shown) {
            DataSet* list = ATasks ? dmMain->qryTasks : dmMain->qryService;
            // A change typed into the list is kept, not dropped with the old rows.
            list->checkBrowseMode();
            // Closed before the text changes and opened after, so the rows come from the new
            // filter.
            list->close();
            list->setSql(ATasks ? TaskFilterSql(view) : ServiceFilterSql(view));
            list->open();
            // The data module's record of the shown view is updated only after the reload
            // succeeds.
            shown = view;
            // The grid's sorting is cleared on the reloaded list.
            if (TfrmGrid* grid = hostedGrid())
                grid->RemoveSorting();
        }
    }
    // The explorer tree is re-queried even when the list kept its filter, since the area may have
    // changed.
    SetActivityExplorerQuery(view);
}

// --- Tools --------------------------------------------------------------------------------------

void TfrmMain::actOptionsExecute()
{
    (new TfrmDlgOptions(this))->exec();
    // Modal; the caption is read again afterwards.
    UpdateCaption();
}

void TfrmMain::actSelectDatabaseExecute()
{
    (new TfrmDlgOptions(this))->ShowDB();
    // Opens the options dialog's database choice, then reads the caption again.
    UpdateCaption();
}

void TfrmMain::actCompactAndRepairExecute()
{
    // The message is painted and pending events processed, so the user sees it before the long
    // work starts.
    ty3::BusyCursor busy;
    statMain->showMessage(QStringLiteral("Repairing Database..."));
    statMain->repaint();
    QCoreApplication::processEvents();

    QTimer* refresh = dmRefresh ? dmRefresh->tmRefresh() : nullptr;
    // The timers' states are noted, so a failure restarts only those that were running.
    const bool alarmsOn = tmAlarms->isActive();
    const bool refreshOn = refresh && refresh->isActive();
    // Each flag records how far the run got, so the catch block undoes only what was done.
    bool timersOff = false;
    QString backup;
    bool replaced = false;
    try {
        // The file this window works on; the settings name it too, unless another database has
        // been chosen for the next start.
        QString file =
            ty3::mainConnection().isOpen() ? ty3::mainConnection().databaseName() : QString();
        // With no open connection, the file named by the settings is opened first.
        if (file.isEmpty()) {
            file = ty3::Settings().readString(QStringLiteral("Database Location"));
            ty3::openSqlite(ty3::mainConnectionName(), file);
        }
        const QString folder = QFileInfo(file).absolutePath();
        // The room for both copies before anything is done: a disk filled by the backup helps
        // nobody.
        TY3_Compact_CheckSpace(ty3::mainConnection(), folder);
        // Tidying happens only through a connected API module.
        if (dmAPI && dmAPI->Connected())
            dmAPI->TidyUpDatabases();
        const QString name = TY3_Compact_FreeFileName(folder, QStringLiteral("Backup"));
        TY3_Compact_Backup(ty3::mainConnection(), name);
        // Recorded only once the backup exists, so the catch block removes only a finished backup.
        backup = name;

        // The timers stop just before the file is replaced, so nothing touches the database while
        // it is swapped.
        tmAlarms->stop();
        if (refresh)
            refresh->stop();
        timersOff = true;
        // Sets replaced once the compacted copy has taken the old file's place.
        TY3_Compact_Replace(ty3::mainConnectionName(), file, &replaced);
    } catch (const std::exception& e) {
        // Nothing the failed run made stays, unless the compacted copy has taken the old
        // file's place: then the backup is the old database.
        if (!backup.isEmpty() && !replaced)
            QFile::remove(backup);
        // The file is as it was and open again: the user goes on working on it.
        if (timersOff) {
            // Only the timers running before are restarted.
            if (alarmsOn)
                tmAlarms->start();
            if (refreshOn)
                refresh->start();
        }
        // The normal cursor comes back before the error message box.
        busy.restore();
        statMain->showMessage(QStringLiteral("Error repairing database."));
        statMain->repaint();
        // The exception's text is appended to the message.
        ty3::prompter().message(
            QStringLiteral("Tessaly encountered problems trying to repair your database: ") +
                QString::fromUtf8(e.what()),
            {}, ty3::Prompter::Icon::Critical);
        // Only when even the old file could not be opened again is there nothing to go on with.
        if (!ty3::mainConnection().isOpen())
            close();
        // After a failure the window stays open on the same file.
        return;
    }
    // Success ends with the backup's path in the message and then the window closing.
    busy.restore();
    statMain->showMessage(QStringLiteral("Finished."));
    statMain->repaint();
    ty3::prompter().message(QStringLiteral("Database successfully compacted and repaired. \n\n"
                                           "A backup of your old database has been kept in: ") +
                                backup +
                                QStringLiteral(".\n\nYou will now have to restart "
                                               "Tessaly."),
                            {}, ty3::Prompter::Icon::Information);
    // Closing is required after success.
    close();
}
