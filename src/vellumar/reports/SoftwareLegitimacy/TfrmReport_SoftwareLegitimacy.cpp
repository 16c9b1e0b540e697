// The software legitimacy report: whether each product has licences enough for its
// installations.
#include "platform/data/DataSet.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;
using ty3::DataSet;
using ty3::FieldType;

namespace {

// Builds a list layout on pipMain with a caption and a field for each of the four columns. It is
// never printed as a whole: layout() copies only its Title band, which holds the captions, and its
// Detail band, which holds one row per product, into the family layout.
std::shared_ptr<ty3::report::ReportLayout> products()
{
    return listLayout({QStringLiteral("Products"),
                       QString(),
                       QStringLiteral("pipMain"),
                       {{QStringLiteral("Description"), QStringLiteral("Description"), 0},
                        {QStringLiteral("Licenses"), QStringLiteral("Licenses"), 30},
                        {QStringLiteral("Installations"), QStringLiteral("Installations"), 30},
                        {QStringLiteral("Legitimate"), QStringLiteral("Legitimate"), 30}},
                       {},
                       {}});
}

ty3::report::ReportLayout layout()
{
    using namespace ty3::report;
    ReportLayout l =
        familyLayout(QStringLiteral("Software Legitimacy"), QStringLiteral("Software Legitimacy"),
                     HeadingBand::Title, 1, QStringLiteral("pipMain"));
    // The list's caption row on every page, its rows one per product.
    const auto list = products();
    // The Title band is copied and retagged as a column header so the captions repeat on every
    // page. Both band() results are dereferenced, so products() must keep a Title and a Detail
    // band.
    ReportBand captions = *list->band(BandKind::Title);
    captions.kind = BandKind::ColumnHeader;
    l.bands.insert(1, captions);
    // Inserting before the last band keeps that band last. For example, with a heading and one
    // closing band, the order becomes heading, captions, rows, closing band.
    l.bands.insert(l.bands.size() - 1, *list->band(BandKind::Detail));
    return l;
}

class TfrmReport_SoftwareLegitimacy final : public TfrmReport {
public:
    // The two aggregate queries each give one row per product. Their LEFT JOINs keep products that
    // have no media or no installations. For those products, Sum gives Null and Count gives 0.
    TfrmReport_SoftwareLegitimacy()
        : TfrmReport(QStringLiteral("frmReport_SoftwareLegitimacy"),
                     QStringLiteral("Software Legitimacy")),
          qryLicenses(addQuery(
              QStringLiteral("qryLicenses"),
              QStringLiteral("SELECT SoftwareDetails.ID, Sum(MediaDetails.Licenses) AS Licenses "
                             "FROM (SoftwareDetails LEFT JOIN MediaDetails ON SoftwareDetails.ID "
                             "= MediaDetails.SoftwareID) Group By SoftwareDetails.ID"))),
          qryInstallations(addQuery(
              QStringLiteral("qryInstallations"),
              QStringLiteral("SELECT SoftwareDetails.ID, Count(SoftwareInstallDetails.ID) AS "
                             "Installations FROM SoftwareDetails LEFT JOIN SoftwareInstallDetails "
                             "ON SoftwareDetails.ID = SoftwareInstallDetails.SoftwareID Group By "
                             "SoftwareDetails.ID")))
    {
        qryMain->setSql(QStringLiteral("Select * From SoftwareDetails\nOrder By Description"));
        // Both aggregates are read as integers, which is what qryMainCalcFields compares with
        // toInt().
        qryLicenses->setFieldType(QStringLiteral("Licenses"), FieldType::Integer);
        qryInstallations->setFieldType(QStringLiteral("Installations"), FieldType::Integer);
        // Copies qryLicenses.Licenses into qryMain's Licenses for the row whose ID matches the
        // product's ID. The Installations lookup below works the same way.
        qryMain->addLookupField(QStringLiteral("Licenses"), QStringLiteral("ID"), qryLicenses,
                                QStringLiteral("ID"), QStringLiteral("Licenses"));
        qryMain->addLookupField(QStringLiteral("Installations"), QStringLiteral("ID"),
                                qryInstallations, QStringLiteral("ID"),
                                QStringLiteral("Installations"));
        // Legitimate has no column of its own; the onCalcFields hook sets it on each row.
        qryMain->addCalculatedField(QStringLiteral("Legitimate"), FieldType::Boolean);
        qryMain->hooks().onCalcFields = [](DataSet& row) { qryMainCalcFields(row); };
        repMain->addLookupSource(qryLicenses);
        repMain->addLookupSource(qryInstallations);
        repMain->setLayout(layout());
        repMain->data().add(QStringLiteral("pipMain"), qryMain);
    }

    // Both pointers are set in the initialiser list, so they are ready before the constructor body
    // adds the lookups.
    DataSet* const qryLicenses;
    DataSet* const qryInstallations;

private:
    // Legitimate: nothing installed, or at least as many licences as installations.
    static void qryMainCalcFields(DataSet& row)
    {
        // For example, 3 installations with Null licences gives false, 3 installations with 5
        // licences gives true, and 0 installations gives true whatever the licences are.
        const QVariant installations = row.value(QStringLiteral("Installations"));
        const QVariant licenses = row.value(QStringLiteral("Licenses"));
        const bool legitimate = installations.isNull() || installations.toInt() == 0 ||
                                (!licenses.isNull() && licenses.toInt() >= installations.toInt());
        row.setValue(QStringLiteral("Legitimate"), legitimate);
    }
};

ReportPlugin plugin()
{
    return {"SoftwareLegitimacy",
            [] { return createReportWindow<TfrmReport_SoftwareLegitimacy>(); },
            {},
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(SoftwareLegitimacy, plugin())
