#include "api/Connection.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QStatusBar>
#include <QTest>

#include <memory>

using ty3::DataSet;
namespace sql = ty3::sql;

namespace {

int newNetwork(const QString& description)
{
    const int id = TY3_API_Data_NewID(QStringLiteral("NETWORK"));
    sql::exec(ty3::mainConnection(),
              QStringLiteral("INSERT INTO Networks (ID, Description) VALUES (?, ?)"),
              {id, description});
    return id;
}

std::unique_ptr<DataSet> networks(const QString& name)
{
    auto ds = std::make_unique<DataSet>(name, nullptr);
    ds->setSql(QStringLiteral("Select * From Networks Order By Description"));
    ds->open();
    return ds;
}

} // namespace

class TestDataRefresh : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TdmRefresh> m_bus;
    QList<int> m_ids;

    void start(const QString& engine)
    {
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_bus = std::make_unique<TdmRefresh>();
        m_ids = {newNetwork(QStringLiteral("Alpha")), newNetwork(QStringLiteral("Bravo")),
                 newNetwork(QStringLiteral("Charlie"))};
    }

private slots:
    void cleanup()
    {
        m_bus.reset();
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // A post re-queries every listener of every speaker the posting data set is registered with,
    // its own handler first and then the speakers in the order of registration; each listener
    // keeps its row by ID, or falls back to its first row when that row is gone.
    void postRefreshesListenersInOrder_data() { ty3test::addEngineRows(); }
    void postRefreshesListenersInOrder()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        QVERIFY(dmRefresh == m_bus.get());
        auto writer = networks(QStringLiteral("writer"));
        auto onMachines = networks(QStringLiteral("onMachines"));
        auto onIndividuals = networks(QStringLiteral("onIndividuals"));
        QStringList log;
        writer->hooks().afterPost = [&](DataSet&) { log << QStringLiteral("own"); };
        onMachines->hooks().afterOpen = [&](DataSet&) { log << QStringLiteral("machines"); };
        onIndividuals->hooks().afterOpen = [&](DataSet&) { log << QStringLiteral("individuals"); };

        dmRefresh->Networks()->AddListener(writer.get());
        dmRefresh->Machines()->AddListener(writer.get());
        dmRefresh->Machines()->AddListener(onMachines.get());
        dmRefresh->Individuals()->AddListener(onIndividuals.get());
        dmRefresh->Individuals()->AddListener(writer.get());

        QVERIFY(onMachines->locate(QStringLiteral("ID"), m_ids[2]));
        QVERIFY(onIndividuals->locate(QStringLiteral("ID"), m_ids[1]));
        sql::exec(ty3::mainConnection(), QStringLiteral("DELETE FROM Networks WHERE ID=?"),
                  {m_ids[1]});
        writer->edit();
        writer->setValue(QStringLiteral("Description"), QStringLiteral("Aardvark"));
        writer->post();

        // Networks has no other listener; then Machines, then Individuals.
        QCOMPARE(log, QStringList({"own", "machines", "individuals"}));
        QCOMPARE(onMachines->value(QStringLiteral("ID")).toInt(), m_ids[2]);
        QCOMPARE(onMachines->recordCount(), 2);
        QCOMPARE(onIndividuals->currentRow(), 0); // its row is gone
        QCOMPARE(onIndividuals->value(QStringLiteral("Description")).toString(),
                 QStringLiteral("Aardvark"));
        QCOMPARE(writer->value(QStringLiteral("ID")).toInt(), m_ids[0]);

        // Removing in the reverse order gives every data set its own handlers back.
        dmRefresh->Individuals()->RemoveListener(writer.get());
        dmRefresh->Individuals()->RemoveListener(onIndividuals.get());
        dmRefresh->Machines()->RemoveListener(onMachines.get());
        dmRefresh->Machines()->RemoveListener(writer.get());
        dmRefresh->Networks()->RemoveListener(writer.get());
        log.clear();
        writer->setValue(QStringLiteral("Description"), QStringLiteral("Alpha"));
        writer->post();
        QCOMPARE(log, QStringList{QStringLiteral("own")});
    }

    // A listener being edited keeps the edit and is queued; the cancel catches up (and still runs
    // the data set's own after-cancel handler); a post re-queries it through its speaker.
    void editingListenerIsQueued_data() { ty3test::addEngineRows(); }
    void editingListenerIsQueued()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        auto editor = networks(QStringLiteral("editor"));
        int ownCancels = 0;
        editor->hooks().afterCancel = [&](DataSet&) { ++ownCancels; };
        int calcs = 0;
        editor->hooks().onCalcFields = [&](DataSet&) { ++calcs; };
        TRefreshSpeaker& speaker = dmRefresh->FrsNetworks;
        speaker.AddListener(editor.get());
        speaker.AddListener(editor.get()); // twice: one listener
        QCOMPARE(speaker.Count(), 1);
        speaker.RemoveListener(nullptr);
        auto stranger = networks(QStringLiteral("stranger"));
        speaker.RemoveListener(stranger.get()); // never registered: nothing happens
        QCOMPARE(speaker.Count(), 1);
        QCOMPARE(speaker.ListenerIndex(editor.get()), 0);
        QCOMPARE(speaker.ListenerIndex(stranger.get()), -1);

        editor->edit();
        editor->setValue(QStringLiteral("Notes"), QStringLiteral("typing"));
        newNetwork(QStringLiteral("Delta"));
        calcs = 0;
        speaker.Refresh();
        QVERIFY(speaker[0]->Queued());
        QCOMPARE(calcs, 1);
        QCOMPARE(editor->state(), DataSet::State::Edit);
        QCOMPARE(editor->value(QStringLiteral("Notes")).toString(), QStringLiteral("typing"));
        QCOMPARE(editor->recordCount(), 3);

        editor->cancel();
        QCOMPARE(ownCancels, 1);
        QCOMPARE(editor->recordCount(), 4); // caught up
        QVERIFY(!speaker[0]->Queued());
        editor->edit();
        editor->cancel(); // nothing queued: no re-query, own handler still runs
        QCOMPARE(ownCancels, 2);

        // A post re-queries it through its speaker.
        editor->edit();
        newNetwork(QStringLiteral("Echo"));
        speaker.Refresh();
        editor->setValue(QStringLiteral("Notes"), QStringLiteral("kept"));
        editor->post();
        QCOMPARE(editor->recordCount(), 5);
        QCOMPARE(sql::scalar(ty3::mainConnection(),
                             QStringLiteral("SELECT Notes FROM Networks WHERE ID=?"), {m_ids[0]})
                     .toString(),
                 QStringLiteral("kept"));
    }

    // The single-data-set refresh: opens a closed one, keeps the rows of one whose query fails,
    // and never throws.
    void refreshOneDataSet_data() { ty3test::addEngineRows(); }
    void refreshOneDataSet()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        DataSet closed(QStringLiteral("closed"), nullptr);
        closed.setSql(QStringLiteral("Select * From Networks"));
        QVERIFY(TY3_API_DataRefresh_Refresh(&closed));
        QVERIFY(closed.isOpen());
        QCOMPARE(closed.recordCount(), 3);

        // The query fails on its next run: the list keeps its rows and its row.
        const QSqlDatabase db = ty3::mainConnection();
        sql::exec(db, QStringLiteral("CREATE TABLE Scratch (ID integer, Description text)"));
        sql::exec(db, QStringLiteral("INSERT INTO Scratch VALUES (1, 'one'), (2, 'two')"));
        DataSet failing(QStringLiteral("failing"), nullptr);
        failing.setSql(QStringLiteral("Select * From Scratch Order By ID"));
        failing.open();
        failing.moveTo(1);
        sql::exec(db, QStringLiteral("DROP TABLE Scratch"));
        QVERIFY(TY3_API_DataRefresh_Refresh(&failing));
        QVERIFY(failing.isOpen());
        QCOMPARE(failing.recordCount(), 2);
        QCOMPARE(failing.value(QStringLiteral("ID")).toInt(), 2);
        QVERIFY(!failing.controlsDisabled());
    }

    // The timer: off for an interval of 0 or less and when disabled; 60 s is 60,000 ms; one
    // firing re-queries every listener once (the alarm list excepted), shows the status text
    // while it works and leaves the speakers' registrations and queued flags as they were.
    void timer_data() { ty3test::addEngineRows(); }
    void timer()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        start(engine);
        QTimer* t = dmRefresh->tmRefresh();
        QVERIFY(!t->isActive());
        dmRefresh->SetRefreshOptions(true, 60);
        QVERIFY(t->isActive());
        QCOMPARE(t->interval(), 60000);
        dmRefresh->SetRefreshOptions(false, 60);
        QVERIFY(!t->isActive());
        dmRefresh->SetRefreshOptions(true, 0);
        QVERIFY(!t->isActive());
        dmRefresh->SetRefreshOptions(true, -5);
        QVERIFY(!t->isActive());

        QStatusBar bar;
        dmRefresh->SetStatusBar(&bar);
        auto shared = networks(QStringLiteral("shared"));
        auto alarms = networks(QStringLiteral("alarms"));
        auto editing = networks(QStringLiteral("editing"));
        QStringList seen;
        int sharedOpens = 0;
        int alarmOpens = 0;
        shared->hooks().afterOpen = [&](DataSet&) {
            ++sharedOpens;
            seen << bar.currentMessage();
        };
        alarms->hooks().afterOpen = [&](DataSet&) { ++alarmOpens; };
        dmRefresh->FrsMachines.AddListener(shared.get());
        dmRefresh->FrsParts.AddListener(shared.get());
        dmRefresh->FrsLinks.AddListener(shared.get());
        dmRefresh->FrsAlarms.AddListener(alarms.get());
        dmRefresh->FrsNetworks.AddListener(editing.get());
        editing->edit();
        dmRefresh->FrsNetworks.Refresh();
        QVERIFY(dmRefresh->FrsNetworks[0]->Queued());

        dmRefresh->SetRefreshOptions(true, 60);
        dmRefresh->tmRefreshTimer();
        QCOMPARE(sharedOpens, 1);
        QCOMPARE(alarmOpens, 0);
        QCOMPARE(seen, QStringList{QStringLiteral("Auto refreshing database...")});
        QVERIFY(bar.currentMessage().isEmpty());
        QVERIFY(t->isActive());
        QCOMPARE(dmRefresh->FrsMachines.Count(), 1);
        QCOMPARE(dmRefresh->FrsLinks.Count(), 1);
        QVERIFY(dmRefresh->FrsNetworks[0]->Queued());
        // The handlers are the speakers' again: a post refreshes through the real speakers.
        sharedOpens = 0;
        shared->edit();
        shared->setValue(QStringLiteral("Notes"), QStringLiteral("x"));
        shared->post();
        QCOMPARE(sharedOpens, 3); // Machines, Parts and Links each re-query it

        // A status bar that is gone is not written to.
        {
            QStatusBar gone;
            dmRefresh->SetStatusBar(&gone);
        }
        dmRefresh->tmRefreshTimer();
        editing->cancel();
    }

    // Freeing the bus first puts the data sets' own handlers back.
    void busFreedFirst()
    {
        ty3test::freshDatabase(ty3::Engine::Sqlite);
        newNetwork(QStringLiteral("Alpha"));
        auto ds = networks(QStringLiteral("ds"));
        int own = 0;
        ds->hooks().afterPost = [&](DataSet&) { ++own; };
        {
            TdmRefresh bus;
            bus.FrsNetworks.AddListener(ds.get());
            bus.FrsMachines.AddListener(ds.get());
        }
        QVERIFY(dmRefresh == nullptr);
        ds->setValue(QStringLiteral("Notes"), QStringLiteral("n"));
        ds->post();
        QCOMPARE(own, 1);
    }
};

TY3_TEST_MAIN(TestDataRefresh)
#include "tst_datarefresh.moc"
