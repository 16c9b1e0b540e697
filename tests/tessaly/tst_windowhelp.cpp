// F1 in every window of Tessaly that has a help topic opens that topic, as its Help button or
// command does; the main window's opens the contents. (api_tst_help proves that every topic has
// its own page.)

#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TfrmDlgDBLogin.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "common/dialogs/DlgDeleteCustom.h"
#include "common/dialogs/DlgMiscAction.h"
#include "common/dialogs/DlgNewCustom.h"
#include "common/dialogs/DlgSelectTemplate.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/DlgAlarms.h"
#include "tessaly/DlgExport.h"
#include "tessaly/DlgFieldManager.h"
#include "tessaly/DlgGeneric.h"
#include "tessaly/DlgOptions.h"
#include "tessaly/DlgSearch.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"
#include "tessaly/SelectImportFormat.h"
#include "tessaly/TY3_API_Login.h"

#include <QPointer>

#include <functional>
#include <memory>

using fixtures::S;

namespace {

using Opener = std::function<QWidget*()>;

// Builds an opener that default-constructs W. The test deletes the window itself after the row.
template <class W> Opener make()
{
    return [] { return new W; };
}

// Opens an item editor through ty3::newItem for the given word. The cast gives every opener the
// same return type.
Opener editor(const char* word)
{
    return [word] { return static_cast<QWidget*>(ty3::newItem(S(word), nullptr)); };
}

// The record the windows about one record are opened on.
int g_record = 0;

} // namespace

// Opener must be registered as a metatype to serve as a QTest data column.
Q_DECLARE_METATYPE(Opener)

class TestWindowHelp : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    // The four data modules live for the whole test case. They are created once in initTestCase
    // and destroyed in reverse order in cleanupTestCase.
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;

private slots:
    // The English locale keeps locale-dependent text the same on every machine. The forms are
    // registered before any editor row opens one. The Miscellany record's id is what the hyperlink
    // row opens on.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterTessalyForms();
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        g_record = fixtures::makeRecord(db, S("MISCELLANY"), S("Miscellany"), S("Toner"));
        startWindows();
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
        // Not the first run, which opens the contents by itself.
        ty3::Settings().writeBool(S("RunBefore"), true);
    }

    // CurrentUser goes first, then the modules in the reverse of their creation order.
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

    // Each row pairs an opener with the topic that F1 must request. The main window's expected
    // topic is the contents.
    void f1OpensTheWindowsTopic_data()
    {
        namespace help = ty3::help;
        QTest::addColumn<Opener>("open");
        QTest::addColumn<int>("topic");
        QTest::newRow("main window") << make<TfrmMain>() << int(help::kContents);
        QTest::newRow("search") << make<TfrmDlgSearch>() << help::kSearch;
        QTest::newRow("alarms") << make<TfrmDlgAlarms>() << help::kAlarms;
        QTest::newRow("field manager") << make<TfrmDlgFieldManager>() << help::kFieldManager;
        QTest::newRow("options") << make<TfrmDlgOptions>() << help::kOptions;
        QTest::newRow("import chooser") << make<TfrmSelectImportFormat>() << help::kImport;
        QTest::newRow("set current user") << make<TfrmLogin>() << help::kSetCurrentUser;
        QTest::newRow("database login") << make<TfrmDlgDBLogin>() << help::kDatabaseLogin;
        QTest::newRow("new custom field") << make<TfrmDlgNewCustom>() << help::kNewCustomField;
        QTest::newRow("new hyperlink") << Opener([] {
            auto* w = new TfrmDlgNewCustom;
            w->NewHyperlink(g_record);
            return static_cast<QWidget*>(w);
        }) << help::kNewHyperlink;
        QTest::newRow("export, table choice") << make<TfrmDlgExport>() << help::kExport;
        QTest::newRow("export, format and file") << Opener([] {
            // The run outlives every wizard made on it.
            static TExportRun run(S("MachineDetails"));
            return static_cast<QWidget*>(new TfrmExportWizard(run));
        }) << help::kExport;
        QTest::newRow("remove custom field") << make<TfrmDlgDeleteCustom>() << help::kRemoveCustom;
        QTest::newRow("new generic field") << make<TfrmDlgNewGeneric>() << help::kGenericFields;
        QTest::newRow("remove generic field")
            << make<TfrmDlgDeleteGeneric>() << help::kRemoveGeneric;
        QTest::newRow("restock") << make<TfrmDlgMiscAction_Restock>() << help::kRestock;
        QTest::newRow("loan") << make<TfrmDlgMiscActionLoan>() << help::kLoan;
        QTest::newRow("return") << make<TfrmDlgMiscActionReturn>() << help::kReturn;
        QTest::newRow("write off") << make<TfrmDlgMiscActionWriteOff>() << help::kWriteOff;
        QTest::newRow("machine template chooser") << Opener([] {
            auto* w = new TfrmDlgSelectTemplate;
            w->RestrictTo(TTemplateSelction::Machines);
            return static_cast<QWidget*>(w);
        }) << help::kMachineTemplates;
        QTest::newRow("part template chooser") << Opener([] {
            auto* w = new TfrmDlgSelectTemplate;
            w->RestrictTo(TTemplateSelction::Parts);
            return static_cast<QWidget*>(w);
        }) << help::kPartTemplates;
        QTest::newRow("package chooser") << Opener([] {
            auto* w = new TfrmDlgSelectTemplate;
            w->RestrictTo(TTemplateSelction::Packages);
            return static_cast<QWidget*>(w);
        }) << help::kPackageTemplates;
        // Each editor word becomes its own row, named "editor " plus the word.
        const struct {
            const char* word;
            int topic;
        } editors[] = {
            {"NETWORK", help::kNetworkEditor},
            {"MACHINE", help::kMachineEditor},
            {"NETWORK_INSTALL", help::kNetworkInstallationEditor},
            {"SOFTWARE_INSTALL", help::kSoftwareInstallationEditor},
            {"PART", help::kPartEditor},
            {"SOFTWARE", help::kSoftwareEditor},
            {"MEDIUM", help::kMediumEditor},
            {"MISCELLANY", help::kMiscellanyEditor},
            {"ORGANISATION", help::kOrganizationEditor},
            {"CONTACT", help::kIndividualEditor},
            {"TASK", help::kTaskEditor},
            {"SERVICE", help::kServiceLogEditor},
            {"JOURNAL", help::kJournalEditor},
        };
        for (const auto& e : editors)
            QTest::addRow("editor %s", e.word) << editor(e.word) << e.topic;
    }

    void f1OpensTheWindowsTopic()
    {
        QFETCH(Opener, open);
        QFETCH(int, topic);
        // The QPointer notices if the window deletes itself.
        QPointer<QWidget> w = open();
        QVERIFY(w);
        w->show();
        w->activateWindow();
        // The test waits for activation so that the F1 key reaches this window and no other.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Anything recorded while opening is cleared, so that only the topic requested by F1 is
        // compared.
        m_desktop->clear();
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the focused widget if it lies in this window, otherwise to the window
        // itself. Exactly one topic must be recorded.
        QTest::keyClick(focus && focus->window() == w->window() ? focus : w.data(), Qt::Key_F1);
        QCOMPARE(m_desktop->helpTopics(), QList<int>{topic});
        // Screenshots are saved only when a shot folder is set, and only for the export rows.
        // "export, table choice" becomes "help-export-table-choice.png".
        if (const QString dir = ty3test::shotDir();
            !dir.isEmpty() && QByteArray(QTest::currentDataTag()).startsWith("export"))
            w->grab().save(dir + S("/help-") +
                           S(QTest::currentDataTag()).replace(u' ', u'-').remove(u',') + S(".png"));
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
        m_prompter->clear();
        // Delete-on-close is switched off so that closing does not schedule a second deletion. If
        // the window is already gone, data() is null, and deleting null does nothing.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->close();
        ty3test::processDeletes();
        delete w.data();
        // Prompts raised while closing are cleared so they do not carry over into the next row.
        m_prompter->clear();
    }
};

TY3_TEST_MAIN(TestWindowHelp)
#include "tst_windowhelp.moc"
