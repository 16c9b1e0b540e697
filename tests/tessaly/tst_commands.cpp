// Every enabled command of every area does what it is for, on both engines.
//
// The test goes to each area of the main window (and each tab of its details pane), finds every
// command the user can reach there that is enabled -- the tool bar and menus, the side bar, the
// grid's pop-up, the explorer's buttons and pop-up, the tab page's own bar, pop-up and buttons,
// the main data module's commands that these show -- and clicks each one in turn on a small
// inventory with two rows in every list. What each command is to do is written in kEffects: the
// window or dialog it opens, the question it asks, the table it writes, the window's own change,
// the page or program it opens, the help page, the printed page. A command fails when it does
// not do that, when it has no row there, when it does nothing, beeps, or ends in an error box.
// Questions are answered as Escape would (No, Cancel) and dialogs are cancelled, so that
// archiving and the like are asked and declined; whatever opens is closed again. Choosing what is
// already chosen (the current area's own side-bar item) is no command.
//
// Commands that do not depend on the area (the side bar's items, the New sub-menu, Tools,
// Reports, Help, Login..., Exit, Find, Alarms) are clicked once, in the first area.
//
// How a later issue adds its commands: a command anywhere in the main window (its bars, menus,
// side bar, the hosted explorer, grid and tabbed pane with its pages, their pop-ups and buttons)
// is found and clicked by itself; nothing lists it. What a later issue adds here:
//  1. Rows for its commands to work on: its records in fillInventory(), two per list, with what
//     their tabs list and the first one's custom field and link, so that the commands that need
//     a row are enabled and tried.
//  2. A command whose effect shows only after something else happened (Refresh shows only what
//     another program wrote meanwhile): a row in kPreparations with the command's object name
//     and what to do first.
//  3. A command of a menu that does not depend on the area but that itself does (as Choose
//     Template does): its object name in kAreaCommands; a command outside those menus that does
//     not depend on the area: in kGlobalCommands.
//  4. A new area, or a new view of one: a row in kAreas.
//  5. What each of its commands is to do: a row in kEffects.
// A command that does not do what its row says fails with its area, tab and name: "Machines /
// Components: frmDetails_Machines_Parts/actService: expected "opens frmDlgMenu_Servicing", but
// frmDlgMenu_Servicing did not open; it ...".
// Run with TY3_LIST_COMMANDS=1 to see every command clicked and what it did.

#include "api/Data_Lookup.h"
#include "api/Data_Reports.h"
#include "api/RecordFixtures.h"
#include "api/Schema.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/DlgMenuTemplate.h"
#include "common/ExplorerTemplate.h"
#include "common/FormRegistry.h"
#include "common/GridTemplate.h"
#include "common/MenuTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "platform/report/ReportPrint.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/TreeView.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QSqlRecord>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>
#include <map>

using fixtures::S;

namespace {

/// An area of the main window as the user reaches it.
struct Area {
    const char* action;
    const char* software; // the software combo's text, or "" for the other areas
    const char* name;
    const char* editor;    // the editor of the area's records ({editor} in kEffects)
    const char* newEditor; // what New of the area opens ({new})
    const char* item;      // what its delete question calls a record ({item})
};

const Area kAreas[] = {
    {"actGoNetworks", "", "Networks", "frmDlgMenu_Networks", "frmDlgMenu_Networks", "Network"},
    {"actGoMachines", "", "Machines", "frmDlgMenu_Machines", "frmDlgMenu_Machines", "Machine"},
    {"actGoParts", "", "Parts", "frmDlgMenu_Parts", "frmDlgMenu_Parts", "Part"},
    {"actGoSoftware", "Products", "Software_Products", "frmDlgMenu_Software", "frmDlgMenu_Software",
     "Software Product"},
    // New of the installations is the product's New.
    {"actGoSoftware", "Installations", "Software_Installations", "frmDlgMenu_SoftwareInstalls",
     "frmDlgMenu_Software", "Software Installation"},
    {"actGoMiscellany", "", "Miscellany", "frmDlgMenu_Miscellany", "frmDlgMenu_Miscellany",
     "Miscellany category"},
    {"actGoOrganisations", "", "Organizations", "frmDlgMenu_Organisations",
     "frmDlgMenu_Organisations", "Organization"},
    {"actGoIndividuals", "", "Individuals", "frmDlgMenu_Individuals", "frmDlgMenu_Individuals",
     "Individual"},
    {"actGoTasks", "", "Tasks", "frmDlgMenu_Tasks", "frmDlgMenu_Tasks", "Task"},
    {"actGoServicing", "", "Servicing", "frmDlgMenu_Servicing", "frmDlgMenu_Servicing",
     "Service Log"},
    {"actGoJournal", "", "Journal", "frmDlgMenu_Journal", "frmDlgMenu_Journal", "Journal Entry"},
};

// Commands that do not depend on the area, besides those of the New, Tools, Reports and Help
// menus.
const char* const kGlobalCommands[] = {"actInventoryLogin", "actInventoryExit", "dxBarButtonFind",
                                       "actAlarms"};
// Commands of those menus that do depend on the area.
const char* const kAreaCommands[] = {"dxBarButtonChooseTemplate"};

/// What a command needs done first for its effect to show.
struct Preparation {
    const char* command; // object name
    const char* why;
    std::function<void(const QSqlDatabase& other)> prepare;
};

// Refresh shows only what changed meanwhile: another program renames every record first.
void renameEverythingElsewhere(const QSqlDatabase& other)
{
    for (const ty3::schema::Table& t : ty3::schema::tables()) {
        if (t.column(S("Description")) && !t.itemType.isEmpty())
            ty3::sql::exec(other, S("UPDATE %1 SET Description = Description || '+'").arg(t.name));
    }
    for (const char* table : {"CustomFields", "Hyperlinks", "MiscUses"})
        ty3::sql::exec(other, S("UPDATE %1 SET Description = Description || '+'").arg(S(table)));
}

const Preparation kPreparations[] = {
    {"dxBarButtonCompactAndRepair", "compacting needs the file to itself",
     [](const QSqlDatabase& other) { QSqlDatabase(other).close(); }},
    {"dxBarDBNavRefresh", "a refresh shows what others wrote", renameEverythingElsewhere},
    {"dxBarBDBNavRefresh", "a refresh shows what others wrote", renameEverythingElsewhere},
};

const Preparation* preparationFor(const QString& objectName)
{
    for (const Preparation& p : kPreparations) {
        if (objectName == QLatin1String(p.command))
            return &p;
    }
    return nullptr;
}

/// A reachable, enabled command, found by its key again after the window was made anew.
struct Command {
    QString key;
    QPointer<QObject> object; // a QAction or a QAbstractButton
    bool global = false;
};

/// Answers every question as Escape would (No, Cancel), cancels inputs and file dialogs, and
/// notes what was asked and whether it was an error or a beep.
class DecliningPrompter final : public ty3::Prompter {
public:
    struct Ask {
        QString text;
        bool error = false;
    };
    QList<Ask> asks;
    int beeps = 0;

protected:
    void doMessage(const QString& text, const QString&, Icon icon) override
    {
        asks.append({text, icon == Icon::Critical});
    }
    QMessageBox::StandardButton doQuestion(const QString& text, const QString&,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton, Icon) override
    {
        asks.append({text, false});
        return escapeButton(buttons);
    }
    std::optional<QString> doInput(const QString&, const QString& label, const QString&) override
    {
        asks.append({label, false});
        return std::nullopt;
    }
    QString doOpenFileName(const QString& caption, const QString&, const QString&) override
    {
        asks.append({caption, false});
        return {};
    }
    QString doSaveFileName(const QString& caption, const QString&, const QString&) override
    {
        asks.append({caption, false});
        return {};
    }
    void doBeep() override { ++beeps; }
};

/// Closes every modal dialog that comes up, noting its name.
class ModalCloser : public QObject {
public:
    ModalCloser()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QStringList take() { return std::exchange(m_seen, {}); }

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        m_seen.append(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
        if (auto* cancel = w->findChild<QAbstractButton*>(S("btnCancel"));
            cancel && cancel->isVisible())
            cancel->click();
        else if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
    QTimer m_timer;
    QStringList m_seen;
};

/// What a command is to do, as the user sees it:
///   "opens W"   a window or dialog W (its object name or its class) comes up;
///   "asks T"    a question or message that is not an error, with T in its text;
///   "writes T"  rows of the table T change;
///   "shows"     what the main window shows changes (area, panes, tab, columns, rows, switches);
///   "starts"    a page, document or program is opened through the desktop;
///   "help"      a help page comes up;
///   "prints"    a page is printed.
/// A command may do more besides; it fails when it does not do this.
struct Effect {
    const char* command; // "place/name" for the command of one place, or its name for all
    const char* does;
};

// Every command the crawl finds, with what it is to do. {editor}, {new} and {item} stand for
// the current area's (kAreas).
const Effect kEffects[] = {
    // The side bar, the View menu and the navigator: what the window shows.
    {"actGoNetworks", "shows"},
    {"actGoMachines", "shows"},
    {"actGoParts", "shows"},
    {"actGoSoftware", "shows"},
    {"actGoMiscellany", "shows"},
    {"actGoOrganisations", "shows"},
    {"actGoIndividuals", "shows"},
    {"actGoTasks", "shows"},
    {"actGoServicing", "shows"},
    {"actGoJournal", "shows"},
    {"actViewDetails", "shows"},
    {"actViewExplorer", "shows"},
    {"actViewGrid", "shows"},
    {"actViewGroups", "shows"},
    {"actViewOutBar", "shows"},
    {"actViewColumns", "opens dlgCustomize"},
    {"dxBarDBNavNext", "shows"},
    {"dxBarDBNavLast", "shows"},
    // Refresh shows what another program wrote meanwhile (kPreparations).
    {"dxBarDBNavRefresh", "shows"},
    {"dxBarBDBNavRefresh", "shows"},

    // The records of the area.
    {"window/dxBarButtonNew", "opens {new}"},
    {"actInventoryEdit", "opens {editor}"},
    {"actInventoryDelete", "asks delete this {item}?"},
    {"actInventoryPrint", "prints"},
    {"actInventoryPreview", "opens ReportPreview"},
    {"dxBarButtonService", "opens frmDlgMenu_Servicing"},
    {"dxBarButtonTask", "opens frmDlgMenu_Tasks"},
    {"dxBarButtonAttach", "opens frmDlgSelectMachine"},
    {"dxBarButtonInstall", "opens frmDlgSelectMachine"},
    {"dxBarButtonChooseTemplate", "opens frmDlgSelectTemplate"},
    {"dxBarButtonRestock", "opens frmDlgMiscAction_Restock"},
    {"dxBarButtonLoan", "opens frmDlgMiscActionLoan"},
    {"dxBarButtonWriteOff", "opens frmDlgMiscActionWriteOff"},
    {"dmMain/actNewNetwork", "opens frmDlgMenu_Networks"},
    {"dmMain/actNewMachine", "opens frmDlgMenu_Machines"},
    {"dmMain/actNewPart", "opens frmDlgMenu_Parts"},
    {"dmMain/actNewSoftware", "opens frmDlgMenu_Software"},
    {"dmMain/actNewMiscellany", "opens frmDlgMenu_Miscellany"},
    {"dmMain/actNewOrganisation", "opens frmDlgMenu_Organisations"},
    {"dmMain/actNewIndividual", "opens frmDlgMenu_Individuals"},
    {"dmMain/actNewTask", "opens frmDlgMenu_Tasks"},
    {"dmMain/actNewServiceLog", "opens frmDlgMenu_Servicing"},
    {"dmMain/actNewJournalEntry", "opens frmDlgMenu_Journal"},

    // The program's own commands.
    {"actInventoryLogin", "opens frmLogin"},
    {"actInventoryExit", "closes"},
    {"dxBarButtonFind", "opens frmDlgSearch"},
    {"actAlarms", "opens frmDlgAlarms"},
    {"actOptions", "opens frmDlgOptions"},
    {"actSelectDatabase", "opens frmDlgOptions"},
    {"actFieldManager", "opens frmDlgFieldManager"},
    {"actHeirarchy", "opens frmHeirarchy"},
    {"actImport", "opens frmSelectImportFormat"},
    {"actExport", "opens frmDlgExport"},
    {"actMoldwell", "starts /moldwell"},
    {"actReportCentre", "starts /vellumar"},
    // On the file engine; it ends the program.
    {"dxBarButtonCompactAndRepair", "asks successfully compacted and repaired"},
    {"actHelpContents", "help"},
    {"actPerformanceTips", "help"},
    {"actAbout", "opens frmAbout"},

    // The Reports menu.
    {"mnuReportAlarms", "opens ReportPreview"},
    {"mnuReportBarcodes", "opens dlgBarcodes"},
    {"mnuReportContactList", "opens ReportPreview"},
    {"mnuReportInProgress", "opens dlgInProgress"},
    {"mnuReportIndividualDetails", "opens ReportPreview"},
    {"mnuReportJournalDetails", "opens ReportPreview"},
    {"mnuReportMachineDetails", "opens ReportPreview"},
    {"mnuReportMachineHistory", "opens ReportPreview"},
    {"mnuReportMachineSummary", "opens ReportPreview"},
    {"mnuReportMiscellanyDetails", "opens ReportPreview"},
    {"mnuReportNetworkDetails", "opens ReportPreview"},
    {"mnuReportNetworkHistory", "opens ReportPreview"},
    {"mnuReportNetworkSummary", "opens ReportPreview"},
    {"mnuReportOrganizationDetails", "opens ReportPreview"},
    {"mnuReportOrganizationHistory", "opens ReportPreview"},
    {"mnuReportPartDetails", "opens ReportPreview"},
    {"mnuReportPartHistory", "opens ReportPreview"},
    {"mnuReportServiceDetails", "opens ReportPreview"},
    {"mnuReportSoftwareDetails", "opens ReportPreview"},
    {"mnuReportSoftwareHistory", "opens ReportPreview"},
    {"mnuReportSoftwareLegitimacy", "opens ReportPreview"},
    {"mnuReportSoftwareSummary", "opens ReportPreview"},
    {"mnuReportTaskDetails", "opens ReportPreview"},
    {"mnuReportTechnicianHistory", "opens ReportPreview"},
    {"mnuReportTechnicianPerformance", "opens ReportPreview"},
    {"mnuReportTotalCostOfOwnership", "opens dlgTotalCostOfOwnership"},
    {"mnuReportVendorPerformance", "opens ReportPreview"},

    // The lists' pop-ups.
    {"mnuNew", "opens {new}"},
    {"mnuEdit", "opens {editor}"},
    {"mnuDelete", "asks delete this {item}?"},
    {"mnuCustomize", "opens dlgCustomize"},
    {"mnuServiceNetwork", "opens frmDlgMenu_Servicing"},
    {"mnuServiceMachine", "opens frmDlgMenu_Servicing"},
    {"mnuServicePart", "opens frmDlgMenu_Servicing"},
    {"mnuServiceSoftware", "opens frmDlgMenu_Servicing"},
    {"mnuServiceTask", "opens frmDlgMenu_Servicing"},
    {"mnuTaskNetwork", "opens frmDlgMenu_Tasks"},
    {"mnuTaskMachine", "opens frmDlgMenu_Tasks"},
    {"mnuTaskPart", "opens frmDlgMenu_Tasks"},
    {"mnuTaskSoftware", "opens frmDlgMenu_Tasks"},
    {"mnuTaskService", "opens frmDlgMenu_Tasks"},
    {"frmGrid_Machines/mnuMachine_Attach", "opens frmDlgSelectMachine"},
    {"frmGrid_Parts/mnuPart_Install", "opens frmDlgSelectMachine"},
    {"frmGrid_Parts/mnuChooseTemplate", "opens frmDlgSelectTemplate"},
    {"frmGrid_SoftwareInstalls/GotoMachine1", "opens frmDlgMenu_Machines"},
    {"frmGrid_SoftwareInstalls/GotoSoftware1", "opens frmDlgMenu_Software"},

    // The explorers.
    {"btnCustomize", "opens popMain"},
    {"chkID", "shows"},
    {"radName", "shows"},
    {"ExpandAll1", "shows"},
    {"SpeedButton1", "shows"},

    // The tab pages: their layout, and the lists they hold.
    {"mnuDetailsCustomize", "opens dlgCustomizeLayout"},
    {"Customize1", "opens dlgCustomize"},
    {"actService", "opens frmDlgMenu_Servicing"},
    {"actPrint", "prints"},
    {"actPreview", "opens ReportPreview"},
    {"frmDetails_Machines_Parts/actNew", "opens frmDlgMenu_Parts"},
    {"frmDetails_Machines_Parts/mnuNewPlain", "opens frmDlgMenu_Parts"},
    {"frmDetails_Machines_Parts/actEdit", "opens frmDlgMenu_Parts"},
    {"frmDetails_Machines_Parts/actDelete", "asks delete this Part?"},
    {"frmDetails_Machines_Parts/actChooseTemplate", "opens frmDlgSelectTemplate"},
    {"frmDetails_Machines_Parts/actMove", "opens frmDlgSelectMachine"},
    {"frmDetails_Machines_Parts/actUninstall", "writes Parts"},
    {"frmDetails_Machines_Peripherals/actNew", "opens frmDlgMenu_Machines"},
    {"frmDetails_Machines_Peripherals/mnuNewPlain", "opens frmDlgMenu_Machines"},
    {"frmDetails_Machines_Peripherals/actEdit", "opens frmDlgMenu_Machines"},
    {"frmDetails_Machines_Peripherals/Peripheral", "opens frmDlgMenu_Machines"},
    {"frmDetails_Machines_Peripherals/actDelete", "asks delete this Machine?"},
    {"frmDetails_Machines_Peripherals/actChooseTemplate", "opens frmDlgSelectTemplate"},
    {"frmDetails_Machines_Peripherals/actAttach", "opens frmDlgSelectMachine"},
    {"frmDetails_Machines_Peripherals/actDetach", "writes Machines"},
    {"frmDetails_Machines_Networks/actNew", "opens frmDlgMenu_NetworkInstallation"},
    {"frmDetails_Machines_Networks/actEdit", "opens frmDlgMenu_NetworkInstallation"},
    {"frmDetails_Machines_Networks/actDelete", "asks delete this network installation?"},
    {"frmDetails_Container_Software/actNew", "opens frmDlgSelectInstalls"},
    {"frmDetails_Container_Software/mnuNewPlain", "opens frmDlgSelectInstalls"},
    {"frmDetails_Container_Software/actChoosePackage", "opens frmDlgSelectTemplate"},
    {"frmDetails_Container_Software/actEdit", "opens frmDlgMenu_SoftwareInstalls"},
    {"frmDetails_Container_Software/actDelete", "asks delete this Software Installation?"},
    {"frmDetails_Software_Media/actNew", "opens frmDlgMenu_Media"},
    {"frmDetails_Software_Media/actEdit", "opens frmDlgMenu_Media"},
    {"frmDetails_Software_Media/actDelete", "asks delete this Medium?"},
    {"frmDetails_Miscellany_Uses/actRestock", "opens frmDlgMiscAction_Restock"},
    {"frmDetails_Miscellany_Uses/actLoan", "opens frmDlgMiscActionLoan"},
    {"frmDetails_Miscellany_Uses/actReturn", "opens frmDlgMiscActionReturn"},
    {"frmDetails_Miscellany_Uses/actWriteOff", "asks write off the miscellany"},
    {"frmDetails_Custom/actNew", "opens frmDlgNewCustom"},
    {"frmDetails_Custom/dxBarButtonNew", "opens frmDlgNewCustom"},
    {"frmDetails_Custom/actDelete", "opens frmDlgDeleteCustom"},
    {"frmDetails_Custom/dxBarDBNavDelete", "opens frmDlgDeleteCustom"},
    {"frmDetails_Links/actNew", "opens frmDlgNewCustom"},
    {"frmDetails_Links/dxBarButtonNew", "opens frmDlgNewCustom"},
    {"frmDetails_Links/actDelete", "opens frmDlgDeleteCustom"},
    {"frmDetails_Links/dxBarDBNavDelete", "opens frmDlgDeleteCustom"},
    {"frmDetails_Links/actGo", "starts https://example.com/"},
};

/// The command's effect: the row for its place and name, else the row for its name.
const Effect* effectOf(const QString& key, const QString& name)
{
    const QString place = key.section(u'#', 0, 0);
    for (const Effect& e : kEffects) {
        if (place == QLatin1String(e.command))
            return &e;
    }
    for (const Effect& e : kEffects) {
        if (name == QLatin1String(e.command))
            return &e;
    }
    return nullptr;
}

/// The effect's text with the area's words in place of {editor}, {new} and {item}.
QString effectText(const Effect& e, const Area& area)
{
    return QString::fromLatin1(e.does)
        .replace(QStringLiteral("{editor}"), QString::fromLatin1(area.editor))
        .replace(QStringLiteral("{new}"), QString::fromLatin1(area.newEditor))
        .replace(QStringLiteral("{item}"), QString::fromLatin1(area.item));
}

/// What a click was seen to do.
struct Observed {
    QStringList opened;  // "name" of a modal dialog, "name(Class)" of another window
    QStringList asked;   // questions and messages that are not errors
    QStringList wrote;   // tables whose rows changed
    QStringList started; // pages and documents opened, programs started, through the desktop
    bool shown = false;  // what the main window shows changed
    bool closed = false; // the main window went
    bool help = false;
    bool printed = false;

    bool nothing() const
    {
        return opened.isEmpty() && asked.isEmpty() && wrote.isEmpty() && started.isEmpty() &&
               !shown && !closed && !help && !printed;
    }

    QString describe() const
    {
        QStringList out;
        for (const QString& o : opened)
            out << QStringLiteral("opened ") + o;
        for (const QString& a : asked)
            out << QStringLiteral("asked \"") + a.section(u'\n', 0, 0) + u'"';
        if (!wrote.isEmpty())
            out << QStringLiteral("wrote ") + wrote.join(u',');
        for (const QString& st : started)
            out << QStringLiteral("started ") + st;
        if (shown)
            out << QStringLiteral("changed the window");
        if (closed)
            out << QStringLiteral("closed the window");
        if (help)
            out << QStringLiteral("showed help");
        if (printed)
            out << QStringLiteral("printed");
        return out.isEmpty() ? QStringLiteral("did nothing") : out.join(QStringLiteral("; "));
    }

    /// Empty when the effect `does` was seen; otherwise what was not.
    QString missing(const QString& does) const
    {
        const QString verb = does.section(u' ', 0, 0);
        const QString what = does.section(u' ', 1);
        if (verb == QLatin1String("opens")) {
            for (const QString& o : opened) {
                if (o == what || o.startsWith(what + u'(') || o.endsWith(u'(' + what + u')'))
                    return {};
            }
            return what + QStringLiteral(" did not open");
        }
        if (verb == QLatin1String("asks")) {
            for (const QString& a : asked) {
                if (a.contains(what, Qt::CaseInsensitive))
                    return {};
            }
            return QStringLiteral("nothing was asked with \"") + what + u'"';
        }
        if (verb == QLatin1String("writes"))
            return wrote.contains(what) ? QString() : what + QStringLiteral(" was not written");
        if (verb == QLatin1String("shows"))
            return shown ? QString() : QStringLiteral("the window did not change");
        if (verb == QLatin1String("starts")) {
            for (const QString& st : started) {
                if (st.contains(what))
                    return {};
            }
            return QStringLiteral("nothing with \"") + what +
                   QStringLiteral("\" was opened or started");
        }
        if (verb == QLatin1String("closes"))
            return closed ? QString() : QStringLiteral("the window stayed");
        if (verb == QLatin1String("help"))
            return help ? QString() : QStringLiteral("no help page came up");
        if (verb == QLatin1String("prints"))
            return printed ? QString() : QStringLiteral("nothing was printed");
        return QStringLiteral("the table's effect \"") + does + QStringLiteral("\" is unknown");
    }
};

QString valueText(const QVariant& v)
{
    return v.isNull() ? S("<null>") : v.toString();
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

    QString m_engine;
    QSqlDatabase m_db;
    QSqlDatabase m_other;
    std::unique_ptr<QTemporaryDir> m_printed;
    std::unique_ptr<ty3::report::PdfPrintTarget> m_printTarget;
    std::unique_ptr<DecliningPrompter> m_prompter;
    std::unique_ptr<ty3::ScopedPrompter> m_scopedPrompter;
    std::unique_ptr<ty3::RecordingDesktop> m_desktop;
    std::unique_ptr<ty3::ScopedDesktop> m_scopedDesktop;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;
    int m_user = 0;
    QString m_stateSql;

    // --- The inventory -------------------------------------------------------------------------

    int record(const char* word, const char* table, const char* description,
               const QStringList& columns = {}, const QVariantList& values = {})
    {
        const int id = fixtures::makeRecord(m_db, S(word), S(table), S(description));
        if (!columns.isEmpty())
            fixtures::setColumns(m_db, S(table), id, columns, values);
        return id;
    }

    /// Two rows in every list, what the machine's tabs list, a custom field and a link on the
    /// first record of every list, a machine and a part template.
    void fillInventory()
    {
        const int acme = record("ORGANISATION", "Organisations", "Acme",
                                {S("SalesVendor"), S("ServiceVendor")}, {true, true});
        const int office = record("ORGANISATION", "Organisations", "Head Office");
        m_user = record("CONTACT", "Contacts", "Ann",
                        {S("User"), S("Technician"), S("OrganisationID")}, {true, true, acme});
        const int bob = record("CONTACT", "Contacts", "Bob");
        const int lan = record("NETWORK", "Networks", "Office LAN");
        const int wan = record("NETWORK", "Networks", "WAN");
        const int desk1 =
            record("MACHINE", "Machines", "Desk 1", {S("LocationID"), S("VendorID"), S("UserID")},
                   {office, acme, m_user});
        const int desk2 = record("MACHINE", "Machines", "Desk 2");
        record("PART", "Parts", "Disk", {S("AttachmentID")}, {desk1});
        record("PART", "Parts", "Memory", {S("AttachmentID")}, {desk1});
        record("MACHINE", "Machines", "Printer", {S("AttachmentID")}, {desk1});
        record("MACHINE", "Machines", "Scanner", {S("AttachmentID")}, {desk1});
        record("NETWORK_INSTALL", "NetworkInstalls", "Office LAN", {S("MachineID"), S("NetworkID")},
               {desk1, lan});
        record("NETWORK_INSTALL", "NetworkInstalls", "WAN", {S("MachineID"), S("NetworkID")},
               {desk1, wan});
        const int fan = record("PART", "Parts", "Spare fan");
        record("PART", "Parts", "Spare disk");
        const int editor = record("SOFTWARE", "Software", "Editor", {S("PublisherID")}, {acme});
        const int compiler = record("SOFTWARE", "Software", "Compiler");
        const int install = record("SOFTWARE_INSTALL", "SoftwareInstalls", "Editor",
                                   {S("ContainerID"), S("SoftwareID"), S("InstalledByID")},
                                   {desk1, editor, m_user});
        record("SOFTWARE_INSTALL", "SoftwareInstalls", "Compiler",
               {S("ContainerID"), S("SoftwareID")}, {desk2, compiler});
        // Desk 1's Software tab lists two; a package offers its installations to add.
        record("SOFTWARE_INSTALL", "SoftwareInstalls", "Compiler",
               {S("ContainerID"), S("SoftwareID")}, {desk1, compiler});
        const int package = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Developer tools");
        record("SOFTWARE_INSTALL", "SoftwareInstalls", "Editor",
               {S("ContainerID"), S("SoftwareID"), S("Template")}, {package, editor, true});
        record("SOFTWARE_INSTALL", "SoftwareInstalls", "Compiler",
               {S("ContainerID"), S("SoftwareID"), S("Template")}, {package, compiler, true});
        record("MEDIUM", "Media", "Editor CD", {S("SoftwareID")}, {editor});
        record("MEDIUM", "Media", "Editor DVD", {S("SoftwareID")}, {editor});
        const int toner = record("MISCELLANY", "Miscellany", "Toner", {S("Total")}, {10});
        record("MISCELLANY", "Miscellany", "Paper", {S("Total")}, {5});
        ty3::sql::exec(m_db,
                       S("INSERT INTO MiscUses (Description, MiscID, UserID, UsageCount) VALUES "
                         "(?, ?, ?, ?)"),
                       {S("Ann"), toner, m_user, 2});
        const int task = record("TASK", "Tasks", "Replace fan", {S("ItemID")}, {desk1});
        record("TASK", "Tasks", "Update editor");
        const int log = record("SERVICE", "Service", "Fan replaced", {S("MachineID")}, {desk1});
        record("SERVICE", "Service", "Editor updated");
        const int entry = record("JOURNAL", "Journal", "Desk 1 bought", {S("ItemID")}, {desk1});
        record("JOURNAL", "Journal", "Desk 2 bought");
        record("MACHINE", "Machines", "Workstation template", {S("Template"), S("Name")},
               {true, S("WS")});
        record("PART", "Parts", "Disk template", {S("Template")}, {true});
        // The first record of every list has a custom field and a link for its tabs.
        for (const int id :
             {lan, desk1, fan, editor, install, toner, acme, m_user, task, log, entry}) {
            ty3::sql::exec(m_db,
                           S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, "
                             "?)"),
                           {id, S("Asset tag"), S("A-1")});
            ty3::sql::exec(m_db,
                           S("INSERT INTO Hyperlinks (ItemID, Description, Hyperlink) VALUES (?, "
                             "?, ?)"),
                           {id, S("Maker"), S("https://example.com/")});
        }
        Q_UNUSED(bob);
    }

    /// A fresh database with the inventory, the modules over it and a window.
    void build()
    {
        m_window.reset();
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_other = QSqlDatabase();
        QSqlDatabase::removeDatabase(S("other program"));
        m_db = QSqlDatabase();
        m_stateSql.clear();
        m_db = ty3test::freshDatabase(ty3test::engineFromName(m_engine));
        fillInventory();
        m_other = QSqlDatabase::cloneDatabase(m_db, S("other program"));
        QVERIFY(m_other.open());
        // The report plug-ins open the database the settings name.
        ty3::Settings reg;
        reg.writeString(S("Database Type"), DBType);
        reg.writeString(S("Database Location"), DBLocation);
        reg.writeString(S("Database Server"), DBServer);
        reg.writeString(S("Database Name"), DBName);
        reg.writeBool(S("Integrated Seurity"), false);
        reg.sync();
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        newWindow();
    }

    void newWindow()
    {
        closeOpened({});
        m_window.reset();
        delete CurrentUser;
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(m_user);
        // Not the first run: the help contents are not opened by themselves.
        // Each window starts with every pane as a first run has it, and the bars' own layouts.
        ty3::Settings reg;
        for (const char* key : {"Tessaly", "Details", "Grids"})
            reg.deleteKey(S(key));
        reg.writeBool(S("RunBefore"), true);
        reg.sync();
        m_window = std::make_unique<TfrmMain>();
        m_window->resize(1200, 800);
        m_window->show();
        QCoreApplication::processEvents();
    }

    // --- Reaching an area and its commands ----------------------------------------------------

    void goTo(const Area& area, int tab)
    {
        if (*area.software)
            m_window->dxBarComboSoftware->setCurrentIndex(
                m_window->dxBarComboSoftware->findText(S(area.software)));
        auto* go = m_window->findChild<QAction*>(S(area.action));
        QVERIFY(go);
        if (m_window->CurrentSection() != S(area.name))
            go->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(m_window->CurrentSection(), S(area.name));
        // Every list on its first row, as a user finds it.
        for (ty3::DataSet* ds : m_main->dataSets()) {
            if (ds != m_main->qryOptions && ds->isOpen() && ds->recordCount() > 0 &&
                !ds->masterSource())
                ds->first();
        }
        for (ty3::DataSet* ds : m_main->dataSets()) {
            if (ds->isOpen() && ds->recordCount() > 0 && ds->masterSource())
                ds->first();
        }
        if (tab >= 0) {
            TfrmMenu* pane = m_window->hostedDetails();
            QVERIFY(pane);
            if (pane->tabMenu->currentIndex() != tab)
                pane->selectTab(tab);
        }
        QCoreApplication::processEvents();
    }

    /// Whether the command sits in one of the main window's menus that do not depend on the
    /// area (or in a sub-menu of one).
    bool inGlobalMenu(const QAction* a) const
    {
        const TfrmMain& w = *m_window;
        const QList<const QMenu*> global{w.mnuNew, w.mnuTools, w.mnuDatabases, w.mnuReports,
                                         w.mnuHelp};
        for (const QObject* o : a->associatedObjects()) {
            for (const QObject* m = o; qobject_cast<const QMenu*>(m); m = m->parent()) {
                if (global.contains(qobject_cast<const QMenu*>(m)))
                    return true;
            }
        }
        return false;
    }

    /// Where a command lives, for its key: the hosted form or page it belongs to.
    QString placeOf(const QObject* o) const
    {
        for (const QObject* p = o; p; p = p->parent()) {
            if (qobject_cast<const TfrmDetails*>(p) || qobject_cast<const TfrmGrid*>(p) ||
                qobject_cast<const TfrmExplorer*>(p) || qobject_cast<const TfrmMenu*>(p))
                return p->objectName();
            if (p == m_window.get())
                return S("window");
            if (p == m_main.get())
                return S("dmMain");
        }
        return S("?");
    }

    /// Whether the object belongs to the inner parts of a Qt widget (a calendar's month menu,
    /// a line edit's clear button): those are Qt's, not commands of ours.
    static bool insideQtParts(const QObject* o)
    {
        for (const QObject* p = o; p; p = p->parent()) {
            if (p->objectName().startsWith(QLatin1String("qt_")) ||
                p->inherits("QCalendarWidget") || p->inherits("QLineEdit"))
                return true;
        }
        return false;
    }

    /// A menu is reachable when the widget it belongs to (past the menus it sits in) is shown:
    /// the pop-up of a hidden explorer is not.
    static bool menuReachable(const QMenu* menu)
    {
        const QObject* p = menu;
        while (p && qobject_cast<const QMenu*>(p))
            p = p->parent();
        const auto* owner = qobject_cast<const QWidget*>(p);
        return owner && owner->isVisible();
    }

    /// The enabled commands the user can reach now, by key.
    std::map<QString, Command> crawl()
    {
        std::map<QString, Command> out;
        const auto add = [&](QObject* o, const QString& name, bool global) {
            QString key = placeOf(o) + u'/' + name;
            for (int n = 2; out.count(key); ++n)
                key = placeOf(o) + u'/' + name + u'#' + QString::number(n);
            out[key] = {key, o, global};
        };
        QList<QAction*> actions = m_window->findChildren<QAction*>();
        for (QAction* a : m_main->actCommon()) {
            if (!actions.contains(a))
                actions.append(a);
        }
        for (QAction* a : std::as_const(actions)) {
            if (a->isSeparator() || a->menu() || !a->isVisible() || !a->isEnabled())
                continue;
            // Choosing what is already chosen is no command (the current area's own item).
            if (a->isChecked() && a->actionGroup() && a->actionGroup()->isExclusive())
                continue;
            // Reachable: in a menu, or on a widget the user sees.
            if (qobject_cast<QWidgetAction*>(a))
                continue; // a box on a bar, chosen from, not clicked
            bool reachable = false;
            for (QObject* o : a->associatedObjects()) {
                if (auto* menu = qobject_cast<QMenu*>(o))
                    reachable = reachable || menuReachable(menu);
                else if (auto* w = qobject_cast<QWidget*>(o)) {
                    if (auto* bar = qobject_cast<QToolBar*>(w)) {
                        QWidget* button = bar->widgetForAction(a);
                        reachable =
                            reachable || (bar->isVisible() && button && button->isVisible());
                    } else {
                        reachable = reachable || w->isVisible();
                    }
                }
            }
            // The side bar's items are all reachable: its other groups open with a click.
            const bool area =
                a->parent() == m_window.get() && a->objectName().startsWith(QLatin1String("actGo"));
            if (!reachable && !area)
                continue;
            const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
            if (name.isEmpty() || insideQtParts(a))
                continue;
            bool global = inGlobalMenu(a);
            global = global || area;
            for (const char* g : kGlobalCommands)
                global = global || a->objectName() == QLatin1String(g);
            for (const char* g : kAreaCommands)
                global = global && a->objectName() != QLatin1String(g);
            add(a, name, global);
        }
        for (QAbstractButton* b : m_window->findChildren<QAbstractButton*>()) {
            // Buttons of their own, not those of tool-bar commands, tabs and other Qt parts.
            auto* tool = qobject_cast<QToolButton*>(b);
            if (!(tool || qobject_cast<QPushButton*>(b)) || (tool && tool->defaultAction()))
                continue;
            if (b->objectName().isEmpty() || insideQtParts(b) ||
                qobject_cast<QTabBar*>(b->parentWidget()) || !b->isVisible() || !b->isEnabled())
                continue;
            add(b, b->objectName(), false);
        }
        return out;
    }

    /// Undoes what a command changed in the window where that is cheap (switches flipped back,
    /// the area, tab and rows gone back to), so that the window need not be made anew; false
    /// when the window is not as it was.
    bool putBack(const Area& area, int tab, const QStringList& before, const QStringList& layout)
    {
        if (!m_window->isVisible())
            return false;
        // Back in the area first, where the switches show as they did; then each one flipped.
        goTo(area, tab);
        for (QAction* a : m_window->findChildren<QAction*>()) {
            if (!a->isCheckable() || (a->actionGroup() && a->actionGroup()->isExclusive()))
                continue;
            const QString was = a->objectName() + a->text() + S(" checked %1").arg(!a->isChecked());
            if (before.contains(was) && a->isEnabled() && a->isVisible())
                a->trigger();
        }
        goTo(area, tab);
        return windowState(false) == layout;
    }

    // --- What happened ------------------------------------------------------------------------

    /// Every table's rows, by table, in one statement: what a command wrote shows as a change
    /// of its tables.
    QMap<QString, QByteArray> databaseState()
    {
        if (m_stateSql.isEmpty()) {
            const ty3::Dialect& d = ty3::Dialect::forDatabase(m_db);
            const bool postgres = d.engine() == ty3::Engine::Postgres;
            QStringList parts;
            for (const ty3::schema::Table& t : ty3::schema::tables()) {
                QString rows;
                if (postgres) {
                    rows = S("(SELECT md5(string_agg(x::text, ';' ORDER BY x::text)) FROM %1 x)")
                               .arg(t.name);
                } else {
                    QStringList columns;
                    for (const QString& c : t.columnNames())
                        columns << S("quote(%1)").arg(d.quoteIdentifier(c));
                    rows = S("(SELECT group_concat(r, ';') FROM (SELECT %1 AS r FROM %2 ORDER BY "
                             "1))")
                               .arg(columns.join(S("||'|'||")), t.name);
                }
                parts << S("SELECT '%1', %2").arg(t.name, rows);
            }
            m_stateSql = parts.join(S(" UNION ALL "));
        }
        QMap<QString, QByteArray> state;
        // The main connection as it is now: compacting opens the file anew.
        for (const QSqlRecord& r : ty3::sql::rows(ty3::mainConnection(), m_stateSql)) {
            state.insert(
                valueText(r.value(0)),
                QCryptographicHash::hash(valueText(r.value(1)).toUtf8(), QCryptographicHash::Sha1));
        }
        return state;
    }

    /// What the window shows; without `data`, only how it is laid out (areas, panes, tabs,
    /// switches, columns), not the rows and values it shows.
    QStringList windowState(bool data = true) const
    {
        QStringList s;
        TfrmMain& w = *m_window;
        s << S("shown %1").arg(w.isVisible()) << w.CurrentSection();
        if (data)
            s << w.StatusText();
        for (QWidget* pane : {w.panOutBar, w.panTree, w.panGrid, w.panDetails})
            s << pane->objectName() + S(" hidden %1").arg(pane->isHidden());
        for (const QAction* a : w.findChildren<QAction*>()) {
            if (a->isCheckable())
                s << a->objectName() + a->text() + S(" checked %1").arg(a->isChecked());
        }
        for (const ty3::DataSet* ds : data ? m_main->dataSets() : QList<ty3::DataSet*>()) {
            QString line = ds->objectName() + S(" open %1 rows %2 state %3 row %4")
                                                  .arg(ds->isOpen())
                                                  .arg(ds->isOpen() ? ds->recordCount() : -1)
                                                  .arg(int(ds->state()))
                                                  .arg(ds->currentRow());
            if (ds->isOpen() && ds->currentRow() >= 0) {
                for (const char* f : {"ID", "Description"}) {
                    if (ds->hasField(S(f)))
                        line += u' ' + valueText(ds->value(S(f)));
                }
            }
            s << line;
        }
        if (const TfrmGrid* grid = w.hostedGrid()) {
            s << S("grid ") + grid->objectName() + u' ' + grid->dxDBGrid->grouping().join(u',') +
                     S(" groups shown %1").arg(!grid->dxDBGrid->groupPanel()->isHidden());
            for (const QString& f : grid->dxDBGrid->visualOrder())
                s << f + S(" shown %1").arg(grid->dxDBGrid->isColumnVisible(f));
            const QHeaderView* h = grid->dxDBGrid->view()->header();
            s << S("sort %1 %2").arg(h->sortIndicatorSection()).arg(int(h->sortIndicatorOrder()));
        }
        if (const TfrmExplorer* e = w.hostedExplorer()) {
            int expanded = 0;
            QList<QModelIndex> pending{QModelIndex()};
            const QAbstractItemModel* m = e->treeExplorer->model();
            while (!pending.isEmpty()) {
                const QModelIndex p = pending.takeLast();
                for (int r = 0; r < m->rowCount(p); ++r) {
                    const QModelIndex i = m->index(r, 0, p);
                    expanded += e->treeExplorer->isExpanded(i);
                    pending.append(i);
                }
            }
            s << S("explorer %1 expanded %2").arg(e->treeExplorer->displayField()).arg(expanded);
            if (data)
                s << valueText(e->treeExplorer->currentKey());
        }
        if (const TfrmMenu* pane = w.hostedDetails()) {
            s << S("tab %1").arg(pane->tabMenu->currentIndex());
            if (const TfrmDetails* page = pane->currentPane()) {
                s << page->objectName();
                for (const ty3::EditGrid* g : page->findChildren<ty3::EditGrid*>()) {
                    for (const QString& f : g->visualOrder())
                        s << f + S(" shown %1").arg(g->isColumnVisible(f));
                }
                for (const QToolBar* bar : page->findChildren<QToolBar*>()) {
                    QStringList names;
                    for (const QAction* a : bar->actions())
                        names << a->objectName();
                    s << bar->objectName() + S(" shown %1 ").arg(!bar->isHidden()) +
                             names.join(u',');
                }
            }
        }
        return s;
    }

    QSet<QWidget*> shownWindows() const
    {
        QSet<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                out.insert(w);
        }
        return out;
    }

    int printedFiles() const { return int(QDir(m_printed->path()).entryList(QDir::Files).size()); }

    /// Closes and frees whatever a command left open, but the main window.
    void closeOpened(const QSet<QWidget*>& before)
    {
        for (TfrmDlgMenu* e : TfrmDlgMenu::openEditors())
            delete e;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == m_window.get() || before.contains(w) || !w->isVisible())
                continue;
            if (qobject_cast<QMenu*>(w)) {
                w->hide();
                continue;
            }
            w->close();
            w->deleteLater();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_SetProgramFolder(S(TY3_BIN_DIR));
        // Moldwell and Vellumar are started from beside the programs.
        ty3::Desktop::setProgramFolder(S(TY3_BIN_DIR));
        TY3_RegisterTessalyForms();
        m_printed = std::make_unique<QTemporaryDir>(ty3test::tempRoot() + S("/printed-XXXXXX"));
        m_printTarget = std::make_unique<ty3::report::PdfPrintTarget>(m_printed->path());
        ty3::report::setPrintTarget(m_printTarget.get());
    }

    void cleanup()
    {
        closeOpened({});
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_other = QSqlDatabase();
        QSqlDatabase::removeDatabase(S("other program"));
        m_db = QSqlDatabase();
        m_scopedDesktop.reset();
        m_desktop.reset();
        m_scopedPrompter.reset();
        m_prompter.reset();
    }

    void cleanupTestCase()
    {
        ty3::report::setPrintTarget(nullptr);
        ty3::Desktop::setProgramFolder(QString());
    }

    void everyEnabledCommandDoesSomething_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("areaIndex"); // in kAreas
        for (const char* engine : {"sqlite", "postgres"}) {
            for (int a = 0; a < int(std::size(kAreas)); ++a)
                QTest::addRow("%s, %s", engine, kAreas[a].name) << S(engine) << a;
        }
    }
    void everyEnabledCommandDoesSomething()
    {
        QFETCH(QString, engine);
        QFETCH(int, areaIndex);
        TY3_REQUIRE_ENGINE(engine);
        m_engine = engine;
        m_prompter = std::make_unique<DecliningPrompter>();
        m_scopedPrompter = std::make_unique<ty3::ScopedPrompter>(*m_prompter);
        m_desktop = std::make_unique<ty3::RecordingDesktop>();
        m_scopedDesktop = std::make_unique<ty3::ScopedDesktop>(*m_desktop);
        build();
        // The report plug-ins of the areas are there to run.
        QVERIFY2(Data_Reports_Available(S("MachineDetails")), TY3_BIN_DIR);

        ModalCloser modals;
        QStringList failures;
        QStringList clicked;
        // The commands that do not depend on the area are clicked with the first area's.
        const bool firstArea = areaIndex == 0;
        int builds = 0;
        {
            const Area& area = kAreas[areaIndex];
            goTo(area, -1);
            const TfrmMenu* pane = m_window->hostedDetails();
            const int tabs = pane ? pane->tabMenu->count() : 0;
            for (int tab = tabs > 0 ? 0 : -1; tab < tabs; ++tab) {
                goTo(area, tab);
                const QString where =
                    S(area.name) +
                    (tab >= 0 ? S(" / ") + m_window->hostedDetails()->tabMenu->tabText(tab)
                              : QString());
                QStringList keys;
                for (const auto& [key, command] : crawl()) {
                    // The area's own commands in every area, the others once; the commands of
                    // the window around the pane only on its first tab.
                    if ((command.global && !firstArea) || (tab > 0 && !key.contains(u'/')))
                        continue;
                    if (tab > 0 && (key.startsWith(S("window/")) || key.startsWith(S("dmMain/")) ||
                                    key.startsWith(m_window->hostedGrid()
                                                       ? m_window->hostedGrid()->objectName()
                                                       : S("-")) ||
                                    (m_window->hostedExplorer() &&
                                     key.startsWith(m_window->hostedExplorer()->objectName()))))
                        continue;
                    keys << key;
                }
                for (const QString& key : std::as_const(keys)) {
                    goTo(area, tab);
                    std::map<QString, Command> now = crawl();
                    const auto found = now.find(key);
                    if (found == now.end() || !found->second.object) {
                        failures << where + S(": ") + key + S(" is no longer enabled");
                        continue;
                    }
                    QObject* object = found->second.object;
                    if (const Preparation* p = preparationFor(object->objectName()))
                        p->prepare(m_other);

                    const QMap<QString, QByteArray> dbBefore = databaseState();
                    const QStringList stateBefore = windowState();
                    const QStringList layoutBefore = windowState(false);
                    const QSet<QWidget*> windowsBefore = shownWindows();
                    const qsizetype asksBefore = m_prompter->asks.size();
                    const int beepsBefore = m_prompter->beeps;
                    const qsizetype openedBefore = m_desktop->opened().size();
                    const qsizetype startedBefore = m_desktop->started().size();
                    const bool visibleBefore = m_window->isVisible();
                    const qsizetype helpBefore = m_desktop->helpTopics().size();
                    const int printedBefore = printedFiles();
                    modals.take();

                    if (auto* a = qobject_cast<QAction*>(object))
                        a->trigger();
                    else if (auto* b = qobject_cast<QAbstractButton*>(object))
                        b->click();
                    QCoreApplication::processEvents();

                    Observed seen;
                    seen.opened = modals.take();
                    const QSet<QWidget*> windowsAfter = shownWindows();
                    for (QWidget* w : windowsAfter) {
                        if (!windowsBefore.contains(w))
                            seen.opened << w->objectName() + u'(' +
                                               QString::fromLatin1(w->metaObject()->className()) +
                                               u')';
                    }
                    for (qsizetype i = openedBefore; i < m_desktop->opened().size(); ++i)
                        seen.started << m_desktop->opened().at(i).toString();
                    for (qsizetype i = startedBefore; i < m_desktop->started().size(); ++i)
                        seen.started << m_desktop->started().at(i).path;
                    seen.closed = visibleBefore && !m_window->isVisible();
                    seen.help = m_desktop->helpTopics().size() > helpBefore;
                    QString error;
                    for (qsizetype i = asksBefore; i < m_prompter->asks.size(); ++i) {
                        const DecliningPrompter::Ask& ask = m_prompter->asks.at(i);
                        if (ask.error)
                            error = ask.text;
                        else
                            seen.asked << ask.text;
                    }
                    const QMap<QString, QByteArray> dbAfter = databaseState();
                    for (auto it = dbAfter.begin(); it != dbAfter.end(); ++it) {
                        if (dbBefore.value(it.key()) != it.value())
                            seen.wrote << it.key();
                    }
                    const bool databaseChanged = !seen.wrote.isEmpty();
                    const bool windowChanged = windowState() != stateBefore;
                    seen.shown = windowChanged;
                    seen.printed = printedFiles() > printedBefore;
                    clicked << where + S(": ") + key + S(" -> ") + seen.describe();

                    const QString name = key.section(u'/', -1).section(u'#', 0, 0);
                    const Effect* effect = effectOf(key, name);
                    if (!error.isEmpty()) {
                        failures << where + S(": ") + key + S(" ended in an error: ") + error;
                    } else if (m_prompter->beeps > beepsBefore) {
                        failures << where + S(": ") + key + S(" only beeped");
                    } else if (seen.nothing()) {
                        failures << where + S(": ") + key + S(" did nothing");
                    } else if (!effect) {
                        failures << where + S(": ") + key +
                                        S(" has no expected effect in the "
                                          "table; it ") +
                                        seen.describe();
                    } else if (const QString does = effectText(*effect, area);
                               !seen.missing(does).isEmpty()) {
                        failures << where + S(": ") + key + S(": expected \"") + does +
                                        S("\", but ") + seen.missing(does) + S("; it ") +
                                        seen.describe();
                    }

                    closeOpened(windowsBefore);
                    if (!m_other.isOpen())
                        QVERIFY(m_other.open());
                    if (databaseChanged) {
                        ++builds;
                        build();
                    } else if (windowChanged && !putBack(area, tab, stateBefore, layoutBefore)) {
                        newWindow();
                    }
                }
            }
        }
        if (qEnvironmentVariableIsSet("TY3_LIST_COMMANDS"))
            qInfo().noquote() << clicked.join(u'\n')
                              << S("\n%1 inventories made again").arg(builds);
        for (const QString& f : std::as_const(failures))
            qWarning().noquote() << f;
        QVERIFY2(clicked.size() >= 10, qPrintable(QString::number(clicked.size())));
        QVERIFY2(failures.isEmpty(), qPrintable(S("%1 commands failed").arg(failures.size())));
    }

    // A double-click in a list opens the record's editor, or, where its kind has none yet, says
    // so; the installations' Show Software opens the product through the record routing, and
    // is not offered while products cannot be opened.
    void doubleClickOpensOrSaysSo_data() { ty3test::addEngineRows(); }
    void doubleClickOpensOrSaysSo()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_engine = engine;
        m_prompter = std::make_unique<DecliningPrompter>();
        m_scopedPrompter = std::make_unique<ty3::ScopedPrompter>(*m_prompter);
        m_desktop = std::make_unique<ty3::RecordingDesktop>();
        m_scopedDesktop = std::make_unique<ty3::ScopedDesktop>(*m_desktop);
        build();
        const QString noEditor = S("Tessaly cannot open this kind of item yet.");
        for (const Area& area : kAreas) {
            goTo(area, -1);
            TfrmGrid* grid = m_window->hostedGrid();
            QVERIFY2(grid, area.name);
            const qsizetype asked = m_prompter->asks.size();
            const qsizetype editors = TfrmDlgMenu::openEditors().size();
            grid->dxDBGridDblClick();
            QCoreApplication::processEvents();
            const bool opened = TfrmDlgMenu::openEditors().size() > editors;
            QVERIFY2(opened == grid->mnuEdit->isEnabled(), area.name);
            if (!opened) {
                QVERIFY2(m_prompter->asks.size() == asked + 1, area.name);
                QCOMPARE(m_prompter->asks.last().text, noEditor);
            }
            closeOpened({});
        }

        // Show Software: not offered without the products' editor; with one, it opens it.
        goTo(kAreas[4], -1);
        auto* installs = m_window->hostedGrid();
        auto* showSoftware = installs->findChild<QAction*>(S("GotoSoftware1"));
        QVERIFY(showSoftware);
        QCOMPARE(showSoftware->isEnabled(), ty3::hasEditor(S("SOFTWARE")));
        int softwareEditors = 0;
        ty3::registerEditor(S("SOFTWARE"), [&softwareEditors]() -> TfrmDlgMenu* {
            ++softwareEditors;
            return nullptr;
        });
        newWindow();
        goTo(kAreas[4], -1);
        showSoftware = m_window->hostedGrid()->findChild<QAction*>(S("GotoSoftware1"));
        QVERIFY(showSoftware->isEnabled());
        showSoftware->trigger();
        QCOMPARE(softwareEditors, 1);
        // The forms as the program has them again.
        ty3::clearFormRegistries();
        TY3_RegisterTessalyForms();
    }
};

TY3_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
