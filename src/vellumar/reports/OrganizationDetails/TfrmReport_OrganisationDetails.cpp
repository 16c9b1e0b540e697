// The organisation-details report: each organisation with its addresses.
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"

using namespace ty3::reports;

namespace {

// The title the page prints.
const QString kTitle = QStringLiteral("Organization Details");

DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Organisation Details");
    d.title = kTitle;
    d.pipeline = QStringLiteral("pipOrganizations");
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Organisation"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Phone Number"), QStringLiteral("Phone")),
              valueRow(QStringLiteral("Fax Number"), QStringLiteral("Fax")),
              sideBySide({{QStringLiteral("Service Vendor"), QStringLiteral("ServiceVendor"), true},
                          {QStringLiteral("Sales Vendor"), QStringLiteral("SalesVendor"), true}}),
              textRow(QStringLiteral("Physical Address"), QStringLiteral("PhysicalAddress")),
              textRow(QStringLiteral("Postal Address"), QStringLiteral("PostalAddress"))};
    return d;
}

class TfrmReport_OrganisationDetails final : public TfrmDetailReport {
public:
    TfrmReport_OrganisationDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_OrganisationDetails"),
                           {QStringLiteral("Select * From Organisations")}, design())
    {
        // Saved under "Organisation Details", as before; the preview and the files it writes
        // are named as the page is titled.
        repMain->layout().name = kTitle;
    }
};

ReportPlugin plugin()
{
    return {"OrganizationDetails",
            [] { return createReportWindow<TfrmReport_OrganisationDetails>(); },
            DetailRule,
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(OrganizationDetails, plugin())
