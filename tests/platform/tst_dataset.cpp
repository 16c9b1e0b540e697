/*
 * Tests the data set layer against a real database on each engine. Every data-driven test gets one
 * row per engine, and TY3_REQUIRE_ENGINE gates each row on its engine. Each test calls start(),
 * which makes a fresh database, remembers where it is for a second client, and inserts three
 * Networks records. The tests then drive DataSet, DataSource and the lookup, calculated and
 * master-detail machinery through hooks and signals. They check the outcome by reading the tables
 * directly with sql::scalar and sql::rows rather than through a data set, and cleanup() closes
 * every connection so the next row starts from nothing.
 */
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/Sql.h"
#include "platform/widgets/FieldBinder.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using ty3::DataSet;
using ty3::DataSource;
using ty3::FieldType;
using ty3::MemDataSet;
using ty3::Money;
namespace sql = ty3::sql;

namespace {

// Connection name of the second client. openSecond() opens it and cleanup() closes it by this
// name, so a test that opens a second client never finds the one left by the test before it.
const QString kSecond = QStringLiteral("second");

/// A record of a record table, with its Items row, on the main connection.
int newRecord(const QString& table, const QString& word, const QString& description,
              const QVariantMap& extra = {})
{
    // The new record's ID comes from TY3_API_Data_NewID for the given kind word, and the INSERT
    // below reuses that same ID, so the caller can match what a data set shows against the ID
    // returned here.
    const int id = TY3_API_Data_NewID(word);
    // cols and binds are built side by side and must stay the same length and order, because each
    // "?" below is bound by position.
    QStringList cols{QStringLiteral("ID"), QStringLiteral("Description")};
    QVariantList binds{id, description};
    // QVariantMap iterates in key order, so the extra columns come out sorted by name. Each bind
    // is appended in the same step as its column, which keeps the pairs aligned whatever the
    // order. For example {"OrganisationID": 5} gives columns ID, Description, then the quoted
    // OrganisationID, with binds id, description, 5.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        // Extra column names are quoted by the dialect, so each is passed in the form the current
        // engine expects. ID and Description are written bare.
        cols.append(TY3_Dialect().quoteIdentifier(it.key()));
        binds.append(it.value());
    }
    // One placeholder per column. With two extra columns this gives "?,?,?,?".
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i)
        marks.append(QStringLiteral("?"));
    // The multi-argument arg() fills %1, %2 and %3 in one pass, so a "%" inside a column list is
    // never itself replaced. For Networks with no extras the statement is "INSERT INTO Networks
    // (ID,Description) VALUES (?,?)".
    sql::exec(ty3::mainConnection(),
              QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
              binds);
    // The ID is returned so tests can compare it with what a data set reads back or locate by it.
    return id;
}

/// A second client on the database freshDatabase() made last.
QSqlDatabase openSecond(ty3::Engine engine, const QString& location)
{
    // For SQLite the second client opens the same file that freshDatabase() made, under its own
    // connection name, so the two clients see each other's commits.
    if (engine == ty3::Engine::Sqlite)
        return ty3::openSqlite(kSecond, location);
    // For PostgreSQL the remembered location is passed as the database name, with the server and
    // credentials from the test server settings.
    const ty3test::PgServer s = ty3test::pgServer();
    return ty3::openPostgres(kSecond, {s.serverText(), location, s.user, s.password, false});
}

// Reads a Network's Description straight from the table on the given connection, bypassing every
// data set. This is how the tests see what a post actually wrote.
QString description(const QSqlDatabase& db, int id)
{
    return sql::scalar(db, QStringLiteral("SELECT Description FROM Networks WHERE ID=?"), {id})
        .toString();
}

} // namespace

// Each test calls start() first. The fields below hold what start() set up: the engine, the
// database location and the IDs of the three Networks records.
class TestDataSet : public QObject {
    Q_OBJECT

private:
    // Set by start() from the row's engine name. openSecond() uses it to pick how the second
    // client connects.
    ty3::Engine m_engine = ty3::Engine::Sqlite;
    // Location of the database this test made, read right after freshDatabase() so a second client
    // can reach the same data.
    QString m_location;
    // Because networksSql() orders by Description, m_ids[0], [1] and [2] are also rows 0, 1 and 2
    // of a freshly opened Networks data set.
    QList<int> m_ids; // Networks "Alpha", "Bravo", "Charlie" in that order

    // The order matters. freshDatabase() must come before lastDatabaseLocation(), and the records
    // must come after both because newRecord() writes through the main connection that
    // freshDatabase() prepares.
    void start(const QString& engine)
    {
        m_engine = ty3test::engineFromName(engine);
        ty3test::freshDatabase(m_engine);
        m_location = ty3test::lastDatabaseLocation();
        m_ids = {newRecord(QStringLiteral("Networks"), QStringLiteral("NETWORK"),
                           QStringLiteral("Alpha")),
                 newRecord(QStringLiteral("Networks"), QStringLiteral("NETWORK"),
                           QStringLiteral("Bravo")),
                 newRecord(QStringLiteral("Networks"), QStringLiteral("NETWORK"),
                           QStringLiteral("Charlie"))};
    }

    // :SQLFALSE is not a user parameter: a data set whose SQL holds it alongside :Name reports
    // only Name in paramNames(). Ordering by Description fixes the row order at Alpha, Bravo,
    // Charlie.
    static QString networksSql()
    {
        return QStringLiteral(
            "Select * From Networks Where Archive=:SQLFALSE Order By Description");
    }

private slots:
    // Runs once before any test function, so every data set made later finds its support in place.
    void initTestCase() { ty3::installDataSetSupport(); }

    // Qt calls this after every test function and after each data row. Closing the second client
    // and the main connection and clearing the connection globals lets the next start() build a
    // new database without reusing an old handle.
    void cleanup()
    {
        ty3::closeConnection(kSecond);
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // The state table: (state, operation) -> state, what reached the table, events in order.
    void stateTable_data()
    {
        // Each row names its engine first, then the starting state, the operation, the expected
        // state, the table contents and the expected events.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("op");
        QTest::addColumn<DataSet::State>("to");
        // The whole Networks table sorted by Description after the operation, so a post shows up
        // as a changed or added name.
        QTest::addColumn<QStringList>("descriptions"); // the table afterwards, by Description
        QTest::addColumn<QStringList>("events");
        // The table when nothing was written. It is also the expected result for every transition
        // that only changes the state.
        const QStringList untouched{"Alpha", "Bravo", "Charlie"};
        // Written when a pending edit is posted, whether by post itself or by an append or requery
        // that posts first.
        const QStringList edited{"Alpha changed", "Bravo", "Charlie"};
        // Written when a pending insert is posted. The inserted Description "Delta" sorts last.
        const QStringList added{"Alpha", "Bravo", "Charlie", "Delta"};
        // The same transition table is laid out once per engine, so both engines must agree on
        // every cell.
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // Adds one row tagged by engine and transition. The from and op names are compared as
            // text in stateTable().
            auto row = [&](const char* tag, const char* from, const char* op, DataSet::State to,
                           const QStringList& table, const QStringList& events) {
                ty3test::newEngineRow(engine, tag)
                    << QString::fromLatin1(from) << QString::fromLatin1(op) << to << table
                    << events;
            };
            using S = DataSet::State;
            // From Browse, edit only changes the state, while post and cancel do nothing and raise
            // no event at all.
            row("browse-edit", "browse", "edit", S::Edit, untouched, {"state:Edit"});
            row("browse-post", "browse", "post", S::Browse, untouched, {});
            row("browse-cancel", "browse", "cancel", S::Browse, untouched, {});
            row("browse-append", "browse", "append", S::Insert, untouched,
                {"state:Insert", "newRecord"});
            // A requery in Browse writes nothing and reopens: afterOpen, then afterScroll onto the
            // first row.
            row("browse-requery", "browse", "requery", S::Browse, untouched,
                {"afterOpen", "afterScroll"});
            // A second edit while already editing raises nothing.
            row("edit-edit", "edit", "edit", S::Edit, untouched, {});
            row("edit-post", "edit", "post", S::Browse, edited,
                {"beforePost", "state:Browse", "afterPost"});
            row("edit-cancel", "edit", "cancel", S::Browse, untouched,
                {"state:Browse", "afterCancel"});
            // An append while editing first posts the edit, with the full before-post, Browse and
            // after-post sequence, and only then enters Insert.
            row("edit-append", "edit", "append", S::Insert, edited,
                {"beforePost", "state:Browse", "afterPost", "state:Insert", "newRecord"});
            // A requery while editing posts the pending change before it reopens, so the edit is
            // written rather than lost.
            row("edit-requery", "edit", "requery", S::Browse, edited,
                {"beforePost", "state:Browse", "afterPost", "afterOpen", "afterScroll"});
            // Edit during an insert leaves the state at Insert and raises nothing.
            row("insert-edit", "insert", "edit", S::Insert, untouched, {});
            row("insert-post", "insert", "post", S::Browse, added,
                {"beforePost", "state:Browse", "afterPost"});
            row("insert-cancel", "insert", "cancel", S::Browse, untouched,
                {"state:Browse", "afterCancel"});
            // Append during an insert posts "Delta" first, then starts a second new row.
            row("insert-append", "insert", "append", S::Insert, added,
                {"beforePost", "state:Browse", "afterPost", "state:Insert", "newRecord"});
            row("insert-requery", "insert", "requery", S::Browse, added,
                {"beforePost", "state:Browse", "afterPost", "afterOpen", "afterScroll"});
        }
    }
    // Puts the data set in the starting state, hooks every event into one log, runs one operation,
    // then checks the state, the log and the table.
    void stateTable()
    {
        QFETCH(QString, engine);
        QFETCH(QString, from);
        QFETCH(QString, op);
        QFETCH(DataSet::State, to);
        QFETCH(QStringList, descriptions);
        QFETCH(QStringList, events);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);

        // Parented to nothing, this data set lives on the stack and is destroyed at the end of the
        // row.
        DataSet ds(QStringLiteral("qryNetworks"), nullptr);
        ds.setSql(networksSql());
        ds.open();
        // A guard: the three records from start() must be visible before any transition is
        // measured.
        QCOMPARE(ds.recordCount(), 3);
        // The starting state is set up before the hooks and the signal are connected, so the
        // events it raises are not in the log and the expected lists hold only the operation's
        // events.
        if (from == QLatin1String("edit")) {
            ds.edit();
            ds.setValue(QStringLiteral("Description"), QStringLiteral("Alpha changed"));
        } else if (from == QLatin1String("insert")) {
            ds.append();
            // An inserted Networks row needs an ID taken the same way as newRecord() takes it,
            // since the data set does not fill ID here.
            ds.setValue(QStringLiteral("ID"), TY3_API_Data_NewID(QStringLiteral("NETWORK")));
            ds.setValue(QStringLiteral("Description"), QStringLiteral("Delta"));
        }

        // One log shared by hooks and the state signal, so the comparison checks their relative
        // order and not just their counts.
        QStringList log;
        auto& h = ds.hooks();
        h.beforePost = [&](DataSet&) { log << QStringLiteral("beforePost"); };
        h.afterPost = [&](DataSet&) { log << QStringLiteral("afterPost"); };
        h.afterCancel = [&](DataSet&) { log << QStringLiteral("afterCancel"); };
        h.onNewRecord = [&](DataSet&) { log << QStringLiteral("newRecord"); };
        h.afterOpen = [&](DataSet&) { log << QStringLiteral("afterOpen"); };
        // afterScroll is logged only for the requery rows, and only those rows list it. Any scroll
        // notice from another operation is left out of the comparison.
        h.afterScroll = [&](DataSet&) {
            if (op == QLatin1String("requery"))
                log << QStringLiteral("afterScroll");
        };
        // The state name comes from the enum's own key, giving "Edit", "Browse" or "Insert". The
        // data set is the context object, so the connection ends with it.
        connect(&ds, &DataSet::stateChanged, &ds, [&](DataSet::State s) {
            log << QStringLiteral("state:") +
                       QString::fromLatin1(
                           QMetaEnum::fromType<DataSet::State>().valueToKey(int(s)));
        });

        // Exactly one operation runs. An op name that matches none would run nothing, and the
        // checks would then hold it to the "no change" outcome.
        if (op == QLatin1String("edit"))
            ds.edit();
        else if (op == QLatin1String("post"))
            ds.post();
        else if (op == QLatin1String("cancel"))
            ds.cancel();
        else if (op == QLatin1String("append"))
            ds.append();
        else if (op == QLatin1String("requery"))
            ds.requery();

        QCOMPARE(ds.state(), to);
        QCOMPARE(log, events);
        // The table is read through the main connection, independent of the data set's cached
        // rows.
        QStringList table;
        for (const QSqlRecord& r :
             sql::rows(ty3::mainConnection(),
                       QStringLiteral("SELECT Description FROM Networks ORDER BY Description")))
            table << r.value(0).toString();
        QCOMPARE(table, descriptions);
        // What the data set shows agrees with the table once it browses.
        if (to == DataSet::State::Browse) {
            QCOMPARE(ds.recordCount(), descriptions.size());
            ds.requery();
            QCOMPARE(ds.recordCount(), descriptions.size());
        }
    }

    // Autonumber key and defaults come back from the insert; types are the declared ones.
    void insertAndTypes_data() { ty3test::addEngineRows(); }
    // Checks that a post reads back the generated key and column defaults, and that each column
    // type survives a round trip.
    void insertAndTypes()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const QSqlDatabase db = ty3::mainConnection();

        DataSet types(QStringLiteral("qryMachineTypes"), nullptr);
        types.setSql(QStringLiteral("Select * From MachineTypes Order By Description"));
        types.open();
        // The count before the append, so the check after the requery shows exactly one row was
        // added.
        const int before = types.recordCount();
        types.append();
        types.setValue(QStringLiteral("Description"), QStringLiteral("Zeppelin"));
        // Only Description was set, so the ID must come from the insert itself. It must equal the
        // largest ID in the table, the one just made.
        types.post();
        const int id = types.value(QStringLiteral("ID")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(id, sql::scalar(db, QStringLiteral("SELECT MAX(ID) FROM MachineTypes")).toInt());
        // The field name is looked up in lower case and still found, and the key comes back as an
        // int, not as text or a wider integer.
        QCOMPARE(types.value(QStringLiteral("id")).metaType(), QMetaType::fromType<int>());
        types.requery();
        QCOMPARE(types.recordCount(), before + 1);
        // A case-insensitive locate finds "Zeppelin" by "ZEPPELIN" after the requery and lands on
        // the same ID the post returned.
        QVERIFY(types.locate(QStringLiteral("description"), QStringLiteral("ZEPPELIN"),
                             DataSet::CaseInsensitive));
        QCOMPARE(types.value(QStringLiteral("ID")).toInt(), id);

        // A machine with a date, money, a double and flags: each comes back as its type.
        DataSet machines(QStringLiteral("qryMachines"), nullptr);
        machines.setSql(QStringLiteral("Select * From Machines"));
        machines.open();
        machines.append();
        // Machines rows take their ID from TY3_API_Data_NewID rather than from the insert, as
        // Networks rows do in stateTable().
        const int mid = TY3_API_Data_NewID(QStringLiteral("MACHINE"));
        // The time carries milliseconds (9), so the exact comparison after the reread shows they
        // are kept.
        const QDateTime acquired(QDate(2023, 4, 5), QTime(6, 7, 8, 9));
        machines.setValue(QStringLiteral("ID"), mid);
        machines.setValue(QStringLiteral("Description"), QStringLiteral("Desk 1"));
        machines.setValue(QStringLiteral("DateAcquired"), acquired);
        // The price goes in as text and must be converted to money. 1234.5678 is read back below
        // as 12345678 units, that is four decimal places kept whole.
        machines.setValue(QStringLiteral("PurchasePrice"), QStringLiteral("1234.5678"));
        machines.setValue(QStringLiteral("DepreciationRate"), 0.25);
        machines.post();
        // Defaults read back from the insert, not left Null.
        QCOMPARE(machines.value(QStringLiteral("Archive")), QVariant(false));

        DataSet again(QStringLiteral("again"), nullptr);
        again.setSql(QStringLiteral("Select * From Machines Where ID = :ID"));
        // The parameter is set as "id" while the SQL says :ID, so parameter names are matched
        // regardless of case.
        again.setParam(QStringLiteral("id"), mid);
        again.open();
        QCOMPARE(again.recordCount(), 1);
        // The first field name is "ID" as declared, even though queries elsewhere ask for "id".
        QCOMPARE(again.fieldNames().first(), QStringLiteral("ID")); // the declared spelling
        QCOMPARE(again.value(QStringLiteral("DateAcquired")).metaType(),
                 QMetaType::fromType<QDateTime>());
        QCOMPARE(again.value(QStringLiteral("DateAcquired")).toDateTime(), acquired);
        QCOMPARE(again.value(QStringLiteral("PurchasePrice")).value<Money>(),
                 Money::fromUnits(12345678));
        QCOMPARE(again.value(QStringLiteral("PurchasePrice")).toString(),
                 QStringLiteral("1234.5678"));
        QCOMPARE(again.value(QStringLiteral("Archive")).metaType(), QMetaType::fromType<bool>());
        QCOMPARE(again.value(QStringLiteral("DepreciationRate")).toDouble(), 0.25);
        // SalePrice was never set: isNull holds, yet the value is a valid typed Null and NotNull()
        // is false for it.
        QVERIFY(again.isNull(QStringLiteral("SalePrice")));
        QVERIFY(again.value(QStringLiteral("SalePrice")).isValid()); // typed Null
        QVERIFY(!NotNull(again.value(QStringLiteral("SalePrice"))));
        // An unknown field name throws instead of returning an empty value.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, again.value(QStringLiteral("NoSuchField")));
        // Text that is not a number is refused for a money field with a DatabaseError.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, again.setValue(QStringLiteral("PurchasePrice"),
                                                                    QStringLiteral("twelve")));
        // The refused setValue left the data set in Browse, so a value that fails conversion
        // starts no edit.
        QCOMPARE(again.state(), DataSet::State::Browse); // a refused value starts no edit
    }

    // Joins in parentheses name their tables too: the columns keep their declared types, and the
    // data set cannot write through the join.
    void parenthesisedJoinTypes_data() { ty3test::addEngineRows(); }
    void parenthesisedJoinTypes()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        // Anna is stored as FirstName while the Description is "A."; the Contact column below must
        // show "Anna".
        const int contact =
            newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("A."),
                      {{QStringLiteral("FirstName"), QStringLiteral("Anna")}});
        const QDateTime when(QDate(2024, 3, 1), QTime(10, 15));
        // The event date is stored through the dialect's date-time form, so the comparison below
        // checks the round trip on each engine.
        const int entry =
            newRecord(QStringLiteral("Journal"), QStringLiteral("JOURNAL"), QStringLiteral("Entry"),
                      {{QStringLiteral("ContactID"), contact},
                       {QStringLiteral("EventDate"), TY3_Dialect().dateTimeValue(when)}});
        DataSet journal(QStringLiteral("qryJournal"), nullptr);
        // The FROM clause is a parenthesised LEFT JOIN with a line break, and the parameter is
        // spelled :SQLFalse in mixed case. The column types must still come from the declared
        // tables.
        journal.setSql(QStringLiteral(
            "SELECT Journal.ID, Journal.Archive, Journal.EventDate, ContactDetails.FullName AS "
            "Contact\nFROM (Journal LEFT JOIN ContactDetails ON Journal.ContactID = "
            "ContactDetails.ID) \nWHERE Journal.Archive=:SQLFalse"));
        journal.open();
        QCOMPARE(journal.recordCount(), 1);
        QCOMPARE(journal.value(QStringLiteral("ID")).toInt(), entry);
        QCOMPARE(journal.value(QStringLiteral("EventDate")).metaType(),
                 QMetaType::fromType<QDateTime>());
        QCOMPARE(journal.value(QStringLiteral("EventDate")).toDateTime(), when);
        QCOMPARE(journal.value(QStringLiteral("Archive")).metaType(), QMetaType::fromType<bool>());
        QCOMPARE(journal.value(QStringLiteral("Contact")).toString(), QStringLiteral("Anna"));
        // An empty update table means the data set found no single table to write to through the
        // join.
        QVERIFY(journal.updateTable().isEmpty());
    }

    // A post writes only the changed columns; a conflicting post by a second client fails,
    // changes nothing and keeps the user's edit; a removed row is reported as such.
    void concurrency_data() { ty3test::addEngineRows(); }
    // Two data sets on two connections read the same Networks rows. Posts are checked against the
    // changes the other connection made in between.
    void concurrency()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        // The second client sees the same database the main connection does.
        const QSqlDatabase second = openSecond(m_engine, m_location);
        const QSqlDatabase main = ty3::mainConnection();

        // Both data sets are opened before either writes, so each holds the original values of
        // every row.
        DataSet first(QStringLiteral("first"), nullptr);
        first.setSql(networksSql());
        first.open();
        DataSet other(QStringLiteral("other"), nullptr);
        other.setDatabase(second);
        other.setSql(networksSql());
        other.open();

        // Different columns of one row: both posts stand.
        other.edit();
        other.setValue(QStringLiteral("Notes"), QStringLiteral("from the other client"));
        other.post();
        first.edit();
        first.setValue(QStringLiteral("Description"), QStringLiteral("Alpha 2"));
        first.post();
        QCOMPARE(description(main, m_ids[0]), QStringLiteral("Alpha 2"));
        QCOMPARE(
            sql::scalar(main, QStringLiteral("SELECT Notes FROM Networks WHERE ID=?"), {m_ids[0]})
                .toString(),
            QStringLiteral("from the other client"));

        // The same column: the second post fails and writes nothing.
        other.edit();
        other.setValue(QStringLiteral("Description"), QStringLiteral("Alpha by other"));
        try {
            other.post();
            QFAIL("the conflicting post succeeded");
        } catch (const ty3::DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Another user changed")),
                     qPrintable(e.message()));
        }
        // After the failed post the data set stays in Edit with the user's typed value, and the
        // table still holds the first client's "Alpha 2".
        QCOMPARE(other.state(), DataSet::State::Edit);
        QCOMPARE(other.value(QStringLiteral("Description")).toString(),
                 QStringLiteral("Alpha by other"));
        QCOMPARE(description(main, m_ids[0]), QStringLiteral("Alpha 2"));
        // After cancelling and refreshing, the other client can write.
        other.cancel();
        other.refresh();
        QCOMPARE(other.value(QStringLiteral("Description")).toString(), QStringLiteral("Alpha 2"));
        other.setValue(QStringLiteral("Description"), QStringLiteral("Alpha 3"));
        other.post();
        QCOMPARE(description(main, m_ids[0]), QStringLiteral("Alpha 3"));

        // A row removed meanwhile.
        QVERIFY(first.locate(QStringLiteral("ID"), m_ids[1]));
        sql::exec(second, QStringLiteral("DELETE FROM Networks WHERE ID=?"), {m_ids[1]});
        first.setValue(QStringLiteral("Description"), QStringLiteral("Bravo 2"));
        try {
            first.post();
            QFAIL("a post to a removed row succeeded");
        } catch (const ty3::DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("deleted")), qPrintable(e.message()));
        }
        // Two rows are left, so the failed post did not re-insert Bravo.
        QCOMPARE(sql::scalar(main, QStringLiteral("SELECT COUNT(*) FROM Networks")).toInt(), 2);
        first.cancel();
        // Removing the deleted row also fails, and the list still holds all three rows.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, first.remove());
        QCOMPARE(first.recordCount(), 3); // nothing removed from the list either
    }

    // SQLite: an open list never pins its connection, so after the other client's post a
    // refresh sees it and the first connection can write at once.
    void openListDoesNotBlockWrites_data() { ty3test::addEngineRows(); }
    // One connection keeps a list open on a row while the second client changes that row. The
    // refresh must show the change, and the first connection must then be able to post.
    void openListDoesNotBlockWrites()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const QSqlDatabase second = openSecond(m_engine, m_location);

        DataSet list(QStringLiteral("list"), nullptr);
        list.setSql(networksSql());
        list.open();
        // The list is placed on Charlie before the other client writes, so the refresh has a
        // current row to keep.
        QVERIFY(list.locate(QStringLiteral("ID"), m_ids[2]));

        DataSet other(QStringLiteral("other"), nullptr);
        other.setDatabase(second);
        other.setSql(networksSql());
        other.open();
        QVERIFY(other.locate(QStringLiteral("ID"), m_ids[2]));
        other.setValue(QStringLiteral("Description"), QStringLiteral("Charlie by other"));
        other.post();

        // refresh() keeps the current row by its ID and shows the other client's value.
        list.refresh();
        QCOMPARE(list.value(QStringLiteral("ID")).toInt(), m_ids[2]); // kept its row
        QCOMPARE(list.value(QStringLiteral("Description")).toString(),
                 QStringLiteral("Charlie by other"));
        list.setValue(QStringLiteral("Description"), QStringLiteral("Charlie again"));
        list.post();
        // The post is read back through the second client, so it was committed where other
        // connections see it.
        QCOMPARE(description(second, m_ids[2]), QStringLiteral("Charlie again"));
    }

    void cursorAndBookmarks_data() { ty3test::addEngineRows(); }
    // Covers moving through rows, locate and lookup, bookmarks across a requery and a refresh, and
    // named parameters next to literals.
    void cursorAndBookmarks()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        DataSet ds(QStringLiteral("qryNetworks"), nullptr);
        ds.setSql(networksSql());
        // Moving a data set that is not open throws.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, ds.next()); // closed
        ds.open();

        QStringList walked;
        // The walk ends when eof() turns true. currentRow() stays on the last row, 2, rather than
        // moving past the end.
        for (ds.first(); !ds.eof(); ds.next())
            walked << ds.value(QStringLiteral("description")).toString();
        QCOMPARE(walked, QStringList({"Alpha", "Bravo", "Charlie"}));
        QCOMPARE(ds.currentRow(), 2);
        ds.prior();
        QCOMPARE(ds.value(QStringLiteral("Description")).toString(), QStringLiteral("Bravo"));

        // A partial, case-insensitive locate finds "Charlie" from "char".
        QVERIFY(ds.locate(QStringLiteral("Description"), QStringLiteral("char"),
                          DataSet::CaseInsensitive | DataSet::PartialKey));
        QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), m_ids[2]);
        // The same key without those options finds nothing, and the failed locate leaves the
        // cursor where the last match put it.
        QVERIFY(!ds.locate(QStringLiteral("Description"), QStringLiteral("char")));
        QCOMPARE(ds.currentRow(), 2); // a failed locate does not move
        // A number given as text still locates an integer key.
        QVERIFY(ds.locate(QStringLiteral("ID"), QString::number(m_ids[0]))); // text for a number
        QCOMPARE(ds.lookup(QStringLiteral("ID"), m_ids[1], QStringLiteral("Description")),
                 QVariant(QStringLiteral("Bravo")));

        // A bookmark is the key: it survives a re-query that adds a row before it.
        QVERIFY(ds.locate(QStringLiteral("ID"), m_ids[1]));
        // The bookmark holds Bravo's key, not its row number.
        const DataSet::Bookmark mark = ds.bookmark();
        // "Aardvark" sorts first, so after the requery Bravo moves from row 1 to row 2. That is
        // why the bookmark must go to row 2.
        newRecord(QStringLiteral("Networks"), QStringLiteral("NETWORK"),
                  QStringLiteral("Aardvark"));
        ds.requery();
        // A requery starts again at the first row.
        QCOMPARE(ds.currentRow(), 0);
        QVERIFY(ds.gotoBookmark(mark));
        QCOMPARE(ds.currentRow(), 2);
        QCOMPARE(ds.value(QStringLiteral("Description")).toString(), QStringLiteral("Bravo"));
        // refresh() keeps the row; when it is gone the data set is on its first row.
        ds.refresh();
        QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), m_ids[1]);
        sql::exec(ty3::mainConnection(), QStringLiteral("DELETE FROM Networks WHERE ID=?"),
                  {m_ids[1]});
        ds.refresh();
        QCOMPARE(ds.currentRow(), 0);
        QVERIFY(!ds.gotoBookmark(mark));

        // ':' inside a literal is text, not a parameter; the placeholder rule applies.
        DataSet lit(QStringLiteral("lit"), nullptr);
        // The ':' inside 'a:b' is literal text, and :SQLFALSE is filled in by the data set, so the
        // only parameter named is Name.
        lit.setSql(QStringLiteral("Select Description, 'a:b' AS Colon From Networks "
                                  "Where Archive=:SQLFALSE And Description <> :Name"));
        QCOMPARE(lit.paramNames(), QStringList{QStringLiteral("Name")});
        lit.setParam(QStringLiteral("name"), QStringLiteral("Alpha"));
        lit.open();
        // With Alpha excluded, two of the three Networks remain.
        QCOMPARE(lit.recordCount(), 2);
        QCOMPARE(lit.value(QStringLiteral("colon")).toString(), QStringLiteral("a:b"));
    }

    // Detail parameters follow the master's row; an empty master gives an empty detail; a detail
    // in edit is not pulled away and catches up after its cancel.
    void masterDetail_data() { ty3test::addEngineRows(); }
    // The detail's :ID follows the master's current row through a DataSource. The test then checks
    // an edit in progress, switching to an empty master and switching back.
    void masterDetail()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const int acme = newRecord(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"),
                                   QStringLiteral("Acme"));
        const int bolt = newRecord(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"),
                                   QStringLiteral("Bolt"));
        for (const char* n : {"Ann", "Abe"})
            newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QString::fromLatin1(n),
                      {{QStringLiteral("OrganisationID"), acme}});
        newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("Bea"),
                  {{QStringLiteral("OrganisationID"), bolt}});

        DataSet orgs(QStringLiteral("qryOrganisations"), nullptr);
        orgs.setSql(QStringLiteral("Select * From Organisations Order By Description"));
        // The detail follows the master only through this source, not through the master data set
        // directly.
        DataSource srcOrgs(QStringLiteral("srcOrganisations"), &orgs, nullptr);
        DataSet people(QStringLiteral("qryPeople"), nullptr);
        // :ID in the detail's SQL is matched to the master row's ID.
        people.setSql(QStringLiteral(
            "Select * From Contacts Where OrganisationID = :ID Order By Description"));
        people.setMasterSource(&srcOrgs);
        orgs.open();
        people.open();
        // Organisations sort Acme before Bolt. Acme has Ann and Abe, so two rows; moving to Bolt
        // leaves one row, Bea.
        QCOMPARE(people.recordCount(), 2);
        orgs.next();
        QCOMPARE(people.recordCount(), 1);
        QCOMPARE(people.value(QStringLiteral("Description")).toString(), QStringLiteral("Bea"));

        // In edit: the master moves, the detail keeps the user's row until the cancel.
        people.edit();
        people.setValue(QStringLiteral("Title"), QStringLiteral("Dr"));
        orgs.first();
        QCOMPARE(people.state(), DataSet::State::Edit);
        QCOMPARE(people.value(QStringLiteral("Description")).toString(), QStringLiteral("Bea"));
        // After the cancel the detail catches up with the master, now Acme. Its rows sorted by
        // Description start with Abe.
        people.cancel();
        QCOMPARE(people.recordCount(), 2);
        QCOMPARE(people.value(QStringLiteral("Description")).toString(), QStringLiteral("Abe"));

        // Switching the master source re-queries; an empty master gives no rows.
        DataSet none(QStringLiteral("none"), nullptr);
        none.setSql(QStringLiteral("Select * From Organisations Where ID < 0"));
        none.open();
        srcOrgs.setDataSet(&none);
        QCOMPARE(people.recordCount(), 0);
        srcOrgs.setDataSet(&orgs);
        QCOMPARE(people.recordCount(), 2);
    }

    // Letting a detail go, or closing its master, runs nothing again: the detail keeps its rows.
    // A re-query for the master's row that fails says so (and keeps the rows).
    void masterDetailLetGo_data() { ty3test::addEngineRows(); }
    // Checks that closing a master or detaching it never re-runs the detail. After the detail is
    // attached again, a failed re-query is reported by signal while the old rows are kept.
    void masterDetailLetGo()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const int acme = newRecord(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"),
                                   QStringLiteral("Acme"));
        newRecord(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"),
                  QStringLiteral("Bolt"));

        DataSet orgs(QStringLiteral("qryOrganisations"), nullptr);
        orgs.setSql(QStringLiteral("Select * From Organisations Order By Description"));
        DataSource srcOrgs(QStringLiteral("srcOrganisations"), &orgs, nullptr);
        // A table of this test's own, which it can take away.
        ty3::sql::exec(ty3::mainConnection(), QStringLiteral("CREATE TABLE ty3_staff (org integer, "
                                                             "name varchar(20))"));
        ty3::sql::exec(ty3::mainConnection(),
                       QStringLiteral("INSERT INTO ty3_staff (org, name) VALUES (?, 'Ann')"),
                       {acme});
        DataSet people(QStringLiteral("qryPeople"), nullptr);
        people.setSql(QStringLiteral("Select * From ty3_staff Where org = :ID"));
        people.setMasterSource(&srcOrgs);
        orgs.open();
        people.open();
        QCOMPARE(people.recordCount(), 1);
        // opened counts runs of the detail's query. requeryFailed carries the failure message.
        QSignalSpy runs(&people, &DataSet::opened);
        QSignalSpy failed(&people, &DataSet::requeryFailed);

        // The master is closed first and then detached. Neither step re-runs the query or empties
        // the detail.
        orgs.close();
        people.setMasterSource(nullptr);
        QCOMPARE(runs.count(), 0);
        QCOMPARE(people.recordCount(), 1);
        QVERIFY(people.isOpen());

        // Attached again: it follows the master, and says when it cannot.
        orgs.open();
        people.setMasterSource(&srcOrgs);
        QCOMPARE(runs.count(), 1);
        // With the table gone, the next master move must fail to re-query. The opened count stays
        // at one, one failure is reported with a message, and the old row is still shown.
        ty3::sql::exec(ty3::mainConnection(), QStringLiteral("DROP TABLE ty3_staff"));
        orgs.next();
        QCOMPARE(runs.count(), 1);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(people.recordCount(), 1);
    }

    // Lookup fields follow their lookup data set; a key not in it shows Null. Calculated fields
    // are worked out for every row and after every change.
    void lookupAndCalculatedFields_data() { ty3test::addEngineRows(); }
    // Checks that lookup fields show the name from their lookup list and follow changes to it. It
    // also checks that the calculation handler runs for every row and after every edit.
    void lookupAndCalculatedFields()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const int acme = newRecord(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"),
                                   QStringLiteral("Acme"));
        // Old Co is archived, so the locations list, which filters on Archive, leaves it out.
        // Bob's lookup must therefore be Null.
        const int old = newRecord(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"),
                                  QStringLiteral("Old Co"), {{QStringLiteral("Archive"), true}});
        const int ann =
            newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("Ann"),
                      {{QStringLiteral("OrganisationID"), acme}});
        newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("Bob"),
                  {{QStringLiteral("OrganisationID"), old}});

        DataSet locations(QStringLiteral("qryLocations"), nullptr);
        locations.setSql(QStringLiteral("Select * From Organisations Where Archive=:SQLFALSE"));
        locations.open();
        DataSet people(QStringLiteral("qryIndividuals"), nullptr);
        people.setSql(QStringLiteral("Select * From Contacts Order By Description"));
        // Organisation is read-only and shows the entry in locations whose key matches
        // OrganisationID.
        people.addLookupField(QStringLiteral("Organisation"), QStringLiteral("OrganisationID"),
                              &locations);
        people.addCalculatedField(QStringLiteral("Shout"), FieldType::Text);
        int calcCalls = 0;
        // The calculation handler may set Shout, a calculated field that setValue refuses outside
        // the handler.
        people.hooks().onCalcFields = [&](DataSet& d) {
            ++calcCalls;
            d.setValue(QStringLiteral("Shout"),
                       d.value(QStringLiteral("Description")).toString().toUpper());
        };
        people.open();
        // Two contacts give two calls on open, one per row. Rows are ordered Ann, then Bob.
        QCOMPARE(calcCalls, 2);
        QCOMPARE(people.value(QStringLiteral("Organisation")).toString(), QStringLiteral("Acme"));
        QCOMPARE(people.value(QStringLiteral("Shout")).toString(), QStringLiteral("ANN"));
        people.next();
        QVERIFY(people.isNull(QStringLiteral("Organisation"))); // archived: not in the list
        // Row 0's calculated value is still there after moving to row 1, so values are kept per
        // row rather than only for the current one.
        QCOMPARE(people.valueAt(0, people.fieldIndex(QStringLiteral("Shout"))).toString(),
                 QStringLiteral("ANN"));

        // The lookup list changes: the shown name follows, with a signal for the views.
        QSignalSpy changed(&people, &DataSet::rowChanged);
        sql::exec(ty3::mainConnection(),
                  QStringLiteral("UPDATE Organisations SET Description='Acme Ltd' WHERE ID=?"),
                  {acme});
        // Requerying the lookup list is enough to raise rowChanged on people and to update the
        // name shown in row 0.
        locations.requery();
        QVERIFY(!changed.isEmpty());
        QCOMPARE(people.valueAt(0, people.fieldIndex(QStringLiteral("Organisation"))).toString(),
                 QStringLiteral("Acme Ltd"));

        // Edits recalculate; lookup and calculated fields are not written.
        people.first();
        // setValue here starts an edit and reruns the calculation, so Shout follows the new
        // Description at once.
        people.setValue(QStringLiteral("Description"), QStringLiteral("Annie"));
        QCOMPARE(people.value(QStringLiteral("Shout")).toString(), QStringLiteral("ANNIE"));
        // Lookup and calculated fields cannot be written: each setValue throws.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, people.setValue(QStringLiteral("Organisation"),
                                                                     QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                 people.setValue(QStringLiteral("Shout"), QStringLiteral("x")));
        people.post();
        // The post writes only the real column, as read back by the contact's ID.
        QCOMPARE(sql::scalar(ty3::mainConnection(),
                             QStringLiteral("SELECT Description FROM Contacts WHERE ID=?"), {ann})
                     .toString(),
                 QStringLiteral("Annie"));
    }

    // A lookup list opened on use: opening a list that looks names up in it does not read it,
    // nor does a row without a key; the first key looked up does. Closed, it is read again by
    // its next reader. A list that cannot be read shows Null and is not tried again at every
    // value until it is closed or opened by someone; openForUse() reports the failure.
    void lookupListOpenedOnUse_data() { ty3test::addEngineRows(); }
    // Follows a lookup list marked open-on-use: which reads open it, how closing makes it be read
    // again, and how a failed read is not retried until someone closes or opens the list.
    void lookupListOpenedOnUse()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const int acme = newRecord(QStringLiteral("Organisations"), QStringLiteral("ORGANISATION"),
                                   QStringLiteral("Acme"));
        newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("Ann"),
                  {{QStringLiteral("OrganisationID"), acme}});
        newRecord(QStringLiteral("Contacts"), QStringLiteral("CONTACT"), QStringLiteral("Bob"));

        DataSet plain(QStringLiteral("qryPlain"), nullptr);
        plain.setSql(QStringLiteral("Select * From Organisations"));
        // openForUse() on a list not marked open-on-use returns false and leaves it closed.
        QVERIFY(!plain.openForUse()); // not opened on use: left closed
        QVERIFY(!plain.isOpen());

        DataSet locations(QStringLiteral("qryLocations"), nullptr);
        locations.setSql(QStringLiteral("Select * From Organisations"));
        locations.setOpenOnUse(true);
        // The Description type is declared here, so the lookup field has a type (Text) while
        // locations is still closed.
        locations.setFieldType(QStringLiteral("Description"), FieldType::Text);
        DataSet people(QStringLiteral("qryIndividuals"), nullptr);
        people.setSql(QStringLiteral("Select * From Contacts Order By Description"));
        people.addLookupField(QStringLiteral("Organisation"), QStringLiteral("OrganisationID"),
                              &locations);
        people.open();
        const int organisation = people.fieldIndex(QStringLiteral("Organisation"));
        QCOMPARE(people.field(organisation).type, FieldType::Text);
        QVERIFY(!locations.isOpen());
        // Bob has no OrganisationID, so his value is Null without reading the list.
        QVERIFY(people.valueAt(1, organisation).isNull()); // Bob: no organisation
        QVERIFY(!locations.isOpen());
        // The first real key looked up opens the list.
        QCOMPARE(people.valueAt(0, organisation), QVariant(QStringLiteral("Acme")));
        QVERIFY(locations.isOpen());

        // Dropped: the views hear of it, and the next reader reads the list again.
        sql::exec(ty3::mainConnection(),
                  QStringLiteral("UPDATE Organisations SET Description='Acme Ltd' WHERE ID=?"),
                  {acme});
        // The spy is set up after the update. Only the close itself must raise rowChanged, and the
        // next read opens the list again with the new name.
        QSignalSpy changed(&people, &DataSet::rowChanged);
        locations.close();
        QVERIFY(!changed.isEmpty());
        QCOMPARE(people.valueAt(0, organisation), QVariant(QStringLiteral("Acme Ltd")));
        QVERIFY(locations.isOpen());

        // A list that cannot be read.
        locations.setSql(QStringLiteral("Select * From Organisations Where Shelf=1"));
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, locations.openForUse());
        QVERIFY(people.valueAt(0, organisation).isNull());
        QVERIFY(!locations.isOpen());
        // Once the column exists the list could be read, but a failed list is not retried by
        // valueAt().
        sql::exec(ty3::mainConnection(),
                  QStringLiteral("ALTER TABLE Organisations ADD Shelf INTEGER"));
        sql::exec(ty3::mainConnection(), QStringLiteral("UPDATE Organisations SET Shelf=1"));
        QVERIFY(people.valueAt(0, organisation).isNull()); // not tried again
        QVERIFY(!locations.isOpen());
        // Closing clears the failure, so the next lookup reads the list again and succeeds.
        locations.close();
        QCOMPARE(people.valueAt(0, organisation), QVariant(QStringLiteral("Acme Ltd")));
        QVERIFY(locations.isOpen());
    }

    // A new-record handler that refuses the insert leaves no row and writes nothing; a
    // before-post handler that abandons keeps the edit.
    void newRecordAndAbandonedPost_data() { ty3test::addEngineRows(); }
    // Checks a new-record handler that cancels the insert at once, and a before-post handler that
    // abandons the post by throwing UserCancelled.
    void newRecordAndAbandonedPost()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        DataSet ds(QStringLiteral("qryNetworks"), nullptr);
        ds.setSql(networksSql());
        ds.open();
        // The data set is moved to row 1 first, so the check below shows it returns there when the
        // insert is refused.
        ds.moveTo(1);
        int handedOver = 0;
        // Cancelling inside onNewRecord undoes the append it was called for.
        ds.hooks().onNewRecord = [&](DataSet& d) {
            d.cancel();
            ++handedOver;
        };
        // Any row inserted for the append must be matched by a removal, so views are left with
        // three rows.
        QSignalSpy inserted(&ds, &DataSet::rowInserted);
        QSignalSpy removed(&ds, &DataSet::rowRemoved);
        ds.append();
        QCOMPARE(handedOver, 1);
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(ds.recordCount(), 3);
        QCOMPARE(ds.currentRow(), 1); // back where it was
        QCOMPARE(inserted.count(), removed.count());

        ds.hooks().onNewRecord = nullptr;
        // Throwing UserCancelled from beforePost abandons the post. The exception reaches the
        // caller and the data set stays in Insert.
        ds.hooks().beforePost = [](DataSet& d) {
            if (d.isNull(QStringLiteral("Description")))
                throw ty3::UserCancelled();
        };
        ds.append();
        ds.setValue(QStringLiteral("ID"), TY3_API_Data_NewID(QStringLiteral("NETWORK")));
        QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, ds.post());
        QCOMPARE(ds.state(), DataSet::State::Insert);
        // Nothing reached the table: it still has the three start() records.
        QCOMPARE(sql::scalar(ty3::mainConnection(), QStringLiteral("SELECT COUNT(*) FROM Networks"))
                     .toInt(),
                 3);
        // A new row nobody typed into is dropped by moving away.
        ds.cancel();
        ds.append();
        ds.first();
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(ds.recordCount(), 3);
    }

    // A query that found no row has nothing to change: neither an edit nor a typed value turns
    // into an insert (which would leave a record without its Items row, whose ID a later new
    // record then collides with). An explicit append still inserts.
    void noRowNeverBecomesAnInsert_data() { ty3test::addEngineRows(); }
    // Checks that an empty query result cannot be turned into an insert by edit(), setValue() or
    // typing into a bound box, while an explicit append() still inserts.
    void noRowNeverBecomesAnInsert()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const QSqlDatabase db = ty3::mainConnection();
        // Counts a table's rows straight from the database. The name is put into the SQL text, so
        // only fixed names are passed.
        const auto count = [&](const char* table) {
            return sql::scalar(
                       db,
                       QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)))
                .toInt();
        };
        // The Items count is taken before any attempt, so the check below shows no Items row was
        // made.
        const int items = count("Items");
        DataSet ds(QStringLiteral("qryItem"), nullptr);
        ds.setSql(QStringLiteral("Select * From Machines Where ID=:ID"));
        // No Machines row has this ID, so the data set opens empty.
        ds.setParam(QStringLiteral("ID"), 987654);
        DataSource src(QStringLiteral("srcItem"), &ds, nullptr);
        // The binder connects the line edit to Description through the source. With no row, the
        // edit is made read-only.
        ty3::FieldBinder binder(&src);
        QLineEdit edit;
        binder.text(&edit, QStringLiteral("Description"));
        ds.open();
        QVERIFY(ds.isEmpty());
        QVERIFY(edit.isReadOnly());
        // Typing into the read-only box changes nothing and adds no row.
        QTest::keyClicks(&edit, QStringLiteral("typed"));
        QCOMPARE(ds.recordCount(), 0);

        // edit() and both setValue() calls throw, and the state stays Browse.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, ds.edit());
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, ds.setValue(QStringLiteral("ID"), 987654));
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                 ds.setValue(QStringLiteral("Description"), QStringLiteral("x")));
        QCOMPARE(ds.state(), DataSet::State::Browse);
        QCOMPARE(ds.recordCount(), 0);
        // post() and checkBrowseMode() with nothing pending do nothing, and neither table gains a
        // row.
        ds.post();
        ds.checkBrowseMode();
        QCOMPARE(count("Machines"), 0);
        QCOMPARE(count("Items"), items);

        // Once the row is there, the same data set and box change it.
        const int id = newRecord(QStringLiteral("Machines"), QStringLiteral("MACHINE"),
                                 QStringLiteral("Found"));
        // A new parameter value plus refresh() reruns the query and finds the new row, and the box
        // becomes writable.
        ds.setParam(QStringLiteral("ID"), id);
        ds.refresh();
        QVERIFY(!edit.isReadOnly());
        // Typing over the selected text puts the data set into Edit through the binder. The post
        // writes "Changed".
        edit.selectAll();
        QTest::keyClicks(&edit, QStringLiteral("Changed"));
        QCOMPARE(ds.state(), DataSet::State::Edit);
        ds.post();
        QCOMPARE(
            sql::scalar(db, QStringLiteral("SELECT Description FROM Machines WHERE ID=?"), {id})
                .toString(),
            QStringLiteral("Changed"));

        // An insert asked for is still an insert.
        ds.setParam(QStringLiteral("ID"), 1);
        ds.refresh();
        QVERIFY(ds.isEmpty());
        ds.append();
        ds.setValue(QStringLiteral("ID"), TY3_API_Data_NewID(QStringLiteral("MACHINE")));
        ds.setValue(QStringLiteral("Description"), QStringLiteral("Asked for"));
        ds.post();
        QCOMPARE(count("Machines"), 2);
        // Every machine, including the appended one, has a matching Items row.
        QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Machines m WHERE NOT EXISTS "
                                                "(SELECT 1 FROM Items i WHERE i.ID = m.ID)"))
                     .toInt(),
                 0);
    }

    // The one Options row is written without a key, and a conflicting change is caught there too.
    void singleRowTable_data() { ty3test::addEngineRows(); }
    // Options has one row and no key column used here. Posts and conflicts must still work, and so
    // must the refusal to remove.
    void singleRowTable()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        const QSqlDatabase second = openSecond(m_engine, m_location);
        DataSet options(QStringLiteral("qryOptions"), nullptr);
        options.setSql(QStringLiteral("Select * From Options"));
        options.open();
        QCOMPARE(options.recordCount(), 1);
        // setValue starts the edit, and the second client sees 45 after the post.
        options.setValue(QStringLiteral("Refresh_Interval"), 45);
        options.post();
        QCOMPARE(
            sql::scalar(second, QStringLiteral("SELECT Refresh_Interval FROM Options")).toInt(),
            45);
        // The second client changes the value behind the open data set, so the next post
        // conflicts, throws and leaves 90.
        sql::exec(second, QStringLiteral("UPDATE Options SET Refresh_Interval=90"));
        options.setValue(QStringLiteral("Refresh_Interval"), 30);
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, options.post());
        QCOMPARE(
            sql::scalar(second, QStringLiteral("SELECT Refresh_Interval FROM Options")).toInt(),
            90);
        // Removing the single row is refused, and the row is still there.
        options.cancel();
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, options.remove());
        QCOMPARE(sql::scalar(second, QStringLiteral("SELECT COUNT(*) FROM Options")).toInt(), 1);

        // A union is read-only.
        DataSet both(QStringLiteral("both"), nullptr);
        both.setSql(QStringLiteral("Select ID, Description From Networks Union Select ID, "
                                   "Description From Contacts"));
        both.open();
        QVERIFY(both.isReadOnly());
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, both.edit());
    }

    // Views hear nothing while controls are disabled (counted); the last enable resynchronises.
    // The data source re-emits its data set's signals and can be switched and disabled.
    void controlsAndDataSource_data() { ty3test::addEngineRows(); }
    // Checks that disableControls() and enableControls() are counted and that views stay silent
    // while disabled. Also checks that the source passes its data set's signals on, stays silent
    // while disabled, and drops a data set that is deleted.
    void controlsAndDataSource()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        DataSet ds(QStringLiteral("qryNetworks"), nullptr);
        ds.setSql(networksSql());
        DataSource src(QStringLiteral("srcNetworks"), &ds, nullptr);
        QSignalSpy moved(&src, &DataSource::currentRowChanged);
        QSignalSpy resets(&src, &DataSource::reset);
        QSignalSpy dataChange(&src, &DataSource::dataChanged);
        ds.open();
        // Opening raises one reset. The move spy is cleared so only later moves count.
        QCOMPARE(resets.count(), 1);
        moved.clear();
        // Disabled twice, so two enables are needed before views hear again.
        ds.disableControls();
        ds.disableControls();
        // Neither the move nor the requery is passed on while controls are disabled.
        ds.next();
        ds.requery();
        // The first enable still leaves one disable open: no reset and no move.
        ds.enableControls();
        QCOMPARE(moved.count(), 0);
        QCOMPARE(resets.count(), 1);
        // The last enable resynchronises with exactly one reset and one move, however many changes
        // happened meanwhile.
        ds.enableControls();
        QCOMPARE(resets.count(), 2);
        QCOMPARE(moved.count(), 1);
        // An extra enable does not push the count below zero, and controls stay enabled.
        ds.enableControls(); // unmatched: harmless
        QVERIFY(!ds.controlsDisabled());

        dataChange.clear();
        // A field change is passed on once, with the changed field's index.
        ds.setValue(QStringLiteral("Notes"), QStringLiteral("n"));
        QCOMPARE(dataChange.count(), 1);
        QCOMPARE(dataChange.first().first().toInt(), ds.fieldIndex(QStringLiteral("Notes")));
        ds.cancel();

        // A disabled source reports no data set and the Inactive state, and passes no moves on.
        src.setEnabled(false);
        QVERIFY(src.dataSet() == nullptr);
        QCOMPARE(src.state(), DataSet::State::Inactive);
        moved.clear();
        ds.next();
        QCOMPARE(moved.count(), 0);
        // Re-enabling brings back the same data set.
        src.setEnabled(true);
        QCOMPARE(src.dataSet(), &ds);
        {
            // Deleting a data set while a source points at it leaves the source with no data set.
            auto* temp = new DataSet(QStringLiteral("temp"), nullptr);
            src.setDataSet(temp);
            delete temp;
        }
        QVERIFY(src.dataSet() == nullptr);
    }

    // The forms' part in a post: every attached, enabled source's update-data handler before the
    // data set's own before-post handler, its after-post handler once the row is written; a
    // throwing update-data handler stops the post and writes nothing.
    void sourcePostHandlers_data() { ty3test::addEngineRows(); }
    // Checks the order of the post handlers: each attached, enabled source's onUpdateData, then
    // the data set's beforePost, then the sources' onAfterPost and the data set's afterPost.
    void sourcePostHandlers()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        DataSet ds(QStringLiteral("qryNetworks"), nullptr);
        ds.setSql(networksSql());
        ds.open();
        DataSource first(QStringLiteral("srcFirst"), &ds, nullptr);
        DataSource second(QStringLiteral("srcSecond"), &ds, nullptr);
        // This source has no data set, so its handler must never run.
        DataSource elsewhere(QStringLiteral("srcElsewhere"), nullptr);
        QStringList order;
        QString writtenWhenPosted;
        // The first source writes Notes during the post. The value must be part of the row that is
        // written.
        first.onUpdateData = [&](DataSet& d) {
            order << QStringLiteral("first update");
            d.setValue(QStringLiteral("Notes"), QStringLiteral("from the page"));
        };
        second.onUpdateData = [&](DataSet&) { order << QStringLiteral("second update"); };
        elsewhere.onUpdateData = [&](DataSet&) { order << QStringLiteral("elsewhere"); };
        ds.hooks().beforePost = [&](DataSet&) { order << QStringLiteral("before post"); };
        // The after-post handler reads the table, so it proves the row, Notes included, was
        // written before it ran.
        first.onAfterPost = [&](DataSet& d) {
            order << QStringLiteral("first after");
            writtenWhenPosted = sql::scalar(ty3::mainConnection(),
                                            QStringLiteral("SELECT Notes FROM Networks WHERE ID=?"),
                                            {d.value(QStringLiteral("ID"))})
                                    .toString();
        };
        ds.hooks().afterPost = [&](DataSet&) { order << QStringLiteral("after post"); };

        // setValue starts the edit. The expected order lists both sources' updates before the data
        // set's beforePost.
        ds.setValue(QStringLiteral("Description"), QStringLiteral("Alpha 2"));
        ds.post();
        QCOMPARE(order, (QStringList{QStringLiteral("first update"),
                                     QStringLiteral("second update"), QStringLiteral("before post"),
                                     QStringLiteral("first after"), QStringLiteral("after post")}));
        QCOMPARE(writtenWhenPosted, QStringLiteral("from the page"));

        // Disabled or moved to another data set: no part in the post.
        order.clear();
        // A disabled source and a source moved off the data set both take no part, leaving only
        // the data set's own handlers.
        second.setEnabled(false);
        first.setDataSet(nullptr);
        ds.setValue(QStringLiteral("Description"), QStringLiteral("Alpha 3"));
        ds.post();
        QCOMPARE(order, (QStringList{QStringLiteral("before post"), QStringLiteral("after post")}));

        second.setEnabled(true);
        // A throwing update handler stops the post. The data set stays in Edit and the table keeps
        // "Alpha 3".
        second.onUpdateData = [](DataSet&) { throw ty3::DatabaseError(QStringLiteral("refused")); };
        ds.setValue(QStringLiteral("Description"), QStringLiteral("Never"));
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, ds.post());
        QCOMPARE(ds.state(), DataSet::State::Edit);
        QCOMPARE(description(ty3::mainConnection(), ds.value(QStringLiteral("ID")).toInt()),
                 QStringLiteral("Alpha 3"));
        ds.cancel();
    }

    // The memory data set: the same states in memory, rows kept across a refresh.
    void memDataSet()
    {
        // A memory data set needs no database. Its fields are declared before open, Description
        // with a length of 50.
        MemDataSet mem(QStringLiteral("mdsFields"), nullptr);
        mem.addField(QStringLiteral("ID"), FieldType::Integer);
        mem.addField(QStringLiteral("Description"), FieldType::Text, 50);
        mem.addField(QStringLiteral("Cost"), FieldType::Money);
        mem.open();
        QVERIFY(mem.isEmpty());
        // Each append posts the row before it. The last row is still in Insert until the post
        // after the loop.
        for (int i = 1; i <= 3; ++i) {
            mem.append();
            mem.setValue(QStringLiteral("ID"), i);
            mem.setValue(QStringLiteral("Description"), QStringLiteral("Row %1").arg(i));
            // Cost is given as text. For row 2, "2.25" is read back later as 22500 units, four
            // decimal places.
            mem.setValue(QStringLiteral("Cost"), QStringLiteral("%1.25").arg(i));
        }
        mem.post();
        QCOMPARE(mem.recordCount(), 3);
        QVERIFY(mem.locate(QStringLiteral("ID"), 2));
        mem.setValue(QStringLiteral("Description"), QStringLiteral("Two"));
        mem.post();
        // Row 1 is removed, so two rows remain, IDs 2 and 3.
        QVERIFY(mem.locate(QStringLiteral("ID"), 1));
        mem.remove();
        // A setValue on row 3 that is then cancelled must not survive the refresh.
        QVERIFY(mem.locate(QStringLiteral("ID"), 3));
        mem.setValue(QStringLiteral("Description"), QStringLiteral("not kept"));
        mem.cancel();
        // refresh() keeps the rows and the current row, ID 3, with its original Description "Row
        // 3".
        mem.refresh(); // close and open: the rows are the store
        QCOMPARE(mem.recordCount(), 2);
        QCOMPARE(mem.value(QStringLiteral("ID")).toInt(), 3);
        QCOMPARE(mem.value(QStringLiteral("Description")).toString(), QStringLiteral("Row 3"));
        QVERIFY(mem.locate(QStringLiteral("ID"), 2));
        QCOMPARE(mem.value(QStringLiteral("Description")).toString(), QStringLiteral("Two"));
        QCOMPARE(mem.value(QStringLiteral("Cost")).value<Money>(), Money::fromUnits(22500));

        // copyFrom() copies the fields and the rows. Clearing the copy leaves the original's two
        // rows untouched.
        MemDataSet copy(QStringLiteral("copy"), nullptr);
        copy.copyFrom(mem);
        copy.open();
        QCOMPARE(copy.fieldNames(), mem.fieldNames());
        QCOMPARE(copy.recordCount(), 2);
        copy.clear();
        QCOMPARE(copy.recordCount(), 0);
        QCOMPARE(mem.recordCount(), 2);
    }
};

TY3_TEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
