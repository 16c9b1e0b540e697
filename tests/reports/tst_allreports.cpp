// All 29 report plug-ins as the programs run them, over one inventory per engine: the preview
// opens (the parameter dialogs answered with every box checked), the printed text holds the
// title, "Page 1 of N" and the inventory's values in their display formats, no report selects
// or prints a password, and the same inventory gives the same text on both engines. Each plug-in
// exports its entry alone.
#include "Activity.h"
#include "ReportHost.h"
#include "api/DataSetSchemaSupport.h"
#include "api/ModalDriver.h"
#include "api/ReportPluginEntry.h"
#include "platform/report/ReportPreview.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QLocale>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QTest>

#include <sqlite3.h>

using reporttest::connectionNames;
using reporttest::Host;
using reporttest::Inventory;
using ty3test::ModalDriver;

namespace {

using Lines = QList<QStringList>;

// Describes one plug-in as the tests call it. Its name also forms the library file VR3_<name>.so,
// the entry symbol TY3_Report_<name> and the connection name VR3_<name>.adoMain checked during the
// preview.
struct Report {
    const char* name;
    // The document the preview shows: the layout's name, or for the organisations the page's
    // title (the layout is saved as "Organisation Details"); empty for the skeletons.
    const char* document;
    const char* dialog; // the parameter dialog's object name, if any
    // Whether the plug-in holds a connection of its own while the preview is up. When false, the
    // connections seen during the preview must equal those from before the call.
    bool ownConnection;
};

// One entry per plug-in. everyReport_data and exportsOnlyItsEntry_data both build their rows from
// this list in this order.
const Report kReports[] = {
    {"InProgress", "Work In Progress", "dlgInProgress", true},
    {"MachineDetails", "Machine Details", nullptr, true},
    {"VendorPerformance", "Vendor Performance", nullptr, true},
    {"SoftwareDetails", "Software Details", nullptr, true},
    {"MachineHistory", "Machine Service History", nullptr, true},
    {"OrganizationHistory", "Vendor Service History", nullptr, true},
    {"TechnicianHistory", "Technician Service History", nullptr, true},
    {"PartHistory", "Part Service History", nullptr, true},
    {"SoftwareHistory", "Software Service History", nullptr, true},
    {"ServiceDetails", "Service Details", nullptr, true},
    {"NetworkHistory", "Network Service History", nullptr, true},
    {"TechnicianPerformance", "Technician Performance", nullptr, true},
    {"PartDetails", "Part Details", nullptr, true},
    {"Barcodes", "Barcodes", "dlgBarcodes", true},
    {"OrganizationDetails", "Organization Details", nullptr, true},
    {"MiscellanyDetails", "Miscellany Details", nullptr, true},
    {"Alarms", "Alarms", nullptr, true},
    {"MachineSummary", "Machine Summary", nullptr, true},
    {"ContactList", "Contact List", nullptr, true},
    {"IndividualDetails", "Individual Details", nullptr, true},
    {"TaskDetails", "Task Details", nullptr, true},
    {"SoftwareSummary", "Software Summary", nullptr, true},
    {"NetworkDetails", "Network Details", nullptr, true},
    {"JournalDetails", "Journal Details", nullptr, true},
    {"NetworkSummary", "Network Summary", nullptr, true},
    {"SoftwareLegitimacy", "Software Legitimacy", nullptr, true},
    {"VendorComparison", "", nullptr, true},
    {"TotalCostOfOwnership", "Total Cost of Ownership", "dlgTotalCostOfOwnership", false},
    {"BrandComparison", "", nullptr, false},
};

// A linear search by exact name that returns nullptr when no entry matches. everyReport
// dereferences the result, so its report names must come from kReports.
const Report* findReport(const QString& name)
{
    for (const Report& r : kReports) {
        if (name == QLatin1String(r.name))
            return &r;
    }
    return nullptr;
}

// A log as the history reports print it: two columns of captions and values.
Lines historyLog(const Inventory& inv, const char* log)
{
    // The service log made in makeInventory: serviced 10 Jan 2024, promised for the 12th,
    // completed and delivered on the 11th, 1.5 hours, $80.00 estimated and $95.25 actual. Dates
    // are in the dd-MMM-yy form.
    if (QLatin1String(log) == QLatin1String("service"))
        return {{"ID", inv.idText("service"), "Service Date", "10-Jan-24"},
                {"Description", "Replace fan", "Date Promised", "12-Jan-24"},
                {"Task", "Fix noise", "Date Completed", "11-Jan-24"},
                {"Network", "Office LAN", "Date Delivered", "11-Jan-24"},
                {"Machine", "Workstation Alpha", "Labor Hours", "1.5"},
                {"Part", "Case Fan", "Estimated Cost", "$80.00"},
                {"Software", "Office Suite 2021", "Actual Cost", "$95.25"},
                {"Vendor", "Acme Supplies", "Closed"},
                {"Technician", "Bert Jones"}};
    // The swap log has no task and no software, so the Task and Software captions are directly
    // followed by the next caption on the same line.
    if (QLatin1String(log) == QLatin1String("swap"))
        return {{"ID", inv.idText("swap"), "Service Date", "01-Feb-24"},
                {"Description", "Swap disk", "Date Promised", "05-Feb-24"},
                {"Task", "Date Completed", "04-Feb-24"},
                {"Network", "Guest Wi-Fi", "Date Delivered"},
                {"Machine", "Workstation Beta", "Labor Hours", "2"},
                {"Part", "Spare Disk", "Estimated Cost", "$150.00"},
                {"Software", "Actual Cost", "$120.50"},
                {"Vendor", "FixIt Ltd", "Closed"},
                {"Technician", "Carla Diaz"}};
    // Any other name gives the patch log, whose ID line has no service date and which has no
    // Network, Machine or Part rows.
    return {{"ID", inv.idText("patch")},
            {"Description", "Patch editor", "Date Promised", "10-Mar-24"},
            {"Task", "Date Completed", "08-Mar-24"},
            {"Software", "Text Editor", "Actual Cost", "$60.00"},
            {"Vendor", "FixIt Ltd", "Closed"},
            {"Technician", "Carla Diaz"}};
}

// The statistics of a performance report: requests, hours and costs, timeliness.
Lines statistics(const char* requests, const char* hours, const char* avgHours,
                 const char* timeliness, const char* estimated, const char* actual,
                 const char* avgEstimated, const char* avgActual)
{
    // Builds one printed row of two captions, each followed by its value only when that value is a
    // non-empty C string. An empty value expects the caption with nothing printed after it.
    const auto row = [](const char* caption, const char* value, const char* caption2,
                        const char* value2) {
        QStringList parts{QString::fromLatin1(caption)};
        if (*value)
            parts << QString::fromLatin1(value);
        parts << QString::fromLatin1(caption2);
        if (*value2)
            parts << QString::fromLatin1(value2);
        return parts;
    };
    // Four rows pair the request and hour figures on the left with cost figures on the right. For
    // example, requests "1" and estimated "$80.00" expect the line to hold Total Requests 1 Total
    // Estimated Cost $80.00 in that order.
    return {row("Total Requests", requests, "Total Estimated Cost", estimated),
            row("Total Labor Hours", hours, "Total Actual Cost", actual),
            row("Avg Labor Hours", avgHours, "Avg Estimated Cost", avgEstimated),
            row("Timeliness (days)", timeliness, "Avg Actual Cost", avgActual)};
}

// Everything one report's printed text is checked against in everyReport.
struct Expected {
    // Lines that must appear in order, each one holding its phrases in order, as checkLines tests
    // them.
    Lines lines;
    // Texts that must not appear anywhere. The password fragments are added to this list for every
    // report.
    QStringList absent;
    QStringList patterns = {}; // lines that must be there, as regular expressions
};

// Picks the expectations by report name. IDs come from inv through idText, so the expected text
// follows whatever IDs this engine's database handed out.
Expected expected(const QString& report, const Inventory& inv)
{
    const auto id = [&](const char* name) { return inv.idText(name); };
    // Dates here are in the M/d/yyyy form of the en_US locale set in initTestCase. For example,
    // the swap log's 1 Feb 2024 service date prints as 2/1/2024. The order of the printed ID rows
    // is checked separately through printedIds.
    if (report == QLatin1String("InProgress"))
        return {{{"Work In Progress"},
                 {"Servicing"},
                 {"ID", id("quick")},
                 {"Description", "Clean keyboard"},
                 {"ID", id("swap")},
                 {"Part", "Spare Disk"},
                 {"Description", "Swap disk"},
                 {"Vendor", "FixIt Ltd"},
                 {"Technician", "Carla Diaz"},
                 {"Date Serviced", "2/1/2024"},
                 {"Date Promised", "2/5/2024"},
                 {"Labour Hours", "2"},
                 {"Estimated Cost", "$150.00"},
                 {"Actual Cost", "$120.50"},
                 {"Closed", "Date Completed", "2/4/2024"},
                 {"Tasks"},
                 {"ID", id("task")},
                 {"Description", "Fix noise"},
                 {"Assigned By", "Anna Smith"},
                 {"Start Date", "1/9/2024"},
                 {"Estimated Cost", "$100.00"},
                 {"Description", "Order toner"},
                 {"Alarms"},
                 {"Task overdue", "Fix noise", "6-May-24 2:30 PM"},
                 {"Maintenence contract expired", "Office Suite 2021", "7-May-24 9:05 AM"},
                 {"USB Sticks", "8-May-24 12:00 PM"},
                 {"Machine warranty expired", "Old Server", "9-May-24 12:15 AM"}},
                // The closed log, the closed task and the task not started yet.
                {"Patch editor", "Plan upgrade", "Old task"}};
    // The printer's row joins description, type, barcode and serial on one printed line under
    // Alpha.
    if (report == QLatin1String("MachineDetails"))
        return {{{"Machine Details"},
                 {"Description", "Workstation Alpha"},
                 {"Location", "Head Office"},
                 {"Date Acquired", "3/5/2023"},
                 {"Purchase Price", "$1,234.50"},
                 {"Asset Tag", "AT-77"},
                 {"Laser Printer", "Printer", "BC-1002", "SN-1002"},
                 {"Description", "Workstation Beta"}},
                {}};
    if (report == QLatin1String("SoftwareDetails"))
        return {{{"Software Details"},
                 {"Product", "Office Suite 2021"},
                 {"Publisher", "Macrohard"},
                 {"Office DVD", "Head Office", "BC-M1", "25"},
                 {"Product", "CAD Pro"},
                 {"CAD DVD", "BC-M2", "2"}},
                {}};
    if (report == QLatin1String("ServiceDetails"))
        return {{{"Service Details"},
                 {"Description", "Replace fan"},
                 {"Date Serviced", "1/10/2024", "9:30", "AM"},
                 {"Actual Cost", "$95.25"},
                 {"Description", "Swap disk"},
                 {"Labour Hours", "2"}},
                {}};
    // Lists the disk and the board, and expects the sold graphics card not to be printed.
    if (report == QLatin1String("PartDetails"))
        return {{{"Part Details"}, {"Description", "Spare Disk"}, {"Description", "Old Board"}},
                {"Graphics Card"}};
    if (report == QLatin1String("OrganizationDetails"))
        return {{{"Organization Details"},
                 {"Organisation", "Acme Supplies"},
                 {"Phone Number", "555-0100"},
                 {"Organisation", "FixIt Ltd"}},
                {}};
    // The USB sticks' sum is 3 + 2 = 5 from their two uses. The cables' sum of 7 comes from their
    // single use.
    if (report == QLatin1String("MiscellanyDetails"))
        return {{{"Miscellany Details"},
                 {"Description", "USB Sticks"},
                 {"Anna Smith", "3", "2/1/2024"},
                 {"Sum", "5"},
                 {"Description", "Cables"},
                 {"Sum", "7"}},
                {}};
    // The heading printed for this report is Contact Details, not the document name in kReports.
    if (report == QLatin1String("IndividualDetails"))
        return {{{"Contact Details"},
                 {"Description", "Anna Smith"},
                 {"Work Phone", "555-1001"},
                 {"Description", "Carla Diaz"},
                 {"Organisation", "FixIt Ltd"},
                 {"Title", "Engineer"}},
                {}};
    if (report == QLatin1String("TaskDetails"))
        return {{{"Task Details"},
                 {"Description", "Fix noise"},
                 {"Due Date", "1/15/2024"},
                 {"Estimated Cost", "$100.00"},
                 {"Description", "Order toner"},
                 {"Item ID", id("printer")}},
                {}};
    if (report == QLatin1String("NetworkDetails"))
        return {{{"Network Details"},
                 {"Description", "Office LAN"},
                 {"Notes", "Second floor."},
                 {"Description", "Guest Wi-Fi"}},
                {}};
    // The archived journal entry must not be printed.
    if (report == QLatin1String("JournalDetails"))
        return {{{"Journal Details"},
                 {"Description", "anna moved the printer"},
                 {"Relates To", "Laser Printer"},
                 {"Description", "Machine created"},
                 {"Event Date", "3/1/2024", "10:15", "AM"}},
                {"Archived entry"}};
    // Each machine heading is followed by its Servicing section and the logs from historyLog,
    // joined in printing order. The patch log and the quick service must not appear under any
    // machine.
    if (report == QLatin1String("MachineHistory"))
        return {Lines{{"Machine Service History"},
                      {"ID", "Description"},
                      {id("alpha"), "Workstation Alpha"},
                      {"Servicing"}} +
                    historyLog(inv, "service") +
                    Lines{{id("beta"), "Workstation Beta"}, {"Servicing"}} +
                    historyLog(inv, "swap") +
                    Lines{{id("printer"), "Laser Printer"}, {"Servicing"}},
                {"Patch editor", "Clean keyboard"}};
    // Idle Repairs prints a heading with an empty Servicing section. Organisations without service
    // links, such as Head Office, Macrohard and Store Room, must not be printed at all.
    if (report == QLatin1String("OrganizationHistory"))
        return {
            Lines{{"Vendor Service History"}, {id("acme"), "Acme Supplies"}} +
                historyLog(inv, "service") + Lines{{id("fixit"), "FixIt Ltd"}} +
                historyLog(inv, "swap") + historyLog(inv, "patch") +
                Lines{{id("idle"), "Idle Repairs"}, {"Servicing"}, {id("slow"), "Slow Fixers"}} +
                Lines{{"ID", id("await")},
                      {"Description", "Await parts", "Date Promised", "02-Apr-24"},
                      {"Vendor", "Slow Fixers", "Closed"}},
            {"Head Office", "Macrohard", "Store Room"}};
    // Dan Idle prints with an empty Servicing section. Anna and Eve, who are not technicians, must
    // not be printed.
    if (report == QLatin1String("TechnicianHistory"))
        return {Lines{{"Technician Service History"}, {id("bert"), "Bert Jones"}} +
                    historyLog(inv, "service") + Lines{{id("carla"), "Carla Diaz"}} +
                    historyLog(inv, "swap") + historyLog(inv, "patch") +
                    Lines{{id("dan"), "Dan Idle"}, {"Servicing"}},
                {"Anna Smith", "Eve Adams"}};
    // Only the disk and the board have part histories. The attached card and fan, and the fan's
    // service, must not be printed.
    if (report == QLatin1String("PartHistory"))
        return {Lines{{"Part Service History"}, {id("disk"), "Spare Disk"}} +
                    historyLog(inv, "swap") + Lines{{id("board"), "Old Board"}, {"Servicing"}},
                {"Graphics Card", "Case Fan", "Replace fan"}};
    if (report == QLatin1String("SoftwareHistory"))
        return {Lines{{"Software Service History"}, {id("suite"), "Office Suite 2021"}} +
                    historyLog(inv, "service") + Lines{{id("editor"), "Text Editor"}} +
                    historyLog(inv, "patch") +
                    Lines{{id("cad"), "CAD Pro"}, {id("paint"), "Paint Tool"}},
                {"Swap disk"}};
    if (report == QLatin1String("NetworkHistory"))
        return {Lines{{"Network Service History"}, {id("lan"), "Office LAN"}} +
                    historyLog(inv, "service") + Lines{{id("wifi"), "Guest Wi-Fi"}} +
                    historyLog(inv, "swap"),
                {"Patch editor"}};
    // Raw type codes starting with Alarm_ must never reach the page, only the texts they map to.
    if (report == QLatin1String("Alarms"))
        return {{{"Alarms"},
                 {"Alarm Type", "Description", "Reminder"},
                 {"Task overdue", "Fix noise", "6-May-24 2:30 PM"},
                 {"Maintenence contract expired", "Office Suite 2021", "7-May-24 9:05 AM"},
                 {"USB Sticks", "8-May-24 12:00 PM"},
                 {"Machine warranty expired", "Old Server", "9-May-24 12:15 AM"}},
                {"Alarm_"}};
    if (report == QLatin1String("MachineSummary"))
        return {{{"Machine Summary"},
                 {"Machines"},
                 {"Workstation Alpha"},
                 {"Parts"},
                 {"Graphics Card"},
                 {"Memory 16GB"},
                 {"Case Fan"},
                 {"Software"},
                 {"Office Suite on Alpha"},
                 {"cad on alpha"},
                 {"paint on alpha"},
                 {"Networks"},
                 {"Office LAN link"},
                 {"Peripherals"},
                 {"Laser Printer"},
                 {"Workstation Beta"},
                 {"Parts"},
                 {"Software"},
                 {"cad on beta"},
                 {"Laser Printer"},
                 {"Old Server"}},
                {}};
    if (report == QLatin1String("ContactList"))
        return {{{"Contact List"},
                 {"Organizations"},
                 {"Description", "Phone", "Fax", "Contact", "Contact Title"},
                 {"Acme Supplies", "555-0100", "555-0101"},
                 {"555-1001", "555-1004", "Anna Smith", "Ms"},
                 {"FixIt Ltd", "555-0200"},
                 {"555-2001", "555-2002", "Carla Diaz", "Engineer"},
                 {"Head Office"},
                 {"Idle Repairs"},
                 {"Macrohard"},
                 {"Store Room"},
                 {"Individuals"},
                 {"Name", "Phone", "Fax", "Title"},
                 {"Bert Jones"},
                 {"Dan Idle"},
                 {"Eve Adams", "555-3001", "Consultant"}},
                {}};
    if (report == QLatin1String("SoftwareSummary"))
        return {{{"Software Summary"},
                 {"Software", "Media..."},
                 {"Office Suite 2021", "Office DVD"},
                 {"Text Editor"},
                 {"CAD Pro", "CAD DVD"},
                 {"Paint Tool", "Paint Box"}},
                {}};
    if (report == QLatin1String("NetworkSummary"))
        return {{{"Network Summary"},
                 {"Networks", "Machines..."},
                 {"Office LAN", "Workstation Alpha"},
                 {"Guest Wi-Fi"}},
                {}};
    // Carla's figures trace as 2 requests and 3.00 hours, giving 3.00 / 2 = 1.50 hours on average.
    // Her costs give $200.00 / 2 = $100.00 estimated and $180.50 / 2 = $90.25 actual on average.
    // Dan has no logs, so his rows hold captions only, and the patterns pin that exact shape.
    if (report == QLatin1String("TechnicianPerformance"))
        return {
            Lines{{"Technician Performance"}, {"Bert Jones", "Technician ID", id("bert")}} +
                statistics("1", "1.50", "1.50", "0", "$80.00", "$95.25", "$80.00", "$95.25") +
                Lines{{"Carla Diaz", "Technician ID", id("carla")}} +
                statistics("2", "3.00", "1.50", "2", "$200.00", "$180.50", "$100.00", "$90.25") +
                Lines{{"Dan Idle", "Technician ID", id("dan")}} +
                statistics("0", "", "", "", "", "", "", ""),
            {},
            // A technician without logs: no sums, averages or timeliness.
            {"^\\s*Total Requests\\s+0\\s+Total Estimated Cost\\s*$",
             "^\\s*Timeliness \\(days\\)\\s+Avg Actual Cost\\s*$"}};
    // Slow Fixers has one log without a timeliness figure. The last pattern requires the
    // Timeliness caption on that row to be followed only by Avg Actual Cost $25.00.
    if (report == QLatin1String("VendorPerformance"))
        return {
            Lines{{"Vendor Performance"}, {"Acme Supplies", "Vendor ID", id("acme")}} +
                statistics("1", "1.50", "1.50", "0.33", "$80.00", "$95.25", "$80.00", "$95.25") +
                Lines{{"FixIt Ltd", "Vendor ID", id("fixit")}} +
                statistics("2", "3.00", "1.50", "1.50", "$200.00", "$180.50", "$100.00", "$90.25") +
                Lines{{"Idle Repairs", "Vendor ID", id("idle")}} +
                statistics("0", "", "", "", "", "", "", "") +
                Lines{{"Slow Fixers", "Vendor ID", id("slow")}} +
                statistics("1", "0.50", "0.50", "", "$20.00", "$25.00", "$20.00", "$25.00"),
            {"Macrohard"},
            // Without logs: no sums, no averages; without completed logs: no timeliness.
            {"^\\s*Total Requests\\s+0\\s+Total Estimated Cost\\s*$",
             "^\\s*Avg Labor Hours\\s+Avg Estimated Cost\\s*$",
             "^\\s*Timeliness \\(days\\)\\s+Avg Actual Cost\\s*$",
             "^\\s*Timeliness \\(days\\)\\s+Avg Actual Cost\\s+\\$25\\.00\\s*$"}};
    // In the expected rows, CAD Pro has 2 licences against 3 installations and prints False. Paint
    // Tool's 3 against 3 and Office Suite's 25 against 1 print True.
    if (report == QLatin1String("SoftwareLegitimacy"))
        return {{{"Software Legitimacy"},
                 {"Description", "Licenses", "Installations", "Legitimate"},
                 {"CAD Pro", "2", "3", "False"},
                 {"Office Suite 2021", "25", "1", "True"},
                 {"Paint Tool", "3", "3", "True"},
                 {"Sketch App", "1", "False"},
                 {"Text Editor", "0", "True"}},
                {}};
    if (report == QLatin1String("Barcodes"))
        // Every asset with a number, archived ones aside, in the order they were made.
        return {{{"ID:", id("alpha")},
                 {"Desc:", "Workstation Alpha"},
                 {"BC-1001"},
                 {"ID:", id("printer")},
                 {"Desc:", "Laser Printer"},
                 {"BC-1002"},
                 {"Desc:", "Graphics Card"},
                 {"BC-P1"},
                 {"Desc:", "Office DVD"},
                 {"BC-M1"},
                 {"Desc:", "CAD DVD"},
                 {"BC-M2"}},
                {"Old Server", "BC-9999", "Memory 16GB"}};
    // Workstation Beta's and Spare Disk's servicing both come to $120.50, the actual cost of the
    // swap log. The sold graphics card must not be printed.
    if (report == QLatin1String("TotalCostOfOwnership"))
        return {
            {{"Total Cost of Ownership"},
             {"Machines"},
             {"ID", "Description", "Acquired", "Purchase Price", "Sold", "Sale Price", "Method",
              "Rate"},
             {"Depreciation", "Servicing", "Tasks"},
             {"Total", "Annual", "Total", "Annual", "Total", "Annual"},
             {id("alpha"), "Workstation Alpha", "3/5/2023", "$1,234.50", "Straight Line", "20 %"},
             {"Cost Of Ownership", "$0.00", "$0.00", "$95.25"},
             // Servicing of the machine and of the part, tasks of the machine.
             {id("beta"), "Workstation Beta"},
             {"Cost Of Ownership", "$0.00", "$0.00", "$120.50", "$0.00", "$0.00", "$0.00"},
             {"Parts"},
             {id("disk"), "Spare Disk"},
             {"Cost Of Ownership", "$0.00", "$0.00", "$120.50", "$0.00", "$0.00", "$0.00"},
             {id("board"), "Old Board"},
             {"Software"},
             {"Media", "Licenses"},
             {"Office Suite 2021"},
             {"Office DVD", "25"},
             {"CAD Pro"},
             {"CAD DVD", "2"}},
            {"Graphics Card"}};
    return {}; // the comparison skeletons: their heading and nothing of the inventory
}

// The footer's print date and time differ between runs; its page number and count stay.
QString withoutPrintTime(const QString& text)
{
    // Reduces any line ending in Page N of M to just that phrase, which drops the print date and
    // time before it.
    static const QRegularExpression footer(QStringLiteral("^.*(Page \\d+ of \\d+)\\s*$"),
                                           QRegularExpression::MultilineOption);
    QString out = text;
    // MultilineOption makes ^ and $ match at each line, and \1 keeps the captured Page N of M.
    out.replace(footer, QStringLiteral("\\1"));
    return out;
}

// The statements run on the host's SQLite connection, where the report windows run theirs.
QStringList& statements()
{
    // A function-local static, so the C callback logStatement can reach the same list that
    // everyReport clears before each report.
    static QStringList list;
    return list;
}

// Called by SQLite for each traced event. For SQLITE_TRACE_STMT the last argument is the
// statement's text, and the callback returns 0 in every case.
int logStatement(unsigned type, void*, void*, void* sql)
{
    if (type == SQLITE_TRACE_STMT && sql)
        statements().append(QString::fromUtf8(static_cast<const char*>(sql)));
    return 0;
}

void logStatements(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // Only an SQLite driver hands out a handle whose type is named sqlite3*. For any other engine
    // nothing is traced and the list stays empty.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    // The QVariant holds the sqlite3 pointer itself, so its data is read as a pointer to that
    // pointer.
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    // Installed on each new copy of the main connection that use opens, so statements from the
    // report's run are captured.
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, logStatement, nullptr);
}

// A statement that reads the individuals' password: by name, or by selecting every column of
// a table or view that has it.
bool selectsPassword(const QString& sql)
{
    // Matches select * from contacts, contactdetails or technicians, including the form behind an
    // opening bracket, because each of these returns the password column.
    static const QRegularExpression everything(
        QStringLiteral("select\\s+\\*\\s+from\\s+\\(?\\s*(contacts|contactdetails|technicians)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Any statement that names password as a whole word counts, in any letter case.
    static const QRegularExpression named(QStringLiteral("\\bpassword\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return everything.match(sql).hasMatch() || named.match(sql).hasMatch();
}

// One inventory database per engine, made once and kept open for the whole run under a name of
// its own; the host works on a copy of that connection under the programs' main name.
struct EngineDb {
    QString connection;
    // The connection globals as they stood right after this database was made, in currentGlobals
    // order. use restores them by index.
    QStringList globals;
    Inventory inventory;
};

// The main connection name the host's copy is opened under. The plug-in connections checked in
// everyReport end in the same name.
const QString kMain = QStringLiteral("adoMain");

QStringList currentGlobals()
{
    // The order fixes the indexes that use reads back, from 0 for DBType to 5 for DBPassword.
    return {DBType, DBLocation, DBServer, DBName, DBUserID, DBPassword};
}

} // namespace

// Runs each plug-in on each engine and checks the printed PDF text. It keeps one database per
// engine for the whole run, so rows added by one test are still there in later ones.
class TestAllReports : public QObject {
    Q_OBJECT

    QMap<QString, EngineDb> m_engines;
    QSet<QString> m_longMedium; // the engines whose inventory has the medium of a long name
    QMap<QString, QString> m_sqliteText; // by report, for comparing the engines

    // Makes the engine's database the host's: its connection, globals and settings.
    const Inventory& use(const QString& engine)
    {
        // An engine's database is built on first use only: freshDatabase makes it, makeInventory
        // fills it, and addActivity adds more records to the same inventory. The globals are saved
        // while they still describe this database.
        if (!m_engines.contains(engine)) {
            const QString connection = engine + QStringLiteral("Main");
            const QSqlDatabase db =
                ty3test::freshDatabase(ty3test::engineFromName(engine), connection);
            EngineDb e{connection, {}, reporttest::makeInventory(db)};
            reporttest::addActivity(db, e.inventory);
            e.globals = currentGlobals();
            m_engines.insert(engine, e);
        }
        const EngineDb& e = m_engines[engine];
        // On every call the main name is closed and reopened as a copy of the engine's kept
        // connection, including after tests add rows and call use again.
        ty3::closeConnection(kMain);
        const QSqlDatabase main = ty3::openCopy(kMain, QSqlDatabase::database(e.connection, false));
        // Tracing is set on the new copy, since the SQLite handle behind kMain changes with each
        // call.
        logStatements(main);
        // Restores the saved globals by the index order of currentGlobals.
        DBType = e.globals.at(0);
        DBLocation = e.globals.at(1);
        DBServer = e.globals.at(2);
        DBName = e.globals.at(3);
        DBUserID = e.globals.at(4);
        DBPassword = e.globals.at(5);
        // The main name and the saved settings are both set only after the globals they are copied
        // from.
        ty3::setMainConnectionName(kMain);
        reporttest::writeDatabaseSettings();
        return e.inventory;
    }

    // Runs a report's preview as Tessaly's Reports menu does (the brand comparison, which no
    // program calls, through its one-argument entry) and prints it from there.
    struct Run {
        QString title;
        // The trimmed text of the page-count label, such as of 3, compared with the Page 1 of N
        // found in the PDF.
        QString pageCount;
        // The open connection names, sorted, while the preview window is up.
        QStringList connectionsDuring;
        // The PDF's text, or a marker in angle brackets when the run went wrong.
        QString text;
        QString pdf;
    };
    // Registers handlers for the windows the report opens, calls the report, then turns the
    // driver's outcome into the Run fields.
    Run preview(const Report& report, Host& host)
    {
        Run run;
        ModalDriver driver;
        // Reports with a parameter dialog get every check box ticked before OK is clicked.
        if (report.dialog) {
            driver.expect(QString::fromLatin1(report.dialog), [](QWidget* w) {
                for (QCheckBox* box : w->findChildren<QCheckBox*>())
                    box->setChecked(true);
                w->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
            });
        }
        // Reads the title, page count and connections while the preview is open, then prints to
        // the host's PDF target and closes the window.
        driver.expect(QStringLiteral("ReportPreview"), [&](QWidget* w) {
            run.title = w->windowTitle();
            if (auto* count = w->findChild<QLabel*>(QStringLiteral("lblPageCount")))
                run.pageCount = count->text().trimmed();
            run.connectionsDuring = connectionNames();
            w->findChild<QAction*>(QStringLiteral("actPrint"))->trigger();
            w->findChild<QAction*>(QStringLiteral("actClose"))->trigger();
        });
        const QString name = QString::fromLatin1(report.name);
        // BrandComparison is called through its own symbol with a single mode argument; every
        // other report goes through Data_Reports_Report.
        if (name == QLatin1String("BrandComparison")) {
            QLibrary library(reporttest::kBin + QStringLiteral("/VR3_BrandComparison.so"));
            // Keeps the library loaded after the QLibrary object goes out of scope at the end of
            // this branch.
            library.setLoadHints(QLibrary::PreventUnloadHint);
            using Entry = int (*)(unsigned char);
            const auto entry =
                reinterpret_cast<Entry>(library.resolve("TY3_Report_BrandComparison"));
            if (!entry) {
                run.text = QStringLiteral("<no entry: %1>").arg(library.errorString());
                return run;
            }
            // A result other than TY3_REPORT_OK is counted as a beep, which everyReport requires
            // to be zero.
            if (entry(rmPreview) != TY3_REPORT_OK)
                host.prompter().beep();
        } else {
            Data_Reports_Report(name, rmPreview, QString());
        }
        // Failures and an unanswered window become bracketed markers. With no PDF printed, text
        // stays empty and the Page 1 check in everyReport fails.
        if (!driver.failures().isEmpty())
            run.text = QStringLiteral("<%1>").arg(driver.failures().join(u'\n'));
        else if (!driver.allHandled())
            run.text = QStringLiteral("<no preview>");
        else if (!host.printer().files().isEmpty()) {
            run.pdf = host.printer().files().last();
            run.text = host.lastText();
        }
        return run;
    }

private slots:
    void initTestCase()
    {
        // The en_US locale gives the dates and money forms expected, such as 3/5/2023 and
        // $1,234.50.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The folder the plug-ins are loaded from.
        TY3_SetProgramFolder(reporttest::kBin);
    }

    void cleanupTestCase()
    {
        // The copy under the main name is closed before the kept engine connections it was opened
        // from.
        ty3::closeConnection(kMain);
        for (const EngineDb& e : std::as_const(m_engines))
            ty3::closeConnection(e.connection);
        TY3_ClearConnectionGlobals();
    }

    // Rows by report, SQLite first, so that each report's two runs follow each other.
    void everyReport_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("report");
        for (const Report& r : kReports) {
            // Each report gets its SQLite row and then its PostgreSQL row, tagged for example
            // InProgress sqlite, so the comparison in everyReport finds the SQLite text already
            // stored.
            for (const char* engine : {"sqlite", "postgres"})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 %2").arg(QLatin1String(r.name), QLatin1String(engine))))
                    << QString::fromLatin1(engine) << QString::fromLatin1(r.name);
        }
    }
    void everyReport()
    {
        QFETCH(QString, engine);
        QFETCH(QString, report);
        TY3_REQUIRE_ENGINE(engine);
        // report always comes from kReports through everyReport_data, so findReport finds an
        // entry.
        const Report& r = *findReport(report);
        const Inventory& inv = use(engine);
        // Taken after use, so the main connection is part of the list the report must leave
        // unchanged.
        const QStringList before = connectionNames();
        // Cleared here so the statements checked below belong to this report only.
        statements().clear();
        // One folder per report and engine, so PDFs from different rows don't mix.
        Host host(QStringLiteral("all-%1-%2").arg(report, engine));

        const Run run = preview(r, host);

        QVERIFY2(!run.text.startsWith(u'<'), qPrintable(run.text));
        // No beep and no prompts may occur. An unexpected question shows in the message through
        // describe.
        QCOMPARE(host.prompter().beeps(), 0);
        QVERIFY2(host.prompter().asks().isEmpty(), qPrintable(host.prompter().describe()));
        // Skeletons have an empty document name and expect the bare title Print Preview.
        QCOMPARE(run.title,
                 *r.document ? QStringLiteral("Print Preview - %1").arg(QLatin1String(r.document))
                             : QStringLiteral("Print Preview"));
        // No report may leave a connection open or close one of the host's.
        QCOMPARE(connectionNames(), before);
        // The plug-in's own connection while it runs; none for the two that use the host's.
        const QString own = QStringLiteral("VR3_%1.adoMain").arg(report);
        // For the two plug-ins without a connection of their own, the list during the preview must
        // equal the one before it.
        QCOMPARE(run.connectionsDuring.contains(own), r.ownConnection);
        if (!r.ownConnection)
            QCOMPARE(run.connectionsDuring, before);

        const QString& text = run.text;
        // With TY3_SHOT_DIR set, each printed PDF is copied there for inspection.
        const QString shots = qEnvironmentVariable("TY3_SHOT_DIR");
        if (!shots.isEmpty())
            QFile::copy(run.pdf, shots + QStringLiteral("/h33-%1-%2.pdf").arg(report, engine));
        // The barcode sheet has no heading or footer.
        if (report != QLatin1String("Barcodes")) {
            // The N in Page 1 of N must equal the preview's own page count, for example of 3.
            const QRegularExpression page(QStringLiteral("Page 1 of (\\d+)"));
            const QRegularExpressionMatch m = page.match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text));
            QCOMPARE(QStringLiteral("of ") + m.captured(1), run.pageCount);
        }
        const Expected want = expected(report, inv);
        // An empty expectation marks a skeleton: it prints Report Title and none of the
        // inventory's names.
        if (want.lines.isEmpty()) {
            // A skeleton: its heading, and nothing of the inventory.
            QVERIFY2(text.contains(QStringLiteral("Report Title")), qPrintable(text));
            for (const char* value : {"Workstation Alpha", "Acme Supplies", "Office Suite"})
                QVERIFY2(!text.contains(QLatin1String(value)), qPrintable(text));
        } else {
            const QString missing = reporttest::checkLines(text, want.lines);
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
        }
        // The printed ID rows of the In Progress report must come exactly in the order quick,
        // swap, task, toner, and no others.
        if (report == QLatin1String("InProgress"))
            QCOMPARE(reporttest::printedIds(text), (QList<int>{inv.id["quick"], inv.id["swap"],
                                                               inv.id["task"], inv.id["toner"]}));
        // No report selects a password (the statements are seen on the file engine), nor prints
        // one; the report's data ran on the host's connection.
        if (engine == QLatin1String("sqlite")) {
            // Statements are only seen on SQLite. A non-empty list shows the report ran on the
            // host's traced connection.
            QVERIFY(!statements().isEmpty());
            for (const QString& sql : std::as_const(statements()))
                QVERIFY2(!selectsPassword(sql), qPrintable(sql));
        }
        // Each pattern is matched per line through MultilineOption.
        for (const QString& p : want.patterns) {
            const QRegularExpression line(p, QRegularExpression::MultilineOption);
            QVERIFY2(line.match(text).hasMatch(), qPrintable(p + QStringLiteral("\n") + text));
        }
        // The password fragments are checked for every report, on top of its own absent texts.
        for (const QString& a : want.absent + QStringList{"hashvalue", "pbkdf2"})
            QVERIFY2(!text.contains(a), qPrintable(a + QStringLiteral(" was printed\n") + text));

        // The same inventory gives the same text on both engines.
        if (engine == QLatin1String("sqlite")) {
            // SQLite runs first for each report, so its text, without print times, is stored and
            // the PostgreSQL text is compared with it. Without a stored text, the comparison is
            // skipped.
            m_sqliteText.insert(report, withoutPrintTime(text));
        } else if (m_sqliteText.contains(report)) {
            QCOMPARE(withoutPrintTime(text), m_sqliteText.value(report));
        }
    }

    // Each plug-in makes its entry procedure, and nothing else, visible to the host.
    void exportsOnlyItsEntry_data()
    {
        QTest::addColumn<QString>("report");
        for (const Report& r : kReports)
            QTest::newRow(r.name) << QString::fromLatin1(r.name);
    }
    void exportsOnlyItsEntry()
    {
        QFETCH(QString, report);
        const QString file =
            reporttest::kBin + QStringLiteral("/VR3_") + report + QStringLiteral(".so");
        QVERIFY2(QFile::exists(file), qPrintable(file));
        // nm lists only the dynamic symbols the library defines, one per line with the name first.
        const QString out = reporttest::runTool(
            QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                   QStringLiteral("--format=posix"), file});
        QStringList symbols;
        // Takes the first field of each line. A failing nm returns a bracketed message whose first
        // word can never equal the entry name.
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            symbols.append(line.section(u' ', 0, 0));
        // Exactly one symbol may be exported, and it must be TY3_Report_<name>.
        QCOMPARE(symbols, QStringList{QStringLiteral("TY3_Report_") + report});
    }

    // Total cost of ownership, with more assets than a page holds and descriptions longer than
    // their column: a medium's description wraps inside its column, clear of Licenses and
    // Acquired (read back from the printed PDF); an asset's "Cost Of Ownership" row is always on
    // the page of the asset's line, a product's heading on the page of its first medium. Each row
    // adds machines to the inventory, so that page breaks fall at other places.
    void costOfOwnershipKeepsAssetsWhole_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<int>("machines");
        for (const char* engine : {"sqlite", "postgres"}) {
            int total = 0;
            // Each row adds the given number of machines to those left by earlier rows of the same
            // engine: 23, then 24, 25 and 26 in all, moving the page breaks one machine at a time.
            for (int more : {23, 1, 1, 1}) {
                total += more;
                ty3test::newEngineRow(QString::fromLatin1(engine),
                                      qPrintable(QStringLiteral("%1 %2 machines more")
                                                     .arg(QLatin1String(engine))
                                                     .arg(total)))
                    << more;
            }
        }
    }
    void costOfOwnershipKeepsAssetsWhole()
    {
        QFETCH(QString, engine);
        QFETCH(int, machines);
        TY3_REQUIRE_ENGINE(engine);
        const Inventory& inv = use(engine);
        const QSqlDatabase db = QSqlDatabase::database(m_engines[engine].connection, false);
        // Its words are printed nowhere else in the report.
        const QString medium = QStringLiteral(
            "Installation media of the office suite, spare copy kept for the branch warehouse");
        // The long medium is added once per engine, because the database is kept between rows.
        if (!m_longMedium.contains(engine)) {
            m_longMedium.insert(engine);
            reporttest::record(db, "MEDIUM", "Media", medium,
                               {{QStringLiteral("SoftwareID"), inv.id["suite"]},
                                {QStringLiteral("Licenses"), 12345}});
        }
        // Every third machine, at i = 0, 3, 6 and so on, gets a long description.
        for (int i = 0; i < machines; ++i) {
            // Every third one with a description of two lines, to move the page breaks.
            reporttest::record(db, "MACHINE", "Machines",
                               i % 3 ? QStringLiteral("Workstation %1").arg(i)
                                     : QStringLiteral("Workstation %1 of the drawing office on "
                                                      "the second floor")
                                           .arg(i));
        }
        // Called again so the main connection is reopened after the inserts.
        use(engine);
        Host host(QStringLiteral("tco-%1-%2").arg(engine).arg(QTest::currentDataTag()));
        ty3::report::ReportDocument document;
        ModalDriver driver;
        driver.expect(QStringLiteral("dlgTotalCostOfOwnership"), [](QWidget* w) {
            for (QCheckBox* box : w->findChildren<QCheckBox*>())
                box->setChecked(true);
            w->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
        });
        driver.expect(QStringLiteral("ReportPreview"), [&](QWidget* w) {
            // Takes the laid-out pages from the preview, so element positions can be checked page
            // by page.
            document = static_cast<ty3::report::ReportPreview*>(w)->document();
            w->findChild<QAction*>(QStringLiteral("actPrint"))->trigger();
            w->findChild<QAction*>(QStringLiteral("actClose"))->trigger();
        });
        Data_Reports_Report(QStringLiteral("TotalCostOfOwnership"), rmPreview, QString());
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY(driver.allHandled());
        // More than one page is needed for any page break to be tested.
        QVERIFY(document.pages.size() > 1);

        // A product's heading is on the page of its first medium.
        qsizetype productPage = -1;
        // soffldSoftware marks a product heading and soffldID its medium. A second heading before
        // any medium, or a medium on a later page, fails the check.
        for (qsizetype page = 0; page < document.pages.size(); ++page) {
            for (const ty3::report::DrawOp& op : document.pages.at(page).ops) {
                if (op.elementId == QLatin1String("soffldSoftware")) {
                    QCOMPARE(productPage, -1);
                    productPage = page;
                } else if (op.elementId == QLatin1String("soffldID") && productPage >= 0) {
                    QVERIFY2(productPage == page, qPrintable(QStringLiteral("a product alone on "
                                                                            "page %1")
                                                                 .arg(productPage + 1)));
                    productPage = -1;
                }
            }
        }
        // The last product heading also has to be followed by a medium.
        QCOMPARE(productPage, -1);
        for (qsizetype page = 0; page < document.pages.size(); ++page) {
            // Reset on each page, so a cost row at the top of a page, before any asset ID line,
            // fails.
            QString lastAssetPrefix;
            qsizetype lastAssetPage = -1;
            for (const ty3::report::DrawOp& op : document.pages.at(page).ops) {
                if (op.elementId.endsWith(QLatin1String("fldID"))) {
                    // The first three characters of the element ID, such as sof from soffldID, tie
                    // the cost row to the same kind of asset.
                    lastAssetPrefix = op.elementId.left(3);
                    lastAssetPage = page;
                }
                if (op.elementId.endsWith(QLatin1String("lblCost"))) {
                    QVERIFY2(
                        lastAssetPage == page && op.elementId.startsWith(lastAssetPrefix),
                        qPrintable(QStringLiteral("a cost row alone on page %1").arg(page + 1)));
                }
            }
        }

        // The printed words, as a PDF reader finds them: the medium's all there, each left of
        // the Licenses caption and of the medium's licence count, on more than one line.
        QVERIFY(!host.printer().files().isEmpty());
        if (const QString shots = qEnvironmentVariable("TY3_SHOT_DIR"); !shots.isEmpty())
            QFile::copy(host.printer().files().last(),
                        shots + QStringLiteral("/tco-%1.pdf").arg(QTest::currentDataTag()));
        // The -bbox mode gives each word with its box on the page.
        const QString html = reporttest::runTool(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), host.printer().files().last(), QStringLiteral("-")});
        // Captures xMin, yMin, xMax and the word. yMax is matched but not kept.
        static const QRegularExpression box(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                           "yMax=\"[0-9.]+\">([^<]*)</word>"));
        const QStringList words = medium.split(u' ');
        double licenses = -1; // where the Licenses caption starts, on any page
        double count = -1;    // and the medium's count of licences
        QStringList found;
        QSet<int> rows;
        double right = 0;
        for (auto it = box.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString word = m.captured(4);
            // Each later Licenses caption or 12345 count overwrites the earlier position. The
            // medium's words are only taken in order, using found.size() as the index into words.
            if (word == QLatin1String("Licenses"))
                licenses = m.captured(1).toDouble();
            else if (word == QLatin1String("12345"))
                count = m.captured(1).toDouble();
            else if (found.size() < words.size() && word == words.at(found.size())) {
                found << word;
                // Distinct rounded yMin values count the lines the medium was printed on; more
                // than one means it wrapped.
                rows.insert(qRound(m.captured(2).toDouble()));
                // The rightmost edge of any of the medium's words, which must stay left of the
                // Licenses caption and the count.
                right = std::max(right, m.captured(3).toDouble());
            }
        }
        QCOMPARE(found.join(u' '), medium);
        QVERIFY2(rows.size() > 1, "not wrapped");
        QVERIFY(licenses > 0 && count > 0);
        QVERIFY2(
            right < licenses && right < count,
            qPrintable(QStringLiteral("%1 against %2 and %3").arg(right).arg(licenses).arg(count)));
    }

    // The alarm list prints each of the seven kinds the check raises by its own words, and a
    // kind it does not know with none.
    void alarmTypeTexts_data() { ty3test::addEngineRows(); }
    void alarmTypeTexts()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const Inventory& inv = use(engine);
        const QSqlDatabase db = QSqlDatabase::database(m_engines[engine].connection, false);
        // Eight alarm types, seven with a printed text. Alarm_New_Device has an empty text and
        // expects nothing printed before its description.
        const struct {
            const char* type;
            const char* record;
            const char* item;
            const char* text;
        } kinds[] = {
            {"Alarm_Overdue_Task", "task", "Fix noise", "Task overdue"},
            {"Alarm_Overdue_Service", "service", "Replace fan", "Servicing overdue"},
            {"Alarm_Overdue_Miscellany", "usb", "USB Sticks", "Miscellany overdue"},
            {"Alarm_UnderStock_Miscellany", "cables", "Cables", "Below minimum stock level"},
            {"Alarm_NoWarranty_Machine", "beta", "Workstation Beta", "Machine warranty expired"},
            {"Alarm_NoWarranty_Part", "card", "Graphics Card", "Part warranty expired"},
            {"Alarm_ContractExpired", "editor", "Text Editor", "Maintenence contract expired"},
            {"Alarm_New_Device", "alpha", "Workstation Alpha", ""},
        };
        // Each alarm with a reminder of its own, on a day no other alarm has.
        QList<int> added;
        // The guard deletes the added alarms when the function leaves, including when a check
        // fails and returns early.
        const auto remove = qScopeGuard([&] {
            for (const int id : std::as_const(added))
                ty3::sql::exec(db, QStringLiteral("DELETE FROM Alarms WHERE ID = ?"), {id});
        });
        // Alarm n gets February day n and a reminder on March day n at 16:45. The third therefore
        // expects 3-Mar-31 4:45 PM.
        int day = 0;
        for (const auto& k : kinds) {
            ++day;
            // RETURNING ID gives back each new alarm's ID for the guard to delete.
            added << ty3::sql::scalar(
                         db,
                         QStringLiteral("INSERT INTO Alarms (ItemID, AlarmTime, "
                                        "RemindMe, AlarmType) VALUES (?, ?, ?, ?) "
                                        "RETURNING ID"),
                         {inv.id[QString::fromLatin1(k.record)], reporttest::when(2031, 2, day),
                          reporttest::when(2031, 3, day, 16, 45), QString::fromLatin1(k.type)})
                         .toInt();
        }
        // Reopens the main connection after the inserts.
        use(engine);
        Host host(QStringLiteral("alarm-texts-%1").arg(engine));
        // Prints without a preview, so exactly one PDF must appear.
        Data_Reports_Report(QStringLiteral("Alarms"), rmPrint, QString());
        QCOMPARE(host.prompter().beeps(), 0);
        QCOMPARE(host.printer().files().size(), 1);
        const QString text = host.lastText();
        day = 0;
        for (const auto& k : kinds) {
            const QString reminder = QStringLiteral("%1-Mar-31 4:45 PM").arg(++day);
            QStringList parts{QString::fromLatin1(k.item), reminder};
            // Only kinds with a text expect that text before the description.
            if (*k.text)
                parts.prepend(QString::fromLatin1(k.text));
            const QString missing = reporttest::checkLines(text, {parts});
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
            // Nothing stands before the description of a kind without words.
            if (!*k.text) {
                // For the kind without a text, the line must start with the description, with only
                // spaces between it and the reminder.
                const QRegularExpression bare(
                    QStringLiteral("^\\s*") + QRegularExpression::escape(parts.first()) +
                        QStringLiteral("\\s+") + QRegularExpression::escape(reminder),
                    QRegularExpression::MultilineOption);
                QVERIFY2(bare.match(text).hasMatch(), qPrintable(text));
            }
        }
    }
};

// Expands to the test program's main function for this class.
TY3_TEST_MAIN(TestAllReports)
#include "tst_allreports.moc"
