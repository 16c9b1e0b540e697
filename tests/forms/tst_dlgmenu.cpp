// The edit dialog base, proven end to end with an editor that exists only here: a network editor
// with a details page, and Links/Custom pages registered the way the program registers its own.

#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/DetailsTemplate.h"
#include "common/DlgConfirmNew.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/FieldBinder.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {

// Returned by TfrmDlgMenu_Sample::HelpContext; toolbarAndHelp expects exactly this one topic to
// reach the recording desktop when actHelp fires.
constexpr int kSampleHelpTopic = 4242;

/// The details page of the sample editor.
class SamplePage : public TfrmDetails {
public:
    // The edits need these object names because the tests find them through edit() by name. The
    // binder ties each edit to a field of whatever data source SetDataSource gives the page later.
    SamplePage()
    {
        setObjectName(S("frmDetails_Sample"));
        auto* description = new QLineEdit;
        description->setObjectName(S("edtDescription"));
        auto* type = new QLineEdit;
        type->setObjectName(S("edtType"));
        addItem(S("Description"), description);
        addItem(S("Type"), type);
        // Once CreatePane binds the page to qryItem, typing here writes the item's Description.
        // declinedArchiveKeepsEditorWorking reads that field back from qryItem to prove it.
        binder->text(description, S("Description"));
        binder->text(type, S("Type"));
    }
};

/// A stand-in for the Links and Custom pages: the current row's name and value.
class ValuePage : public TfrmDetails {
public:
    // `name` becomes the page's object name and `valueField` picks the field edtValue edits.
    // initTestCase passes "Hyperlink" for Links and "Value" for Custom, while edtName always edits
    // Description.
    ValuePage(const QString& name, const QString& valueField)
    {
        setObjectName(name);
        auto* edtName = new QLineEdit;
        edtName->setObjectName(S("edtName"));
        auto* edtValue = new QLineEdit;
        edtValue->setObjectName(S("edtValue"));
        addItem(S("Name"), edtName);
        addItem(S("Value"), edtValue);
        binder->text(edtName, S("Description"));
        binder->text(edtValue, valueField);
    }
};

/// An editor of networks that declares only what differs from the base.
class TfrmDlgMenu_Sample : public TfrmDlgMenu {
public:
    // Passes "Networks" and "NETWORK" to the base. The toolbar key and placement section are set
    // before FormCreate runs, and the constructor ends with FormCreate.
    TfrmDlgMenu_Sample() : TfrmDlgMenu(S("Networks"), S("NETWORK"))
    {
        setObjectName(S("frmDlgMenu_Sample"));
        setToolbarKey(S("Sample"));
        setPlacementSection(S("Edit Sample"));
        FormCreate();
    }

protected:
    // The tests attach a SpeakerProbe to this same Networks speaker, so its count shows how many
    // refreshes the editor's saves caused.
    TRefreshSpeaker* Speaker() const override { return dmRefresh->Networks(); }
    // Builds a page only for the "Details" caption and returns nullptr for every other caption.
    // The Links and Custom pages come from the factories registered in initTestCase.
    TfrmDetails* CreatePane(const QString& caption) override
    {
        if (caption != QLatin1String("Details"))
            return nullptr;
        auto* page = new SamplePage;
        // Binds the page to qryItem, so its two edits read and write the record being edited.
        page->SetDataSource(qryItem);
        return page;
    }
    void CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem&) override
    {
        ds.setValue(S("Notes"), S("Set by the editor"));
    }
    // Passes the id on to the Networks delete call with `true`. declinedArchiveKeepsEditorWorking
    // expects the row's Archive column to be set afterwards rather than the row to be gone.
    bool DeleteItem(int AID) override { return TY3_API_Networks_Delete(AID, true); }
    int HelpContext() const override { return kSampleHelpTopic; }
};

/// Counts the refreshes of a speaker through a listener of its own.
struct SpeakerProbe {
    // Registers a one-column in-memory dataset as a listener of the speaker. The counter is
    // connected only after open(), so the probe's own opening is not counted and count starts at
    // 0.
    explicit SpeakerProbe(TRefreshSpeaker* speaker) : speaker(speaker)
    {
        probe.addField(S("ID"), ty3::FieldType::Integer);
        probe.open();
        speaker->AddListener(&probe);
        QObject::connect(&probe, &ty3::DataSet::opened, [this] { ++count; });
    }
    // Unregisters the probe so the speaker never keeps a pointer to a destroyed dataset.
    ~SpeakerProbe() { speaker->RemoveListener(&probe); }
    TRefreshSpeaker* speaker;
    ty3::MemDataSet probe;
    // Raised by one for each `opened` signal of the probe. After one successful save,
    // newRecordConfirmSaveAndClose expects 1.
    int count = 0;
};

// Returns the first line edit named `name` under `form` that is visible to it, or else the first
// hidden one, or nullptr. The visible match comes first because several pages can hold an edit of
// the same name; ValuePage builds "edtName" and "edtValue" for both Links and Custom, so the page
// on the current tab wins.
QLineEdit* edit(QWidget* form, const char* name)
{
    const QList<QLineEdit*> all = form->findChildren<QLineEdit*>(S(name));
    for (QLineEdit* e : all) {
        if (e->isVisibleTo(form))
            return e;
    }
    // The hidden fallback still reaches an edit on a page that has not been shown yet. An empty
    // search yields nullptr, which callers here pass straight on without checking.
    return all.isEmpty() ? nullptr : all.first();
}

// The tables that fixtures::dump snapshots. A test compares a dump taken before and after the
// editor runs to prove that nothing was written.
const QStringList kTables{S("Items"), S("Networks"), S("CustomFields"), S("Hyperlinks")};

/// Answers as the scripted prompter does, and runs `look` whenever a question is asked: what the
/// user sees while deciding.
class LookingPrompter final : public ty3::Prompter {
public:
    // Forwards every prompt to `answers`, so scripted replies and the recorded asks stay in the
    // wrapped prompter.
    LookingPrompter(ty3::Prompter& answers, std::function<void()> look)
        : m_answers(answers), m_look(std::move(look))
    {}

protected:
    void doMessage(const QString& text, const QString& caption, Icon icon) override
    {
        m_answers.message(text, caption, icon);
    }
    QMessageBox::StandardButton doQuestion(const QString& text, const QString& caption,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           Icon icon) override
    {
        // Runs the look before the answer is taken, so it sees the editor exactly as it is while
        // the question is open.
        m_look();
        return m_answers.question(text, caption, buttons, defaultButton, icon);
    }
    std::optional<QString> doInput(const QString& caption, const QString& label,
                                   const QString& initial) override
    {
        return m_answers.input(caption, label, initial);
    }
    QString doOpenFileName(const QString& caption, const QString& dir,
                           const QString& filter) override
    {
        return m_answers.openFileName(caption, dir, filter);
    }
    QString doSaveFileName(const QString& caption, const QString& dir,
                           const QString& filter) override
    {
        return m_answers.saveFileName(caption, dir, filter);
    }
    void doBeep() override { m_answers.beep(); }

private:
    ty3::Prompter& m_answers;
    std::function<void()> m_look;
};

} // namespace

class TestDlgMenu : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    QSqlDatabase m_db;

    // Gives each test a fresh database for the engine, seeded with one generic field "Speed" and
    // one generic link "Vendor site" for NETWORK. These seeds are why each new network is expected
    // to get one custom field and one link. Deleting ConfirmNew makes every test start with the
    // confirm dialog enabled, even after dontAskAgain has stored false.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3::sql::exec(m_db, S("INSERT INTO GenericFields (ItemType, Description) VALUES (?, ?)"),
                       {S("NETWORK"), S("Speed")});
        ty3::sql::exec(m_db, S("INSERT INTO GenericLinks (ItemType, Description) VALUES (?, ?)"),
                       {S("NETWORK"), S("Vendor site")});
        m_refresh = std::make_unique<TdmRefresh>();
        startWindows();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).deleteValue(S("ConfirmNew"));
    }

    // Creates a network that already has the custom field Speed = "10 Mbit", which the failure
    // tests expect to find unchanged after a rollback.
    int existingNetwork(const QString& description)
    {
        const int id = fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), description);
        ty3::sql::exec(m_db,
                       S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                       {id, S("Speed"), S("10 Mbit")});
        return id;
    }

    // Reads one custom field's Value for an item. A null Value converts to an empty string through
    // toString(), which templateValues relies on for Speed.
    QString customValue(int itemId, const QString& name)
    {
        return ty3::sql::scalar(m_db,
                                S("SELECT Value FROM CustomFields WHERE ItemID=? AND "
                                  "Description=?"),
                                {itemId, name})
            .toString();
    }

    // Fails with the prompter's description when any prompt arrived that no test had scripted.
    void checkNoUnexpectedPrompts()
    {
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

private slots:
    // Runs once for the whole run, so the registrations hold for every test. ty3::newItem and
    // ty3::editItem with "NETWORK" build TfrmDlgMenu_Sample through these factories.
    void initTestCase()
    {
        ty3::registerPage(S("Links"),
                          [] { return new ValuePage(S("frmDetails_Links"), S("Hyperlink")); });
        ty3::registerPage(S("Custom"),
                          [] { return new ValuePage(S("frmDetails_Custom"), S("Value")); });
        ty3::registerEditor(S("NETWORK"), [] { return new TfrmDlgMenu_Sample; });
    }

    // Runs after each test in this order: windows are finished, deferred deletes are processed,
    // then the refresh module and the database handle are released. This way no editor outlives
    // the module or the connection it used.
    void cleanup()
    {
        finishWindows();
        processDeletes();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    // For each of six actions, checks the matching button in dxBarManager1 uses that action and
    // shows the expected caption, tooltip and shortcut. Preview expects an empty shortcut, and
    // Delete is captioned "Archive". It also checks the editor is a parentless window titled "Item
    // Details" and that Help sends kSampleHelpTopic to the desktop.
    void toolbarAndHelp()
    {
        open(S("sqlite"));
        ty3::RecordingDesktop desktop;
        // Installs the recording desktop for this scope so that the help request is captured
        // instead of opened.
        ty3::ScopedDesktop scoped(desktop);
        auto* editor = new TfrmDlgMenu_Sample;
        struct Button {
            const char* action;
            const char* button;
            const char* caption;
            const char* hint;
            QKeySequence shortcut;
        };
        const Button expected[] = {
            {"actSaveAndClose", "dxBarButtonSaveExit", "Save and Close",
             "Save item and close dialog", QKeySequence(S("Ctrl+S"))},
            {"actSaveAndNew", "dxBarButtonSaveNew", "Save and New",
             "Save item and continue with new record", QKeySequence(S("Ctrl+N"))},
            {"actPrint", "dxBarButtonPrint", "Print", "Print", QKeySequence(S("Ctrl+P"))},
            {"actPreview", "dxBarButtonPreview", "Preview", "Print preview", QKeySequence()},
            {"actDelete", "dxBarButtonDelete", "Archive", "Archive item",
             QKeySequence(S("Ctrl+D"))},
            {"actHelp", "dxBarButtonHelp", "Help", "Show help", QKeySequence(S("F1"))},
        };
        for (const Button& b : expected) {
            auto* action = editor->findChild<QAction*>(S(b.action));
            QVERIFY2(action, b.action);
            auto* button = editor->dxBarManager1->findChild<QToolButton*>(S(b.button));
            QVERIFY2(button, b.button);
            QCOMPARE(button->defaultAction(), action);
            QCOMPARE(button->text(), S(b.caption));
            QCOMPARE(action->toolTip(), S(b.hint));
            QCOMPARE(action->shortcut(), b.shortcut);
        }
        QCOMPARE(editor->windowTitle(), S("Item Details"));
        QVERIFY(editor->isWindow());
        QVERIFY(!editor->parentWidget());
        editor->actHelp->trigger();
        QCOMPARE(desktop.helpTopics(), QList<int>{kSampleHelpTopic});
        // The editor was never shown or closed here, so it is deleted by hand.
        delete editor;
    }

    void newRecordConfirmSaveAndClose_data() { ty3test::addEngineRows(); }
    void newRecordConfirmSaveAndClose()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        SpeakerProbe networks(dmRefresh->Networks());
        const QString before = fixtures::dump(m_db, kTables);

        TfrmDlgMenu* editor = ty3::newItem(S("NETWORK"), nullptr);
        QVERIFY(editor && editor->isVisible());
        QVERIFY(editor->IsNewRecord());
        QVERIFY(!editor->actDelete->isEnabled());
        type(edit(editor, "edtDescription"), S("Backbone"));
        // The window title follows the typed description.
        QCOMPARE(editor->windowTitle(), S("Backbone"));

        // Cancel keeps the editor on "Details" and writes nothing.
        {
            // The driver answers the frmDlgConfirmNew dialog by clicking Cancel. Asking to go to
            // Links then returns false, and handled() == 1 proves the dialog appeared exactly
            // once.
            ty3test::ModalDriver driver;
            driver.expect(S("frmDlgConfirmNew"), [](QWidget* w) {
                static_cast<TfrmDlgConfirmNew*>(w)->btnCancel->click();
            });
            QVERIFY(!editor->selectTab(editor->tabIndex(S("Links"))));
            QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
            QCOMPARE(driver.handled(), 1);
        }
        QCOMPARE(editor->tabMenu->currentIndex(), 0);
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        // No refresh happened, because nothing was saved.
        QCOMPARE(networks.count, 0);

        // OK saves the record with the generic custom field and link, then shows "Custom".
        {
            ty3test::ModalDriver driver;
            driver.expect(S("frmDlgConfirmNew"), [](QWidget* w) {
                static_cast<TfrmDlgConfirmNew*>(w)->btnCreate->click();
            });
            // Clicking Create saves the new record and lets the tab change go through, so
            // selectTab returns true and Custom becomes current.
            QVERIFY(editor->selectTab(editor->tabIndex(S("Custom"))));
            QCOMPARE(driver.handled(), 1);
        }
        QVERIFY(!editor->IsNewRecord());
        QVERIFY(editor->SavedChanges);
        const int id = editor->qryItem->value(S("ID")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(fixtures::columnOf(m_db, S("Networks"), id, S("Description")).toString(),
                 S("Backbone"));
        // The record gets one custom field copied from GenericFields ("Speed") and one link copied
        // from GenericLinks ("Vendor site").
        QCOMPARE(fixtures::count(m_db, S("CustomFields WHERE ItemID=?"), {id}), 1);
        QCOMPARE(fixtures::count(m_db, S("Hyperlinks WHERE ItemID=? AND Description=?"),
                                 {id, S("Vendor site")}),
                 1);
        QCOMPARE(networks.count, 1);
        QVERIFY(editor->actDelete->isEnabled());

        // The Custom page shows the saved field; a value typed there is saved with the record.
        QVERIFY(editor->frmDetailsCustom && editor->frmDetailsCustom->isVisible());
        QCOMPARE(edit(editor->frmDetailsCustom, "edtName")->text(), S("Speed"));
        type(edit(editor->frmDetailsCustom, "edtValue"), S("100 Mbit"));
        // The QPointer becomes null once the editor is deleted, which shows that Save and Close
        // really destroyed it.
        QPointer<TfrmDlgMenu> alive(editor);
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(!alive);
        QCOMPARE(customValue(id, S("Speed")), S("100 Mbit"));
        QCOMPARE(fixtures::count(m_db, S("Networks")), 1);
        QCOMPARE(networks.count, 1); // the record itself did not change again
        checkNoUnexpectedPrompts();
    }

    void dontAskAgain_data() { ty3test::addEngineRows(); }
    // Ticking "don't ask" and pressing Return accepts the dialog and stores ConfirmNew as false.
    // The second editor then saves on leaving Details, and the `none` driver, which has no
    // expectations, reports a failure if any dialog appears.
    void dontAskAgain()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        TfrmDlgMenu* first = ty3::newItem(S("NETWORK"), nullptr);
        type(edit(first, "edtDescription"), S("First"));
        {
            ty3test::ModalDriver driver;
            driver.expect(S("frmDlgConfirmNew"), [](QWidget* w) {
                auto* dlg = static_cast<TfrmDlgConfirmNew*>(w);
                dlg->chkDontAsk->setChecked(true);
                QTest::keyClick(dlg->chkDontAsk, Qt::Key_Return);
            });
            QVERIFY(first->selectTab(first->tabIndex(S("Links"))));
            QCOMPARE(driver.handled(), 1);
        }
        // readBool defaults to true, and open() deleted the key, so reading false here can only
        // come from the dialog.
        QCOMPARE(
            ty3::Settings(QString::fromLatin1(ty3::kProductKey)).readBool(S("ConfirmNew"), true),
            false);

        // The next new record is saved at once when it leaves "Details".
        TfrmDlgMenu* second = ty3::newItem(S("NETWORK"), nullptr);
        type(edit(second, "edtDescription"), S("Second"));
        ty3test::ModalDriver none;
        QVERIFY(second->selectTab(second->tabIndex(S("Links"))));
        QVERIFY2(none.failures().isEmpty(), qPrintable(none.failures().join(u'\n')));
        QVERIFY(!second->IsNewRecord());
        QCOMPARE(fixtures::count(m_db, S("Networks WHERE Description=?"), {S("Second")}), 1);
    }

    void cancelNewRecordLeavesNothing_data() { ty3test::addEngineRows(); }
    // Answering No to the close question discards the new record: the editor is deleted, exactly
    // one question was asked, and the tables are unchanged.
    void cancelNewRecordLeavesNothing()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const QString before = fixtures::dump(m_db, kTables);
        TfrmDlgMenu* editor = ty3::newItem(S("NETWORK"), nullptr);
        type(edit(editor, "edtDescription"), S("Never saved"));
        QPointer<TfrmDlgMenu> alive(editor);
        m_prompter->answerButton(QMessageBox::No);
        editor->close();
        processDeletes();
        QVERIFY(!alive);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, S("Save changes before closing this window?"));
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        checkNoUnexpectedPrompts();
    }

    void failedSaveOfNewRecord_data() { ty3test::addEngineRows(); }
    void failedSaveOfNewRecord()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        SpeakerProbe networks(dmRefresh->Networks());
        // Makes an INSERT into Networks fail whenever the new Description is 'Broken'.
        fixtures::failWhen(m_db, S("Networks"), S("INSERT"), S("NEW.Description = 'Broken'"));
        const QString before = fixtures::dump(m_db, kTables);

        TfrmDlgMenu* editor = ty3::newItem(S("NETWORK"), nullptr);
        type(edit(editor, "edtDescription"), S("Broken"));
        type(edit(editor, "edtType"), S("TCP/IP"));
        editor->actSaveAndClose->trigger();
        processDeletes();

        // Shown again, still a new record with every entry, and nothing written.
        QVERIFY(editor->isVisible());
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(edit(editor, "edtDescription")->text(), S("Broken"));
        QCOMPARE(edit(editor, "edtType")->text(), S("TCP/IP"));
        QVERIFY(editor->qryItem->isNull(S("ID")));
        // The in-memory custom-field and link lists still hold their one seeded row each after the
        // failed insert, so a later save can still write them.
        QCOMPARE(editor->memCustom->recordCount(), 1);
        QCOMPARE(editor->memLinks->recordCount(), 1);
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        QCOMPARE(networks.count, 0);
        QCOMPARE(m_prompter->asks().size(), 1);
        // The failed save is reported once, with a Critical icon.
        QCOMPARE(m_prompter->asks().first().icon, ty3::Prompter::Icon::Critical);

        // Corrected, it saves once, with its custom field and link.
        type(edit(editor, "edtDescription"), S("Mended"));
        QPointer<TfrmDlgMenu> alive(editor);
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(!alive);
        QCOMPARE(fixtures::count(m_db, S("Networks")), 1);
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM Networks")).toInt();
        QCOMPARE(fixtures::columnOf(m_db, S("Networks"), id, S("Type")).toString(), S("TCP/IP"));
        QCOMPARE(fixtures::count(m_db, S("CustomFields WHERE ItemID=?"), {id}), 1);
        QCOMPARE(fixtures::count(m_db, S("Hyperlinks WHERE ItemID=?"), {id}), 1);
        // The total of 1 for the whole table shows the failed first attempt left no stray
        // custom-field row.
        QCOMPARE(fixtures::count(m_db, S("CustomFields")), 1);
        QCOMPARE(networks.count, 1);
    }

    void failedSaveOfExistingRecord_data() { ty3test::addEngineRows(); }
    void failedSaveOfExistingRecord()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = existingNetwork(S("Office LAN"));
        // Makes an UPDATE of Networks fail when Description becomes 'Broken'. Inserts still work.
        fixtures::failWhen(m_db, S("Networks"), S("UPDATE"), S("NEW.Description = 'Broken'"));
        const QString before = fixtures::dump(m_db, kTables);

        auto* editor = new TfrmDlgMenu_Sample;
        QVERIFY(editor->EditItem(id));
        QCOMPARE(editor->windowTitle(), S("Office LAN"));
        // The custom value is edited first, then the test returns to Details by index 0, so the
        // save posts the custom field before the record update fails.
        QVERIFY(editor->selectTab(editor->tabIndex(S("Custom"))));
        type(edit(editor->frmDetailsCustom, "edtValue"), S("1 Gbit"));
        QVERIFY(editor->selectTab(0));
        type(edit(editor, "edtDescription"), S("Broken"));
        editor->actSaveAndClose->trigger();
        processDeletes();

        // The custom field was posted before the record failed: it is rolled back and the
        // user's value is pending again, so a later save still writes it.
        QVERIFY(editor->isVisible());
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        QVERIFY(editor->qryCustom->isEditing());
        QCOMPARE(editor->qryCustom->value(S("Value")).toString(), S("1 Gbit"));
        QVERIFY(editor->qryItem->isEditing());
        QCOMPARE(edit(editor, "edtDescription")->text(), S("Broken"));

        // With a valid description, the same editor saves both the pending custom value and the
        // renamed record.
        type(edit(editor, "edtDescription"), S("Office LAN 2"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(customValue(id, S("Speed")), S("1 Gbit"));
        QCOMPARE(fixtures::columnOf(m_db, S("Networks"), id, S("Description")).toString(),
                 S("Office LAN 2"));
    }

    // Builds four rows, "sqlite saves", "sqlite fails", "postgres saves" and "postgres fails",
    // crossing the two engines with whether custom-field updates fail.
    void closeQuestionCoversCustomFields_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("failing");
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(" saves"))) << false;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(" fails"))) << true;
        }
    }
    void closeQuestionCoversCustomFields()
    {
        QFETCH(QString, engine);
        QFETCH(bool, failing);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = existingNetwork(S("Office LAN"));
        if (failing)
            fixtures::failWhen(m_db, S("CustomFields"), S("UPDATE"));

        auto* editor = new TfrmDlgMenu_Sample;
        QVERIFY(editor->EditItem(id));
        QVERIFY(editor->selectTab(editor->tabIndex(S("Custom"))));
        type(edit(editor->frmDetailsCustom, "edtValue"), S("1 Gbit"));
        // Only the custom value was changed and qryItem is not editing, so the close question must
        // be triggered by the custom field alone.
        QVERIFY(!editor->qryItem->isEditing());
        QPointer<TfrmDlgMenu> alive(editor);
        m_prompter->answerButton(QMessageBox::Yes);
        editor->close();
        processDeletes();
        QCOMPARE(m_prompter->asks().first().text, S("Save changes before closing this window?"));
        if (!failing) {
            QVERIFY(!alive);
            QCOMPARE(customValue(id, S("Speed")), S("1 Gbit"));
            return;
        }
        // When the custom-field update fails, the editor survives. A second ask with a Critical
        // icon follows, the typed value stays pending, and the database keeps "10 Mbit".
        QVERIFY(alive);
        QVERIFY(editor->isVisible());
        QCOMPARE(m_prompter->asks().size(), 2);
        QCOMPARE(m_prompter->asks().at(1).icon, ty3::Prompter::Icon::Critical);
        QCOMPARE(edit(editor->frmDetailsCustom, "edtValue")->text(), S("1 Gbit"));
        QVERIFY(editor->HasPendingChanges());
        QCOMPARE(customValue(id, S("Speed")), S("10 Mbit"));
    }

    // An existing record opened and closed with no edits asks nothing and is deleted.
    void existingRecordClosesWithoutQuestion()
    {
        open(S("sqlite"));
        const int id = existingNetwork(S("Office LAN"));
        auto* editor = new TfrmDlgMenu_Sample;
        QVERIFY(editor->EditItem(id));
        QPointer<TfrmDlgMenu> alive(editor);
        editor->close();
        processDeletes();
        QVERIFY(!alive);
        QVERIFY(m_prompter->asks().isEmpty());
    }

    void declinedArchiveKeepsEditorWorking_data() { ty3test::addEngineRows(); }
    void declinedArchiveKeepsEditorWorking()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Turns on the delete confirmation for networks; the option column's spelling is used as
        // it stands.
        ty3::sql::exec(m_db, S("UPDATE Options SET Comfirm_Delete_Networks=?"), {true});
        const int id = existingNetwork(S("Office LAN"));
        auto* editor = new TfrmDlgMenu_Sample;
        QVERIFY(editor->EditItem(id));

        // While the user is asked, the record stays in view.
        QLineEdit* description = edit(editor, "edtDescription");
        QString shownWhileAsked;
        // The look copies the description text at the moment the archive question is asked.
        LookingPrompter looking(*m_prompter, [&] { shownWhileAsked = description->text(); });
        m_prompter->answerButton(QMessageBox::Cancel);
        {
            // The looking prompter is installed only for the first trigger. The second trigger is
            // answered by m_prompter directly.
            const ty3::ScopedPrompter scope(looking);
            editor->actDelete->trigger();
        }
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(shownWhileAsked, S("Office LAN"));
        QVERIFY(editor->isVisible());
        // After Cancel, the data source, the dataset controls and the edit are all usable again,
        // and typing still reaches qryItem.
        QVERIFY(editor->srcItem->isEnabled());
        QVERIFY(!editor->qryItem->controlsDisabled());
        QCOMPARE(description->text(), S("Office LAN"));
        QVERIFY(!description->isReadOnly());
        type(description, S("Still editable"));
        QCOMPARE(editor->qryItem->value(S("Description")).toString(), S("Still editable"));
        QVERIFY(!fixtures::columnOf(m_db, S("Networks"), id, S("Archive")).toBool());

        // Accepted, the pending edit is saved first, the record archived and the editor gone.
        QPointer<TfrmDlgMenu> alive(editor);
        // After Ok, the pending "Still editable" edit is saved, the record is archived, and the
        // editor is deleted.
        m_prompter->answerButton(QMessageBox::Ok);
        editor->actDelete->trigger();
        processDeletes();
        QVERIFY(!alive);
        QVERIFY(fixtures::columnOf(m_db, S("Networks"), id, S("Archive")).toBool());
        QCOMPARE(fixtures::columnOf(m_db, S("Networks"), id, S("Description")).toString(),
                 S("Still editable"));
        checkNoUnexpectedPrompts();
    }

    void unknownIdOpensNothing()
    {
        open(S("sqlite"));
        existingNetwork(S("Office LAN"));
        // An id with no matching row opens no editor. The editor shows one message, "Locate
        // Error", and editItem returns nullptr.
        QVERIFY(!ty3::editItem(S("NETWORK"), 987654));
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text,
                 S("Tessaly was unable to locate the requested item."));
        QCOMPARE(m_prompter->asks().first().caption, S("Locate Error"));
    }

    void saveAndNew_data() { ty3test::addEngineRows(); }
    // Save and New writes "First", then keeps the editor open as a fresh new record on Details.
    // The description is cleared, Delete is disabled again, and one generic custom field is seeded
    // again. Saving "Second" gives two networks with one custom field each.
    void saveAndNew()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        TfrmDlgMenu* editor = ty3::newItem(S("NETWORK"), nullptr);
        type(edit(editor, "edtDescription"), S("First"));
        editor->actSaveAndNew->trigger();
        QCOMPARE(fixtures::count(m_db, S("Networks WHERE Description=?"), {S("First")}), 1);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(editor->tabMenu->currentIndex(), 0);
        QVERIFY(!editor->actDelete->isEnabled());
        QCOMPARE(edit(editor, "edtDescription")->text(), QString());
        QCOMPARE(editor->memCustom->recordCount(), 1);

        type(edit(editor, "edtDescription"), S("Second"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(fixtures::count(m_db, S("Networks")), 2);
        QCOMPARE(fixtures::count(m_db, S("Networks WHERE Description=?"), {S("First")}), 1);
        QCOMPARE(fixtures::count(m_db, S("CustomFields")), 2);
        checkNoUnexpectedPrompts();
    }

    void templateValues_data()
    {
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("expectedNotes");
        // An empty notes list leaves the editor's own CopyFromTemplate text in place, while a
        // two-line list is joined with a newline.
        QTest::newRow("empty notes") << QStringList() << S("Set by the editor");
        QTest::newRow("notes") << QStringList{S("Line 1"), S("Line 2")} << S("Line 1\nLine 2");
    }
    void templateValues()
    {
        QFETCH(QStringList, notes);
        QFETCH(QString, expectedNotes);
        open(S("sqlite"));
        auto item = TInventoryItem::Create(S("NETWORK"));
        item->FDescription = S("From template");
        item->FNotes = notes;
        auto field = std::make_unique<TCustomField>();
        field->FDescription = S("Colour");
        field->FValue = S("Red");
        item->FCustomFields.AddItem(std::move(field));
        // The raw pointer is taken before ownership moves into newItem, so GetTemplate can be
        // compared with it.
        TInventoryItem* held = item.get();

        TfrmDlgMenu* editor = ty3::newItem(S("NETWORK"), std::move(item));
        QCOMPARE(editor->GetTemplate(), held);
        QCOMPARE(editor->qryItem->value(S("Description")).toString(), S("From template"));
        QCOMPARE(editor->qryItem->value(S("Notes")).toString(), expectedNotes);
        QCOMPARE(editor->windowTitle(), S("From template"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM Networks")).toInt();
        QCOMPARE(customValue(id, S("Colour")), S("Red"));
        // Speed has a row but no value: two custom fields are written, the template's Colour plus
        // the generic Speed.
        QCOMPARE(customValue(id, S("Speed")), QString());
        QCOMPARE(fixtures::count(m_db, S("CustomFields WHERE ItemID=?"), {id}), 2);
    }

    void captionKeepsLastDescription()
    {
        open(S("sqlite"));
        const int id = existingNetwork(S("Office LAN"));
        auto* editor = new TfrmDlgMenu_Sample;
        QVERIFY(editor->EditItem(id));
        type(edit(editor, "edtDescription"), S("Renamed"));
        QCOMPARE(editor->windowTitle(), S("Renamed"));
        // Clearing the description leaves the title at the last non-empty description, "Renamed".
        type(edit(editor, "edtDescription"), QString());
        QCOMPARE(editor->windowTitle(), S("Renamed"));
        // Discards the typed changes to the open record.
        editor->CancelChanges();
    }
};

TY3_TEST_MAIN(TestDlgMenu)
#include "tst_dlgmenu.moc"
