// A report's detail table follows its master row: the same rows, in the order they were made,
// whether each master row asks the database (a short master) or the whole table is read once
// (a long one); read again after it was closed; on both engines.
#include "Inventory.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSource.h"
#include "reports/DetailTable.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QMap>
#include <QTest>

using ty3::DataSet;
using ty3::DataSource;
using ty3::reports::DetailTable;

class TestDetailTable : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    void followsTheMaster_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("machines");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (int machines : {DetailTable::kRowsReadOneByOne, 40}) {
                ty3test::newEngineRow(
                    QString::fromLatin1(engine),
                    qPrintable(
                        QStringLiteral("%1 %2 machines").arg(QLatin1String(engine)).arg(machines)))
                    << machines;
            }
        }
    }
    void followsTheMaster()
    {
        QFETCH(QString, engine);
        QFETCH(int, machines);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // Machine i has i % 4 logs; the logs of the machines interleave, and some name none.
        QMap<int, QList<int>> logs;
        QList<int> ids;
        for (int i = 0; i < machines; ++i)
            ids.append(
                reporttest::record(db, "MACHINE", "Machines", QStringLiteral("Machine %1").arg(i)));
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < machines; ++i) {
                if (round < i % 4)
                    logs[ids.at(i)].append(reporttest::record(
                        db, "SERVICE", "Service", QStringLiteral("Log %1.%2").arg(i).arg(round),
                        {{QStringLiteral("MachineID"), ids.at(i)}}));
            }
        }
        reporttest::record(db, "SERVICE", "Service", QStringLiteral("No machine"));

        DataSet master(QStringLiteral("qryMain"), nullptr);
        master.setSql(QStringLiteral("Select * From Machines Order By ID"));
        DataSource source(QStringLiteral("srcMain"), &master, nullptr);
        DetailTable detail(QStringLiteral("tblServicing"), QStringLiteral("ServiceDetails"),
                           QStringLiteral("MachineID"), QStringLiteral("*"), nullptr);
        detail.setDatabase(db);
        detail.setMasterSource(&source);
        master.open();
        detail.open();

        const auto check = [&] {
            int seen = 0;
            for (master.first(); !master.eof(); master.next()) {
                const int machine = master.value(QStringLiteral("ID")).toInt();
                QList<int> got;
                for (detail.first(); !detail.eof(); detail.next()) {
                    got.append(detail.value(QStringLiteral("ID")).toInt());
                    QCOMPARE(detail.value(QStringLiteral("Machine")).toString(),
                             master.value(QStringLiteral("Description")).toString());
                }
                QCOMPARE(got, logs.value(machine));
                ++seen;
            }
            QCOMPARE(seen, machines);
        };
        check();

        // A log written meanwhile shows once the detail is opened again.
        logs[ids.at(0)].append(reporttest::record(db, "SERVICE", "Service", QStringLiteral("Late"),
                                                  {{QStringLiteral("MachineID"), ids.at(0)}}));
        detail.close();
        detail.open();
        check();
    }
};

TY3_TEST_MAIN(TestDetailTable)
#include "tst_detailtable.moc"
