#pragma once

#include "api/TY3_Constants.h"
#include "vellumar/SampleTemplate.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <span>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStackedWidget;
class QTableView;
class QToolBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace ty3 {
class DataSetModel;
class FormStorage;
} // namespace ty3

namespace reporting {
class ReportExplorer;
}

/// One report of the catalogue: the caption of its item and the report name of the plug-in call.
struct TCatalogueItem {
    const char* caption;
    const char* report;
};

/// A group of the outlook bar with its items (the last group, "Custom Reports", has none).
struct TCatalogueGroup {
    const char* caption;
    const char* listName;
    std::span<const TCatalogueItem> items;
};

/// The six groups of the outlook bar, in order.
std::span<const TCatalogueGroup> TY3_CatalogueGroups();

/// Vellumar's window: the catalogue of the built-in reports in an outlook bar, with a sample of
/// the report chosen, from which any of them is printed, previewed or designed through its
/// plug-in; and, in the "Custom Reports" group, My Reports: folders of the user's own reports,
/// kept and run by the report host data module's report explorer (dmMain.rbExplorer).
class TrbReportExplorerForm : public QMainWindow {
    Q_OBJECT
public:
    /// The index of the "Custom Reports" group.
    static constexpr int kCustomGroup = 5;

    explicit TrbReportExplorerForm(QWidget* parent = nullptr);
    ~TrbReportExplorerForm() override;

    ty3::FormStorage* const FormPlacement1;
    QToolBox* outBar = nullptr;
    QList<QListWidget*> groupLists; // one per catalogue group, in order
    QWidget* grpCustom = nullptr;
    QLabel* labMyReports = nullptr;
    QTreeWidget* trvFolders = nullptr;
    QStackedWidget* pgDetails = nullptr;
    QWidget* tabTY3 = nullptr;
    QWidget* tabUser = nullptr;
    QLabel* pnlReportTitle = nullptr;
    QTableView* grdItems = nullptr;
    QLabel* sbrPanel1 = nullptr;
    QLabel* sbrPanel2 = nullptr;

    QAction* mniFileNew = nullptr;
    QAction* mniFileNewFolder = nullptr;
    QAction* mniFileNewReport = nullptr;
    QAction* mniFileDesign = nullptr;
    QAction* mniFilePrint = nullptr;
    QAction* mniFilePrintPreview = nullptr;
    QAction* mniFileDelete = nullptr;
    QAction* mniFileRename = nullptr;
    QAction* mniFileClose = nullptr;
    QAction* mniHelpTopics = nullptr;
    QAction* mniHelpAbout = nullptr;

    QMenu* popTree = nullptr;
    QAction* mnuNewFolder = nullptr;
    QAction* mnuFolderDelete = nullptr;
    QMenu* popGrid = nullptr;
    QAction* mnuNewReport = nullptr;
    QAction* mnuItemDesign = nullptr;
    QAction* mnuItemPrint = nullptr;
    QAction* mnuItemPreview = nullptr;
    QAction* mnuItemRename = nullptr;
    QAction* mnuItemDelete = nullptr;

    /// The report call the catalogue's commands make; Data_Reports_Report unless a test
    /// replaces it.
    std::function<void(const QString&, TReportMethod, const QString&)> RunReport;

    reporting::ReportExplorer* ReportExplorer() const { return m_explorer; }
    /// The sample shown now, or nullptr.
    TfrmSample* Sample() const { return m_sample; }

    // --- Catalogue --------------------------------------------------------------------------
    /// An item of a group executed: shows its sample unless that one is shown already.
    void ExecuteItem(int group, const QString& caption);
    /// Frees the sample shown and shows this one (none: nullptr); Design, Print and Print
    /// Preview are enabled exactly when a sample is shown whose report's plug-in is there.
    void ShowSample(TfrmSample* sample);
    /// Runs the report of the sample shown by the report type; nothing without a sample.
    void RunSampleReport(TReportMethod method);
    void outBarChange(int group);

    void DesignSelected();
    void PrintSelected();
    void PreviewSelected();

    // --- My Reports -------------------------------------------------------------------------
    void OpenFolder(int folderId);
    void UpdateReportTitle();
    void UpdateCommands();
    void trvFoldersClick();
    void labMyReportsClick();
    void grdItemsClick();
    void mniFileNewFolderClick();
    void mniFileNewReportClick();
    void mniFileDeleteClick();
    void mniRename();
    /// After the in-place edit of a report's name: posted when the name is free, else cancelled.
    bool grdItemsEdited(const QString& newName);
    /// After a folder's name was edited in the tree: kept when free, else the old name stays.
    bool dxDBTreeView1Edited(int folderId, const QString& newName);
    /// False (after telling the user) when the parent already has a folder of that name.
    bool FolderNameIsFree(const QString& name, int parentId);
    /// False (after telling the user) when the folder already has a report of that name.
    bool ReportNameIsFree(const QString& name, int folderId);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void closed();

private:
    void offerSampleCommands();
    void createActions();
    void createMenus();
    void createCatalogue();
    void createMyReports();
    void FormCreate();
    void FormShow();
    void rebuildFolders();
    void popTreePopup(const QPoint& pos);
    void popGridPopup(const QPoint& pos);
    void setCustomCommandsVisible(bool visible);
    int currentFolderRowId() const;
    QString folderName(int folderId) const;

    reporting::ReportExplorer* m_explorer = nullptr;
    QPointer<TfrmSample> m_sample;
    ty3::DataSetModel* m_itemsModel = nullptr;
    bool m_shownOnce = false;
    bool m_fillingFolders = false;
};

/// The program's main window while it runs.
extern TrbReportExplorerForm* frmReportExplorer;
