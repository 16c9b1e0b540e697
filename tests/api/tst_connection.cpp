/*
 * Checks how connections are opened, refused and used on the SQLite and PostgreSQL engines. Each
 * slot opens connections through the ty3 helpers under the names "adoMain" and "other", and
 * cleanup closes both and clears the connection globals, so no slot sees another's state. The
 * failure slots check that a DatabaseError names the cause, the file path or the port, never shows
 * the password, and leaves no connection registered. The engine-driven slots take one data row per
 * engine and skip when that engine is unavailable. Their checks cover local-time storage,
 * four-decimal money, nested transactions, the outcome of commit after a caught failure, kept
 * prepared statements, and two clients sharing one SQLite file.
 */
#include "api/Connection.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>

#include <ctime>

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every slot, so each time value in the file is created and read in the same
    // shifted zone.
    void initTestCase()
    {
        // A zone away from UTC, with summer time, shows every place where a time is shifted.
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C runtime reread TZ; without it the earlier zone could stay in effect
        // for the rest of the process.
        tzset();
        // Two hours (7200 s) ahead of UTC in summer proves the zone really took effect before any
        // slot depends on it.
        QCOMPARE(QDateTime(QDate(2024, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
    }
    // Runs after every slot and data row. Both connection names are closed even when a slot failed
    // midway, so the next row starts with no open connection and no stored globals.
    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        ty3::closeConnection(QStringLiteral("other"));
        TY3_ClearConnectionGlobals();
    }

    // Three ways a file can fail to be a database: absent, plain text, and 8192 bytes of one
    // repeated byte. The last column is the phrase the error message must contain.
    void badFilesNameTheCause_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QByteArray() << false << "does not exist";
        QTest::newRow("text file") << QByteArray("just some text, not a database\n") << true
                                   << "not a usable database file";
        QTest::newRow("binary junk")
            << QByteArray(8192, '\x5a') << true << "not a usable database file";
    }
    // A bad file must be refused with a message naming both the cause and the path, without
    // registering a connection or touching the file.
    void badFilesNameTheCause()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QFETCH(QString, expected);
        // The data tag goes into the file name, so each row works on its own file and none finds
        // another row's leftovers.
        const QString path =
            ty3test::tempRoot() + QStringLiteral("/bad-%1.mdb").arg(QTest::currentDataTag());
        // The "missing" row skips creation, so the path really does not exist.
        if (create) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            // Expected to throw; reaching the next line means the bad file was accepted.
            ty3::openSqlite(QStringLiteral("adoMain"), path);
            QFAIL("a bad file was opened as a database");
        } catch (const ty3::DatabaseError& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            // The path in the message lets the user see which file was meant.
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        // A failed open must not leave a half-made connection under the name that later code would
        // pick up.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("adoMain")));
        if (create) { // nothing was written into the user's file
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Byte-for-byte equality shows that opening did not convert, truncate or add a header
            // to the file.
            QCOMPARE(f.readAll(), content);
        }
    }

    // A database of another program is opened without a single byte of it being changed.
    void foreignSqliteFileIsLeftAsItIs()
    {
        // Builds the foreign file with Qt's own SQLite driver under a separate name, so none of
        // ty3's setup runs on it.
        const QString path = ty3test::tempRoot() + QStringLiteral("/other-program.db");
        {
            // The handle lives in an inner scope so it is destroyed before removeDatabase; Qt
            // warns when a connection is removed while a handle to it is still in use.
            QSqlDatabase raw =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            ty3::sql::exec(raw, QStringLiteral("CREATE TABLE Other (x INTEGER)"));
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Snapshot of the file as the other program left it, compared again after ty3 has opened
        // and closed it.
        const QByteArray before = f.readAll();
        f.close();
        {
            QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"), path);
            // The journal mode stays "delete". The same call on ty3's own file reports "wal" in
            // twoClientsShareOneFile, so switching a foreign file's mode would be a visible
            // change.
            QCOMPARE(ty3::sql::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(),
                     QStringLiteral("delete"));
        }
        // Closed before the bytes are read again, so any pending write on close would already show
        // in the comparison.
        ty3::closeConnection(QStringLiteral("adoMain"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A refused connection to a server must name the cause and the port, leave no connection
    // behind, and keep the password out of the message.
    void unreachableServerNamesTheCause()
    {
        // Skips the slot with the driver's message when the PostgreSQL driver is missing, rather
        // than failing it.
        TY3_REQUIRE("postgres", ty3::driverAvailable(ty3::Engine::Postgres),
                    ty3::missingDriverMessage(ty3::Engine::Postgres));
        // A port that was just free: nothing listens there.
        QTcpServer probe;
        // Listening on port zero lets the system pick a free port; closing it right away leaves a
        // port where nothing is expected to listen.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        // The server is given as "host:port" text, so the port must be parsed out of it.
        ty3::ServerLogin login{QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("ty3"),
                               QStringLiteral("nobody"), QStringLiteral("secret"), false};
        try {
            ty3::openPostgres(QStringLiteral("adoMain"), login);
            QFAIL("connected to a server that is not there");
        } catch (const ty3::DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("could not connect")),
                     qPrintable(e.message()));
            // The port in the message tells the user which address was tried.
            QVERIFY2(e.message().contains(QString::number(port)), qPrintable(e.message()));
            // The password was given as plain text here, so a message built from the login would
            // reveal it.
            QVERIFY2(!e.message().contains(QStringLiteral("secret")), "the password was shown");
        }
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("adoMain")));

        // One port that is not a number and one above 65535; both must be refused with a
        // DatabaseError rather than being cut or wrapped to some other port.
        const auto bad = QStringList{QStringLiteral("host:notaport"), QStringLiteral("host:70000")};
        for (const QString& server : bad) {
            login.server = server;
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                     ty3::openPostgres(QStringLiteral("adoMain"), login));
        }
    }

    // Runs only when a PostgreSQL server is configured for the tests.
    void wrongPasswordIsRefused()
    {
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        const auto s = ty3test::pgServer();
        // Appending one character to the real password makes it wrong while every other part of
        // the login stays valid, so the refusal can only come from the password.
        ty3::ServerLogin login{s.serverText(), QStringLiteral("postgres"), s.user,
                               s.password + QStringLiteral("x"), false};
        try {
            ty3::openPostgres(QStringLiteral("adoMain"), login);
            QFAIL("a wrong password was accepted");
        } catch (const ty3::DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("password authentication failed")),
                     qPrintable(e.message()));
            // The wrong password must not appear in the message either.
            QVERIFY(!e.message().contains(login.password));
        }
    }

    // A time entered in Berlin is stored and read back as that wall-clock time, and the
    // engine's "now" is the client's local time.
    void localTimesSurvive_data() { ty3test::addEngineRows(); }
    // The summer and winter times lie on each side of the daylight-saving change, so a conversion
    // through UTC would shift them by different amounts.
    void localTimesSurvive()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const ty3::Dialect& d = TY3_Dialect();
        // The 250 ms part checks that fractions of a second survive the round trip and appear in
        // the stored text.
        const QDateTime summer(QDate(2024, 7, 1), QTime(12, 0, 0, 250));
        const QDateTime winter(QDate(2024, 1, 15), QTime(23, 30));
        ty3::sql::exec(
            db,
            QStringLiteral("INSERT INTO Journal (ID, Description, EventDate) VALUES (1, 's', ?)"),
            {d.dateTimeValue(summer)});
        ty3::sql::exec(
            db,
            QStringLiteral("INSERT INTO Journal (ID, Description, EventDate) VALUES (2, 'w', ?)"),
            {d.dateTimeValue(winter)});
        // SQL_DATE() is spliced in as the engine's own expression for the current time, so the
        // value comes from the engine and not from the client.
        ty3::sql::exec(
            db,
            QStringLiteral("INSERT INTO Journal (ID, Description, EventDate) VALUES (3, 'n', %1)")
                .arg(SQL_DATE()));
        // Read back through dateTimeFromDb, both times must equal the local values that were
        // written.
        QCOMPARE(ty3::dateTimeFromDb(ty3::sql::scalar(
                     db, QStringLiteral("SELECT EventDate FROM Journal WHERE ID=1"))),
                 summer);
        QCOMPARE(ty3::dateTimeFromDb(ty3::sql::scalar(
                     db, QStringLiteral("SELECT EventDate FROM Journal WHERE ID=2"))),
                 winter);
        // The stored text is the wall-clock time itself, whatever reads it later.
        const QString text =
            d.engine() == ty3::Engine::Postgres
                ? QStringLiteral("SELECT to_char(EventDate, 'YYYY-MM-DD HH24:MI:SS.MS') FROM "
                                 "Journal WHERE ID=1")
                : QStringLiteral("SELECT replace(EventDate, 'T', ' ') FROM Journal WHERE ID=1");
        // Had the value been converted to UTC on the way in, this text would be two hours earlier.
        QCOMPARE(ty3::sql::scalar(db, text).toString(), QStringLiteral("2024-07-01 12:00:00.250"));
        const QDateTime now = ty3::dateTimeFromDb(
            ty3::sql::scalar(db, QStringLiteral("SELECT EventDate FROM Journal WHERE ID=3")));
        // Within two minutes of the client's clock. A shift to UTC would be off by 3600 or 7200
        // seconds and fail.
        QVERIFY2(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120,
                 qPrintable(now.toString(Qt::ISODate)));
        // Day differences are fractional and signed.
        QCOMPARE(
            ty3::sql::scalar(
                db, QStringLiteral("SELECT %1 FROM Journal a, Journal b WHERE a.ID=1 AND b.ID=2")
                        .arg(d.daysBetween(QStringLiteral("a.EventDate"),
                                           QStringLiteral("b.EventDate"))))
                    .toDouble() > 167.0,
            true);
    }

    void moneyKeepsFourDecimals_data() { ty3test::addEngineRows(); }
    // A price with seven integer digits and four decimals must come back from either engine with
    // all its digits.
    void moneyKeepsFourDecimals()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // parse returns an optional-like value; it is dereferenced directly because this literal
        // is known to parse.
        const ty3::Money price = *ty3::Money::parse(QStringLiteral("1234567.8912"));
        ty3::sql::exec(
            db,
            QStringLiteral(
                "INSERT INTO Machines (ID, Description, PurchasePrice) VALUES (1, 'm', ?)"),
            {TY3_Dialect().moneyValue(price)});
        const auto back = ty3::Money::fromVariant(
            ty3::sql::scalar(db, QStringLiteral("SELECT PurchasePrice FROM Machines WHERE ID=1")));
        QVERIFY(back.has_value());
        // The values are compared as text, so any rounding of the fourth decimal, or a float
        // conversion that changed a digit, shows as a different string.
        QCOMPARE(back->toString(), price.toString());
    }

    // Nested work rolls back to its savepoint; the outer piece still commits or rolls back whole.
    void transactionsNest_data() { ty3test::addEngineRows(); }
    void transactionsNest()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // Counts rows through the same connection, so it also sees rows not yet committed by the
        // open transaction.
        auto count = [&] {
            return ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Networks")).toInt();
        };
        {
            ty3::Transaction outer(db);
            ty3::sql::exec(
                db, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (1, 'a')"));
            {
                // A Transaction opened while another is active on the same connection nests inside
                // it. Destroying it without commit undoes only its own insert.
                ty3::Transaction inner(db);
                ty3::sql::exec(
                    db, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (2, 'b')"));
            } // not committed: rolled back to the savepoint
            // Only row 1 is left, so the inner rollback did not take the outer insert with it.
            QCOMPARE(count(), 1);
            outer.commit();
        }
        // After the outer commit, row 1 is kept and row 2 stays gone.
        QCOMPARE(count(), 1);
        // The duplicate ID 1 throws before commit. Unwinding destroys t, and its rollback also
        // takes row 3 with it.
        try {
            ty3::Transaction t(db);
            ty3::sql::exec(
                db, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (3, 'c')"));
            ty3::sql::exec(
                db,
                QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (1, 'duplicate')"));
            t.commit();
            QFAIL("a duplicate key was accepted");
        } catch (const ty3::DatabaseError&) {
        }
        QCOMPARE(count(), 1);       // nothing half-written
        // Beginning and committing a new transaction proves the failed one was fully ended and did
        // not leave the connection stuck in an aborted state.
        ty3::Transaction again(db); // the connection is usable afterwards
        again.commit();
    }

    // A failure inside a piece of work that the caller caught and went on: what commit()
    // reports is what the database keeps. The server refuses the rest of such a transaction and
    // its COMMIT only rolls back, so commit() says that the work was undone; SQLite undoes only
    // the statement that failed and keeps the rest.
    void commitAfterACaughtFailureTellsTheTruth_data() { ty3test::addEngineRows(); }
    // The placeholder error is overwritten with whatever commit raised. On SQLite, failureOf
    // reports the message "<no failure>" when commit raised nothing.
    void commitAfterACaughtFailureTellsTheTruth()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        QSqlDatabase db = ty3test::freshDatabase(e);
        ty3::DatabaseError failure(QStringLiteral("<none>"));
        {
            ty3::Transaction t(db);
            ty3::sql::exec(
                db, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (1, 'a')"));
            // The duplicate key inside the transaction is classed as Other: it is caught here and
            // the work goes on.
            QCOMPARE(ty3test::failureOf([&] {
                         ty3::sql::exec(db, QStringLiteral("INSERT INTO Networks (ID, "
                                                           "Description) VALUES (1, 'twice')"));
                     }).failure(),
                     ty3::DbFailure::Other);
            // The commit's own outcome is captured inside the scope, before t is destroyed.
            failure = ty3test::failureOf([&] { t.commit(); });
        }
        const int kept =
            ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Networks")).toInt();
        // PostgreSQL refuses the rest of an aborted transaction, so commit must report WorkUndone
        // and row 1 is gone. SQLite keeps row 1 and commit succeeds.
        if (e == ty3::Engine::Postgres) {
            QCOMPARE(failure.failure(), ty3::DbFailure::WorkUndone);
            QCOMPARE(kept, 0);
        } else {
            QCOMPARE(failure.message(), QStringLiteral("<no failure>"));
            QCOMPARE(kept, 1);
        }
        // The connection works on.
        ty3::Transaction again(db);
        // The next transaction must work on either engine. The count then is kept + 1: 1 on
        // PostgreSQL and 2 on SQLite.
        ty3::sql::exec(db,
                       QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (2, 'b')"));
        again.commit();
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Networks")).toInt(),
                 kept + 1);
    }

    // A statement kept prepared on a connection gives the current rows each time with the values
    // bound, holds nothing between uses (another client's commit is seen, and this client writes
    // after it), is prepared afresh after a failure and goes with its connection.
    void keptStatementsComeAndGo_data() { ty3test::addEngineRows(); }
    // Covers kept statements: rows counted with bound values, other clients' commits,
    // re-preparation after a failure, and the effect of closing the connection.
    void keptStatementsComeAndGo()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        // One SQL text with a bound limit, so several calls reuse one kept statement with
        // different values.
        const QString above = QStringLiteral("SELECT COUNT(*) FROM Networks WHERE ID > ?");
        // The table Later does not exist yet, so preparing this first fails and later must
        // succeed.
        const QString later = QStringLiteral("SELECT COUNT(*) FROM Later");
        {
            QSqlDatabase a = ty3test::freshDatabase(e);
            // A second connection, named "other", to the same database as a, standing in for
            // another client.
            QSqlDatabase b = ty3::openCopy(QStringLiteral("other"), a);
            QCOMPARE(ty3::keptStatementRow(a, above, {0}).value(0).toInt(), 0);
            ty3::sql::exec(
                b, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (5, 'b')"));
            // Seeing b's committed row means the kept statement re-ran and did not return a cached
            // result.
            QCOMPARE(ty3::keptStatementRow(a, above, {0}).value(0).toInt(), 1);
            // Bound to 5, the row with ID 5 is not greater than 5, so the count is 0. The bound
            // value really changes the result.
            QCOMPARE(ty3::keptStatementRow(a, above, {5}).value(0).toInt(), 0);
            ty3::sql::exec(
                b, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (7, 'b')"));
            {
                // a writes after b's commit. This would block or fail if the kept statement still
                // held a read on the database.
                ty3::Transaction t(a);
                ty3::sql::exec(
                    a, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (6, 'a')"));
                t.commit();
            }
            // b sees all three rows (5, 7 and 6), so a's commit reached the shared database.
            QCOMPARE(ty3::sql::scalar(b, QStringLiteral("SELECT COUNT(*) FROM Networks")).toInt(),
                     3);

            // Preparing against the missing table throws a DatabaseError.
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, ty3::keptStatementRow(a, later));
            ty3::sql::exec(b, QStringLiteral("CREATE TABLE Later (x integer)"));
            // After b creates the table, the same text is prepared afresh and succeeds, rather
            // than repeating the earlier failure.
            QCOMPARE(ty3::keptStatementRow(a, later).value(0).toInt(), 0);
        }
        // The connections are closed only after the scope above has destroyed a and b, so no
        // handle outlives its connection.
        ty3::closeConnection(QStringLiteral("other"));
        ty3::closeConnection(QStringLiteral("adoMain"));
        // Another database under the same name: nothing of the first one's statements is used.
        QSqlDatabase fresh = ty3test::freshDatabase(e);
        // The new database has the same connection name as the first, but its kept statements are
        // built from scratch.
        QCOMPARE(ty3::keptStatementRow(fresh, above, {0}).value(0).toInt(), 0);
        // Later exists only in the first database, so a statement carried over from it would
        // wrongly succeed here.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, ty3::keptStatementRow(fresh, later));
    }

    // Two clients on one file: a client that has read a list still sees the other's commit and
    // can write after it.
    void twoClientsShareOneFile()
    {
        QSqlDatabase a = ty3test::freshDatabase(ty3::Engine::Sqlite);
        // b is opened on the file behind a, so the two connections share one SQLite file.
        QSqlDatabase b = ty3::openSqlite(QStringLiteral("other"), a.databaseName());
        ty3::sql::exec(a, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (1, 'a')"));
        // a has read a list before b writes; that earlier read must not hide b's row or block a's
        // own write.
        QCOMPARE(ty3::sql::rows(a, QStringLiteral("SELECT * FROM Networks")).size(), 1);
        ty3::sql::exec(b, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (2, 'b')"));
        QCOMPARE(ty3::sql::rows(a, QStringLiteral("SELECT * FROM Networks")).size(), 2);
        {
            ty3::Transaction t(a);
            ty3::sql::exec(
                a, QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (3, 'c')"));
            t.commit();
        }
        QCOMPARE(ty3::sql::scalar(b, QStringLiteral("SELECT COUNT(*) FROM Networks")).toInt(), 3);
        // ty3's own file runs in WAL mode, unlike the foreign file, which stays in "delete".
        QCOMPARE(ty3::sql::scalar(a, QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
    }
};

TY3_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
