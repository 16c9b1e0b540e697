// The contact list: every organisation with its phone, fax and individuals, then the
// individuals who belong to no organisation.
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportQueries.h"
#include "reports/ReportTemplate.h"

#include <QStringList>

using namespace ty3::reports;
using namespace ty3::reports::build;
using ty3::DataSet;
using ty3::report::BandKind;
using ty3::report::ElementKind;
using ty3::report::ReportBand;
using ty3::report::ReportElement;
using ty3::report::ReportLayout;

namespace {

// Column positions: name, phone, fax, contact, contact title.
constexpr double kLeft[] = {0, 57, 87, 117, 162};
// The right edge of the last column is the full printable width.
constexpr double kRight = kPrintableWidth;

QRectF column(int i, double top = 0.3)
{
    const double right = i + 1 < int(std::size(kLeft)) ? kLeft[i + 1] - 2 : kRight;
    return QRectF(kLeft[i], top, right - kLeft[i], 4);
}

// A heading with column captions under it, and a rule.
ReportBand headingBand(const QString& name, const QString& heading, const QStringList& captions,
                       const QList<int>& columns)
{
    // The band is 11 high: the heading sits at 0.5, the captions at 5.8 and the rule at 10.3.
    ReportBand b{BandKind::Title, 11, true, {}, {}};
    b.elements.append(
        label(QStringLiteral("lbl") + name, QRectF(0, 0.5, 100, 4.5), heading, arial(10, true)));
    // Captions and columns are paired by index, so the column list needs at least as many entries
    // as there are captions. Each caption is named lbl + name + its index, for example
    // lblIndividuals2 for Fax.
    for (int i = 0; i < captions.size(); ++i)
        b.elements.append(label(QStringLiteral("lbl") + name + QString::number(i),
                                column(columns.at(i), 5.8), captions.at(i), arial(8, true)));
    b.elements.append(
        line(QStringLiteral("lin") + name, QRectF(0, 10.3, kPrintableWidth, 0), Qt::darkGray));
    return b;
}

ReportElement value(const QString& id, int col, const QString& name, bool bold = false)
{
    // Every value prints in 8-point Arial, in bold only when asked, which the organisation name
    // is.
    return field(ElementKind::Field, id, column(col), name, arial(8, bold), true);
}

ReportLayout layout()
{
    ReportLayout l = familyLayout(QStringLiteral("Contact List"), QStringLiteral("Contact List"),
                                  HeadingBand::Header, 1, QString());

    // The nested list of one organisation's individuals, fed by pipOrgIndividuals, the detail
    // table that the constructor links by OrganisationID.
    auto people = std::make_shared<ReportLayout>();
    people->name = QStringLiteral("OrgIndividuals");
    people->pipeline = QStringLiteral("pipOrgIndividuals");
    // The contact fields come first in the list but sit in columns 3 and 4. Phone and fax go under
    // the organisation's columns 1 and 2.
    people->bands = {{BandKind::Detail,
                      4.5,
                      true,
                      {},
                      {value(QStringLiteral("fldContact"), 3, QStringLiteral("Description")),
                       value(QStringLiteral("fldContactTitle"), 4, QStringLiteral("Title")),
                       value(QStringLiteral("fldContactPhone"), 1, QStringLiteral("WorkPhone")),
                       value(QStringLiteral("fldContactFax"), 2, QStringLiteral("FaxNumber"))}}};

    auto organisations = std::make_shared<ReportLayout>();
    organisations->name = QStringLiteral("Organizations");
    organisations->pipeline = QStringLiteral("pipMain");
    // The band is 9.5 high: the organisation's row sits at 0.3 and its individuals' subreport at
    // 4.8.
    ReportBand organisation{BandKind::Detail, 9.5, true, {}, {}};
    organisation.elements = {
        value(QStringLiteral("fldDescription"), 0, QStringLiteral("Description"), true),
        value(QStringLiteral("fldPhone"), 1, QStringLiteral("Phone")),
        value(QStringLiteral("fldFax"), 2, QStringLiteral("Fax")),
        subReport(QStringLiteral("subOrgIndividuals"), QRectF(0, 4.8, kPrintableWidth, 4), people)};
    // This positions the subreport relative to fldDescription, the bold name field above it.
    organisation.elements.last().shiftRelativeTo = QStringLiteral("fldDescription");
    organisations->bands = {
        headingBand(QStringLiteral("Organizations"), QStringLiteral("Organizations"),
                    {QStringLiteral("Description"), QStringLiteral("Phone"), QStringLiteral("Fax"),
                     QStringLiteral("Contact"), QStringLiteral("Contact Title")},
                    {0, 1, 2, 3, 4}),
        organisation};

    auto individuals = std::make_shared<ReportLayout>();
    individuals->name = QStringLiteral("Individuals");
    individuals->pipeline = QStringLiteral("pipIndividuals");
    // The individuals without an organisation use the same columns, but with no contact column.
    // The title field spans from column 3's left to the right edge, merging columns 3 and 4.
    individuals->bands = {headingBand(QStringLiteral("Individuals"), QStringLiteral("Individuals"),
                                      {QStringLiteral("Name"), QStringLiteral("Phone"),
                                       QStringLiteral("Fax"), QStringLiteral("Title")},
                                      {0, 1, 2, 3}),
                          {BandKind::Detail,
                           4.5,
                           true,
                           {},
                           {value(QStringLiteral("fldName"), 0, QStringLiteral("Description")),
                            value(QStringLiteral("fldWorkPhone"), 1, QStringLiteral("WorkPhone")),
                            value(QStringLiteral("fldFaxNumber"), 2, QStringLiteral("FaxNumber")),
                            field(ElementKind::Field, QStringLiteral("fldTitle"),
                                  QRectF(kLeft[3], 0.3, kRight - kLeft[3], 4),
                                  QStringLiteral("Title"), arial(8), true)}}};

    // The report itself has no pipeline: its one band holds the two lists.
    ReportBand body{BandKind::Detail, 12, true, {}, {}};
    // The organisations' list starts at 1 and the individuals' list at 7, below it.
    body.elements = {
        subReport(QStringLiteral("subOrganizations"), QRectF(0, 1, kPrintableWidth, 4),
                  organisations),
        subReport(QStringLiteral("subIndividuals"), QRectF(0, 7, kPrintableWidth, 4), individuals)};
    // subIndividuals is positioned relative to subOrganizations, the list printed above it.
    body.elements.last().shiftRelativeTo = QStringLiteral("subOrganizations");
    // The body band is inserted just before the family layout's last band.
    l.bands.insert(l.bands.size() - 1, body);
    return l;
}

class TfrmReport_ContactList final : public TfrmReport {
public:
    TfrmReport_ContactList()
        : TfrmReport(QStringLiteral("frmReport_ContactList"), QStringLiteral("Contact List")),
          tblOrgIndividuals(addDetailTable(
              QStringLiteral("tblOrgIndividuals"), QStringLiteral("ContactDetails"),
              QStringLiteral("OrganisationID"), QStringLiteral("pipOrgIndividuals"), nullptr,
              // Every column of the individuals but the password, which no report reads.
              columnsWithoutPassword(QStringLiteral("ContactDetails"), reportDatabase()))),
          qryIndividuals(addQuery(
              QStringLiteral("qryIndividuals"),
              QStringLiteral("Select Description,OrganisationID,WorkPhone,FaxNumber, Title From "
                             "ContactDetails Where (OrganisationID Is Null) Order by Description")))
    {
        // The organisations are sorted by name. Here pipMain feeds the organisations' subreport
        // rather than the report itself, which has no pipeline of its own.
        qryMain->setSql(QStringLiteral(
            "Select ID,Description,Phone,Fax From OrganisationDetails Order by Description"));
        repMain->setLayout(layout());
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
        repMain->data().add(QStringLiteral("pipIndividuals"), qryIndividuals);
    }

    DataSet* const tblOrgIndividuals;
    DataSet* const qryIndividuals;
};

ReportPlugin plugin()
{
    return {"ContactList", [] { return createReportWindow<TfrmReport_ContactList>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(ContactList, plugin())
