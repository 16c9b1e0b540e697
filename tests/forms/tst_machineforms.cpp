// The machine and part editors with their pages, the financials page and the type manager, on
// both engines, driven through their controls with scripted answers.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Records.h"
#include "common/DlgConfirmNew.h"
#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_Parts.h"
#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "common/TypeImages.h"
#include "common/details/Details_Financials.h"
#include "common/details/Details_Machines.h"
#include "common/details/Details_Parts.h"
#include "common/dialogs/DlgTypeManager.h"
#include "platform/core/Money.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/LookupCombo.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QTabBar>
#include <QToolButton>

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {

/// Picks an entry of a lookup box as a click in its list does.
void choose(ty3::LookupCombo* box, const QString& text)
{
    // Entries are found by their shown text, and a missing one fails with that text. QComboBox
    // emits activated only for user picks, not for setCurrentIndex, so it is emitted by hand to
    // reach handlers that react to a user's choice. QVERIFY2 returns only from this helper, so the
    // calling test goes on after a failure is recorded.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

/// The journal as (description, item ID) pairs in the order written.
QList<QPair<QString, int>> journal(const QSqlDatabase& db)
{
    // Ordering by ID lets a test compare the whole list, so the order of the entries is checked as
    // well as their content, e.g. the create entry before the location entry.
    QList<QPair<QString, int>> out;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, S("SELECT Description, ItemID FROM Journal ORDER BY ID")))
        out.append({r.value(0).toString(), r.value(1).toInt()});
    return out;
}

// Tables dumped before and after an action to prove it wrote nothing: the machine and part rows,
// the rows that hang off them, and the journal.
const QStringList kTables{S("Items"),        S("Machines"),   S("Parts"),  S("SoftwareInstalls"),
                          S("CustomFields"), S("Hyperlinks"), S("Journal")};

// An editor can hold several widgets with one object name, one for each page, so a child that is
// visible relative to w is preferred. Otherwise the first match is returned, even if hidden, and
// nullptr when there is none.
template <typename T> T* child(QWidget* w, const char* name)
{
    const QList<T*> all = w->findChildren<T*>(S(name));
    for (T* c : all) {
        if (c->isVisibleTo(w))
            return c;
    }
    return all.isEmpty() ? nullptr : all.first();
}

} // namespace

// Each data-driven test calls open() for its engine, which builds a fresh database and the shared
// lookup and refresh modules; cleanup() tears them down in reverse after every test function.
class TestMachineForms : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    // Owns the lookup lists the combos and the type manager read (qryLocations, qryPartTypes,
    // qryMachineTypes); typeManager checks that the manager edits these same objects.
    std::unique_ptr<TdmLookup> m_lookup;
    QSqlDatabase m_db;
    // Record IDs filled by open(); they stay 0 until a test opens a database.
    int m_headOffice = 0;
    int m_branch = 0;
    int m_ann = 0;
    int m_bob = 0;

    // Steps run in this order: database, organisations, Ann, every journal and bar-code flag
    // turned off, Bob, the current user set to Ann, then the modules. The journal's ContactID is
    // checked against Ann. The lookup module is created only after the organisations and contacts
    // exist; after a later change to Organisations, a test refreshes qryLocations itself.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_headOffice = organisation("Head Office");
        m_branch = organisation("Branch");
        m_ann = user("Ann");
        // Each test switches on the flags it is about.
        options({S("Journal_Machines_Create"), S("Journal_Machines_ChangeLocation"),
                 S("Journal_Machines_ChangeUser"), S("Journal_Parts_Create"),
                 S("Journal_Parts_ChangeLocation"), S("BarCodes_Generate")},
                false);
        m_bob = user("Bob");
        // A global that cleanup() deletes and clears; journal entries are expected to carry this
        // user's ID.
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(m_ann);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        // Paired with finishWindows() in cleanup().
        startWindows();
        // Leaving "Details" of a new record saves it without asking.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    // Also flagged as a sales vendor; the part tests pick and expect these names in the Vendor
    // box.
    int organisation(const char* name)
    {
        const int id = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S(name));
        fixtures::setColumns(m_db, S("Organisations"), id, {S("SalesVendor")}, {true});
        return id;
    }

    // The User flag is set, and the machine tests pick Ann and Bob from the User box.
    int user(const char* name)
    {
        const int id = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S(name));
        fixtures::setColumns(m_db, S("Contacts"), id, {S("User")}, {true});
        return id;
    }

    // Updates every Options row. The flag name is spliced into the SQL and only the value is
    // bound, so flags must be plain column names. Called with one argument, it turns the flags on.
    void options(const QStringList& flags, bool on = true)
    {
        for (const QString& flag : flags)
            ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(flag), {on});
    }

    /// A machine template in the database with two parts and a software installation, read back
    /// as the template chooser hands it over (a new machine's flags).
    std::unique_ptr<TMachine> machineTemplate()
    {
        // Built in memory with two parts at Head Office and one installation, then written as a
        // template. The price of 9995000 units is 999.50, at the 10000 units per currency unit
        // that financials_data shows (1234.5 is 12345000).
        TMachine t;
        t.FDescription = S("Office PC");
        t.FTemplate = true;
        t.FMake = S("Acme");
        t.FModel = S("T-100");
        t.FLocationID = m_headOffice;
        t.FUserID = m_bob;
        t.FPurchasePrice = ty3::Money::fromUnits(9995000);
        for (const char* part : {"Disk", "Memory"}) {
            auto p = std::make_unique<TPart>();
            p->FDescription = S(part);
            p->FLocationID = m_headOffice;
            t.FParts.AddItem(std::move(p));
        }
        auto s = std::make_unique<TSoftwareInstallation>();
        s->FDescription = S("Office suite");
        t.FInstalledSoftware.AddItem(std::move(s));
        // Writes the template row with its parts and installation and returns the new machine's
        // ID; the database copy keeps Template set.
        const int id = TY3_API_Machines_New(t);
        // Read back whole, with its children, as the template chooser would hand it over.
        auto chosen = TY3_API_Machines_WithID(id);
        // Only the in-memory copy is cleared, so a machine made from it is not itself a template;
        // newMachineFromTemplate checks that the template row keeps its own two parts.
        chosen->FTemplate = false;
        chosen->FSystem = false;
        return chosen;
    }

    // Pass QVariant() for location or user to leave that column NULL.
    int machine(const char* description, const QVariant& location, const QVariant& user)
    {
        const int id = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S(description));
        fixtures::setColumns(m_db, S("Machines"), id, {S("LocationID"), S("UserID")},
                             {location, user});
        return id;
    }

    // Returns nullptr when EditItem refuses the ID, and callers check it with QVERIFY.
    TfrmDlgMenu_Machines* editMachine(int id)
    {
        auto* editor = new TfrmDlgMenu_Machines;
        if (!editor->EditItem(id))
            return nullptr;
        return editor;
    }

    // Takes the first details page found anywhere under the editor. Callers ask again after Save
    // and New rather than reuse an earlier pointer.
    static TfrmDetails_Machines* machinePage(TfrmDlgMenu* editor)
    {
        return editor->findChild<TfrmDetails_Machines*>();
    }

    // processDeletes lets a closed editor's deferred deletion run. After a failed save the editor
    // stays open and visible, which failedSaveOfNewMachine relies on.
    static void saveAndClose(TfrmDlgMenu* editor)
    {
        editor->actSaveAndClose->trigger();
        processDeletes();
    }

    // Every prompt the scripted prompter had no answer for counts as a failure, and describe()
    // lists them in the message.
    void checkNoUnexpectedPrompts()
    {
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

private slots:
    // The US English locale gives the "$1,234.50" money and "12.5 %" rate texts the financial
    // tests compare. Registration is what lets hasEditor and newItem find the machine and part
    // editors.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterMachineAndPartForms();
    }

    // Windows go first, while the lookup module and CurrentUser they use still exist. Type
    // managers are collected into guarded pointers before any is deleted, so one already destroyed
    // by an earlier deletion is skipped, not deleted twice. Dropping m_db releases the connection
    // before the next test opens a fresh database.
    void cleanup()
    {
        finishWindows();
        QList<QPointer<TfrmDlgTypeManager>> managers;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<TfrmDlgTypeManager*>(w))
                managers.append(m);
        }
        for (const auto& m : managers)
            delete m.data();
        processDeletes();
        m_lookup.reset();
        m_refresh.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_db = QSqlDatabase();
    }

    // Both item kinds have an editor once initTestCase has registered the forms.
    void registration()
    {
        QVERIFY(ty3::hasEditor(S("MACHINE")));
        QVERIFY(ty3::hasEditor(S("PART")));
    }

    // From nothing: the row with its bar code, and "New machine" once with the save.
    void newMachineFromNothing_data() { ty3test::addEngineRows(); }
    // A machine with no template: the description and location are typed, and the row, its bar
    // code and one journal entry appear only at the save.
    void newMachineFromNothing()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // open() turned these off; only the two flags this test is about are switched back on.
        options({S("Journal_Machines_Create"), S("BarCodes_Generate")});
        // A null template means the editor starts from an empty record.
        TfrmDlgMenu* editor = ty3::newItem(S("MACHINE"), nullptr);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), S("New Machine"));
        TfrmDetails_Machines* page = machinePage(editor);
        QVERIFY(page && page->isVisible());
        type(page->edtDescription, S("Web server"));
        choose(page->cboLocation, S("Branch"));
        QVERIFY(journal(m_db).isEmpty()); // nothing before the save
        saveAndClose(editor);

        QCOMPARE(fixtures::count(m_db, S("Machines")), 1);
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM Machines")).toInt();
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("Description")).toString(),
                 S("Web server"));
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("LocationID")).toInt(), m_branch);
        // With BarCodes_Generate on, the bar code is derived from the new ID through the same
        // padding function.
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("BarcodeNumber")).toString(),
                 TY3_API_Data_PadBarCode(id));
        QCOMPARE(journal(m_db), (QList<QPair<QString, int>>{{S("New machine"), id}}));
        // The single journal row is attributed to Ann, the current user set in open().
        QCOMPARE(fixtures::columnOf(m_db, S("Journal"),
                                    ty3::sql::scalar(m_db, S("SELECT ID FROM Journal")).toInt(),
                                    S("ContactID"))
                     .toInt(),
                 m_ann);
        // A machine from nothing brings no parts with it.
        QCOMPARE(fixtures::count(m_db, S("Parts")), 0);
        checkNoUnexpectedPrompts();
    }

    // From a template: nothing is written until the save; then the machine with its two parts
    // and its installation, once, and again for the next machine of "Save and New".
    void newMachineFromTemplate_data() { ty3test::addEngineRows(); }
    // The template's values fill the page, and its parts and installation are copied to each
    // machine saved from it.
    void newMachineFromTemplate()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Machines_Create")});
        auto t = machineTemplate();
        // Kept because the template is moved into the editor below.
        const int templateId = t->FId.value();
        const QString before = fixtures::dump(m_db, kTables);

        TfrmDlgMenu* editor = ty3::newItem(S("MACHINE"), std::move(t));
        QCOMPARE(editor->windowTitle(), S("New Machine"));
        TfrmDetails_Machines* page = machinePage(editor);
        QCOMPARE(page->edtDescription->text(), S("Office PC"));
        QCOMPARE(page->edtMake->text(), S("Acme"));
        QCOMPARE(page->cboLocation->currentText(), S("Head Office"));
        QCOMPARE(page->cboUser->currentText(), S("Bob"));
        // Opening the editor from a template writes nothing.
        QCOMPARE(fixtures::dump(m_db, kTables), before);

        type(page->edtDescription, S("PC 1"));
        // Saves PC 1 and leaves the editor open on another new record from the same template.
        editor->actSaveAndNew->trigger();
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(editor->windowTitle(), S("New Machine"));
        // The page is fetched again instead of reusing the earlier pointer.
        type(machinePage(editor)->edtDescription, S("PC 2"));
        saveAndClose(editor);

        // Both machines are checked alike: not a template, make and price copied, two non-template
        // parts at Head Office, one installation, one create entry.
        for (const char* name : {"PC 1", "PC 2"}) {
            const int id =
                ty3::sql::scalar(m_db, S("SELECT ID FROM Machines WHERE Description=?"), {S(name)})
                    .toInt();
            QVERIFY2(id > 0, name);
            QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("Template")).toBool(), false);
            QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("Make")).toString(), S("Acme"));
            // Price compared as Money, exact to the unit: 9995000 units, as set in
            // machineTemplate.
            QCOMPARE(ty3::Money::fromVariant(
                         fixtures::columnOf(m_db, S("Machines"), id, S("PurchasePrice"))),
                     std::optional<ty3::Money>(ty3::Money::fromUnits(9995000)));
            QCOMPARE(
                fixtures::count(m_db, S("Parts WHERE AttachmentID=? AND Template=?"), {id, false}),
                2);
            QCOMPARE(fixtures::count(m_db, S("Parts WHERE AttachmentID=? AND LocationID=?"),
                                     {id, m_headOffice}),
                     2);
            QCOMPARE(fixtures::count(m_db,
                                     S("SoftwareInstalls WHERE ContainerID=? AND "
                                       "Description=? AND Template=?"),
                                     {id, S("Office suite"), false}),
                     1);
            QCOMPARE(fixtures::count(m_db, S("Journal WHERE ItemID=? AND Description=?"),
                                     {id, S("New machine")}),
                     1);
        }
        // The template keeps its own, and the journal holds nothing else.
        QCOMPARE(fixtures::count(m_db, S("Parts WHERE AttachmentID=?"), {templateId}), 2);
        // 6 = the template's 2 + 2 for each of the two machines.
        QCOMPARE(fixtures::count(m_db, S("Parts")), 6);
        // One create entry per machine; no part entries are written, because Journal_Parts_Create
        // stays off.
        QCOMPARE(fixtures::count(m_db, S("Journal")), 2);
        checkNoUnexpectedPrompts();
    }

    // A save that fails leaves nothing of the machine, its copies or its journal entry; the
    // editor is back with the user's entries, and the next save writes everything once.
    void failedSaveOfNewMachine_data() { ty3test::addEngineRows(); }
    // The insert is made to fail, then retried with another description.
    void failedSaveOfNewMachine()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Machines_Create"), S("Journal_Machines_ChangeLocation")});
        auto t = machineTemplate();
        // A database-side failure on inserting a machine whose description is Broken; other
        // inserts go through.
        fixtures::failWhen(m_db, S("Machines"), S("INSERT"), S("NEW.Description = 'Broken'"));
        // Dumped after the template exists, so only what this save writes would differ.
        const QString before = fixtures::dump(m_db, kTables);

        TfrmDlgMenu* editor = ty3::newItem(S("MACHINE"), std::move(t));
        type(machinePage(editor)->edtDescription, S("Broken"));
        saveAndClose(editor);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(machinePage(editor)->edtDescription->text(), S("Broken"));
        // The dump is unchanged, so the copied parts, installation and journal entry were undone
        // along with the machine row.
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        // Exactly one prompt, a critical one, reports the failure.
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().icon, ty3::Prompter::Icon::Critical);

        type(machinePage(editor)->edtDescription, S("Mended"));
        saveAndClose(editor);
        const int id =
            ty3::sql::scalar(m_db, S("SELECT ID FROM Machines WHERE Description=?"), {S("Mended")})
                .toInt();
        QVERIFY(id > 0);
        QCOMPARE(fixtures::count(m_db, S("Parts WHERE AttachmentID=?"), {id}), 2);
        QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls WHERE ContainerID=?"), {id}), 1);
        // Created with a location: the create entry, then the location entry, once each.
        QCOMPARE(journal(m_db),
                 (QList<QPair<QString, int>>{{S("New machine"), id},
                                             {S("Machine location changed to Head Office"), id}}));
    }

    // A new machine from a template that is closed without saving leaves nothing.
    void cancelledNewMachine_data() { ty3test::addEngineRows(); }
    // A machine from a template is closed with the save question answered No.
    void cancelledNewMachine()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Machines_Create")});
        auto t = machineTemplate();
        const QString before = fixtures::dump(m_db, kTables);
        TfrmDlgMenu* editor = ty3::newItem(S("MACHINE"), std::move(t));
        type(machinePage(editor)->edtDescription, S("Never saved"));
        // Guarded pointer that becomes null once the editor is destroyed.
        QPointer<TfrmDlgMenu> alive(editor);
        // Scripts the answer before close() triggers the question.
        m_prompter->answerButton(QMessageBox::No);
        editor->close();
        processDeletes();
        QVERIFY(!alive);
        QCOMPARE(m_prompter->asks().first().text, S("Save changes before closing this window?"));
        // Nothing from the template's children was written either.
        QCOMPARE(fixtures::dump(m_db, kTables), before);
    }

    // Location and user changes: one entry each with the save that makes them, none for an
    // unchanged value, none for a failed save, once for the save that finally works.
    void machineChangeEntries_data() { ty3test::addEngineRows(); }
    // The machine starts at Head Office with Ann as its user.
    void machineChangeEntries()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Machines_Create"), S("Journal_Machines_ChangeLocation"),
                 S("Journal_Machines_ChangeUser")});
        const int id = machine("Desk 7", m_headOffice, m_ann);

        TfrmDlgMenu_Machines* editor = editMachine(id);
        QVERIFY(editor);
        // Picking the value already stored, and changing only the name, writes no entry.
        choose(machinePage(editor)->cboLocation, S("Head Office")); // the same again
        type(machinePage(editor)->edtName, S("DESK7"));
        saveAndClose(editor);
        QVERIFY(journal(m_db).isEmpty());
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("Name")).toString(), S("DESK7"));

        editor = editMachine(id);
        // A real location change writes one entry naming the new location.
        choose(machinePage(editor)->cboLocation, S("Branch"));
        saveAndClose(editor);
        QCOMPARE(journal(m_db),
                 (QList<QPair<QString, int>>{{S("Machine location changed to Branch"), id}}));

        // From here on, updates that set the description to Broken fail.
        fixtures::failWhen(m_db, S("Machines"), S("UPDATE"), S("NEW.Description = 'Broken'"));
        editor = editMachine(id);
        // The user change is made in the same save that fails.
        choose(machinePage(editor)->cboUser, S("Bob"));
        type(machinePage(editor)->edtDescription, S("Broken"));
        saveAndClose(editor);
        QVERIFY(editor->isVisible());
        // Still only the location entry; the failed save kept no user entry.
        QCOMPARE(journal(m_db).size(), 1);
        // Putting the description back lets the same pending user change save.
        type(machinePage(editor)->edtDescription, S("Desk 7"));
        saveAndClose(editor);
        QCOMPARE(journal(m_db),
                 (QList<QPair<QString, int>>{{S("Machine location changed to Branch"), id},
                                             {S("User for Machine changed to Bob"), id}}));

        // Cleared with Delete: the entry ends after the words.
        editor = editMachine(id);
        // The box needs focus for the Delete key to reach it.
        machinePage(editor)->cboUser->setFocus();
        QTest::keyClick(machinePage(editor)->cboUser, Qt::Key_Delete);
        saveAndClose(editor);
        QVERIFY(fixtures::columnOf(m_db, S("Machines"), id, S("UserID")).isNull());
        // A cleared user leaves the column NULL, and the entry's text stops after "to ".
        QCOMPARE(journal(m_db).last(), qMakePair(S("User for Machine changed to "), id));
        QCOMPARE(journal(m_db).size(), 3);
    }

    // A new row started in the machine's parts list opens the part editor on a part of this
    // machine, at its location; once saved, the list shows it. The machine report is asked for
    // by name (a beep while its plug-in is missing).
    void newRowOfMachineList_data() { ty3test::addEngineRows(); }
    // The machine is at Branch and has no user.
    void newRowOfMachineList()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine("Desk 7", m_branch, QVariant());
        TfrmDlgMenu_Machines* editor = editMachine(id);
        QCOMPARE(editor->qryMacParts->recordCount(), 0);
        // Appending to the parts list adds no row there: the set stays in Browse with no records,
        // and a part editor opens in its place.
        editor->qryMacParts->append();
        QCOMPARE(editor->qryMacParts->state(), ty3::DataSet::State::Browse);
        QCOMPARE(editor->qryMacParts->recordCount(), 0);
        // The part editor is taken as the most recently opened editor.
        auto* partEditor = qobject_cast<TfrmDlgMenu_Parts*>(TfrmDlgMenu::openEditors().last());
        QVERIFY(partEditor);
        QVERIFY(partEditor->IsNewRecord());
        // The new part's template is attached to this machine and takes the machine's location,
        // Branch.
        QCOMPARE(partEditor->GetTemplate()->FAttachmentID, ty3::Value<int>(id));
        QCOMPARE(partEditor->GetTemplate()->FLocationID, ty3::Value<int>(m_branch));
        type(partEditor->findChild<TfrmDetails_Parts*>()->edtDescription, S("Fan"));
        saveAndClose(partEditor);
        const int part = ty3::sql::scalar(m_db, S("SELECT ID FROM Parts")).toInt();
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), part, S("AttachmentID")).toInt(), id);
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), part, S("LocationID")).toInt(), m_branch);
        // After the part editor saves, the machine's parts list is refreshed and shows the one
        // part.
        QCOMPARE(editor->qryMacParts->recordCount(), 1);

        // Its plug-in is missing here: greyed, saying so; run all the same, the call beeps.
        QVERIFY(!editor->actPreview->isEnabled());
        QVERIFY(editor->actPreview->toolTip().contains(S("VR3_MachineDetails.so")));
        // Calling the handler directly only beeps, which the prompter counts, and leaves the
        // record unchanged.
        editor->actPreviewExecute();
        QCOMPARE(m_prompter->beeps(), 1);
        QVERIFY(!editor->HasPendingChanges());
    }

    // An attached machine shows its location disabled; with no organisations a key in the box
    // shows its help and changes nothing.
    void machinePageLocationRules()
    {
        // Runs on SQLite only.
        open(S("sqlite"));
        const int host = machine("Host", m_headOffice, QVariant());
        const int peripheral = machine("Screen", m_headOffice, QVariant());
        // Attaching Screen to Host makes it a peripheral.
        fixtures::setColumns(m_db, S("Machines"), peripheral, {S("AttachmentID")}, {host});
        TfrmDlgMenu_Machines* editor = editMachine(peripheral);
        TfrmDetails_Machines* page = machinePage(editor);
        // Both the location field and its form label are disabled for an attached machine.
        QVERIFY(!page->itmLocation->isEnabled());
        QVERIFY(!page->dxLayoutGroup_Root->labelForField(page->itmLocation)->isEnabled());
        // Changes are cancelled before the editor is deleted directly.
        editor->CancelChanges();
        delete editor;
        editor = editMachine(host);
        QVERIFY(machinePage(editor)->itmLocation->isEnabled());
        delete editor;

        // Archiving every organisation and refreshing the lookup leaves the location list empty.
        ty3::sql::exec(m_db, S("UPDATE Organisations SET Archive=?"), {true});
        TY3_API_DataRefresh_Refresh(m_lookup->qryLocations);
        editor = editMachine(host);
        page = machinePage(editor);
        QCOMPARE(page->cboLocation->count(), 0);
        // A key in the empty box brings up the help message once.
        QTest::keyClick(page->cboLocation, Qt::Key_A);
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY(m_prompter->asks().first().text.startsWith(
            S("To specify the location of a machine, you must first have recorded")));
        QVERIFY(m_prompter->asks().first().text.endsWith(
            S("Tessaly database. \n\nTo create a new Location, press Ctrl+Alt+O.")));
        // Tab adds no second message.
        QTest::keyClick(page->cboLocation, Qt::Key_Tab);
        QCOMPARE(m_prompter->asks().size(), 1);
        // The record is not put into edit, and the stored location stays Head Office.
        QVERIFY(!editor->qryItem->isEditing());
        QCOMPARE(editor->qryItem->value(S("LocationID")).toInt(), m_headOffice);
    }

    // A type with blanks around it is stored without them.
    void typeIsTrimmed()
    {
        // keyClicks goes into the editable combo's line edit, as typing would.
        open(S("sqlite"));
        TfrmDlgMenu* editor = ty3::newItem(S("MACHINE"), nullptr);
        TfrmDetails_Machines* page = machinePage(editor);
        type(page->edtDescription, S("Box"));
        QTest::keyClicks(page->cboType->lineEdit(), S("  Server  "));
        saveAndClose(editor);
        // Leading and trailing blanks are dropped when the record is saved.
        QCOMPARE(ty3::sql::scalar(m_db, S("SELECT Type FROM Machines")).toString(), S("Server"));
    }

    // A part edited without touching its location writes no location entry; a location
    // change writes one; an installed part shows no location.
    void partLocationEntries_data() { ty3test::addEngineRows(); }
    // Both part flags are on; the part starts at Head Office with no machine.
    void partLocationEntries()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Parts_ChangeLocation"), S("Journal_Parts_Create")});
        const int id = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Disk"));
        fixtures::setColumns(m_db, S("Parts"), id, {S("LocationID")}, {m_headOffice});

        // editItem gives no editor back, so the newest entry in openEditors() is used.
        QVERIFY(ty3::editItem(S("PART"), id));
        auto* editor = qobject_cast<TfrmDlgMenu_Parts*>(TfrmDlgMenu::openEditors().last());
        auto* page = editor->findChild<TfrmDetails_Parts*>();
        // An unattached part shows its location row.
        QVERIFY(page->dxLayoutGroup_Root->isRowVisible(page->cboLocation));
        choose(page->cboVendor, S("Branch"));
        type(page->edtDescription, S("Disk 2"));
        saveAndClose(editor);
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), id, S("VendorID")).toInt(), m_branch);
        // Changing the vendor and the description, with the location untouched, writes no entry.
        QVERIFY(journal(m_db).isEmpty());

        QVERIFY(ty3::editItem(S("PART"), id));
        editor = qobject_cast<TfrmDlgMenu_Parts*>(TfrmDlgMenu::openEditors().last());
        page = editor->findChild<TfrmDetails_Parts*>();
        choose(page->cboLocation, S("Branch"));
        saveAndClose(editor);
        // Only the location change is journaled; the creation entry needs a new part.
        QCOMPARE(journal(m_db),
                 (QList<QPair<QString, int>>{{S("Part location changed to Branch"), id}}));

        const int host = machine("Host", m_headOffice, QVariant());
        // Attaching the part to a machine hides its location row.
        fixtures::setColumns(m_db, S("Parts"), id, {S("AttachmentID")}, {host});
        QVERIFY(ty3::editItem(S("PART"), id));
        editor = qobject_cast<TfrmDlgMenu_Parts*>(TfrmDlgMenu::openEditors().last());
        page = editor->findChild<TfrmDetails_Parts*>();
        QVERIFY(!page->dxLayoutGroup_Root->isRowVisible(page->cboLocation));
    }

    // A new part: its caption, a bar code from its ID even when its template has one, and
    // "New part" once.
    void newPartFromTemplate_data() { ty3test::addEngineRows(); }
    // The template carries its own bar code, type and vendor.
    void newPartFromTemplate()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Parts_Create"), S("BarCodes_Generate")});
        auto t = std::make_unique<TPart>();
        t->FDescription = S("Graphics card");
        // Replaced: the saved bar code is padded from the new ID, not taken from the template.
        t->FBarcodeNumber = S("TEMPLATE-CODE");
        t->FPartType = S("Expansion Card");
        t->FVendorID = m_branch;
        TfrmDlgMenu* editor = ty3::newItem(S("PART"), std::move(t));
        QCOMPARE(editor->windowTitle(), S("New Part"));
        auto* page = editor->findChild<TfrmDetails_Parts*>();
        // The page shows the template's type and vendor before the save.
        QCOMPARE(page->cboType->currentText(), S("Expansion Card"));
        QCOMPARE(page->cboVendor->currentText(), S("Branch"));
        saveAndClose(editor);
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM Parts")).toInt();
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), id, S("BarcodeNumber")).toString(),
                 TY3_API_Data_PadBarCode(id));
        QCOMPARE(fixtures::columnOf(m_db, S("Parts"), id, S("Type")).toString(),
                 S("Expansion Card"));
        QCOMPARE(journal(m_db), (QList<QPair<QString, int>>{{S("New part"), id}}));

        // A bar code the user types is kept.
        editor = ty3::newItem(S("PART"), nullptr);
        page = editor->findChild<TfrmDetails_Parts*>();
        type(page->edtDescription, S("Fan"));
        type(page->edtBarcodeNumber, S("MY-CODE"));
        saveAndClose(editor);
        // A typed bar code survives generation.
        QCOMPARE(ty3::sql::scalar(m_db, S("SELECT BarcodeNumber FROM Parts WHERE Description=?"),
                                  {S("Fan")})
                     .toString(),
                 S("MY-CODE"));
    }

    // The financials page: money as ",$0.00", rates as ",0.## %" (the sign is only shown), and
    // what is typed is what the database holds, exactly.
    void financials_data()
    {
        // Each row gives the typed price and rate, their shown forms after a reload, and the exact
        // stored values. Money is held in units of 1/10000: "1234567.8915" is 12345678915 units,
        // every decimal kept, but is shown rounded to "$1,234,567.89". A typed "7.125 %" stores
        // 7.125 and shows "7.13 %"; "10" shows "10 %" because unneeded decimals are dropped.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("priceShown");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("rateShown");
        QTest::addColumn<qint64>("priceUnits");
        QTest::addColumn<double>("rateValue");
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString e = S(engine);
            ty3test::newEngineRow(e, qPrintable(e + S(" plain")))
                << S("1234.5") << S("$1,234.50") << S("12.5") << S("12.5 %") << qint64(12345000)
                << 12.5;
            ty3test::newEngineRow(e, qPrintable(e + S(" four decimals")))
                << S("1234567.8915") << S("$1,234,567.89") << S("0.25") << S("0.25 %")
                << qint64(12345678915) << 0.25;
            ty3test::newEngineRow(e, qPrintable(e + S(" zero")))
                << S("0") << S("$0.00") << S("10") << S("10 %") << qint64(0) << 10.0;
            ty3test::newEngineRow(e, qPrintable(e + S(" typed with symbols")))
                << S("$2,500.05") << S("$2,500.05") << S("7.125 %") << S("7.13 %")
                << qint64(25000500) << 7.125;
        }
    }
    // Values are typed on the Financials tab, saved, reopened and compared in stored form, then in
    // shown form at rest and while focused.
    void financials()
    {
        QFETCH(QString, engine);
        QFETCH(QString, price);
        QFETCH(QString, priceShown);
        QFETCH(QString, rate);
        QFETCH(QString, rateShown);
        QFETCH(qint64, priceUnits);
        QFETCH(double, rateValue);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine("Desk 7", QVariant(), QVariant());
        TfrmDlgMenu_Machines* editor = editMachine(id);
        // selectTab reports whether the switch took place.
        QVERIFY(editor->selectTab(editor->tabIndex(S("Financials"))));
        auto* page = qobject_cast<TfrmDetails_Financials*>(editor->currentPane());
        QVERIFY(page && page->isVisible());
        // Exactly two depreciation methods are offered, in this order.
        QCOMPARE(page->cboType->count(), 2);
        QCOMPARE(page->cboType->itemText(0), S("Fixed Rate"));
        QCOMPARE(page->cboType->itemText(1), S("Diminishing Value"));

        type(page->calPurchasePrice, price);
        type(page->calSalePrice, S("100"));
        type(page->calDepreciationRate, rate);
        // Emitting activated by hand, as choose() does, reaches handlers that only react to a
        // user's pick.
        page->cboType->setCurrentIndex(1);
        emit page->cboType->activated(1);
        saveAndClose(editor);

        // Compared in whole units, so any rounding of the four-decimal price would fail here.
        QCOMPARE(ty3::Money::fromVariant(
                     fixtures::columnOf(m_db, S("Machines"), id, S("PurchasePrice"))),
                 std::optional<ty3::Money>(ty3::Money::fromUnits(priceUnits)));
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("DepreciationRate")).toDouble(),
                 rateValue);
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("DepreciationMethod")).toString(),
                 S("Diminishing Value"));

        // Read back, shown in the formats.
        editor = editMachine(id);
        QVERIFY(editor->selectTab(editor->tabIndex(S("Financials"))));
        page = qobject_cast<TfrmDetails_Financials*>(editor->currentPane());
        QCOMPARE(page->calPurchasePrice->text(), priceShown);
        QCOMPARE(page->calSalePrice->text(), S("$100.00"));
        QCOMPARE(page->calDepreciationRate->text(), rateShown);
        QCOMPARE(page->cboType->currentText(), S("Diminishing Value"));
        // Loading the stored values does not count as a change.
        QVERIFY(!editor->HasPendingChanges());

        // While edited, the price and the rate keep their formats; the salvage value shows the
        // plain number.
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        page->calPurchasePrice->setFocus();
        QCOMPARE(page->calPurchasePrice->text(), priceShown);
        page->calDepreciationRate->setFocus();
        QCOMPARE(page->calDepreciationRate->text(), rateShown);
        // Unlike the price and the rate, the sale price drops its format while focused: "$100.00"
        // becomes "100".
        page->calSalePrice->setFocus();
        QCOMPARE(page->calSalePrice->text(), S("100"));
        // Moving focus through the boxes leaves nothing pending.
        QVERIFY(!editor->HasPendingChanges());
    }

    // A new record's own pages (its details and its financials, for a machine and a part) edit
    // the one unsaved row: going between them asks nothing and saves nothing. Leaving them for
    // the links asks the confirm-new question, and the record is saved with what both pages
    // hold.
    void newRecordsOwnPagesAskNothing_data()
    {
        // One row for each engine and item kind, with the table its records go to.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("table");
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(", machine")))
                << S("MACHINE") << S("Machines");
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(", part")))
                << S("PART") << S("Parts");
        }
    }
    // Switching between the Details and Financials tabs of a new record, for both item kinds,
    // shows no dialog and writes nothing.
    void newRecordsOwnPagesAskNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, itemType);
        QFETCH(QString, table);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // open() turned the confirm-new question off; deleting the setting brings it back, which
        // the Links step below needs.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).deleteValue(S("ConfirmNew"));
        TfrmDlgMenu* editor = ty3::newItem(itemType, nullptr);
        QVERIFY(editor && editor->IsNewRecord());
        // child() picks the visible description box among the editor's pages.
        type(child<QLineEdit>(editor, "edtDescription"), S("Lathe"));
        {
            // A driver with no expectations: no failures and a handled count of 0 show that no
            // dialog came up while switching.
            ty3test::ModalDriver none(5000);
            QVERIFY(editor->selectTab(editor->tabIndex(S("Financials"))));
            QVERIFY2(none.failures().isEmpty(), qPrintable(none.failures().join(u'\n')));
            QCOMPARE(none.handled(), 0);
        }
        QVERIFY(editor->IsNewRecord());
        // Still new and still unwritten after moving to Financials.
        QCOMPARE(fixtures::count(m_db, table), 0);
        auto* page = qobject_cast<TfrmDetails_Financials*>(editor->currentPane());
        QVERIFY(page);
        type(page->calDepreciationRate, S("12.5"));
        // The description typed on Details is still there after the round trip.
        QVERIFY(editor->selectTab(0));
        QCOMPARE(child<QLineEdit>(editor, "edtDescription")->text(), S("Lathe"));
        QVERIFY(editor->selectTab(editor->tabIndex(S("Financials"))));
        QCOMPARE(fixtures::count(m_db, table), 0);

        // The links are another matter: the question comes, and Cancel stays where it was.
        {
            // The confirm-new dialog, found by object name, is expected once and answered with
            // Cancel.
            ty3test::ModalDriver driver;
            driver.expect(S("frmDlgConfirmNew"), [](QWidget* w) {
                static_cast<TfrmDlgConfirmNew*>(w)->btnCancel->click();
            });
            // Cancel makes the switch report false, and the tab stays on Financials.
            QVERIFY(!editor->selectTab(editor->tabIndex(S("Links"))));
            QCOMPARE(driver.handled(), 1);
        }
        QCOMPARE(editor->tabMenu->currentIndex(), editor->tabIndex(S("Financials")));
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(fixtures::count(m_db, table), 0);
        // The one save writes a single row holding both the description and the rate.
        saveAndClose(editor);
        QCOMPARE(fixtures::count(m_db, table), 1);
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM %1").arg(table)).toInt();
        QCOMPARE(fixtures::columnOf(m_db, table, id, S("Description")).toString(), S("Lathe"));
        QCOMPARE(fixtures::columnOf(m_db, table, id, S("DepreciationRate")).toDouble(), 12.5);
        checkNoUnexpectedPrompts();
    }

    // The type manager edits the lookup module's lists: a type added there is offered at once
    // by the Type box of an open machine page; a removed one leaves machines' texts alone.
    void typeManager_data() { ty3test::addEngineRows(); }
    // A machine typed Desktop is open while the type manager edits the machine types.
    void typeManager()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine("Desk 7", QVariant(), QVariant());
        fixtures::setColumns(m_db, S("Machines"), id, {S("Type")}, {S("Desktop")});
        TfrmDlgMenu_Machines* editor = editMachine(id);
        TfrmDetails_Machines* page = machinePage(editor);
        // Kiosk is not offered before the manager adds it.
        QCOMPARE(page->cboType->findText(S("Kiosk")), -1);
        QCOMPARE(page->cboType->currentText(), S("Desktop"));

        // From the part page it opens on the part types; the combo swaps the list in place.
        TfrmDlgTypeManager* manager = ShowTypeManager(taParts);
        QCOMPARE(manager->windowTitle(), S("Type Manager"));
        QCOMPARE(manager->dxBarComboType->currentText(), S("Parts Types"));
        QCOMPARE(manager->typeList(), m_lookup->qryPartTypes);
        // The fresh database holds 8 part types and 9 machine types.
        QCOMPARE(manager->dxDBGridTypes->model()->rowCount(), 8);
        // Changing the combo's index alone switches the list in place.
        manager->dxBarComboType->setCurrentIndex(0);
        QCOMPARE(manager->typeList(), m_lookup->qryMachineTypes);
        QCOMPARE(manager->dxDBGridTypes->model()->rowCount(), 9);

        // Insert puts the list into Insert state for the new row.
        manager->dxBarDBNavInsert1->trigger();
        QVERIFY(manager->typeList()->state() == ty3::DataSet::State::Insert);
        type(manager->edtDescription, S("Kiosk"));
        // The image index is picked with a hand-emitted activated, as elsewhere, and is stored as
        // 3.
        manager->cboImage->setCurrentIndex(3);
        emit manager->cboImage->activated(3);
        // Posting asks nothing, and the open page's Type box offers Kiosk straight away while
        // keeping Desktop.
        manager->dxBarDBNavPost1->trigger();
        QVERIFY(m_prompter->asks().isEmpty());
        QVERIFY(page->cboType->findText(S("Kiosk")) >= 0);
        QCOMPARE(page->cboType->currentText(), S("Desktop"));
        QCOMPARE(ty3::sql::scalar(m_db,
                                  S("SELECT ImageIndex FROM MachineTypes WHERE "
                                    "Description=?"),
                                  {S("Kiosk")})
                     .toInt(),
                 3);

        // A row without a description is not stored.
        manager->dxBarDBNavInsert1->trigger();
        // Posting a row with no description stores nothing: 9 seeded types + Kiosk = 10.
        manager->dxBarDBNavPost1->trigger();
        QCOMPARE(fixtures::count(m_db, S("MachineTypes")), 10);
        // Discards the blank row still being inserted.
        manager->dxBarDBNavCancel1->trigger();

        // Removing "Desktop" leaves the machine's text as it was.
        QVERIFY(manager->typeList()->locate(S("Description"), S("Desktop")));
        manager->dxBarDBNavDelete1->trigger();
        QCOMPARE(fixtures::count(m_db, S("MachineTypes WHERE Description=?"), {S("Desktop")}), 0);
        // Desktop leaves the box's list, but the box still shows it and the machine's column keeps
        // it.
        QCOMPARE(page->cboType->findText(S("Desktop")), -1);
        QCOMPARE(page->cboType->currentText(), S("Desktop"));
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), id, S("Type")).toString(), S("Desktop"));
        checkNoUnexpectedPrompts();
    }

    // There are 53 type images, each non-null and drawable at 16×16; index 53, one past the last,
    // and a null variant give null images.
    void typeImages()
    {
        QCOMPARE(imgTypes().size(), 53);
        for (int i = 0; i < 53; ++i) {
            QVERIFY2(!imgTypes().at(i).isNull(), qPrintable(QString::number(i)));
            QVERIFY(!imgTypes().at(i).pixmap(16, 16).isNull());
        }
        QVERIFY(TypeImage(53).isNull());
        QVERIFY(TypeImage(QVariant()).isNull());
    }

    // A program picture asked for again is the same picture, at both sizes, whatever a caller
    // did to the copy it was given; an unknown name stays without a picture.
    void programIconsAskedAgain()
    {
        // The icon for a known name comes in 16×16 and 32×32.
        QIcon first = TY3_ProgramIcon("computer");
        QCOMPARE(first.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
        // The 32×32 rendering is kept to compare later requests against.
        const QImage drawn = first.pixmap(32, 32).toImage();
        QPixmap red(48, 48);
        red.fill(Qt::red);
        // QIcon is implicitly shared, so adding a pixmap changes only the caller's copy, not the
        // one handed out next.
        first.addPixmap(red);
        const QIcon again = TY3_ProgramIcon("computer");
        QCOMPARE(again.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
        QCOMPARE(again.pixmap(32, 32).toImage(), drawn);
        QVERIFY(TY3_ProgramIcon("cpu").pixmap(32, 32).toImage() != drawn);
        // Asked twice, an unknown name gives an empty icon both times.
        QVERIFY(TY3_ProgramIcon("no-such-picture").availableSizes().isEmpty());
        QVERIFY(TY3_ProgramIcon("no-such-picture").availableSizes().isEmpty());
    }

    // Captions of the editors and their pages, as the user reads them.
    void captions()
    {
        // Runs on SQLite with new, unsaved records.
        open(S("sqlite"));
        TfrmDlgMenu* machineEditor = ty3::newItem(S("MACHINE"), nullptr);
        QStringList tabs;
        // Only visible tabs are counted here; the full list follows.
        for (int i = 0; i < machineEditor->tabMenu->count(); ++i) {
            if (machineEditor->tabMenu->isTabVisible(i))
                tabs << machineEditor->tabMenu->tabText(i);
        }
        // The list tabs are shown once their pages are registered.
        QCOMPARE(tabs, (QStringList{S("Details"), S("Financials"), S("Links"), S("Custom")}));
        // All eight tabs exist on a new machine, and the four list tabs between Financials and
        // Links are hidden.
        QStringList all;
        for (int i = 0; i < machineEditor->tabMenu->count(); ++i)
            all << machineEditor->tabMenu->tabText(i);
        QCOMPARE(all, (QStringList{S("Details"), S("Financials"), S("Components"), S("Software"),
                                   S("Peripherals"), S("Networks"), S("Links"), S("Custom")}));
        TfrmDetails_Machines* page = machinePage(machineEditor);
        QStringList captions;
        // Captions are read from the label role of each form row; rows without a label widget are
        // skipped.
        for (int row = 0; row < page->dxLayoutGroup_Root->rowCount(); ++row) {
            QLayoutItem* label = page->dxLayoutGroup_Root->itemAt(row, QFormLayout::LabelRole);
            if (label && label->widget())
                captions << qobject_cast<QLabel*>(label->widget())->text();
        }
        QCOMPARE(
            captions,
            (QStringList{S("ID"), S("Name"), S("Description"), S("Type"), S("Location"), S("User"),
                         S("Vendor"), S("Make"), S("Model"), S("Model Number"), S("Serial Number"),
                         S("Barcode"), S("Warranty Details"), S("Warranty Expiration")}));

        // Items the user hides stay hidden on the next page, kept under the page's layout key.
        page->setItemVisible(S("rchNotes"), false);
        page->setItemVisible(S("cboVendor"), false);
        QCOMPARE(ty3::Settings(S("\\Software\\Corvane\\Tessaly 3\\Tessaly\\LayoutMachines"))
                     .readString(S("Hidden")),
                 S("rchNotes;cboVendor"));
        // A newly built page reads that setting: Vendor's row and the notes are hidden, and other
        // rows such as Make stay shown.
        TfrmDetails_Machines again;
        QVERIFY(!again.dxLayoutGroup_Root->isRowVisible(again.cboVendor));
        QVERIFY(!again.rchNotes->isVisibleTo(&again));
        QVERIFY(again.dxLayoutGroup_Root->isRowVisible(again.edtMake));

        // A part editor has four tabs and no list tabs.
        TfrmDlgMenu* partEditor = ty3::newItem(S("PART"), nullptr);
        QStringList partTabs;
        for (int i = 0; i < partEditor->tabMenu->count(); ++i)
            partTabs << partEditor->tabMenu->tabText(i);
        QCOMPARE(partTabs, (QStringList{S("Details"), S("Financials"), S("Links"), S("Custom")}));
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures of the two editors for a person to look at, when asked for.
    void screenshots()
    {
        // Fails when no output directory is configured.
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        auto t = machineTemplate();
        // Template values are overridden so every field of the pages shows something.
        t->FDescription = S("Reception PC");
        t->FName = S("RECEPTION-01");
        t->FMachineType = S("Desktop");
        t->FSerialNumber = S("SN-4471-9920");
        t->FWarrantyDetails = S("3 years on site");
        t->FWarrantyExpires = QDateTime(QDate(2027, 3, 31), QTime(0, 0));
        t->FVendorID = m_branch;
        t->FNotes = QStringList{S("Front desk, next to the printer.")};
        t->FDepreciationMethod = S("Fixed Rate");
        t->FDepreciationRate = 12.5;
        t->FDateAcquired = QDateTime(QDate(2024, 1, 15), QTime(0, 0));
        t->FSalePrice = ty3::Money::fromUnits(1500000);
        options({S("BarCodes_Generate")});
        TfrmDlgMenu* editor = ty3::newItem(S("MACHINE"), std::move(t));
        // Saving first gives the picture a real ID and a generated bar code.
        editor->SaveChanges(); // with its ID and bar code
        // Lets pending paint and layout events run before the grab.
        QCoreApplication::processEvents();
        editor->grab().save(dir + S("/i10-machine-details.png"));
        QVERIFY(editor->selectTab(editor->tabIndex(S("Financials"))));
        QCoreApplication::processEvents();
        editor->grab().save(dir + S("/i10-machine-financials.png"));

        auto part = std::make_unique<TPart>();
        part->FDescription = S("Graphics card");
        part->FPartType = S("Expansion Card");
        part->FLocationID = m_headOffice;
        part->FVendorID = m_branch;
        part->FMake = S("Acme");
        part->FModel = S("GX 200");
        TfrmDlgMenu* partEditor = ty3::newItem(S("PART"), std::move(part));
        partEditor->SaveChanges();
        QCoreApplication::processEvents();
        partEditor->grab().save(dir + S("/i10-part-details.png"));

        // The manager opened on machine types.
        TfrmDlgTypeManager* manager = ShowTypeManager(taMachines);
        QCoreApplication::processEvents();
        manager->grab().save(dir + S("/i10-type-manager.png"));
    }
#endif
};

// A Q_OBJECT class defined in a .cpp file needs the moc include that follows.
TY3_TEST_MAIN(TestMachineForms)
#include "tst_machineforms.moc"
