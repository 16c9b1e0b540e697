// The criterion frames: operator lists, which editors each operator shows, and the condition text
// each frame builds on either engine, numbers in the C form whatever the locale.

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "common/criteria/Criterion.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/NumberBox.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

/// Sets the frame's value editors from text: the number, date (ISO) or text each one takes.
void setValue(TfrmCriterion* frame, const char* editor, const QString& value)
{
    QWidget* w = frame->findChild<QWidget*>(S(editor));
    QVERIFY2(w, editor);
    if (auto* e = qobject_cast<ty3::DateBox*>(w))
        e->setDate(QDate::fromString(value, Qt::ISODate));
    else if (auto* e = qobject_cast<ty3::NumberBox*>(w))
        e->setValue(value.toDouble());
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(value);
    else
        QFAIL(editor);
}

/// The service logs the conditions search: each value tells one condition from its neighbours.
struct ServiceRow {
    const char* name;
    QVariant taskId;
    QVariant hours;
    QVariant cost;
    QDateTime date;
    QVariant description;
    QVariant notes;
    bool closed;
};
const ServiceRow kServiceRows[] = {
    {"a", -42, 1.5, 12.3456, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), S("O'Neil"), S("it's here"),
     true},
    {"b", 3, 0.25, 12.3457, QDateTime(QDate(2024, 3, 1), QTime(9, 30)), S("a"), S("nothing"),
     false},
    {"c", 7, 1000000.0, 0.0001, QDateTime(QDate(2024, 12, 31), QTime(0, 0)), S("A"),
     S("none at all"), false},
    {"d", 9, 2.0, 99.5, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), S("50%_a!b\\c"), S("fifty"),
     false},
    {"e", 2, 1e-9, 0.0, QDateTime(QDate(2023, 6, 30), QTime(23, 59)), S("'); drop table Items; --"),
     S("one_two"), false},
    {"f", -1, 0.3, 5.0, QDateTime(QDate(2020, 1, 1), QTime(12, 0)), S("50% off"), S("IT'S gone"),
     false},
    {"g", QVariant(), QVariant(), QVariant(), QDateTime(), QVariant(), QVariant(), false},
};

} // namespace

class TestCriteria : public QObject {
    Q_OBJECT

    std::map<QString, QString> m_connections; // engine -> connection of its database
    QHash<int, QString> m_rowNames;           // ID -> name of the row, on both engines

    /// The engine's database holding kServiceRows, made on first use.
    QSqlDatabase serviceRows(const QString& engine)
    {
        const auto known = m_connections.find(engine);
        if (known != m_connections.end())
            return QSqlDatabase::database(known->second);
        const QString name = S("criteria-") + engine;
        QSqlDatabase db = ty3test::emptyDatabase(ty3test::engineFromName(engine), name);
        ty3::schema::createDatabase(db);
        const ty3::Dialect& dialect = ty3::Dialect::forDatabase(db);
        for (const ServiceRow& r : kServiceRows) {
            const int id = ty3::sql::scalar(db, S("INSERT INTO Items (ItemType) VALUES "
                                                  "('SERVICE') RETURNING ID"))
                               .toInt();
            const QVariant date = r.date.isValid() ? dialect.dateTimeValue(r.date) : QVariant();
            ty3::sql::exec(db,
                           S("INSERT INTO Service (ID, TaskID, LaborHours, EstimatedCost, "
                             "ServiceDate, Description, Notes, Closed) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           {id, r.taskId, r.hours, r.cost, date, r.description, r.notes, r.closed});
            m_rowNames.insert(id, S(r.name));
        }
        m_connections.emplace(engine, name);
        return db;
    }

private slots:
    void cleanup()
    {
        DBType.clear();
        QLocale::setDefault(QLocale::c());
    }

    void cleanupTestCase()
    {
        for (const auto& [engine, connection] : m_connections)
            ty3::closeConnection(connection);
    }

    void frameForEachType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("frame");
        using T = ty3::schema::Type;
        const std::pair<T, const char*> rows[] = {
            {T::Text, "TfrmCriterion_Text"},
            {T::Memo, "TfrmCriterion_Memo"},
            {T::Integer, "TfrmCriterion_LongInteger"},
            {T::SmallInteger, "TfrmCriterion_LongInteger"},
            {T::AutoNumber, "TfrmCriterion_LongInteger"},
            {T::Boolean, "TfrmCriterion_Boolean"},
            {T::Double, "TfrmCriterion_Single"},
            {T::Currency, "TfrmCriterion_Currency"},
            {T::DateTime, "TfrmCriterion_DateTime"},
            {T::Blob, ""},
        };
        for (const auto& [type, frame] : rows)
            QTest::newRow(frame[0] ? frame : "blob") << int(type) << S(frame);
    }
    void frameForEachType()
    {
        QFETCH(int, type);
        QFETCH(QString, frame);
        std::unique_ptr<TfrmCriterion> f(TY3_CreateCriterion(ty3::schema::Type(type)));
        QCOMPARE(f ? S(f->metaObject()->className()) : QString(), frame);
    }

    void operatorLists()
    {
        const QStringList numeric{S("Is equal to"),     S("Is not equal to"),
                                  S("Is greater than"), S("Is greater than or equal to"),
                                  S("Is less than"),    S("Is less than or equal to"),
                                  S("Is between"),      S("Is Null"),
                                  S("Is Not Null")};
        QCOMPARE(TfrmCriterion_Text().Operators(),
                 QStringList({S("Is equal to"), S("Is not equal to"), S("Contains")}));
        QCOMPARE(TfrmCriterion_Memo().Operators(), QStringList{S("Contains")});
        QCOMPARE(TfrmCriterion_Boolean().Operators(), QStringList{S("Is equal to")});
        QCOMPARE(TfrmCriterion_LongInteger().Operators(), numeric);
        QCOMPARE(TfrmCriterion_Single().Operators(), numeric);
        QCOMPARE(TfrmCriterion_Currency().Operators(), numeric);
        QCOMPARE(TfrmCriterion_DateTime().Operators(), numeric);
        TfrmCriterion_Boolean b;
        QVERIFY(b.radTrue->isChecked());
        QVERIFY(!b.RadioButton2->isChecked());
    }

    // operator -> which of labValue1, ebCri1, labCri2, ebCri2 are shown, on a new range frame.
    void editorsShown_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("shown");
        QTest::newRow("new frame") << QString() << S("labValue1 ebCri1");
        QTest::newRow("equal") << S("Is equal to") << S("labValue1 ebCri1");
        QTest::newRow("between") << S("Is between") << S("labValue1 ebCri1 labCri2 ebCri2");
        QTest::newRow("null") << S("Is Null") << QString();
        QTest::newRow("not null") << S("Is Not Null") << QString();
        QTest::newRow("less") << S("Is less than") << S("labValue1 ebCri1");
    }
    void editorsShown()
    {
        QFETCH(QString, op);
        QFETCH(QString, shown);
        const std::unique_ptr<TfrmCriterion> frames[] = {
            std::make_unique<TfrmCriterion_LongInteger>(), std::make_unique<TfrmCriterion_Single>(),
            std::make_unique<TfrmCriterion_Currency>(), std::make_unique<TfrmCriterion_DateTime>()};
        for (const auto& f : frames) {
            f->show();
            // Between first, so that a later choice must hide again what it showed.
            if (!op.isEmpty()) {
                QVERIFY(f->SelectOperator(S("Is between")));
                QVERIFY(f->SelectOperator(op));
            }
            QStringList visible;
            for (const char* name : {"labValue1", "ebCri1", "labCri2", "ebCri2"}) {
                if (f->findChild<QWidget*>(S(name))->isVisible())
                    visible << S(name);
            }
            QCOMPARE(visible.join(u' '), shown);
        }
    }

    // frame, column, operator, values -> the rows of a small table the condition finds, on
    // each engine: what the search shows is what the condition means to the engine, not its text.
    void conditionFindsItsRows_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value1");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QString>("found"); // the rows' names, in their order below
        struct Case {
            const char* tag;
            const char* frame;
            const char* column;
            const char* op;
            const char* value1;
            const char* value2;
            const char* found;
        };
        // The rows (see serviceRows()): TaskID, LaborHours, EstimatedCost, ServiceDate,
        // Description, Notes, Closed; g holds Null wherever it can.
        const Case cases[] = {
            {"int equal", "LongInteger", "TaskID", "Is equal to", "-42", "", "a"},
            // Not equal finds the Nulls of a number column too.
            {"int not equal", "LongInteger", "TaskID", "Is not equal to", "7", "", "a b d e f g"},
            {"int greater", "LongInteger", "TaskID", "Is greater than", "3", "", "c d"},
            {"int ge", "LongInteger", "TaskID", "Is greater than or equal to", "3", "", "b c d"},
            {"int less", "LongInteger", "TaskID", "Is less than", "3", "", "a e f"},
            {"int le", "LongInteger", "TaskID", "Is less than or equal to", "3", "", "a b e f"},
            {"int between", "LongInteger", "TaskID", "Is between", "2", "7", "b c e"},
            {"int null", "LongInteger", "TaskID", "Is Null", "5", "6", "g"},
            {"int not null", "LongInteger", "TaskID", "Is Not Null", "5", "", "a b c d e f"},
            {"number less", "Single", "LaborHours", "Is less than", "1.5", "", "b e f"},
            {"number equal", "Single", "LaborHours", "Is equal to", "0.3", "", "f"},
            {"number between", "Single", "LaborHours", "Is between", "0.25", "1000000",
             "a b c d f"},
            {"money equal", "Currency", "EstimatedCost", "Is equal to", "12.3456", "", "a"},
            {"money le", "Currency", "EstimatedCost", "Is less than or equal to", "0.0001", "",
             "c e"},
            {"money not equal", "Currency", "EstimatedCost", "Is not equal to", "12.3456", "",
             "b c d e f g"},
            // A date is midnight: the same day later is not equal to it.
            {"date equal", "DateTime", "ServiceDate", "Is equal to", "2024-03-01", "", "a"},
            {"date between", "DateTime", "ServiceDate", "Is between", "2024-03-01", "2024-12-31",
             "a b c"},
            {"date greater", "DateTime", "ServiceDate", "Is greater than", "2024-03-01", "",
             "b c d"},
            {"date not equal", "DateTime", "ServiceDate", "Is not equal to", "2024-03-01", "",
             "b c d e f g"},
            {"date null", "DateTime", "ServiceDate", "Is Null", "2024-03-01", "", "g"},
            {"text equal, a quote", "Text", "Description", "Is equal to", "O'Neil", "", "a"},
            {"text equal, any case", "Text", "Description", "Is equal to", "a", "", "b c"},
            // Not equal does not find the Nulls of a text column.
            {"text not equal", "Text", "Description", "Is not equal to", "a", "", "a d e f"},
            {"text contains, any case", "Text", "Description", "Contains", "o'n", "", "a"},
            {"text contains a statement", "Text", "Description", "Contains",
             "'); drop table Items; --", "", "e"},
            // The wildcards and the escape character match only themselves.
            {"text contains percent", "Text", "Description", "Contains", "%", "", "d f"},
            {"text contains underscore", "Text", "Description", "Contains", "_", "", "d"},
            {"text contains bang", "Text", "Description", "Contains", "!b", "", "d"},
            {"text contains backslash", "Text", "Description", "Contains", "\\c", "", "d"},
            {"memo contains, any case", "Memo", "Notes", "Contains", "it's", "", "a f"},
            {"memo contains underscore", "Memo", "Notes", "Contains", "_", "", "e"},
            {"boolean true", "Boolean", "Closed", "True", "", "", "a"},
            {"boolean false", "Boolean", "Closed", "False", "", "", "b c d e f g"},
        };
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const Case& c : cases) {
                ty3test::newEngineRow(S(engine), qPrintable(S(c.tag) + u'/' + S(engine)))
                    << S(c.frame) << S(c.column) << S(c.op) << S(c.value1) << S(c.value2)
                    << S(c.found);
            }
        }
    }
    void conditionFindsItsRows()
    {
        QFETCH(QString, engine);
        QFETCH(QString, frame);
        QFETCH(QString, column);
        QFETCH(QString, op);
        QFETCH(QString, value1);
        QFETCH(QString, value2);
        QFETCH(QString, found);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = serviceRows(engine);
        QVERIFY(db.isOpen());
        DBType = engine == QLatin1String("postgres") ? S("SQL") : QString();
        std::unique_ptr<TfrmCriterion> f;
        if (frame == QLatin1String("LongInteger"))
            f = std::make_unique<TfrmCriterion_LongInteger>();
        else if (frame == QLatin1String("Single"))
            f = std::make_unique<TfrmCriterion_Single>();
        else if (frame == QLatin1String("Currency"))
            f = std::make_unique<TfrmCriterion_Currency>();
        else if (frame == QLatin1String("DateTime"))
            f = std::make_unique<TfrmCriterion_DateTime>();
        else if (frame == QLatin1String("Text"))
            f = std::make_unique<TfrmCriterion_Text>();
        else if (frame == QLatin1String("Memo"))
            f = std::make_unique<TfrmCriterion_Memo>();
        if (f) {
            QVERIFY(f->SelectOperator(op));
            setValue(f.get(), "ebCri1", value1);
            if (!value2.isEmpty())
                setValue(f.get(), "ebCri2", value2);
        } else {
            auto b = std::make_unique<TfrmCriterion_Boolean>();
            (op == QLatin1String("True") ? b->radTrue : b->RadioButton2)->setChecked(true);
            f = std::move(b);
        }
        // The column as the search dialog names it.
        const ty3::Dialect& dialect = ty3::Dialect::forDatabase(db);
        const QString field =
            dialect.quoteIdentifier(S("Service")) + u'.' + dialect.quoteIdentifier(column);
        const QString condition = f->GetCriterion(field);
        QStringList rows;
        for (const QSqlRecord& r :
             ty3::sql::rows(db, S("SELECT ID FROM Service WHERE (%1) ORDER BY ID").arg(condition)))
            rows.append(m_rowNames.value(r.value(0).toInt(), S("?")));
        QVERIFY2(rows.join(u' ') == found, qPrintable(rows.join(u' ') + S(" from ") + condition));
        // Nothing the user typed ran as a statement of its own.
        QCOMPARE(ty3::sql::scalar(db, S("SELECT count(*) FROM Service")).toInt(),
                 int(std::size(kServiceRows)));
        QCOMPARE(ty3::sql::scalar(db, S("SELECT count(*) FROM Items")).toInt(),
                 int(std::size(kServiceRows)));
    }

    // A comma locale does not reach the condition: the numbers stay in the C form.
    void numbersIgnoreTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TfrmCriterion_Currency c;
        c.ebCri1->setValue(1.5);
        QCOMPARE(c.GetCriterion(S("P")), S("P = 1.5"));
        TfrmCriterion_Single s;
        QVERIFY(s.SelectOperator(S("Is between")));
        s.ebCri1->setValue(-2.25);
        s.ebCri2->setValue(1234567.125);
        QCOMPARE(s.GetCriterion(S("P")), S("P Between -2.25 And 1234567.125"));
    }

    // A number frame typed into as a user does, the focus then on a button: the condition holds
    // the value typed, whole, with all its decimals and read through a currency sign and
    // thousands separators. Text that is no value of the column's kind, and an emptied box, stay
    // as typed and marked, and the search is refused naming the column, never searched with the
    // value the box held before (5).
    void numberFramesTyped_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("expected"); // the condition, or the message of the refusal
        QTest::addColumn<QString>("shown");    // the text left in a refused box, when not as typed
        const auto row = [](const char* tag, const char* frame, const char* typed, bool refused,
                            const char* expected, const char* shown = "") {
            QTest::newRow(tag) << S(frame) << S(typed) << refused << S(expected) << S(shown);
        };
        row("whole", "LongInteger", "2147483647", false, "P = 2147483647");
        row("whole grouped, negative", "LongInteger", "-1,234", false, "P = -1234");
        row("whole past its column", "LongInteger", "3000000000", true,
            "Cost: '3000000000' is too large (at most 2,147,483,647)");
        row("whole with a fraction", "LongInteger", "2.5", true,
            "Cost: '2.5' is not a whole number");
        row("whole, letters", "LongInteger", "12x", true, "Cost: '12x' is not a number");
        row("whole emptied", "LongInteger", "", true, "Cost: enter a number.");
        row("number, ten digits", "Single", "3000000000", false, "P = 3000000000");
        row("number, eight decimals", "Single", "1.23456789", false, "P = 1.23456789");
        row("number, seventeen digits", "Single", "0.30000000000000004", false,
            "P = 0.30000000000000004");
        row("number grouped", "Single", "-12,345.5", false, "P = -12345.5");
        row("number, two points", "Single", "1.2.3", true, "Cost: '1.2.3' is not a number");
        row("number emptied", "Single", "", true, "Cost: enter a number.");
        row("money, sign and groups", "Currency", "$1,234,567.89", false, "P = 1234567.89");
        row("money, negative", "Currency", "-$12.50", false, "P = -12.5");
        row("money, ten-thousandths", "Currency", "0.0001", false, "P = 0.0001");
        row("money, groups of two", "Currency", "12,34", true, "Cost: '12,34' is not a number");
        // The money box groups the thousands as they are typed.
        row("money past its column", "Currency", "1000000000000000", true,
            "Cost: '1,000,000,000,000,000' is too large (at most 922,337,203,685,477)",
            "1,000,000,000,000,000");
        row("money emptied", "Currency", "", true, "Cost: enter a number.");
    }
    void numberFramesTyped()
    {
        QFETCH(QString, frame);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, expected);
        QFETCH(QString, shown);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        TfrmCriterion* f = nullptr;
        if (frame == QLatin1String("LongInteger"))
            f = new TfrmCriterion_LongInteger(&window);
        else if (frame == QLatin1String("Single"))
            f = new TfrmCriterion_Single(&window);
        else
            f = new TfrmCriterion_Currency(&window);
        f->FieldCaption = S("Cost");
        layout->addWidget(f);
        auto* search = new QPushButton(S("Search"), &window);
        layout->addWidget(search);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* box = f->findChild<ty3::NumberBox*>(S("ebCri1"));
        QVERIFY(box);
        box->setValue(5);
        QCOMPARE(f->GetCriterion(S("P")), S("P = 5"));
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
        search->setFocus();
        QVERIFY(!box->hasFocus());
        if (!refused) {
            QCOMPARE(f->GetCriterion(S("P")), expected);
            QVERIFY(!box->isMarked());
            return;
        }
        QString message;
        try {
            f->GetCriterion(S("P"));
        } catch (const ty3::InputError& e) {
            message = e.message();
        }
        QCOMPARE(message, expected);
        QCOMPARE(box->text(), shown.isEmpty() ? typed : shown);
        QVERIFY(box->isMarked());
        // Mended, the same box searches again and loses its mark.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, S("7"));
        search->setFocus();
        QCOMPARE(f->GetCriterion(S("P")), S("P = 7"));
        QVERIFY(!box->isMarked());
    }

    // The second box of "Is between" is read and refused the same way, by the column's name.
    void numberFrameBetweenTyped()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* f = new TfrmCriterion_Single(&window);
        f->FieldCaption = S("LaborHours");
        layout->addWidget(f);
        auto* search = new QPushButton(S("Search"), &window);
        layout->addWidget(search);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(f->SelectOperator(S("Is between")));
        f->ebCri1->setFocus();
        f->ebCri1->selectAll();
        QTest::keyClicks(f->ebCri1, S("0.125"));
        f->ebCri2->setFocus();
        f->ebCri2->selectAll();
        QTest::keyClicks(f->ebCri2, S("9o"));
        search->setFocus();
        QString message;
        try {
            f->GetCriterion(S("P"));
        } catch (const ty3::InputError& e) {
            message = e.message();
        }
        QCOMPARE(message, S("LaborHours: '9o' is not a number"));
        QVERIFY(!f->ebCri1->isMarked());
        QVERIFY(f->ebCri2->isMarked());
        f->ebCri2->setFocus();
        QTest::keyClick(f->ebCri2, Qt::Key_Backspace);
        QTest::keyClicks(f->ebCri2, S("0"));
        search->setFocus();
        QCOMPARE(f->GetCriterion(S("P")), S("P Between 0.125 And 90"));
    }

    // A value no statement can hold, and a date box that holds no whole date, are refused with
    // a message for the user instead of an engine error.
    void unsearchableValues()
    {
        TfrmCriterion_Text t;
        t.ebCri1->setText(S("a") + QChar(0) + S("b"));
        for (const char* op : {"Is equal to", "Is not equal to", "Contains"}) {
            QVERIFY(t.SelectOperator(S(op)));
            QVERIFY_THROWS_EXCEPTION(ty3::Error, t.GetCriterion(S("N")));
        }
        TfrmCriterion_Memo m;
        m.ebCri1->setText(QString(QChar(0)));
        QVERIFY_THROWS_EXCEPTION(ty3::Error, m.GetCriterion(S("N")));
        TfrmCriterion_DateTime d;
        QCOMPARE(d.ebCri1->date(), QDate::currentDate());
        d.ebCri1->setDate(QDate());
        QVERIFY_THROWS_EXCEPTION(ty3::Error, d.GetCriterion(S("N")));
        QVERIFY(d.SelectOperator(S("Is Null")));
        QCOMPARE(d.GetCriterion(S("N")), S("N Is Null"));
        // A year of two digits takes the import's century; a text that is no date is refused
        // with the column's name, whatever date the box held before.
        QVERIFY(d.SelectOperator(S("Is greater than")));
        d.ebCri1->setDate(QDate(2020, 5, 5));
        d.ebCri1->setText(
            QDate(2024, 3, 1).toString(d.ebCri1->format()).replace(S("2024"), S("24")));
        QCOMPARE(d.GetCriterion(S("N")),
                 S("N > ") + TY3_API_Data_SQLDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0))));
        d.FieldCaption = S("DateDue");
        d.ebCri1->setText(S("31/02/2024"));
        QString refused;
        try {
            d.GetCriterion(S("N"));
        } catch (const ty3::InputError& e) {
            refused = e.message();
        }
        QCOMPARE(refused, S("DateDue: '31/02/2024' is not a date"));
        QVERIFY(d.ebCri1->isMarked());
    }

    // The memo frame builds its one form whatever is selected; no selection in the others builds
    // nothing.
    void memoAndNoSelection()
    {
        TfrmCriterion_Memo m;
        m.ebCri1->setText(S("x"));
        m.lstOperator->setCurrentRow(-1);
        QCOMPARE(m.GetCriterion(S("N")), S("N Like '%x%' ESCAPE '!'"));
        TfrmCriterion_Text t;
        t.lstOperator->setCurrentRow(-1);
        QCOMPARE(t.GetCriterion(S("N")), QString());
        QVERIFY(!t.SelectOperator(S("Is between")));
    }
};

TY3_TEST_MAIN(TestCriteria)
#include "tst_criteria.moc"
