// Opening the database when the engine's driver is not installed. A process of its own: the SQL
// drivers are hidden from it before any is loaded.
#include "api/Connection.h"
#include "api/TdmAPI.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTest>

// Checks that building TdmAPI when the settings name an engine whose Qt SQL driver cannot be found
// leaves it unconnected and reports the problem through one prompt. initTestCase points plugin
// lookup at an empty directory, so neither engine's driver can load. Each data row writes the
// engine type and a nonexistent location to the settings. The test then checks the prompt text,
// that no settings key was added and that no Qt connection was registered.
class TestTdmAPINoDriver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString empty = ty3test::tempRoot() + QStringLiteral("/no-plugins");
        QVERIFY(QDir().mkpath(empty));
        QCoreApplication::setLibraryPaths({empty});
        // If either driver is still found, the whole run stops here, since every later check would
        // be testing a real driver.
        QVERIFY2(!ty3::driverAvailable(ty3::Engine::Sqlite) &&
                     !ty3::driverAvailable(ty3::Engine::Postgres),
                 "the SQL drivers could not be hidden from this process");
    }

    // The driver of the engine the settings name is missing: the message names it and its
    // package, and nothing is asked, opened or written.
    void missingDriverIsReported_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("package");
        // Each row pairs a settings type with the driver name and package the message must
        // mention.
        QTest::newRow("file") << "Access"
                              << "(QSQLITE)"
                              << "libqt6sql6-sqlite";
        QTest::newRow("server") << "SQL"
                                << "(QPSQL)"
                                << "libqt6sql6-psql";
    }
    void missingDriverIsReported()
    {
        QFETCH(QString, type);
        QFETCH(QString, driver);
        QFETCH(QString, package);
        {
            ty3::Settings reg;
            reg.writeString(QStringLiteral("Database Type"), type);
            reg.writeString(QStringLiteral("Database Location"), QStringLiteral("/nowhere.mdb"));
            reg.sync();
        }
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        TY3_SetCurrentProgram(TY3_Program::Moldwell);

        // Construction alone runs the driver check; no separate open call is made.
        TdmAPI api;
        QVERIFY(!api.Connected());
        // Exactly one ask means the report is shown and nothing else is asked.
        QCOMPARE(prompter.asks().size(), 1);
        const QString text = prompter.asks().at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("Moldwell has detected that you do not have ")),
                 qPrintable(text));
        QVERIFY2(text.contains(driver) && text.contains(package), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral(
            "is an operating system component that is required for this software to function "
            "properly.")));
        // The absent key and the empty connection list show nothing was written or opened.
        QVERIFY(!ty3::Settings().valueExists(QStringLiteral("Integrated Seurity")));
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }
};

TY3_TEST_MAIN(TestTdmAPINoDriver)
#include "tst_tdmapi_nodriver.moc"
