/*
 * Tests TY3_API_Data_NewID on each engine. Over ten thousand calls the IDs must rise strictly and
 * never repeat, and each call must add one Items row whose ItemType is the word it was given. The
 * word must reach the database as a bound value. On a database that refuses writes, the call must
 * end in a DatabaseError whose message names the word and mentions reading. cleanup() closes
 * "adoMain" and clears the connection globals after every data row.
 */
#include "api/Connection.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QSet>
#include <QTest>

class TestNewID : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    void tenThousandDistinctIds_data() { ty3test::addEngineRows(); }
    void tenThousandDistinctIds()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QStringList words{QStringLiteral("MACHINE"), QStringLiteral("PART"),
                                QStringLiteral("SOFTWARE_PACKAGE")};
        QSet<int> ids;
        int previous = 0;
        // The words cycle by i % 3. The last call, i = 9999, gives 9999 % 3 = 0, so the last ID
        // belongs to "MACHINE".
        for (int i = 0; i < 10000; ++i) {
            const int id = TY3_API_Data_NewID(words[i % words.size()]);
            // Each ID must exceed the one before it, which also rules out any repeat within the
            // run.
            QVERIFY2(id > previous,
                     qPrintable(QStringLiteral("ID %1 after %2").arg(id).arg(previous)));
            previous = id;
            ids.insert(id);
        }
        QCOMPARE(ids.size(), 10000);
        // Each call must register exactly one Items row.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Items")).toInt(), 10000);
        // Each ID is registered under the word it was taken for.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT ItemType FROM Items WHERE ID=?"),
                                  {previous})
                     .toString(),
                 words[9999 % words.size()]);
    }

    // The word is bound, not pasted: a quote in it cannot change the statement.
    void wordIsBound_data() { ty3test::addEngineRows(); }
    void wordIsBound()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // The word contains a quote, a closing parenthesis and a statement separator. It comes
        // back unchanged only if it was bound as a value rather than pasted into the SQL.
        const QString word = QStringLiteral("X'); DELETE--");
        const int id = TY3_API_Data_NewID(word);
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT ItemType FROM Items WHERE ID=?"), {id})
                     .toString(),
                 word);
    }

    // A database that refuses every insert ends in a clear error, not an endless retry.
    void readOnlyDatabaseFails_data() { ty3test::addEngineRows(); }
    void readOnlyDatabaseFails()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ty3::Engine e = ty3test::engineFromName(engine);
        QSqlDatabase db = ty3test::freshDatabase(e);
        // On SQLite, the file is reopened under the same connection name with the third argument
        // set to true, and this test relies on that setting to make writes fail. On other engines,
        // the session is switched to read-only transactions.
        if (e == ty3::Engine::Sqlite) {
            const QString file = db.databaseName();
            // The local handle is released first, so no copy of the old connection is held when
            // its name is reused.
            db = QSqlDatabase();
            ty3::openSqlite(QStringLiteral("adoMain"), file, true);
        } else {
            ty3::sql::exec(db,
                           QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        }
        // Reaching QFAIL means an ID was handed out. Otherwise, the error message must carry the
        // word and the word "read" in any case.
        try {
            TY3_API_Data_NewID(QStringLiteral("MACHINE"));
            QFAIL("a new ID was handed out by a read-only database");
        } catch (const ty3::DatabaseError& err) {
            QVERIFY2(err.message().contains(QStringLiteral("MACHINE")), qPrintable(err.message()));
            QVERIFY2(err.message().contains(QStringLiteral("read"), Qt::CaseInsensitive),
                     qPrintable(err.message()));
        }
    }
};

TY3_TEST_MAIN(TestNewID)
#include "tst_newid.moc"
