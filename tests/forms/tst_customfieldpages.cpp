// The custom-field and hyperlink pages with their New and Remove dialogs, over a list of machines
// and its custom-field and link queries as the main data module keeps them, on both engines:
// what is written (and what is not), the generic choices, Go, the page's commands and texts, and
// the dialogs' remembered check boxes.

#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Custom.h"
#include "common/details/Details_Links.h"
#include "common/dialogs/DlgDeleteCustom.h"
#include "common/dialogs/DlgNewCustom.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/EditGrid.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using fixtures::S;
using ty3test::processDeletes;

namespace {

/// The open, visible top-level window of that class, or nullptr.
template <class W> W* openWindow()
{
    // Only top-level widgets are searched, so a dialog opened with a parent would not be found.
    // Hidden windows are skipped, so a dialog that has been closed but not yet deleted does not
    // count as open.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible())
            return found;
    }
    // A null result is what the tests check with QVERIFY(!openWindow<...>()) to show that a dialog
    // closed, or never opened.
    return nullptr;
}

// Counts every top-level widget of the class, hidden or visible, unlike openWindow. After
// processDeletes, a count of zero shows that a closed dialog was really destroyed and not merely
// hidden.
template <class W> int windowCount()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<W*>(w))
            ++n;
    }
    return n;
}

#ifdef TY3_SCREENSHOTS
/// Keeps a picture of a widget in the folder of the screenshots.
void keepShot(QWidget* w, const QString& name)
{
    // The path is the screenshot folder joined with the name. QPixmap::save picks the image format
    // from the name's suffix, for example .png.
    QVERIFY(w->grab().save(ty3test::shotDir() + QLatin1Char('/') + name));
}
#endif

// Keeps the captions in tool bar order and leaves out separators, so the expected lists in
// pageTexts hold only commands. For the links page that is New, Go, Delete, Post, Cancel, Refresh.
QStringList toolbarTexts(QToolBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions()) {
        if (!a->isSeparator())
            out << a->text();
    }
    return out;
}

// These are the tables that fixtures::dump compares before and after a refused or cancelled
// action: the two record tables, the per-record fields and links, and both kinds of generic
// definition. A stray insert or delete in any of them fails the comparison.
const QStringList kTables{S("Items"),         S("Machines"),   S("CustomFields"),
                          S("GenericFields"), S("Hyperlinks"), S("GenericLinks")};

// The whole text is compared, not a part of it, so any change to the message's wording has to be
// made here as well.
const QString kFieldExists =
    S("A generic custom field of this description already exists. Try changing the field "
      "description or using the Field Customiser instead (see help for details).");
// The link message differs from the field message only in naming a hyperlink and the Link
// Customiser.
const QString kLinkExists =
    S("A generic hyperlink of this description already exists. Try changing the link "
      "description or using the Link Customiser instead (see help for details).");

} // namespace

// Each test opens a fresh database for one engine and builds a machine list with its detail
// queries. It then drives the pages and dialogs and checks what lands in the tables. The m_desktop
// and m_prompter used throughout are not declared here; they come through the WindowTest base.
class TestCustomFieldPages : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    // showList registers the detail queries as listeners on FrsCustom and FrsLinks. The tests rely
    // on this when they expect a page to show an added or removed row without reopening its query.
    std::unique_ptr<TdmRefresh> m_refresh;
    // It is created in open, and dbLookupCreate is called on it right after the fresh database is
    // made.
    std::unique_ptr<TdmLookup> m_lookup;
    // A list of machines, and the custom fields and links of its current row.
    std::unique_ptr<QObject> m_owner;
    ty3::DataSet* m_list = nullptr;
    ty3::DataSource* m_source = nullptr;
    ty3::DataSet* m_custom = nullptr;
    ty3::DataSet* m_links = nullptr;

    // This must run before anything touches m_db or the data modules. Each call makes a fresh
    // database for the named engine and new modules, so no rows or listeners carry over from an
    // earlier data row.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
    }

    /// The list over every machine, on the one with that ID.
    void showList(int currentId)
    {
        // A new owner is made on each call, so replacing the old one deletes any queries from an
        // earlier call along with it.
        m_owner = std::make_unique<QObject>();
        m_list = new ty3::DataSet(S("qryMachines"), m_owner.get());
        m_list->setSql(S("Select * From Machines Order By ID"));
        m_source = new ty3::DataSource(S("srcMachines"), m_list, m_owner.get());
        m_custom = new ty3::DataSet(S("qryCustom"), m_owner.get());
        // With the master source set, :ID follows the list's current row, so the query holds only
        // that machine's fields. Ordering by Description fixes row positions; in editInPlace,
        // Colour is row 0 and Owner is row 1.
        m_custom->setSql(S("Select * From CustomFields Where ItemID=:ID Order By Description"));
        m_custom->setMasterSource(m_source);
        m_links = new ty3::DataSet(S("qryLinks"), m_owner.get());
        m_links->setSql(S("Select * From Hyperlinks Where ItemID=:ID Order By Description"));
        m_links->setMasterSource(m_source);
        m_list->open();
        m_custom->open();
        m_links->open();
        // Moves the list to the wanted machine so the detail queries follow it. The test fails if
        // no Machines row has that ID.
        QVERIFY(m_list->locate(S("ID"), currentId));
        // cleanup removes these listeners before it resets m_owner, so the refresh module never
        // holds a query that has already been deleted.
        m_refresh->FrsCustom.AddListener(m_custom);
        m_refresh->FrsLinks.AddListener(m_links);
    }

    // Returns the new record's ID. The template and archived flags decide how the record is
    // classed, and the generic tests use this to tell which records a generic choice reaches.
    int machine(const QString& description, bool isTemplate = false, bool archived = false)
    {
        return fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), description, isTemplate,
                                    archived);
    }

    // Rows are written straight to the table, bypassing the pages. Tests call these helpers before
    // showList so the queries read the rows when they open.
    void addField(int itemId, const QString& description, const QString& value)
    {
        ty3::sql::exec(m_db,
                       S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, ?, ?)"),
                       {itemId, description, value});
    }
    void addLink(int itemId, const QString& description, const QString& link)
    {
        ty3::sql::exec(m_db,
                       S("INSERT INTO Hyperlinks (ItemID, Description, Hyperlink) VALUES (?, ?, "
                         "?)"),
                       {itemId, description, link});
    }
    // The table name goes into the SQL text through arg, while the item kind and description are
    // bound as values. Every generic definition made here is for the MACHINE kind.
    void addGeneric(const QString& table, const QString& description)
    {
        ty3::sql::exec(
            m_db, QStringLiteral("INSERT INTO %1 (ItemType, Description) VALUES (?, ?)").arg(table),
            {S("MACHINE"), description});
    }
    // Counts the rows for one record and description. It checks CustomFields by default and the
    // table passed otherwise, for example fieldsOf(id, "Manual", "Hyperlinks").
    int fieldsOf(int itemId, const QString& description, const QString& table = S("CustomFields"))
    {
        return fixtures::count(m_db, table + S(" WHERE ItemID=? AND Description=?"),
                               {itemId, description});
    }
    // The UPDATE has no WHERE, so the flag is set on every row of Options. Tests use it to switch
    // deletion confirmation on and off.
    void setOption(const QString& flag, bool on)
    {
        ty3::sql::exec(m_db, QStringLiteral("UPDATE Options SET %1=?").arg(flag), {on});
    }

    /// Runs the page's Add and returns the dialog it opened.
    TfrmDlgNewCustom* add(TfrmDetails_CustomList& page)
    {
        // The action returns nothing, so the dialog is found among the top-level windows. A null
        // result means Add opened no visible dialog.
        page.actNew->trigger();
        return openWindow<TfrmDlgNewCustom>();
    }

    void checkNoUnexpectedPrompts()
    {
        // describe() puts the unexpected messages into the failure text, so a stray message shows
        // up in the test output.
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

private slots:
    void init()
    {
        // The two dialogs' saved keys are removed so that check boxes remembered by an earlier
        // test, as in checkBoxesRemembered, start unticked. sync writes the removal before any
        // dialog reads it.
        startWindows();
        ty3::Settings settings(S("Tessaly"));
        settings.deleteKey(S("New Custom"));
        settings.deleteKey(S("Remove Custom"));
        settings.sync();
    }

    void cleanup()
    {
        // A dialog left open by a failed test is deleted here. processDeletes then runs any
        // deferred deletions, so no window is carried into the next test.
        finishWindows();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfrmDlgNewCustom*>(w) || qobject_cast<TfrmDlgDeleteCustom*>(w))
                delete w;
        }
        processDeletes();
        // The guard is needed because pageTexts, go and registeredAsTheLinksAndCustomPages never
        // call open or showList, which leaves these pointers null.
        if (m_refresh && m_custom) {
            m_refresh->FrsCustom.RemoveListener(m_custom);
            m_refresh->FrsLinks.RemoveListener(m_links);
        }
        // The order matters: the listeners go first, then the owner with its queries, and only
        // then the modules they were registered with.
        m_owner.reset();
        m_list = nullptr;
        m_custom = m_links = nullptr;
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
        ty3::clearFormRegistries();
    }

    void registeredAsTheLinksAndCustomPages()
    {
        // Registration must come before createPage, which finds the pages by the names "Links" and
        // "Custom". The unique_ptrs delete the pages when the test ends.
        TY3_RegisterCustomPages();
        std::unique_ptr<TfrmDetails> links(ty3::createPage(S("Links")));
        std::unique_ptr<TfrmDetails> custom(ty3::createPage(S("Custom")));
        QVERIFY(qobject_cast<TfrmDetails_Links*>(links.get()));
        QVERIFY(qobject_cast<TfrmDetails_Custom*>(custom.get()));
        QCOMPARE(links->objectName(), S("frmDetails_Links"));
        QCOMPARE(custom->objectName(), S("frmDetails_Custom"));
    }

    // Captions, hints, the tool bar in its order, the grid's columns; the layout's own
    // "Customize..." is not offered.
    void pageTexts_data()
    {
        // There is one row per page kind. The links page also has Go between New and Delete on its
        // tool bar, and its value column is named Hyperlink.
        QTest::addColumn<bool>("links");
        QTest::addColumn<QString>("valueColumn");
        QTest::addColumn<QString>("newCaption");
        QTest::addColumn<QString>("deleteCaption");
        QTest::addColumn<QString>("deleteHint");
        QTest::addColumn<QString>("newHint");
        QTest::addColumn<QStringList>("toolbar");
        QTest::newRow("custom") << false << S("Value") << S("Add new field") << S("Remove field")
                                << S("Remove selected field from item") << S("Add new field")
                                << QStringList{S("New"), S("Delete"), S("Post"), S("Cancel"),
                                               S("Refresh")};
        QTest::newRow("links") << true << S("Hyperlink") << S("Add new link") << S("Remove link")
                               << S("Remove selected link from item") << S("Add new link")
                               << QStringList{S("New"),  S("Go"),     S("Delete"),
                                              S("Post"), S("Cancel"), S("Refresh")};
    }
    void pageTexts()
    {
        QFETCH(bool, links);
        QFETCH(QString, valueColumn);
        QFETCH(QString, newCaption);
        QFETCH(QString, deleteCaption);
        QFETCH(QString, deleteHint);
        QFETCH(QString, newHint);
        QFETCH(QStringList, toolbar);
        // Both pages are held through their shared base class, so the same checks run on either
        // one.
        std::unique_ptr<TfrmDetails_CustomList> page;
        if (links)
            page = std::make_unique<TfrmDetails_Links>();
        else
            page = std::make_unique<TfrmDetails_Custom>();
        // The pop-up menu holds exactly New and Delete, in that order, and nothing else.
        QCOMPARE(page->popMain->actions(), (QList<QAction*>{page->actNew, page->actDelete}));
        QCOMPARE(page->actNew->text(), newCaption);
        QCOMPARE(page->actDelete->text(), deleteCaption);
        QCOMPARE(page->actDelete->toolTip(), deleteHint);
        QCOMPARE(toolbarTexts(page->dxBarManager1), toolbar);
        QCOMPARE(page->dxBarButtonNew->toolTip(), newHint);
        QVERIFY(!page->mnuDetailsCustomize->isVisible());
        // No data source is set here, yet the grid already has its two columns. The query's ID and
        // ItemID columns are not among them.
        const QAbstractItemModel* model = page->dxDBGrid->model();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), S("Description"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), valueColumn);
        // Nothing to show: nothing to add to or remove.
        QVERIFY(!page->actNew->isEnabled());
        QVERIFY(!page->actDelete->isEnabled());
        QVERIFY(!page->dxBarButtonNew->isEnabled());
        QVERIFY(!page->dxBarDBNavDelete->isEnabled());
    }

    // Go, for each kind of link: what reaches the desktop and what is refused with a message.
    void go_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened"); // the URL handed to the desktop, empty for none
        QTest::addColumn<bool>("told");      // the user is told why nothing opened

        // Three local files back the path rows. They all hold the same shell text, so only the
        // execute bit and the file names set them apart.
        const QString dir = QDir(ty3test::tempRoot()).filePath(S("links"));
        QDir().mkpath(dir);
        const QString program = dir + S("/tool");
        const QString script = dir + S("/setup.sh");
        const QString document = dir + S("/notes.txt");
        for (const QString& f : {program, script, document}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\necho hello\n");
        }
        // Only the program gets the owner-execute bit. The script is still refused with a message,
        // even though its content is the same as the document's.
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

        // A bare address with an at sign gets mailto: put in front. The next row shows that
        // surrounding blanks are trimmed first.
        QTest::newRow("mail address")
            << S("bob@example.com") << S("mailto:bob@example.com") << false;
        QTest::newRow("padded mail address")
            << S("  bob@example.com ") << S("mailto:bob@example.com") << false;
        QTest::newRow("mailto kept") << S("mailto:bob@x.org") << S("mailto:bob@x.org") << false;
        // An at sign inside an address that already has a scheme does not make it a mail address,
        // so the text is handed on unchanged.
        QTest::newRow("web address with at sign")
            << S("http://u@host/p") << S("http://u@host/p") << false;
        QTest::newRow("web address")
            << S("https://example.com/docs") << S("https://example.com/docs") << false;
        // A plain document is opened as a file URL made from its path.
        QTest::newRow("document") << document << QUrl::fromLocalFile(document).toString() << false;
        // A blank link leaves Go disabled, so nothing is triggered and no message is shown.
        QTest::newRow("blank") << S("   ") << QString() << false;
        // A network path with an at sign is refused with a message and is not treated as a mail
        // address.
        QTest::newRow("network path with at sign") << S("\\\\srv\\share@x") << QString() << true;
        QTest::newRow("executable file") << program << QString() << true;
        // An executable is refused whether it is given as a path or as a file URL.
        QTest::newRow("executable file URL")
            << QUrl::fromLocalFile(program).toString() << QString() << true;
        QTest::newRow("script") << script << QString() << true;
        QTest::newRow("system program") << S("/bin/sh") << QString() << true;
    }
    void go()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QFETCH(bool, told);
        // An in-memory data set with the Hyperlinks columns lets Go run without a database.
        ty3::MemDataSet rows;
        rows.addField(S("ID"), ty3::FieldType::Integer);
        rows.addField(S("ItemID"), ty3::FieldType::Integer);
        rows.addField(S("Description"), ty3::FieldType::Text, 50);
        rows.addField(S("Hyperlink"), ty3::FieldType::Text, 255);
        rows.open();
        TfrmDetails_Links page;
        page.SetDataSource(&rows);
        // With no row, Go is off. After one row is posted, its state depends only on the link
        // text.
        QVERIFY(!page.actGo->isEnabled());
        rows.append();
        rows.setValue(S("ID"), 1);
        rows.setValue(S("Description"), S("Site"));
        rows.setValue(S("Hyperlink"), link);
        rows.post();
        // A blank link has nowhere to go: Go is offered only for one that is not.
        QCOMPARE(page.actGo->isEnabled(), !link.trimmed().isEmpty());

        if (page.actGo->isEnabled())
            page.actGo->trigger();
        // In every row nothing is started as a program; any link that is accepted goes through the
        // desktop's open instead.
        QCOMPARE(m_desktop->started().size(), 0);
        if (opened.isEmpty()) {
            QCOMPARE(m_desktop->opened().size(), 0);
        } else {
            QCOMPARE(m_desktop->opened().size(), 1);
            QCOMPARE(m_desktop->opened().first().toString(), opened);
        }
        // A refusal gives exactly one message. It is captioned Go and contains the trimmed link,
        // for example "/bin/sh".
        QCOMPARE(m_prompter->asks().size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(m_prompter->asks().first().caption, S("Go"));
            QVERIFY(m_prompter->asks().first().text.contains(link.trimmed()));
        }
    }

    // Create with neither box ticked: one field for the record, no generic definition, and the
    // page shows it at once.
    void createForThisRecordOnly_data() { ty3test::addEngineRows(); }
    void createForThisRecordOnly()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine(S("Desk PC"));
        const int other = machine(S("Other PC"));
        // Two other records, one of them a template, show that with neither box ticked the field
        // goes nowhere else.
        const int tmpl = machine(S("Template PC"), true);
        showList(id);
        TfrmDetails_Custom page;
        page.SetDataSource(m_custom);
        QVERIFY(page.actNew->isEnabled());
        // Delete stays off because the machine has no fields yet.
        QVERIFY(!page.actDelete->isEnabled());

        TfrmDlgNewCustom* dlg = add(page);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), S("New Custom Field"));
        QCOMPARE(dlg->ItemID().toInt(), id);
        // The dialog has no parent, which openWindow depends on, since it only searches top-level
        // widgets.
        QVERIFY(!dlg->parentWidget());
        QVERIFY(!dlg->chkAddAll->isChecked());
        QVERIFY(!dlg->chkAddFuture->isChecked());
        QTest::keyClicks(dlg->ebDescription, S("Warranty"));
        // The QPointer becomes null once the dialog is deleted. Checking it after processDeletes
        // shows that Create destroyed the dialog rather than just hiding it.
        QPointer<TfrmDlgNewCustom> alive(dlg);
        dlg->btnCreate->click();
        processDeletes();
        QVERIFY(!alive);

        QCOMPARE(fixtures::count(m_db, S("CustomFields")), 1);
        QCOMPARE(fieldsOf(id, S("Warranty")), 1);
        QCOMPARE(fieldsOf(other, S("Warranty")) + fieldsOf(tmpl, S("Warranty")), 0);
        QCOMPARE(fixtures::count(m_db, S("GenericFields")), 0);
        // The detail query already holds the new row although the test never reopened it.
        QCOMPARE(m_custom->recordCount(), 1);
        QCOMPARE(m_custom->value(S("Description")).toString(), S("Warranty"));
        QVERIFY(page.actDelete->isEnabled());
        checkNoUnexpectedPrompts();
    }

    // "In the future" with a generic definition of that name already there: the message, the
    // dialog stays open, nothing is written. For fields and links alike.
    void createBlockedByExistingGeneric_data()
    {
        // Each engine gets a field row and a link row, named for example "sqlite/link".
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("links");
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/field"))) << false;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/link"))) << true;
        }
    }
    void createBlockedByExistingGeneric()
    {
        QFETCH(QString, engine);
        QFETCH(bool, links);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine(S("Desk PC"));
        addGeneric(links ? S("GenericLinks") : S("GenericFields"), S("Warranty"));
        showList(id);
        std::unique_ptr<TfrmDetails_CustomList> page;
        if (links)
            page = std::make_unique<TfrmDetails_Links>();
        else
            page = std::make_unique<TfrmDetails_Custom>();
        page->SetDataSource(links ? m_links : m_custom);
        const QString before = fixtures::dump(m_db, kTables);

        TfrmDlgNewCustom* dlg = add(*page);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), links ? S("New Hyperlink") : S("New Custom Field"));
        QTest::keyClicks(dlg->ebDescription, S("warranty")); // names match without regard to case
        dlg->chkAddFuture->setChecked(true);
        // Cancel is scripted as the answer. The checks below expect the dialog to stay open and
        // every table to be unchanged.
        m_prompter->answerButton(QMessageBox::Cancel);
        dlg->btnCreate->click();
        processDeletes();

        QCOMPARE(openWindow<TfrmDlgNewCustom>(), dlg);
        QCOMPARE(m_prompter->asks().size(), 1);
        const auto& ask = m_prompter->asks().first();
        QCOMPARE(ask.kind, ty3::ScriptedPrompter::Kind::Question);
        QCOMPARE(ask.text, links ? kLinkExists : kFieldExists);
        QCOMPARE(ask.caption,
                 links ? S("Unable to create Hyperlink") : S("Unable to create Custom Field"));
        // The message is a question offering exactly Ok and Cancel.
        QCOMPARE(ask.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // The dump taken before the dialog opened is compared whole, so an insert into any of
        // kTables fails here.
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        checkNoUnexpectedPrompts();
    }

    // The generic choices add to the other records as the routine chooses them, and always to the
    // record the user is on, once.
    void createGenericIncludesThisRecord_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("current"); // "live", "template" or "archived"
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("future");
        // Each case sets the current record's kind and the two boxes. No case leaves both boxes
        // off; createForThisRecordOnly covers that.
        const struct {
            const char* name;
            const char* current;
            bool all;
            bool future;
        } cases[] = {{"live/future only", "live", false, true},
                     {"live/all only", "live", true, false},
                     {"live/both", "live", true, true},
                     {"template/all only", "template", true, false},
                     {"template/future only", "template", false, true},
                     {"archived/both", "archived", true, true}};
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const auto& c : cases) {
                ty3test::newEngineRow(S(engine), qPrintable(S(engine) + u'/' + S(c.name)))
                    << S(c.current) << c.all << c.future;
            }
        }
    }
    void createGenericIncludesThisRecord()
    {
        QFETCH(QString, engine);
        QFETCH(QString, current);
        QFETCH(bool, all);
        QFETCH(bool, future);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Three bystander records are made, one live, one template and one archived, so the checks
        // can tell which records each box reaches.
        const int live = machine(S("Live PC"));
        const int tmpl = machine(S("Template PC"), true);
        const int archived = machine(S("Old PC"), false, true);
        // The current record is a fourth record of the chosen kind, so its row can be counted
        // apart from the bystanders'.
        const int id = current == QLatin1String("live")       ? machine(S("Desk PC"))
                       : current == QLatin1String("template") ? machine(S("Desk template"), true)
                                                              : machine(S("Desk old"), false, true);
        showList(id);
        TfrmDetails_Custom page;
        page.SetDataSource(m_custom);

        TfrmDlgNewCustom* dlg = add(page);
        QVERIFY(dlg);
        QTest::keyClicks(dlg->ebDescription, S("Asset tag"));
        dlg->chkAddAll->setChecked(all);
        dlg->chkAddFuture->setChecked(future);
        dlg->btnCreate->click();
        processDeletes();
        QVERIFY(!openWindow<TfrmDlgNewCustom>());

        // Take "template/all only": the current template gets one row, the live bystander gets
        // one, the bystander template none, the archived one none, and no GenericFields row is
        // made. In every case the current record gets exactly one row, even when it is archived.
        QCOMPARE(fieldsOf(id, S("Asset tag")), 1);
        QCOMPARE(fieldsOf(live, S("Asset tag")), all ? 1 : 0);
        QCOMPARE(fieldsOf(tmpl, S("Asset tag")), future ? 1 : 0);
        QCOMPARE(fieldsOf(archived, S("Asset tag")), 0);
        // Only "in the future" writes a generic definition, and it is for the MACHINE kind under
        // the typed description.
        QCOMPARE(fixtures::count(m_db, S("GenericFields WHERE ItemType=? AND Description=?"),
                                 {S("MACHINE"), S("Asset tag")}),
                 future ? 1 : 0);
        // The page shows exactly that one row for the current record.
        QCOMPARE(m_custom->recordCount(), 1);
        checkNoUnexpectedPrompts();
    }

    // A record whose kind cannot be found gets no generic choice: the user is told, nothing is
    // written and the dialog stays open; without the choices the field is added.
    void createWithUnknownKind_data() { ty3test::addEngineRows(); }
    void createWithUnknownKind()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        machine(S("Known PC"));
        // A machine row that the list of every record does not know.
        const int stray = 900000;
        // The row is written directly with only ID and Description, not through makeRecord. It is
        // still in Machines, so showList can locate it.
        ty3::sql::exec(m_db, S("INSERT INTO Machines (ID, Description) VALUES (?, ?)"),
                       {stray, S("Stray PC")});
        showList(stray);
        TfrmDetails_Links page;
        page.SetDataSource(m_links);
        const QString before = fixtures::dump(m_db, kTables);

        TfrmDlgNewCustom* dlg = add(page);
        QVERIFY(dlg);
        QTest::keyClicks(dlg->ebDescription, S("Manual"));
        dlg->chkAddAll->setChecked(true);
        dlg->btnCreate->click();
        processDeletes();
        // After the refusal the same dialog is still the open one.
        QCOMPARE(openWindow<TfrmDlgNewCustom>(), dlg);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().caption, S("Unable to create Hyperlink"));
        // Only part of the message text is checked, so its exact wording is left to the dialog.
        QVERIFY(m_prompter->asks().first().text.contains(S("could not be found")));
        QCOMPARE(fixtures::dump(m_db, kTables), before);

        // With the box cleared, the same dialog creates just the record's own link and closes. No
        // generic link is made.
        dlg->chkAddAll->setChecked(false);
        dlg->btnCreate->click();
        processDeletes();
        QVERIFY(!openWindow<TfrmDlgNewCustom>());
        QCOMPARE(fieldsOf(stray, S("Manual"), S("Hyperlinks")), 1);
        QCOMPARE(fixtures::count(m_db, S("GenericLinks")), 0);
        checkNoUnexpectedPrompts();
    }

    // Removing a field that has no generic definition: with confirmation off it goes at once,
    // no dialog, and the page shows it; with confirmation on the shortened dialog asks first.
    void removeSingleField_data() { ty3test::addEngineRows(); }
    void removeSingleField()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine(S("Desk PC"));
        const int other = machine(S("Other PC"));
        addField(id, S("Colour"), S("Grey"));
        addField(id, S("Owner"), S("IT"));
        addField(other, S("Colour"), S("Black"));
        showList(id);
        TfrmDetails_Custom page;
        page.SetDataSource(m_custom);
        QCOMPARE(m_custom->recordCount(), 2);
        // Locating Colour makes it the current row, and Delete acts on the current row.
        QVERIFY(m_custom->locate(S("Description"), S("Colour")));

        // With confirmation off for custom fields, Delete removes the field at once and opens no
        // dialog.
        setOption(S("Comfirm_Delete_CustomField"), false);
        page.actDelete->trigger();
        // This runs before processDeletes, showing that the dialog never appeared, not merely that
        // it closed later.
        QVERIFY(!openWindow<TfrmDlgDeleteCustom>());
        processDeletes();
        QCOMPARE(windowCount<TfrmDlgDeleteCustom>(), 0);
        QCOMPARE(fieldsOf(id, S("Colour")), 0);
        // Only the current record's row goes; the same description on another machine stays.
        QCOMPARE(fieldsOf(other, S("Colour")), 1);
        QCOMPARE(m_custom->recordCount(), 1);
        // After the delete, the query sits on the one remaining row, Owner.
        QCOMPARE(m_custom->value(S("Description")).toString(), S("Owner"));

        setOption(S("Comfirm_Delete_CustomField"), true);
        page.actDelete->trigger();
        auto* dlg = openWindow<TfrmDlgDeleteCustom>();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), S("Delete Custom Field"));
        QCOMPARE(dlg->labQuestion->text(), S("Are you sure you wish to remove this Custom Field?"));
        // Without a generic definition the dialog asks only the question, and both check boxes
        // stay hidden.
        QVERIFY(!dlg->IsGeneric());
        QVERIFY(dlg->chkDeleteAll->isHidden());
        QVERIFY(dlg->chkDeleteFuture->isHidden());
        // Nothing is removed before OK is pressed.
        QCOMPARE(fieldsOf(id, S("Owner")), 1);
        dlg->btnOK->click();
        processDeletes();
        QCOMPARE(windowCount<TfrmDlgDeleteCustom>(), 0);
        QCOMPARE(fieldsOf(id, S("Owner")), 0);
        QCOMPARE(m_custom->recordCount(), 0);
        // With no rows left, Delete is disabled again.
        QVERIFY(!page.actDelete->isEnabled());
        checkNoUnexpectedPrompts();
    }

    // A generic hyperlink: the dialog offers the choices; the record's own link goes in every
    // case, the others as chosen.
    void removeGenericLink_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("future");
        for (const char* engine : {"sqlite", "postgres"}) {
            // Rows are named for example "postgres/both", covering all four settings of the two
            // boxes.
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/none"))) << false << false;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/future only")))
                << false << true;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/all only")))
                << true << false;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S("/both"))) << true << true;
        }
    }
    void removeGenericLink()
    {
        QFETCH(QString, engine);
        QFETCH(bool, all);
        QFETCH(bool, future);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine(S("Desk PC"));
        const int other = machine(S("Other PC"));
        const int tmpl = machine(S("Template PC"), true);
        // Every record, the template included, gets the same link, and one generic definition
        // backs them.
        for (int item : {id, other, tmpl})
            addLink(item, S("Vendor site"), S("https://example.com"));
        addGeneric(S("GenericLinks"), S("Vendor site"));
        setOption(S("Comfirm_Delete_HyperLink"), false); // a generic one is asked about anyway
        showList(id);
        TfrmDetails_Links page;
        page.SetDataSource(m_links);

        page.actDelete->trigger();
        auto* dlg = openWindow<TfrmDlgDeleteCustom>();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), S("Delete Hyperlink"));
        QCOMPARE(dlg->labQuestion->text(), S("Are you sure you wish to remove this Hyperlink?"));
        QVERIFY(dlg->IsGeneric());
        // The item kind comes from the current record's class.
        QCOMPARE(dlg->ItemType(), S("MACHINE"));
        QVERIFY(!dlg->chkDeleteAll->isHidden());
        QCOMPARE(dlg->chkDeleteAll->text(),
                 S("Remove from all items of this type currently in the database"));
        QCOMPARE(dlg->chkDeleteFuture->text(), S("Do not add to items of this type in the future"));
        // Take "all only": the other machine loses its link, while the template keeps its link and
        // GenericLinks keeps its row. With "future only" the template's link and the definition
        // go, and the other machine keeps its link.
        dlg->chkDeleteAll->setChecked(all);
        dlg->chkDeleteFuture->setChecked(future);
        dlg->btnOK->click();
        processDeletes();

        const QString table = S("Hyperlinks");
        QCOMPARE(fieldsOf(id, S("Vendor site"), table), 0);
        QCOMPARE(fieldsOf(other, S("Vendor site"), table), all ? 0 : 1);
        QCOMPARE(fieldsOf(tmpl, S("Vendor site"), table), future ? 0 : 1);
        QCOMPARE(fixtures::count(m_db, S("GenericLinks")), future ? 0 : 1);
        // The current record's link goes in every case.
        QCOMPARE(m_links->recordCount(), 0);
        checkNoUnexpectedPrompts();
    }

    // Both dialogs give back their check boxes the next time they open; Escape and Cancel close
    // without writing.
    void checkBoxesRemembered_data() { ty3test::addEngineRows(); }
    void checkBoxesRemembered()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine(S("Desk PC"));
        addField(id, S("Colour"), S("Grey"));
        addGeneric(S("GenericFields"), S("Colour"));
        showList(id);
        TfrmDetails_Custom page;
        page.SetDataSource(m_custom);
        // Both dialogs are closed only by Escape or Cancel, so the dump at the end must match this
        // one.
        const QString before = fixtures::dump(m_db, kTables);

        TfrmDlgNewCustom* dlg = add(page);
        dlg->chkAddAll->setChecked(true);
        // Escape sent to a check box closes the dialog, and the ticked Add All is still remembered
        // for the next opening.
        QTest::keyClick(dlg->chkAddFuture, Qt::Key_Escape);
        processDeletes();
        QVERIFY(!openWindow<TfrmDlgNewCustom>());
        // The reopened dialog gives back the boxes exactly as they were left.
        dlg = add(page);
        QVERIFY(dlg->chkAddAll->isChecked());
        QVERIFY(!dlg->chkAddFuture->isChecked());
        dlg->chkAddAll->setChecked(false);
        dlg->chkAddFuture->setChecked(true);
        // Closing with Cancel stores the boxes too, as the next opening shows.
        dlg->btnCancel->click();
        processDeletes();
        dlg = add(page);
        QVERIFY(!dlg->chkAddAll->isChecked());
        QVERIFY(dlg->chkAddFuture->isChecked());
        dlg->btnCancel->click();

        // Colour has a generic definition, so the delete dialog opens showing its check boxes.
        page.actDelete->trigger();
        auto* del = openWindow<TfrmDlgDeleteCustom>();
        QVERIFY(del && del->IsGeneric());
        del->chkDeleteFuture->setChecked(true);
        // Escape on the delete dialog also keeps its ticked box.
        QTest::keyClick(del, Qt::Key_Escape);
        processDeletes();
        QCOMPARE(windowCount<TfrmDlgDeleteCustom>(), 0);
        page.actDelete->trigger();
        del = openWindow<TfrmDlgDeleteCustom>();
        QVERIFY(del);
        // The delete dialog gives back its own boxes, kept apart from those of the New dialog.
        QVERIFY(!del->chkDeleteAll->isChecked());
        QVERIFY(del->chkDeleteFuture->isChecked());
        del->btnCancel->click();
        processDeletes();
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        checkNoUnexpectedPrompts();
    }

    // Enter in the description (or on a check box) creates; the help topics of the dialogs.
    void keysAndHelp_data() { ty3test::addEngineRows(); }
    void keysAndHelp()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine(S("Desk PC"));
        showList(id);
        TfrmDetails_Links links;
        links.SetDataSource(m_links);
        TfrmDetails_Custom custom;
        custom.SetDataSource(m_custom);

        TfrmDlgNewCustom* dlg = add(links);
        // Help is clicked on each dialog in turn, and the desktop records the topics in that order
        // for the check at the end.
        dlg->btnHelp->click();
        QTest::keyClicks(dlg->ebDescription, S("Manual"));
        // Return in the description creates the link and closes the dialog.
        QTest::keyClick(dlg->ebDescription, Qt::Key_Return);
        processDeletes();
        QVERIFY(!openWindow<TfrmDlgNewCustom>());
        QCOMPARE(fieldsOf(id, S("Manual"), S("Hyperlinks")), 1);

        dlg = add(custom);
        dlg->btnHelp->click();
        QTest::keyClicks(dlg->ebDescription, S("Colour"));
        // Keypad Enter, with focus on a check box, also creates the field.
        QTest::keyClick(dlg->chkAddAll, Qt::Key_Enter);
        processDeletes();
        QCOMPARE(fieldsOf(id, S("Colour")), 1);

        custom.actDelete->trigger();
        auto* del = openWindow<TfrmDlgDeleteCustom>();
        QVERIFY(del);
        del->btnHelp->click();
        del->btnCancel->click();
        processDeletes();
        // The topics follow the order of the clicks: new hyperlink, new custom field, then remove.
        QCOMPARE(m_desktop->helpTopics(),
                 (QList<int>{ty3::help::kNewHyperlink, ty3::help::kNewCustomField,
                             ty3::help::kRemoveCustom}));
        checkNoUnexpectedPrompts();
    }

    // Values are edited in the grid and written by Post; Tab moves on to the next cell.
    void editInPlace_data() { ty3test::addEngineRows(); }
    void editInPlace()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int id = machine(S("Desk PC"));
        addField(id, S("Colour"), S("Grey"));
        addField(id, S("Owner"), S("IT"));
        showList(id);
        TfrmDetails_Custom page;
        page.SetDataSource(m_custom);
        // The page is given a size and shown so the grid lays out and takes key events.
        page.resize(500, 300);
        page.show();
        ty3::EditGrid* grid = page.dxDBGrid;
        // Post stays off until something is edited.
        QVERIFY(!page.dxBarDBNavPost->isEnabled());

        // The grid follows the data set and the other way round.
        m_custom->locate(S("Description"), S("Owner"));
        // Moving the data set moves the grid as well; Owner is row 1 under Description ordering.
        QCOMPARE(grid->currentIndex().row(), 1);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QCOMPARE(m_custom->value(S("Description")).toString(), S("Colour"));
        // Tab from column 0 moves on to column 1, the value column.
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentIndex().column(), 1);

        const QModelIndex value = grid->currentCell(S("Value"));
        QVERIFY(grid->model()->flags(value) & Qt::ItemIsEditable);
        // Setting data through the model puts the data set into editing and enables Post.
        QVERIFY(grid->model()->setData(value, S("Silver")));
        QVERIFY(m_custom->isEditing());
        QVERIFY(page.dxBarDBNavPost->isEnabled());
        // Post writes the change, so exactly one row for this machine now holds Silver.
        page.dxBarDBNavPost->trigger();
        QVERIFY(!m_custom->isEditing());
        QCOMPARE(
            fixtures::count(m_db, S("CustomFields WHERE ItemID=? AND Value=?"), {id, S("Silver")}),
            1);

        // Cancel gives the old value back; the key column is never editable.
        QVERIFY(grid->model()->setData(grid->currentCell(S("Value")), S("Gold")));
        page.dxBarDBNavCancel->trigger();
        QCOMPARE(m_custom->value(S("Value")).toString(), S("Silver"));
        checkNoUnexpectedPrompts();
    }

#ifdef TY3_SCREENSHOTS
    // Pictures of the pages with data and of the New dialog, when asked for.
    void screenshots()
    {
        // The test fails early, with that message, when no screenshot folder is set.
        QVERIFY2(!ty3test::shotDir().isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        const int id = machine(S("Desk PC"));
        addField(id, S("Asset tag"), S("TY-00421"));
        addField(id, S("Colour"), S("Grey"));
        addField(id, S("Warranty ends"), S("2027-03-31"));
        addLink(id, S("Vendor support"), S("https://support.example.com/desk-pc"));
        addLink(id, S("Administrator"), S("bob@example.com"));
        addLink(id, S("Manual"), S("/srv/docs/desk-pc-manual.pdf"));
        // The rows are written before showList so both queries read them when they open.
        showList(id);
        TfrmDetails_Custom custom;
        custom.SetDataSource(m_custom);
        custom.resize(560, 260);
        custom.show();
        TfrmDetails_Links links;
        links.SetDataSource(m_links);
        links.resize(560, 260);
        links.show();
        // Events are processed so the shown pages paint before they are grabbed.
        QCoreApplication::processEvents();
        keepShot(&custom, S("i12-custom-page.png"));
        keepShot(&links, S("i12-links-page.png"));
        TfrmDlgNewCustom* dlg = add(custom);
        QTest::keyClicks(dlg->ebDescription, S("Purchase order"));
        // A typed description and a ticked box make the dialog picture show it in use.
        dlg->chkAddAll->setChecked(true);
        QCoreApplication::processEvents();
        keepShot(dlg, S("i12-new-custom-field.png"));
        dlg->btnCancel->click();
        // Delete acts on the links page's current row, which is the first link in Description
        // order.
        links.actDelete->trigger();
        auto* del = openWindow<TfrmDlgDeleteCustom>();
        QVERIFY(del);
        keepShot(del, S("i12-delete-hyperlink.png"));
        del->btnCancel->click();
    }
#endif
};

TY3_TEST_MAIN(TestCustomFieldPages)
#include "tst_customfieldpages.moc"
