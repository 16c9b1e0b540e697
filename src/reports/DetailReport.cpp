/*
 * Sets up the detail report windows and finishes their main query for a criterion. The constructor
 * gives the main query its SQL, makes the custom-field and hyperlink queries follow the main
 * source's current row, and registers all three with the report by pipeline name. Each rule closes
 * the main query and appends lines to its SQL; only JournalRule opens it again.
 */
#include "reports/DetailReport.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/ReportQueries.h"

using ty3::DataSet;
using ty3::DataSource;

// Each source is built from the query initialised just before it, which works only because the
// header declares every query ahead of its source.
TfrmDetailReport::TfrmDetailReport(const QString& objectName, const QStringList& sqlLines,
                                   const ty3::reports::DetailDesign& design, QObject* parent)
    : TfrmReport(objectName, design.layoutName, parent),
      qryCustom(addQuery(QStringLiteral("qryCustom"), ty3::reports::customFieldsSql())),
      srcCustom(new DataSource(QStringLiteral("srcCustom"), qryCustom, this)),
      qryLinks(addQuery(QStringLiteral("qryLinks"), ty3::reports::hyperlinksSql())),
      srcLinks(new DataSource(QStringLiteral("srcLinks"), qryLinks, this))
{
    qryMain->setSql(sqlLines.join(QLatin1Char('\n')));
    qryCustom->setMasterSource(srcMain);
    qryLinks->setMasterSource(srcMain);
    repMain->setLayout(ty3::reports::detailLayout(design));
    repMain->data().add(design.pipeline, qryMain);
    repMain->data().add(QStringLiteral("pipCustom"), qryCustom);
    repMain->data().add(QStringLiteral("pipLinks"), qryLinks);
}

namespace ty3::reports {

void DetailRule(TfrmReport& window, const QString& criterion)
{
    window.qryMain->close();
    if (!criterion.isEmpty())
        addSqlLine(*window.qryMain, QStringLiteral(" WHERE ") + criterion);
    addSqlLine(*window.qryMain, kRecordOrder);
}

void PartRule(TfrmReport& window, const QString& criterion)
{
    window.qryMain->close();
    addSqlLine(*window.qryMain, criterion.isEmpty() ? QStringLiteral(" WHERE AttachmentID Is Null")
                                                    : QStringLiteral(" WHERE ") + criterion);
    addSqlLine(*window.qryMain, kRecordOrder);
}

void JournalRule(TfrmReport& window, const QString& criterion)
{
    window.qryMain->close();
    // The criterion is joined with AND, so the journal's SQL must already end in a WHERE
    // condition: a criterion X appends " AND X ORDER BY Journal.Description".
    addSqlLine(*window.qryMain, criterion.isEmpty()
                                    ? QStringLiteral(" ORDER BY Journal.Description")
                                    : QStringLiteral(" AND ") + criterion +
                                          QStringLiteral(" ORDER BY Journal.Description"));
    window.qryMain->open();
}

} // namespace ty3::reports
