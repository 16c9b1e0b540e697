// Moldwell, the template editor, on both engines: its lists (templates only), its tabs, headers and
// view settings, New and Delete by the list shown, the explanations of sub-lists without a master,
// the package editor and the package archive, the archives of the template build (no journal, no
// service log, monitor rows kept), editors that go with the page that opened them, and the round
// trip: a machine template made here is offered by the main client's chooser, and a machine made
// from it has its parts, peripheral and package software. The tool bar keeps the buttons the user
// leaves off it.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_Constants.h"
#include "common/DlgMenuTemplate.h"
#include "common/DlgMenu_Packages.h"
#include "common/FormRegistry.h"
#include "common/SubDetailsTemplate.h"
#include "common/TypeImages.h"
#include "common/details/Details_Container_Software.h"
#include "common/details/Details_NetworkInstalls.h"
#include "common/dialogs/DlgSelectTemplate.h"
#include "forms/EditorSave.h"
#include "moldwell/Data_Main.h"
#include "moldwell/Main.h"
#include "moldwell/Moldwell.h"
#include "moldwell/TemplateGrids.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/DataSetModel.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/ToolBarLayout.h"
#include "support/BarInput.h"
#include "support/FormInput.h"
#include "support/ServiceLogHooks.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSqlRecord>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using fixtures::S;
using moldwell::TdmMain;
using moldwell::TfrmMain;
using ty3test::processDeletes;
using ty3test::RecordingHooks;

namespace {

template <typename T> T* lastEditor()
{
    const QList<TfrmDlgMenu*> editors = TfrmDlgMenu::openEditors();
    return editors.isEmpty() ? nullptr : qobject_cast<T*>(editors.last());
}

QStringList descriptions(const ty3::DataSet* ds)
{
    QStringList out;
    const int index = ds->fieldIndex(S("Description"));
    for (int row = 0; row < ds->recordCount(); ++row)
        out << ds->valueAt(row, index).toString();
    out.sort();
    return out;
}

} // namespace

class TestMoldwell : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<RecordingHooks> m_hooks;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;
    QStringList m_driverFailures;

    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_hooks = std::make_unique<RecordingHooks>(ty3::programHooks());
        ty3::setProgramHooks(m_hooks.get());
    }

    /// Every journal, service-log and confirmation flag of the Options row.
    void allOptions(bool on)
    {
        const QSqlRecord r = ty3::sql::rows(m_db, S("SELECT * FROM Options")).first();
        for (int i = 0; i < r.count(); ++i) {
            const QString name = r.fieldName(i);
            if (name.startsWith(S("Journal_"), Qt::CaseInsensitive) ||
                name.startsWith(S("Service_"), Qt::CaseInsensitive) ||
                name.startsWith(S("BarCodes_"), Qt::CaseInsensitive))
                ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(name), {on});
        }
    }

    void confirmations(bool on)
    {
        const QSqlRecord r = ty3::sql::rows(m_db, S("SELECT * FROM Options")).first();
        for (int i = 0; i < r.count(); ++i) {
            if (r.fieldName(i).startsWith(S("Comfirm_"), Qt::CaseInsensitive))
                ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(r.fieldName(i)), {on});
        }
    }

    /// Moldwell's modules and main window over the open database, as its start-up makes them.
    TfrmMain* start()
    {
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        QCoreApplication::processEvents();
        return m_window.get();
    }

    int record(const char* word, const char* table, const char* description, bool isTemplate)
    {
        return fixtures::makeRecord(m_db, S(word), S(table), S(description), isTemplate);
    }

    int journalRows() { return fixtures::count(m_db, S("Journal")); }
    int serviceRows() { return fixtures::count(m_db, S("Service")); }

    /// Saves and closes the editor, and lets it go.
    static void saveAndClose(TfrmDlgMenu* editor)
    {
        editor->actSaveAndClose->trigger();
        processDeletes();
    }

    /// Chooses the template of that description in the chooser that `run` opens.
    void useTemplate(const char* description, const std::function<void()>& run)
    {
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgSelectTemplate"), [description](QWidget* w) {
            auto* dlg = qobject_cast<TfrmDlgSelectTemplate*>(w);
            QVERIFY(dlg);
            QVERIFY(dlg->CurrentList()->locate(S("Description"), S(description)));
            dlg->btnUse->click();
        });
        run();
        m_driverFailures << driver.failures();
        QCOMPARE(driver.handled(), 1);
    }

    TfrmSubDetails* page(const char* caption)
    {
        TfrmMenu* pane = m_window->hostedDetails();
        if (!pane || !pane->selectTab(pane->tabIndex(S(caption))))
            return nullptr;
        return qobject_cast<TfrmSubDetails*>(pane->currentPane());
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void init()
    {
        ty3::clearFormRegistries();
        TY3_RegisterMoldwellForms();
        startWindows();
        m_driverFailures.clear();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).deleteKey(S("Moldwell"));
        // Leaving "Details" of a new record saves it without asking.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    void cleanup()
    {
        finishWindows();
        QVERIFY2(m_driverFailures.isEmpty(), qPrintable(m_driverFailures.join(u'\n')));
        processDeletes();
        m_window.reset();
        m_main.reset();
        m_lookup.reset();
        m_refresh.reset();
        ty3::setProgramHooks(nullptr);
        m_hooks.reset();
        ty3::clearFormRegistries();
        m_db = QSqlDatabase();
    }

    // Only plain templates are listed: no live record, no system or archived template, no
    // attached one (a template part attached to a machine template is on its Components page).
    void listsHoldTemplatesOnly_data() { ty3test::addEngineRows(); }
    void listsHoldTemplatesOnly()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int model = record("MACHINE", "Machines", "Workstation", true);
        fixtures::setColumns(m_db, S("Machines"), model, {S("Type")}, {S("Desktop")});
        const int kiosk = record("MACHINE", "Machines", "Kiosk", true);
        fixtures::setColumns(m_db, S("Machines"), kiosk, {S("Type")}, {S("Kiosk stand")});
        record("MACHINE", "Machines", "Live PC", false);
        const int system = record("MACHINE", "Machines", "System template", true);
        fixtures::setColumns(m_db, S("Machines"), system, {S("System")}, {true});
        const int archived = record("MACHINE", "Machines", "Old template", true);
        fixtures::setColumns(m_db, S("Machines"), archived, {S("Archive")}, {true});
        const int peripheral = record("MACHINE", "Machines", "Printer template", true);
        fixtures::setColumns(m_db, S("Machines"), peripheral, {S("AttachmentID")}, {model});
        record("PART", "Parts", "Disk template", true);
        record("PART", "Parts", "Live disk", false);
        const int memory = record("PART", "Parts", "Memory template", true);
        fixtures::setColumns(m_db, S("Parts"), memory, {S("AttachmentID")}, {model});
        record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        TfrmMain* w = start();

        QCOMPARE(descriptions(m_main->qryMachines), (QStringList{S("Kiosk"), S("Workstation")}));
        QCOMPARE(descriptions(m_main->qryParts), QStringList{S("Disk template")});
        QCOMPARE(descriptions(m_main->qryPackages), QStringList{S("Office")});
        QCOMPARE(descriptions(m_main->qryMacParts), QStringList{S("Memory template")});
        QCOMPARE(descriptions(m_main->qryMacPeripherals), QStringList{S("Printer template")});

        // The type column: a known type with its picture, another without one.
        const ty3::DataSetModel* grid = w->GetActiveGrid()->model();
        const int typeColumn = grid->columnOf(S("Type"));
        QVERIFY(typeColumn >= 0);
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QModelIndex index = grid->index(row, typeColumn);
            const QVariant picture = grid->data(index, Qt::DecorationRole);
            if (index.data().toString() == S("Desktop"))
                QVERIFY(!picture.value<QIcon>().isNull());
            else
                QVERIFY(!picture.isValid());
        }

        // The window: one tab per list, the header naming it, its grid and its pane.
        QCOMPARE(w->windowTitle(), S("Moldwell"));
        const std::tuple<int, const char*, const char*, bool> tabs[] = {
            {0, "Machine Templates", "TfrmMenu_Machines", true},
            {1, "Part Templates", "TfrmMenu_Parts", true},
            {2, "Software Packages", "TfrmMenu_Packages", false}};
        for (const auto& [index, header, pane, groups] : tabs) {
            w->tabMenu->setCurrentIndex(index);
            QCOMPARE(w->HeaderCaption(), S(header));
            QVERIFY(w->hostedGrid());
            QCOMPARE(w->hostedDetails()->objectName(), S(pane).mid(1));
            QCOMPARE(w->actViewGroups->isVisible(), groups);
            QCOMPARE(w->hostedGrid()->srcGrid->boundDataSet(),
                     w->CurrentDataSource()->boundDataSet());
        }
        QCOMPARE(w->hostedGrid()->dxDBGrid->settingsKey(),
                 S("\\Software\\Corvane\\Tessaly 3\\Moldwell\\Grids\\Packages"));
    }

    // New follows the list shown: each kind's editor on a new template, captioned for the
    // template editor; a typed row in a list never stays. Leaving a list keeps its view settings.
    void newAndViewSettings_data() { ty3test::addEngineRows(); }
    void newAndViewSettings()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        TfrmMain* w = start();
        const std::tuple<int, const char*, const char*> kinds[] = {
            {0, "MACHINE", "New Machine Template"},
            {1, "PART", "New Part Template"},
            {2, "SOFTWARE_PACKAGE", "New Package"}};
        for (const auto& [index, word, caption] : kinds) {
            w->tabMenu->setCurrentIndex(index);
            w->dxBarButtonNew->click();
            auto* editor = lastEditor<TfrmDlgMenu>();
            QVERIFY(editor);
            QCOMPARE(editor->ItemType(), S(word));
            QCOMPARE(editor->windowTitle(), S(caption));
            QVERIFY(editor->qryItem->value(S("Template")).toBool());
            QVERIFY(!editor->qryItem->value(S("System")).toBool());
            delete editor;
            processDeletes();
        }
        // An insert into a list opens the editor instead.
        m_main->qryParts->append();
        QVERIFY(!m_main->qryParts->isEditing());
        QCOMPARE(lastEditor<TfrmDlgMenu>()->ItemType(), S("PART"));

        const ty3::Settings view(S("\\Software\\Corvane\\Tessaly 3\\Moldwell"));
        QVERIFY(view.valueExists(S("Part Templates_Size_Grid")));
        QVERIFY(view.readBool(S("Machine Templates_View_Grid"), false));
        w->actViewDetails->trigger();
        QVERIFY(w->panDetails->isHidden());
        w->tabMenu->setCurrentIndex(0);
        QVERIFY(!view.readBool(S("Software Packages_View_Details"), true));
        QVERIFY(!w->panDetails->isHidden());
        w->tabMenu->setCurrentIndex(2);
        QVERIFY(w->panDetails->isHidden());
        QVERIFY(!w->actViewDetails->isChecked());
    }

    // The panes at their first-run heights on a first start, as the user left them after a
    // restart: the window's own storage ("Main Form") is read once the window is laid out.
    void paneHeightsAfterFirstStartAndRestart()
    {
        open(S("sqlite"));
        const ty3::Settings view(S("\\Software\\Corvane\\Tessaly 3\\Moldwell"));
        const ty3::Settings mainForm(S("\\Software\\Corvane\\Tessaly 3\\Moldwell\\Main Form"));
        TfrmMain* w = start();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The list's pane at its first height, well more than a couple of rows.
        QCOMPARE(w->panGrid->height(), 169);
        QVERIFY(w->panDetails->height() > 169);
        QCOMPARE(view.readInteger(S("Machine Templates_Size_Grid"), -1), 169);
        QVERIFY(!mainForm.valueExists(S("panGrid.Height")));

        // The user makes the list taller and hides the details; the window closes.
        const int total = w->splitMain->sizes().at(0) + w->splitMain->sizes().at(1);
        w->splitMain->setSizes({240, total - 240});
        QCOMPARE(w->panGrid->height(), 240);
        w->actViewDetails->trigger();
        QVERIFY(w->panDetails->isHidden());
        w->close();
        m_window.reset();
        QCOMPARE(mainForm.readInteger(S("panGrid.Height"), -1), 240);
        QVERIFY(mainForm.readBool(S("panGrid.Visible"), false));
        QVERIFY(!mainForm.readBool(S("panDetails.Visible"), true));

        // The next start shows the panes so.
        m_window = std::make_unique<TfrmMain>();
        w = m_window.get();
        w->resize(1400, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->gridPaneHeight(), 240);
        QVERIFY(w->panDetails->isHidden());
        QVERIFY(!w->actViewDetails->isChecked());
        QVERIFY(w->actViewGrid->isChecked());
        // Shown again, the details take the rest below the list as it was.
        w->actViewDetails->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!w->panDetails->isHidden());
        QCOMPARE(w->panGrid->height(), 240);
        // Another list and back: each list keeps its own heights.
        w->tabMenu->setCurrentIndex(1);
        QCOMPARE(view.readInteger(S("Machine Templates_Size_Grid"), -1), 240);
        w->splitMain->setSizes({200, total - 200});
        w->tabMenu->setCurrentIndex(0);
        QCOMPARE(view.readInteger(S("Part Templates_Size_Grid"), -1), 200);
        QCOMPARE(w->panGrid->height(), 240);

        // Delete does not look like New.
        const QImage del = w->actInventoryDelete->icon().pixmap(16, 16).toImage();
        const QImage add = w->dxBarButtonNew->icon().pixmap(16, 16).toImage();
        QVERIFY(!del.isNull());
        QVERIFY(del != add);
        QVERIFY(del != TY3_ProgramIcon("utilities-file-archiver").pixmap(16, 16).toImage());
    }

    // The bars of the software, medium and package editors, and of a package's software and a
    // product's media, keep the buttons the user leaves off them under the keys Tessaly keeps
    // them under: the choice made in one program holds in the other.
    void sharedBarKeys_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("tab"); // the tab whose list has the bar; empty: the editor's
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        const QString root = S("\\Software\\Corvane\\Tessaly 3");
        QTest::newRow("software editor")
            << S("SOFTWARE") << QString() << root + S("\\Dialogs\\Software") << S("actSaveAndNew");
        QTest::newRow("medium editor")
            << S("MEDIUM") << QString() << root + S("\\Dialogs\\Media") << S("actSaveAndNew");
        QTest::newRow("package editor") << S("SOFTWARE_PACKAGE") << QString()
                                        << root + S("\\Dialogs\\Packages") << S("actSaveAndNew");
        QTest::newRow("package's software")
            << S("SOFTWARE_PACKAGE") << S("Software") << root + S("\\Details\\Software")
            << S("dxBarDBNavRefresh");
        QTest::newRow("product's media") << S("SOFTWARE") << S("Media")
                                         << root + S("\\Details\\Media") << S("dxBarDBNavRefresh");
    }
    void sharedBarKeys()
    {
        QFETCH(QString, word);
        QFETCH(QString, tab);
        QFETCH(QString, key);
        QFETCH(QString, button);
        open(S("sqlite"));
        const QMap<QString, int> records{
            {S("SOFTWARE"), record("SOFTWARE", "Software", "Office suite", false)},
            {S("MEDIUM"), record("MEDIUM", "Media", "Office DVD", false)},
            {S("SOFTWARE_PACKAGE"),
             record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false)}};
        start();
        ty3::Settings().deleteKey(key);
        const auto edit = [&]() -> std::pair<TfrmDlgMenu*, ty3::ToolBarLayout*> {
            if (!ty3::editItem(word, records.value(word)))
                return {nullptr, nullptr};
            TfrmDlgMenu* editor = lastEditor<TfrmDlgMenu>();
            if (!editor || (!tab.isEmpty() && !editor->selectTab(editor->tabIndex(tab))))
                return {editor, nullptr};
            QCoreApplication::processEvents();
            for (ty3::ToolBarLayout* l : editor->findChildren<ty3::ToolBarLayout*>()) {
                if (l->settingsKey() == key)
                    return {editor, l};
            }
            return {editor, nullptr};
        };

        auto [editor, layout] = edit();
        QVERIFY(editor);
        QVERIFY2(layout, qPrintable(key));
        QVERIFY(ty3test::onBar(layout->bar(), button));
        QVERIFY(ty3test::tick(layout, editor, button, true));
        QVERIFY(!ty3test::onBar(layout->bar(), button));
        delete editor;
        processDeletes();
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), button);

        std::tie(editor, layout) = edit();
        QVERIFY(editor && layout);
        QVERIFY(!layout->isButtonShown(button));
        QVERIFY(!ty3test::onBar(layout->bar(), button));
        QVERIFY(ty3test::tick(layout, editor, button, false));
        QVERIFY(ty3test::onBar(layout->bar(), button));
        delete editor;
        processDeletes();
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), QString());
    }

    // The button the user takes off the bar (from the menu the bar opens) stays off on the other
    // lists and after a restart, while "Show Groups" still goes where the list has no groups;
    // ticked again, it is back.
    void barLayoutOutlivesListsAndRestarts_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("tab");           // where the user takes the button off
        QTest::addColumn<int>("between");       // another list shown before the restart
        QTest::addColumn<bool>("shownBetween"); // whether that list shows the command at all
        QTest::newRow("Refresh") << S("dxBarDBNavRefresh") << 0 << 2 << true;
        QTest::newRow("New, a button with a drop-down")
            << S("dxBarButtonNewItem") << 1 << 0 << true;
        QTest::newRow("Show Groups, which packages have not")
            << S("actViewGroups") << 0 << 2 << false;
    }

    void barLayoutOutlivesListsAndRestarts()
    {
        QFETCH(QString, button);
        QFETCH(int, tab);
        QFETCH(int, between);
        QFETCH(bool, shownBetween);
        const QString key = S("\\Software\\Corvane\\Tessaly 3\\Moldwell\\Standard");
        open(S("sqlite"));
        using ty3test::onBar;
        using ty3test::seen;
        using ty3test::tick;

        TfrmMain* w = start();
        // Wide enough that no button goes into the bar's overflow.
        w->resize(1400, 600);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto* layout = w->findChild<ty3::ToolBarLayout*>();
        QVERIFY(layout);
        QCOMPARE(layout->settingsKey(), key);
        QToolBar* bar = layout->bar();
        w->tabMenu->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        QVERIFY(seen(bar, button));
        const QSize whole = bar->sizeHint();
        QVERIFY(tick(layout, w, button, true));
        QVERIFY(!onBar(bar, button));
        w->tabMenu->setCurrentIndex(between);
        QCoreApplication::processEvents();
        QVERIFY(!onBar(bar, button));
        auto* command = w->findChild<QAction*>(button);
        QVERIFY(command);
        QCOMPARE(command->isVisible(), shownBetween);
        w->tabMenu->setCurrentIndex(tab);
        QVERIFY(!onBar(bar, button));
        w->close();
        m_window.reset();
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), button);

        m_window = std::make_unique<TfrmMain>();
        w = m_window.get();
        w->resize(1400, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        layout = w->findChild<ty3::ToolBarLayout*>();
        bar = layout->bar();
        QVERIFY(!onBar(bar, button));
        w->tabMenu->setCurrentIndex(between);
        QVERIFY(!onBar(bar, button));
        // Where the list has no use for it, the menu does not offer it.
        if (!shownBetween) {
            QVERIFY(!tick(layout, w, button, false));
            w->tabMenu->setCurrentIndex(tab);
        }
        QVERIFY(tick(layout, w, button, false));
        QCoreApplication::processEvents();
        w->tabMenu->setCurrentIndex(between);
        QCoreApplication::processEvents();
        QCOMPARE(seen(bar, button), shownBetween);
        w->tabMenu->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        QVERIFY(seen(bar, button));
        QCOMPARE(bar->sizeHint(), whole);
        w->close();
        m_window.reset();
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), QString());
    }

    // Without a master row, a sub-list explains itself and opens nothing.
    void subListsWithoutMaster_data() { ty3test::addEngineRows(); }
    void subListsWithoutMaster()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        start();
        const std::pair<ty3::DataSet * TdmMain::*, const char*> lists[] = {
            {&TdmMain::qryMacParts, "define the parts for each machine template"},
            {&TdmMain::qryMacSoftware, "the software that is installed on each machine template"},
            {&TdmMain::qryMacPeripherals, "the peripherals that are attached to each machine"},
            {&TdmMain::qryMacNetworks, "the networks that the machines templates in your"},
            {&TdmMain::qryPacSoftware, "press Ctrl+Alt+G. Once you have created a software"}};
        for (const auto& [list, text] : lists) {
            m_prompter->answerButton(QMessageBox::Ok);
            (m_main.get()->*list)->append();
            QCOMPARE(m_prompter->asks().size(), 1);
            QVERIFY2(m_prompter->asks().first().text.contains(S(text)),
                     qPrintable(m_prompter->asks().first().text));
            QVERIFY(m_prompter->asks().first().text.startsWith(S("This area of Moldwell")));
            QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
            m_prompter->clear();
        }
    }

    // A package is archived with its installations, in one go and without a question whatever
    // the options say; installations archived before keep their date; its custom fields stay.
    void packageDelete_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("installs");
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(" with software"))) << true;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(" empty"))) << false;
        }
    }
    void packageDelete()
    {
        QFETCH(QString, engine);
        QFETCH(bool, installs);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        confirmations(true);
        allOptions(true);
        const int package = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        const int other = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Tools", false);
        QList<int> members;
        int earlier = 0;
        if (installs) {
            members << record("SOFTWARE_INSTALL", "SoftwareInstalls", "Editor", true)
                    << record("SOFTWARE_INSTALL", "SoftwareInstalls", "Sheets", false);
            earlier = record("SOFTWARE_INSTALL", "SoftwareInstalls", "Old", false);
            fixtures::setColumns(m_db, S("SoftwareInstalls"), earlier,
                                 {S("Archive"), S("ArchiveDate")}, {true, fixtures::lastYear()});
            for (int id : members + QList<int>{earlier})
                fixtures::setColumns(m_db, S("SoftwareInstalls"), id, {S("ContainerID")},
                                     {package});
        }
        const int elsewhere = record("SOFTWARE_INSTALL", "SoftwareInstalls", "Compiler", true);
        fixtures::setColumns(m_db, S("SoftwareInstalls"), elsewhere, {S("ContainerID")}, {other});
        ty3::sql::exec(m_db, S("INSERT INTO CustomFields (ItemID, Description) VALUES (?,?)"),
                       {package, S("Licence")});
        TfrmMain* w = start();
        QCOMPARE(descriptions(m_main->qryPackages), (QStringList{S("Office"), S("Tools")}));

        if (installs) {
            // The main window's Delete on the package shown.
            w->tabMenu->setCurrentIndex(2);
            QVERIFY(m_main->qryPackages->locate(S("ID"), package));
            QVERIFY(w->actInventoryDelete->isEnabled());
            w->actInventoryDelete->trigger();
        } else {
            QVERIFY(TY3_API_Packages_Delete(package, true));
        }
        QVERIFY(m_prompter->asks().isEmpty());
        QVERIFY(fixtures::columnOf(m_db, S("SoftwarePackages"), package, S("Archive")).toBool());
        const QDateTime when =
            fixtures::columnOf(m_db, S("SoftwarePackages"), package, S("ArchiveDate")).toDateTime();
        QVERIFY(when.isValid());
        for (int id : members) {
            QVERIFY(fixtures::columnOf(m_db, S("SoftwareInstalls"), id, S("Archive")).toBool());
            QCOMPARE(
                fixtures::columnOf(m_db, S("SoftwareInstalls"), id, S("ArchiveDate")).toDateTime(),
                when);
        }
        if (earlier) {
            QCOMPARE(fixtures::columnOf(m_db, S("SoftwareInstalls"), earlier, S("ArchiveDate"))
                         .toDateTime(),
                     fixtures::lastYear());
        }
        QVERIFY(!fixtures::columnOf(m_db, S("SoftwareInstalls"), elsewhere, S("Archive")).toBool());
        QVERIFY(!fixtures::columnOf(m_db, S("SoftwarePackages"), other, S("Archive")).toBool());
        QCOMPARE(fixtures::count(m_db, S("CustomFields WHERE ItemID=?"), {package}), 1);
        QCOMPARE(journalRows(), 0);
        // The list no longer shows it.
        QCOMPARE(descriptions(m_main->qryPackages), QStringList{S("Tools")});
    }

    // A failure leaves the package and its software as they were and says why.
    void packageDeleteFailure_data() { ty3test::addEngineRows(); }
    void packageDeleteFailure()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int package = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        const int member = record("SOFTWARE_INSTALL", "SoftwareInstalls", "Editor", true);
        fixtures::setColumns(m_db, S("SoftwareInstalls"), member, {S("ContainerID")}, {package});
        fixtures::failWhen(m_db, S("SoftwareInstalls"), S("UPDATE"));
        m_prompter->answerButton(QMessageBox::Ok);
        QVERIFY(!TY3_API_Packages_Delete(package, true));
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY(m_prompter->asks().first().text.startsWith(
            S("Tessaly could not delete the package: ")));
        QVERIFY(!fixtures::columnOf(m_db, S("SoftwarePackages"), package, S("Archive")).toBool());
        QVERIFY(!fixtures::columnOf(m_db, S("SoftwareInstalls"), member, S("Archive")).toBool());
    }

    // The archives of the template build write no journal entry and open no service log however
    // the options are set, and an installation's monitor rows stay; the main client's do both.
    void templateArchives_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("templateEditor");
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(" template editor"))) << true;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(" main client"))) << false;
        }
    }
    void templateArchives()
    {
        QFETCH(QString, engine);
        QFETCH(bool, templateEditor);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        if (!templateEditor)
            ty3::setProgramProfile(ty3::ProgramProfile::mainClient());
        allOptions(true);
        confirmations(false);
        const int machine = record("MACHINE", "Machines", "Workstation", true);
        const int part = record("PART", "Parts", "Disk", true);
        const int install = record("SOFTWARE_INSTALL", "SoftwareInstalls", "Editor", true);
        fixtures::setColumns(m_db, S("SoftwareInstalls"), install, {S("ContainerID")}, {machine});
        const int network = record("NETWORK", "Networks", "LAN", false);
        const int networkInstall = record("NETWORK_INSTALL", "NetworkInstalls", "LAN", true);
        fixtures::setColumns(m_db, S("NetworkInstalls"), networkInstall,
                             {S("MachineID"), S("NetworkID")}, {machine, network});
        ty3::sql::exec(m_db,
                       S("INSERT INTO MonitorItems (MachineID, ItemID, RegLocation) VALUES "
                         "(?, ?, ?)"),
                       {machine, install, S("HKLM\\Software\\Editor")});

        QVERIFY(TY3_API_SoftwareInstalls_Delete(install, true));
        QCOMPARE(fixtures::count(m_db, S("MonitorItems WHERE ItemID=?"), {install}),
                 templateEditor ? 1 : 0);
        QVERIFY(TY3_API_NetworkInstalls_Delete(networkInstall, true));
        QVERIFY(TY3_API_Parts_Delete(part, true));
        QVERIFY(TY3_API_Machines_Delete(machine, true));
        for (const auto& [table, id] :
             {std::pair{"SoftwareInstalls", install}, std::pair{"NetworkInstalls", networkInstall},
              std::pair{"Parts", part}, std::pair{"Machines", machine}})
            QVERIFY(fixtures::columnOf(m_db, S(table), id, S("Archive")).toBool());
        if (templateEditor) {
            QCOMPARE(journalRows(), 0);
            QVERIFY(m_hooks->logs.empty());
        } else {
            QVERIFY(journalRows() >= 4);
            QCOMPARE(m_hooks->logs.size(), size_t(2));
        }
        QVERIFY(m_prompter->asks().isEmpty());
    }

    // A package made in its editor: saved before its Software tab shows, its software added in
    // the installation editor, whatever the new installation's own template flag.
    void packageEditor_data() { ty3test::addEngineRows(); }
    void packageEditor()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int editorProduct = record("SOFTWARE", "Software", "Editor 2", false);
        start();
        m_main->actNewPackage->trigger();
        auto* editor = lastEditor<TfrmDlgMenu_Packages>();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), S("New Package"));
        // There is no report of a package: neither Print nor Preview is offered.
        QVERIFY(!editor->actPrint->isVisible() && !editor->actPreview->isVisible());
        for (QAction* a : {editor->actPrint, editor->actPreview}) {
            const QWidget* button = editor->dxBarManager1->widgetForAction(a);
            QVERIFY(!button || !button->isVisible());
        }
        editor->qryItem->setValue(S("Description"), S("Office"));
        QVERIFY(editor->selectTab(editor->tabIndex(S("Software"))));
        QVERIFY(!editor->IsNewRecord());
        const int package = editor->qryItem->value(S("ID")).toInt();
        QCOMPARE(fixtures::columnOf(m_db, S("Items"), package, S("ItemType")).toString(),
                 S("SOFTWARE_PACKAGE"));
        QVERIFY(fixtures::columnOf(m_db, S("SoftwarePackages"), package, S("Template")).toBool());
        auto* software = qobject_cast<TfrmDetails_Container_Software*>(editor->currentPane());
        QVERIFY(software);
        QVERIFY(software->actNew->isEnabled());
        software->actNew->trigger();
        auto* install = lastEditor<TfrmDlgMenu>();
        QVERIFY(install && install != editor);
        QCOMPARE(install->qryItem->value(S("ContainerID")).toInt(), package);
        install->qryItem->setValue(S("SoftwareID"), editorProduct);
        install->qryItem->setValue(S("Description"), S("Editor 2"));
        saveAndClose(install);
        QCOMPARE(descriptions(editor->qryPacSoftware), QStringList{S("Editor 2")});
        saveAndClose(editor);
        QCOMPARE(descriptions(m_main->qryPackages), QStringList{S("Office")});

        // Archive in the editor: no question, the editor closes, the package and its software go.
        QVERIFY(ty3::editItem(S("SOFTWARE_PACKAGE"), package));
        editor = lastEditor<TfrmDlgMenu_Packages>();
        QVERIFY(editor);
        editor->actDelete->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QVERIFY(m_main->qryPackages->recordCount() == 0);
        QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls WHERE ContainerID=? AND Archive=?"),
                                 {package, false}),
                 0);
    }

    // A date typed into the package editor's software list and saved at once, the cell still
    // being edited, by the tool bar's "Save and Close" or "Save and New", or by closing the
    // editor with "Yes": the installation holds it.
    void typedCellOfAPackageIsSaved_data()
    {
        ty3test::addEngineRows("how", {"Save and Close", "Save and New", "close, Yes"});
    }
    void typedCellOfAPackageIsSaved()
    {
        QFETCH(QString, engine);
        QFETCH(QString, how);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int package = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        const int install = record("SOFTWARE_INSTALL", "SoftwareInstalls", "Editor 2", false);
        fixtures::setColumns(m_db, S("SoftwareInstalls"), install, {S("ContainerID")}, {package});
        start();
        QVERIFY(ty3::editItem(S("SOFTWARE_PACKAGE"), package));
        auto* editor = lastEditor<TfrmDlgMenu_Packages>();
        QVERIFY(editor);
        QVERIFY(editor->selectTab(editor->tabIndex(S("Software"))));
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        auto* software = qobject_cast<TfrmDetails_Container_Software*>(editor->currentPane());
        QVERIFY(software);
        QVERIFY(ty3test::typeIntoCell(software->dxDBGrid, S("DateInstalled"), S("5/6/2024")));

        QPointer<TfrmDlgMenu> alive(editor);
        ty3test::saveEditorBy(editor, how, *m_prompter);
        processDeletes();
        QCOMPARE(ty3::dateTimeFromDb(
                     fixtures::columnOf(m_db, S("SoftwareInstalls"), install, S("DateInstalled")))
                     .date(),
                 QDate(2024, 6, 5));
        QCOMPARE(bool(alive), how == QLatin1String("Save and New"));
        QCOMPARE(m_prompter->asks().size(), how == QLatin1String("close, Yes") ? 1 : 0);
    }

    // An editor opened from a page of the pane goes when the main window leaves the list: it is
    // closed as the user closes it, asking to keep what was typed.
    void subGridEditorsCloseWithTheList_data() { ty3test::addEngineRows(); }
    void subGridEditorsCloseWithTheList()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int model = record("MACHINE", "Machines", "Workstation", true);
        TfrmMain* w = start();
        QVERIFY(m_main->qryMachines->locate(S("ID"), model));
        TfrmSubDetails* components = page("Components");
        QVERIFY(components);
        QCoreApplication::processEvents(); // the page follows its commands from now on
        components->actNew->trigger();
        auto* editor = lastEditor<TfrmDlgMenu>();
        QVERIFY(editor);
        QCOMPARE(components->OwnedEditors(), QList<TfrmDlgMenu*>{editor});
        editor->qryItem->setValue(S("Description"), S("Disk"));
        m_prompter->answerButton(QMessageBox::Yes);
        w->tabMenu->setCurrentIndex(1);
        processDeletes();
        QCOMPARE(w->HeaderCaption(), S("Part Templates"));
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, S("Save changes before closing this window?"));
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QCOMPARE(
            fixtures::count(m_db, S("Parts WHERE AttachmentID=? AND Template=?"), {model, true}),
            1);

        // Another tab of the pane frees the page too: its editor goes, here without saving.
        w->tabMenu->setCurrentIndex(0);
        QVERIFY(m_main->qryMachines->locate(S("ID"), model));
        TfrmSubDetails* peripherals = page("Peripherals");
        QVERIFY(peripherals);
        QCoreApplication::processEvents();
        peripherals->actNew->trigger();
        editor = lastEditor<TfrmDlgMenu>();
        QVERIFY(editor);
        editor->qryItem->setValue(S("Description"), S("Printer"));
        m_prompter->clear();
        m_prompter->answerButton(QMessageBox::No);
        QVERIFY(page("Networks"));
        processDeletes();
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QCOMPARE(fixtures::count(m_db, S("Machines WHERE AttachmentID=?"), {model}), 0);

        // In the machine template's editor: closing it closes what its pages opened first.
        QVERIFY(ty3::editItem(S("MACHINE"), model));
        auto* machineEditor = lastEditor<TfrmDlgMenu>();
        QVERIFY(machineEditor->selectTab(machineEditor->tabIndex(S("Components"))));
        auto* inner = qobject_cast<TfrmSubDetails*>(machineEditor->currentPane());
        QVERIFY(inner);
        QCoreApplication::processEvents();
        inner->actNew->trigger();
        editor = lastEditor<TfrmDlgMenu>();
        QVERIFY(editor && editor != machineEditor);
        editor->qryItem->setValue(S("Description"), S("Memory"));
        m_prompter->clear();
        m_prompter->answerButton(QMessageBox::Yes);
        machineEditor->close();
        processDeletes();
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QCOMPARE(
            fixtures::count(m_db, S("Parts WHERE AttachmentID=? AND Template=?"), {model, true}),
            2);
    }

    // The pages of a machine template offer no command on live inventory and no report, keep
    // their layouts under the program's key; Archive on "Networks" takes the selected
    // installation only. A package's software offers plain New.
    void pagesOfATemplate_data() { ty3test::addEngineRows(); }
    void pagesOfATemplate()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        confirmations(false);
        const int model = record("MACHINE", "Machines", "Workstation", true);
        const int lan = record("NETWORK", "Networks", "LAN", false);
        QList<int> installs;
        for (const char* name : {"LAN", "WAN"}) {
            installs << record("NETWORK_INSTALL", "NetworkInstalls", name, true);
            fixtures::setColumns(m_db, S("NetworkInstalls"), installs.last(),
                                 {S("MachineID"), S("NetworkID")}, {model, lan});
        }
        record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        TfrmMain* w = start();
        const QString grids = S("\\Software\\Corvane\\Tessaly 3\\Moldwell\\Grids\\");
        const auto offered = [](TfrmSubDetails* p, QAction* a) {
            return p->dxBarMan_Main->actions().contains(a) || p->mnuSubItem->actions().contains(a);
        };
        const std::pair<const char*, QStringList> pages[] = {
            {"Components", {S("actMove"), S("actUninstall"), S("actService")}},
            {"Peripherals", {S("actAttach"), S("actDetach"), S("actService")}},
            {"Networks", {S("actService")}},
            {"Software", {S("actService")}}};
        for (const auto& [caption, live] : pages) {
            TfrmSubDetails* p = page(caption);
            QVERIFY2(p, caption);
            for (const QString& name : live) {
                auto* a = p->findChild<QAction*>(name);
                QVERIFY2(a, qPrintable(name));
                QVERIFY2(!offered(p, a), qPrintable(name));
            }
            QVERIFY(!offered(p, p->actPrint));
            QVERIFY(!offered(p, p->actPreview));
            QVERIFY(offered(p, p->actNew));
        }
        QCOMPARE(page("Networks")->dxDBGrid->settingsKey(), grids + S("Machines\\Networks"));
        // Its installation page names no command of its own to make what is missing.
        auto* networkPage = page("Networks")->findChild<TfrmDetails_NetworkInstalls*>();
        QVERIFY(networkPage);
        QCOMPARE(networkPage->cboNetwork->emptyHint(),
                 S("To specify the Network that a Machine is installed on, you must first have "
                   "recorded that Network in your database. Currently you have no Networks "
                   "recorded in your Tessaly database. "));
        QVERIFY(networkPage->cboInstalledBy->emptyHint().startsWith(
            S("To specify the technician who installs a Network, you must first have recorded")));
        QCOMPARE(page("Components")->dxDBGrid->settingsKey(), grids + S("Machines\\Parts"));
        auto* software = qobject_cast<TfrmDetails_Container_Software*>(page("Software"));
        QCOMPARE(software->dxDBGrid->settingsKey(), grids + S("SoftwareInstalls"));
        QVERIFY(software->dxDBGrid->isEditable());
        QVERIFY(software->mnuChoosePackage);
        QCOMPARE(software->mnuChoosePackage->text(), S("Choose Package..."));
        QVERIFY(software->mnuSubItem->actions().contains(software->mnuChoosePackage));
        auto* newButton =
            qobject_cast<QToolButton*>(software->dxBarMan_Main->widgetForAction(software->actNew));
        QVERIFY(newButton && newButton->menu());

        // Archive on "Networks": the selected installation only.
        TfrmSubDetails* networks = page("Networks");
        QCOMPARE(networks->srcItem->dataSet()->recordCount(), 2);
        QVERIFY(networks->srcItem->dataSet()->locate(S("ID"), installs.last()));
        networks->actDelete->trigger();
        QVERIFY(
            fixtures::columnOf(m_db, S("NetworkInstalls"), installs.last(), S("Archive")).toBool());
        QVERIFY(!fixtures::columnOf(m_db, S("NetworkInstalls"), installs.first(), S("Archive"))
                     .toBool());
        QCOMPARE(descriptions(networks->srcItem->dataSet()), QStringList{S("LAN")});

        // A package's software: New without the package drop-down.
        w->tabMenu->setCurrentIndex(2);
        software = qobject_cast<TfrmDetails_Container_Software*>(page("Software"));
        QVERIFY(software);
        newButton =
            qobject_cast<QToolButton*>(software->dxBarMan_Main->widgetForAction(software->actNew));
        QVERIFY(newButton && !newButton->menu());
        QVERIFY(!software->actChoosePackage->isVisible());
        QVERIFY(software->actNew->isEnabled());
    }

    // The round trip: a machine template with two parts, a peripheral and a package, made in
    // Moldwell with every journal and service-log option set, writes no journal entry and no
    // service log; the main client's chooser offers it, and a machine made from it has them all.
    void roundTrip_data() { ty3test::addEngineRows(); }
    void roundTrip()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        allOptions(true);
        confirmations(true);
        const int office = record("SOFTWARE", "Software", "Office 2000", false);
        const int editorProduct = record("SOFTWARE", "Software", "Editor 2", false);
        TfrmMain* w = start();

        // The package, with two products.
        w->tabMenu->setCurrentIndex(2);
        w->dxBarButtonNew->click();
        auto* package = lastEditor<TfrmDlgMenu_Packages>();
        QVERIFY(package);
        package->qryItem->setValue(S("Description"), S("Office pack"));
        QVERIFY(package->selectTab(package->tabIndex(S("Software"))));
        for (const auto& [product, name] :
             {std::pair{office, "Office 2000"}, std::pair{editorProduct, "Editor 2"}}) {
            package->qryPacSoftware->append();
            auto* install = lastEditor<TfrmDlgMenu>();
            QVERIFY(install && install != package);
            install->qryItem->setValue(S("SoftwareID"), product);
            install->qryItem->setValue(S("Description"), S(name));
            saveAndClose(install);
        }
        saveAndClose(package);

        // The machine template.
        w->tabMenu->setCurrentIndex(0);
        w->dxBarButtonNew->click();
        auto* machine = lastEditor<TfrmDlgMenu>();
        QVERIFY(machine);
        machine->qryItem->setValue(S("Description"), S("Workstation"));
        saveAndClose(machine);
        QCOMPARE(descriptions(m_main->qryMachines), QStringList{S("Workstation")});
        const int model = m_main->qryMachines->value(S("ID")).toInt();

        // Two parts and a peripheral through its pages, the package through its Software page.
        for (const char* part : {"Disk", "Memory"}) {
            page("Components")->actNew->trigger();
            auto* editor = lastEditor<TfrmDlgMenu>();
            QVERIFY(editor);
            QCOMPARE(editor->windowTitle(), S("New Part Template"));
            editor->qryItem->setValue(S("Description"), S(part));
            saveAndClose(editor);
        }
        page("Peripherals")->actNew->trigger();
        auto* peripheral = lastEditor<TfrmDlgMenu>();
        QVERIFY(peripheral);
        QCOMPARE(peripheral->windowTitle(), S("New Machine Template"));
        peripheral->qryItem->setValue(S("Description"), S("Printer"));
        saveAndClose(peripheral);
        auto* software = qobject_cast<TfrmDetails_Container_Software*>(page("Software"));
        QVERIFY(software);
        QCOMPARE(software->actChoosePackage->text(), S("Add Package..."));
        useTemplate("Office pack", [software] { software->actChoosePackage->trigger(); });

        QCOMPARE(descriptions(m_main->qryMacParts), (QStringList{S("Disk"), S("Memory")}));
        QCOMPARE(descriptions(m_main->qryMacPeripherals), QStringList{S("Printer")});
        QCOMPARE(descriptions(m_main->qryMacSoftware),
                 (QStringList{S("Editor 2"), S("Office 2000")}));
        QCOMPARE(journalRows(), 0);
        QCOMPARE(serviceRows(), 0);
        QVERIFY(m_hooks->logs.empty());
        QVERIFY(fixtures::columnOf(m_db, S("Machines"), model, S("BarcodeNumber")).isNull());

        // The main client, next time its chooser opens.
        for (TfrmDlgMenu* e : TfrmDlgMenu::openEditors())
            delete e;
        processDeletes();
        m_window.reset();
        m_main.reset();
        ty3::setProgramProfile(ty3::ProgramProfile::mainClient());
        std::unique_ptr<TInventoryItem> chosen;
        useTemplate("Workstation",
                    [&chosen] { chosen = TY3_SelectTemplate_Select(TTemplateSelction::Machines); });
        auto* t = dynamic_cast<TMachine*>(chosen.get());
        QVERIFY(t);
        QCOMPARE(t->FParts.Count(), 2);
        QCOMPARE(t->FPeripherals.Count(), 1);
        QCOMPARE(t->FInstalledSoftware.Count(), 2);
        // As the main client's "Choose Template..." makes a live machine of it.
        t->FTemplate = false;
        t->FSystem = false;
        QVERIFY(ty3::newItem(S("MACHINE"), std::move(chosen)));
        auto* live = lastEditor<TfrmDlgMenu>();
        QVERIFY(live);
        saveAndClose(live);
        const int made = ty3::sql::scalar(m_db,
                                          S("SELECT ID FROM Machines WHERE Template=? AND "
                                            "AttachmentID IS NULL"),
                                          {false})
                             .toInt();
        QVERIFY(made > 0);
        QCOMPARE(
            fixtures::count(m_db, S("Parts WHERE AttachmentID=? AND Template=?"), {made, false}),
            2);
        QCOMPARE(
            fixtures::count(m_db, S("Machines WHERE AttachmentID=? AND Template=?"), {made, false}),
            1);
        QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls WHERE ContainerID=? AND Template=?"),
                                 {made, false}),
                 2);
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures for a person to look at, when asked for.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        const int model = record("MACHINE", "Machines", "Workstation", true);
        for (const char* part : {"Disk", "Memory"}) {
            const int id = record("PART", "Parts", part, true);
            fixtures::setColumns(m_db, S("Parts"), id, {S("AttachmentID")}, {model});
        }
        record("MACHINE", "Machines", "Server", true);
        record("PART", "Parts", "Graphics card", true);
        const int package = record("SOFTWARE_PACKAGE", "SoftwarePackages", "Office", false);
        const int product = record("SOFTWARE", "Software", "Office 2000", false);
        const int install = record("SOFTWARE_INSTALL", "SoftwareInstalls", "Office 2000", true);
        fixtures::setColumns(m_db, S("SoftwareInstalls"), install,
                             {S("ContainerID"), S("SoftwareID")}, {package, product});
        TfrmMain* w = start();
        w->resize(900, 640);
        QTest::qWait(200);
        w->grab().save(dir + S("/moldwell-main.png"));
        QVERIFY(m_main->qryMachines->locate(S("ID"), model));
        m_main->actEditMachine->trigger();
        auto* editor = lastEditor<TfrmDlgMenu>();
        QVERIFY(editor);
        QTest::qWait(200);
        editor->grab().save(dir + S("/moldwell-machine-editor.png"));
        editor->selectTab(editor->tabIndex(S("Components")));
        QTest::qWait(200);
        editor->grab().save(dir + S("/moldwell-machine-editor-components.png"));
        w->tabMenu->setCurrentIndex(2);
        QTest::qWait(200);
        w->grab().save(dir + S("/moldwell-packages.png"));
        QVERIFY(ty3::editItem(S("SOFTWARE_PACKAGE"), package));
        auto* packageEditor = lastEditor<TfrmDlgMenu_Packages>();
        QVERIFY(packageEditor);
        packageEditor->selectTab(packageEditor->tabIndex(S("Software")));
        QTest::qWait(200);
        packageEditor->grab().save(dir + S("/moldwell-package-editor.png"));

        // The bar with buttons the user has left off, and the menu the bar offers.
        auto* layout = w->findChild<ty3::ToolBarLayout*>();
        QVERIFY(layout);
        w->tabMenu->setCurrentIndex(0);
        for (const char* button : {"dxBarDBNavFirst", "dxBarDBNavLast", "actInventoryDelete"})
            layout->setButtonShown(S(button), false);
        QTest::qWait(200);
        w->grab().save(dir + S("/moldwell-main-customised.png"));
        std::unique_ptr<QMenu> menu(layout->createMenu(w));
        menu->popup(w->mapToGlobal(QPoint(200, 50)));
        QTest::qWait(200);
        menu->grab().save(dir + S("/moldwell-bar-menu.png"));
        menu.reset();
        for (const QString& button : layout->buttons())
            layout->setButtonShown(button, true);
    }
#endif
};

TY3_TEST_MAIN(TestMoldwell)
#include "tst_moldwell.moc"
