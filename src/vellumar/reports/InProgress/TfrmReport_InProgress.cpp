// The work-in-progress report: the service logs that are not closed, the tasks that are not
// closed and have started, and the current alarms; the user picks the sections first.
#include "api/AlarmProcedures.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportEntry.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportQueries.h"
#include "reports/ReportTemplate.h"

#include <QCheckBox>
#include <QDateTime>

#include <memory>

using namespace ty3::reports;
using namespace ty3::reports::build;
using ty3::DataSet;
using ty3::DataSource;
using ty3::report::BandKind;
using ty3::report::ElementKind;
using ty3::report::ReportBand;
using ty3::report::ReportLayout;

namespace {

// The band is 9 high: the section's name sits in bold 11-point type, with a rule at 7.5.
ReportBand sectionHeading(const QString& name)
{
    return {BandKind::Title,
            9,
            true,
            {},
            {label(QStringLiteral("lbl") + name, QRectF(0, 1.5, 100, 5), name, arial(11, true)),
             line(QStringLiteral("lin") + name, QRectF(0, 7.5, kPrintableWidth, 0), Qt::darkGray)}};
}

// A section of records printed as their detail reports print them.
std::shared_ptr<ReportLayout> recordSection(const QString& name, const QString& pipeline,
                                            const QList<DetailRow>& rows, const QString& prefix)
{
    // The detail pipelines are named from the section's pipeline; for example, pipService gives
    // pipServiceCustom and pipServiceLinks. These names must match the ones the constructor gives
    // the detail queries.
    DetailDesign d;
    d.pipeline = pipeline;
    d.rows = rows;
    d.customPipeline = pipeline + QStringLiteral("Custom");
    d.linksPipeline = pipeline + QStringLiteral("Links");
    // Each section passes its own prefix, svc or tsk, so the two sections built by detailBand get
    // different prefixes.
    d.idPrefix = prefix;
    auto section = std::make_shared<ReportLayout>();
    section->name = name;
    section->pipeline = pipeline;
    // The heading band comes first, then the detail band built from the rows.
    section->bands = {sectionHeading(name), detailBand(d)};
    return section;
}

std::shared_ptr<ReportLayout> alarmSection()
{
    // These are the same column edges as the alarms report, but the rows are 4.5 high with fields
    // 0.3 from the top. The item field is 150 - 60 - 2 = 88 wide.
    constexpr double kItem = 60;
    constexpr double kReminder = 150;
    auto section = std::make_shared<ReportLayout>();
    section->name = QStringLiteral("Alarms");
    section->pipeline = QStringLiteral("pipAlarms");
    // The captions' band is there for the designer, hidden as built.
    ReportBand captions{BandKind::ColumnHeader,
                        5,
                        false,
                        {},
                        {label(QStringLiteral("lblAlarmType"), QRectF(0, 0.5, 55, 4),
                               QStringLiteral("Alarm Type"), arial(8, true)),
                         label(QStringLiteral("lblAlarmItem"), QRectF(kItem, 0.5, 85, 4),
                               QStringLiteral("Description"), arial(8, true)),
                         label(QStringLiteral("lblReminder"), QRectF(kReminder, 0.5, 50, 4),
                               QStringLiteral("Reminder"), arial(8, true))}};
    ReportBand alarm{
        BandKind::Detail,
        4.5,
        true,
        {},
        {field(ElementKind::Field, QStringLiteral("fldTypeDescription"), QRectF(0, 0.3, 58, 4),
               QStringLiteral("TypeDescription"), arial(8), true),
         field(ElementKind::Field, QStringLiteral("fldItem"),
               QRectF(kItem, 0.3, kReminder - kItem - 2, 4), QStringLiteral("Item"), arial(8),
               true),
         field(ElementKind::Field, QStringLiteral("fldRemindMe"),
               QRectF(kReminder, 0.3, kPrintableWidth - kReminder, 4), QStringLiteral("RemindMe"),
               arial(8), false, QStringLiteral("d-mmm-yy h:nn AM/PM"))}};
    // The section holds three bands: the heading, the hidden captions and one alarm row per
    // record.
    section->bands = {sectionHeading(QStringLiteral("Alarms")), captions, alarm};
    return section;
}

ReportLayout layout()
{
    ReportLayout l =
        familyLayout(QStringLiteral("Work In Progress"), QStringLiteral("Work In Progress"),
                     HeadingBand::Header, 1, QString());
    // The report has no pipeline: its one band holds the three sections, each below the other.
    ReportBand body{BandKind::Detail, 16, true, {}, {}};
    // The sections start at 1, 6 and 11, each 5 below the last, inside a band 16 high.
    body.elements = {
        subReport(QStringLiteral("subServicing"), QRectF(0, 1, kPrintableWidth, 4),
                  recordSection(QStringLiteral("Servicing"), QStringLiteral("pipService"),
                                serviceRows(), QStringLiteral("svc"))),
        subReport(QStringLiteral("subTasks"), QRectF(0, 6, kPrintableWidth, 4),
                  recordSection(QStringLiteral("Tasks"), QStringLiteral("pipTasks"), taskRows(),
                                QStringLiteral("tsk"))),
        subReport(QStringLiteral("subAlarms"), QRectF(0, 11, kPrintableWidth, 4), alarmSection())};
    // Each section is positioned relative to the one above it, so tasks follow servicing and
    // alarms follow tasks.
    body.elements[1].shiftRelativeTo = QStringLiteral("subServicing");
    body.elements[2].shiftRelativeTo = QStringLiteral("subTasks");
    // The body band goes just before the family layout's last band.
    l.bands.insert(l.bands.size() - 1, body);
    return l;
}

/// Which sections the user asked for.
struct Sections {
    // All three flags stay false until the dialog callback fills them in.
    bool servicing = false;
    bool tasks = false;
    bool alarms = false;
};

class TfrmReport_InProgress final : public TfrmReport {
public:
    // The service and task queries each get a data source, and the sources are the masters of
    // their custom-field and link detail queries. Those detail queries feed the pipelines that
    // recordSection names.
    TfrmReport_InProgress()
        : TfrmReport(QStringLiteral("frmReport_InProgress"), QStringLiteral("Work In Progress")),
          qryService(addQuery(
              QStringLiteral("qryService"),
              QStringLiteral(
                  "Select * From ServiceDetails Where ( Closed=:SQLFalse ) And 1=:ShowThese"))),
          srcService(new DataSource(QStringLiteral("srcService"), qryService, this)),
          qryTasks(addQuery(QStringLiteral("qryTasks"),
                            QStringLiteral("Select * From TaskDetails Where ( Closed=:SQLFalse )\n"
                                           "And (ActivationDate Is Null Or ActivationDate <= "
                                           ":SQLNow)\nAnd 1=:ShowThese"))),
          srcTasks(new DataSource(QStringLiteral("srcTasks"), qryTasks, this)),
          qryAlarms(addQuery(QStringLiteral("qryAlarms"),
                             QStringLiteral("Select * From Alarms Where 1=:ShowThese And ") +
                                 ty3::alarms::shownCondition())),
          // The descriptions of archived records too: an alarm may outlive its record.
          qryInventory(addQuery(QStringLiteral("qryInventory"), inventorySql())),
          qryServiceCustom(addDetailQuery(QStringLiteral("qryServiceCustom"), customFieldsSql(),
                                          QStringLiteral("pipServiceCustom"), srcService)),
          qryServiceLinks(addDetailQuery(QStringLiteral("qryServiceLinks"), hyperlinksSql(),
                                         QStringLiteral("pipServiceLinks"), srcService)),
          qryTasksCustom(addDetailQuery(QStringLiteral("qryTasksCustom"), customFieldsSql(),
                                        QStringLiteral("pipTasksCustom"), srcTasks)),
          qryTasksLinks(addDetailQuery(QStringLiteral("qryTasksLinks"), hyperlinksSql(),
                                       QStringLiteral("pipTasksLinks"), srcTasks))
    {
        // Each main query gets the record order appended and ShowThese set to 1, so every section
        // shows until Prepare sets otherwise.
        for (DataSet* q : {qryService, qryTasks, qryAlarms}) {
            addSqlLine(*q, kRecordOrder);
            q->setParam(QStringLiteral("ShowThese"), 1);
        }
        // The alarm fields are added to qryAlarms with the inventory query, which is also
        // registered as the report's lookup source, as in the alarms report.
        addAlarmFields(*qryAlarms, qryInventory);
        repMain->addLookupSource(qryInventory);
        repMain->setLayout(layout());
        repMain->data().add(QStringLiteral("pipService"), qryService);
        repMain->data().add(QStringLiteral("pipTasks"), qryTasks);
        repMain->data().add(QStringLiteral("pipAlarms"), qryAlarms);
    }

    /// The tasks started by now; a section not asked for has no rows.
    void Prepare(const Sections& sections)
    {
        // SQLNow is set on each prepare, so the task filter compares activation dates with the
        // moment of the run. Tasks with no activation date pass the filter whatever the time.
        qryTasks->setParam(QStringLiteral("SQLNow"), QDateTime::currentDateTime());
        // A section that is not picked gets ShowThese 0, which makes 1=0 false, so its query
        // returns no rows without any change to its SQL. For example, tasks alone give service 0,
        // tasks 1 and alarms 0.
        qryService->setParam(QStringLiteral("ShowThese"), sections.servicing ? 1 : 0);
        qryTasks->setParam(QStringLiteral("ShowThese"), sections.tasks ? 1 : 0);
        qryAlarms->setParam(QStringLiteral("ShowThese"), sections.alarms ? 1 : 0);
    }

    DataSet* const qryService;
    // The master of qryServiceCustom and qryServiceLinks.
    DataSource* const srcService;
    DataSet* const qryTasks;
    // The master of qryTasksCustom and qryTasksLinks.
    DataSource* const srcTasks;
    DataSet* const qryAlarms;
    // The inventory query is given to addAlarmFields with qryAlarms and registered as the report's
    // lookup source.
    DataSet* const qryInventory;
    DataSet* const qryServiceCustom;
    DataSet* const qryServiceLinks;
    DataSet* const qryTasksCustom;
    DataSet* const qryTasksLinks;
};

ReportPlugin plugin()
{
    // One Sections object is shared by both callbacks: the dialog callback writes it and the
    // prepare callback reads it. The dialog must run first for the choice to reach the queries.
    auto sections = std::make_shared<Sections>();
    return {"InProgress", [] { return createReportWindow<TfrmReport_InProgress>(); },
            [sections](TfrmReport& window, const QString&) {
                // The downcast assumes the window was made by this plugin's factory.
                static_cast<TfrmReport_InProgress&>(window).Prepare(*sections);
            },
            [sections] {
                TdlgInProgress dialog;
                dialog.exec();
                // When the dialog's result is 2, the callback returns false and the sections keep
                // their last values.
                if (dialog.Result() == 2)
                    return false;
                sections->servicing = dialog.chkServicing->isChecked();
                sections->tasks = dialog.chkTasks->isChecked();
                sections->alarms = dialog.chkAlarms->isChecked();
                return true;
            }};
}

} // namespace

TY3_REPORT_PLUGIN(InProgress, plugin())
