#pragma once

#include "common/GridTemplate.h"
#include "common/MenuTemplate.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QSplitter;
class QTabBar;
class QToolButton;

namespace ty3 {
class DataSet;
class DataSource;
class FormStorage;
class GridView;
} // namespace ty3

namespace moldwell {

/// The template editor's main window: the tabs "Machines", "Parts" and "Packages" on the left,
/// the list of the chosen kind's templates over the tabbed details of the current one, the New
/// commands, Delete, the navigator and the view switches. The header names the list shown
/// ("Machine Templates", "Part Templates", "Software Packages"); New and Delete act on it.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    /// Keeps the view settings of the list being left, frees its grid and pane and builds the
    /// selected tab's. Refused (the tab goes back) while an editor opened from the pane's page
    /// stays open because the user kept it.
    void tabMenuChange();
    void SaveViewSettings();
    void LoadViewSettings(const QString& ACaption);
    void UpdateGUIElements();
    /// The list of the selected tab; nullptr for none.
    ty3::DataSource* CurrentDataSource() const;
    /// The hosted grid form's grid; nullptr when none is hosted.
    ty3::GridView* GetActiveGrid() const;
    TfrmGrid* hostedGrid() const { return FGrid; }
    TfrmMenu* hostedDetails() const { return FMenu; }
    /// The header's caption, which New reads.
    QString HeaderCaption() const;
    /// The list pane's height with the details below it: as laid out, or the one it is to have
    /// (before the window is laid out, and while either pane is hidden).
    int gridPaneHeight() const;

    void dxBarButtonNewClick();
    void actInventoryDeleteExecute();
    void actViewGridExecute();
    void actViewDetailsExecute();
    void actViewGroupsExecute();
    void actViewColumnsExecute();
    void dxBarDBNavPostClick();
    void dxBarDBNavCancelClick();
    void dxBarBDBNavRefreshClick();
    void dxBarBDBNavFirstClick();
    void dxBarBDBNavPrevClick();
    void dxBarBDBNavNextClick();
    void dxBarBDBNavLastClick();

    QLabel* outHeader;
    QTabBar* tabMenu;
    QSplitter* splitMain;
    QWidget* panGrid;
    QWidget* panDetails;
    QToolButton* dxBarButtonNew;
    QAction* actInventoryExit;
    QAction* actInventoryDelete;
    QAction* actViewGrid;
    QAction* actViewDetails;
    QAction* actViewGroups;
    QAction* actViewColumns;
    QAction* actHelpContents;
    QAction* actHelpAbout;
    QAction* dxBarDBNavPost;
    QAction* dxBarDBNavCancel;
    QAction* dxBarDBNavFirst;
    QAction* dxBarDBNavPrev;
    QAction* dxBarDBNavNext;
    QAction* dxBarDBNavLast;
    QAction* dxBarDBNavRefresh;
    ty3::FormStorage* FormStorage1;

signals:
    /// The window has been closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setGridPaneHeight(int height);
    /// The window's own storage of the panes ("Main Form"): restored when it is first shown,
    /// saved when it closes or goes.
    void restorePanes();
    void savePanes();
    void createWidgets();
    void createActions();
    void updateNavigator();
    ty3::DataSet* currentDataSet() const;
    ty3::GridView* groupedGrid() const;
    bool releaseHosted();

    QPointer<TfrmGrid> FGrid;
    QPointer<TfrmMenu> FMenu;
    /// Follows the current list for the navigator's and Delete's state.
    ty3::DataSource* m_navigator = nullptr;
    int m_shownTab = -1;
    bool m_changing = false;
    /// The list pane's height as first laid out.
    int m_gridHeight = 169;
    bool m_laidOut = false;
    bool m_panesSaved = false;
};

/// The program's main window: set while it exists.
extern TfrmMain* frmMain;

} // namespace moldwell
