// The technician performance report: per technician how many requests they handled, at what
// cost and how punctually, technicians without any too.
#include "api/Dialect.h"
#include "platform/data/DataSet.h"
#include "reports/PerformanceReport.h"
#include "reports/ReportEntry.h"
#include "reports/ReportTemplate.h"

#include <QStringList>

#include <cmath>

using namespace ty3::reports;
using ty3::DataSet;
using ty3::FieldType;

namespace {

// The technicians' columns the report groups by; the password is not among them: no report
// reads it.
QString technicianColumns(const QSqlDatabase& db)
{
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    QStringList columns;
    for (const char* c :
         {"ID", "Description", "Archive", "ArchiveDate", "System", "Template", "OrganisationID",
          "Organisation", "Title", "FirstName", "LastName", "FullName", "WorkPhone", "HomePhone",
          "MobilePhone", "FaxNumber", "USER", "Technician", "Manager"})
        columns.append(QStringLiteral("Technicians.") + d.quoteIdentifier(QString::fromLatin1(c)));
    return columns.join(QStringLiteral(", "));
}

QString mainSql(const QSqlDatabase& db)
{
    const QString columns = technicianColumns(db);
    // The averages keep their fractions; a technician without logs is listed with none (the
    // right join) and does not divide by zero. Ordered by the technician as the groups come.
    return QStringLiteral("SELECT %1, %2 FROM ServiceDetails RIGHT OUTER JOIN Technicians ON "
                          "ServiceDetails.TechnicianID = Technicians.ID GROUP BY %2 ORDER BY "
                          "Technicians.ID")
        .arg(requestStatisticColumns(), columns);
}

class TfrmReport_TechnicianPerformance final : public TfrmReport {
public:
    TfrmReport_TechnicianPerformance()
        : TfrmReport(QStringLiteral("frmReport_TechnicianPerformance"),
                     QStringLiteral("Technician Performance")),
          qryAction(addQuery(QStringLiteral("qryAction"), QString()))
    {
        qryMain->setSql(mainSql(qryMain->database()));
        for (const RequestStatistic& s : requestStatistics())
            qryMain->setFieldType(QString::fromLatin1(s.name), s.type);
        qryMain->addCalculatedField(QStringLiteral("Timeliness"), FieldType::Integer);
        qryAction->setSql(timelinessSql(QStringLiteral("TechnicianID"), qryAction->database()));
        qryAction->setFieldType(QStringLiteral("Timeliness"), FieldType::Double);
        qryMain->hooks().onCalcFields = [this](DataSet& row) { qryMainCalcFields(row); };
        repMain->setLayout(performanceLayout(
            QStringLiteral("Technician Performance"), QStringLiteral("Technician Performance"),
            HeadingBand::Header, 2, QStringLiteral("Technician ID"), QStringLiteral("0")));
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }

    DataSet* const qryAction;

private:
    // Timeliness in whole days: the average rounded, Null without logs that have both dates.
    void qryMainCalcFields(DataSet& row)
    {
        qryAction->setParam(QStringLiteral("Key"), row.value(QStringLiteral("ID")));
        qryAction->open();
        const QVariant days = qryAction->value(QStringLiteral("Timeliness"));
        qryAction->close();
        row.setValue(QStringLiteral("Timeliness"),
                     days.isNull() ? QVariant() : QVariant(int(std::nearbyint(days.toDouble()))));
    }
};

ReportPlugin plugin()
{
    return {"TechnicianPerformance",
            [] { return createReportWindow<TfrmReport_TechnicianPerformance>(); },
            {},
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(TechnicianPerformance, plugin())
