// The individual-details report (titled "Contact Details"): each individual field by field.
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"
#include "reports/ReportQueries.h"

using namespace ty3::reports;

namespace {

DetailDesign design()
{
    // layoutName and title differ here: the layout is stored as "Individual Details" while the
    // page prints "Contact Details".
    DetailDesign d;
    d.layoutName = QStringLiteral("Individual Details");
    d.title = QStringLiteral("Contact Details");
    d.pipeline = QStringLiteral("pipIndividuals");
    // Each valueRow pairs the printed caption with the column it reads, so captions can differ
    // from column names: "First Name" reads FirstName and "Fax" reads FaxNumber. The last row,
    // built by sideBySide, puts Manager, Technician and User on one line instead of three.
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Description"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Organisation"), QStringLiteral("Organisation")),
              valueRow(QStringLiteral("Title"), QStringLiteral("Title")),
              valueRow(QStringLiteral("First Name"), QStringLiteral("FirstName")),
              valueRow(QStringLiteral("Last Name"), QStringLiteral("LastName")),
              valueRow(QStringLiteral("Work Phone"), QStringLiteral("WorkPhone")),
              valueRow(QStringLiteral("Home Phone"), QStringLiteral("HomePhone")),
              valueRow(QStringLiteral("Mobile Phone"), QStringLiteral("MobilePhone")),
              valueRow(QStringLiteral("Fax"), QStringLiteral("FaxNumber")),
              sideBySide({{QStringLiteral("Manager"), QStringLiteral("Manager"), true},
                          {QStringLiteral("Technician"), QStringLiteral("Technician"), true},
                          {QStringLiteral("User"), QStringLiteral("User"), true}})};
    return d;
}

class TfrmReport_IndividualDetails final : public TfrmDetailReport {
public:
    // The main query is built by selectWithoutPassword over the ContactDetails view and the report
    // database. The other detail reports in this document pass a literal "Select * From" string
    // instead.
    TfrmReport_IndividualDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_IndividualDetails"),
                           {selectWithoutPassword(QStringLiteral("ContactDetails"),
                                                  TfrmReport::reportDatabase())},
                           design())
    {}
};

ReportPlugin plugin()
{
    // Registered under "IndividualDetails" with DetailRule; the factory lambda builds a new report
    // window on each call.
    return {"IndividualDetails",
            [] { return createReportWindow<TfrmReport_IndividualDetails>(); },
            DetailRule,
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(IndividualDetails, plugin())
