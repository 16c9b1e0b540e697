// An editor whose save meets a server that went away: the user's entries stay unsaved in the
// editor, never taken for saved, and are saved once the program is connected again.
#include "api/ConnectionWatch.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/DetailsTemplate.h"
#include "common/DlgMenuTemplate.h"
#include "platform/data/Sql.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/FieldBinder.h"
#include "support/FormInput.h"
#include "support/OwnPgServer.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {

const QString kMain = S("adoMain");
const QString kCheck = S("check");

class SamplePage : public TfrmDetails {
public:
    SamplePage()
    {
        setObjectName(S("frmDetails_Sample"));
        auto* description = new QLineEdit;
        description->setObjectName(S("edtDescription"));
        addItem(S("Description"), description);
        binder->text(description, S("Description"));
    }
};

/// A network editor that declares only what differs from the base.
class TfrmDlgMenu_Sample : public TfrmDlgMenu {
public:
    TfrmDlgMenu_Sample() : TfrmDlgMenu(S("Networks"), S("NETWORK"))
    {
        setObjectName(S("frmDlgMenu_Sample"));
        setToolbarKey(S("Sample"));
        setPlacementSection(S("Edit Sample"));
        FormCreate();
    }

protected:
    TRefreshSpeaker* Speaker() const override { return dmRefresh->Networks(); }
    TfrmDetails* CreatePane(const QString& caption) override
    {
        if (caption != QLatin1String("Details"))
            return nullptr;
        auto* page = new SamplePage;
        page->SetDataSource(qryItem);
        return page;
    }
    bool DeleteItem(int AID) override { return TY3_API_Networks_Delete(AID, true); }
};

QLineEdit* descriptionBox(QWidget* form)
{
    for (QLineEdit* e : form->findChildren<QLineEdit*>(S("edtDescription"))) {
        if (e->isVisibleTo(form))
            return e;
    }
    return nullptr;
}

} // namespace

class TestSaveLost : public QObject {
    Q_OBJECT

    std::unique_ptr<ty3test::OwnPgServer> m_own;
    int m_databases = 0;

private slots:
    void initTestCase()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        QString why;
        m_own = std::make_unique<ty3test::OwnPgServer>();
        if (!m_own->start(&why))
            QFAIL(qPrintable(why));
    }

    void cleanup()
    {
        for (TfrmDlgMenu* e : TfrmDlgMenu::openEditors())
            delete e;
        processDeletes();
        TConnectionWatch::instance().unwatch();
        ty3::closeConnection(kCheck);
        ty3::closeConnection(kMain);
    }

    void cleanupTestCase() { m_own.reset(); }

    // The server stops while the editor saves (before the record is written, or when
    // everything but the commit is done): the save fails, the editor keeps every entry as
    // unsaved, and once the server is back and the program connected again, Save writes them.
    void serverStoppedDuringSave_data()
    {
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<bool>("beforeCommit");
        QTest::newRow("existing record, stopped before it is written") << false << false;
        QTest::newRow("existing record, stopped before the commit") << false << true;
        QTest::newRow("new record, stopped before the commit") << true << true;
    }
    void serverStoppedDuringSave()
    {
        QFETCH(bool, newRecord);
        QFETCH(bool, beforeCommit);
        const QString name = S("savelost_%1").arg(++m_databases);
        const QSqlDatabase db = m_own->freshDatabase(kMain, name);
        TdmRefresh refresh;
        ty3::ScriptedPrompter prompter;
        ty3::ScopedPrompter scoped(prompter);
        const ty3test::FailOnUnanswered answered(prompter);
        int asked = 0;
        // The user is asked to connect again and, for now, cancels.
        TConnectionWatch::instance().watch(kMain, [&asked](TConnectionWatch&) {
            ++asked;
            return false;
        });

        int id = 0;
        auto* editor = new TfrmDlgMenu_Sample;
        if (newRecord) {
            editor->NewItem(nullptr);
        } else {
            id = fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("Old name"));
            ty3::sql::exec(
                db, S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                {id, S("Speed"), S("10 Mbit")});
            QVERIFY(editor->EditItem(id));
            editor->qryCustom->first();
            editor->qryCustom->setValue(S("Value"), S("100 Mbit"));
        }
        type(descriptionBox(editor), S("New name"));

        // The server goes away in the middle of the save.
        ty3::DataSet::Handler& hook =
            beforeCommit ? editor->qryItem->hooks().afterPost : editor->qryItem->hooks().beforePost;
        const ty3::DataSet::Handler previous = hook;
        bool stopped = false;
        hook = [&, previous](ty3::DataSet& ds) {
            if (previous)
                previous(ds);
            if (!stopped)
                stopped = m_own->stop();
        };
        QPointer<TfrmDlgMenu> alive(editor);
        editor->actSaveAndClose->trigger();
        QVERIFY(stopped);
        QVERIFY(alive && editor->isVisible());
        QTRY_COMPARE(asked, 1);
        // Told once, by the watch: no error box of its own.
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
        // Every entry is still there, and still unsaved.
        QVERIFY(editor->HasPendingChanges());
        QVERIFY(editor->qryItem->isEditing());
        QCOMPARE(editor->qryItem->value(S("Description")).toString(), S("New name"));
        QCOMPARE(descriptionBox(editor)->text(), S("New name"));
        if (!newRecord) {
            QVERIFY(editor->qryCustom->isEditing());
            QCOMPARE(editor->qryCustom->value(S("Value")).toString(), S("100 Mbit"));
        }

        // Back: connected again, and the retry of the save writes everything once.
        QVERIFY(m_own->startAgain());
        QVERIFY(TConnectionWatch::instance().reconnect());
        hook = previous;
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY2(!alive, qPrintable(prompter.describe()));

        const QSqlDatabase check = ty3::openPostgres(
            kCheck, {m_own->serverText(), name, m_own->user(), m_own->password(), false});
        QCOMPARE(ty3::sql::scalar(check, S("SELECT COUNT(*) FROM Networks")).toInt(), 1);
        QCOMPARE(ty3::sql::scalar(check, S("SELECT Description FROM Networks")).toString(),
                 S("New name"));
        if (!newRecord) {
            QCOMPARE(
                ty3::sql::scalar(check, S("SELECT Value FROM CustomFields WHERE ItemID = ?"), {id})
                    .toString(),
                S("100 Mbit"));
        } else {
            // One Items row: the one of the save that was undone went with it.
            QCOMPARE(ty3::sql::scalar(check, S("SELECT COUNT(*) FROM Items")).toInt(), 1);
        }
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
    }
};

TY3_TEST_MAIN(TestSaveLost)
#include "tst_savelost.moc"
