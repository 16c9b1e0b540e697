#pragma once

#include "platform/report/ReportLayout.h"
#include "reports/ReportComponent.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace ty3 {
class DataSet;
class DataSource;
} // namespace ty3

/// The base of every report window `TfrmReport_<Report>`: the container of a report's queries,
/// its report `repMain` with the built-in layout, and the table `Report_Items` where a user's
/// version of the layout is kept under the report's layout name. The window is never shown.
///
/// A subclass builds its queries and its built-in layout in its constructor; the window is then
/// prepared by FormCreate() (createReportWindow() does both), which adapts the queries to the
/// dialect and puts the saved layout in place of the built-in one.
class TfrmReport : public QObject {
    Q_OBJECT
public:
    ~TfrmReport() override;
    TfrmReport(const TfrmReport&) = delete;
    TfrmReport& operator=(const TfrmReport&) = delete;

    ty3::DataSet* const qryMain;
    ty3::DataSource* const srcMain;
    ty3::DataSet* const tblReportItems;
    ty3::DataSource* const srcReportItems;
    ty3::reports::ReportComponent* const repMain;

    /// The name the saved layout is stored under; empty for a report that keeps none.
    QString LayoutName() const { return m_layoutName; }
    /// "MS SQL Server" or "MS Access", as FormCreate found the database.
    QString DatabaseType() const { return m_databaseType; }

    /// Prepares the window: the database type, the dialect placeholders of the queries, and the
    /// saved layout in place of the built-in one (any failure to load it keeps the built-in one).
    void FormCreate();
    /// Before every print: the report takes the paper of the default printer.
    void repMainBeforePrint();
    /// Before a layout row is written: the time of the save, folder 0, item type 1 (a report).
    void tblReportItemsBeforePost(ty3::DataSet& dataSet);

    /// Stores a layout under the report's layout name, replacing the one stored there.
    void SaveLayout(const ty3::report::ReportLayout& layout);
    /// Stores a layout under a name, replacing the one stored there. Only the report's own
    /// layout name is loaded by the report; a layout under another name is kept but unused.
    void SaveLayoutAs(const ty3::report::ReportLayout& layout, const QString& name);
    /// Whether a layout is stored under the name.
    bool LayoutExists(const QString& name);

    /// The report designer `ppDesigner` on the report's layout and data, modal; returns when it
    /// is closed. What the user saves there goes into `Report_Items`.
    void ShowDesigner();
    /// Help > Contents of the designer: the designer's help topic.
    void mnuContentsClick();

    /// The connection the report's data sets run on: the calling program's main connection when
    /// it has one open, else the plug-in's own.
    static QSqlDatabase reportDatabase();

protected:
    TfrmReport(const QString& objectName, const QString& layoutName, QObject* parent = nullptr);

    /// A query of the window on the report's connection, read-only, closed.
    ty3::DataSet* addQuery(const QString& objectName, const QString& sql);
    /// A query whose ":ID" is the ID of the current row of `master` (the main query when
    /// null), shown by the pipeline `pipeline`.
    ty3::DataSet* addDetailQuery(const QString& objectName, const QString& sql,
                                 const QString& pipeline, ty3::DataSource* master = nullptr);
    /// A detail over the rows of `tableOrView` whose `indexField` is the ID of the current row of
    /// `master` (the main query when null), in the order they were made, shown by the pipeline
    /// `pipeline` (a ty3::reports::DetailTable). `columns`: the select list.
    ty3::DataSet* addDetailTable(const QString& objectName, const QString& tableOrView,
                                 const QString& indexField, const QString& pipeline,
                                 ty3::DataSource* master = nullptr,
                                 const QString& columns = QStringLiteral("*"));
    /// A look-up source: `columns` of a table, read whole, opened before the report runs.
    ty3::DataSet* addLookupTable(const QString& objectName, const QString& table,
                                 const QString& columns);
    /// The queries whose dialect placeholders FormCreate replaces, in creation order.
    virtual QList<ty3::DataSet*> placeholderQueries() const;

private:
    QString m_layoutName;
    QString m_databaseType;
};

/// Creates a report window and prepares it.
template <typename Window, typename... Args> std::unique_ptr<Window> createReportWindow(Args&&... a)
{
    auto window = std::make_unique<Window>(std::forward<Args>(a)...);
    window->FormCreate();
    return window;
}

namespace ty3::reports {

/// Adds a line of its own at the end of a query's SQL text.
void addSqlLine(DataSet& query, const QString& line);

/// The designer's window title: what it is and the report it shows ("Report Designer - Machine
/// Details"; a new report without a name yet: "Report Designer").
QString designerTitle(const QString& reportName);

/// The order in which a report lists its records: as they were made, on both engines alike
/// (a server returns unordered rows in any order).
inline const QString kRecordOrder = QStringLiteral(" ORDER BY ID");

} // namespace ty3::reports
