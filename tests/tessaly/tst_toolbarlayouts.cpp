// Tool-bar layouts: on every bar whose layout the user keeps, a button taken off the bar from the
// bar's own menu stays off when the window is closed and made anew, under the bar's own settings
// key; ticked again, it comes back, and the choice is kept too. A command whose button is off the
// bar keeps its shortcut in the window. On the main window's bar the user's choice lives through
// area changes, and each area still hides the buttons it has no use for.

#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/DetailsTemplate.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/ToolBarLayout.h"
#include "support/BarInput.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/DlgAlarms.h"
#include "tessaly/DlgFieldManager.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include <memory>

using fixtures::S;

namespace {

const QString kRoot = S("\\Software\\Corvane\\Tessaly 3");

enum class Window { Editor, Alarms, FieldManager, Page };

using ty3test::onBar;
using ty3test::seen;

/// The bar of a window or page, found by the key it keeps its layout under.
ty3::ToolBarLayout* layoutUnder(QWidget* w, const QString& key)
{
    for (ty3::ToolBarLayout* l : w->findChildren<ty3::ToolBarLayout*>()) {
        if (l->settingsKey() == key)
            return l;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Window)

class TestToolBarLayouts : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;

    QWidget* open(Window kind, const QString& what)
    {
        switch (kind) {
        case Window::Editor: {
            TfrmDlgMenu* editor = ty3::newItem(what, nullptr);
            return editor;
        }
        case Window::Alarms: {
            auto* w = new TfrmDlgAlarms;
            w->show();
            return w;
        }
        case Window::FieldManager: {
            auto* w = new TfrmDlgFieldManager;
            w->show();
            return w;
        }
        case Window::Page: {
            TfrmDetails* page = ty3::createPage(what);
            page->show();
            return page;
        }
        }
        return nullptr;
    }

    void closeWindow(QWidget* w)
    {
        QPointer<QWidget> gone(w);
        // A new record never typed into: not kept.
        if (qobject_cast<TfrmDlgMenu*>(w))
            m_prompter->answerButton(QMessageBox::No);
        w->close();
        ty3test::processDeletes();
        delete gone.data();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterTessalyForms();
        ty3test::freshDatabase(ty3::Engine::Sqlite);
        startWindows();
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
    }

    void cleanupTestCase()
    {
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
    }

    void cleanup() { finishWindows(); }

    void layoutIsBackAfterReopening_data()
    {
        QTest::addColumn<Window>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        const struct {
            const char* word;
            const char* key;
        } editors[] = {
            {"NETWORK", "Networks"},
            {"MACHINE", "Machines"},
            {"NETWORK_INSTALL", "Network Installs"},
            {"SOFTWARE_INSTALL", "Software Installs"},
            {"PART", "Parts"},
            {"SOFTWARE", "Software"},
            {"MEDIUM", "Media"},
            {"MISCELLANY", "Miscellany"},
            {"ORGANISATION", "Organizations"},
            {"CONTACT", "Individuals"},
            {"TASK", "Tasks"},
            {"SERVICE", "Servicing"},
            {"JOURNAL", "Journal"},
        };
        for (const auto& e : editors) {
            QTest::addRow("editor %s", e.word)
                << Window::Editor << S(e.word) << kRoot + S("\\Dialogs\\") + S(e.key)
                << S("actSaveAndNew");
        }
        QTest::newRow("alarm list") << Window::Alarms << QString() << kRoot + S("\\Common\\Alarms")
                                    << S("dxBarDBNavRefresh");
        QTest::newRow("field manager") << Window::FieldManager << QString()
                                       << kRoot + S("\\Dialogs\\Field Manager") << S("actRename");
        QTest::newRow("field manager, its type box")
            << Window::FieldManager << QString() << kRoot + S("\\Dialogs\\Field Manager")
            << S("dxBarComboItemTypeItem");
        QTest::newRow("usage page") << Window::Page << S("TfrmDetails_Miscellany_Uses")
                                    << kRoot + S("\\Details\\Usage") << S("actReturn");
        QTest::newRow("custom fields page")
            << Window::Page << S("Custom") << kRoot + S("\\Common\\Custom")
            << S("dxBarBDBNavRefresh");
        QTest::newRow("links page") << Window::Page << S("Links") << kRoot + S("\\Common\\Links")
                                    << S("dxBarBDBNavRefresh");
    }

    void layoutIsBackAfterReopening()
    {
        QFETCH(Window, kind);
        QFETCH(QString, what);
        QFETCH(QString, key);
        QFETCH(QString, button);
        ty3::Settings().deleteKey(key);

        QWidget* w = open(kind, what);
        QVERIFY(w);
        ty3::ToolBarLayout* layout = layoutUnder(w, key);
        QVERIFY2(layout, qPrintable(key));
        QToolBar* bar = layout->bar();
        QVERIFY(bar && !bar->isHidden());
        QVERIFY(layout->buttons().contains(button));
        const auto command = [&](QToolBar* b) {
            for (QAction* a : b->actions()) {
                if (a->objectName() == button)
                    return a;
            }
            return static_cast<QAction*>(nullptr);
        };
        QAction* shown = command(bar);
        QVERIFY2(shown, qPrintable(button));
        const QKeySequence shortcut = shown->shortcut();

        // Unticked in the menu the bar offers on a right-click.
        {
            std::unique_ptr<QMenu> menu(layout->createMenu(w));
            auto* item = menu->findChild<QAction*>(S("show_") + button);
            QVERIFY(item);
            QVERIFY(item->isChecked());
            // The menu names the buttons as the bar shows them.
            if (kind == Window::Editor) {
                auto* archive = menu->findChild<QAction*>(S("show_actDelete"));
                QVERIFY(archive);
                QCOMPARE(archive->text(), S("Archive"));
            }
            item->trigger();
        }
        QVERIFY(!bar->actions().contains(shown));
        if (!shortcut.isEmpty())
            QVERIFY(shown->associatedObjects().contains(w));
        closeWindow(w);
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), button);

        // Made anew: the button stays off its bar, and the menu says so.
        w = open(kind, what);
        layout = layoutUnder(w, key);
        QVERIFY(layout);
        bar = layout->bar();
        QVERIFY(bar && !bar->isHidden());
        QVERIFY(layout->buttons().contains(button));
        QVERIFY(!layout->isButtonShown(button));
        QVERIFY(!command(bar));
        {
            std::unique_ptr<QMenu> menu(layout->createMenu(w));
            auto* item = menu->findChild<QAction*>(S("show_") + button);
            QVERIFY(item);
            QVERIFY(!item->isChecked());
            item->trigger();
        }
        QVERIFY(command(bar));
        closeWindow(w);
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), QString());

        // And back on the bar the next time.
        w = open(kind, what);
        layout = layoutUnder(w, key);
        QVERIFY(layout && command(layout->bar()));
        closeWindow(w);
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

    // Tessaly's main window: the button the user takes off the "Standard" bar in one area stays
    // off in every other one and after a restart, while each area still shows only the buttons it
    // has a use for; ticked again, it shows where the area shows it.
    void mainWindowLayoutOutlivesAreasAndRestarts_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("area");        // where the user takes the button off
        QTest::addColumn<QString>("between");     // another area visited before the restart
        QTest::addColumn<bool>("shownInBetween"); // whether that area shows the command at all
        QTest::newRow("Find") << S("dxBarButtonFind") << S("Networks") << S("Parts") << true;
        QTest::newRow("New, a button with a drop-down")
            << S("dxBarButtonNewItem") << S("Machines") << S("Journal") << true;
        QTest::newRow("Attach, which only Machines shows")
            << S("dxBarButtonAttach") << S("Machines") << S("Networks") << false;
        QTest::newRow("Print, which Installations hides")
            << S("actInventoryPrint") << S("Networks") << S("Software_Installations") << false;
        QTest::newRow("the tasks filter")
            << S("dxBarComboTasksItem") << S("Tasks") << S("Servicing") << false;
        QTest::newRow("the explorer switch, then an area without an explorer")
            << S("actViewExplorer") << S("Networks") << S("Parts") << false;
        QTest::newRow("the details switch, then a list without details")
            << S("actViewDetails") << S("Software_Products") << S("Software_Installations")
            << false;
    }

    void mainWindowLayoutOutlivesAreasAndRestarts()
    {
        QFETCH(QString, button);
        QFETCH(QString, area);
        QFETCH(QString, between);
        QFETCH(bool, shownInBetween);
        const QString key = kRoot + S("\\Tessaly\\Standard");
        ty3::Settings().deleteKey(key);
        ty3::Settings().writeBool(S("RunBefore"), true);

        TfrmMain* w = openMain();
        // The bar's widest, as a user who never changed it has it.
        const int fullWidth = w->FullToolBarWidth();
        goTo(w, area);
        ty3::ToolBarLayout* layout = layoutUnder(w, key);
        QVERIFY(layout);
        QCOMPARE(layout->bar(), w->barStandard);
        QToolBar* bar = w->barStandard;
        QVERIFY(seen(bar, button));
        const QSize whole = bar->sizeHint();
        tick(layout, w, button, true);
        QVERIFY(!onBar(bar, button));

        // Another area: the button stays off, and that area's own rule still holds.
        goTo(w, between);
        QVERIFY(!onBar(bar, button));
        QVERIFY(!seen(bar, button));
        QCOMPARE(layout->isButtonShown(button), false);
        auto* command = w->findChild<QAction*>(button);
        QVERIFY(command);
        QCOMPARE(command->isVisible(), shownInBetween);
        {
            std::unique_ptr<QMenu> menu(layout->createMenu(w));
            auto* item = menu->findChild<QAction*>(S("show_") + button);
            // Where the area has no use for it, the menu does not offer it.
            QCOMPARE(item != nullptr, shownInBetween);
            if (item)
                QVERIFY(!item->isChecked());
        }
        // The other buttons of that area are all there.
        for (QAction* a : layout->bar()->actions()) {
            if (!a->isSeparator() && a->objectName() != button)
                QCOMPARE(seen(bar, a->objectName()), a->isVisible());
        }
        goTo(w, area);
        QVERIFY(!onBar(bar, button));
        closeMain(w);
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), button);

        // After a restart: off in both areas, until ticked again.
        w = openMain();
        layout = layoutUnder(w, key);
        QVERIFY(layout);
        bar = w->barStandard;
        goTo(w, between);
        QVERIFY(!onBar(bar, button));
        goTo(w, area);
        QVERIFY(!onBar(bar, button));
        tick(layout, w, button, false);
        QVERIFY(onBar(bar, button));
        QCoreApplication::processEvents();
        // Back on the bar, it shows where the area shows it, and the bar is whole again.
        QVERIFY(seen(bar, button));
        QCOMPARE(bar->sizeHint(), whole);
        goTo(w, between);
        QCOMPARE(seen(bar, button), shownInBetween);
        closeMain(w);
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), QString());

        // Nothing left off: the bar is as wide as a bar never changed, so the window's first size
        // is too.
        w = openMain();
        QVERIFY(onBar(w->barStandard, button));
        QCOMPARE(w->FullToolBarWidth(), fullWidth);
        closeMain(w);
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

    // A button left off narrows the bar, and with it the widest the window's first size makes
    // room for; the bar hidden from the window's own menu stays hidden.
    void mainWindowBarNarrowsAndHides()
    {
        const QString key = kRoot + S("\\Tessaly\\Standard");
        ty3::Settings().deleteKey(key);
        ty3::Settings().writeBool(S("RunBefore"), true);
        TfrmMain* w = openMain();
        const int fullWidth = w->FullToolBarWidth();
        ty3::ToolBarLayout* layout = layoutUnder(w, key);
        QVERIFY(layout);
        layout->setButtonShown(S("dxBarButtonFind"), false);
        layout->setButtonShown(S("dxBarDBNavRefresh"), false);
        // The window's own menu (a right-click beside the menus) hides the whole bar.
        w->barStandard->toggleViewAction()->trigger();
        QVERIFY(w->barStandard->isHidden());
        closeMain(w);
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")),
                 S("dxBarButtonFind;dxBarDBNavRefresh"));
        QVERIFY(!ty3::Settings(key).readBool(S("Visible"), true));

        w = openMain();
        QVERIFY(w->barStandard->isHidden());
        w->barStandard->toggleViewAction()->trigger();
        QVERIFY(!w->barStandard->isHidden());
        QVERIFY(w->FullToolBarWidth() < fullWidth);
        closeMain(w);
        QVERIFY(ty3::Settings(key).readBool(S("Visible"), false));
        ty3::Settings().deleteKey(key);
    }

    /// Tessaly's main window, shown, with a current user as the start-up makes one.
    TfrmMain* openMain()
    {
        if (!CurrentUser)
            CurrentUser = new TCurrentUser;
        auto* w = new TfrmMain;
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("the main window is not exposed");
        return w;
    }

    /// Goes to the area of a view-settings section ("Software_Installations").
    static void goTo(TfrmMain* w, const QString& section)
    {
        if (section.startsWith(S("Software_"))) {
            w->dxBarComboSoftware->setCurrentIndex(section.endsWith(S("Products")) ? 0 : 1);
            w->GoArea(S("Software"));
        } else {
            w->GoArea(section);
        }
        QCoreApplication::processEvents();
        QCOMPARE(w->CurrentSection(), section);
    }

    void closeMain(TfrmMain* w)
    {
        QPointer<TfrmMain> gone(w);
        w->close();
        ty3test::processDeletes();
        delete gone.data();
        // The window took the current user with it.
        QVERIFY(!CurrentUser);
        CurrentUser = new TCurrentUser;
    }

    /// Ticks or unticks a button in the menu the bar opens, which must offer it as `before`.
    static void tick(ty3::ToolBarLayout* layout, QWidget* w, const QString& button, bool before)
    {
        std::unique_ptr<QMenu> menu(layout->createMenu(w));
        auto* item = menu->findChild<QAction*>(S("show_") + button);
        QVERIFY2(item, qPrintable(button));
        QCOMPARE(item->isChecked(), before);
        item->trigger();
        QCOMPARE(layout->isButtonShown(button), !before);
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures for a person to look at, when asked for.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        const auto shoot = [&](QWidget* w, const QString& name) {
            QTest::qWait(150);
            w->grab().save(dir + u'/' + name + S(".png"));
        };
        TfrmDlgMenu* editor = ty3::newItem(S("MACHINE"), nullptr);
        shoot(editor, S("machine-editor"));
        ty3::ToolBarLayout* layout = layoutUnder(editor, kRoot + S("\\Dialogs\\Machines"));
        std::unique_ptr<QMenu> menu(layout->createMenu(editor));
        menu->popup(editor->mapToGlobal(QPoint(20, 40)));
        shoot(menu.get(), S("machine-editor-bar-menu"));
        menu.reset();
        closeWindow(editor);
        const int machine = fixtures::makeRecord(ty3::mainConnection(), S("MACHINE"), S("Machines"),
                                                 S("Workstation"));
        QVERIFY(ty3::editItem(S("MACHINE"), machine));
        editor = TfrmDlgMenu::openEditors().last();
        QVERIFY(editor->selectTab(editor->tabIndex(S("Networks"))));
        shoot(editor, S("machine-editor-networks"));
        closeWindow(editor);
        auto* alarms = open(Window::Alarms, {});
        shoot(alarms, S("alarm-list"));
        closeWindow(alarms);
        auto* fields = open(Window::FieldManager, {});
        shoot(fields, S("field-manager"));
        closeWindow(fields);

        // The main window at its first size on a common screen, as it first opens and with a
        // bar the user has changed.
        const QString key = kRoot + S("\\Tessaly\\Standard");
        ty3::Settings().deleteKey(key);
        ty3::Settings().writeBool(S("RunBefore"), true);
        TfrmMain* main = openMain();
        main->resize(TfrmMain::FirstRunSize(QSize(1920, 1050), main->FullToolBarWidth()));
        shoot(main, S("main-window"));
        goTo(main, S("Parts"));
        layout = layoutUnder(main, key);
        for (const char* button : {"dxBarButtonFind", "dxBarButtonInstall", "dxBarDBNavFirst",
                                   "dxBarDBNavLast", "actViewExplorer"})
            layout->setButtonShown(S(button), false);
        shoot(main, S("main-window-customised-parts"));
        menu.reset(layout->createMenu(main));
        menu->popup(main->mapToGlobal(QPoint(200, 50)));
        shoot(menu.get(), S("main-window-bar-menu-parts"));
        menu.reset();
        goTo(main, S("Machines"));
        shoot(main, S("main-window-customised-machines"));
        closeMain(main);
        ty3::Settings().deleteKey(key);
    }
#endif
};

TY3_TEST_MAIN(TestToolBarLayouts)
#include "tst_toolbarlayouts.moc"
