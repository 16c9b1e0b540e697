// The software product, medium and installation editors, a product's Media tab, a machine's
// Software tab with its select-installs dialog and "Add Package...", on both engines, driven
// through their controls with scripted answers: journal entries and service logs are written
// once and only with a save that is kept, and adding several installations is all or nothing.

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_Media.h"
#include "common/DlgMenu_Software.h"
#include "common/DlgMenu_SoftwareInstalls.h"
#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "common/SoftwareForms.h"
#include "common/details/Details_Container_Software.h"
#include "common/details/Details_Media.h"
#include "common/details/Details_Software.h"
#include "common/details/Details_SoftwareInstalls.h"
#include "common/details/Details_Software_Media.h"
#include "common/dialogs/DlgSelectInstalls.h"
#include "common/dialogs/DlgSelectTemplate.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/LookupCombo.h"

#include "support/FormInput.h"
#include "support/ServiceLogHooks.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using fixtures::S;
using ty3test::choose;
using ty3test::processDeletes;
using ty3test::RecordingHooks;
using ty3test::type;

namespace {

// One journal row in the fields these tests compare. The defaulted == is what lets QCOMPARE
// compare whole lists of entries.
struct Entry {
    QString description;
    int itemId;
    QString notes;
    bool operator==(const Entry&) const = default;
};

// Lets QTest print an Entry when a comparison fails. QTest takes ownership of the returned copy
// and frees it.
char* toString(const Entry& e)
{
    return qstrdup(qPrintable(
        S("\"%1\" about %2, notes \"%3\"").arg(e.description).arg(e.itemId).arg(e.notes)));
}

// The journal in ID order, which is the order the entries were written. A null Notes column
// becomes a null QString.
QList<Entry> journal(const QSqlDatabase& db)
{
    QList<Entry> out;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, S("SELECT Description, ItemID, Notes FROM Journal ORDER BY ID")))
        out.append({r.value(0).toString(), r.value(1).toInt(),
                    r.value(2).isNull() ? QString() : r.value(2).toString()});
    return out;
}

/// A trigger that refuses inserts or updates of a table while a condition on the new row holds,
/// under a name of its own so that it can be dropped again.
void refuse(const QSqlDatabase& db, const QString& name, const QString& event, const QString& table,
            const QString& condition)
{
    // Postgres triggers need a function. CREATE OR REPLACE lets every call, and every trigger,
    // share the same one.
    if (fixtures::isPostgres(db)) {
        ty3::sql::exec(db, S("CREATE OR REPLACE FUNCTION ty3_test_refuse() RETURNS trigger "
                             "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
        // The condition is pasted in verbatim inside the parentheses Postgres requires, for
        // example "NEW.SoftwareID = 4" or "1=1" to refuse every row. The raised exception aborts
        // the statement.
        ty3::sql::exec(db, S("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN (%4) EXECUTE "
                             "FUNCTION ty3_test_refuse()")
                               .arg(name, event, table, condition));
    } else {
        // The SQLite form raises ABORT from the trigger body, which fails the statement that fired
        // it.
        ty3::sql::exec(db, S("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN %4 BEGIN "
                             "SELECT RAISE(ABORT, 'refused'); END")
                               .arg(name, event, table, condition));
    }
}

// Drops the trigger that refuse made. Postgres needs the table as well as the name, and SQLite
// only the name. The shared function stays behind for later calls.
void allow(const QSqlDatabase& db, const QString& name, const QString& table)
{
    if (fixtures::isPostgres(db))
        ty3::sql::exec(db, S("DROP TRIGGER %1 ON %2").arg(name, table));
    else
        ty3::sql::exec(db, S("DROP TRIGGER %1").arg(name));
}

// The visible select-installs dialogs. Tests use the count to tell whether the dialog stayed open
// or closed, and hidden ones are not counted.
QList<TfrmDlgSelectInstalls*> selectDialogs()
{
    QList<TfrmDlgSelectInstalls*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<TfrmDlgSelectInstalls*>(w); d && d->isVisible())
            out.append(d);
    }
    return out;
}

/// Selects the rows of a grid whose Description reads as given, as Ctrl+clicks do.
void ctrlClick(ty3::GridView* grid, const QStringList& descriptions)
{
    QTreeView* view = grid->view();
    const QAbstractItemModel* m = view->model();
    // Finds the Description column by its header text. It stays -1 when the header is absent,
    // which fails the check below.
    int column = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->headerData(c, Qt::Horizontal).toString() == S("Description"))
            column = c;
    }
    QVERIFY(column >= 0);
    for (const QString& text : descriptions) {
        QModelIndex found;
        // Takes the first row whose text matches exactly, surrounding blanks included. "
        // Spreadsheet  " is clicked as it is shown.
        for (int r = 0; r < m->rowCount() && !found.isValid(); ++r) {
            if (m->index(r, column).data().toString() == text)
                found = m->index(r, column);
        }
        QVERIFY2(found.isValid(), qPrintable(text));
        // Scrolls the row into view first, because an off-screen row's visual rect would place the
        // click outside the viewport.
        view->scrollTo(found);
        // The Control modifier adds the row to the selection instead of replacing it, so several
        // rows end up chosen.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->visualRect(found).center());
    }
}

} // namespace

// Fixture for the software, medium and installation editors. Each test calls open() on one engine
// and gets a new database, fixture organisations and technicians, and a journal that starts with
// every Option off.
class TestSoftwareForms : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<RecordingHooks> m_hooks;
    // The current test's database. Cleanup releases it so the connection can be dropped.
    QSqlDatabase m_db;
    // The organisation marked as a sales vendor, which is the one chosen as publisher.
    int m_acme = 0;
    int m_headOffice = 0;
    int m_branch = 0;
    int m_ann = 0;
    int m_ted = 0;

    // Order matters here. The database and fixtures come first, then all the listed Options are
    // cleared so a test turns on only what it checks, then the current user is set to the first
    // technician. The data modules, windows and recording hooks follow, with the hooks wrapping
    // whatever hooks were already set.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_acme = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S("Acme"));
        fixtures::setColumns(m_db, S("Organisations"), m_acme, {S("SalesVendor")}, {true});
        m_headOffice =
            fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S("Head Office"));
        m_branch = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S("Branch"));
        m_ann = technician("Ann");
        m_ted = technician("Ted");
        // All six flags off; tests switch on the ones they exercise by calling options() again.
        options({S("Journal_Software_Create"), S("Journal_Software_Install"),
                 S("Service_Software_Install"), S("Journal_Media_Create"),
                 S("Journal_Media_ChangeLocation"), S("BarCodes_Generate")},
                false);
        // A global that this fixture owns; cleanup deletes it and sets it back to null.
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(m_ann);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        startWindows();
        // Recording hooks wrap the current program hooks and collect every service log opened, in
        // m_hooks->logs.
        m_hooks = std::make_unique<RecordingHooks>(ty3::programHooks());
        ty3::setProgramHooks(m_hooks.get());
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    // Sets each named flag column on every Options row. The name goes into the SQL text as a
    // column name, and only the value is bound.
    void options(const QStringList& flags, bool on = true)
    {
        for (const QString& flag : flags)
            ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(flag), {on});
    }

    // A contact flagged as a technician, so it can appear in the installer choices, where tests
    // pick it by name.
    int technician(const char* name)
    {
        const int id = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S(name));
        fixtures::setColumns(m_db, S("Contacts"), id, {S("Technician")}, {true});
        return id;
    }

    // Sets Product and Version as given, and the description separately, so tests can check how a
    // description is built. The lookup's software query is refreshed so that combos and grids
    // opened later list the new product.
    int product(const char* description, const char* name = "", const char* version = "")
    {
        const int id = fixtures::makeRecord(m_db, S("SOFTWARE"), S("Software"), S(description));
        fixtures::setColumns(m_db, S("Software"), id, {S("Product"), S("Version")},
                             {S(name), S(version)});
        if (m_lookup)
            TY3_API_DataRefresh_Refresh(m_lookup->qrySoftware);
        return id;
    }

    // A medium of a product. A null location QVariant stores no location.
    int medium(const char* description, int software, const QVariant& location)
    {
        const int id = fixtures::makeRecord(m_db, S("MEDIUM"), S("Media"), S(description));
        fixtures::setColumns(m_db, S("Media"), id, {S("SoftwareID"), S("LocationID")},
                             {software, location});
        return id;
    }

    // A machine record; isTemplate makes it a template machine.
    int machine(const char* description, bool isTemplate = false)
    {
        return fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S(description), isTemplate);
    }

    // An installation on a container, which can be a machine or a software package; addPackage
    // uses a package's ID here.
    int install(int container, int software, const char* description, bool isTemplate = false)
    {
        const int id = fixtures::makeRecord(m_db, S("SOFTWARE_INSTALL"), S("SoftwareInstalls"),
                                            S(description), isTemplate);
        fixtures::setColumns(m_db, S("SoftwareInstalls"), id, {S("ContainerID"), S("SoftwareID")},
                             {container, software});
        return id;
    }

    // One stored field of one row, as a QVariant, so a null value can be checked.
    QVariant column(const char* table, int id, const char* field)
    {
        return fixtures::columnOf(m_db, S(table), id, S(field));
    }

    // The most recently opened editor cast to T. It is null when no editor is open or the last one
    // is of another type.
    template <typename T> T* lastEditor() const
    {
        const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
        return open.isEmpty() ? nullptr : qobject_cast<T*>(open.last());
    }

    /// The machine editor on the machine, showing its Software tab; the tab's page.
    TfrmDetails_Container_Software* softwareTab(int machineId)
    {
        // The editor is not held by the fixture. Both failure paths return null, and callers
        // verify the result.
        auto* editor = new TfrmDlgMenu_Machines;
        if (!editor->EditItem(machineId))
            return nullptr;
        if (!editor->selectTab(editor->tabIndex(S("Software"))))
            return nullptr;
        return editor->findChild<TfrmDetails_Container_Software*>();
    }

    // The rows are ordered by Description, so lists built from them compare in alphabetical order.
    QList<QSqlRecord> installsOn(int container)
    {
        return ty3::sql::rows(
            m_db,
            S("SELECT ID, SoftwareID, Description, InstalledByID, DateInstalled, System, Template, "
              "Archive FROM SoftwareInstalls WHERE ContainerID=? ORDER BY Description"),
            {container});
    }

    // Fails with the prompter's transcript if anything asked a question the test had not scripted.
    void checkNoUnexpectedPrompts()
    {
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

    // Counts critical messages only. The bool adds 1 or 0, so questions and plain notices are not
    // counted.
    int errorsShown() const
    {
        int n = 0;
        for (const auto& ask : m_prompter->asks())
            n += ask.kind == ty3::ScriptedPrompter::Kind::Message &&
                 ask.icon == ty3::Prompter::Icon::Critical;
        return n;
    }

private slots:
    // Fixed locale, so dates are written month first, which the typed-date rows rely on. Registers
    // both form sets, because the Software tab sits in the machine editor.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterMachineAndPartForms();
        TY3_RegisterSoftwareForms();
    }

    // The select-installs dialogs are closed separately because they are not editors. The program
    // profile is put back because templateEditorProfile changes it. The hooks are unset before the
    // recorder is destroyed, so no pointer to it is left behind.
    void cleanup()
    {
        finishWindows();
        for (TfrmDlgSelectInstalls* d : selectDialogs())
            d->close();
        processDeletes();
        ty3::setProgramProfile(ty3::ProgramProfile::mainClient());
        ty3::setProgramHooks(nullptr);
        m_hooks.reset();
        m_lookup.reset();
        m_refresh.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_db = QSqlDatabase();
    }

    // Every editor kind and details page these tests use must be registered.
    void registration()
    {
        for (const char* word : {"SOFTWARE", "MEDIUM", "SOFTWARE_INSTALL"})
            QVERIFY2(ty3::hasEditor(S(word)), word);
        for (const char* page :
             {"TfrmDetails_Software", "TfrmDetails_Media", "TfrmDetails_Software_Media",
              "TfrmDetails_SoftwareInstalls", "TfrmDetails_Container_Software"})
            QVERIFY2(ty3::hasPage(S(page)), page);
    }

    // A new product is described by its name and version (one blank between, kept when the
    // version is empty); "New software" once with the save when the Options ask for it, with
    // publisher, product and version in its notes; an edit writes nothing more.
    void newProduct_data()
    {
        // Rows per engine: with a version, without one, and with the journal Option off.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("description");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            ty3test::newEngineRow(e, qPrintable(e + S(" version")))
                << S("2000") << true << S("Office 2000");
            // No version still leaves the blank after the name, so the description reads "Office "
            // with its trailing blank.
            ty3test::newEngineRow(e, qPrintable(e + S(" no version")))
                << QString() << true << S("Office ");
            ty3test::newEngineRow(e, qPrintable(e + S(" no journal")))
                << S("2000") << false << S("Office 2000");
        }
    }
    // Creates a product through its editor, then edits it. The journal is written once with the
    // creating save and never with the edit.
    void newProduct()
    {
        QFETCH(QString, engine);
        QFETCH(QString, version);
        QFETCH(bool, flag);
        QFETCH(QString, description);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Only the create flag follows the row's value; the other Options stay off from open().
        options({S("Journal_Software_Create")}, flag);
        // No template, so the editor starts from an empty product.
        TfrmDlgMenu* editor = ty3::newItem(S("SOFTWARE"), nullptr);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), S("New Software Product"));
        auto* page = editor->findChild<TfrmDetails_Software*>();
        QVERIFY(page && page->isVisible());
        type(page->ebProduct, S("Office"));
        choose(page->ebPublisher, S("Acme"));
        type(page->ebVersion, version);
        type(page->ebPlatform, S("Windows"));
        // Nothing is journaled before the save.
        QVERIFY(journal(m_db).isEmpty());
        editor->actSaveAndClose->trigger();
        processDeletes();

        QCOMPARE(fixtures::count(m_db, S("Software")), 1);
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM Software")).toInt();
        QCOMPARE(column("Software", id, "Description").toString(), description);
        QCOMPARE(column("Software", id, "PublisherID").toInt(), m_acme);
        // The notes are publisher, product and version separated by blanks. With no version they
        // end in "Office ", trailing blank included.
        const QList<Entry> written =
            flag ? QList<Entry>{{S("New software"), id, S("Acme Office ") + version}}
                 : QList<Entry>{};
        QCOMPARE(journal(m_db), written);

        QVERIFY(ty3::editItem(S("SOFTWARE"), id));
        auto* again = lastEditor<TfrmDlgMenu_Software>();
        // After saving, the caption and the description label both show the stored description.
        QCOMPARE(again->windowTitle(), description);
        page = again->findChild<TfrmDetails_Software*>();
        QCOMPARE(page->labDescription->text(), description);
        type(page->ebPlatform, S("Linux"));
        again->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(column("Software", id, "Platform").toString(), S("Linux"));
        // The edit changed Platform but added no journal entry.
        QCOMPARE(journal(m_db), written);
        checkNoUnexpectedPrompts();
    }

    // A product without a description shows its name as the caption. Its Media tab lists its
    // live media; New there, and a row started in the list, open the medium editor on a new
    // medium of the product and leave no half-made row; Archive archives the chosen medium.
    void productMediaTab()
    {
        // One product with three media: two live and one archived, so the tab should list two.
        open(S("sqlite"));
        // An empty description, so the caption has to fall back to the product name.
        const int office = product("", "Office", "2000");
        // Marks the product as System, so the new medium can be checked for inheriting the flag.
        fixtures::setColumns(m_db, S("Software"), office, {S("System")}, {true});
        const int cd = medium("Office CD", office, m_headOffice);
        medium("Office DVD", office, QVariant());
        const int old = medium("Old floppy", office, QVariant());
        fixtures::setColumns(m_db, S("Media"), old, {S("Archive")}, {true});

        QVERIFY(ty3::editItem(S("SOFTWARE"), office));
        auto* editor = lastEditor<TfrmDlgMenu_Software>();
        QCOMPARE(editor->windowTitle(), S("Office"));
        QVERIFY(editor->selectTab(editor->tabIndex(S("Media"))));
        auto* tab = editor->findChild<TfrmDetails_Software_Media*>();
        QVERIFY(tab && tab->isVisible());
        QCOMPARE(editor->qrySoftMedia->recordCount(), 2);
        // The tab embeds a media details page that shows the current row.
        QVERIFY(tab->InnerDetails() && qobject_cast<TfrmDetails_Media*>(tab->InnerDetails()));
        QVERIFY(tab->actNew->isEnabled());
        // The print action is not on the tab's toolbar.
        QVERIFY(!tab->dxBarMan_Main->actions().contains(tab->actPrint));

        // New opens a medium editor preset from this product: its software, the System flag, and
        // one licence.
        tab->actNew->trigger();
        auto* mediumEditor = lastEditor<TfrmDlgMenu_Media>();
        QVERIFY(mediumEditor);
        QCOMPARE(mediumEditor->windowTitle(), S("New Medium"));
        QCOMPARE(mediumEditor->qryItem->value(S("SoftwareID")).toInt(), office);
        QVERIFY(mediumEditor->qryItem->value(S("System")).toBool());
        QCOMPARE(mediumEditor->qryItem->value(S("Licenses")).toInt(), 1);
        // Deleting the editor closes it without saving anything.
        delete mediumEditor;

        // Appending to the list opens an editor rather than inserting a row. The list goes back to
        // browse, still shows two rows, and the table still has its three.
        editor->qrySoftMedia->append();
        QCOMPARE(editor->qrySoftMedia->state(), ty3::DataSet::State::Browse);
        QCOMPARE(editor->qrySoftMedia->recordCount(), 2);
        mediumEditor = lastEditor<TfrmDlgMenu_Media>();
        QVERIFY(mediumEditor);
        QCOMPARE(mediumEditor->qryItem->value(S("SoftwareID")).toInt(), office);
        delete mediumEditor;
        QCOMPARE(fixtures::count(m_db, S("Media")), 3);

        QVERIFY(editor->qrySoftMedia->locate(S("ID"), cd));
        // Answers the archive confirmation in advance.
        m_prompter->answerButton(QMessageBox::Ok);
        tab->actDelete->trigger();
        QVERIFY(column("Media", cd, "Archive").toBool());
        // Archived media drop out of the list, leaving only the other live one.
        QCOMPARE(editor->qrySoftMedia->recordCount(), 1);
        checkNoUnexpectedPrompts();
    }

    // A new medium carries one licence; with BarCodes_Generate its bar code is its own ID in
    // eleven digits (Save and New too, each its own), without it there is none.
    void newMediumBarCode_data()
    {
        // Per engine, once with bar code generation on and once with it off.
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("generate");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            ty3test::newEngineRow(e, qPrintable(e + S(" generated"))) << true;
            ty3test::newEngineRow(e, qPrintable(e + S(" none"))) << false;
        }
    }
    void newMediumBarCode()
    {
        QFETCH(QString, engine);
        QFETCH(bool, generate);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("BarCodes_Generate")}, generate);
        const int office = product("Office 2000", "Office", "2000");
        // The template carries the product, and newItem takes ownership of it.
        auto templ = std::make_unique<TMedium>();
        templ->FSoftwareID = office;
        TfrmDlgMenu* editor = ty3::newItem(S("MEDIUM"), std::move(templ));
        auto* page = editor->findChild<TfrmDetails_Media*>();
        QVERIFY(page);
        QCOMPARE(page->calLicenses->text(), S("1"));
        type(page->edtDescription, S("Office CD"));
        // Save and New keeps the same editor open, now on a new medium, which the caption
        // confirms.
        editor->actSaveAndNew->trigger();
        QCOMPARE(editor->windowTitle(), S("New Medium"));
        type(page->edtDescription, S("Office DVD"));
        editor->actSaveAndClose->trigger();
        processDeletes();

        const QList<QSqlRecord> rows = ty3::sql::rows(
            m_db, S("SELECT ID, Licenses, BarcodeNumber, SoftwareID FROM Media ORDER BY ID"));
        QCOMPARE(rows.size(), 2);
        for (const QSqlRecord& r : rows) {
            QCOMPARE(r.value(1).toInt(), 1);
            QCOMPARE(r.value(3).toInt(), office);
            const QString barcode = r.isNull(2) ? QString() : r.value(2).toString();
            // A generated bar code is the row's ID padded to eleven digits, so ID 2 gives
            // "00000000002". With the Option off the column stays null.
            QCOMPARE(barcode, generate
                                  ? QString::number(r.value(0).toInt()).rightJustified(11, u'0')
                                  : QString());
        }
    }

    // The location entry, against the medium as it was stored: written once with the save that
    // moves it, naming the new place (nothing after "to " when it was cleared); nothing when the
    // place stays; a new medium with a place counts as moved there.
    void mediumLocation_data()
    {
        ty3test::addEngineColumn();
        // Each row names a starting place, a target place and the journal descriptions expected,
        // in order.
        QTest::addColumn<QString>("from"); // "" for none, "new" for a new medium
        QTest::addColumn<QString>("to");   // "" to clear
        QTest::addColumn<QStringList>("entries");
        // The fixed prefix of a location entry; the place name follows it.
        const QString moved = S("Software medium location changed to ");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            // Tags each row with its engine, so that rows for both engines can share a name.
            const auto row = [&](const char* tag) -> QTestData& {
                return ty3test::newEngineRow(e, qPrintable(e + u' ' + QLatin1String(tag)));
            };
            row("none to branch") << QString() << S("Branch") << QStringList{moved + S("Branch")};
            row("head office to branch")
                << S("Head Office") << S("Branch") << QStringList{moved + S("Branch")};
            row("stays") << S("Head Office") << S("Head Office") << QStringList{};
            // Clearing the place still writes the entry, with nothing after the prefix.
            row("cleared") << S("Head Office") << QString() << QStringList{moved};
            // A new medium writes its creation entry first and then the location entry.
            row("new with a place") << S("new") << S("Branch")
                                    << QStringList{S("New software media"), moved + S("Branch")};
        }
    }
    // Moves or keeps a medium's location through its editor. A failing save must write no journal;
    // the kept save must write each entry once; a later save that leaves the place alone must add
    // none.
    void mediumLocation()
    {
        QFETCH(QString, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, entries);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Both media journal Options on, since on defaults to true.
        options({S("Journal_Media_Create"), S("Journal_Media_ChangeLocation")});
        const int office = product("Office 2000", "Office", "2000");
        TfrmDlgMenu* editor = nullptr;
        int id = 0;
        if (from == S("new")) {
            auto templ = std::make_unique<TMedium>();
            templ->FSoftwareID = office;
            editor = ty3::newItem(S("MEDIUM"), std::move(templ));
        } else {
            // No starting place stores null. Every named starting place in the data is the head
            // office.
            id = medium("Office CD", office,
                        from.isEmpty() ? QVariant()
                                       : QVariant(from == S("Branch") ? m_branch : m_headOffice));
            QVERIFY(ty3::editItem(S("MEDIUM"), id));
            editor = lastEditor<TfrmDlgMenu_Media>();
        }
        auto* page = editor->findChild<TfrmDetails_Media*>();
        QVERIFY(page);
        type(page->edtSerialNumber, S("SN-1"));
        // The Delete key clears the location combo.
        if (to.isEmpty())
            QTest::keyClick(page->cboLocation, Qt::Key_Delete);
        else if (to != from)
            choose(page->cboLocation, to);

        // A save that fails leaves no entry; the next one writes each once.
        refuse(m_db, S("no_media"), from == S("new") ? S("INSERT") : S("UPDATE"), S("Media"),
               S("1=1"));
        // The failing save throws, and the check after it shows no entry got through.
        QVERIFY_THROWS_EXCEPTION(std::exception, editor->SaveChanges());
        QVERIFY(journal(m_db).isEmpty());
        allow(m_db, S("no_media"), S("Media"));
        // Now allowed, the same pending change saves, and the entries appear.
        editor->SaveChanges();
        // A new medium's ID is known only after its save, from the editor's query.
        if (!id)
            id = editor->qryItem->value(S("ID")).toInt();
        QCOMPARE(column("Media", id, "SerialNumber").toString(), S("SN-1"));
        QStringList written;
        // Every entry must be about this medium.
        for (const Entry& e : journal(m_db)) {
            QCOMPARE(e.itemId, id);
            written << e.description;
        }
        QCOMPARE(written, entries);

        // Saved again with the place unchanged: nothing more.
        type(page->edtSerialNumber, S("SN-2"));
        // A change to another field writes no further location entry.
        editor->SaveChanges();
        QCOMPARE(journal(m_db).size(), entries.size());
    }

    // A new installation through its editor: described by its product; with both Options set,
    // "Installed software" once and one pre-filled service log, both only once the save is kept;
    // with both cleared nothing besides the row; an edit writes neither.
    void newInstallation_data()
    {
        // Per engine, once with the journal and service Options both on and once with both off.
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("flags");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            ty3test::newEngineRow(e, qPrintable(e + S(" flags"))) << true;
            ty3test::newEngineRow(e, qPrintable(e + S(" none"))) << false;
        }
    }
    // A new installation through its editor. The refused first save must leave neither a journal
    // entry nor a service log; the kept one writes them only when the Options are on; a later edit
    // adds none.
    void newInstallation()
    {
        QFETCH(QString, engine);
        QFETCH(bool, flags);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Software_Install"), S("Service_Software_Install")}, flags);
        const int editorProduct = product("Editor 2", "Editor", "2");
        const int desk = machine("Desk 1");
        // The template fixes the machine and the installer, and the installer combo shows that
        // preset.
        auto templ = std::make_unique<TSoftwareInstallation>();
        templ->FContainerID = desk;
        templ->FInstalledByID = m_ann;
        TfrmDlgMenu* editor = ty3::newItem(S("SOFTWARE_INSTALL"), std::move(templ));
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), S("New Software Installation"));
        // Print and preview are hidden on an installation editor.
        QVERIFY(!editor->actPrint->isVisible() && !editor->actPreview->isVisible());
        auto* page = editor->findChild<TfrmDetails_SoftwareInstalls*>();
        QCOMPARE(page->cboInstalledBy->currentText(), S("Ann"));
        choose(page->cboSoftware, S("Editor 2"));

        // Refuses every installation insert, so the first save must throw.
        refuse(m_db, S("no_installs"), S("INSERT"), S("SoftwareInstalls"), S("1=1"));
        QVERIFY_THROWS_EXCEPTION(std::exception, editor->SaveChanges());
        QVERIFY(journal(m_db).isEmpty());
        // No service log was opened for the refused save.
        QVERIFY(m_hooks->logs.empty());
        allow(m_db, S("no_installs"), S("SoftwareInstalls"));
        editor->actSaveAndClose->trigger();
        processDeletes();

        QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls")), 1);
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM SoftwareInstalls")).toInt();
        // The installation takes its product's description.
        QCOMPARE(column("SoftwareInstalls", id, "Description").toString(), S("Editor 2"));
        QCOMPARE(column("SoftwareInstalls", id, "ContainerID").toInt(), desk);
        QCOMPARE(column("SoftwareInstalls", id, "SoftwareID").toInt(), editorProduct);
        if (flags) {
            // The notes name the product and the machine, here "Installed Editor 2 on Desk 1", and
            // the service log uses the same text.
            QCOMPARE(journal(m_db), (QList<Entry>{{S("Installed software"), id,
                                                   S("Installed Editor 2 on Desk 1")}}));
            QCOMPARE(m_hooks->logs.size(), size_t(1));
            const TServiceLog& log = *m_hooks->logs[0];
            QCOMPARE(log.FDescription.value(), S("Installed Editor 2 on Desk 1"));
            QCOMPARE(log.FMachineID, ty3::Value<int>(desk));
            QCOMPARE(log.FSoftwareID, ty3::Value<int>(editorProduct));
            QCOMPARE(log.FServicedByID, ty3::Value<int>(m_ann));
            // The service log comes with both dates filled in.
            QVERIFY(!log.FServiceDate.isNull() && !log.FDateCompleted.isNull());
        } else {
            QVERIFY(journal(m_db).isEmpty());
            QVERIFY(m_hooks->logs.empty());
        }

        QVERIFY(ty3::editItem(S("SOFTWARE_INSTALL"), id));
        auto* again = lastEditor<TfrmDlgMenu_SoftwareInstalls>();
        page = again->findChild<TfrmDetails_SoftwareInstalls*>();
        choose(page->cboInstalledBy, S("Ted"));
        again->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(column("SoftwareInstalls", id, "InstalledByID").toInt(), m_ted);
        // Changing the installer on an existing installation adds neither a journal entry nor a
        // log.
        QCOMPARE(journal(m_db).size(), flags ? 1 : 0);
        QCOMPARE(m_hooks->logs.size(), size_t(flags ? 1 : 0));
        checkNoUnexpectedPrompts();
    }

    // "Add Software": three products chosen at once, with another installer and a date, become
    // three installations in one transaction. A failure on the third keeps none and leaves the
    // dialog open with the choice; OK again records each once. No journal, no service log, even
    // with the Options set. OK with nothing chosen does nothing.
    void selectInstalls_data() { ty3test::addEngineRows(); }
    // Several installations made at once from the machine's Software tab. A refused row rolls them
    // all back and keeps the dialog open with its choice, and the next OK saves them all.
    void selectInstalls()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Options on, to show that this route writes neither a journal entry nor a service log
        // anyway.
        options({S("Journal_Software_Install"), S("Service_Software_Install")});
        product("Editor 2", "Editor", "2");
        product("Compiler 9", "Compiler", "9");
        // Blanks around the description; it is stored trimmed, as the sorted check below expects.
        const int sheet = product(" Spreadsheet  ", "Spreadsheet", "");
        // A product that is listed but left unchosen, so exactly three rows must be stored.
        product("Viewer 1", "Viewer", "1");
        const int desk = machine("Desk 1");
        auto* tab = softwareTab(desk);
        QVERIFY(tab);
        // The tab's New action is labelled for adding software and opens the selection dialog.
        QCOMPARE(tab->actNew->text(), S("Add Software"));
        QVERIFY(tab->actNew->isEnabled());
        tab->actNew->trigger();
        QCOMPARE(selectDialogs().size(), 1);
        TfrmDlgSelectInstalls* dlg = selectDialogs().first();
        QCOMPARE(dlg->windowTitle(), S("Select Software To Install"));
        QCOMPARE(dlg->cboInstalledBy->currentText(), S("Ann"));
        // The dialog starts with the current user as installer and an empty date.
        QVERIFY(dlg->dteDateInstalled->date().isNull());

        // OK with no rows chosen neither closes the dialog nor stores anything.
        dlg->btnOK->click();
        QCOMPARE(selectDialogs().size(), 1);
        QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls")), 0);

        choose(dlg->cboInstalledBy, S("Ted"));
        dlg->dteDateInstalled->setDate(QDate(2024, 3, 5));
        // The date is set, then the edited signal is emitted as a user's change would emit it.
        emit dlg->dteDateInstalled->dateEdited(QDate(2024, 3, 5));
        ctrlClick(dlg->dxDBGridSoftware, {S("Editor 2"), S("Compiler 9"), S(" Spreadsheet  ")});
        QCOMPARE(dlg->dxDBGridSoftware->selectedDataRows().size(), 3);

        // Refuses only the spreadsheet's insert, which comes third of the three chosen.
        refuse(m_db, S("no_sheet"), S("INSERT"), S("SoftwareInstalls"),
               S("NEW.SoftwareID = %1").arg(sheet));
        dlg->btnOK->click();
        // The failure is shown once as a critical message. None of the three rows is kept, and the
        // dialog stays with its three rows still selected.
        QCOMPARE(errorsShown(), 1);
        QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls")), 0);
        QCOMPARE(selectDialogs().size(), 1);
        QCOMPARE(dlg->dxDBGridSoftware->selectedDataRows().size(), 3);

        allow(m_db, S("no_sheet"), S("SoftwareInstalls"));
        dlg->btnOK->click();
        processDeletes();
        // The successful OK closes the dialog.
        QVERIFY(selectDialogs().isEmpty());
        const QList<QSqlRecord> rows = installsOn(desk);
        QStringList descriptions;
        for (const QSqlRecord& r : rows) {
            descriptions << r.value(S("Description")).toString();
            QCOMPARE(r.value(S("InstalledByID")).toInt(), m_ted);
            QCOMPARE(r.value(S("DateInstalled")).toDateTime().date(), QDate(2024, 3, 5));
            QVERIFY(!r.value(S("Template")).toBool() && !r.value(S("Archive")).toBool());
        }
        // Alphabetical, because installsOn sorts by Description; the spreadsheet entry comes out
        // trimmed.
        QCOMPARE(descriptions, (QStringList{S("Compiler 9"), S("Editor 2"), S("Spreadsheet")}));
        QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls")), 3);
        QVERIFY(journal(m_db).isEmpty());
        QVERIFY(m_hooks->logs.empty());
        // The tab follows.
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 3);
        checkNoUnexpectedPrompts();
    }

    // "Add Software" with the date typed into its box, the focus then on OK (the locale writes
    // the month first): a two-digit year takes the import's century, an emptied box installs
    // without a date, and a text that is no date refuses OK by name, nothing stored and the
    // dialog staying with the text, marked.
    void selectInstallsDateTyped_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored"); // invalid: installed without a date
        QTest::addColumn<QString>("message");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            // Typed month first; the two-digit year expands to the full year that the row expects.
            ty3test::newEngineRow(e, qPrintable(e + S(" two-digit year")))
                << S("3/5/24") << QDate(2024, 3, 5) << QString();
            ty3test::newEngineRow(e, qPrintable(e + S(" emptied")))
                << QString() << QDate() << QString();
            // A day the month does not have, so OK is refused with the field named in the message.
            ty3test::newEngineRow(e, qPrintable(e + S(" no such day")))
                << S("2/31/2024") << QDate() << S("Date Installed: '2/31/2024' is not a date");
        }
    }
    // Types the installation date into the select-installs dialog the way a user would, then
    // presses OK. It checks the stored date, or the refusal and the marked box.
    void selectInstallsDateTyped()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        product("Editor 2", "Editor", "2");
        const int desk = machine("Desk 1");
        auto* tab = softwareTab(desk);
        QVERIFY(tab);
        tab->actNew->trigger();
        QCOMPARE(selectDialogs().size(), 1);
        TfrmDlgSelectInstalls* dlg = selectDialogs().first();
        // The dialog has to be the active window for the key clicks to reach its date box.
        QApplication::setActiveWindow(dlg);
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        ctrlClick(dlg->dxDBGridSoftware, {S("Editor 2")});
        ty3::DateBox* box = dlg->dteDateInstalled;
        box->setFocus();
        // Types a valid date first and then deletes it. In the emptied row the box therefore goes
        // from having text to being empty.
        QTest::keyClicks(box, S("1/1/2020"));
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        // Moving focus to OK takes it off the box, and the box reads its text when it loses focus.
        dlg->btnOK->setFocus();
        dlg->btnOK->click();
        processDeletes();
        // The refusal path: one message with exactly the expected text, the dialog still open, the
        // typed text kept and marked, and nothing stored.
        if (!message.isEmpty()) {
            QCOMPARE(m_prompter->asks().size(), 1);
            QCOMPARE(m_prompter->asks().first().text, message);
            QCOMPARE(selectDialogs().size(), 1);
            QCOMPARE(box->text(), typed);
            QVERIFY(box->isMarked());
            QCOMPARE(fixtures::count(m_db, S("SoftwareInstalls")), 0);
            return;
        }
        checkNoUnexpectedPrompts();
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        QVERIFY(selectDialogs().isEmpty());
        const QList<QSqlRecord> rows = installsOn(desk);
        QCOMPARE(rows.size(), 1);
        const QVariant date = rows.first().value(S("DateInstalled"));
        // An emptied box must store a null date, not some default.
        if (stored.isValid())
            QCOMPARE(date.toDateTime().date(), stored);
        else
            QVERIFY(date.isNull());
    }

    // "Add Package...": the installations of the package chosen in the template chooser are
    // copied to the machine with their installer, date and custom fields (not the current user
    // and today), flagged as the machine is; all of them or none.
    void addPackage_data() { ty3test::addEngineRows(); }
    // Copies a software package's installations to a machine through the template chooser. A
    // refused row keeps none of them, and the copies carry the package's installer, date and
    // custom fields.
    void addPackage()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Software_Install"), S("Service_Software_Install")});
        // The package is the container of the template installations.
        const int package =
            fixtures::makeRecord(m_db, S("SOFTWARE_PACKAGE"), S("SoftwarePackages"), S("Office"));
        const QDateTime when(QDate(2020, 5, 6), QTime(10, 0));
        int last = 0;
        // Four live template installations, all with the second technician and the fixed time.
        // Each is a product of its own name, made through product().
        for (const char* name : {"Word 1", "Sheet 1", "Mail 1", "Draw 1"}) {
            last = install(package, product(name), name, true);
            fixtures::setColumns(m_db, S("SoftwareInstalls"), last,
                                 {S("InstalledByID"), S("DateInstalled")}, {m_ted, when});
        }
        // A custom field on the last one, so the copy of that row can be checked for the same
        // field.
        ty3::sql::exec(m_db,
                       S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                       {last, S("Licence key"), S("K-1")});
        // An archived template installation, which must not be copied; the package still counts
        // five rows later.
        const int old = install(package, product("Old 1"), "Old 1", true);
        fixtures::setColumns(m_db, S("SoftwareInstalls"), old, {S("Archive")}, {true});
        const int desk = machine("Desk 1");
        auto* tab = softwareTab(desk);
        QVERIFY(tab);
        QVERIFY(tab->actChoosePackage->isEnabled());
        // The tab's Add Software toolbar button has a menu, and the package chooser is its first
        // action.
        auto* button = qobject_cast<QToolButton*>(tab->dxBarMan_Main->widgetForAction(tab->actNew));
        QVERIFY(button && button->menu());
        QCOMPARE(button->menu()->actions().first(), tab->actChoosePackage);

        // Each run answers the template chooser through the modal driver. The driver checks that
        // the chooser is on packages with a single tab, clicks Use, and must handle exactly one
        // dialog.
        const auto addPackage = [&] {
            ty3test::ModalDriver driver;
            driver.expect(S("frmDlgSelectTemplate"), [](QWidget* w) {
                auto* dlg = qobject_cast<TfrmDlgSelectTemplate*>(w);
                QVERIFY(dlg);
                QCOMPARE(dlg->CurrentKind(), S("Packages"));
                QCOMPARE(dlg->tabMenu->count(), 1);
                dlg->btnUse->click();
            });
            tab->actChoosePackage->trigger();
            QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
            QCOMPARE(driver.handled(), 1);
        };

        // Refuses one of the four inserts, so the whole copy fails.
        refuse(m_db, S("no_mail"), S("INSERT"), S("SoftwareInstalls"),
               S("NEW.Description = 'Mail 1'"));
        addPackage();
        // One critical message, and the machine has no installations.
        QCOMPARE(errorsShown(), 1);
        QCOMPARE(installsOn(desk).size(), 0);
        allow(m_db, S("no_mail"), S("SoftwareInstalls"));

        addPackage();
        const QList<QSqlRecord> rows = installsOn(desk);
        QStringList descriptions;
        for (const QSqlRecord& r : rows) {
            descriptions << r.value(S("Description")).toString();
            // The copies keep the package's installer and date, not the current user and the
            // current time.
            QCOMPARE(r.value(S("InstalledByID")).toInt(), m_ted);
            QCOMPARE(r.value(S("DateInstalled")).toDateTime(), when);
            QVERIFY(!r.value(S("Template")).toBool());
        }
        QCOMPARE(descriptions, (QStringList{S("Draw 1"), S("Mail 1"), S("Sheet 1"), S("Word 1")}));
        // ID of the copy of the row that has the custom field.
        const int copied =
            ty3::sql::scalar(m_db,
                             S("SELECT ID FROM SoftwareInstalls WHERE ContainerID=? AND "
                               "Description='Draw 1'"),
                             {desk})
                .toInt();
        QCOMPARE(
            ty3::sql::scalar(m_db, S("SELECT Value FROM CustomFields WHERE ItemID=?"), {copied})
                .toString(),
            S("K-1"));
        // The package keeps its own.
        QCOMPARE(installsOn(package).size(), 5);
        QVERIFY(journal(m_db).isEmpty());
        QVERIFY(m_hooks->logs.empty());
        // The tab lists the four copies.
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 4);
        checkNoUnexpectedPrompts();
    }

    // Service: a log of the product on the machine; hidden on a template's installations,
    // disabled on an empty list. Edit opens the installation; Archive archives it.
    void serviceEditArchive()
    {
        // Service, Edit and Archive on the Software tab, first on a machine without installations
        // and then on one with an installation. A template machine is covered last.
        open(S("sqlite"));
        const int editorProduct = product("Editor 2", "Editor", "2");
        const int empty = machine("Empty");
        // A machine with no installations: Service, Edit and Archive are all disabled.
        auto* tab = softwareTab(empty);
        QVERIFY(tab);
        QVERIFY(!tab->actService->isEnabled());
        QVERIFY(!tab->actEdit->isEnabled());
        QVERIFY(!tab->actDelete->isEnabled());

        const int desk = machine("Desk 1");
        const int id = install(desk, editorProduct, "Editor 2");
        // A new machine editor, so the tab lists the machine's one installation.
        tab = softwareTab(desk);
        QVERIFY(tab->actService->isEnabled() && tab->actService->isVisible());
        // Service opens a service log through the hooks, carrying the product and the machine.
        tab->actService->trigger();
        QCOMPARE(m_hooks->logs.size(), size_t(1));
        QCOMPARE(m_hooks->logs[0]->FSoftwareID, ty3::Value<int>(editorProduct));
        QCOMPARE(m_hooks->logs[0]->FMachineID, ty3::Value<int>(desk));

        tab->actEdit->trigger();
        auto* editor = lastEditor<TfrmDlgMenu_SoftwareInstalls>();
        QVERIFY(editor);
        QCOMPARE(editor->qryItem->value(S("ID")).toInt(), id);
        // Deleting the editor closes it without saving.
        delete editor;

        // Answers the archive confirmation.
        m_prompter->answerButton(QMessageBox::Ok);
        tab->actDelete->trigger();
        QVERIFY(column("SoftwareInstalls", id, "Archive").toBool());
        // The archived installation leaves the list.
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 0);

        // A template machine with a template installation: the row is listed, Service is hidden
        // and Edit still works.
        const int model = machine("Workstation", true);
        install(model, editorProduct, "Editor 2", true);
        tab = softwareTab(model);
        QCOMPARE(tab->srcItem->dataSet()->recordCount(), 1);
        QVERIFY(!tab->actService->isVisible());
        QVERIFY(tab->actEdit->isEnabled());
        checkNoUnexpectedPrompts();
    }

    // In the template editor's build: Add Software opens the installation editor on a new
    // installation of the container (no dialog, no installer); the hints say where the missing
    // records are made; a new installation writes no journal entry and opens no service log.
    void templateEditorProfile()
    {
        // Add Software under the template editor's profile, where it opens the installation editor
        // straight away. The product and installer hints differ there, and no journal entry or
        // service log is written.
        open(S("sqlite"));
        // Cleanup switches the profile back to the main client.
        ty3::setProgramProfile(ty3::ProgramProfile::templateEditor());
        options({S("Journal_Software_Install"), S("Service_Software_Install")});
        product("Editor 2", "Editor", "2");
        const int model = machine("Workstation", true);
        auto* tab = softwareTab(model);
        QVERIFY(tab);
        // In this profile New opens the installation editor directly, without the selection
        // dialog.
        tab->actNew->trigger();
        QVERIFY(selectDialogs().isEmpty());
        auto* editor = lastEditor<TfrmDlgMenu_SoftwareInstalls>();
        QVERIFY(editor);
        QCOMPARE(editor->qryItem->value(S("ContainerID")).toInt(), model);
        // The new installation is on the template machine, is flagged as a template, and has no
        // installer.
        QVERIFY(editor->qryItem->value(S("Template")).toBool());
        QVERIFY(editor->qryItem->isNull(S("InstalledByID")));
        auto* page = editor->findChild<TfrmDetails_SoftwareInstalls*>();
        // The empty-list hints end with a line telling where a missing product or individual can
        // be created.
        QVERIFY(page->cboSoftware->emptyHint().endsWith(
            S("database. \n\nYou can create a new Software Product from within Tessaly by "
              "pressing Ctrl+Alt+S.")));
        QVERIFY(page->cboInstalledBy->emptyHint().contains(
            S("\n\nYou can create a new Individual from within Tessaly by pressing Ctrl+Alt+I.")));
        choose(page->cboSoftware, S("Editor 2"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(installsOn(model).size(), 1);
        QVERIFY(journal(m_db).isEmpty());
        QVERIFY(m_hooks->logs.empty());

        // Back in the main client profile, a page built fresh has a product hint without that
        // extra line.
        ty3::setProgramProfile(ty3::ProgramProfile::mainClient());
        TfrmDetails_SoftwareInstalls plain;
        QVERIFY(plain.cboSoftware->emptyHint().endsWith(S("Tessaly database. ")));
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures for a person to look at, when asked for.
    void screenshots()
    {
        // The output directory comes from the environment, and the check stops at once when it is
        // unset.
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        // Shows the widget, waits until it is exposed, and gives it 200 ms more to paint before
        // grabbing it to a file.
        const auto show = [](QWidget* w, const QString& file) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QTest::qWait(200);
            w->grab().save(file);
        };
        const int office = product("Office 2000", "Office", "2000");
        fixtures::setColumns(m_db, S("Software"), office, {S("PublisherID"), S("Platform")},
                             {m_acme, S("Windows")});
        medium("Office CD", office, m_headOffice);
        medium("Office licence pack", office, m_branch);
        product("Compiler 9", "Compiler", "9");
        product("Editor 2", "Editor", "2");
        product("Spreadsheet 4", "Spreadsheet", "4");

        QVERIFY(ty3::editItem(S("SOFTWARE"), office));
        auto* software = lastEditor<TfrmDlgMenu_Software>();
        show(software, dir + S("/h29-software-editor.png"));
        software->selectTab(software->tabIndex(S("Media")));
        show(software, dir + S("/h29-software-media-tab.png"));
        // The lowest ID is the medium made first.
        const int cd = ty3::sql::scalar(m_db, S("SELECT min(ID) FROM Media")).toInt();
        QVERIFY(ty3::editItem(S("MEDIUM"), cd));
        show(lastEditor<TfrmDlgMenu_Media>(), dir + S("/h29-medium-editor.png"));

        const int desk = machine("Reception PC");
        const int id = install(desk, office, "Office 2000");
        install(desk, product("Viewer 1", "Viewer", "1"), "Viewer 1");
        QVERIFY(ty3::editItem(S("SOFTWARE_INSTALL"), id));
        show(lastEditor<TfrmDlgMenu_SoftwareInstalls>(),
             dir + S("/h29-software-installation-editor.png"));
        auto* tab = softwareTab(desk);
        show(tab->window(), dir + S("/h29-machine-software-tab.png"));
        tab->actNew->trigger();
        // The selection dialog opened by New on the tab.
        TfrmDlgSelectInstalls* dlg = selectDialogs().first();
        show(dlg, dir + S("/h29-select-installs.png"));
    }
#endif
};

// Builds the test executable's main around this fixture.
TY3_TEST_MAIN(TestSoftwareForms)
#include "tst_softwareforms.moc"
