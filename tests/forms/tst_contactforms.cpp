// The individual and organisation editors and the contact picker, on both engines, driven
// through their controls with scripted answers: descriptions, journal entries once and only for
// a save that holds, passwords kept as hashes only, archiving, and what each picker offers.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Passwords.h"
#include "api/TdmAPI.h"
#include "common/ContactForms.h"
#include "common/DlgMenu_Individuals.h"
#include "common/DlgMenu_Organisations.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Individuals.h"
#include "common/details/Details_Organisations.h"
#include "common/dialogs/DlgGetContact.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/TreeView.h"
#include "support/FormInput.h"
#include "support/LogCapture.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>

using fixtures::S;
using ty3test::choose;
using ty3test::LogCapture;
using ty3test::processDeletes;
using ty3test::type;

namespace {

// The tables compared before and after a step: fixtures::dump of these tables must come out
// identical when a save is given up, refused or cancelled, or when a picker is cancelled. This is
// how the tests prove that nothing at all was written.
const QStringList kTables{S("Items"),   S("Contacts"),     S("Organisations"),
                          S("Journal"), S("CustomFields"), S("Hyperlinks")};

// One journal row cut down to its description and item id. The defaulted == lets QCOMPARE compare
// whole lists, so a duplicate entry, a missing entry or a wrong order each make the comparison
// fail.
struct Entry {
    QString description;
    int itemId;
    bool operator==(const Entry&) const = default;
};

// Reads every Journal row ordered by ID, so the list is in insertion order. An empty table gives
// an empty list, which is what the tests expect when the journal flag is off or a save did not
// hold.
QList<Entry> journal(const QSqlDatabase& db)
{
    QList<Entry> out;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, S("SELECT Description, ItemID FROM Journal ORDER BY ID")))
        out.append({r.value(0).toString(), r.value(1).toInt()});
    return out;
}

/// The keys of every node of the picker's tree, with each node's parent key (0 for a root).
QMap<int, int> treeOf(const TfrmDlgGetContact* dlg)
{
    QMap<int, int> out;
    const ty3::TreeModel* model = dlg->treeContactExplorer->treeModel();
    // A depth-first walk driven by a stack that starts at the invalid root index. Each child is
    // recorded and then pushed, so its own children are visited later. Because the result is a map
    // keyed by node key, the comparison ignores sibling order. For example, Acme holding Tess
    // gives {acme: 0, tess: acme}.
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex child = model->index(r, 0, parent);
            out.insert(model->keyOf(child).toInt(),
                       parent.isValid() ? model->keyOf(parent).toInt() : 0);
            pending.append(child);
        }
    }
    return out;
}

/// Double-clicks the node as a person would.
void doubleClick(ty3::TreeView* tree, int key)
{
    // QVERIFY in a void helper returns from it on failure. Selecting the key first makes the
    // clicked node the current one before any mouse event arrives.
    QVERIFY(tree->setCurrentKey(key));
    const QPoint at = tree->visualRect(tree->treeModel()->indexOfKey(key)).center();
    QWidget* viewport = tree->viewport();
    // Press, release, double-click, release reproduces the event sequence a real double-click
    // delivers to the viewport, so handlers that watch the press and release still see them.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // Lets queued handlers run, so the caller's checks on visibility or on the picker's result see
    // their effect.
    QCoreApplication::processEvents();
}

/// Every text the window shows in its boxes and labels.
QStringList shownTexts(const QWidget* w)
{
    // findChildren searches recursively and does not filter by visibility, so hidden boxes are
    // included. Every combo item counts, not just the current one. The password test uses this
    // list to prove that neither the secret nor its hash is shown anywhere.
    QStringList out;
    for (const QLineEdit* e : w->findChildren<QLineEdit*>())
        out << e->text();
    for (const QLabel* l : w->findChildren<QLabel*>())
        out << l->text();
    for (const QPlainTextEdit* p : w->findChildren<QPlainTextEdit*>())
        out << p->toPlainText();
    for (const QComboBox* c : w->findChildren<QComboBox*>()) {
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
    }
    return out;
}

} // namespace

// Every test calls open() for a fresh database and current user, and cleanup() tears all of it
// down after each test function. Scripted answers to message boxes come from m_prompter, which is
// inherited from WindowTest. An answer must be queued before the action that asks.
class TestContactForms : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    // Created in open() after the database exists and reset in cleanup(). organisation() refreshes
    // its qryLocations after each insert.
    std::unique_ptr<TdmLookup> m_lookup;
    // Replaced with a default (invalid) handle in cleanup(), so no test sees the previous test's
    // database.
    QSqlDatabase m_db;
    // Id of the "Ann" contact made in open(). She is the current user whose id the journal rows
    // carry. Having no organisation, she appears as a root node in the contact picker.
    int m_ann = 0;

    // The order matters. The database comes first, then the user contact, then CurrentUser
    // pointing at it. The data modules are created after that, then lookups, and the windows are
    // started last.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // The current user, whose entries the journal rows carry.
        m_ann = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Ann"));
        // Marks Ann as a user.
        fixtures::setColumns(m_db, S("Contacts"), m_ann, {S("User")}, {true});
        // CurrentUser is a raw global. It is created here and deleted and nulled in cleanup().
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(m_ann);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        startWindows();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    // Sets each named Options column to the given value on every row, since there is no WHERE
    // clause. The column name goes in through arg() because a name cannot be a bound parameter;
    // only the value is bound.
    void options(const QStringList& flags, bool on)
    {
        for (const QString& flag : flags)
            ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(flag), {on});
    }

    // Creates the organisation with its template and archive flags, then sets ServiceVendor. The
    // lookup's qryLocations is then refreshed, which individual() does not do.
    int organisation(const char* name, bool serviceVendor = false, bool archived = false,
                     bool isTemplate = false)
    {
        const int id = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S(name),
                                            isTemplate, archived);
        fixtures::setColumns(m_db, S("Organisations"), id, {S("ServiceVendor")}, {serviceVendor});
        TY3_API_DataRefresh_Refresh(m_lookup->qryLocations);
        return id;
    }

    // Pass a null QVariant as organisationId for an individual who belongs to no organisation.
    int individual(const char* name, const QVariant& organisationId, bool technician = false,
                   bool archived = false, bool isTemplate = false)
    {
        const int id =
            fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S(name), isTemplate, archived);
        fixtures::setColumns(m_db, S("Contacts"), id, {S("OrganisationID"), S("Technician")},
                             {organisationId, technician});
        return id;
    }

    QVariant column(const char* table, int id, const char* field)
    {
        return fixtures::columnOf(m_db, S(table), id, S(field));
    }

    // The highest contact ID, assumed to be the row a save just inserted. With no rows, MAX gives
    // NULL and toInt() gives 0.
    int newestContact()
    {
        return ty3::sql::scalar(m_db, S("SELECT MAX(ID) FROM Contacts")).toInt();
    }

    // The most recently opened editor, or nullptr when none is open or the last one is of another
    // type, because qobject_cast fails.
    template <typename T> T* lastEditor() const
    {
        const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
        return open.isEmpty() ? nullptr : qobject_cast<T*>(open.last());
    }

private slots:
    // The default locale is fixed so that locale-dependent text is the same on every machine. The
    // contact forms are registered once for all the tests.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterContactForms();
    }

    // Windows are finished and their deferred deletions run before the data modules they use are
    // destroyed. The program folder is reset because helpAndPrint points it at a temporary
    // directory.
    void cleanup()
    {
        finishWindows();
        processDeletes();
        m_lookup.reset();
        m_refresh.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        TY3_SetProgramFolder(QString());
        m_db = QSqlDatabase();
    }

    void registration()
    {
        // Both item types must have editors, and both detail pages must be registered by class
        // name.
        QVERIFY(ty3::hasEditor(S("CONTACT")));
        QVERIFY(ty3::hasEditor(S("ORGANISATION")));
        QVERIFY(ty3::hasPage(S("TfrmDetails_Individuals")));
        QVERIFY(ty3::hasPage(S("TfrmDetails_Organisations")));
    }

    // A new individual from nothing belongs to no organisation and is in no category; saved
    // with an organisation and a category, its description is made from the names and "New
    // contact created" is written once with the flag (never without it, never for an edit).
    void newIndividual_data()
    {
        // Four rows: each engine with the journal flag on and off.
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("flag");
        ty3test::newEngineRow(S("sqlite"), "sqlite-journal") << true;
        ty3test::newEngineRow(S("sqlite"), "sqlite-none") << false;
        ty3test::newEngineRow(S("postgres"), "postgres-journal") << true;
        ty3test::newEngineRow(S("postgres"), "postgres-none") << false;
    }
    void newIndividual()
    {
        QFETCH(QString, engine);
        QFETCH(bool, flag);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The flag is set before the editor opens, so the save sees it.
        options({S("Journal_Individuals_Create")}, flag);
        const int acme = organisation("Acme");

        // A nullptr template gives a record made from nothing.
        TfrmDlgMenu* editor = ty3::newItem(S("CONTACT"), nullptr);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), S("New Individual"));
        // Delete is unavailable while the record has never been stored.
        QVERIFY(!editor->actDelete->isEnabled());
        auto* page = editor->findChild<TfrmDetails_Individuals*>();
        QVERIFY(page && page->isVisible());
        QVERIFY(!page->chkManager->isChecked() && !page->chkTechnician->isChecked() &&
                !page->chkUser->isChecked());
        QVERIFY(page->cboOrganisations->currentKey().isNull());
        QVERIFY(page->lblID->text().isEmpty());

        choose(page->cboOrganisations, S("Acme"));
        type(page->edtTitle, S("Mr"));
        type(page->edtFirstName, S("John"));
        type(page->edtLastName, S("Smith"));
        type(page->edtWorkPhone, S("555 0100"));
        page->chkTechnician->click();
        page->chkUser->click();
        // The journal is still empty here, so any entry found later comes from the save and not
        // from editing.
        QVERIFY(journal(m_db).isEmpty());
        editor->actSaveAndClose->trigger();
        // The editor closes through deferred deletion, so processDeletes must run before
        // openEditors() is checked.
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());

        const int id = newestContact();
        // The new row must differ from Ann, otherwise MAX(ID) would show that no insert happened.
        QVERIFY(id != m_ann);
        QCOMPARE(column("Contacts", id, "Description").toString(), S("John Smith"));
        QCOMPARE(column("Contacts", id, "OrganisationID").toInt(), acme);
        QCOMPARE(column("Contacts", id, "Title").toString(), S("Mr"));
        QCOMPARE(column("Contacts", id, "WorkPhone").toString(), S("555 0100"));
        QVERIFY(column("Contacts", id, "Technician").toBool());
        QVERIFY(column("Contacts", id, "User").toBool());
        QVERIFY(!column("Contacts", id, "Manager").toBool());
        QVERIFY(!column("Contacts", id, "Template").toBool());
        // No password was typed, so the column stays NULL rather than holding a hash.
        QVERIFY(column("Contacts", id, "Password").isNull());
        // With the flag, exactly one entry for the new id is expected; without it, none.
        const QList<Entry> expected =
            flag ? QList<Entry>{{S("New contact created"), id}} : QList<Entry>{};
        QCOMPARE(journal(m_db), expected);
        if (flag) {
            // The entry is attributed to the current user, Ann.
            QCOMPARE(ty3::sql::scalar(m_db, S("SELECT ContactID FROM Journal")).toInt(), m_ann);
        }

        // Changing only the phone keeps the description and writes no entry.
        QVERIFY(ty3::editItem(S("CONTACT"), id));
        auto* again = lastEditor<TfrmDlgMenu_Individuals>();
        QVERIFY(again);
        QCOMPARE(again->windowTitle(), S("John Smith"));
        page = again->findChild<TfrmDetails_Individuals*>();
        QCOMPARE(page->labDescription->text(), S("John Smith"));
        QCOMPARE(page->lblID->text(), QString::number(id));
        QCOMPARE(page->cboOrganisations->currentText(), S("Acme"));
        QVERIFY(page->chkTechnician->isChecked());
        type(page->edtWorkPhone, S("555 0199"));
        again->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(column("Contacts", id, "WorkPhone").toString(), S("555 0199"));
        QCOMPARE(column("Contacts", id, "Description").toString(), S("John Smith"));
        // The edit changed only the phone, and the journal still equals the earlier list, so an
        // edit writes no entry.
        QCOMPARE(journal(m_db), expected);
    }

    // The description from the names as they are stored: a blank between them even when one is
    // empty; with both empty the description is left alone.
    void descriptionFromNames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("stored");
        // "first only" stores "John " with a trailing blank, and "last only" stores " Smith" with
        // a leading one. "neither" keeps the existing "Old name".
        QTest::newRow("both") << S("John") << S("Smith") << S("John Smith");
        QTest::newRow("first only") << S("John") << QString() << S("John ");
        QTest::newRow("last only") << QString() << S("Smith") << S(" Smith");
        QTest::newRow("neither") << QString() << QString() << S("Old name");
    }
    void descriptionFromNames()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, stored);
        open(S("sqlite"));
        const int id = individual("Old name", QVariant());
        // The stored names start as x and y, so typing the row's values makes a change that is
        // saved.
        fixtures::setColumns(m_db, S("Contacts"), id, {S("FirstName"), S("LastName")},
                             {S("x"), S("y")});
        QVERIFY(ty3::editItem(S("CONTACT"), id));
        auto* editor = lastEditor<TfrmDlgMenu_Individuals>();
        auto* page = editor->findChild<TfrmDetails_Individuals*>();
        type(page->edtFirstName, first);
        type(page->edtLastName, last);
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(column("Contacts", id, "Description").toString(), stored);
    }

    // A save that fails leaves no record and no entry, and the editor keeps what was typed; the
    // retry writes the entry once. A new record given up with "No" leaves nothing at all.
    void failedAndCancelledSaves_data() { ty3test::addEngineRows(); }
    void failedAndCancelledSaves()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Individuals_Create"), S("Journal_Organisations_Create")}, true);
        // A snapshot of all the compared tables, taken before anything is tried.
        const QString before = fixtures::dump(m_db, kTables);

        // Given up: nothing written.
        TfrmDlgMenu* editor = ty3::newItem(S("CONTACT"), nullptr);
        auto* page = editor->findChild<TfrmDetails_Individuals*>();
        type(page->edtFirstName, S("Gone"));
        // The No answer is queued before close() because closing asks about unsaved changes.
        m_prompter->answerButton(QMessageBox::No);
        editor->close();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        // Exactly one question: the unsaved-changes prompt.
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, S("Save changes before closing this window?"));
        QCOMPARE(fixtures::dump(m_db, kTables), before);

        // Refused by the database: nothing written, the editor back with its entries.
        fixtures::failWhen(m_db, S("Contacts"), S("INSERT"));
        editor = ty3::newItem(S("CONTACT"), nullptr);
        page = editor->findChild<TfrmDetails_Individuals*>();
        type(page->edtFirstName, S("Jane"));
        type(page->edtLastName, S("Doe"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        // A refused save leaves the editor open, still a new record, with the typed names kept.
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 1);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(page->edtFirstName->text(), S("Jane"));
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        // A second try while inserts still fail also writes nothing. The editor stays open, so no
        // processDeletes is needed.
        editor->actSaveAndClose->trigger();
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        // Three questions in total: the close prompt from the first record plus one message for
        // each of the two refused saves.
        QCOMPARE(m_prompter->asks().size(), 3); // the two failures were shown

        // Once the database takes it, the entry is written once.
        if (fixtures::isPostgres(m_db))
            ty3::sql::exec(m_db, S("DROP FUNCTION ty3_test_fail() CASCADE"));
        else
            for (const QSqlRecord& r :
                 ty3::sql::rows(m_db, S("SELECT name FROM sqlite_master WHERE type='trigger' "
                                        "AND name LIKE 'ty3_test_fail_%'")))
                ty3::sql::exec(m_db, S("DROP TRIGGER ") + r.value(0).toString());
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        const int id = newestContact();
        QCOMPARE(column("Contacts", id, "Description").toString(), S("Jane Doe"));
        // Two failed attempts and one success yield a single entry for the new id.
        QCOMPARE(journal(m_db), (QList<Entry>{{S("New contact created"), id}}));
    }

    // A password that comes with a template, or stands in the clear in an older database, is
    // stored only as a salted hash; an existing hash is kept; no box, label or log line shows
    // the password or its hash.
    void passwordsOnlyAsHashes()
    {
        open(S("sqlite"));
        const QString secret = S("s3cret-Pa55");
        // The capture is active from construction. The list is cleared so that earlier output is
        // not scanned.
        LogCapture log;
        LogCapture::lines().clear();

        // A template carrying a plain password, as a caller of newItem might supply.
        auto t = std::make_unique<TContact>();
        t->FFirstName = S("Pat");
        t->FLastName = S("Lee");
        t->FUser = true;
        t->FPassword = secret;
        TfrmDlgMenu* editor = ty3::newItem(S("CONTACT"), std::move(t));
        // The editor's query already holds a hash before any save, so the plain value never
        // reaches a shown widget.
        const QVariant inMemory = editor->qryItem->value(S("Password"));
        QVERIFY(TY3_IsPasswordHash(inMemory.toString()));
        for (const QString& text : shownTexts(editor)) {
            QVERIFY2(!text.contains(secret), qPrintable(text));
            // No shown text may contain the secret or the text "pbkdf2".
            QVERIFY2(!text.contains(S("pbkdf2")), qPrintable(text));
        }
        editor->actSaveAndClose->trigger();
        processDeletes();
        const int pat = newestContact();
        const QString stored = column("Contacts", pat, "Password").toString();
        QVERIFY2(TY3_IsPasswordHash(stored), qPrintable(stored));
        QVERIFY(!stored.contains(secret));
        QCOMPARE(column("Contacts", pat, "Description").toString(), S("Pat Lee"));
        QVERIFY(column("Contacts", pat, "User").toBool());

        // Two hashes of one password differ (salted).
        QVERIFY(TY3_HashPassword(secret) != TY3_HashPassword(secret));

        // A template that carries a hash gives the same hash.
        t = std::make_unique<TContact>();
        t->FLastName = S("Kim");
        // A template whose password is already a hash keeps that exact hash instead of hashing it
        // again.
        t->FPassword = stored;
        editor = ty3::newItem(S("CONTACT"), std::move(t));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(column("Contacts", newestContact(), "Password").toString(), stored);

        // An older row with the password in the clear is hashed when it is next saved.
        const int old = individual("Old Timer", QVariant());
        fixtures::setColumns(m_db, S("Contacts"), old, {S("Password")}, {secret});
        QVERIFY(ty3::editItem(S("CONTACT"), old));
        editor = lastEditor<TfrmDlgMenu_Individuals>();
        for (const QString& text : shownTexts(editor))
            QVERIFY2(!text.contains(secret), qPrintable(text));
        // The phone is edited so that there is a change to save; the password is rehashed as part
        // of that save.
        type(editor->findChild<TfrmDetails_Individuals*>()->edtMobilePhone, S("07700 900123"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QVERIFY(TY3_IsPasswordHash(column("Contacts", old, "Password").toString()));

        // std::as_const avoids detaching the shared list. No log line may show the secret or the
        // stored hash.
        for (const QString& line : std::as_const(LogCapture::lines())) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
            QVERIFY2(!line.contains(stored), qPrintable(line));
        }
    }

    // A new organisation from nothing is no vendor and has no addresses; "New Organisation
    // created" once with the flag; the flags and both addresses are stored as entered.
    void newOrganisation_data() { ty3test::addEngineRows(); }
    void newOrganisation()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Organisations_Create")}, true);
        TfrmDlgMenu* editor = ty3::newItem(S("ORGANISATION"), nullptr);
        // The window title says "Organization", while the journal entry checked below says "New
        // Organisation created".
        QCOMPARE(editor->windowTitle(), S("New Organization"));
        auto* page = editor->findChild<TfrmDetails_Organisations*>();
        QVERIFY(page && page->isVisible());
        QVERIFY(!page->chkServiceVendor->isChecked() && !page->chkSalesVendor->isChecked());
        type(page->edtDescription, S("Bolt & Nut Ltd"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        // The first organisation saved, found as the highest ID.
        const int plain = ty3::sql::scalar(m_db, S("SELECT MAX(ID) FROM Organisations")).toInt();
        QCOMPARE(column("Organisations", plain, "Description").toString(), S("Bolt & Nut Ltd"));
        QVERIFY(!column("Organisations", plain, "ServiceVendor").toBool());
        QVERIFY(!column("Organisations", plain, "SalesVendor").toBool());
        // Addresses left untouched are stored as NULL, not as empty strings.
        QVERIFY(column("Organisations", plain, "PhysicalAddress").isNull());
        QVERIFY(column("Organisations", plain, "PostalAddress").isNull());

        editor = ty3::newItem(S("ORGANISATION"), nullptr);
        page = editor->findChild<TfrmDetails_Organisations*>();
        type(page->edtDescription, S("Fixit"));
        page->chkServiceVendor->click();
        page->chkSalesVendor->click();
        type(page->edtPhone, S("555 0111"));
        type(page->edtFax, S("555 0112"));
        page->rchPhysicalAddress->setPlainText(S("1 High Street\nLeeds"));
        page->rchPostalAddress->setPlainText(S("PO Box 9"));
        // Save and New stores Fixit and turns the same window into a fresh new record, as the
        // title and IsNewRecord show.
        editor->actSaveAndNew->trigger();
        QCOMPARE(editor->windowTitle(), S("New Organization"));
        QVERIFY(editor->IsNewRecord());
        // The next new record, given up.
        m_prompter->answerButton(QMessageBox::No);
        editor->close();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        const int fixit =
            ty3::sql::scalar(m_db, S("SELECT ID FROM Organisations WHERE Description=?"),
                             {S("Fixit")})
                .toInt();
        QVERIFY(column("Organisations", fixit, "ServiceVendor").toBool());
        QVERIFY(column("Organisations", fixit, "SalesVendor").toBool());
        QCOMPARE(column("Organisations", fixit, "Phone").toString(), S("555 0111"));
        QCOMPARE(column("Organisations", fixit, "Fax").toString(), S("555 0112"));
        QCOMPARE(column("Organisations", fixit, "PhysicalAddress").toString(),
                 S("1 High Street\nLeeds"));
        QCOMPARE(column("Organisations", fixit, "PostalAddress").toString(), S("PO Box 9"));
        // One entry per saved organisation, in save order. The discarded record adds none.
        QCOMPARE(journal(m_db), (QList<Entry>{{S("New Organisation created"), plain},
                                              {S("New Organisation created"), fixit}}));
    }

    // Archive from the editor: declined, the editor keeps working; confirmed, the organisation
    // and its individuals are archived and the editor closes.
    void archiveOrganisation()
    {
        open(S("sqlite"));
        const int acme = organisation("Acme");
        // Jo belongs to Acme and Sam to no organisation, so only Jo should follow Acme into the
        // archive.
        const int jo = individual("Jo", acme);
        const int other = individual("Sam", QVariant());
        QVERIFY(ty3::editItem(S("ORGANISATION"), acme));
        auto* editor = lastEditor<TfrmDlgMenu_Organisations>();
        QVERIFY(editor->actDelete->isEnabled());
        // Cancel declines the confirmation. The editor must stay open and editable, and Acme must
        // remain unarchived.
        m_prompter->answerButton(QMessageBox::Cancel);
        editor->actDelete->trigger();
        QCOMPARE(m_prompter->asks().last().text,
                 S("Are you sure you want to delete this Organization?"));
        QVERIFY(editor->isVisible());
        QVERIFY(!column("Organisations", acme, "Archive").toBool());
        auto* page = editor->findChild<TfrmDetails_Organisations*>();
        QVERIFY(page->edtDescription->isEnabled());
        QCOMPARE(page->edtDescription->text(), S("Acme"));

        // Ok confirms. The organisation and Jo are archived, the editor closes, and Sam is
        // untouched.
        m_prompter->answerButton(QMessageBox::Ok);
        editor->actDelete->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QVERIFY(column("Organisations", acme, "Archive").toBool());
        QVERIFY(column("Contacts", jo, "Archive").toBool());
        QVERIFY(!column("Contacts", other, "Archive").toBool());
    }

    // Help shows the editor's own topic; Print saves the typed record first and then asks for
    // the editor's report.
    void helpAndPrint_data()
    {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("report");
        // Each row gives the field to type into, the expected help topic number and the report
        // name used in the plug-in file name and the log line.
        QTest::newRow("individual")
            << S("CONTACT") << S("edtFirstName") << 120 << S("IndividualDetails");
        QTest::newRow("organisation")
            << S("ORGANISATION") << S("edtDescription") << 110 << S("OrganizationDetails");
    }
    void helpAndPrint()
    {
        QFETCH(QString, itemType);
        QFETCH(QString, field);
        QFETCH(int, topic);
        QFETCH(QString, report);
        open(S("sqlite"));
        // The recording desktop captures help requests instead of opening anything, for as long as
        // the scoped guard lives.
        ty3::RecordingDesktop desktop;
        ty3::ScopedDesktop scopedDesktop(desktop);
        // An empty temporary directory as the program folder, so no report plug-in can be found.
        // cleanup() resets the folder.
        QTemporaryDir noPlugins;
        TY3_SetProgramFolder(noPlugins.path());
        TfrmDlgMenu* editor = ty3::newItem(itemType, nullptr);
        editor->actHelp->trigger();
        QCOMPARE(desktop.helpTopics(), QList<int>{topic});

        // The field is found by object name.
        type(editor->findChild<QLineEdit*>(field), S("Printed"));
        LogCapture log;
        LogCapture::lines().clear();
        // No plug-in in the folder: Print and Preview are greyed and say which file is missing.
        for (const QAction* a : {editor->actPrint, editor->actPreview}) {
            QVERIFY(!a->isEnabled());
            // The tooltip must name the expected file, "VR3_" plus the report name plus ".so".
            QVERIFY2(a->toolTip().contains(S("VR3_") + report + S(".so")),
                     qPrintable(a->toolTip()));
        }
        // Run all the same, Print stores the record first.
        editor->actPrintExecute();
        QVERIFY(!editor->IsNewRecord());
        const int id = editor->qryItem->value(S("ID")).toInt();
        QVERIFY(id > 0);
        // trimmed() is needed because an individual with only a first name is stored as "Printed "
        // with a trailing blank.
        QCOMPARE(column(itemType == S("CONTACT") ? "Contacts" : "Organisations", id, "Description")
                     .toString()
                     .trimmed(),
                 S("Printed"));
        // No plug-in in the folder: the call for the report ends in a beep and a line.
        QCOMPARE(m_prompter->beeps(), 1);
        QVERIFY2(
            LogCapture::lines().join(u'\n').contains(S("Data_Reports_Report(") + report + u')'),
            qPrintable(LogCapture::lines().join(u'\n')));
    }

    // The organisation box with no organisations recorded shows its hint instead of a list.
    void emptyOrganisationListShowsHint()
    {
        open(S("sqlite"));
        TfrmDlgMenu* editor = ty3::newItem(S("CONTACT"), nullptr);
        auto* page = editor->findChild<TfrmDetails_Individuals*>();
        // No organisations are recorded, so the box has no items.
        QCOMPARE(page->cboOrganisations->count(), 0);
        page->cboOrganisations->setFocus();
        // A key press and a popup request each bring up the hint, which gives two questions.
        QTest::keyClick(page->cboOrganisations, Qt::Key_A);
        page->cboOrganisations->showPopup();
        QCOMPARE(m_prompter->asks().size(), 2);
        for (const auto& ask : m_prompter->asks())
            QVERIFY(ask.text.startsWith(S("To specify the Organization that an Individual "
                                          "belongs to, you must first have recorded that "
                                          "Organization")));
        // No organisation can be chosen, so the key stays null.
        QVERIFY(page->cboOrganisations->currentKey().isNull());
    }

    // The servicer picker offers live technicians and service vendors only (a technician whose
    // organisation is no service vendor stands alone) and may return an organisation; Cancel
    // returns Null and changes nothing.
    void servicorPicker_data() { ty3test::addEngineRows(); }
    void servicorPicker()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The fixtures cover every case the picker must separate. Acme is a vendor, Bolt is not,
        // one vendor is archived and one is a template. Tess and Tom are technicians, Ursula is
        // not, Zed is archived and Tina is a template.
        const int acme = organisation("Acme", true);
        const int bolt = organisation("Bolt", false);
        organisation("Gone Vendor", true, true);
        organisation("Vendor Template", true, false, true);
        const int tess = individual("Tess", acme, true);
        const int tom = individual("Tom", bolt, true);
        individual("Ursula", acme, false);
        individual("Zed", acme, true, true);
        individual("Tina Template", acme, true, false, true);
        const QString before = fixtures::dump(m_db, kTables);

        QMap<int, int> offered;
        bool okOnOrganisation = false;
        // The driver runs each lambda when a window with that object name is shown modally. A
        // QVERIFY inside a lambda returns only from the lambda, and failures are collected in the
        // driver.
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            offered = treeOf(dlg);
            QVERIFY(dlg->treeContactExplorer->setCurrentKey(acme));
            // In the servicer picker OK is enabled on an organisation, unlike in the contact
            // picker.
            okOnOrganisation = dlg->btnOK->isEnabled();
            dlg->btnOK->click();
        });
        const QVariant chosen = TY3_GetServicor(nullptr);
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        // Only Acme, Tess under Acme and Tom are offered. Tom is a root because Bolt is not a
        // service vendor. Ann is absent because she is no technician.
        QCOMPARE(offered, (QMap<int, int>{{acme, 0}, {tess, acme}, {tom, 0}}));
        QVERIFY(okOnOrganisation);
        QCOMPARE(chosen.toInt(), acme);

        // Cancel after selecting Tess must still return Null.
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            QVERIFY(dlg->treeContactExplorer->setCurrentKey(tess));
            dlg->btnCancel->click();
        });
        const QVariant cancelled = TY3_GetServicor(nullptr);
        QVERIFY(driver.failures().isEmpty());
        QVERIFY(cancelled.isNull());
        // The database is unchanged after both picker runs.
        QCOMPARE(fixtures::dump(m_db, kTables), before);
    }

    // The contact picker lists every live individual under its organisation; on an
    // organisation OK is disabled and a double-click is answered with "Please try again",
    // leaving the picker open; an individual is returned.
    void contactPicker_data() { ty3test::addEngineRows(); }
    void contactPicker()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int acme = organisation("Acme", true);
        const int bolt = organisation("Bolt", false);
        const int ursula = individual("Ursula", acme, false);
        const int tom = individual("Tom", bolt, true);
        individual("Zed", acme, true, true);

        QMap<int, int> offered;
        // Starts true, so a false result proves the lambda ran and read the button.
        bool okOnOrganisation = true;
        bool stayedOpen = false;
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            QCOMPARE(dlg->windowTitle(), S("Select a contact"));
            offered = treeOf(dlg);
            QVERIFY(dlg->treeContactExplorer->setCurrentKey(bolt));
            okOnOrganisation = dlg->btnOK->isEnabled();
            // Ok is queued for the "Please try again" message before the double-click that raises
            // it. Answering Ok leaves the picker open.
            m_prompter->answerButton(QMessageBox::Ok);
            doubleClick(dlg->treeContactExplorer, bolt);
            stayedOpen = dlg->isVisible();
            QVERIFY(dlg->treeContactExplorer->setCurrentKey(ursula));
            QVERIFY(dlg->btnOK->isEnabled());
            dlg->btnOK->click();
        });
        const QVariant chosen = TY3_GetContact(nullptr);
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        // Every live individual appears under their organisation, whether or not they are a
        // technician. Bolt is listed even though it is no vendor. Ann is a root node, and archived
        // Zed is missing.
        QCOMPARE(offered,
                 (QMap<int, int>{{acme, 0}, {bolt, 0}, {ursula, acme}, {tom, bolt}, {m_ann, 0}}));
        QVERIFY(!okOnOrganisation);
        QVERIFY(stayedOpen);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text,
                 S("Please select a individual, not an organisation"));
        QCOMPARE(m_prompter->asks().first().caption, S("Please try again"));
        QCOMPARE(m_prompter->asks().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(chosen.toInt(), ursula);

        // A double-click on an individual takes it at once.
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            // A double-click on an individual closes the picker and returns that individual.
            doubleClick(static_cast<TfrmDlgGetContact*>(w)->treeContactExplorer, tom);
        });
        QCOMPARE(TY3_GetContact(nullptr).toInt(), tom);
        QVERIFY(driver.failures().isEmpty());
    }

    // With nobody recorded OK stays disabled and both Cancel and Escape give Null.
    void emptyPicker()
    {
        open(S("sqlite"));
        // All contacts, Ann included, are removed, so the tree is empty.
        ty3::sql::exec(m_db, S("DELETE FROM Contacts"));
        bool okEnabled = true;
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            QCOMPARE(dlg->RecordCount(), 0);
            okEnabled = dlg->btnOK->isEnabled();
            // Called directly because the disabled button ignores click(). Even this must not
            // close the picker.
            dlg->btnOKClick(); // as Enter would
            QVERIFY(dlg->isVisible());
            dlg->btnCancel->click();
        });
        QVERIFY(TY3_GetContact(nullptr).isNull());
        QVERIFY(!okEnabled);
        // Escape rejects the dialog, so the servicer picker also returns Null.
        driver.expect(S("frmDlgGetContact"),
                      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        QVERIFY(TY3_GetServicor(nullptr).isNull());
        QVERIFY(driver.failures().isEmpty());
    }

    // Ticking "Service Vendor" and saving puts the organisation into the servicer picker.
    void markedServiceVendorIsOffered()
    {
        open(S("sqlite"));
        const int acme = organisation("Acme", false);
        QVERIFY(ty3::editItem(S("ORGANISATION"), acme));
        auto* editor = lastEditor<TfrmDlgMenu_Organisations>();
        // Only the vendor box is ticked, then the record is saved and closed.
        editor->findChild<TfrmDetails_Organisations*>()->chkServiceVendor->click();
        editor->actSaveAndClose->trigger();
        processDeletes();
        QMap<int, int> offered;
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            offered = treeOf(static_cast<TfrmDlgGetContact*>(w));
            static_cast<TfrmDlgGetContact*>(w)->btnCancel->click();
        });
        TY3_GetServicor(nullptr);
        // Acme is now offered alone. Ann is no technician, so she is not listed.
        QCOMPARE(offered, (QMap<int, int>{{acme, 0}}));
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures for a person to look at, when asked for.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        // The output directory comes from the environment; without it the run stops here.
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        const int acme = organisation("Acme Services", true);
        individual("Tess Tech", acme, true);
        individual("Ursula User", acme, false);
        individual("Sam Solo", QVariant(), true);

        TfrmDlgMenu* editor = ty3::newItem(S("CONTACT"), nullptr);
        auto* page = editor->findChild<TfrmDetails_Individuals*>();
        choose(page->cboOrganisations, S("Acme Services"));
        type(page->edtFirstName, S("John"));
        type(page->edtLastName, S("Smith"));
        page->chkUser->click();
        // Saves while keeping the editor open, so the grab shows the stored record.
        editor->SaveChanges();
        QCoreApplication::processEvents();
        editor->grab().save(dir + S("/h26-individual.png"));

        editor = ty3::newItem(S("ORGANISATION"), nullptr);
        auto* org = editor->findChild<TfrmDetails_Organisations*>();
        type(org->edtDescription, S("Fixit Ltd"));
        org->chkServiceVendor->click();
        org->rchPhysicalAddress->setPlainText(S("1 High Street\nLeeds"));
        QCoreApplication::processEvents();
        editor->grab().save(dir + S("/h26-organisation.png"));

        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            // Expands every organisation so its members appear in the picture.
            dlg->treeContactExplorer->expandAll();
            QCoreApplication::processEvents();
            dlg->grab().save(dir + S("/h26-picker.png"));
            dlg->btnCancel->click();
        });
        TY3_GetContact(nullptr);
    }
#endif
};

// Supplies main() for this test class.
TY3_TEST_MAIN(TestContactForms)
#include "tst_contactforms.moc"
