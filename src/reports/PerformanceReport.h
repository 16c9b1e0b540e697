#pragma once

#include "platform/data/DataSetSupport.h"
#include "reports/ReportLayouts.h"

#include <QSqlDatabase>
#include <QString>

#include <span>

namespace ty3::reports {

/// The layout of a performance report: per record (a vendor, a technician) its description and
/// ID under `idCaption`, and its service statistics: requests, labour hours, costs (in total
/// and per request) and timeliness, shown in `timelinessFormat`.
report::ReportLayout performanceLayout(const QString& layoutName, const QString& title,
                                       HeadingBand band, int passes, const QString& idCaption,
                                       const QString& timelinessFormat);

/// A statistic of the service logs a performance report shows: its column and type.
struct RequestStatistic {
    const char* name;
    FieldType type;
};

/// The columns of `requestStatisticColumns`, in order.
std::span<const RequestStatistic> requestStatistics();

/// The select list of the statistics over the service logs a query reads: the number of
/// requests and their labour hours and costs, in total and per request. The averages keep their
/// fractions on both engines; with no logs the sums and averages are Null.
QString requestStatisticColumns();

/// A statement over the service logs whose `keyColumn` is the parameter ":Key": the number of
/// requests and their labour hours and costs, in total and per request. The averages keep their
/// fractions on both engines; with no logs the sums and averages are Null.
QString requestStatisticsSql(const QString& keyColumn);

/// A statement over the service logs whose `keyColumn` is ":Key" and that have both a promised
/// and a completed date: their number and the average number of days by which they were done
/// before the promised date (negative when late), with the fractions of days on both engines.
QString timelinessSql(const QString& keyColumn, const QSqlDatabase& db);

} // namespace ty3::reports
