#pragma once

#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"

#include <QStringList>

/// The base of the ten detail report windows: the main query over one kind of record, and the
/// record's custom fields and hyperlinks as detail queries of it. A subclass adds the lists of
/// sub-items its records have.
class TfrmDetailReport : public TfrmReport {
    Q_OBJECT
public:
    ty3::DataSet* const qryCustom;
    ty3::DataSource* const srcCustom;
    ty3::DataSet* const qryLinks;
    ty3::DataSource* const srcLinks;

protected:
    /// `sqlLines`: the main query, line by line; the layout's pipeline is the main query.
    TfrmDetailReport(const QString& objectName, const QStringList& sqlLines,
                     const ty3::reports::DetailDesign& design, QObject* parent = nullptr);
};

namespace ty3::reports {

/// The criterion rules of the entry procedure (step 7), each on the main query:
/// a condition of its own when one is given, the records in the order they were made (the
/// detail rule);
void DetailRule(TfrmReport& window, const QString& criterion);
/// as the detail rule, but only parts not installed in a machine when none is given;
void PartRule(TfrmReport& window, const QString& criterion);
/// added to the journal's own condition, ordered by description, and the query opened.
void JournalRule(TfrmReport& window, const QString& criterion);

} // namespace ty3::reports
