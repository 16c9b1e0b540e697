// The search dialog and the record routing over a seeded database on both engines: each column
// type finds exactly its live rows, hostile text finds what it says and changes nothing, the
// extended search, and opening and locating records through the main window.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "common/criteria/Criterion.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/MoneyBox.h"
#include "platform/widgets/NumberBox.h"
#include "platform/widgets/SpinNumberBox.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/DlgSearch.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"
#include "tessaly/TY3_Search.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

using fixtures::S;

namespace {

/// A network editor for the routing tests: the base editor on the Networks table.
class StubNetworkEditor : public TfrmDlgMenu {
public:
    // FormCreate runs inside the constructor after the object is named, so the registry factory
    // that just returns new StubNetworkEditor yields a ready editor.
    StubNetworkEditor() : TfrmDlgMenu(S("Networks"), S("NETWORK"))
    {
        setObjectName(S("StubNetworkEditor"));
        FormCreate();
    }

protected:
    // Gives the base editor the refresh speaker of the networks, taken from dmRefresh.
    TRefreshSpeaker* Speaker() const override { return dmRefresh->Networks(); }
};

/// One search: column, operator, values and the descriptions it must find.
struct Case {
    // Column name as listed in cboField once the table is chosen.
    const char* column;
    // Operator text as passed to TfrmCriterion::SelectOperator.
    const char* op;
    const char* value1;
    // Must be a non-null string: search() reads value2[0], and an empty string means the operator
    // takes a single value.
    const char* value2;
    // Descriptions in any order; the tests sort them before comparing.
    QStringList expected;
};

void setEditor(TfrmCriterion* frame, const char* name, const QString& value)
{
    QWidget* w = frame->findChild<QWidget*>(S(name));
    if (auto* e = qobject_cast<ty3::DateBox*>(w))
        e->setDate(QDate::fromString(value, Qt::ISODate));
    else if (auto* e = qobject_cast<ty3::NumberBox*>(w))
        e->setValue(value.toDouble());
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(value);
    else if (auto* r = frame->findChild<QRadioButton*>(
                 value == QLatin1String("True") ? S("radTrue") : S("RadioButton2")))
        r->setChecked(true);
}

// A null value becomes an empty string through toString, which is why expected lists hold "" for
// the row whose Description was nulled. Sorting makes comparisons independent of the order the
// query returns rows in.
QStringList column(ty3::DataSet* ds, const char* field)
{
    QStringList list;
    const int f = ds->fieldIndex(S(field));
    for (int r = 0; r < ds->recordCount(); ++r)
        list << ds->valueAt(r, f).toString();
    list.sort();
    return list;
}

/// What the user does in a frame's first value box to enter a value: types it, or has the box
/// work it out (spin arrows, the calculator).
using Entry = std::function<void(ty3::NumberBox* box)>;

// Midnight of the given day, passed through TY3_Dialect().dateTimeValue before being stored by the
// seeding helpers.
QVariant date(int y, int m, int d)
{
    return TY3_Dialect().dateTimeValue(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

} // namespace

// Registers Entry with the meta-type system, which QTest::addColumn<Entry> and QFETCH(Entry, ...)
// need.
Q_DECLARE_METATYPE(Entry)

class TestSearch : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    // Destroyed in cleanup in reverse order of creation, after the window.
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;

    // Each test seeds m_db before calling modules(), so the modules are built on the seeded
    // database.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
    }

    // Same creation order as cleanup reverses; each create call comes right after its module is
    // constructed.
    void modules()
    {
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
    }

    // Sets CurrentUser before building the window and publishes the window as frmMain, which
    // cleanup clears again. Showing it and processing events lets the window finish showing before
    // the routing calls use it.
    TfrmMain* newWindow()
    {
        CurrentUser = new TCurrentUser;
        m_window = std::make_unique<TfrmMain>();
        frmMain = m_window.get();
        m_window->resize(1000, 700);
        m_window->show();
        QCoreApplication::processEvents();
        return m_window.get();
    }

    // Makes a Service record with the given description, archived when asked, and then sets the
    // extra columns, paired with the values by position. An empty column list skips the update, as
    // for the "blank" row.
    int service(const char* description, const QStringList& columns, const QVariantList& values,
                bool archived = false)
    {
        const int id =
            fixtures::makeRecord(m_db, S("SERVICE"), S("Service"), S(description), false, archived);
        if (!columns.isEmpty())
            fixtures::setColumns(m_db, S("Service"), id, columns, values);
        return id;
    }

    /// Shows `dlg` as the active window, on the service logs' `field`; false when it did not
    /// become active.
    static bool showOnServiceLogs(TfrmDlgSearch& dlg, const QString& field)
    {
        // The typing tests need real focus changes, so the dialog must be active; the table is
        // chosen before the field because the field list follows the table.
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        if (!QTest::qWaitForWindowActive(&dlg))
            return false;
        dlg.cboTable->setCurrentText(S("Service Logs"));
        dlg.cboField->setCurrentText(field);
        return true;
    }

    // One line per prompt in the order asked, caption and text joined by ": ", e.g. "Open Error:
    // Tessaly cannot open this kind of item yet.".
    QStringList messages() const
    {
        QStringList list;
        for (const auto& a : m_prompter->asks())
            list << a.caption + S(": ") + a.text;
        return list;
    }

    /// Runs one standard search on the dialog; the descriptions found, sorted.
    QStringList search(TfrmDlgSearch& dlg, const char* alias, const Case& c)
    {
        // SpeedButton1 brings the dialog back to the standard search page (newDialogSearchesItems
        // checks this), so consecutive calls on one dialog start from the same place.
        dlg.SpeedButton1->click();
        dlg.cboTable->setCurrentText(S(alias));
        dlg.cboField->setCurrentText(S(c.column));
        TfrmCriterion* frame = dlg.frmCriterion;
        // A missing frame comes back as one "<no frame>" row, so the caller's comparison fails
        // with a readable value instead of a crash.
        if (!frame)
            return {S("<no frame>")};
        frame->SelectOperator(S(c.op));
        setEditor(frame, "ebCri1", S(c.value1));
        // An empty value2 leaves the second editor untouched for single-value operators.
        if (c.value2[0])
            setEditor(frame, "ebCri2", S(c.value2));
        dlg.btnStandardSearch->click();
        return column(dlg.qrySearch, "Description");
    }

private slots:
    void init()
    {
        // Clears editor registrations so ones made by an earlier test, such as the stub network
        // factory, do not reach the next.
        ty3::clearFormRegistries();
        startWindows();
        // Written before each test, so no prompt asks to confirm a new record.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    void cleanup()
    {
        // finishWindows runs before the window and modules are destroyed; frmMain is cleared with
        // the window so the global never points at a destroyed window, and the default locale goes
        // back to C because tests change it.
        finishWindows();
        m_window.reset();
        frmMain = nullptr;
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
        QLocale::setDefault(QLocale::c());
    }

    // Every column type of Service Logs, with live, archived, system, template and null rows.
    void eachColumnTypeFindsItsLiveRows_data() { ty3test::addEngineRows(); }
    void eachColumnTypeFindsItsLiveRows()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const QStringList cols{S("TaskID"),        S("ServiceDate"), S("LaborHours"),
                               S("EstimatedCost"), S("Closed"),      S("Notes")};
        // The archived, system and template rows below repeat TaskID 5 and Closed true from "Oil
        // change", so any search that lists them shows that the row filter let them through.
        service("Oil change", cols, {5, date(2024, 3, 1), 1.5, 12.25, true, S("Needs NEW filter")});
        service("O'Neil visit", cols, {7, date(2024, 5, 10), 2.75, 99.5, false, S("x")});
        const int blank = service("blank", {}, {});
        // The Description is nulled after creation, so this row is listed as "" in results.
        fixtures::setColumns(m_db, S("Service"), blank, {S("Description")}, {QVariant()});
        // Sets only TaskID 9; its description's quotes and dashes must be found as plain text.
        service("'); drop table Items; --", {S("TaskID")}, {9});
        service("Oil archived", cols, {5, date(2024, 3, 1), 1.5, 12.25, true, S("new filter")},
                true);
        const int sys = service("Oil system", {S("TaskID"), S("Closed")}, {5, true});
        fixtures::setColumns(m_db, S("Service"), sys, {S("System")}, {true});
        const int tpl = service("Oil template", {S("TaskID"), S("Closed")}, {5, true});
        fixtures::setColumns(m_db, S("Service"), tpl, {S("Template")}, {true});
        // Items row count taken before any search; it must be unchanged after all of them.
        const int items = fixtures::count(m_db, S("Items"));
        modules();

        const QString hostile = S("'); drop table Items; --");
        const QString oneil = S("O'Neil visit");
        const QString oil = S("Oil change");
        // Worked examples of what the expectations assert: "Is equal to oil CHANGE" finds "Oil
        // change", so equality ignores case; "Is between 6 and 9" finds TaskID 7 and 9, so both
        // ends are inclusive; the blank row, whose TaskID and Closed were never set, is listed
        // under "Is not equal to 5" and "Closed Is equal to False" as well as "Is Null".
        const Case cases[] = {
            {"Description", "Is equal to", "oil CHANGE", "", {oil}},
            {"Description", "Is equal to", "O'Neil visit", "", {oneil}},
            {"Description", "Contains", "o'neil", "", {oneil}},
            {"Description", "Contains", "'); drop table Items; --", "", {hostile}},
            {"Description", "Is equal to", "'); drop table Items; --", "", {hostile}},
            {"Description", "Is not equal to", "Oil change", "", {hostile, oneil}},
            {"Notes", "Contains", "new FILTER", "", {oil}},
            {"TaskID", "Is equal to", "5", "", {oil}},
            {"TaskID", "Is not equal to", "5", "", {S(""), hostile, oneil}},
            {"TaskID", "Is greater than", "5", "", {hostile, oneil}},
            {"TaskID", "Is greater than or equal to", "7", "", {hostile, oneil}},
            {"TaskID", "Is less than or equal to", "7", "", {oil, oneil}},
            {"TaskID", "Is between", "6", "9", {hostile, oneil}},
            {"TaskID", "Is Null", "", "", {S("")}},
            {"LaborHours", "Is equal to", "1.5", "", {oil}},
            {"LaborHours", "Is less than", "2", "", {oil}},
            {"EstimatedCost", "Is between", "12", "50", {oil}},
            {"EstimatedCost", "Is equal to", "99.5", "", {oneil}},
            {"ServiceDate", "Is equal to", "2024-03-01", "", {oil}},
            {"ServiceDate", "Is greater than", "2024-04-01", "", {oneil}},
            {"ServiceDate", "Is Not Null", "", "", {oil, oneil}},
            {"Closed", "Is equal to", "True", "", {oil}},
            {"Closed", "Is equal to", "False", "", {S(""), hostile, oneil}},
        };
        // One dialog serves every case; search() returns it to the search page each time.
        TfrmDlgSearch dlg;
        // A comma locale must not change the numbers the conditions hold.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        for (const Case& c : cases) {
            QStringList expected = c.expected;
            expected.sort();
            const QStringList found = search(dlg, "Service Logs", c);
            // The message names column, operator, first value and both lists, so one failing case
            // is identifiable among the many.
            QVERIFY2(found == expected,
                     qPrintable(S("%1 %2 %3: found [%4], expected [%5]")
                                    .arg(S(c.column), S(c.op), S(c.value1), found.join(u'|'),
                                         expected.join(u'|'))));
        }
        // Compared with the count taken before the searches, so no search text changed the Items
        // table.
        QCOMPARE(fixtures::count(m_db, S("Items")), items);
        // No case may raise a prompt.
        QVERIFY(messages().isEmpty());
    }

    // The date frame typed into as a user does, the focus then on "Search": a two-digit year
    // takes the import's century; a text that is no date refuses the search with the column's
    // name and stays in the box, marked, never searched as the date the box held before.
    void dateFrameTyped_data()
    {
        // Engine rows are added by hand below, with extra columns, so only the engine column comes
        // from the helper.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("message");
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString e = S(engine);
            // Under the UK locale set by the test, "3/1/2024" reads as 3 January 2024, the "New
            // year" row.
            ty3test::newEngineRow(e, qPrintable(e + S(": four digits")))
                << S("3/1/2024") << QStringList{S("New year")} << QString();
            ty3test::newEngineRow(e, qPrintable(e + S(": two digits")))
                << S("3/1/24") << QStringList{S("New year")} << QString();
            // "97" takes the century that puts it in 1997, so the "Old" row is found rather than
            // one in 2097.
            ty3test::newEngineRow(e, qPrintable(e + S(": two digits, last century")))
                << S("3/1/97") << QStringList{S("Old")} << QString();
            // 31 February does not exist, so the text is refused even though it has three parts.
            ty3test::newEngineRow(e, qPrintable(e + S(": no such day")))
                << S("31/2/2024") << QStringList() << S("ServiceDate: '31/2/2024' is not a date");
            ty3test::newEngineRow(e, qPrintable(e + S(": half a date")))
                << S("3/1") << QStringList() << S("ServiceDate: '3/1' is not a date");
        }
    }
    // The box is preset to 5 May 2020, the "Today" row's date, so a search that fell back to the
    // old value would list "Today" instead of being refused.
    void dateFrameTyped()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The previous default locale is kept and restored right after the click, before the
        // checks.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        service("New year", {S("ServiceDate")}, {date(2024, 1, 3)});
        service("Old", {S("ServiceDate")}, {date(1997, 1, 3)});
        // What the box held before the typing: a search with it would find this one.
        service("Today", {S("ServiceDate")}, {date(2020, 5, 5)});
        modules();
        TfrmDlgSearch dlg;
        QVERIFY(showOnServiceLogs(dlg, S("ServiceDate")));
        auto* box = dlg.frmCriterion->findChild<ty3::DateBox*>(S("ebCri1"));
        QVERIFY(box);
        box->setDate(QDate(2020, 5, 5));
        box->setFocus();
        // selectAll makes the typed text replace the preset date instead of joining it.
        box->selectAll();
        QTest::keyClicks(box, typed);
        // Focus moves to the Search button before the click, as a user's click would move it, so
        // the box loses focus before the search starts.
        dlg.btnStandardSearch->setFocus();
        dlg.btnStandardSearch->click();
        QLocale::setDefault(before);
        if (message.isEmpty()) {
            QVERIFY(messages().isEmpty());
            QCOMPARE(column(dlg.qrySearch, "Description"), found);
            return;
        }
        // Refusal: exactly one prompt, the typed text still in the box and marked, results tab
        // hidden, and the search query never opened.
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, message);
        QCOMPARE(box->text(), typed);
        QVERIFY(box->isMarked());
        QVERIFY(!dlg.tabResults->isVisible());
        QVERIFY(!dlg.qrySearch->isOpen());
    }

    // The number frames typed into as a user does, the focus then on "Search": the value typed
    // is the value searched (ten digits, eight decimals, an amount with its currency sign and
    // thousands separators); text that is no value of the column's kind, one past an integer
    // column, and an emptied box refuse the search naming the column and stay in the box,
    // marked, never searched as the value the box held before (5, which "Decoy" holds).
    void numberFramesTyped_data()
    {
        // Engine rows are built by the row lambda, with the field, typed text, found rows and
        // message.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("message");
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString e = S(engine);
            const auto row = [&](const char* tag, const char* field, const char* typed,
                                 const QStringList& found, const char* message) {
                ty3test::newEngineRow(e, qPrintable(e + S(": ") + S(tag)))
                    << S(field) << S(typed) << found << S(message);
            };
            row("whole", "TaskID", "7", {S("Seven")}, "");
            // With US grouping, "1,000,000" is one million, the "Million" row.
            row("whole, grouped", "TaskID", "1,000,000", {S("Million")}, "");
            // 3000000000 exceeds the integer column's range, so the message gives the largest
            // value it allows.
            row("whole past the column", "TaskID", "3000000000", {},
                "TaskID: '3000000000' is too large (at most 2,147,483,647)");
            row("whole emptied", "TaskID", "", {}, "TaskID: enter a number.");
            // The same ten digits are accepted in LaborHours, which is not an integer column; the
            // "Nine digits" row shows whether the last digit was dropped.
            row("number, ten digits", "LaborHours", "3000000000", {S("Ten digits")}, "");
            row("number, eight decimals", "LaborHours", "1.23456789", {S("Precise")}, "");
            row("number, letters", "LaborHours", "12x", {}, "LaborHours: '12x' is not a number");
            row("money, sign and groups", "EstimatedCost", "$1,234,567.89", {S("Costly")}, "");
            // Commas every two digits are not thousands groups under US English, so "1,23" is
            // refused instead of read as 1.23 or 123.
            row("money, groups of two", "EstimatedCost", "1,23", {},
                "EstimatedCost: '1,23' is not a number");
            row("money emptied", "EstimatedCost", "", {}, "EstimatedCost: enter a number.");
        }
    }
    // The box is preset to 5, the value every "Decoy" column holds, then emptied with Backspace,
    // so a search using the old value would list "Decoy".
    void numberFramesTyped()
    {
        QFETCH(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QStringList cols{S("TaskID"), S("LaborHours"), S("EstimatedCost")};
        service("Decoy", cols, {5, 5.0, 5.0});
        service("Seven", {S("TaskID")}, {7});
        service("Million", {S("TaskID")}, {1000000});
        // What the ten digits would have been with the last one lost.
        service("Nine digits", {S("TaskID"), S("LaborHours")}, {300000000, 300000000.0});
        service("Ten digits", {S("LaborHours")}, {3000000000.0});
        service("Precise", {S("LaborHours")}, {1.23456789});
        // What the eight decimals would have been cut to six.
        service("Rounded", {S("LaborHours")}, {1.234568});
        service("Costly", {S("EstimatedCost")}, {1234567.89});
        modules();
        TfrmDlgSearch dlg;
        QVERIFY(showOnServiceLogs(dlg, field));
        // A number field's frame opens on "Is equal to", which the found lists rely on.
        QCOMPARE(dlg.frmCriterion->SelectedOperator(), S("Is equal to"));
        auto* box = dlg.frmCriterion->findChild<ty3::NumberBox*>(S("ebCri1"));
        QVERIFY(box);
        box->setValue(5);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
        dlg.btnStandardSearch->setFocus();
        // Confirms focus really left the box before the click, so the box's leave handling has
        // already run.
        QVERIFY(!box->hasFocus());
        dlg.btnStandardSearch->click();
        if (message.isEmpty()) {
            QVERIFY(messages().isEmpty());
            QCOMPARE(column(dlg.qrySearch, "Description"), found);
            return;
        }
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, message);
        QCOMPARE(box->text(), typed);
        QVERIFY(box->isMarked());
        QVERIFY(!dlg.tabResults->isVisible());
        QVERIFY(!dlg.qrySearch->isOpen());
    }

    // The number frames' editors, each of its own kind: the integer frame a spin box (arrows,
    // arrow keys), the number frame a calculator box, the money frame a money box that groups
    // the thousands as they are typed. A value typed and a value the box works out are each
    // shown as the box shows them and searched as what they are.
    void numberFrameEditors_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("found");
        // The text is captured by value, so each Entry keeps its own copy after this data function
        // returns.
        const auto typed = [](const char* text) {
            return Entry([t = S(text)](ty3::NumberBox* box) { QTest::keyClicks(box, t); });
        };
        // Worked trace: typing 5, Up makes 6, two button clicks make 8, Down makes 7, so the box
        // shows "7" and finds "Seven". The cast depends on the row's field being TaskID; the test
        // compares the editor's class name before calling the entry.
        const Entry stepped = [](ty3::NumberBox* box) {
            auto* spin = static_cast<ty3::SpinNumberBox*>(box);
            QTest::keyClicks(box, S("5"));
            QTest::keyClick(box, Qt::Key_Up);
            spin->btnUp->click();
            spin->btnUp->click();
            QTest::keyClick(box, Qt::Key_Down);
        };
        // Page keys step by ten and arrows and buttons by one, starting from the emptied box, as
        // the trace on the last click shows.
        const Entry paged = [](ty3::NumberBox* box) {
            auto* spin = static_cast<ty3::SpinNumberBox*>(box);
            QTest::keyClick(box, Qt::Key_PageDown);
            spin->btnDown->click();
            QTest::keyClick(box, Qt::Key_PageUp);
            QTest::keyClick(box, Qt::Key_PageUp);
            spin->btnUp->click();
            spin->btnUp->click(); // -10, -11, -1, 9, 10, 11
        };
        // The expected "20" means the calculator evaluates "2+3*4" left to right, (2+3)*4, not by
        // precedence, which would give 14; Return must also close it.
        const Entry calculated = [](ty3::NumberBox* box) {
            auto* calc = static_cast<ty3::CalcBox*>(box);
            QTest::keyClick(box, Qt::Key_F4);
            QVERIFY(calc->isCalculatorVisible());
            QTest::keyClicks(calc->calculator(), S("2+3*4="));
            QTest::keyClick(calc->calculator(), Qt::Key_Return);
            QVERIFY(!calc->isCalculatorVisible());
        };
        // After Return the money box shows two decimals, "12.50", and the search finds the 12.5
        // "Cheap" row.
        const Entry enteredWhole = [](ty3::NumberBox* box) {
            QTest::keyClicks(box, S("12.5"));
            QTest::keyClick(box, Qt::Key_Return);
        };
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString e = S(engine);
            const auto row = [&](const char* tag, const char* field, const char* kind,
                                 const Entry& entry, const char* shown, const QStringList& found) {
                ty3test::newEngineRow(e, qPrintable(e + S(": ") + S(tag)))
                    << S(field) << S(kind) << entry << S(shown) << found;
            };
            row("whole, typed", "TaskID", "ty3::SpinNumberBox", typed("8"), "8", {S("Eight")});
            row("whole, stepped", "TaskID", "ty3::SpinNumberBox", stepped, "7", {S("Seven")});
            row("whole, paged", "TaskID", "ty3::SpinNumberBox", paged, "11", {S("Eleven")});
            row("number, typed", "LaborHours", "ty3::CalcBox", typed("1.5"), "1.5",
                {S("One and a half")});
            row("number, calculated", "LaborHours", "ty3::CalcBox", calculated, "20",
                {S("Twenty")});
            // While typing, the money box groups thousands without adding decimals: "1234567.5"
            // shows as "1,234,567.5".
            row("money, typed", "EstimatedCost", "ty3::MoneyBox", typed("1234567.5"), "1,234,567.5",
                {S("Costly")});
            row("money, typed with its groups", "EstimatedCost", "ty3::MoneyBox",
                typed("$1,234,567.50"), "$1,234,567.50", {S("Costly")});
            row("money, entered", "EstimatedCost", "ty3::MoneyBox", enteredWhole, "12.50",
                {S("Cheap")});
        }
    }
    void numberFrameEditors()
    {
        QFETCH(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, kind);
        QFETCH(Entry, entry);
        QFETCH(QString, shown);
        QFETCH(QStringList, found);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // "Decoy" holds 0 in each column, the value an emptied box could be read as.
        service("Decoy", {S("TaskID"), S("LaborHours"), S("EstimatedCost")}, {0, 0.0, 0.0});
        service("Seven", {S("TaskID")}, {7});
        service("Eight", {S("TaskID")}, {8});
        service("Eleven", {S("TaskID")}, {11});
        service("One and a half", {S("LaborHours")}, {1.5});
        service("Twenty", {S("LaborHours")}, {20.0});
        service("Costly", {S("EstimatedCost")}, {1234567.5});
        service("Cheap", {S("EstimatedCost")}, {12.5});
        modules();
        TfrmDlgSearch dlg;
        QVERIFY(showOnServiceLogs(dlg, field));
        auto* box = dlg.frmCriterion->findChild<ty3::NumberBox*>(S("ebCri1"));
        QVERIFY(box);
        // Both value boxes must be of the same kind, checked by class name.
        QCOMPARE(S(box->metaObject()->className()), kind);
        QCOMPARE(
            S(dlg.frmCriterion->findChild<ty3::NumberBox*>(S("ebCri2"))->metaObject()->className()),
            kind);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        entry(box);
        // A QVERIFY inside an Entry returns only from the lambda, so a failure there is caught
        // here before the text is compared.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(box->text(), shown);
        // Screenshot only when a shot folder is set; the name comes from the data tag after the
        // colon, with spaces made dashes and commas removed: "sqlite: whole, typed" becomes
        // "search-editor-whole-typed.png".
        if (const QString dir = ty3test::shotDir(); !dir.isEmpty())
            dlg.grab().save(dir + S("/search-editor-") +
                            S(QTest::currentDataTag())
                                .section(u':', 1)
                                .trimmed()
                                .replace(u' ', u'-')
                                .remove(u',') +
                            S(".png"));
        dlg.btnStandardSearch->setFocus();
        dlg.btnStandardSearch->click();
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join(u'\n')));
        QCOMPARE(column(dlg.qrySearch, "Description"), found);
    }

    // LIKE wildcards, the escape character, a backslash and the placeholder words in a search
    // value are plain text: the same rows on both engines. A NUL is refused with a message.
    void valuesAreTakenAsWritten_data() { ty3test::addEngineRows(); }
    void valuesAreTakenAsWritten()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Each text with a wildcard, backslash, exclamation mark or placeholder word is paired
        // with a look-alike without it ("50% off" and "5000 off", "a_b" and "axb"), so a value
        // read as a pattern would also list the look-alike.
        for (const char* d :
             {"50% off", "5000 off", "a_b", "axb", "back\\slash", "backslash", "bang!", "bang",
              "tag:SQLTRUE here", "tag True here", "it's :sqlfalse", "it's False"})
            fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S(d));
        // Custom fields of "Linked": "Discount 10%" and "Discount 100", values "C:\Temp\a_b" and
        // "C:/Temp/axb", give the extended search the same look-alike pairs.
        const int id = fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S("Linked"));
        ty3::sql::exec(m_db,
                       S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                       {id, S("Discount 10%"), S("C:\\Temp\\a_b")});
        ty3::sql::exec(m_db,
                       S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                       {id, S("Discount 100"), S("C:/Temp/axb")});
        modules();
        TfrmDlgSearch dlg;
        // "Contains OFF" finds both "off" rows, so text matching ignores case here too.
        const Case cases[] = {
            {"Description", "Contains", "50%", "", {S("50% off")}},
            {"Description", "Contains", "%", "", {S("50% off")}},
            {"Description", "Contains", "a_b", "", {S("a_b")}},
            {"Description", "Contains", "_", "", {S("a_b")}},
            {"Description", "Contains", "k\\s", "", {S("back\\slash")}},
            {"Description", "Contains", "g!", "", {S("bang!")}},
            {"Description", "Contains", "!", "", {S("bang!")}},
            {"Description", "Contains", "tag:SQLTRUE here", "", {S("tag:SQLTRUE here")}},
            {"Description", "Is equal to", "TAG:sqltrue HERE", "", {S("tag:SQLTRUE here")}},
            {"Description", "Is equal to", "it's :sqlfalse", "", {S("it's :sqlfalse")}},
            {"Description", "Contains", "OFF", "", {S("50% off"), S("5000 off")}},
        };
        for (const Case& c : cases) {
            QStringList expected = c.expected;
            expected.sort();
            const QStringList found = search(dlg, "Networks", c);
            QVERIFY2(found == expected, qPrintable(S("%1 %2: found [%3], expected [%4]")
                                                       .arg(S(c.op), S(c.value1), found.join(u'|'),
                                                            expected.join(u'|'))));
        }
        QVERIFY(messages().isEmpty());

        // The extended search treats its texts alike.
        dlg.SpeedButton1->click();
        dlg.pgSearch->setCurrentWidget(dlg.tabExtendedSearch);
        dlg.cboExtTable->setCurrentText(S("Networks"));
        // Each run goes back through SpeedButton1 first, since the previous run left the dialog on
        // its results.
        const auto run = [&](const QString& d, const QString& v) {
            dlg.SpeedButton1->click();
            dlg.ebDescription->setText(d);
            dlg.ebValue->setText(v);
            dlg.btnExtendedSearch->click();
            return column(dlg.qrySearch, "Description").join(u'|');
        };
        // "10%" must not match "Discount 100".
        QCOMPARE(run(S("10%"), QString()), S("Discount 10%"));
        // The C++ literal is a backslash followed by a_b, which occurs in "C:\Temp\a_b" only.
        QCOMPARE(run(QString(), S("\\a_b")), S("Discount 10%"));
        QCOMPARE(run(QString(), S("a_b")), S("Discount 10%"));
        QVERIFY(messages().isEmpty());

        // A NUL cannot be searched for: said so, and the dialog stays where it was.
        const int before = dlg.qrySearch->recordCount();
        dlg.ebValue->setText(S("a") + QChar(0));
        dlg.SpeedButton1->click();
        dlg.btnExtendedSearch->click();
        QCOMPARE(dlg.pgSearch->currentWidget(), dlg.tabExtendedSearch);
        QCOMPARE(dlg.qrySearch->recordCount(), before);
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().contains(S("NUL character")), qPrintable(messages().first()));
        // Cleared so the NUL value does not stay in the extended search box.
        dlg.ebValue->clear();

        // The standard search path: Description uses a line edit, so setEditor puts the NUL text
        // in it directly.
        dlg.pgSearch->setCurrentWidget(dlg.tabStandardSearch);
        dlg.cboTable->setCurrentText(S("Networks"));
        dlg.cboField->setCurrentText(S("Description"));
        QVERIFY(dlg.frmCriterion->SelectOperator(S("Contains")));
        setEditor(dlg.frmCriterion, "ebCri1", S("x") + QChar(0) + S("y"));
        dlg.btnStandardSearch->click();
        QCOMPARE(dlg.pgSearch->currentWidget(), dlg.tabStandardSearch);
        // messages() is cumulative, so the second NUL refusal makes two.
        QCOMPARE(messages().size(), 2);
        QVERIFY2(messages().last().contains(S("NUL character")), qPrintable(messages().last()));
    }

    // A new dialog offers Inventory, ID and the number frame; that search has no archive filter.
    void newDialogSearchesItems_data() { ty3test::addEngineRows(); }
    void newDialogSearchesItems()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // An archived machine, found below by ID, which shows this search has no archive filter.
        const int archived =
            fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Old"), false, true);
        modules();
        TfrmDlgSearch dlg;
        QCOMPARE(dlg.cboTable->currentText(), S("Inventory"));
        QCOMPARE(dlg.cboField->currentText(), S("ID"));
        QCOMPARE(dlg.cboField->count(), 1);
        QVERIFY(qobject_cast<TfrmCriterion_LongInteger*>(dlg.frmCriterion.data()));
        QCOMPARE(dlg.windowTitle(), S("Search"));
        // Searching with the frame as it opens finds no rows, but still moves to the results tab
        // and changes the title.
        dlg.btnStandardSearch->click();
        QVERIFY(dlg.qrySearch->sql().contains(S("Items"), Qt::CaseInsensitive));
        QVERIFY(!dlg.qrySearch->sql().contains(S("Archive"), Qt::CaseInsensitive));
        QCOMPARE(dlg.qrySearch->recordCount(), 0);
        QCOMPARE(dlg.pgSearch->currentWidget(), dlg.tabResults);
        QCOMPARE(dlg.windowTitle(), S("Search Results"));
        QVERIFY(!dlg.pgSearch->isTabVisible(0));
        // Locate and Open on an empty result do nothing.
        dlg.btnOpen->click();
        dlg.btnLocate->click();
        QVERIFY(messages().isEmpty());

        // SpeedButton1 returns from results to the standard search page.
        dlg.SpeedButton1->click();
        QCOMPARE(dlg.pgSearch->currentWidget(), dlg.tabStandardSearch);
        QVERIFY(dlg.pgSearch->isTabVisible(1));
        QVERIFY(!dlg.pgSearch->isTabVisible(2));
        // The frame is the integer frame checked above; its first editor gets the archived
        // record's ID.
        qobject_cast<TfrmCriterion_LongInteger*>(dlg.frmCriterion.data())
            ->ebCri1->setValue(archived);
        dlg.btnStandardSearch->click();
        QCOMPARE(column(dlg.qrySearch, "ID"), QStringList{QString::number(archived)});
    }

    // The first time, the window opens over the window it was opened from, inside the screen.
    void opensCentredOnItsOwner()
    {
        open(S("sqlite"));
        modules();
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        // The owner is put right of the screen's middle, near the top, so centring on it may push
        // the dialog past an edge and into the clamping checked below.
        owner.setGeometry(free.left() + free.width() / 2, free.top() + 30, 500, 420);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        TfrmDlgSearch dlg(&owner);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(free.contains(dlg.frameGeometry()));
        // Centred where the screen leaves room: the owner's centre, kept inside the screen.
        QRect expected(QPoint(), dlg.frameGeometry().size());
        expected.moveCenter(owner.frameGeometry().center());
        expected.moveLeft(
            std::clamp(expected.left(), free.left(), free.right() + 1 - expected.width()));
        expected.moveTop(
            std::clamp(expected.top(), free.top(), free.bottom() + 1 - expected.height()));
        const QPoint offset = dlg.frameGeometry().topLeft() - expected.topLeft();
        // Allows two pixels in total between actual and expected top-left.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // Rules out the dialog sitting in the free area's top-left corner instead of being
        // centred.
        QVERIFY(dlg.frameGeometry().topLeft() != free.topLeft());
    }

    // Only the schema's columns are offered (flags and binary columns left out), and the
    // detail views add their parent's column.
    void columnsAndDetailViews_data() { ty3test::addEngineRows(); }
    void columnsAndDetailViews()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int machine = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Host"));
        const int disk = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Disk"));
        // The live disk is attached to the machine, so the detail view's parent column holds the
        // machine's ID.
        fixtures::setColumns(m_db, S("Parts"), disk, {S("AttachmentID")}, {machine});
        // An archived "Disk" as well; the search below must list only the live one.
        fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Disk"), false, true);
        modules();
        TfrmDlgSearch dlg;
        QVERIFY(!TfrmDlgSearch::StandardTables().contains(S("Items")));
        // The list names tables and views in words, never by a name run together.
        QVERIFY(TfrmDlgSearch::StandardTables().contains(S("Part Details")));
        for (int i = 0; i < dlg.cboTable->count(); ++i) {
            const QString item = dlg.cboTable->itemText(i);
            // A lowercase letter followed by an uppercase one fails the check: "PartDetails" would
            // fail, "Part Details" passes.
            QVERIFY2(!item.contains(QRegularExpression(S("[a-z][A-Z]"))), qPrintable(item));
        }
        dlg.cboTable->setCurrentText(S("Machines"));
        QStringList offered;
        for (int i = 0; i < dlg.cboField->count(); ++i)
            offered << dlg.cboField->itemText(i);
        // ID is offered first; the flag columns must not be offered at all, while an ordinary
        // column such as Notes is.
        QCOMPARE(offered.first(), S("ID"));
        for (const char* hidden : {"Archive", "ArchiveDate", "System", "Template"})
            QVERIFY(!offered.contains(S(hidden)));
        QVERIFY(offered.contains(S("Notes")));

        const QStringList found =
            search(dlg, "Part Details", {"Description", "Is equal to", "disk", "", {}});
        QCOMPARE(found, QStringList{S("Disk")});
        // The query holds the parent column AttachmentID, while the grid shows it as a second
        // column titled "MachineID".
        QCOMPARE(dlg.qrySearch->value(S("AttachmentID")).toInt(), machine);
        const auto* model = dlg.grdResults->view()->model();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), S("MachineID"));
        QVERIFY(dlg.grdResults->groupPanel()->isVisibleTo(&dlg));
    }

    // Custom fields and hyperlinks of live records; both boxes empty list them all.
    void extendedSearch_data() { ty3test::addEngineRows(); }
    void extendedSearch()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // A live machine with two custom fields and a hyperlink, and an archived one whose
        // "O'Neil" field must never be listed.
        const int live = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Live"));
        const int old =
            fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Old"), false, true);
        const auto field = [&](int id, const char* d, const char* v) {
            ty3::sql::exec(m_db,
                           S("INSERT INTO CustomFields (ItemID, Description, Value) "
                             "VALUES (?, ?, ?)"),
                           {id, S(d), S(v)});
        };
        field(live, "Warranty", "Until O'Neil leaves");
        field(live, "Room", "B12");
        field(old, "Warranty", "O'Neil");
        ty3::sql::exec(m_db,
                       S("INSERT INTO Hyperlinks (ItemID, Description, Hyperlink) VALUES "
                         "(?, ?, ?)"),
                       {live, S("Manual"), S("http://example.org/'x")});
        // Items row count before the searches, compared at the end.
        const int items = fixtures::count(m_db, S("Items"));
        modules();
        TfrmDlgSearch dlg;
        dlg.pgSearch->setCurrentWidget(dlg.tabExtendedSearch);
        dlg.cboExtTable->setCurrentText(S("Machines"));
        // Returns the Item column and the Description column, each sorted and joined with "|",
        // separated by " / ".
        const auto run = [&](const char* d, const char* v) {
            dlg.SpeedButton1->click();
            dlg.ebDescription->setText(S(d));
            dlg.ebValue->setText(S(v));
            dlg.btnExtendedSearch->click();
            return column(dlg.qrySearch, "Item").join(u'|') + S(" / ") +
                   column(dlg.qrySearch, "Description").join(u'|');
        };
        // The description box ignores case.
        QCOMPARE(run("WARRANTY", ""), S("Live / Warranty"));
        // The value box ignores case and takes the quote as text; the archived machine's field is
        // not listed.
        QCOMPARE(run("", "o'neil"), S("Live / Warranty"));
        QCOMPARE(run("warr", "until"), S("Live / Warranty"));
        // Both boxes empty list every field of live machines. The columns are sorted separately,
        // so "Live|Live / Room|Warranty" does not pair rows.
        QCOMPARE(run("", ""), S("Live|Live / Room|Warranty"));
        // No rows: both lists are empty, leaving just " / ".
        QCOMPARE(run("'); drop table Items; --", ""), S(" / "));
        // Extended results hide Locate, and the dialog shows the results tab.
        QVERIFY(!dlg.btnLocate->isVisibleTo(&dlg));
        QCOMPARE(dlg.pgSearch->currentWidget(), dlg.tabResults);
        dlg.SpeedButton1->click();
        QCOMPARE(dlg.pgSearch->currentWidget(), dlg.tabExtendedSearch);
        // Hyperlinks instead of custom fields; the value box is now matched against the link,
        // which holds "'x".
        dlg.radHyperlinks->setChecked(true);
        QCOMPARE(run("", "'x"), S("Live / Manual"));
        QCOMPARE(dlg.grdResults->view()->model()->headerData(2, Qt::Horizontal).toString(),
                 S("Hyperlink"));
        QCOMPARE(fixtures::count(m_db, S("Items")), items);
    }

    // Open: machine, part and (through the registry) network editors; the two reports.
    void openRoutesToTheEditors_data() { ty3test::addEngineRows(); }
    void openRoutesToTheEditors()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int machine = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Host"));
        const int part = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Disk"));
        const int network = fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S("LAN"));
        const int archived =
            fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Gone"), false, true);
        modules();
        // Forms are registered before the window is built, so Open finds the machine and part
        // editors.
        TY3_RegisterTessalyForms();
        newWindow();

        // ID of the most recently opened editor, or -1 when none is open.
        const auto openedId = [] {
            const auto editors = TfrmDlgMenu::openEditors();
            return editors.isEmpty() ? -1 : editors.last()->qryItem->value(S("ID")).toInt();
        };
        TY3_Search_Open(machine);
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 1);
        QCOMPARE(S(TfrmDlgMenu::openEditors().last()->metaObject()->className()),
                 S("TfrmDlgMenu_Machines"));
        QCOMPARE(openedId(), machine);
        TY3_Search_Open(part);
        QCOMPARE(S(TfrmDlgMenu::openEditors().last()->metaObject()->className()),
                 S("TfrmDlgMenu_Parts"));
        QCOMPARE(openedId(), part);

        // A kind whose editor is not registered is reported, then opens once it is.
        ty3::registerEditor(S("NETWORK"), nullptr);
        TY3_Search_Open(network);
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 2);
        QCOMPARE(messages(),
                 QStringList{S("Open Error: Tessaly cannot open this kind of item yet.")});
        ty3::registerEditor(S("NETWORK"), [] { return new StubNetworkEditor; });
        TY3_Search_Open(network);
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 3);
        QCOMPARE(openedId(), network);

        // Cleared so the messages below are the only ones compared.
        m_prompter->clear();
        // Of these four calls, only the archived ID and the Locate of a null value prompt; the
        // unknown ID and the null Open add no message and no editor.
        TY3_Search_Open(archived);
        TY3_Search_Open(999999);
        TY3_Search_Open(QVariant());
        TY3_Search_Locate(QVariant());
        QCOMPARE(
            messages(),
            QStringList({S("Open Error: The requested item has been archived and is "
                           "unavailable for editing."),
                         S("Locate Error: Tessaly was unable to locate the requested item.")}));
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 3);

        // The Find command opens a search window of its own.
        QVERIFY(m_window->dxBarButtonFind->isEnabled());
        // Find opens a search dialog without a parent widget, found among the top-level widgets.
        m_window->dxBarButtonFind->trigger();
        TfrmDlgSearch* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<TfrmDlgSearch*>(w))
                found = d;
        }
        QVERIFY(found);
        QVERIFY(found->isVisible());
        QVERIFY(!found->parentWidget());
        // The guard empties once the dialog is destroyed; after the main window goes and deferred
        // deletions are processed it must be empty, so the dialog does not outlive the window
        // despite having no parent.
        QPointer<TfrmDlgSearch> guard(found);
        m_window.reset();
        frmMain = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    // Locate: a part inside a machine, a spare part, a peripheral, a network, and an installation
    // whose machine is not in the list.
    void locateSwitchesAreaAndTab_data() { ty3test::addEngineRows(); }
    void locateSwitchesAreaAndTab()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // A machine before and one after the host, and "Cpu" before "Disk", so Locate has to move
        // the current row instead of finding the target already current.
        fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("A first"));
        const int host = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("B host"));
        fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("C last"));
        fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Cpu"));
        const int part = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Disk"));
        const int spare = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Spare"));
        const int peripheral = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Prn"));
        const int network = fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S("LAN"));
        const int install =
            fixtures::makeRecord(m_db, S("SOFTWARE_INSTALL"), S("SoftwareInstalls"), S("Inst"));
        // The disk sits in the host, the peripheral machine is attached to the host, and the
        // install is contained by the peripheral.
        fixtures::setColumns(m_db, S("Parts"), part, {S("AttachmentID")}, {host});
        fixtures::setColumns(m_db, S("Machines"), peripheral, {S("AttachmentID")}, {host});
        fixtures::setColumns(m_db, S("SoftwareInstalls"), install, {S("ContainerID")},
                             {peripheral});
        modules();
        TY3_RegisterTessalyForms();
        TfrmMain* w = newWindow();
        // Starting from Networks, so Locate of a part has to switch the area.
        w->actGoNetworks->trigger();

        // A part inside a machine is shown in the Machines area on its host, on the Components tab
        // with the part current, and the active grid's row follows the machine query.
        TY3_Search_Locate(part);
        QCOMPARE(w->CurrentArea(), S("Machines"));
        QCOMPARE(dmMain->qryMachines->value(S("ID")).toInt(), host);
        TfrmMenu* pane = w->hostedDetails();
        QVERIFY(pane);
        QCOMPARE(pane->tabCaption(pane->tabMenu->currentIndex()), S("Components"));
        QCOMPARE(dmMain->qryMacParts->value(S("ID")).toInt(), part);
        QCOMPARE(w->GetActiveGrid()->currentDataRow(), dmMain->qryMachines->currentRow());

        // A part with no machine is shown in the Parts area.
        TY3_Search_Locate(spare);
        QCOMPARE(w->CurrentArea(), S("Parts"));
        QCOMPARE(dmMain->qryParts->value(S("ID")).toInt(), spare);

        // An attached machine is shown on its host's Peripherals tab, not as a row of its own.
        TY3_Search_Locate(peripheral);
        QCOMPARE(w->CurrentArea(), S("Machines"));
        QCOMPARE(dmMain->qryMachines->value(S("ID")).toInt(), host);
        QCOMPARE(w->hostedDetails()->tabCaption(w->hostedDetails()->tabMenu->currentIndex()),
                 S("Peripherals"));
        QCOMPARE(dmMain->qryMacPeripherals->value(S("ID")).toInt(), peripheral);

        TY3_Search_Locate(network);
        QCOMPARE(w->CurrentArea(), S("Networks"));
        QCOMPARE(dmMain->qryNetworks->value(S("ID")).toInt(), network);
        QVERIFY(messages().isEmpty());

        // The install's container is the peripheral, which is not a row of the machine list, so
        // Locate reports it cannot find the item.
        TY3_Search_Locate(install);
        QCOMPARE(messages(),
                 QStringList{S("Locate Error: Tessaly was unable to locate the requested item.")});
    }

#ifdef TY3_SCREENSHOTS
    // The number frame holding an amount that was refused, for a look.
    void screenshotsNumberFrame()
    {
        const QString dir = ty3test::shotDir();
        // These runs need a shot folder and fail at once without one.
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        modules();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TfrmDlgSearch dlg;
        QVERIFY(showOnServiceLogs(dlg, S("EstimatedCost")));
        dlg.frmCriterion->SelectOperator(S("Is between"));
        auto* first = dlg.frmCriterion->findChild<ty3::NumberBox*>(S("ebCri1"));
        auto* second = dlg.frmCriterion->findChild<ty3::NumberBox*>(S("ebCri2"));
        first->setFocus();
        first->selectAll();
        // A valid US amount; the second box's "2,00.5" has a two-digit group and is the only value
        // refused, so exactly one prompt is expected.
        QTest::keyClicks(first, S("$1,234.56"));
        second->setFocus();
        second->selectAll();
        QTest::keyClicks(second, S("2,00.5"));
        dlg.btnStandardSearch->setFocus();
        dlg.btnStandardSearch->click();
        // Events are processed before the grab so the marked box is drawn.
        QCoreApplication::processEvents();
        dlg.grab().save(dir + S("/search-number-frame.png"));
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, S("EstimatedCost: '2,00.5' is not a number"));
    }

    // The dialog with results, for a look.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        for (const char* d : {"Workstation 12", "Workstation 14", "File server", "Laptop (O'Neil)"})
            fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S(d));
        const int disk = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Disk 2TB"));
        // Attaches the disk to the record whose ID is two below its own, so the detail view shows
        // a parent column.
        fixtures::setColumns(m_db, S("Parts"), disk, {S("AttachmentID")}, {disk - 2});
        modules();
        TfrmDlgSearch dlg;
        dlg.show();
        dlg.cboTable->setCurrentText(S("Machines"));
        dlg.cboField->setCurrentText(S("Description"));
        dlg.grab().save(dir + S("/i14s-search-standard.png"));
        dlg.frmCriterion->SelectOperator(S("Contains"));
        setEditor(dlg.frmCriterion, "ebCri1", S("o"));
        dlg.btnStandardSearch->click();
        QCoreApplication::processEvents();
        dlg.grab().save(dir + S("/i14s-search-results.png"));
        dlg.SpeedButton1->click();
        search(dlg, "Part Details", {"Description", "Contains", "disk", "", {}});
        QCoreApplication::processEvents();
        dlg.grab().save(dir + S("/i14s-search-detailview.png"));
        dlg.SpeedButton1->click();
        dlg.pgSearch->setCurrentWidget(dlg.tabExtendedSearch);
        dlg.grab().save(dir + S("/i14s-search-extended.png"));
        dlg.pgSearch->setCurrentWidget(dlg.tabStandardSearch);
        dlg.cboTable->setCurrentText(S("Machines"));
        // Choosing a date column and "Is between" shows the date frame with both boxes.
        dlg.cboField->setCurrentText(S("DateAcquired"));
        dlg.frmCriterion->SelectOperator(S("Is between"));
        QCoreApplication::processEvents();
        dlg.grab().save(dir + S("/search-date-frame.png"));
    }
#endif
};

TY3_TEST_MAIN(TestSearch)
#include "tst_search.moc"
