// Typing into the editors' boxes as a user does, on both engines: keys into a box, the focus
// moved to "Save and Close" as a click there moves it, and the stored column read back; then the
// editor opened again and the box read. One table per page, each row a box, what is typed, what
// the column holds and what the box shows after reopening, or the message that refuses the save
// (the box keeping its text, marked, and the column keeping what it held). Dates with two-digit
// years take the import's century; text that is no date, no number, or too much for the column
// is never stored as something else.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/Schema.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_Constants.h"
#include "common/ActivityForms.h"
#include "common/ContactForms.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "common/MiscellanyForms.h"
#include "common/NetworkForms.h"
#include "common/SoftwareForms.h"
#include "platform/core/Money.h"
#include "platform/core/PivotYear.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/CharLimit.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/EntryMark.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>

using fixtures::S;
using ty3test::processDeletes;

namespace {

// Shared helpers and one QtTest class carry all the checks. Each page's _data slot hands its rows
// to addRows, which repeats every row for the sqlite and the postgres engine. The matching test
// slot passes its Page to typeAndSave, which opens a fresh database through open, seeds the column
// with oldValue, types into the box that boxOf finds in the editor from openEditor, saves, and
// compares the column through asText, so every expected value is plain text and kNull is the text
// for a missing or null value. cleanup undoes open after each row. Three more tests follow a
// refused save to a mended one, the width note and a paste, and the calculator pop-up of each
// calculator box; an optional one saves pictures.
const QString kNull = S("NULL");

/// What a page's editor is opened on.
struct Page {
    // Item type given to ty3::createEditor to build the editor and to fixtures::makeRecord to
    // create the record it is opened on.
    const char* itemType;
    // Table the record is made in; its declared column gives the type that oldValue and asText
    // work from.
    const char* table;
    // openEditor selects this tab only when it is not "Details"; a tab name the editor does not
    // know makes openEditor return null.
    const char* tab; // the editor's tab that shows the boxes
};

// kMachine and kFinancials open the same kind of editor on the same table and differ only in the
// tab, which is how calculatorBoxes tells them apart.
const Page kServicing{"SERVICE", "Service", "Details"};
const Page kTask{"TASK", "Tasks", "Details"};
const Page kJournal{"JOURNAL", "Journal", "Details"};
const Page kMachine{"MACHINE", "Machines", "Details"};
const Page kFinancials{"MACHINE", "Machines", "Financials"};
const Page kSoftware{"SOFTWARE", "Software", "Details"};
const Page kInstallation{"SOFTWARE_INSTALL", "SoftwareInstalls", "Details"};
const Page kIndividual{"CONTACT", "Contacts", "Details"};
const Page kMiscellany{"MISCELLANY", "Miscellany", "Details"};
const Page kMedium{"MEDIUM", "Media", "Details"};
const Page kPart{"PART", "Parts", "Details"};
const Page kNetwork{"NETWORK", "Networks", "Details"};
const Page kNetworkInstall{"NETWORK_INSTALL", "NetworkInstalls", "Details"};

/// One row of a page's table. `message` empty: the save holds, the column reads `stored` and
/// the box shows `shown` when the record is opened again. Otherwise the save is refused with
/// that message and the column keeps what it held before.
struct Row {
    // Row name; addRows prefixes it with the engine, giving tags such as "sqlite: service date",
    // by which QtTest can run a single row.
    const char* tag;
    // Object name of the line edit that boxOf looks for among the editor's visible children.
    const char* box;
    // Column of the page's table; it must be declared in the schema, or typeAndSave fails before
    // any editor is opened.
    const char* column;
    // Keys sent after the box is emptied; an empty QString sends none, which is how the "emptied"
    // rows clear a date to NULL.
    QString typed;
    // Expected asText of the column after the save; for a refused row it must equal what oldValue
    // seeded: "2019-07-04", "7" or "7.0000".
    QString stored;
    // Box text after reopening: dates day first with four-digit years, money with its sign and two
    // decimals, rates with " %"; left empty for refused rows, where it is never read.
    QString shown;
    // Expected text of the last prompt; empty means the save may ask nothing at all.
    QString message;
};

/// The value a column held before the typing: what a refused save must leave there.
QVariant oldValue(ty3::schema::Type type)
{
    using ty3::schema::Type;
    // None of the rows types a value that would store as these, so a refused save that still wrote
    // would show as a changed column. The numeric types share 7, which asText renders as "7" for
    // integers and doubles and as "7.0000" for currency.
    switch (type) {
    case Type::DateTime:
        // The date goes through the dialect's dateTimeValue before it is stored; asText later
        // keeps only its date part, "2019-07-04".
        return TY3_Dialect().dateTimeValue(QDateTime(QDate(2019, 7, 4), QTime(0, 0)));
    case Type::Currency:
    case Type::Double:
    case Type::Integer:
    case Type::SmallInteger:
        return 7;
    // Text and every other type fall back to the string "old".
    default:
        return S("old");
    }
}

/// A column's value as the rows of the tables write it: dates ISO, money with four decimals.
QString asText(ty3::schema::Type type, const QVariant& v)
{
    using ty3::schema::Type;
    // An invalid and a null QVariant both read as kNull, so a cleared column matches rows that
    // expect "NULL" on either engine.
    if (!v.isValid() || v.isNull())
        return kNull;
    switch (type) {
    case Type::DateTime:
        // Only the date part is kept, so a time of day returned by the engine cannot upset the
        // compare: 2024-01-03 00:00 gives "2024-01-03".
        return v.toDateTime().date().toString(Qt::ISODate);
    case Type::Currency: {
        // fromVariant may yield nothing; the marker text is then one that no row expects, so the
        // compare fails. A readable amount prints with four decimals: 1234.5 gives "1234.5000".
        const auto m = ty3::Money::fromVariant(v);
        return m ? m->toString() : S("<unreadable>");
    }
    case Type::Double:
        // Up to 15 significant digits in 'g' form drop trailing zeros: 2.5 stays "2.5", 100.0
        // becomes "100" and 21.5 stays "21.5".
        return QString::number(v.toDouble(), 'g', 15);
    case Type::Integer:
    case Type::SmallInteger:
        // Both integer widths are read through toLongLong, so 12 gives "12" whatever integer size
        // the engine returns.
        return QString::number(v.toLongLong());
    default:
        // Text and any other type compare as their string form.
        return v.toString();
    }
}

} // namespace

// Each test function starts its own database and windows through open and relies on cleanup, which
// QtTest runs after every data row, to tear them down. The prompts a save asks are read back
// through m_prompter, whose asks() lists them in the order they were asked.
class TestTypedEntry : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    // Created by open, with dbLookupCreate called on it before the windows start; cleanup destroys
    // it after the windows are finished.
    std::unique_ptr<TdmLookup> m_lookup;
    // Connection to the current row's fresh database; the fixtures read and write columns through
    // it directly, outside the editors.
    QSqlDatabase m_db;

    // Must run at the start of every test function, after the engine check, because cleanup
    // deletes CurrentUser and drops both modules and the database after each row.
    void open(const QString& engine)
    {
        // A new, empty database for the named engine, so no row sees another row's records.
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // No journal entries, service logs or bar codes: only the typed columns change.
        for (const ty3::schema::Column& c : ty3::schema::findTable(S("Options"))->columns) {
            // One UPDATE per Boolean option column; options of other types keep their defaults.
            if (c.type == ty3::schema::Type::Boolean)
                ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(c.name), {false});
        }
        // The current user is a contact record named "Ann" in the same database, and CurrentUser
        // carries its id.
        const int ann = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Ann"));
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(ann);
        // The refresh and lookup modules are created, and the lookup set up, in this order before
        // startWindows is called.
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        startWindows();
        // ConfirmNew is written false under the product's settings key after the windows have
        // started; the rows that expect no prompt at all run with it off.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    // Declares the columns in the order typeAndSave fetches them, then adds each row once per
    // engine, all sqlite rows first; the 13 service rows give 26 data rows.
    static void addRows(std::initializer_list<Row> rows)
    {
        // The engine column comes first, declared by the shared helper, and newEngineRow fills it.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const Row& r : rows) {
                // The tag joins engine and row tag, e.g. "postgres: cost too large".
                ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(": ") + S(r.tag)))
                    << S(r.box) << S(r.column) << r.typed << r.stored << r.shown << r.message;
            }
        }
    }

    /// The editor of the page on the record, shown, active, on the page's tab.
    TfrmDlgMenu* openEditor(const Page& page, int id)
    {
        // Returns null at any failing step so that callers can QVERIFY the result; EditItem loads
        // the record with the given id into the new editor.
        TfrmDlgMenu* editor = ty3::createEditor(S(page.itemType));
        if (!editor || !editor->EditItem(id))
            return nullptr;
        // The Details tab needs no selection; any other tab is looked up by name, and a failed
        // selection counts as a failed open.
        if (S(page.tab) != QLatin1String("Details") &&
            !editor->selectTab(editor->tabIndex(S(page.tab))))
            return nullptr;
        // hasFocus, which the tests check after each focus move, is true only for a widget in the
        // active window, so the editor is made active and waited for.
        QApplication::setActiveWindow(editor);
        if (!QTest::qWaitForWindowActive(editor))
            return nullptr;
        return editor;
    }

    // Several line edits can share an object name; only a visible one can take typed keys, so the
    // first visible one is returned, or null when none is.
    static QLineEdit* boxOf(TfrmDlgMenu* editor, const QString& name)
    {
        for (QLineEdit* e : editor->findChildren<QLineEdit*>(name)) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }

    /// The row of the current test function on `page`.
    void typeAndSave(const Page& page)
    {
        // Fetches every column addRows declared, so the values come from the data slot of
        // whichever test function called this.
        QFETCH(QString, engine);
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const QString table = S(page.table);
        // The declared column gives the type for oldValue and asText and, for text, the width the
        // typed length is checked against.
        const ty3::schema::Column* declared = ty3::schema::findColumn(table, column);
        QVERIFY(declared);
        const int id = fixtures::makeRecord(m_db, S(page.itemType), table, S("Record"));
        // The column is seeded so that a refused save has something to keep; before holds it in
        // asText form, which a refused row's stored text must equal.
        fixtures::setColumns(m_db, table, id, {column}, {oldValue(declared->type)});
        const QString before = asText(declared->type, fixtures::columnOf(m_db, table, id, column));

        TfrmDlgMenu* editor = openEditor(page, id);
        QVERIFY(editor);
        QLineEdit* edit = boxOf(editor, box);
        QVERIFY2(edit, qPrintable(box));
        // Focus, select all and Delete, in that order, so the keys replace whatever the box showed
        // for the seeded value.
        edit->setFocus();
        QVERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // keyClicks sends the characters one by one as typing does; an empty typed string sends
        // none and leaves the box empty.
        QTest::keyClicks(edit, typed);
        // Typed past the column's width: the box stopped there, and a note beside it says so.
        const bool pastWidth = declared->type == ty3::schema::Type::Text && declared->width > 0 &&
                               typed.size() > declared->width;
        auto* note = edit->findChild<QLabel*>(S("charLimitNote"));
        // The note must be absent or hidden whenever the typing fitted, not merely present when it
        // did not.
        QCOMPARE(note && note->isVisible(), pastWidth);
        if (pastWidth)
            QCOMPARE(note->text(), ty3::charLimitNote(declared->width));
        // A click on "Save and Close" takes the focus from the box.
        QWidget* save = editor->dxBarManager1->widgetForAction(editor->actSaveAndClose);
        QVERIFY(save);
        save->setFocus();
        // The box has to have lost focus by now, since its marking is checked next.
        QVERIFY(!edit->hasFocus());
        const bool refused = !message.isEmpty();
        // The box says at once that its text is no value.
        QCOMPARE(ty3::isEntryMarked(edit), refused);
        // The action is triggered only after the focus has moved, the order a click produces.
        editor->actSaveAndClose->trigger();
        // Pending deletions are processed before the database and the list of open editors are
        // read.
        processDeletes();

        // Read straight from the database, not from the editor, so this is what the save wrote.
        const QString now = asText(declared->type, fixtures::columnOf(m_db, table, id, column));
        if (refused) {
            // The row's message must be the last prompt asked; earlier prompts, if any, are not
            // compared.
            QVERIFY2(!m_prompter->asks().isEmpty(), "no message");
            QCOMPARE(m_prompter->asks().last().text, message);
            // A refused save leaves the editor open and visible, the typed text in the box and the
            // box still marked.
            QVERIFY(TfrmDlgMenu::openEditors().contains(editor));
            QVERIFY(editor->isVisible());
            QCOMPARE(edit->text(), typed);
            QVERIFY(ty3::isEntryMarked(edit));
            // Comparing with both before and stored checks that the column kept its seeded value
            // and that the row's stored text was written to match it.
            QCOMPARE(now, before);
            QCOMPARE(now, stored);
            return;
        }
        // A good save may ask nothing; describe() reports what was asked if it did.
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        // A good save closes the editor.
        QVERIFY(!TfrmDlgMenu::openEditors().contains(editor));
        QCOMPARE(now, stored);

        // A new editor on the same record shows what the column loads into the box: "2024-01-03"
        // is displayed as "03/01/2024".
        editor = openEditor(page, id);
        QVERIFY(editor);
        edit = boxOf(editor, box);
        QVERIFY(edit);
        QCOMPARE(edit->text(), shown);
        QVERIFY(!ty3::isEntryMarked(edit));
        // Loading the stored value must not count as an edit, so the reopened editor reports no
        // pending changes.
        QVERIFY(!editor->HasPendingChanges());
    }

private slots:
    void initTestCase()
    {
        // Day first: "31/2/2024" is the 31st of February.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Each family's forms are registered once, before any row asks ty3::createEditor for one
        // of them.
        TY3_RegisterActivityForms();
        TY3_RegisterMachineAndPartForms();
        TY3_RegisterSoftwareForms();
        TY3_RegisterContactForms();
        TY3_RegisterMiscellanyForms();
        TY3_RegisterNetworkForms();
    }

    // Runs after every data row and undoes open in reverse: windows, pending deletions, both
    // modules, the current user, then the database handle.
    void cleanup()
    {
        finishWindows();
        processDeletes();
        m_lookup.reset();
        m_refresh.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        // Assigning a default QSqlDatabase drops this test's handle on the connection.
        m_db = QSqlDatabase();
    }

    // Costs, hours and the four dates of a service log.
    void servicing_data()
    {
        // Two-digit years: "24" becomes 2024 and "97" becomes 1997; dots as in "28.2.97" separate
        // like slashes. Refused dates and numbers expect the seeded 2019-07-04 and 7, which costs
        // hold as 7.0000; a three-digit year is refused, and a grouped cost such as "1,234.5" is
        // taken.
        addRows({
            {"service date",
             "dteServiceDate",
             "ServiceDate",
             S("3/1/2024"),
             S("2024-01-03"),
             S("03/01/2024"),
             {}},
            {"two-digit year",
             "dteDatePromised",
             "DatePromised",
             S("3/1/24"),
             S("2024-01-03"),
             S("03/01/2024"),
             {}},
            {"two-digit year of the last century",
             "dteDateDelivered",
             "DateDelivered",
             S("28.2.97"),
             S("1997-02-28"),
             S("28/02/1997"),
             {}},
            {"completed",
             "dteDateCompleted",
             "DateCompleted",
             S("29/2/2024"),
             S("2024-02-29"),
             S("29/02/2024"),
             {}},
            {"emptied date", "dteServiceDate", "ServiceDate", QString(), kNull, QString(), {}},
            {"no such day",
             "dteDatePromised",
             "DatePromised",
             S("31/2/2024"),
             S("2019-07-04"),
             {},
             S("Date Promised: '31/2/2024' is not a date")},
            {"year still being typed",
             "dteDateDelivered",
             "DateDelivered",
             S("3/1/202"),
             S("2019-07-04"),
             {},
             S("Date Delivered: '3/1/202' is not a date")},
            {"labour hours", "calLabourHours", "LaborHours", S("2.5"), S("2.5"), S("2.5"), {}},
            {"hours not a number",
             "calLabourHours",
             "LaborHours",
             S("2,5h"),
             S("7"),
             {},
             S("Labour Hours: '2,5h' is not a number")},
            {"estimated cost",
             "calEstimatedCost",
             "EstimatedCost",
             S("1,234.5"),
             S("1234.5000"),
             S("$1,234.50"),
             {}},
            {"cost with letters",
             "calEstimatedCost",
             "EstimatedCost",
             S("12O"),
             S("7.0000"),
             {},
             S("Estimated Cost: '12O' is not a number")},
            {"actual cost",
             "calActualCost",
             "ActualCost",
             S("$99.95"),
             S("99.9500"),
             S("$99.95"),
             {}},
            {"cost too large",
             "calActualCost",
             "ActualCost",
             S("1000000000000000"),
             S("7.0000"),
             {},
             S("Actual Cost: '1000000000000000' is too large (at most 922,337,203,685,477)")},
        });
    }
    // QtTest runs this once per row of servicing_data, pairing a test function with the _data slot
    // of the same name.
    void servicing() { typeAndSave(kServicing); }

    // A task's dates, hours and cost.
    void task_data()
    {
        // Together the two due-date rows fix the century split: "15/6/29" lands in 2029 and
        // "15/6/30" in 1930. An ISO date is read as typed, and "12,5", with its comma where no
        // thousands group fits, is refused.
        addRows({
            {"start date",
             "dteActivationDate",
             "ActivationDate",
             S("1/12/2023"),
             S("2023-12-01"),
             S("01/12/2023"),
             {}},
            {"due, two-digit year",
             "dteDateDue",
             "DateDue",
             S("15/6/29"),
             S("2029-06-15"),
             S("15/06/2029"),
             {}},
            {"due, 30 is last century",
             "dteDateDue",
             "DateDue",
             S("15/6/30"),
             S("1930-06-15"),
             S("15/06/1930"),
             {}},
            {"due, no such day",
             "dteDateDue",
             "DateDue",
             S("31/2/2024"),
             S("2019-07-04"),
             {},
             S("Due Date: '31/2/2024' is not a date")},
            {"close date",
             "dteDateClosed",
             "DateClosed",
             S("2024-03-05"),
             S("2024-03-05"),
             S("05/03/2024"),
             {}},
            {"close date emptied", "dteDateClosed", "DateClosed", QString(), kNull, QString(), {}},
            {"close date with words",
             "dteDateClosed",
             "DateClosed",
             S("next week"),
             S("2019-07-04"),
             {},
             S("Close Date: 'next week' is not a date")},
            {"estimated hours",
             "calEstimatedHours",
             "EstimatedHours",
             S("0.75"),
             S("0.75"),
             S("0.75"),
             {}},
            {"estimated cost",
             "calEstimatedCost",
             "EstimatedCost",
             S("250"),
             S("250.0000"),
             S("$250.00"),
             {}},
            {"cost in bad groups",
             "calEstimatedCost",
             "EstimatedCost",
             S("12,5"),
             S("7.0000"),
             {},
             S("Estimated Cost: '12,5' is not a number")},
        });
    }
    // Every row of task_data runs through typeAndSave on the Tasks table.
    void task() { typeAndSave(kTask); }

    void journal_data()
    {
        // Day first, "7/8/09" is the 7th of August 2009; a month of 13 is refused.
        addRows({
            {"date",
             "dteEventDate",
             "EventDate",
             S("7/8/09"),
             S("2009-08-07"),
             S("07/08/2009"),
             {}},
            {"not a date",
             "dteEventDate",
             "EventDate",
             S("13/13/2013"),
             S("2019-07-04"),
             {},
             S("Date: '13/13/2013' is not a date")},
        });
    }
    // Every row of journal_data runs through typeAndSave on the Journal table.
    void journal() { typeAndSave(kJournal); }

    // Model number, warranty details and expiry of a machine: what does not fit stays out of the
    // box, which says so.
    void machine_data()
    {
        // The row past the width types 60 characters and expects 50 stored and shown, with the
        // note checked by typeAndSave; "30/9", with no year, is refused.
        addRows({
            {"model number",
             "edtModelNumber",
             "ModelNumber",
             S("T-100/B"),
             S("T-100/B"),
             S("T-100/B"),
             {}},
            {"model number past the width",
             "edtModelNumber",
             "ModelNumber",
             S("M").repeated(60),
             S("M").repeated(50),
             S("M").repeated(50),
             {}},
            {"warranty details",
             "edtWarrantyDetails",
             "WarrantyDetails",
             S("3 years on site"),
             S("3 years on site"),
             S("3 years on site"),
             {}},
            {"warranty expiry",
             "dteWarrantyExpires",
             "WarrantyExpires",
             S("30/9/26"),
             S("2026-09-30"),
             S("30/09/2026"),
             {}},
            {"warranty expiry no date",
             "dteWarrantyExpires",
             "WarrantyExpires",
             S("30/9"),
             S("2019-07-04"),
             {},
             S("Warranty Expiration: '30/9' is not a date")},
        });
    }
    // Every row of machine_data runs through typeAndSave on the machine's Details tab.
    void machine() { typeAndSave(kMachine); }

    void software_data()
    {
        // Dashes separate too: "1-4-25" is the 1st of April 2025. April has no 31st, so
        // "31/04/2025" is refused.
        addRows({
            {"contract expiry",
             "dteContractExpirey",
             "ContractExpirey",
             S("1-4-25"),
             S("2025-04-01"),
             S("01/04/2025"),
             {}},
            {"contract expiry emptied",
             "dteContractExpirey",
             "ContractExpirey",
             QString(),
             kNull,
             QString(),
             {}},
            {"contract expiry no date",
             "dteContractExpirey",
             "ContractExpirey",
             S("31/04/2025"),
             S("2019-07-04"),
             {},
             S("Contract Expires: '31/04/2025' is not a date")},
        });
    }
    // Every row of software_data runs through typeAndSave on the Software table.
    void software() { typeAndSave(kSoftware); }

    // The financials page of a machine: its dates and its calculator boxes.
    void financials_data()
    {
        // The purchase price keeps four decimals in the column, 1234.5678, while the box shows
        // two, $1,234.57. A letter O inside a year makes no date, and the rate rows test both ends
        // of its range: 100 passes, 100.5 and -5 are refused.
        addRows({
            {"date acquired",
             "dteDateAcquired",
             "DateAcquired",
             S("5/11/23"),
             S("2023-11-05"),
             S("05/11/2023"),
             {}},
            {"date sold",
             "dteDateSold",
             "DateSold",
             S("5/11/2031"),
             S("2031-11-05"),
             S("05/11/2031"),
             {}},
            {"date sold no date",
             "dteDateSold",
             "DateSold",
             S("5/11/2O31"),
             S("2019-07-04"),
             {},
             S("Date Sold: '5/11/2O31' is not a date")},
            {"purchase price",
             "calPurchasePrice",
             "PurchasePrice",
             S("1234.5678"),
             S("1234.5678"),
             S("$1,234.57"),
             {}},
            {"salvage value",
             "calSalePrice",
             "SalePrice",
             S("100"),
             S("100.0000"),
             S("$100.00"),
             {}},
            {"depreciation rate",
             "calDepreciationRate",
             "DepreciationRate",
             S("12.5"),
             S("12.5"),
             S("12.5 %"),
             {}},
            {"rate not a number",
             "calDepreciationRate",
             "DepreciationRate",
             S("12.5.1"),
             S("7"),
             {},
             S("Depreciation Rate: '12.5.1' is not a number")},
            // A rate is per cent of the value a year: none past the whole value, none below 0.
            {"rate past its range",
             "calDepreciationRate",
             "DepreciationRate",
             S("99999999999999999999999"),
             S("7"),
             {},
             S("Depreciation Rate: '99999999999999999999999' is too large (at most 100)")},
            {"rate just past its range",
             "calDepreciationRate",
             "DepreciationRate",
             S("100.5"),
             S("7"),
             {},
             S("Depreciation Rate: '100.5' is too large (at most 100)")},
            {"negative rate",
             "calDepreciationRate",
             "DepreciationRate",
             S("-5"),
             S("7"),
             {},
             S("Depreciation Rate: '-5' is too small (at least 0)")},
            {"whole value a year",
             "calDepreciationRate",
             "DepreciationRate",
             S("100"),
             S("100"),
             S("100 %"),
             {}},
        });
    }
    // Runs the rows on the machine editor's Financials tab.
    void financials() { typeAndSave(kFinancials); }

    void individual_data()
    {
        // Phone and fax are text columns: spaces and a plus sign are kept as typed, and 35 digits
        // typed into the fax stop at 30.
        addRows({
            {"home phone",
             "edtHomePhone",
             "HomePhone",
             S("0113 496 0000"),
             S("0113 496 0000"),
             S("0113 496 0000"),
             {}},
            {"fax",
             "edtFaxNumber",
             "FaxNumber",
             S("+44 113 496 0001"),
             S("+44 113 496 0001"),
             S("+44 113 496 0001"),
             {}},
            {"fax past the width",
             "edtFaxNumber",
             "FaxNumber",
             S("9").repeated(35),
             S("9").repeated(30),
             S("9").repeated(30),
             {}},
        });
    }
    void individual() { typeAndSave(kIndividual); }

    void miscellany_data()
    {
        // Minimum takes only whole numbers: 2.5 is refused rather than rounded, and 3000000000 is
        // refused as too large.
        addRows({
            {"minimum", "edtMinimum", "Minimum", S("12"), S("12"), S("12"), {}},
            {"minimum not whole",
             "edtMinimum",
             "Minimum",
             S("2.5"),
             S("7"),
             {},
             S("Minimum: '2.5' is not a whole number")},
            {"minimum too large",
             "edtMinimum",
             "Minimum",
             S("3000000000"),
             S("7"),
             {},
             S("Minimum: '3000000000' is too large (at most 2,147,483,647)")},
        });
    }
    void miscellany() { typeAndSave(kMiscellany); }

    void medium_data()
    {
        // A letter inside a number, "2S", is refused; 25 is stored and shown unchanged.
        addRows({
            {"licences", "calLicenses", "Licenses", S("25"), S("25"), S("25"), {}},
            {"licences with a letter",
             "calLicenses",
             "Licenses",
             S("2S"),
             S("7"),
             {},
             S("Licenses: '2S' is not a number")},
        });
    }
    void medium() { typeAndSave(kMedium); }

    void installation_data()
    {
        // "9/9/99" becomes 1999, while a three-digit year such as "999" is no date.
        addRows({
            {"date installed",
             "dteDateInstalled",
             "DateInstalled",
             S("9/9/99"),
             S("1999-09-09"),
             S("09/09/1999"),
             {}},
            {"date installed no date",
             "dteDateInstalled",
             "DateInstalled",
             S("9/9/999"),
             S("2019-07-04"),
             {},
             S("Date Installed: '9/9/999' is not a date")},
        });
    }
    void installation() { typeAndSave(kInstallation); }

    // A part's warranty expiry.
    void part_data()
    {
        // June has 30 days, so the 31st is refused; "1/6/27" becomes 2027.
        addRows({
            {"warranty expiry",
             "dteWarrantyExpires",
             "WarrantyExpires",
             S("1/6/27"),
             S("2027-06-01"),
             S("01/06/2027"),
             {}},
            {"warranty expiry no such day",
             "dteWarrantyExpires",
             "WarrantyExpires",
             S("31/6/2027"),
             S("2019-07-04"),
             {},
             S("Warranty Expiration: '31/6/2027' is not a date")},
        });
    }
    void part() { typeAndSave(kPart); }

    // A network's description typed past its 255 characters stops at them (a note says so).
    void network_data()
    {
        // The long row types 31 groups of "abcdefghi " plus "abcde", 315 characters; the column
        // keeps the first 255, which are 25 whole groups followed by "abcde".
        addRows({
            {"description",
             "edtDescription",
             "Description",
             S("Second floor, east wing"),
             S("Second floor, east wing"),
             S("Second floor, east wing"),
             {}},
            {"description past the width",
             "edtDescription",
             "Description",
             S("abcdefghi ").repeated(31) + S("abcde"),
             (S("abcdefghi ").repeated(26)).left(255),
             (S("abcdefghi ").repeated(26)).left(255),
             {}},
        });
    }
    void network() { typeAndSave(kNetwork); }

    // The date a machine joined a network.
    void networkInstallation_data()
    {
        // "2/1/00" is the 2nd of January 2000: a year of 00 falls in the 2000s.
        addRows({
            {"date installed",
             "dteDateInstalled",
             "DateInstalled",
             S("2/1/00"),
             S("2000-01-02"),
             S("02/01/2000"),
             {}},
            {"date installed in words",
             "dteDateInstalled",
             "DateInstalled",
             S("yesterday"),
             S("2019-07-04"),
             {},
             S("Date Installed: 'yesterday' is not a date")},
        });
    }
    void networkInstallation() { typeAndSave(kNetworkInstall); }

    // A refused save loses nothing: the text mended, the save holds.
    void mendedAfterRefusal_data() { ty3test::addEngineRows(); }
    // A new task is edited in two boxes and saved once, so the refusal caused by one box has to
    // keep the other box's edit out of the database as well.
    void mendedAfterRefusal()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S("Fix the lathe"));
        TfrmDlgMenu* editor = openEditor(kTask, id);
        QVERIFY(editor);
        QLineEdit* due = boxOf(editor, S("dteDateDue"));
        QLineEdit* description = boxOf(editor, S("ebDescription"));
        QVERIFY(due && description);
        description->setFocus();
        // ty3test::type leaves only the new text in the box, as its later use on the due box,
        // ending in "29/02/2024", shows.
        ty3test::type(description, S("Fix the lathe today"));
        due->setFocus();
        QTest::keyClicks(due, S("31/2/2024"));
        // Focus leaves the due box before the trigger, as a click would, so the box's check runs
        // first.
        editor->dxBarManager1->widgetForAction(editor->actSaveAndClose)->setFocus();
        editor->actSaveAndClose->trigger();
        processDeletes();
        // Exactly one prompt so far: the date message.
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, S("Due Date: '31/2/2024' is not a date"));
        // Nothing of the record was written, and every entry is still there.
        QCOMPARE(fixtures::columnOf(m_db, S("Tasks"), id, S("Description")).toString(),
                 S("Fix the lathe"));
        QCOMPARE(description->text(), S("Fix the lathe today"));
        QCOMPARE(due->text(), S("31/2/2024"));

        // The editor came back: the user is in it again.
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        due->setFocus();
        // 2024 is a leap year, so "29/2/24" names a real day, and "24" becomes 2024.
        ty3test::type(due, S("29/2/24"));
        // The mark is gone before focus leaves, so mending the text clears it as it is typed.
        QVERIFY(!ty3::isEntryMarked(due));
        editor->dxBarManager1->widgetForAction(editor->actSaveAndClose)->setFocus();
        // On losing focus the box rewrites the date in full day-first form.
        QCOMPARE(due->text(), S("29/02/2024"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        // Still one prompt in all: the second save asked nothing.
        QCOMPARE(m_prompter->asks().size(), 1);
        // No editor at all remains open after the good save.
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QCOMPARE(fixtures::columnOf(m_db, S("Tasks"), id, S("Description")).toString(),
                 S("Fix the lathe today"));
        // The column is read as a date-time and only its date compared.
        QCOMPARE(fixtures::columnOf(m_db, S("Tasks"), id, S("DateDue")).toDateTime().date(),
                 QDate(2024, 2, 29));
    }

    // Typing past a column's width: the box stops at the width and a note beside it says so.
    // A paste past it is not cut: the box keeps it whole, marked, and the save is refused naming
    // the box until the user shortens it; then it is saved.
    void widthIsSaid_data() { ty3test::addEngineRows(); }
    void widthIsSaid()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // A new machine record; its WarrantyDetails column starts NULL, which the refused save is
        // later checked against.
        const int id = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Lathe"));
        TfrmDlgMenu* editor = openEditor(kMachine, id);
        QVERIFY(editor);
        QLineEdit* model = boxOf(editor, S("edtModelNumber"));
        QVERIFY(model);
        model->setFocus();
        // 49 characters leave room for one more, so no note has been created yet.
        QTest::keyClicks(model, S("x").repeated(49));
        QVERIFY(!model->findChild<QLabel*>(S("charLimitNote")));
        // "y" fills the 50th place and "z" is dropped, which brings up the note.
        QTest::keyClicks(model, S("yz"));
        QCOMPARE(model->text(), S("x").repeated(49) + S("y"));
        auto* note = model->findChild<QLabel*>(S("charLimitNote"));
        QVERIFY(note);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), ty3::charLimitNote(50));
        QCOMPARE(note->text(), S("At most 50 characters fit here; what did not fit was left out."));
        // It goes with the focus.
        boxOf(editor, S("edtModel"))->setFocus();
        // The note object remains after the focus moves to edtModel; only its visibility follows
        // the focus.
        QVERIFY(!note->isVisible());

        // A pasted text that does not fit stays whole, marked, and says so.
        QLineEdit* details = boxOf(editor, S("edtWarrantyDetails"));
        details->setFocus();
        // insert puts the whole text in as one edit, as a paste does, and unlike typed keys it is
        // not cut at the width.
        details->insert(S("w").repeated(70));
        QCOMPARE(details->text(), S("w").repeated(70));
        QVERIFY(ty3::isEntryMarked(details));
        note = details->findChild<QLabel*>(S("charLimitNote"));
        QVERIFY(note && note->isVisible());
        // The over-length note carries both numbers, the width 50 and the length 70.
        QCOMPARE(note->text(), ty3::charLimitOverNote(50, 70));
        // A key typed into it adds nothing more.
        QTest::keyClick(details, Qt::Key_Z);
        QCOMPARE(details->text(), S("w").repeated(70));
        editor->dxBarManager1->widgetForAction(editor->actSaveAndClose)->setFocus();
        // The box is still marked after focus leaves it.
        QVERIFY(ty3::isEntryMarked(details));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(m_prompter->asks().size(), 1);
        // The message names the box by its label and states both lengths.
        QCOMPARE(m_prompter->asks().first().text,
                 S("Warranty Details: the text is 70 characters long; at most 50 fit"));
        QVERIFY(TfrmDlgMenu::openEditors().contains(editor));
        QCOMPARE(details->text(), S("w").repeated(70));
        QVERIFY(ty3::isEntryMarked(details));
        // The focus is in the box (once the window manager gives the editor the front again).
        QCOMPARE(editor->focusWidget(), details);
        // The refused save wrote nothing, so the column is still NULL.
        QVERIFY(fixtures::columnOf(m_db, S("Machines"), id, S("WarrantyDetails")).isNull());

        // Shortened, it is saved as it stands.
        details->setCursorPosition(70);
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(details, Qt::Key_Backspace);
        // At 45, within the 50, the mark clears at once.
        QVERIFY(!ty3::isEntryMarked(details));
        // Triggered without moving focus first; the box's text is saved as it stands.
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(!TfrmDlgMenu::openEditors().contains(editor));
        // The model number from the first part is written by this same save: 49 x and one y.
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("ModelNumber")).toString(),
                 S("x").repeated(49) + S("y"));
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("WarrantyDetails")).toString(),
                 S("w").repeated(45));
    }

    // The calculator box of each place that has one: the drop-down button opens the calculator
    // on the box's number; keys and buttons work it; OK types the result into the box, which the
    // save stores; Cancel leaves the box as it was.
    void calculatorBoxes_data()
    {
        // Rows carry item type and tab instead of a Page; the test function finds the Page again
        // from those two.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        // Local row type; it holds a reference to one of the Page constants, which outlive the
        // loop.
        struct C {
            const Page& page;
            const char* box;
            const char* column;
            const char* stored; // 7 * 3 + 0.5, as the column holds it
        };
        // A null stored becomes an empty string in the row; the test compares with "22" whenever
        // the column is Integer, which these two rows rely on.
        const C cases[] = {
            {kFinancials, "calPurchasePrice", "PurchasePrice", "21.5000"},
            {kFinancials, "calSalePrice", "SalePrice", "21.5000"},
            {kFinancials, "calDepreciationRate", "DepreciationRate", "21.5"},
            {kServicing, "calLabourHours", "LaborHours", "21.5"},
            {kServicing, "calEstimatedCost", "EstimatedCost", "21.5000"},
            {kServicing, "calActualCost", "ActualCost", "21.5000"},
            {kTask, "calEstimatedHours", "EstimatedHours", "21.5"},
            {kTask, "calEstimatedCost", "EstimatedCost", "21.5000"},
            {kMiscellany, "edtMinimum", "Minimum", nullptr},
            {kMedium, "calLicenses", "Licenses", nullptr},
        };
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const C& c : cases) {
                ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(": ") + S(c.box) +
                                                            S(" of ") + S(c.page.table)))
                    << S(c.page.itemType) << S(c.page.tab) << S(c.box) << S(c.column)
                    << (c.stored ? S(c.stored) : QString());
            }
        }
    }
    void calculatorBoxes()
    {
        QFETCH(QString, engine);
        QFETCH(QString, itemType);
        QFETCH(QString, tab);
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const Page* page = nullptr;
        // Only these five pages appear in the rows; matching the tab as well as the item type
        // keeps the machine's Financials page apart from its Details page.
        for (const Page* p : {&kFinancials, &kServicing, &kTask, &kMiscellany, &kMedium}) {
            if (S(p->itemType) == itemType && S(p->tab) == tab)
                page = p;
        }
        QVERIFY(page);
        const ty3::schema::Column* declared = ty3::schema::findColumn(S(page->table), column);
        QVERIFY(declared);
        const int id = fixtures::makeRecord(m_db, itemType, S(page->table), S("Record"));
        // Every calculator column is seeded with 7, the number the calculator is expected to open
        // on.
        fixtures::setColumns(m_db, S(page->table), id, {column}, {7});
        TfrmDlgMenu* editor = openEditor(*page, id);
        QVERIFY(editor);
        // qobject_cast gives null for a box that is no CalcBox, so a row naming a plain box fails
        // here.
        auto* calc = qobject_cast<ty3::CalcBox*>(boxOf(editor, box));
        QVERIFY(calc);
        QVERIFY(!calc->isCalculatorVisible());

        // Cancel first: the box keeps its value.
        const QVariant before = calc->value();
        // The drop-down button is the action named actCalculator on the box; triggering it opens
        // the calculator as a click on the button does.
        QAction* drop = calc->findChild<QAction*>(S("actCalculator"));
        QVERIFY(drop);
        drop->trigger();
        QVERIFY(calc->isCalculatorVisible());
        ty3::Calculator* calculator = calc->calculator();
        QCOMPARE(calculator->displayText(), S("7"));
        // "*9" is entered and then thrown away by Escape; the box value, its acceptability and the
        // editor's pending changes stay as they were.
        QTest::keyClicks(calculator, S("*9"));
        QTest::keyClick(calculator, Qt::Key_Escape);
        QVERIFY(!calc->isCalculatorVisible());
        QCOMPARE(calc->value(), before);
        QVERIFY(calc->isAcceptable());
        QVERIFY(!editor->HasPendingChanges());

        // From the keyboard: F4 opens it on the box's number.
        calc->setFocus();
        QTest::keyClick(calc, Qt::Key_F4);
        QVERIFY(calc->isCalculatorVisible());
        // Only Integer counts as whole here; every other column type takes the 0.5 path.
        const bool whole = declared->type == ty3::schema::Type::Integer;
        // 7 * 3 + 0.5 by keys and buttons; a whole-number column gets 7 * 3 + 1.
        QTest::keyClicks(calculator, S("*3"));
        // The + button completes 7 * 3 and shows 21 before the next number.
        calculator->findChild<QPushButton*>(S("btnAdd"))->click();
        QCOMPARE(calculator->displayText(), S("21"));
        // Whole columns add 1, giving 22; the rest add 0.5, giving 21.5, the 0 by button and ".5"
        // by keys.
        if (whole) {
            QTest::keyClick(calculator, Qt::Key_1);
        } else {
            calculator->findChild<QPushButton*>(S("btn0"))->click();
            QTest::keyClicks(calculator, S(".5"));
        }
        // Return accepts, closes the pop-up and puts the result in the box, which the editor
        // counts as a change.
        QTest::keyClick(calculator, Qt::Key_Return);
        QVERIFY(!calc->isCalculatorVisible());
        QVERIFY(editor->HasPendingChanges());
        editor->dxBarManager1->widgetForAction(editor->actSaveAndClose)->setFocus();
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        // Doubles read back as "21.5" and currency as "21.5000", as the rows list them.
        QCOMPARE(asText(declared->type, fixtures::columnOf(m_db, S(page->table), id, column)),
                 whole ? S("22") : stored);
    }

#ifdef TY3_SCREENSHOTS
    // Pictures of the boxes at the editors' first-run size, for a person to look at.
    void screenshots()
    {
        // Built only with TY3_SCREENSHOTS; an empty folder from shotDir fails the test before
        // anything is opened.
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        // Only the sqlite engine is used; cleanup still runs afterwards.
        open(S("sqlite"));
        // The editor with its pop-up drawn where it shows.
        const auto shoot = [&dir](QWidget* window, QWidget* popup, const QString& name) {
            // Pending events are processed first so the latest key presses are painted before
            // grabbing.
            QCoreApplication::processEvents();
            QPixmap shot = window->grab();
            if (popup && popup->isVisible()) {
                QPainter painter(&shot);
                painter.drawPixmap(popup->geometry().topLeft() - window->geometry().topLeft(),
                                   popup->grab());
            }
            // An image that cannot be saved fails the test.
            QVERIFY(shot.save(dir + S("/") + name));
        };

        const int machine = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Lathe"));
        // 1250 is the number the calculator opens on in the first picture.
        fixtures::setColumns(m_db, S("Machines"), machine, {S("PurchasePrice")}, {1250});
        TfrmDlgMenu* editor = openEditor(kFinancials, machine);
        QVERIFY(editor);
        auto* price = qobject_cast<ty3::CalcBox*>(boxOf(editor, S("calPurchasePrice")));
        QVERIFY(price);
        price->setFocus();
        price->showCalculator();
        // "*3+" leaves a sum in progress on the display for the picture.
        QTest::keyClicks(price->calculator(), S("*3+"));
        shoot(editor, price->calculator()->window(), S("h44-calculator-financials.png"));
        QTest::keyClick(price->calculator(), Qt::Key_Escape);
        QLineEdit* sold = boxOf(editor, S("dteDateSold"));
        sold->setFocus();
        // An impossible date, then the focus moved to another box, so the picture shows the box
        // marked.
        QTest::keyClicks(sold, S("31/2/2024"));
        boxOf(editor, S("calSalePrice"))->setFocus();
        shoot(editor, nullptr, S("h44-marked-date.png"));
        // Each editor is deleted before the next picture's editor is opened.
        delete editor;

        editor = openEditor(kMachine, machine);
        QVERIFY(editor);
        QLineEdit* model = boxOf(editor, S("edtModelNumber"));
        model->setFocus();
        // 52 characters typed against the 50 that fit, so the note is showing for the picture.
        QTest::keyClicks(model, S("x").repeated(52));
        shoot(editor, model->findChild<QLabel*>(S("charLimitNote")), S("h44-width-note.png"));
        delete editor;

        const int log = fixtures::makeRecord(m_db, S("SERVICE"), S("Service"), S("Oil change"));
        editor = openEditor(kServicing, log);
        QVERIFY(editor);
        auto* hours = qobject_cast<ty3::CalcBox*>(boxOf(editor, S("calLabourHours")));
        hours->setFocus();
        // F4 opens the calculator from the keyboard here, where the first picture used
        // showCalculator.
        QTest::keyClick(hours, Qt::Key_F4);
        shoot(editor, hours->calculator()->window(), S("h44-calculator-service.png"));
        QTest::keyClick(hours->calculator(), Qt::Key_Escape);
        delete editor;
    }
#endif
};

// TY3_TEST_MAIN is given this class as the test to run.
TY3_TEST_MAIN(TestTypedEntry)

#include "tst_typedentry.moc"
