// The alarms report: the current alarms with a readable type and the record each is about.
#include "api/AlarmProcedures.h"
#include "platform/data/DataSet.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportQueries.h"
#include "reports/ReportTemplate.h"

using namespace ty3::reports;
using namespace ty3::reports::build;
using ty3::DataSet;
using ty3::report::BandKind;
using ty3::report::ElementKind;
using ty3::report::ReportBand;
using ty3::report::ReportLayout;

namespace {

// Columns: type, description, reminder.
constexpr double kDescription = 60;
// These are the left edges of the description and reminder columns. Each detail field stops 2
// short of the next column's edge; for example, the item field is 150 - 60 - 2 = 88 wide.
constexpr double kReminder = 150;

ReportLayout layout()
{
    // The family's shared layout is bound to the pipAlarms pipeline, which the constructor
    // registers under the same name.
    ReportLayout l = familyLayout(QStringLiteral("Alarms"), QStringLiteral("Alarms"),
                                  HeadingBand::Title, 1, QStringLiteral("pipAlarms"));
    ReportBand captions{
        BandKind::ColumnHeader,
        7,
        true,
        {},
        {label(QStringLiteral("lblAlarmType"), QRectF(0, 1, 55, 4.5), QStringLiteral("Alarm Type"),
               arial(9, true)),
         label(QStringLiteral("lblDescription"), QRectF(kDescription, 1, 85, 4.5),
               QStringLiteral("Description"), arial(9, true)),
         label(QStringLiteral("lblReminder"), QRectF(kReminder, 1, 53, 4.5),
               QStringLiteral("Reminder"), arial(9, true)),
         line(QStringLiteral("linCaptions"), QRectF(0, 6, kPrintableWidth, 0), Qt::darkGray)}};
    ReportBand alarm{
        BandKind::Detail,
        5,
        true,
        {},
        {field(ElementKind::Field, QStringLiteral("fldTypeDescription"), QRectF(0, 0.5, 58, 4),
               QStringLiteral("TypeDescription"), arial(8), true),
         field(ElementKind::Field, QStringLiteral("fldItem"),
               QRectF(kDescription, 0.5, kReminder - kDescription - 2, 4), QStringLiteral("Item"),
               arial(8), true),
         field(ElementKind::Field, QStringLiteral("fldRemindMe"),
               QRectF(kReminder, 0.5, kPrintableWidth - kReminder, 4), QStringLiteral("RemindMe"),
               arial(8), false, QStringLiteral("d-mmm-yy h:nn AM/PM"))}};
    // The captions go at index 1, right after the family layout's first band.
    l.bands.insert(1, captions);
    // The size is taken after the captions were inserted, so the detail band lands just before the
    // last band, and both added bands sit between the family's first and last bands.
    l.bands.insert(l.bands.size() - 1, alarm);
    return l;
}

class TfrmReport_Alarms final : public TfrmReport {
public:
    TfrmReport_Alarms()
        : TfrmReport(QStringLiteral("frmReport_Alarms"), QStringLiteral("Alarms")),
          // The descriptions of archived records too: an alarm may outlive its record.
          qryInventory(addQuery(QStringLiteral("qryInventory"), inventorySql()))
    {
        // The inventory query is registered with the report as a lookup source, and the same query
        // is handed to addAlarmFields below.
        repMain->addLookupSource(qryInventory);
        // Not the alarms a user removed while their cause holds.
        qryMain->setSql(QStringLiteral("Select * From Alarms Where ") +
                        ty3::alarms::shownCondition() + kRecordOrder);
        // The alarm fields are added to the main query, which holds every column of the shown
        // alarms in record order.
        addAlarmFields(*qryMain, qryInventory);
        repMain->setLayout(layout());
        // The name must match the pipeline given to familyLayout, because that name is what ties
        // the layout's bands to qryMain.
        repMain->data().add(QStringLiteral("pipAlarms"), qryMain);
    }

    DataSet* const qryInventory;
};

ReportPlugin plugin()
{
    // The empty third and fourth members mean no per-run preparation and no dialog before the run,
    // unlike the reports that ask which kinds or sections to print.
    return {"Alarms", [] { return createReportWindow<TfrmReport_Alarms>(); }, {}, {}};
}

} // namespace

TY3_REPORT_PLUGIN(Alarms, plugin())
