// The format check and the upgrade of older databases, and the server's date order.
#include "api/Check_DB.h"
#include "api/Connection.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using ty3::schema::Step;

// Tests that the data-format check finds which upgrade steps an older database lacks, asks once
// before running them, brings the database to exactly the shape a new one has, and leaves the
// schema untouched on Cancel or when a step fails. Each test makes a database through
// `emptyDatabase` and the schema declaration, runs `EnsureLatestDataFormat` or
// `TY3_CreateMissingIndexes`, and compares schema dumps taken before and after. The scripted
// prompter answers each question and records it. The last tests check how `CheckSQLDateFormat`
// sets the global `DBSQLDateType`. The metatype declaration lets `Step` serve as a QTest data
// column.
Q_DECLARE_METATYPE(ty3::schema::Step)

namespace {

// Connection name used by every test database except the reference one; `cleanup` closes both
// names so the next test can open them again.
const QString kConn = QStringLiteral("checkdb");

QString q(const QSqlDatabase& db, const QString& name)
{
    // Quotes through the engine's own dialect, so the same test SQL works on SQLite and Postgres
    // whatever the identifier's case.
    return ty3::Dialect::forDatabase(db).quoteIdentifier(name);
}

bool isPostgres(const QSqlDatabase& db)
{
    return ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Postgres;
}

// Everything DDL changes: any statement that creates, drops or alters an object changes this.
QString schemaDump(const QSqlDatabase& db)
{
    QStringList out;
    // On Postgres each relation is listed with its oid, kind and live columns. A table dropped and
    // made again gets a new oid, so a rebuild shows up even when its name and columns come back
    // unchanged.
    if (isPostgres(db)) {
        const auto rows = ty3::sql::rows(
            db, QStringLiteral(
                    "SELECT c.oid::text || ':' || c.relname || ':' || c.relkind::text || ':' || "
                    "COALESCE(string_agg(a.attname || '/' || a.attnum::text, ',' "
                    "ORDER BY a.attnum), '') "
                    "FROM pg_class c LEFT JOIN pg_attribute a ON a.attrelid = c.oid "
                    "AND a.attnum > 0 AND NOT a.attisdropped "
                    "WHERE c.relnamespace = current_schema()::regnamespace "
                    "GROUP BY c.oid, c.relname, c.relkind ORDER BY c.oid"));
        for (const QSqlRecord& r : rows)
            out.append(r.value(0).toString());
    } else {
        // SQLite raises `schema_version` on every schema change, so DDL that ends with the same
        // `sqlite_master` text still changes the dump.
        out.append(ty3::sql::scalar(db, QStringLiteral("PRAGMA schema_version")).toString());
        const auto rows = ty3::sql::rows(
            db, QStringLiteral("SELECT type || ':' || name || ':' || COALESCE(sql, '') FROM "
                               "sqlite_master ORDER BY type, name"));
        for (const QSqlRecord& r : rows)
            out.append(r.value(0).toString());
    }
    return out.join(QLatin1Char('\n'));
}

// Every index with its definition, by name.
QStringList indexDump(const QSqlDatabase& db)
{
    QStringList out;
    const auto rows = ty3::sql::rows(
        db, isPostgres(db) ? QStringLiteral("SELECT indexname || ': ' || indexdef FROM pg_indexes "
                                            "WHERE schemaname = current_schema() ORDER BY 1")
                           : QStringLiteral("SELECT name || ': ' || COALESCE(sql, '') FROM "
                                            "sqlite_master WHERE type = 'index' ORDER BY 1"));
    for (const QSqlRecord& r : rows)
        out.append(r.value(0).toString());
    return out;
}

QStringList columnsOf(const QSqlDatabase& db, const QString& tableOrView)
{
    QSqlQuery query(db);
    // `WHERE 1 = 0` returns no rows but still gives the result's columns. A failing query yields
    // the single entry `<missing>`, so the comparison fails and shows which object is absent
    // instead of throwing.
    if (!query.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(q(db, tableOrView))))
        return {QStringLiteral("<missing>")};
    const QSqlRecord r = query.record();
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out.append(r.fieldName(i).toLower());
    out.sort();
    return out;
}

QStringList lower(QStringList names)
{
    // Brings declared column names into the same lowered, sorted form that `columnsOf` returns.
    for (QString& n : names)
        n = n.toLower();
    names.sort();
    return names;
}

QStringList userTables(const QSqlDatabase& db)
{
    QStringList out;
    for (const QString& t : db.tables(QSql::Tables)) {
        // SQLite's own tables, whose names begin with `sqlite_`, are left out so that only user
        // tables are compared.
        if (!t.startsWith(QStringLiteral("sqlite_")))
            out.append(t.toLower());
    }
    out.sort();
    return out;
}

// The loans a 3.0 database keeps in MiscUses."Using".
void addLoans(const QSqlDatabase& db, const QString& countColumn)
{
    // Adds two loans: "Loan 1" with MiscID 41 and count 3, and "Loan 2" with MiscID 42 and count
    // 5. The upgrade tests later expect exactly these counts, in ID order.
    for (const auto& [id, count] : {std::pair{1, 3}, std::pair{2, 5}}) {
        ty3::sql::exec(db,
                       QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                           .arg(q(db, QStringLiteral("MiscUses")),
                                q(db, QStringLiteral("Description")),
                                q(db, QStringLiteral("MiscID")), q(db, countColumn)),
                       {QStringLiteral("Loan %1").arg(id), 40 + id, count});
    }
}

// A database of an older format, made from the schema declaration. `typesOnly`: a 3.0h database
// that already has the type tables (with rows of its own) but nothing else of the later steps.
QSqlDatabase olderDatabase(ty3::Engine engine, Step format, bool typesOnly = false)
{
    QSqlDatabase db = ty3test::emptyDatabase(engine, kConn);
    ty3::schema::createDatabase(db, format);
    // The count column is `UsageCount` from 3.0f on and `Using` before it, so the insert must name
    // whichever column the chosen format has.
    addLoans(db, format >= Step::V30f ? QStringLiteral("UsageCount") : QStringLiteral("Using"));
    if (typesOnly) {
        // Both type tables get the current definition and one "Kiosk" row. Because the step check
        // goes by what the database holds, this makes the types step count as already done.
        for (const char* name : {"MachineTypes", "PartTypes"}) {
            const auto* t = ty3::schema::findTable(QString::fromLatin1(name));
            ty3::sql::exec(db, ty3::schema::createTableStatement(engine, *t));
            ty3::sql::exec(db, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('Kiosk', 42)")
                                   .arg(q(db, t->name), q(db, QStringLiteral("Description")),
                                        q(db, QStringLiteral("ImageIndex"))));
        }
    }
    return db;
}

} // namespace

class TestCheckDb : public ty3test::WindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        // Each test starts with the prompter windows ready and with Tessaly as the current
        // program. Some tests change the program, which changes the question text.
        startWindows();
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
    }
    void cleanup()
    {
        finishWindows();
        // Both connection names used by the tests are closed and the connection globals cleared,
        // so no state reaches the next test.
        ty3::closeConnection(kConn);
        ty3::closeConnection(QStringLiteral("fresh"));
        TY3_ClearConnectionGlobals();
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
    }

    // A current database: no question, no DDL.
    void currentDatabaseIsLeftAlone_data() { ty3test::addEngineRows(); }
    // One row per engine. A database made from the current declaration must report no missing
    // steps, ask nothing and leave the schema dump unchanged.
    void currentDatabaseIsLeftAlone()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::emptyDatabase(ty3test::engineFromName(engine), kConn);
        ty3::schema::createDatabase(db);
        const QString before = schemaDump(db);
        QVERIFY(TY3_MissingFormatSteps(db).isEmpty());
        QVERIFY(EnsureLatestDataFormat(db));
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        QCOMPARE(schemaDump(db), before);
    }

    // Each older shape is brought to exactly the current schema after OK, its loans kept; the
    // steps it already had are not run again; a second check then asks nothing and issues no DDL.
    void upgradesOlderShapes_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<Step>("format");
        QTest::addColumn<bool>("typesOnly");
        // Traced from the rows: 3.0 lacks the 3.0f, 3.0i, monitor, types and loanee-name steps,
        // which makes 5; each later format lacks one fewer. With the type tables present, 3.0
        // lacks 4, because the types step is detected as done.
        QTest::addColumn<int>("steps"); // how many steps are missing
        for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // Prefixes every row tag with the engine, e.g. "sqlite, 3.0", and fills the engine
            // column first.
            const auto row = [&](const char* tag) -> QTestData& {
                return QTest::addRow("%s, %s", qPrintable(e), tag) << e;
            };
            row("3.0") << Step::Core << false << 5;
            row("3.0f") << Step::V30f << false << 4;
            row("3.0h with the type tables") << Step::Core << true << 4;
            row("before monitor") << Step::V30i << false << 3;
            row("before types") << Step::Monitor << false << 2;
            row("before loanee names") << Step::Types << false << 1;
        }
    }
    void upgradesOlderShapes()
    {
        QFETCH(QString, engine);
        QFETCH(Step, format);
        QFETCH(bool, typesOnly);
        QFETCH(int, steps);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        QSqlDatabase db = olderDatabase(e, format, typesOnly);
        QCOMPARE(TY3_MissingFormatSteps(db).size(), steps);

        // With Vellumar as the current program, the question names Vellumar, as the expected text
        // below shows.
        TY3_SetCurrentProgram(TY3_Program::Vellumar);
        m_prompter->answerButton(QMessageBox::Ok);
        QVERIFY(EnsureLatestDataFormat(db));
        // All missing steps are confirmed by a single question, however many there are.
        QCOMPARE(m_prompter->asks().size(), 1);
        const auto& ask = m_prompter->asks().at(0);
        QCOMPARE(ask.kind, ty3::ScriptedPrompter::Kind::Question);
        QCOMPARE(ask.caption, QStringLiteral("Database needs upgrading"));
        QCOMPARE(ask.text,
                 QStringLiteral("Vellumar3.0i needs to modify the structure of your Tessaly 3.0 "
                                "database. Please note that your 3.0 clients (3.0 through 3.0h) "
                                "will not work properly with the 3.0i database format and will "
                                "have to be updated."));
        QCOMPARE(ask.buttons, QMessageBox::Ok | QMessageBox::Cancel);

        // The same tables, columns and views as a database made new.
        QSqlDatabase fresh = ty3test::emptyDatabase(e, QStringLiteral("fresh"));
        ty3::schema::createDatabase(fresh);
        QCOMPARE(userTables(db), userTables(fresh));
        // Table columns are checked against the declaration itself. View columns are checked
        // against the reference database, since the declaration gives no column list for views.
        for (const auto& t : ty3::schema::tables())
            QCOMPARE(columnsOf(db, t.name), lower(t.columnNames()));
        for (const auto& v : ty3::schema::views())
            QCOMPARE(columnsOf(db, v.name), columnsOf(fresh, v.name));
        QVERIFY(TY3_MissingFormatSteps(db).isEmpty());

        // The loans keep their counts, and the view sums them.
        const auto loans = ty3::sql::rows(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                  .arg(q(db, QStringLiteral("UsageCount")),
                                                       q(db, QStringLiteral("MiscUses")),
                                                       q(db, QStringLiteral("ID"))));
        QCOMPARE(loans.size(), 2);
        QCOMPARE(loans.at(0).value(0).toInt(), 3);
        QCOMPARE(loans.at(1).value(0).toInt(), 5);

        const auto aliases = ty3::sql::rows(
            db, QStringLiteral("SELECT AliasDescription, AliasType FROM Aliases ORDER BY ID"));
        QCOMPARE(aliases.size(), 3);
        QCOMPARE(aliases.at(0).value(0).toString(), QStringLiteral("LegacyDriver"));
        QCOMPARE(aliases.at(1).value(0).toString(), QStringLiteral("MEDIA"));
        QCOMPARE(aliases.at(2).value(0).toString(), QStringLiteral("System"));
        QCOMPARE(aliases.at(2).value(1).toString(), QStringLiteral("CLASS"));

        const auto machineTypes = ty3::sql::rows(
            db, QStringLiteral("SELECT Description, ImageIndex FROM MachineTypes ORDER BY ID"));
        const auto partTypes = ty3::sql::rows(
            db, QStringLiteral("SELECT Description, ImageIndex FROM PartTypes ORDER BY ID"));
        // The rows differ because the types step adds its stock rows only when it runs: 9 machine
        // types and 8 part types.
        if (typesOnly) { // the types step did not run: the tables keep their own rows only
            QCOMPARE(machineTypes.size(), 1);
            QCOMPARE(machineTypes.at(0).value(0).toString(), QStringLiteral("Kiosk"));
            QCOMPARE(partTypes.size(), 1);
        } else {
            QCOMPARE(machineTypes.size(), 9);
            QCOMPARE(partTypes.size(), 8);
            QCOMPARE(machineTypes.at(0).value(0).toString(), QStringLiteral("Desktop"));
            QCOMPARE(machineTypes.at(0).value(1).toInt(), 1);
            QCOMPARE(machineTypes.at(8).value(0).toString(), QStringLiteral("Other"));
            QCOMPARE(machineTypes.at(8).value(1).toInt(), 0);
            QCOMPARE(partTypes.at(0).value(0).toString(), QStringLiteral("Main Board"));
            QCOMPARE(partTypes.at(0).value(1).toInt(), 9);
            QCOMPARE(partTypes.at(6).value(0).toString(), QStringLiteral("Structural"));
            QCOMPARE(partTypes.at(6).value(1).toInt(), 15);
        }

        const QString after = schemaDump(db);
        QVERIFY(EnsureLatestDataFormat(db));
        // The prompt count is still 1 after the second check, so it asked nothing; the equal dump
        // shows it issued no DDL.
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(schemaDump(db), after);
    }

    // A loan's name kept 50 characters in older databases: the step widens the column on both
    // engines, keeping every loan with its ID, the index, the views and the autonumber's count
    // (an ID once given is not given again); the new width is enforced as the old one was.
    void widensLoaneeNames_data() { ty3test::addEngineRows(); }
    void widensLoaneeNames()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        QSqlDatabase db = olderDatabase(e, Step::Types);
        const QString insert = QStringLiteral("INSERT INTO MiscUses (Description, MiscID, "
                                              "UsageCount) VALUES (?, 7, 1)");
        // Returns true when the insert is rejected with a `DatabaseError`, which is how an
        // over-long name shows up on both engines.
        const auto refused = [&](const QString& name) {
            try {
                ty3::sql::exec(db, insert, {name});
            } catch (const ty3::DatabaseError&) {
                return true;
            }
            return false;
        };
        // 200 characters in all, 10 from the prefix and 190 repeats, so the test covers width
        // counted in characters rather than bytes.
        const QString name200 = QStringLiteral("Ann-Marie ") + QString(190, QChar(0x00e9));
        QVERIFY(refused(name200)); // the old width holds
        // An insert followed by a delete moves the autonumber past the remaining loans. Later, a
        // new ID greater than `gone` shows the rebuilt table kept the counter.
        ty3::sql::exec(db, insert, {QStringLiteral("Gone")});
        const int gone =
            ty3::sql::scalar(db, QStringLiteral("SELECT max(ID) FROM MiscUses")).toInt();
        ty3::sql::exec(db, QStringLiteral("DELETE FROM MiscUses WHERE ID=?"), {gone});
        // Starting from the types format, the loanee-name step is the only one missing.
        QCOMPARE(TY3_MissingFormatSteps(db), QList<Step>{Step::Loanees});

        m_prompter->answerButton(QMessageBox::Ok);
        QVERIFY(EnsureLatestDataFormat(db));
        QVERIFY(TY3_MissingFormatSteps(db).isEmpty());
        const auto loans = ty3::sql::rows(
            db, QStringLiteral("SELECT ID, Description, UsageCount FROM MiscUses ORDER BY ID"));
        // Only the two loans from `addLoans` remain, because "Gone" was deleted before the
        // upgrade.
        QCOMPARE(loans.size(), 2);
        QCOMPARE(loans.at(0).value(1).toString(), QStringLiteral("Loan 1"));
        QCOMPARE(loans.at(1).value(2).toInt(), 5);

        ty3::sql::exec(db, insert, {name200});
        const auto added = ty3::sql::rows(
            db, QStringLiteral("SELECT ID, Description FROM MiscUses WHERE MiscID=7"));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().value(1).toString(), name200);
        QVERIFY2(added.first().value(0).toInt() > gone,
                 qPrintable(added.first().value(0).toString()));
        // 256 characters are still refused, so the widened column keeps a limit below that.
        QVERIFY(refused(QString(256, QLatin1Char('x'))));
        // The stock view still reads the loans.
        QCOMPARE(
            ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM MiscellanyDetails")).toInt(),
            0);

        // The table is as a new database has it.
        QSqlDatabase fresh = ty3test::emptyDatabase(e, QStringLiteral("fresh"));
        ty3::schema::createDatabase(fresh);
        // Postgres is compared by the table's constraint definitions. SQLite is compared by every
        // `sqlite_master` entry for the table, including the stored CREATE text, so the rebuilt
        // table must match the reference text exactly.
        if (isPostgres(db)) {
            const QString defs = QStringLiteral(
                "SELECT string_agg(pg_get_constraintdef(c.oid), ';' ORDER BY "
                "pg_get_constraintdef(c.oid)) "
                "FROM pg_constraint "
                "c JOIN pg_class t ON t.oid = c.conrelid WHERE t.relname = 'miscuses' AND "
                "t.relnamespace = current_schema()::regnamespace");
            QCOMPARE(ty3::sql::scalar(db, defs).toString(),
                     ty3::sql::scalar(fresh, defs).toString());
        } else {
            const QString objects = QStringLiteral(
                "SELECT group_concat(type || ':' || name || ':' || COALESCE(sql, ''), ';') FROM "
                "(SELECT * FROM sqlite_master WHERE tbl_name='MiscUses' ORDER BY type, name)");
            QCOMPARE(ty3::sql::scalar(db, objects).toString(),
                     ty3::sql::scalar(fresh, objects).toString());
        }
        // Index names are looked up as each engine stores them: lowercase in Postgres's catalogue,
        // mixed case in SQLite's.
        const QString indexes =
            isPostgres(db) ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = "
                                            "'miscuses' AND indexname = 'ix_miscuses_miscid'")
                           : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                            "'index' AND name = 'IX_MiscUses_MiscID'");
        QCOMPARE(ty3::sql::scalar(db, indexes).toInt(), 1);
    }

    // A current database made before some indexes were declared gets exactly those, the same as
    // a new database has them; all in one piece: when one cannot be made, none is. A database
    // with all of them is left alone.
    void missingIndexesAreAdded_data() { ty3test::addEngineRows(); }
    void missingIndexesAreAdded()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::emptyDatabase(ty3test::engineFromName(engine), kConn);
        ty3::schema::createDatabase(db);
        const QStringList complete = indexDump(db);
        const QString before = schemaDump(db);
        // A complete database reports nothing made and issues no DDL.
        QVERIFY(TY3_CreateMissingIndexes(db).isEmpty());
        QCOMPARE(schemaDump(db), before);

        const QStringList dropped{QStringLiteral("IX_Alarms_AlarmType_ItemID"),
                                  QStringLiteral("IX_Miscellany_UnderStock"),
                                  QStringLiteral("IX_Tasks_Archive_Closed_DateDue")};
        for (const QString& name : dropped)
            ty3::sql::exec(db, QStringLiteral("DROP INDEX %1").arg(q(db, name)));
        // The name of the last one made is taken by a table of the user's.
        const QString blocker = q(db, dropped.first());
        // A table is made under the first dropped index's name, so creating that index fails.
        ty3::sql::exec(db, QStringLiteral("CREATE TABLE %1 (x integer)").arg(blocker));
        const QString without = schemaDump(db);
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, TY3_CreateMissingIndexes(db));
        // An unchanged dump after the throw shows that the indexes made before the failure were
        // removed too.
        QCOMPARE(schemaDump(db), without);

        ty3::sql::exec(db, QStringLiteral("DROP TABLE %1").arg(blocker));
        // Returns the names of the indexes it made. After sorting they must equal `dropped`, which
        // is already in sorted order.
        QStringList made = TY3_CreateMissingIndexes(db);
        made.sort();
        QCOMPARE(made, dropped);
        // Not only the names but each definition must match the complete database.
        QCOMPARE(indexDump(db), complete);
        QVERIFY(TY3_CreateMissingIndexes(db).isEmpty());
    }

    // Cancel: nothing changes and the caller is told to stop.
    void cancelLeavesTheDatabaseAlone_data()
    {
        ty3test::addEngineColumn();
        // The program is kept as an int and cast back with `TY3_Program(program)` in the test.
        QTest::addColumn<int>("program");
        QTest::addColumn<QString>("start");
        for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            QTest::addRow("%s, Tessaly", qPrintable(e))
                << e << int(TY3_Program::Tessaly) << "Tessaly3.0i needs";
            QTest::addRow("%s, report", qPrintable(e))
                << e << int(TY3_Program::Report) << "Tessaly Report3.0i needs";
            // Brimfeed's text is checked in full, because it alone says "3.0i Beta" in both
            // places.
            QTest::addRow("%s, Brimfeed", qPrintable(e))
                << e << int(TY3_Program::Brimfeed)
                << "Tessaly Importer3.0i Beta needs to modify the structure of your Tessaly 3.0 "
                   "database. Please note that your 3.0 clients (3.0 through 3.0h) will not "
                   "work properly with the 3.0i Beta database format and will have to be "
                   "updated.";
        }
    }
    void cancelLeavesTheDatabaseAlone()
    {
        QFETCH(QString, engine);
        QFETCH(int, program);
        QFETCH(QString, start);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = olderDatabase(ty3test::engineFromName(engine), Step::Core);
        const QString before = schemaDump(db);
        TY3_SetCurrentProgram(TY3_Program(program));
        m_prompter->answerButton(QMessageBox::Cancel);
        // A false return tells the caller not to go on.
        QVERIFY(!EnsureLatestDataFormat(db));
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY2(m_prompter->asks().at(0).text.startsWith(start),
                 qPrintable(m_prompter->asks().at(0).text));
        QCOMPARE(schemaDump(db), before);
        // All 5 steps of a 3.0 database are still missing after Cancel.
        QCOMPARE(TY3_MissingFormatSteps(db).size(), 5);
    }

    // A step that fails part-way is undone whole and said so; no later step runs.
    void failedStepIsUndone_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<Step>("format");
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("step");
        for (const QString& e : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // A view of the user's own reads the old column, so it cannot be dropped.
            QTest::addRow("%s, 3.0f: old column still read", qPrintable(e))
                << e << Step::Core << "CREATE VIEW LoanCounts AS SELECT %Using% FROM MiscUses"
                << "3.0f";
            // The name of the last index of the step is taken: the three tables are made first.
            QTest::addRow("%s, monitor: index name taken", qPrintable(e))
                << e << Step::V30i
                << "CREATE INDEX %IX_MonitorMachines_MachineID% ON Alarms (ItemID)"
                << "monitor";
        }
        // The file engine makes the loan table again under a name of its own: it is taken.
        QTest::addRow("sqlite, loanee names: name taken")
            << QStringLiteral("sqlite") << Step::Types
            << "CREATE TABLE %ty3_rebuilt_MiscUses% (x INTEGER)"
            << "loanee names";
    }
    void failedStepIsUndone()
    {
        QFETCH(QString, engine);
        QFETCH(Step, format);
        QFETCH(QString, blocker);
        QFETCH(QString, step);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = olderDatabase(ty3test::engineFromName(engine), format);
        // Takes the text between the first two `%` signs; for example "CREATE VIEW LoanCounts AS
        // SELECT %Using% FROM MiscUses" gives "Using", which is then replaced by its quoted form.
        const QString name = blocker.section(QLatin1Char('%'), 1, 1);
        ty3::sql::exec(
            db, QString(blocker).replace(QLatin1Char('%') + name + QLatin1Char('%'), q(db, name)));
        const QString before = schemaDump(db);
        const QList<Step> missing = TY3_MissingFormatSteps(db);

        m_prompter->answerButton(QMessageBox::Ok);
        QVERIFY(!EnsureLatestDataFormat(db));
        // Two prompts: the upgrade question, then the message naming the failed step.
        QCOMPARE(m_prompter->asks().size(), 2);
        const auto& told = m_prompter->asks().at(1);
        QCOMPARE(told.kind, ty3::ScriptedPrompter::Kind::Message);
        QVERIFY2(told.text.contains(QStringLiteral("step %1 failed").arg(step)),
                 qPrintable(told.text));
        QVERIFY2(told.text.contains(QStringLiteral("undone")), qPrintable(told.text));

        QCOMPARE(schemaDump(db), before);
        // The missing steps are the same as before, so no earlier step of the same run was kept
        // either.
        QCOMPARE(TY3_MissingFormatSteps(db), missing);
        // The connection is still usable: nothing was left half open.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM MiscUses")).toInt(), 2);
        // An update that touches no rows still needs a working write, so it fails if the failed
        // step left the connection unable to write.
        ty3::sql::exec(db, QStringLiteral("UPDATE MiscUses SET Description = 'x' WHERE 1 = 0"));
    }

    // The server's date order comes from its DateStyle.
    void dateOrderOfTheServer_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("expected");
        QTest::newRow("month first") << "ISO, MDY" << int(dtAmerican);
        QTest::newRow("day first") << "SQL, DMY" << int(dtEuropean);
        QTest::newRow("year first") << "Postgres, YMD" << int(dtAsian);
    }
    void dateOrderOfTheServer()
    {
        QFETCH(QString, style);
        QFETCH(int, expected);
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        QSqlDatabase db = ty3test::emptyDatabase(ty3::Engine::Postgres, kConn);
        ty3::sql::exec(db, QStringLiteral("SET DateStyle = '%1'").arg(style));
        // The global is reset first, so the value compared below can only have come from this
        // check.
        DBSQLDateType = dtUnknown;
        CheckSQLDateFormat(db);
        QCOMPARE(int(DBSQLDateType), expected);
        // The order really is the one the server reads: 01/02/2010 is 2 January in MDY.
        const QString read =
            ty3::sql::scalar(db, QStringLiteral("SELECT to_char('03/04/05'::date, 'MM-DD')"))
                .toString();
        // Indexed by the expected order's integer value; the empty first entry fills the slot
        // before the three orders. '03/04/05' is 4 March read month first ("03-04"), 3 April read
        // day first ("04-03"), and 5 April of year 03 read year first ("04-05").
        const QString byOrder[] = {QString(), QStringLiteral("03-04"), QStringLiteral("04-03"),
                                   QStringLiteral("04-05")};
        QCOMPARE(read, byOrder[expected]);
    }

    void dateOrderUnknown()
    {
        // SQLite has no DateStyle to read, so no order can be found.
        QSqlDatabase db = ty3test::emptyDatabase(ty3::Engine::Sqlite, kConn);
        // Set to an order beforehand so the test shows the failing check resets the global to
        // `dtUnknown`.
        DBSQLDateType = dtAsian;
        try {
            CheckSQLDateFormat(db);
            // Reached only if the check returns without throwing.
            QFAIL("an order was found where there is none");
        } catch (const ty3::DatabaseError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral(
                         "Unable to determine date time format for this system - please "
                         "contact support")),
                     qPrintable(e.message()));
            QVERIFY(e.message().endsWith(QLatin1Char('.')));
        }
        QCOMPARE(DBSQLDateType, dtUnknown);
    }
};

// Runs the tests of `TestCheckDb`; the included moc file supplies the generated code that
// `Q_OBJECT` and the slots need.
TY3_TEST_MAIN(TestCheckDb)
#include "tst_checkdb.moc"
