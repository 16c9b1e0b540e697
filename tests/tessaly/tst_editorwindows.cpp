// The record editors of the main client as its users meet them, on both engines: each opens at a
// size where every tab and field shows, a new record that nobody touched closes without a
// question, and the close question offers Yes, No and Cancel, Cancel keeping the editor with what
// was typed.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeView>

#include <memory>

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {

/// The editors of the main client: item-type word and table.
const struct {
    const char* word;
    const char* table;
} kEditors[] = {
    {"NETWORK", "Networks"},
    {"MACHINE", "Machines"},
    {"PART", "Parts"},
    {"SOFTWARE", "Software"},
    {"MISCELLANY", "Miscellany"},
    {"ORGANISATION", "Organisations"},
    {"CONTACT", "Contacts"},
    {"TASK", "Tasks"},
    {"SERVICE", "Service"},
    {"JOURNAL", "Journal"},
};

const QStringList kTables{S("Items"),     S("Networks"),   S("Machines"),      S("Parts"),
                          S("Software"),  S("Miscellany"), S("Organisations"), S("Contacts"),
                          S("Tasks"),     S("Service"),    S("Journal"),       S("CustomFields"),
                          S("Hyperlinks")};

/// The first box of the details page a user would type into.
QLineEdit* firstBox(TfrmDlgMenu* editor)
{
    TfrmDetails* page = editor->currentPane();
    if (!page)
        return nullptr;
    for (QLineEdit* e : page->findChildren<QLineEdit*>()) {
        if (e->isVisibleTo(editor) && e->isEnabled() && !e->isReadOnly() &&
            !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
            return e;
    }
    return nullptr;
}

/// What of the shown page does not fit: scroll bars shown, boxes narrower than they need.
QStringList clipped(const QWidget* page)
{
    QStringList out;
    for (const QScrollBar* bar : page->findChildren<QScrollBar*>()) {
        if (bar->isVisible())
            out << S("scroll bar in ") + bar->parentWidget()->parentWidget()->objectName();
    }
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() ||
            !(qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)))
            continue;
        if (w->width() < w->minimumSizeHint().width())
            out << w->objectName() + S(" cut");
    }
    return out;
}

} // namespace

class TestEditorWindows : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;

    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
    }

    void checkNoUnexpectedPrompts()
    {
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

private slots:
    void initTestCase() { TY3_RegisterTessalyForms(); }

    void init()
    {
        ty3test::clearSettings();
        startWindows();
        // Leaving "Details" saves a new record without asking.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    void cleanup()
    {
        finishWindows();
        processDeletes();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    // A new record nobody touched closes without a question and leaves nothing behind, also
    // with the custom fields and links its kind starts with.
    void untouchedNewRecordClosesQuietly_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("word");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const auto& e : kEditors) {
                ty3test::newEngineRow(S(engine), qPrintable(S(engine) + u' ' + S(e.word)))
                    << S(e.word);
            }
        }
    }
    void untouchedNewRecordClosesQuietly()
    {
        QFETCH(QString, engine);
        QFETCH(QString, word);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const QString before = fixtures::dump(m_db, kTables);
        TfrmDlgMenu* editor = ty3::newItem(word, nullptr);
        QVERIFY(editor);
        QVERIFY(editor->IsNewRecord());
        QVERIFY(!editor->HasUserChanges());
        // The title band of a new individual or product says what it is before it is saved.
        if (word == QLatin1String("CONTACT") || word == QLatin1String("SOFTWARE")) {
            const auto* band = editor->currentPane()->findChild<QLabel*>(S("labDescription"));
            QVERIFY(band);
            QCOMPARE(band->text(), word == QLatin1String("CONTACT") ? S("New Individual")
                                                                    : S("New Software Product"));
        }
        QPointer<TfrmDlgMenu> alive(editor);
        editor->close();
        processDeletes();
        QVERIFY(!alive);
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        QCOMPARE(fixtures::dump(m_db, kTables), before);
    }

    // Once something is typed the close question comes, with Yes, No and Cancel: Cancel keeps
    // the editor with what was typed and writes nothing; No then closes it, writing nothing.
    void closeQuestionOffersCancel_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("word");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* word : {"NETWORK", "MACHINE", "CONTACT", "SOFTWARE"}) {
                ty3test::newEngineRow(S(engine), qPrintable(S(engine) + u' ' + S(word))) << S(word);
            }
        }
    }
    void closeQuestionOffersCancel()
    {
        QFETCH(QString, engine);
        QFETCH(QString, word);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const QString before = fixtures::dump(m_db, kTables);
        TfrmDlgMenu* editor = ty3::newItem(word, nullptr);
        QVERIFY(editor);
        QLineEdit* box = firstBox(editor);
        QVERIFY(box);
        type(box, S("Typed by hand"));
        QVERIFY(editor->HasUserChanges());
        QPointer<TfrmDlgMenu> alive(editor);

        m_prompter->answerButton(QMessageBox::Cancel);
        editor->close();
        processDeletes();
        QVERIFY(alive);
        QVERIFY(editor->isVisible());
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, S("Save changes before closing this window?"));
        QCOMPARE(m_prompter->asks().first().buttons,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box->text(), S("Typed by hand"));
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(fixtures::dump(m_db, kTables), before);

        m_prompter->answerButton(QMessageBox::No);
        editor->close();
        processDeletes();
        QVERIFY(!alive);
        QCOMPARE(m_prompter->asks().size(), 2);
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        checkNoUnexpectedPrompts();
    }

    // Opened on a record for the first time, each editor shows its whole tab bar (no scroll
    // arrows) and every page without scroll bars or cut boxes.
    void everyTabAndFieldShows_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("table");
        for (const auto& e : kEditors)
            QTest::newRow(e.word) << S(e.word) << S(e.table);
    }
    void everyTabAndFieldShows()
    {
        QFETCH(QString, word);
        QFETCH(QString, table);
        open(S("sqlite"));
        const int id = fixtures::makeRecord(m_db, word, table,
                                            S("A description long enough to be read in full"));
        if (word == QLatin1String("JOURNAL")) {
            // An entry about a record of a long name: the name does not widen the page.
            const int machine = fixtures::makeRecord(
                m_db, S("MACHINE"), S("Machines"),
                S("The drawing office's plotter workstation in the basement, ").repeated(3));
            fixtures::setColumns(m_db, S("Journal"), id, {S("ItemID")}, {machine});
        }
        QVERIFY(ty3::editItem(word, id));
        TfrmDlgMenu* editor = TfrmDlgMenu::openEditors().value(0);
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        const QRect screen = editor->screen()->availableGeometry();
        for (int t = 0; t < editor->tabMenu->count(); ++t) {
            if (!editor->tabMenu->isTabVisible(t))
                continue;
            QVERIFY(editor->selectTab(t));
            QCoreApplication::processEvents();
            const QString tab = editor->tabMenu->tabText(t);
            QVERIFY2(editor->tabMenu->sizeHint().width() <= editor->tabMenu->width(),
                     qPrintable(tab));
            QVERIFY(editor->currentPane());
            const QStringList cut = clipped(editor->currentPane());
            QVERIFY2(cut.isEmpty(), qPrintable(tab + S(": ") + cut.join(S(", "))));
            QVERIFY2(screen.contains(editor->geometry()), qPrintable(tab));
            QVERIFY2(editor->currentPane()->minimumSizeHint().width() <= screen.width() / 2,
                     qPrintable(tab));
        }
    }

#ifdef TY3_SCREENSHOTS
    // Every editor's pictures at its first-run size, tab by tab, for a look.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        for (const auto& e : kEditors) {
            TfrmDlgMenu* editor = ty3::newItem(S(e.word), nullptr);
            QVERIFY2(editor, e.word);
            QCoreApplication::processEvents();
            editor->grab().save(QDir(dir).filePath(S("new-%1-0.png").arg(S(e.word))));
            for (int t = 1; t < editor->tabMenu->count(); ++t) {
                if (!editor->tabMenu->isTabVisible(t))
                    continue;
                editor->selectTab(t);
                QCoreApplication::processEvents();
                editor->grab().save(QDir(dir).filePath(S("new-%1-%2.png").arg(S(e.word)).arg(t)));
            }
            delete editor;
            processDeletes();
        }
    }
#endif
};

TY3_TEST_MAIN(TestEditorWindows)
#include "tst_editorwindows.moc"
