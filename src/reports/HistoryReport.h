#pragma once

#include "reports/ReportTemplate.h"

#include <QString>

/// What one service history report lists: its master records and the column of the service
/// logs that names them.
struct HistoryDesign {
    QString objectName; // the window's
    QString title;      // also the name its layout is saved under
    QString masterSql;
    QString keyColumn; // of ServiceDetails
};

/// The base of the six service history windows: every record of one kind (the main query)
/// with the service logs that name it.
class TfrmHistoryReport : public TfrmReport {
    Q_OBJECT
public:
    explicit TfrmHistoryReport(const HistoryDesign& design, QObject* parent = nullptr);

    /// The service logs of the current master record.
    ty3::DataSet* const tblServicing;
};

namespace ty3::reports {

/// The built-in layout of a service history report: per master record its ID and description,
/// then a block per service log.
report::ReportLayout historyLayout(const QString& title);

} // namespace ty3::reports
