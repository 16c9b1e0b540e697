/*
 * Qt Test checks for the dialect helpers that adapt SQL text and values to the file engine or the
 * server engine, chosen by the global DBType. The pure text rules are checked row by row with no
 * database: engine choice, boolean placeholders, date-time text, bar code padding and the
 * type-word lookups. Other slots open a fresh SQLite or PostgreSQL database for each engine row
 * and run the generated SQL there, so that quoting, date literals, text ordering and the Options
 * confirm flags are proven on real engines. Tests share process state (DBType, the TZ zone, stored
 * settings), and cleanup resets the connection globals after each test.
 */
#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/TY3_API_Common.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/settings/Settings.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QSqlRecord>
#include <QTest>

#include <ctime>

// Qt Test calls initTestCase once before any test, then runs each test slot over every row of its
// _data slot, calling cleanup after each test.
class TestDialect : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone with summer time, so that a value from another zone is really moved.
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C runtime read TZ again; without it the zone set by qputenv might not
        // apply to local-time conversions in this process.
        tzset();
    }
    // Without this reset, the DBType set by one row or test would still select the engine for the
    // next.
    void cleanup() { TY3_ClearConnectionGlobals(); }

    // Only the exact text "SQL" selects the server: the rows show the match is case-sensitive and
    // does not trim spaces, and an unset value means the file engine.
    void onlyExactSqlSelectsTheServer_data()
    {
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<bool>("server");
        QTest::newRow("never set") << "" << false;
        QTest::newRow("Access") << "Access" << false;
        QTest::newRow("lower case sql") << "sql" << false;
        QTest::newRow("padded") << " SQL" << false;
        QTest::newRow("SQL") << "SQL" << true;
    }
    void onlyExactSqlSelectsTheServer()
    {
        QFETCH(QString, dbType);
        QFETCH(bool, server);
        // DBType is the global the helpers below read, so it is set before they are called.
        DBType = dbType;
        QCOMPARE(TY3_IsServerEngine(), server);
        // The two engines' boolean words differ only in case: "TRUE"/"FALSE" on the server,
        // "True"/"False" on the file engine.
        QCOMPARE(SQL_TRUE(), server ? QStringLiteral("TRUE") : QStringLiteral("True"));
        QCOMPARE(SQL_FALSE(), server ? QStringLiteral("FALSE") : QStringLiteral("False"));
        // What the engine makes of SQL_DATE() and of a quoted name: literalsRunOnBothEngines.
        QVERIFY(!IsServerApp());
    }

    // The text as the rule makes it; where it is a whole statement, what its engine (the file
    // engine for "", the server for "SQL") answers when it runs, over two contacts: Ann, a user,
    // and Bob, who is not.
    void placeholders_data()
    {
        // dbType picks the rule (and the engine that runs the result), sql is the input, expected
        // is the exact text TY3_ApplyPlaceholders must return.
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QVariantList>("result"); // the first row; empty: not run
        // Builds the expected first row as texts from UTF-8 literals; placeholders compares every
        // value by its string form.
        const auto texts = [](std::initializer_list<const char*> values) {
            QVariantList out;
            for (const char* v : values)
                out << QString::fromUtf8(v);
            return out;
        };
        // The file engine quotes the column as [User]; of the two contacts only Ann has User set,
        // so she is the first row.
        QTest::newRow("file engine")
            << ""
            << "SELECT Description FROM Contacts WHERE Archive=:SQLFALSE and [User]=:SQLTRUE"
            << "SELECT Description FROM Contacts WHERE Archive=False and [User]=True"
            << texts({"Ann"});
        // Only Bob is not a user, so the count of rows with "user"=FALSE is 1.
        QTest::newRow("server engine")
            << "SQL"
            << "SELECT COUNT(*) FROM Contacts WHERE Archive=:SQLFALSE and \"user\"=:SQLFALSE"
            << "SELECT COUNT(*) FROM Contacts WHERE Archive=FALSE and \"user\"=FALSE"
            << QVariantList{1};
        // Names are matched without regard to case, so :sqlfalse and :SqlTrue are replaced like
        // :SQLFALSE and :SQLTRUE; the first CASE then gives 'b' and the second 'c'.
        QTest::newRow("lower and mixed case")
            << ""
            << "SELECT CASE WHEN :sqlfalse THEN 'a' ELSE 'b' END, CASE WHEN :SqlTrue THEN 'c' END"
            << "SELECT CASE WHEN False THEN 'a' ELSE 'b' END, CASE WHEN True THEN 'c' END"
            << texts({"b", "c"});
        // :ID is an ordinary bound parameter, not one of the two names, so it is left as written;
        // the row is not run because nothing binds it.
        QTest::newRow("no placeholder") << "SQL"
                                        << "Select * from Machines where ID=:ID"
                                        << "Select * from Machines where ID=:ID" << QVariantList();
        // Values written into the text as literals are never edited.
        QTest::newRow("inside a literal")
            << ""
            << "SELECT CASE WHEN :SQLTRUE THEN 'yes' END, 'tag:SQLTRUE here'"
            << "SELECT CASE WHEN True THEN 'yes' END, 'tag:SQLTRUE here'"
            << texts({"yes", "tag:SQLTRUE here"});
        // A doubled quote inside a literal does not end it, so the :sqlfalse after it stays
        // literal text, and the server reads the value back as "it's :sqlfalse".
        QTest::newRow("doubled quote")
            << "SQL"
            << "SELECT 'it''s :sqlfalse', CASE WHEN :sqlfalse THEN 'yes' ELSE 'no' END"
            << "SELECT 'it''s :sqlfalse', CASE WHEN FALSE THEN 'yes' ELSE 'no' END"
            << texts({"it's :sqlfalse", "no"});
        QTest::newRow("names and comments")
            << ""
            << "SELECT CASE WHEN :SQLTRUE THEN 'on' END AS \":SQLTRUE\" -- :SQLTRUE\n/* "
               ":SQLFALSE */, CASE WHEN :SQLFALSE THEN 'on' ELSE 'off' END"
            << "SELECT CASE WHEN True THEN 'on' END AS \":SQLTRUE\" -- :SQLTRUE\n/* "
               ":SQLFALSE */, CASE WHEN False THEN 'on' ELSE 'off' END"
            << texts({"on", "off"});
        // A placeholder is replaced only as a whole name: in :SQLTRUEX the name runs on, so it is
        // kept, while :SQLFALSE before the closing bracket is replaced.
        QTest::newRow("a longer name") << ""
                                       << "x=:SQLTRUEX or y=:SQLFALSE)"
                                       << "x=:SQLTRUEX or y=False)" << QVariantList();
        // A quote that is never closed makes the rest of the text a literal, so the second
        // :SQLTRUE stays.
        QTest::newRow("unclosed literal") << ""
                                          << "x=:SQLTRUE or y='a :SQLTRUE"
                                          << "x=True or y='a :SQLTRUE" << QVariantList();
    }
    void placeholders()
    {
        QFETCH(QString, dbType);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QVariantList, result);
        DBType = dbType;
        const QString applied = TY3_ApplyPlaceholders(sql);
        QCOMPARE(applied, expected);
        // Rows with no expected result check only the text.
        if (result.isEmpty())
            return;
        // "SQL" rows run on PostgreSQL, the file-engine rows on SQLite, matching the rule that
        // produced the text.
        const QString engine =
            dbType == QLatin1String("SQL") ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const bool server = engine == QLatin1String("postgres");
        // The two contacts are written in each engine's own form: PostgreSQL needs "user" quoted
        // and TRUE/FALSE, SQLite takes User with 1 and 0.
        ty3::sql::exec(db, QStringLiteral("INSERT INTO Contacts (ID, Description, %1) VALUES (1, "
                                          "'Ann', %2), (2, 'Bob', %3)")
                               .arg(server ? QStringLiteral("\"user\"") : QStringLiteral("User"),
                                    server ? QStringLiteral("TRUE") : QStringLiteral("1"),
                                    server ? QStringLiteral("FALSE") : QStringLiteral("0")));
        const QList<QSqlRecord> rows = ty3::sql::rows(db, applied);
        QVERIFY(!rows.isEmpty());
        QVariantList first;
        // Copies every column of the first row; comparing by toString lets an integer count such
        // as 1 match the expected QVariant 1 and a text match its literal.
        for (int i = 0; i < rows.first().count(); ++i)
            first << rows.first().value(i);
        QCOMPARE(first.size(), result.size());
        for (int i = 0; i < result.size(); ++i)
            QCOMPARE(first.at(i).toString(), result.at(i).toString());
        // Checks that the alias ":SQLTRUE" came back unchanged, proving the double-quoted name was
        // not rewritten.
        if (QTest::currentDataTag() == QLatin1String("names and comments"))
            QCOMPARE(rows.first().fieldName(0), QStringLiteral(":SQLTRUE"));
    }

    // The stored text of a date-time, in the local zone (Berlin, see initTestCase).
    void canonicalDateTimeText_data()
    {
        // The text is the local time with a year of at least four digits (a leading minus before
        // year 1) and always three millisecond digits; values in another zone or offset are first
        // moved to Berlin time.
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3, 42))
                                  << "2024-03-09T07:05:03.042";
        QTest::newRow("end of a year")
            << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)) << "1999-12-31T23:59:59.999";
        // Year 1 is padded to "0001", just as year 987 becomes "0987" below.
        QTest::newRow("year 1") << QDateTime(QDate(1, 1, 1), QTime(0, 0))
                                << "0001-01-01T00:00:00.000";
        QTest::newRow("three-digit year")
            << QDateTime(QDate(987, 6, 5), QTime(4, 3, 2, 1)) << "0987-06-05T04:03:02.001";
        QTest::newRow("year 9999")
            << QDateTime(QDate(9999, 12, 31), QTime(12, 0)) << "9999-12-31T12:00:00.000";
        // Years past 9999 keep all their digits, so 10000 gives five.
        QTest::newRow("year 10000")
            << QDateTime(QDate(10000, 1, 2), QTime(3, 4)) << "10000-01-02T03:04:00.000";
        QTest::newRow("before year 1")
            << QDateTime(QDate(-44, 3, 15), QTime(11, 0)) << "-0044-03-15T11:00:00.000";
        // Summer time in Berlin: two hours ahead of UTC.
        QTest::newRow("in UTC") << QDateTime(QDate(2024, 7, 1), QTime(22, 30), Qt::UTC)
                                << "2024-07-02T00:30:00.000";
        // 00:15 an hour behind UTC is 01:15 UTC, 02:15 in a Berlin winter.
        QTest::newRow("with an offset")
            << QDateTime(QDate(2024, 1, 1), QTime(0, 15), Qt::OffsetFromUTC, -3600)
            << "2024-01-01T02:15:00.000";
        // An invalid date-time gives an empty text.
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void canonicalDateTimeText()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(ty3::canonicalDateTimeText(value), text);
    }

    // The number is padded with leading zeros to eleven characters: 1234 has four digits, so seven
    // zeros are added.
    void padBarCode_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0 << "00000000000";
        QTest::newRow("1234") << 1234 << "00000001234";
        QTest::newRow("largest ID") << 2147483647 << "02147483647";
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int; the
        // result is already eleven characters with its sign, so nothing is added.
        QTest::newRow("eleven characters unchanged") << -2147483647 - 1 << "-2147483648";
    }
    void padBarCode()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(TY3_API_Data_PadBarCode(value), expected);
    }

    // Each upper-case type word maps to its table and to the Options column that holds its
    // confirm-delete flag; the column names are used exactly as spelled.
    void tableFromTypeStr_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("flag");
        // The flag for contacts is the Individuals column, not one named after Contacts.
        QTest::newRow("CONTACT") << "CONTACT"
                                 << "Contacts"
                                 << "Comfirm_Delete_Individuals";
        QTest::newRow("JOURNAL") << "JOURNAL"
                                 << "Journal"
                                 << "Comfirm_Delete_Journal";
        QTest::newRow("MACHINE") << "MACHINE"
                                 << "Machines"
                                 << "Comfirm_Delete_Machines";
        QTest::newRow("MEDIUM") << "MEDIUM"
                                << "Media"
                                << "Comfirm_Delete_Media";
        QTest::newRow("MISCELLANY") << "MISCELLANY"
                                    << "Miscellany"
                                    << "Comfirm_Delete_Miscellany";
        QTest::newRow("NETWORK") << "NETWORK"
                                 << "Networks"
                                 << "Comfirm_Delete_Networks";
        QTest::newRow("NETWORK_INSTALL") << "NETWORK_INSTALL"
                                         << "NetworkInstalls"
                                         << "Comfirm_Delete_NetworkInstalls";
        QTest::newRow("ORGANISATION") << "ORGANISATION"
                                      << "Organisations"
                                      << "Comfirm_Delete_Organisations";
        QTest::newRow("PART") << "PART"
                              << "Parts"
                              << "Comfirm_Delete_Parts";
        QTest::newRow("SERVICE") << "SERVICE"
                                 << "Service"
                                 << "Comfirm_Delete_Service";
        QTest::newRow("SOFTWARE_INSTALL") << "SOFTWARE_INSTALL"
                                          << "SoftwareInstalls"
                                          << "Comfirm_Delete_SoftwareInstalls";
        // SOFTWARE_PACKAGE has a table but no confirm flag, so the flag is empty.
        QTest::newRow("SOFTWARE_PACKAGE") << "SOFTWARE_PACKAGE"
                                          << "SoftwarePackages"
                                          << "";
        QTest::newRow("SOFTWARE") << "SOFTWARE"
                                  << "Software"
                                  << "Comfirm_Delete_Software";
        QTest::newRow("TASK") << "TASK"
                              << "Tasks"
                              << "Comfirm_Delete_Tasks";
        // The lookup is case-sensitive: "machine" matches nothing, the same as an unknown or empty
        // word.
        QTest::newRow("lower case word") << "machine"
                                         << ""
                                         << "";
        QTest::newRow("unknown word") << "LOAN"
                                      << ""
                                      << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void tableFromTypeStr()
    {
        QFETCH(QString, word);
        QFETCH(QString, table);
        QFETCH(QString, flag);
        // Both lookups take the same word, so one row checks the table and the flag together.
        QCOMPARE(TY3_API_Common_TableFromTypeStr(word), table);
        QCOMPARE(TY3_API_Common_ConfirmFlag(word), flag);
    }

    // Only a typed null QVariant counts as null here; an invalid QVariant and an empty string both
    // count as values.
    void notNull()
    {
        QVERIFY(NotNull(QVariant()));                           // unassigned
        QVERIFY(!NotNull(QVariant(QMetaType(QMetaType::Int)))); // Null
        QVERIFY(NotNull(QVariant(0)));
        QVERIFY(NotNull(QVariant(QString()))); // an empty text is a value
    }

    // Quotes survive a round trip through each engine, and the helpers' SQL runs on both.
    void literalsRunOnBothEngines_data() { ty3test::addEngineRows(); }
    // Runs once per engine row; each row gets a fresh database with the Contacts, Journal and
    // other tables the statements below use.
    void literalsRunOnBothEngines()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QString name = QStringLiteral("O'Neil");
        // A single quote in a text literal is doubled.
        QCOMPARE(TY3_API_Common_SQLString(name), QStringLiteral("O''Neil"));
        const QDateTime when(QDate(2000, 1, 1), QTime(12, 0));
        // The column name comes from TY3_API_Common_SQLName so each engine gets the quoting it
        // needs, and the boolean placeholders become that engine's literals.
        ty3::sql::exec(db, TY3_ApplyPlaceholders(
                               QStringLiteral("INSERT INTO Contacts (ID, Description, %1, "
                                              "Technician) VALUES (1, '%2', :SQLTRUE, :sqlfalse)")
                                   .arg(TY3_API_Common_SQLName(QStringLiteral("User")),
                                        TY3_API_Common_SQLString(name))));
        ty3::sql::exec(db, QStringLiteral("INSERT INTO Journal (ID, Description, EventDate) "
                                          "VALUES (2, 'e', %1)")
                               .arg(TY3_API_Data_SQLDate(when)));
        // Selecting on the same flags returns the stored name, showing the doubled quote was
        // stored as one quote.
        QCOMPARE(ty3::sql::scalar(db, TY3_ApplyPlaceholders(
                                          QStringLiteral("SELECT Description FROM Contacts WHERE "
                                                         "%1=:SQLTRUE AND Technician=:SQLFALSE"))
                                          .arg(TY3_API_Common_SQLName(QStringLiteral("User"))))
                     .toString(),
                 name);
        // The literal compares as the date it names, on both sides of it.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Journal WHERE EventDate "
                                                     "= %1 AND EventDate > %2 AND EventDate < %3")
                                          .arg(TY3_API_Data_SQLDate(when),
                                               TY3_API_Data_SQLDate(when.addSecs(-1)),
                                               TY3_API_Data_SQLDate(when.addMSecs(1))))
                     .toInt(),
                 1);
        // Reading the stored date back through dateTimeFromDb must give exactly the written value,
        // to the millisecond.
        const QDateTime back = ty3::dateTimeFromDb(
            ty3::sql::scalar(db, QStringLiteral("SELECT EventDate FROM Journal WHERE ID=2")));
        QCOMPARE(back, when);
        // The literal carries the calendar date as text.
        QVERIFY(TY3_API_Data_SQLDate(when).contains(QStringLiteral("2000-01-01")));

        // SQL_DATE() is the engine's time now, local, to the millisecond; stored, it compares
        // with the literal of a moment before it and one after it.
        const QDateTime before = QDateTime::currentDateTime();
        ty3::sql::exec(db, QStringLiteral("INSERT INTO Journal (ID, Description, EventDate) "
                                          "VALUES (3, 'now', %1)")
                               .arg(SQL_DATE()));
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime now = ty3::dateTimeFromDb(
            ty3::sql::scalar(db, QStringLiteral("SELECT EventDate FROM Journal WHERE ID=3")));
        // A margin of one millisecond on each side allows for a stored value that is rounded to
        // the millisecond; the failure message shows the stored value and the start time.
        QVERIFY2(now >= before.addMSecs(-1) && now <= after.addMSecs(1),
                 qPrintable(now.toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                            before.toString(Qt::ISODateWithMs)));
        // The 2000 row is far outside the window of one second either side, so only row 3, written
        // with SQL_DATE(), is counted.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Journal WHERE EventDate "
                                                     "> %1 AND EventDate < %2")
                                          .arg(TY3_API_Data_SQLDate(before.addSecs(-1)),
                                               TY3_API_Data_SQLDate(after.addSecs(1))))
                     .toInt(),
                 1);
    }

    // A list ordered by a text reads in the same order in the engine's fastest form: texts in
    // several scripts and cases, across both sides of a union.
    void textOrderKeepsTheOrder_data() { ty3test::addEngineRows(); }
    // Runs on each engine; the test compares the ID order of the two queries, not the texts, so it
    // holds whatever collation each engine uses.
    void textOrderKeepsTheOrder()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QStringList texts{
            QStringLiteral("apple"),   QStringLiteral("Banana"),   QStringLiteral("cherry"),
            QStringLiteral("Äpfel"),   QStringLiteral("ábaco"),    QStringLiteral("Zebra"),
            QStringLiteral("zulu"),    QStringLiteral("Ωmega"),    QStringLiteral("éclair"),
            QStringLiteral("Éden"),    QStringLiteral("10 Main"),  QStringLiteral("9 Lives"),
            QStringLiteral("O'Neil"),  QStringLiteral("o-ring"),   QStringLiteral("Ольга"),
            QStringLiteral("ольха"),   QStringLiteral("工作站"),   QStringLiteral("_under"),
            QStringLiteral("a b"),     QStringLiteral("AB"),       QStringLiteral("MIXED case"),
            QStringLiteral("mixed Z"), QStringLiteral("İstanbul"), QStringLiteral("ß street")};
        // Even indexes go into Networks and odd ones into Machines, with IDs 1 to 24 unique across
        // both, so the union drops no row.
        for (int i = 0; i < texts.size(); ++i) {
            ty3::sql::exec(db,
                           i % 2 ? QStringLiteral("INSERT INTO Machines (ID, Description) VALUES "
                                                  "(?, ?)")
                                 : QStringLiteral("INSERT INTO Networks (ID, Description) VALUES "
                                                  "(?, ?)"),
                           {i + 1, texts.at(i)});
        }
        // The query is made with the placeholders first, in the form TY3_TextOrder receives it.
        const QString sql = TY3_ApplyPlaceholders(QStringLiteral(
            "SELECT ID, Description, 'NETWORK' AS Type FROM Networks WHERE Archive=:SQLFALSE\n"
            "UNION SELECT ID, Description, 'MACHINE' AS Type FROM Machines WHERE "
            "Archive=:SQLFALSE\nORDER BY Description;"));
        const QString fast = TY3_TextOrder(sql, TY3_Dialect());
        // Only on PostgreSQL is the query rewritten; on SQLite it comes back unchanged.
        QCOMPARE(fast != sql, engine == QLatin1String("postgres"));
        const auto ids = [&](const QString& query) {
            QList<int> out;
            for (const QSqlRecord& r : ty3::sql::rows(db, query))
                out << r.value(0).toInt();
            return out;
        };
        const QList<int> expected = ids(sql);
        // All 24 texts come back, so the order check below covers every row.
        QCOMPARE(expected.size(), texts.size());
        QCOMPARE(ids(fast), expected);
        // Applied twice it changes nothing more; a query ordered otherwise is left alone.
        QCOMPARE(TY3_TextOrder(fast, TY3_Dialect()), fast);
        // A query whose ORDER BY starts with ID, not the text column, is not a text ordering and
        // keeps its text.
        const QString byId =
            QStringLiteral("SELECT ID FROM Networks ORDER BY ID, Description DESC");
        QCOMPARE(TY3_TextOrder(byId, TY3_Dialect()), byId);
    }

    void confirmReadsTheOptionsFlag_data() { ty3test::addEngineRows(); }
    // TY3_API_Common_Confirm reads the flag for a type word from the Options row of the open
    // database.
    void confirmReadsTheOptionsFlag()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // In a fresh database the machine flag is set, so deleting a machine asks for
        // confirmation.
        QVERIFY(TY3_API_Common_Confirm(QStringLiteral("MACHINE")));
        ty3::sql::exec(db, TY3_ApplyPlaceholders(QStringLiteral(
                               "UPDATE Options SET Comfirm_Delete_Machines=:SQLFALSE")));
        // Clearing one column affects only its own type: PART still reads true.
        QVERIFY(!TY3_API_Common_Confirm(QStringLiteral("MACHINE")));
        QVERIFY(TY3_API_Common_Confirm(QStringLiteral("PART")));
        // A word with no flag column, known or unknown, gives false rather than an error.
        QVERIFY(!TY3_API_Common_Confirm(QStringLiteral("SOFTWARE_PACKAGE")));
        QVERIFY(!TY3_API_Common_Confirm(QStringLiteral("NOSUCH")));
        // With the Options row gone there is no row to read, and Confirm throws ty3::DatabaseError
        // instead of returning a default.
        ty3::sql::exec(db, QStringLiteral("DELETE FROM Options"));
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                 TY3_API_Common_Confirm(QStringLiteral("PART")));
    }

    // TCurrentUser reads its ID and description from the settings when made and stores them when
    // it goes out of scope, so each block below sees what the one before left.
    void currentUserIsRemembered()
    {
        {
            TCurrentUser fresh;
            // With nothing stored, the ID is null and the description empty.
            QVERIFY(fresh.ID().isNull());
            QCOMPARE(fresh.Description(), QString());
        } // storing an anonymous user writes no ID
        QVERIFY(!ty3::Settings().valueExists(QStringLiteral("CurrentUserID")));
        {
            // This block's ID and description are stored when it ends, as the next block reads
            // them back.
            TCurrentUser u;
            QCOMPARE(u.Description(), QString()); // "Anonymous" is not read back without an ID
            u.setID(42);
            u.setDescription(QStringLiteral("Ann Lee"));
        }
        {
            TCurrentUser again;
            QCOMPARE(again.ID().toInt(), 42);
            QCOMPARE(again.Description(), QStringLiteral("Ann Lee"));
            // A typed null int ID makes the user anonymous again.
            again.setID(QVariant(QMetaType(QMetaType::Int)));
            again.StoreToReg();
            // After storing with a null ID, the description reads "Anonymous".
            QCOMPARE(again.Description(), QStringLiteral("Anonymous"));
        }
        ty3::Settings reg;
        // Storing the anonymous user removed the stored ID but left the last description, "Ann
        // Lee", in the settings.
        QVERIFY(!reg.valueExists(QStringLiteral("CurrentUserID")));
        QCOMPARE(reg.readString(QStringLiteral("CurrentUser")), QStringLiteral("Ann Lee"));
        TCurrentUser last;
        // With no stored ID, a new instance starts anonymous again.
        QVERIFY(last.ID().isNull());
    }
};

TY3_TEST_MAIN(TestDialect)
#include "tst_dialect.moc"
