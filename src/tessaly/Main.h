#pragma once

#include "tessaly/Data_Main.h"

#include <QFlags>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolBox;
class TfrmExplorer;
class TfrmGrid;
class TfrmMenu;
class TdmMain;

namespace ty3 {
class DataSet;
class DataSource;
class FormStorage;
class GridView;
class ToolBarLayout;
} // namespace ty3

/// The tool-bar items an area shows; the others are hidden.
enum TButtonDisclosure : unsigned {
    bdsService = 1u << 0,
    bdsTask = 1u << 1,
    bdsAttach = 1u << 2,
    bdsInstall = 1u << 3,
    bdsRestock = 1u << 4,
    bdsLoan = 1u << 5,
    bdsWriteOff = 1u << 6,
    bdsServiceCombo = 1u << 7,
    bdsSoftwareCombo = 1u << 8,
    bdsTaskCombo = 1u << 9,
};
Q_DECLARE_FLAGS(TButtonDisclosureSet, TButtonDisclosure)
Q_DECLARE_OPERATORS_FOR_FLAGS(TButtonDisclosureSet)

struct TAreaInfo;

/// Tessaly's main window: the side bar of the ten areas, the header whose text is the current
/// area, and three panes (explorer tree, list grid, tabbed details), each hosting one form of the
/// area, made on demand from the forms registered for the area. A pane keeps its form while the
/// next area uses the same class (the contact explorer serves Organizations and Individuals);
/// a pane whose area has no registered form stays empty.
///
/// Which panes are shown and how large they are is kept per area under
/// "\Software\Corvane\Tessaly 3\Tessaly" ("Machines_View_Tree", "Machines_Size_Grid", ...),
/// written when an area is left and when the window closes.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    /// FormCreate: needs the data modules and CurrentUser; nothing is shown until the first area
    /// is chosen when the window is first shown (FormShow).
    explicit TfrmMain(QWidget* parent = nullptr);
    /// FormDestroy: frees the hosted forms and CurrentUser (which stores the current user).
    ~TfrmMain() override;

    /// The section names of the view settings, in the order of the areas.
    static QStringList AreaSections();
    /// The class of the tabbed pane an area shows ("TfrmMenu_Machines"); empty for none.
    static QString AreaDetailsClass(const QString& ASection);
    /// The window's size before the user has placed it, on a screen of that available size,
    /// with a tool bar that wide when every item shows.
    static QSize FirstRunSize(const QSize& AScreen, int AToolBarWidth);
    /// The tool bar's width in the area where it shows most.
    int FullToolBarWidth();

    // Areas.
    /// Switches to the area with this header text ("Software" follows the software combo).
    void GoArea(const QString& AArea);
    void actGoSoftwareExecute();
    /// The software combo changed (or Software was chosen): Products or Installations.
    void dxBarComboSoftwareChange();
    /// The header text: the current area, empty before the first one is chosen.
    QString CurrentArea() const;
    /// The view-settings section of the current area ("Software_Products"), empty for none.
    QString CurrentSection() const;

    void SaveViewSettings();
    void LoadViewSettings(const QString& ASection);
    /// The current area's data source, nullptr when the header names no area.
    ty3::DataSource* CurrentDataSource() const;
    ty3::DataSet* CurrentDataSet() const;
    void UpdateGUIElements();
    void DiscloseButtons(TButtonDisclosureSet ADisclosureSet);

    /// Make sure the pane hosts the current area's form of its kind (none when the area has none
    /// or none is registered) and show it.
    void ShowExplorer();
    void ShowGrid();
    void ShowDetails();

    /// The hosted grid form's grid, nullptr when there is none.
    ty3::GridView* GetActiveGrid() const;
    /// The hosted forms (frmExplorer, the grid form and the tabbed pane), nullptr for none.
    TfrmExplorer* hostedExplorer() const;
    TfrmGrid* hostedGrid() const;
    TfrmMenu* hostedDetails() const;

    /// "Tessaly", followed by " - " and the current user's name when there is one.
    void UpdateCaption();
    /// What the status bar shows now.
    QString StatusText() const;

    // Handlers.
    void FormShow();
    void FormClose();
    void outHeaderResize();
    void dbStatusLabelGetRecordCount();
    void srcMainDataChange();
    void actViewOutBarExecute();
    void actViewExplorerExecute();
    void actViewGridExecute();
    void actViewDetailsExecute();
    void actViewGroupsExecute();
    void actViewColumnsExecute();
    void actInventoryLoginExecute();
    void actInventoryExitExecute();
    void dxBarButtonNewClick();
    /// A new machine or part from a template: machine templates in the Machines area, part
    /// templates in Parts, both elsewhere. The editor opened is a window of its own.
    void dxBarButtonChooseTemplateClick();
    void actInventoryEditExecute();
    void actInventoryDeleteExecute();
    void actInventoryPrintExecute();
    void actInventoryPreviewExecute();
    /// A new search window, modeless; it closes when the main window goes.
    void dxBarButtonFindClick();
    void dxBarButtonServiceClick();
    void dxBarButtonTaskClick();
    void dxBarDBNavPostClick();
    void dxBarDBNavCancelClick();
    void dxBarDBNavRefreshClick();
    void dxBarBDBNavFirstClick();
    void dxBarBDBNavPrevClick();
    void dxBarBDBNavNextClick();
    void dxBarBDBNavLastClick();

    // Filters of the activity lists (also run when Tasks or Servicing is chosen).
    /// Rebuilds the list for a filter other than the one the main data module records, and the
    /// activity tree in any case.
    void dxBarComboServicingChange();
    void dxBarComboTasksChange();
    /// Rebuilds the activity tree's query for a filter and the current area.
    void SetActivityExplorerQuery(TActivityViewType AViewType);
    /// The statements the filters give the service-log and task lists.
    static QString ServiceFilterSql(TActivityViewType AViewType);
    static QString TaskFilterSql(TActivityViewType AViewType);
    /// The activity tree's statement for a filter in an area ("Tasks", "Servicing").
    static QString ActivityExplorerSql(TActivityViewType AViewType, const QString& AArea);

    // Tools.
    /// The options dialog, modal, on its first page.
    void actOptionsExecute();
    /// The options dialog, modal, on its database page ("Select...").
    void actSelectDatabaseExecute();
    /// Compacts the database file into a new one that takes its place, after a backup copy
    /// beside it; the program then ends. On failure the file stays as it was and the window
    /// goes on working on it.
    void actCompactAndRepairExecute();

    // Side bar, header and panes.
    QWidget* panOutBar;
    QToolBox* outBar;
    QWidget* panAllDetails;
    QLabel* outHeader;
    QWidget* panAlarm;
    QLabel* imgAlarms;
    QSplitter* panSplitter;     // side bar | header and panes
    QSplitter* panTreeSplitter; // explorer | grid and details
    QWidget* panTree;
    QSplitter* panGridAndTree;
    QWidget* panGrid;
    QWidget* panDetails;
    QStatusBar* statMain;
    ty3::DataSource* srcMain;
    ty3::DataSource* dbStatusLabel;
    ty3::DataSource* dxBarDBNavigator;
    ty3::FormStorage* FormStorage1;
    QTimer* tmAlarms;
    /// The buttons of the "Standard" bar the user has left off it, kept under
    /// "\Software\Corvane\Tessaly 3\Tessaly\Standard".
    ty3::ToolBarLayout* FToolBarLayout = nullptr;

    // Bars.
    QToolBar* barStandard;
    QMenu* mnuInventory;
    QMenu* mnuNew;
    QMenu* mnuView;
    QMenu* mnuTools;
    QMenu* mnuDatabases;
    QMenu* mnuReports;
    QMenu* mnuHelp;

    // Area actions, in the order of the areas.
    QAction* actGoNetworks;
    QAction* actGoMachines;
    QAction* actGoParts;
    QAction* actGoSoftware;
    QAction* actGoMiscellany;
    QAction* actGoOrganisations;
    QAction* actGoIndividuals;
    QAction* actGoTasks;
    QAction* actGoServicing;
    QAction* actGoJournal;

    // Pane switches.
    QAction* actViewOutBar;
    QAction* actViewExplorer;
    QAction* actViewGrid;
    QAction* actViewDetails;
    QAction* actViewGroups;
    QAction* actViewColumns;

    // Commands.
    QAction* dxBarButtonNew;
    QAction* dxBarButtonChooseTemplate;
    QAction* actInventoryEdit;
    QAction* actInventoryDelete;
    QAction* actInventoryPrint;
    QAction* actInventoryPreview;
    QAction* dxBarButtonFind;
    QAction* dxBarButtonService;
    QAction* dxBarButtonTask;
    QAction* dxBarButtonAttach;
    QAction* dxBarButtonInstall;
    QAction* dxBarButtonRestock;
    QAction* dxBarButtonLoan;
    QAction* dxBarButtonWriteOff;
    QAction* actInventoryLogin;
    QAction* actInventoryExit;
    QAction* dxBarDBNavPost;
    QAction* dxBarDBNavCancel;
    QAction* dxBarDBNavFirst;
    QAction* dxBarDBNavPrev;
    QAction* dxBarDBNavNext;
    QAction* dxBarDBNavLast;
    QAction* dxBarDBNavRefresh;
    QAction* actAlarms;
    QAction* actMoldwell;
    QAction* actReportCentre;
    QAction* actFieldManager;
    QAction* actOptions;
    QAction* actSelectDatabase;
    QAction* actImport;
    QAction* actExport;
    QAction* actCompactAndRepair;
    QAction* actHelpContents;
    QAction* actPerformanceTips;
    QAction* actHeirarchy;
    QAction* actAbout;

    QComboBox* dxBarComboSoftware;
    QComboBox* dxBarComboServicing;
    QComboBox* dxBarComboTasks;
    /// The tool-bar places of the three combos (their visibility).
    QAction* dxBarComboSoftwareItem;
    QAction* dxBarComboServicingItem;
    QAction* dxBarComboTasksItem;

signals:
    /// The window was closed: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class PaneKind { Explorer, Grid, Details };
    struct Hosted {
        QPointer<QWidget> form;
        QString formClass;
    };

    void createPanes();
    void createActions();
    void createMenus();
    void createToolBar();
    void FormCreate();
    /// The size and place of the window before the user has placed it.
    void placeFirstRun();
    void FormDestroy() noexcept;
    const TAreaInfo* currentInfo() const;
    /// Shows the area's form of that kind in its pane, made now unless the pane holds it
    /// already or it was made beforehand (`AMade`, from newPaneForm()).
    void showPane(PaneKind AKind, std::unique_ptr<QWidget> AMade = {});
    /// The area's form of that kind, made and not yet placed; nullptr when the pane holds it
    /// already or the area has none.
    std::unique_ptr<QWidget> newPaneForm(PaneKind AKind);
    /// The class of the area's form of that kind ("" where it has none).
    static const char* paneFormClass(const TAreaInfo& AInfo, PaneKind AKind);
    Hosted& hosted(PaneKind AKind);
    QWidget* panel(PaneKind AKind) const;
    void updateNavigator();
    void activityFilterChange(bool ATasks);
    /// The tool-bar buttons that run a data module action, with that action.
    QList<std::pair<QAction*, QAction * TdmMain::*>> forwardedButtons() const;
    void runReport(bool APrint);
    /// Shows each pane the area has as its switch says, hosting its form when shown.
    void applyPaneSwitches(const TAreaInfo& AInfo);

    Hosted m_hosted[3];
    QLabel* m_statusCount = nullptr;
    QString m_softwareView; // the software combo's text the panes were last set up for
    bool m_shown = false;
};

/// The main window: set by the start-up, cleared when the window goes.
extern TfrmMain* frmMain;
