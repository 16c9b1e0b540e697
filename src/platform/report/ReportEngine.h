#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace ty3 {
class DataSet;
}

namespace ty3::report {

/// The data a report reads: data sets under their pipeline names ("pipMachines"), matched
/// without regard to case. The data sets stay the caller's; the engine only moves their cursors
/// and reads values. A detail pipeline is a data set whose master source is another pipeline's
/// data set: it follows the master row as the report moves through it. Calculated and lookup
/// fields are read like any other field.
class ReportData {
public:
    void add(const QString& name, DataSet* dataSet);
    /// The data set of the pipeline, or nullptr.
    DataSet* find(const QString& name) const;
    /// The data set of the pipeline; throws ReportError when there is none.
    DataSet* get(const QString& name) const;
    /// The pipeline names as they were added, in that order.
    QStringList names() const { return m_names; }

private:
    QHash<QString, QPointer<DataSet>> m_pipelines; // by lower-case name
    QStringList m_names;
};

/// Whether every label of a multi-column layout (a label sheet) fits on a paper of that size,
/// with the layout's margins and column positions. Single-column layouts fit any paper.
bool fitsOnPaper(const ReportLayout& layout, const QSizeF& paperMm);

/// Lays a report out page by page: bands with their elements filled from the pipelines' rows,
/// grown and shifted to fit their contents, broken across pages, with page numbers and counts
/// filled in once the page count is known.
class ReportEngine {
public:
    /// Called now and then with the rows done and the rows of the main pipeline; returning
    /// false stops the report (run() then throws ty3::UserCancelled).
    using Progress = std::function<bool(int done, int total)>;

    ReportEngine(ReportLayout layout, const ReportData& data);

    /// The moment shown by print date and time (now when never set).
    void setPrintTime(const QDateTime& time);
    /// The paper of the default printer; used when the layout follows the printer and, for a
    /// label sheet, when every label fits on it (else the layout keeps its own paper).
    void setPrinterPaper(const QString& name, const QSizeF& sizeMm);
    void setProgress(Progress progress);
    /// Stops laying out once this many pages are complete (0: no limit); page counts then count
    /// the pages laid out. For a quick look at the first pages of a long report.
    void setPageLimit(int pages);

    /// Opens the pipelines that are closed and lays the report out. Throws ReportError (a
    /// pipeline or field the layout names is missing), ty3::DatabaseError (a query fails) or
    /// ty3::UserCancelled (the progress handler stopped it).
    ReportDocument run();

private:
    ReportLayout m_layout;
    const ReportData& m_data;
    QDateTime m_printTime;
    QString m_printerPaperName;
    QSizeF m_printerPaperSize;
    Progress m_progress;
    int m_pageLimit = 0;
};

} // namespace ty3::report
