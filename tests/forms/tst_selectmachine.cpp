// The machine picker on both engines: which machines it offers, in which order, and what OK and
// Cancel give back.

#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/dialogs/DlgSelectMachine.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/widgets/LookupCombo.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using fixtures::S;

namespace {

struct Seen {
    QStringList texts;
    bool okEnabled = false;
    QString prompt;
};

/// Reads what the picker offers, optionally switches the order, then presses OK or Cancel.
ty3test::ModalDriver::Step look(Seen* seen, const char* radio, bool ok)
{
    return [=](QWidget* w) {
        auto* dlg = static_cast<TfrmDlgSelectMachine*>(w);
        if (radio)
            dlg->findChild<QRadioButton*>(S(radio))->click();
        for (int i = 0; i < dlg->cboMachine->count(); ++i)
            seen->texts << dlg->cboMachine->itemText(i);
        seen->okEnabled = dlg->btnOK->isEnabled();
        seen->prompt = dlg->labPrompt->text();
        (ok ? dlg->btnOK : dlg->btnCancel)->click();
    };
}

} // namespace

class TestSelectMachine : public QObject {
    Q_OBJECT

    QSqlDatabase m_db;

    int machine(const char* description, const char* name, bool isTemplate = false,
                bool archived = false)
    {
        const int id = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S(description),
                                            isTemplate, archived);
        fixtures::setColumns(m_db, S("Machines"), id, {S("Name")}, {S(name)});
        return id;
    }

    std::unique_ptr<TMachine> run(const QString& exclusions, Seen* seen, const char* radio, bool ok)
    {
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgSelectMachine"), look(seen, radio, ok));
        auto result = TY3_SelectMachine_Select(S("Pick one."), exclusions);
        [&] {
            QCOMPARE(driver.handled(), 1);
            QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        }();
        return result;
    }

private slots:
    void offersLiveMachines_data() { ty3test::addEngineRows(); }
    void offersLiveMachines()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const int b = machine("Bravo", "zulu");
        const int a = machine("alpha", "yankee");
        const int c = machine("Charlie", "xray");
        fixtures::setColumns(m_db, S("Machines"), c, {S("AttachmentID")}, {a});
        machine("Template box", "t", true);
        machine("Archived box", "r", false, true);

        // No exclusions: every live machine, peripherals included, by description.
        Seen all;
        auto first = run(QString(), &all, nullptr, true);
        QCOMPARE(all.texts, (QStringList{S("alpha"), S("Bravo"), S("Charlie")}));
        QCOMPARE(all.prompt, S("Pick one."));
        // OK without choosing takes the first in the order shown.
        QVERIFY(first);
        QCOMPARE(first->FId, ty3::Value<int>(a));
        QCOMPARE(first->FPeripherals.Count(), 1);

        // Two IDs excluded; the names order the list when "Name" is chosen.
        Seen some;
        auto chosen = run(QString::number(a) + u',' + QString::number(c), &some, "radName", true);
        QCOMPARE(some.texts, QStringList{S("zulu")});
        QVERIFY(chosen);
        QCOMPARE(chosen->FId, ty3::Value<int>(b));

        // By ID, with a stray trailing comma tolerated.
        Seen byId;
        QVERIFY(!run(QString::number(b) + u',', &byId, "radID", false));
        QStringList expected{QString::number(a), QString::number(c)};
        std::sort(expected.begin(), expected.end(),
                  [](const QString& x, const QString& y) { return x.toInt() < y.toInt(); });
        QCOMPARE(byId.texts, expected);

        // Nothing left to offer: OK is disabled, Cancel gives nothing.
        Seen none;
        QVERIFY(!run(QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c), &none, nullptr, false));
        QVERIFY(none.texts.isEmpty());
        QVERIFY(!none.okEnabled);
        QVERIFY(all.okEnabled);
    }

    void cleanup() { m_db = QSqlDatabase(); }

    void refusesTextThatIsNoID()
    {
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        TfrmDlgSelectMachine dlg;
        dlg.setIDExclusions(S("1) or (1=1"));
        QVERIFY_THROWS_EXCEPTION(ty3::Error, dlg.PrepareQuery());
        QVERIFY_THROWS_EXCEPTION(ty3::Error, dlg.SetOrderQueryBy(S("ID; DROP TABLE Machines")));
    }
};

TY3_TEST_MAIN(TestSelectMachine)
#include "tst_selectmachine.moc"
