#pragma once

#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ty3 {
class BusyCursor;
} // namespace ty3

namespace reporting {

class TdmMain;
class OwnReportData;

/// The user's own reports ("My Reports") of the report host data module (`rbExplorer`): folders
/// in `rbFolder` (folder 0 is "My Reports" itself and has no row) and reports in `rbItem`, each a
/// layout that brings its own data sets. It opens them in the designer, prints and previews them,
/// makes new ones and deletes them. Works on the module's own connection.
///
/// The data sets of a report of one's own are the user's SQL, and every user runs what another
/// saved: they run on a connection of their own that can only read (ty3::openReportConnection),
/// each statement guarded (ty3::DataSet::setGuarded), once per print or preview, so that a report
/// can read the database but never change it. The connection is open while a report is laid out
/// and while the designer is.
class ReportExplorer : public QObject {
    Q_OBJECT
public:
    /// The item type of a report in `rbItem`.
    static constexpr int kReportItem = 1;
    /// The widths of the names `rbFolder` and `rbItem` keep.
    static constexpr int kNameWidth = 60;

    explicit ReportExplorer(TdmMain& module);
    ~ReportExplorer() override;

    /// The folder shown (0: My Reports).
    int CurrentFolderId() const { return m_currentFolderId; }
    void setCurrentFolderId(int folderId) { m_currentFolderId = folderId; }

    // --- Folders ------------------------------------------------------------------------------
    /// Adds a folder under a parent (0: at the top); its new ID.
    int AddFolder(int parentId, const QString& name);
    /// Deletes a folder with every folder below it and every report in them, in one transaction:
    /// all of it or, when anything fails, nothing. False when there was no such folder (the root,
    /// 0, is never deleted).
    bool DeleteFolder(int folderId);
    /// The folder and every folder below it (each once, even if the rows loop).
    QList<int> FolderAndBelow(int folderId);
    /// How many folders of that name a parent holds (case ignored).
    int FolderNameCount(const QString& name, int parentId);

    // --- Reports ------------------------------------------------------------------------------
    /// How many reports of that name a folder holds (case ignored).
    int ReportNameCount(const QString& name, int folderId);
    /// The layout of a report; throws when there is none or it cannot be read.
    ty3::report::ReportLayout LoadReport(const QString& name, int folderId);
    /// Stores a report: replaces the row `itemId` when given, else adds a row; the row's ID.
    int SaveReport(const ty3::report::ReportLayout& layout, const QString& name, int folderId,
                   std::optional<int> itemId = std::nullopt);
    /// Deletes a report of a folder.
    void DeleteReport(const QString& name, int itemType, int folderId);

    /// The designer on a report of a folder (modal).
    void Open(const QString& name, int folderId);
    /// The designer on a new, empty report of a folder (modal); saving asks its name.
    void New(int folderId);
    void Print(const QString& name, int folderId);
    void Preview(const QString& name, int folderId);

    /// The layout a new report starts from: a header, a detail and a footer band, empty.
    static ty3::report::ReportLayout NewReportLayout();

    // --- Running a report of one's own ---------------------------------------------------------
    /// The layout laid out over its own data sets (read-only), on the default printer's paper,
    /// at most `pageLimit` pages (0: every page). The data sets stay open (for the designer,
    /// which lays the same data out again) until the report's data is let go.
    ty3::report::ReportDocument LayOut(const ty3::report::ReportLayout& layout, int pageLimit = 0);
    /// The pipelines of the layout's data sets with their fields (a data set that does not run
    /// is listed without fields).
    QList<ty3::report::DesignerPipeline> Pipelines(const ty3::report::ReportLayout& layout);
    /// The fields of a query's result; throws when it does not run.
    QStringList TestQuery(const QString& sql);
    /// The data dictionary: the rows of `rbTable`, `rbField` and `rbJoin`, or, while `rbTable`
    /// is empty, the database's own tables and views with their columns.
    ty3::report::DataDictionary Dictionary();

signals:
    /// Folders or reports were added, changed or deleted.
    void changed();

private:
    QSqlDatabase database() const;
    /// The connection of the reports' own queries, opened when first needed.
    QSqlDatabase reportDatabase();
    /// Lets go of the data sets of the layout last run and closes their connection.
    void releaseData();
    OwnReportData& dataFor(const ty3::report::ReportLayout& layout);
    /// The designer, modal. `busy`, the wait of the opening, ends once the designer is shown.
    void runDesigner(ty3::report::ReportLayout layout, const QString& name, int folderId,
                     std::optional<int> itemId, ty3::BusyCursor& busy);
    void refreshLists();

    TdmMain& m_module;
    int m_currentFolderId = 0;
    std::unique_ptr<OwnReportData> m_data; // the data sets of the layout last run
};

} // namespace reporting
