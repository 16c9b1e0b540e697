// The journal-details report: each entry that is not archived, ordered by description, with the
// record it relates to.
#include "platform/data/DataSet.h"
#include "reports/DetailReport.h"
#include "reports/ReportEntry.h"
#include "reports/ReportQueries.h"

#include <QStringList>

using namespace ty3::reports;
using ty3::DataSet;

namespace {

DetailDesign design()
{
    DetailDesign d;
    d.layoutName = QStringLiteral("Journal Details");
    d.title = QStringLiteral("Journal Details");
    d.pipeline = QStringLiteral("pipJournal");
    // Contact and Item are not Journal columns. Contact is the FullName alias from the join in
    // mainSql, and Item is the lookup field the constructor adds.
    d.rows = {valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
              valueRow(QStringLiteral("Description"), QStringLiteral("Description")),
              valueRow(QStringLiteral("Contact"), QStringLiteral("Contact")),
              valueRow(QStringLiteral("Relates To"), QStringLiteral("Item")),
              valueRow(QStringLiteral("Event Date"), QStringLiteral("EventDate"))};
    return d;
}

// The entry procedure adds its line after the empty fourth one.
QStringList mainSql()
{
    // The LEFT JOIN keeps entries with no matching contact, whose Contact is then null. :SQLFalse
    // is a bound parameter, so only rows whose Archive equals it are listed.
    return {
        QStringLiteral("SELECT Journal.ID, Journal.Archive, Journal.ArchiveDate, Journal.System, "
                       "Journal.Template, Journal.Description, Journal.ContactID, "
                       "ContactDetails.FullName AS Contact, Journal.ItemID, Journal.EventDate, "
                       "Journal.Notes"),
        QStringLiteral("FROM (Journal LEFT JOIN ContactDetails ON Journal.ContactID = "
                       "ContactDetails.ID) "),
        QStringLiteral("WHERE Journal.Archive=:SQLFalse"), QString()};
}

class TfrmReport_JournalDetails final : public TfrmDetailReport {
public:
    // qryInventory is initialized after the base, so it exists before the constructor body links
    // it. The Item field resolves ItemID through it, and the same query is also handed to repMain
    // with addLookupSource.
    TfrmReport_JournalDetails()
        : TfrmDetailReport(QStringLiteral("frmReport_JournalDetails"), mainSql(), design()),
          qryInventory(addQuery(QStringLiteral("qryInventory"), inventorySql()))
    {
        // "Relates To": the description of the record the entry names, archived or not.
        qryMain->addLookupField(QStringLiteral("Item"), QStringLiteral("ItemID"), qryInventory);
        repMain->addLookupSource(qryInventory);
    }

    DataSet* const qryInventory;

protected:
    // Only qryMain is returned; its SQL is the one carrying the :SQLFalse placeholder, and
    // qryInventory is left out.
    QList<DataSet*> placeholderQueries() const override { return {qryMain}; }
};

ReportPlugin plugin()
{
    // JournalRule, in place of DetailRule, is what sets this plugin apart from the plain detail
    // reports.
    return {"JournalDetails",
            [] { return createReportWindow<TfrmReport_JournalDetails>(); },
            JournalRule,
            {}};
}

} // namespace

TY3_REPORT_PLUGIN(JournalDetails, plugin())
