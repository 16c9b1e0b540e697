// The field manager and its generic field dialogs on both engines: adding a definition to a type
// (and to every live record of it), the duplicate refused, the same name under another type
// accepted, links beside fields, renaming with its refusals, removing with and without the
// records, the grid's own delete, and nothing done on an empty list.

#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_Common.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/GridView.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/DlgFieldManager.h"
#include "tessaly/DlgGeneric.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

#include <memory>

using fixtures::S;

namespace {

struct Machines {
    int live1;
    int live2;
    int archived;
    int templ;
};

} // namespace

class TestFieldManager : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    QPointer<TfrmDlgFieldManager> m_window;

    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_refresh = std::make_unique<TdmRefresh>();
    }

    Machines seed()
    {
        Machines m{};
        m.live1 = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("PC-1"));
        m.live2 = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("PC-2"));
        m.archived =
            fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("PC-old"), false, true);
        m.templ = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Desk"), true);
        fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Jane"));
        return m;
    }

    TfrmDlgFieldManager* window(const char* type)
    {
        m_window = new TfrmDlgFieldManager;
        m_window->show();
        m_window->dxBarComboItemType->setCurrentIndex(
            m_window->dxBarComboItemType->findText(S(type)));
        return m_window;
    }

    int rowsOf(const char* table, int itemId, const QString& description)
    {
        return ty3::sql::scalar(
                   m_db,
                   S("SELECT COUNT(*) FROM %1 WHERE ItemID = ? AND Description = ?").arg(S(table)),
                   {itemId, description})
            .toInt();
    }

    int generics(const char* table, const char* type, const QString& description)
    {
        return ty3::sql::scalar(m_db,
                                S("SELECT COUNT(*) FROM %1 WHERE ItemType = ? AND Description = ?")
                                    .arg(S(table)),
                                {S(type), description})
            .toInt();
    }

    /// Triggers an action of the window that shows the new-generic dialog, filling it in.
    void addGeneric(QAction* action, const QString& description, bool toAll,
                    const std::function<void(TfrmDlgNewGeneric*)>& more = {})
    {
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgNewGeneric"), [&](QWidget* w) {
            auto* d = static_cast<TfrmDlgNewGeneric*>(w);
            d->ebDescription->setText(description);
            d->chkAddAll->setChecked(toAll);
            d->btnCreate->click();
            if (more)
                more(d);
        });
        action->trigger();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY(driver.allHandled());
    }

    QStringList shown()
    {
        QStringList out;
        ty3::DataSet* q = m_window->ShownQuery();
        for (int r = 0; r < q->recordCount(); ++r)
            out << q->valueAt(r, q->fieldIndex(S("Description"))).toString();
        out.sort();
        return out;
    }

private slots:
    void init() { startWindows(); }

    void cleanup()
    {
        finishWindows();
        delete m_window;
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    void theComboNamesEveryType()
    {
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        TfrmDlgFieldManager w;
        QCOMPARE(w.dxBarComboItemType->count(), 13);
        QCOMPARE(w.dxBarComboItemType->currentText(), S("Individuals"));
        QCOMPARE(w.ItemType(), S("CONTACT"));
        w.dxBarComboItemType->setCurrentIndex(w.dxBarComboItemType->findText(S("Software Media")));
        QCOMPARE(w.ItemType(), S("MEDIUM"));
        QCOMPARE(w.qryGenericFields->param(S("ItemType")).toString(), S("MEDIUM"));
        QCOMPARE(TfrmDlgFieldManager::ItemTypeWords().size(), 13);
        for (const QString& word : TfrmDlgFieldManager::ItemTypeWords())
            QVERIFY(!TY3_API_Common_TableFromTypeStr(word).isEmpty());
    }

    void addToAllAndDuplicates_data() { ty3test::addEngineRows(); }
    // Ticked: every live record of the type one row, the templates one, archived ones none; the
    // same name again refused with the dialog left open; under another type accepted.
    void addToAllAndDuplicates()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const Machines m = seed();
        TfrmDlgFieldManager* w = window("Machines");
        QCOMPARE(w->ItemType(), S("MACHINE"));
        QVERIFY(!w->actRename->isEnabled());

        addGeneric(w->actAddField, S("Asset 'Tag'"), true);
        for (int id : {m.live1, m.live2, m.templ})
            QCOMPARE(rowsOf("CustomFields", id, S("Asset 'Tag'")), 1);
        QCOMPARE(rowsOf("CustomFields", m.archived, S("Asset 'Tag'")), 0);
        QCOMPARE(generics("GenericFields", "MACHINE", S("Asset 'Tag'")), 1);
        QCOMPARE(shown(), QStringList{S("Asset 'Tag'")});
        QVERIFY(w->actRename->isEnabled());

        // The same name (in other letters too) is refused; the dialog stays, whichever button of
        // the message is pressed, until cancelled.
        m_prompter->answerButton(QMessageBox::Ok);
        addGeneric(w->actAddField, S("asset 'tag'"), true, [](TfrmDlgNewGeneric* d) {
            QVERIFY(d->isVisible());
            d->btnCancel->click();
        });
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().caption, S("Unable to create Custom Field"));
        QCOMPARE(m_prompter->asks().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        for (int id : {m.live1, m.live2})
            QCOMPARE(rowsOf("CustomFields", id, S("Asset 'Tag'")), 1);
        QCOMPARE(generics("GenericFields", "MACHINE", S("Asset 'Tag'")), 1);

        // A blank name is refused as well.
        m_prompter->clear();
        addGeneric(w->actAddField, S("   "), true, [](TfrmDlgNewGeneric* d) {
            QVERIFY(d->isVisible());
            d->btnCancel->click();
        });
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(ty3::sql::scalar(m_db, S("SELECT COUNT(*) FROM GenericFields")).toInt(), 1);

        // Another type takes the same name; unticked, its live records get nothing yet.
        w->dxBarComboItemType->setCurrentIndex(0);
        QCOMPARE(shown(), QStringList());
        addGeneric(w->actAddField, S("Asset 'Tag'"), false);
        QCOMPARE(generics("GenericFields", "CONTACT", S("Asset 'Tag'")), 1);
        QCOMPARE(ty3::sql::scalar(m_db, S("SELECT COUNT(*) FROM CustomFields")).toInt(), 3);
        QCOMPARE(shown(), QStringList{S("Asset 'Tag'")});
    }

    void untickedReachesTemplatesOnly_data() { ty3test::addEngineRows(); }
    void untickedReachesTemplatesOnly()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const Machines m = seed();
        TfrmDlgFieldManager* w = window("Machines");
        // Links: the tab switches the add command; the fields list is left alone.
        w->tabMenu->setCurrentIndex(1);
        QCOMPARE(w->btnAdd->defaultAction(), w->actAddLink);
        addGeneric(w->btnAdd->defaultAction(), S("Manual"), false);
        QCOMPARE(rowsOf("Hyperlinks", m.templ, S("Manual")), 1);
        for (int id : {m.live1, m.live2, m.archived})
            QCOMPARE(rowsOf("Hyperlinks", id, S("Manual")), 0);
        QCOMPARE(generics("GenericLinks", "MACHINE", S("Manual")), 1);
        QCOMPARE(generics("GenericFields", "MACHINE", S("Manual")), 0);
        QCOMPARE(shown(), QStringList{S("Manual")});
        w->tabMenu->setCurrentIndex(0);
        QCOMPARE(w->btnAdd->defaultAction(), w->actAddField);
        QCOMPARE(shown(), QStringList());
    }

    void rename_data() { ty3test::addEngineRows(); }
    // The box starts empty; blank names and names the type has are refused; a good name renames
    // the definition and the records' fields of that type only.
    void rename()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const Machines m = seed();
        TfrmDlgFieldManager* w = window("Machines");
        addGeneric(w->actAddField, S("Colour"), true);
        addGeneric(w->actAddField, S("Size"), true);
        // A field of the same name on another kind of record keeps its name.
        const int jane = ty3::sql::scalar(m_db, S("SELECT ID FROM Contacts")).toInt();
        ty3::sql::exec(m_db, S("INSERT INTO CustomFields (ItemID, Description) VALUES (?, ?)"),
                       {jane, S("Colour")});
        w->ShownQuery()->locate(S("Description"), S("Colour"));

        m_prompter->clear();
        m_prompter->answerInput(S("")).answerInput(S("  ")).answerInput(S("size")).cancelInput();
        for (int i = 0; i < 4; ++i) {
            w->actRename->trigger();
            w->ShownQuery()->locate(S("Description"), S("Colour"));
        }
        const QList<ty3::ScriptedPrompter::Ask>& asks = m_prompter->asks();
        QCOMPARE(asks.size(), 7); // three inputs refused with a message each, one cancelled
        QCOMPARE(asks.at(0).kind, ty3::ScriptedPrompter::Kind::Input);
        QCOMPARE(asks.at(0).caption, S("New Field Name"));
        QCOMPARE(asks.at(0).text, S("What would you like to rename the field?"));
        QCOMPARE(asks.at(0).initial, QString());
        for (int i : {1, 3, 5})
            QCOMPARE(asks.at(i).kind, ty3::ScriptedPrompter::Kind::Message);
        QCOMPARE(shown(), (QStringList{S("Colour"), S("Size")}));
        QCOMPARE(rowsOf("CustomFields", m.live1, S("Colour")), 1);

        m_prompter->clear();
        m_prompter->answerInput(S("Finish"));
        w->actRename->trigger();
        QCOMPARE(shown(), (QStringList{S("Finish"), S("Size")}));
        for (int id : {m.live1, m.live2, m.templ})
            QCOMPARE(rowsOf("CustomFields", id, S("Finish")), 1);
        QCOMPARE(rowsOf("CustomFields", jane, S("Colour")), 1);

        // The case of its own name may change.
        w->ShownQuery()->locate(S("Description"), S("Size"));
        m_prompter->answerInput(S("SIZE"));
        w->actRename->trigger();
        QCOMPARE(shown(), (QStringList{S("Finish"), S("SIZE")}));
        QCOMPARE(m_prompter->unexpected().size(), 0);
    }

    void remove_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("fromAll");
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s, from all", engine) << S(engine) << true;
            QTest::addRow("%s, definition only", engine) << S(engine) << false;
        }
    }
    // Ticked: gone from every record of the type, archived ones too; unticked: from the
    // templates only. The definition goes in both cases.
    void remove()
    {
        QFETCH(QString, engine);
        QFETCH(bool, fromAll);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const Machines m = seed();
        TfrmDlgFieldManager* w = window("Machines");

        // Nothing to remove: no dialog at all.
        {
            ty3test::ModalDriver driver;
            w->actRemove->trigger();
            QCoreApplication::processEvents();
            QCOMPARE(driver.handled(), 0);
            QVERIFY(driver.failures().isEmpty());
        }
        addGeneric(w->actAddField, S("Colour"), true);
        ty3::sql::exec(m_db, S("INSERT INTO CustomFields (ItemID, Description) VALUES (?, ?)"),
                       {m.archived, S("Colour")});

        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgDeleteGeneric"), [&](QWidget* d) {
            auto* dialog = static_cast<TfrmDlgDeleteGeneric*>(d);
            QCOMPARE(dialog->windowTitle(), S("Delete Custom Field"));
            QCOMPARE(dialog->labQuestion->text(),
                     S("Are you sure you wish to remove this Custom Field?"));
            QCOMPARE(dialog->GenericDescription(), S("Colour"));
            dialog->chkDeleteAll->setChecked(fromAll);
            dialog->btnOK->click();
        });
        w->actRemove->trigger();
        QVERIFY(driver.allHandled());
        QCOMPARE(generics("GenericFields", "MACHINE", S("Colour")), 0);
        QCOMPARE(shown(), QStringList());
        QCOMPARE(rowsOf("CustomFields", m.templ, S("Colour")), 0);
        for (int id : {m.live1, m.live2, m.archived})
            QCOMPARE(rowsOf("CustomFields", id, S("Colour")), fromAll ? 0 : 1);
    }

    // The new and the remove dialogs open over the field manager, wherever it stands, until the
    // user has placed them elsewhere.
    void dialogsOpenOverTheManager()
    {
        open(S("sqlite"));
        seed();
        // Never placed by the user (the tests before placed them as they opened).
        for (const char* section : {"New Generic", "Remove Generic"})
            ty3::Settings(ty3::programProfile().settingsKey()).deleteKey(S(section));
        TfrmDlgFieldManager* w = window("Machines");
        const QRect screen = w->screen()->availableGeometry();
        w->move(screen.right() - w->frameGeometry().width() - 40,
                screen.bottom() - w->frameGeometry().height() - 40);
        QCoreApplication::processEvents();
        const QPoint centre = w->frameGeometry().center();
        QVERIFY2((centre - screen.center()).manhattanLength() > 100, "the manager is off centre");
        const auto over = [&](QWidget* d) {
            const QPoint at = d->frameGeometry().center();
            QVERIFY2((at - centre).manhattanLength() <= 4,
                     qPrintable(S("%1 opens at %2,%3, the manager's centre is %4,%5")
                                    .arg(d->objectName())
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(centre.x())
                                    .arg(centre.y())));
        };
        addGeneric(w->actAddField, S("Colour"), false, [&](TfrmDlgNewGeneric* d) { over(d); });
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgDeleteGeneric"), [&](QWidget* d) {
            over(d);
            static_cast<TfrmDlgDeleteGeneric*>(d)->btnCancel->click();
        });
        w->actRemove->trigger();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY(driver.allHandled());
    }

    // The grid deletes a definition row itself, after asking; the records keep their fields.
    void gridDeleteAsksFirst()
    {
        open(S("sqlite"));
        const Machines m = seed();
        TfrmDlgFieldManager* w = window("Machines");
        addGeneric(w->actAddField, S("Colour"), true);
        QTreeView* view = w->dxDBGrid->view();
        m_prompter->answerButton(QMessageBox::Cancel);
        QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shown(), QStringList{S("Colour")});
        m_prompter->answerButton(QMessageBox::Ok);
        QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shown(), QStringList());
        QCOMPARE(generics("GenericFields", "MACHINE", S("Colour")), 0);
        QCOMPARE(rowsOf("CustomFields", m.live1, S("Colour")), 1);
        QCOMPARE(m_prompter->asks().size(), 2);
        QCOMPARE(m_prompter->asks().first().text, S("Delete record?"));
    }
};

TY3_TEST_MAIN(TestFieldManager)
#include "tst_fieldmanager.moc"
