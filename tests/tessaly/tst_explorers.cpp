// The explorer windows over a seeded database on both engines: each tree as its list gives it,
// a click selecting the record in the main window's lists, a double-click opening the editor of
// the node's kind, the name/description choice rebuilding the labels and kept across forms, the
// trees following saves, and the object diagram window.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TdmAPI.h"
#include "common/DlgMenuTemplate.h"
#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_Parts.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/TreeView.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Explorers.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>

#include <functional>
#include <memory>

using fixtures::S;
using ty3test::processDeletes;

namespace {

/// The node with this key: its parent's key (Null at the top) and its text.
struct Node {
    // Key of the parent node, read from the tree model; a null QVariant when the node sits at the
    // top of the tree or its key is not in the model.
    QVariant parent;
    QString text;
};

// Finds the node by its key in the explorer's tree model and returns its parent's key and its
// display text. An unknown key gives a Node rather than an invalid index, so callers can compare
// without checking first.
Node node(TfrmExplorer* explorer, int key)
{
    const ty3::TreeModel* model = explorer->treeExplorer->treeModel();
    const QModelIndex index = model->indexOfKey(key);
    if (!index.isValid())
        return {QVariant(), S("<none>")};
    // An invalid parent index means a top-level node, which is reported as a null parent.
    const QModelIndex up = index.parent();
    return {up.isValid() ? model->keyOf(up) : QVariant(), index.data(Qt::DisplayRole).toString()};
}

// The ID of the current row of a data set. A null, closed or empty set gives -1, which the tests
// compare against a seeded ID.
int idOf(const ty3::DataSet* ds)
{
    return ds && ds->isOpen() && ds->recordCount() > 0 ? ds->value(S("ID")).toInt() : -1;
}

} // namespace

// Each test case runs open() to build a seeded database and the data modules, then opens explorers
// through explorer(). cleanup() tears everything down again, so no tree, setting or window carries
// over into the next test or data row.
class TestExplorers : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    // Data modules owned by the test. open() creates them in this order and cleanup() resets them
    // in the reverse order.
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    // The main window, created only by the tests that need it to host explorers or open the
    // diagram.
    std::unique_ptr<TfrmMain> m_window;
    // Explorers opened by explorer(), deleted together in cleanup(). A test that deletes one
    // itself must also remove it from this list, or cleanup() would delete it a second time.
    QList<TfrmExplorer*> m_forms;

    // The seeded records.
    QHash<QString, int> id;

    // Creates a record and remembers its ID under a short key. Later set() calls, the case tables
    // and the checks then refer to it by that key rather than by a number that depends on the
    // engine.
    int record(const char* key, const char* word, const char* table, const char* description)
    {
        const int i = fixtures::makeRecord(m_db, S(word), S(table), S(description));
        id.insert(S(key), i);
        return i;
    }
    // Writes columns of the record stored under the key. An unknown key makes id.value() return 0,
    // so the write goes to ID 0.
    void set(const char* table, const char* key, const QStringList& columns,
             const QVariantList& values)
    {
        fixtures::setColumns(m_db, S(table), id.value(S(key)), columns, values);
    }

    // Seeds the database before any data module exists, so that the modules open their queries on
    // the seeded rows. The optional callback runs after the base records, so it can use their IDs
    // (for example attaching to "host"), and it runs before the modules are created.
    void open(const QString& engine, const std::function<void()>& more = {})
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // The ID table is a member, so it is emptied for each data row and engine.
        id.clear();
        // The base tree: LAN has host installed on it and WAN has nothing. Printer and card hang
        // under host, disc is a medium of office, jo belongs to acme and solo stands alone, and
        // the service log belongs to the task.
        record("lan", "NETWORK", "Networks", "LAN");
        record("wan", "NETWORK", "Networks", "WAN");
        // The name SRV01 is what "Show Name" displays for host; the machines' descriptions are
        // what the default view shows.
        record("host", "MACHINE", "Machines", "Host server");
        set("Machines", "host", {S("Name"), S("Type")}, {S("SRV01"), S("Server")});
        record("printer", "MACHINE", "Machines", "Laser printer");
        set("Machines", "printer", {S("AttachmentID")}, {id[S("host")]});
        record("card", "PART", "Parts", "Network card");
        set("Parts", "card", {S("AttachmentID"), S("Type")}, {id[S("host")], S("Expansion Card")});
        record("onLan", "NETWORK_INSTALL", "NetworkInstalls", "x");
        set("NetworkInstalls", "onLan", {S("MachineID"), S("NetworkID")},
            {id[S("host")], id[S("lan")]});
        record("office", "SOFTWARE", "Software", "Office suite");
        record("disc", "MEDIUM", "Media", "Install disc");
        set("Media", "disc", {S("SoftwareID")}, {id[S("office")]});
        record("acme", "ORGANISATION", "Organisations", "Acme");
        record("jo", "CONTACT", "Contacts", "Jo Bloggs");
        set("Contacts", "jo", {S("OrganisationID")}, {id[S("acme")]});
        record("solo", "CONTACT", "Contacts", "Sam Solo");
        record("task", "TASK", "Tasks", "Replace disk");
        record("log", "SERVICE", "Service", "Disk replaced");
        set("Service", "log", {S("TaskID")}, {id[S("task")]});
        if (more)
            more();

        // The data modules are built only after the seeding, in this order, and CurrentUser is a
        // global that cleanup() deletes and sets back to null.
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
    }

    /// The area's registered explorer, shown.
    TfrmExplorer* explorer(const QString& area)
    {
        // The area's registered forms. An area without an explorer factory gives nullptr here
        // rather than a form.
        const ty3::AreaForms forms = ty3::areaForms(area);
        if (!forms.explorer)
            return nullptr;
        TfrmExplorer* e = forms.explorer();
        // Recorded so that cleanup() deletes it.
        m_forms << e;
        // A fixed size, so that the nodes the click helpers aim at have a rectangle inside the
        // viewport.
        e->resize(320, 400);
        e->show();
        QCoreApplication::processEvents();
        // Opens every branch, so that child nodes have a visual rectangle and the tree looks the
        // same for every case.
        e->ExpandTree();
        return e;
    }

    /// Selects the node and clicks it as a person would.
    static void click(TfrmExplorer* e, int key)
    {
        // QVERIFY in this helper returns only from the helper, but the failure is still recorded
        // for the test. setCurrentKey also opens the branches above the node, as
        // choicesKeepTheTreesState checks, so the node can be clicked.
        QVERIFY(e->treeExplorer->setCurrentKey(key));
        const QModelIndex index = e->treeExplorer->treeModel()->indexOfKey(key);
        // The click lands on the centre of the node's row in the viewport, which is where the view
        // receives mouse events.
        QTest::mouseClick(e->treeExplorer->viewport(), Qt::LeftButton, {},
                          e->treeExplorer->visualRect(index).center());
    }

    /// Double-clicks the node as a person would.
    static void doubleClick(TfrmExplorer* e, int key)
    {
        QVERIFY(e->treeExplorer->setCurrentKey(key));
        const QModelIndex index = e->treeExplorer->treeModel()->indexOfKey(key);
        // All four events go to the same point, the centre of the node's row.
        const QPoint at = e->treeExplorer->visualRect(index).center();
        QWidget* viewport = e->treeExplorer->viewport();
        // Press, release, double-click, release is the order in which a real double click reaches
        // a widget. Sending only the double-click event would skip the press and release a view
        // may act on.
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        // Lets the editor that the double-click opens be created and shown before openEditors() is
        // read.
        QCoreApplication::processEvents();
    }

private slots:
    // A fixed English (United Kingdom) locale, so that locale-dependent formatting does not depend
    // on the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void init()
    {
        // The form registries are cleared and filled again for each test, so that one test's
        // registrations do not carry into the next.
        ty3::clearFormRegistries();
        TY3_RegisterTessalyForms();
        TY3_Explorer_SetRouting({});
        startWindows();
        // Every stored settings key is deleted before each test. The explorers store their Show ID
        // and Show Name choices, and showNameRebuildsTheLabels and choicesKeepTheTreesState expect
        // to start from the defaults.
        ty3::Settings reg;
        for (const QString& key : reg.subKeys())
            reg.deleteKey(key);
        reg.sync();
    }

    void cleanup()
    {
        // Teardown order: the window helper first, then any diagram window left open (those are
        // top-level windows, not in m_forms), then the explorers. Deferred deletes are run before
        // the main window, the user and the data modules go. The program folder is reset because
        // diagramWindowOpens points it at a temporary directory.
        finishWindows();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfrmHeirarchy*>(w))
                w->close();
        }
        qDeleteAll(m_forms);
        m_forms.clear();
        processDeletes();
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        TY3_SetProgramFolder(QString());
        m_db = QSqlDatabase();
    }

    // Every main-window area has a grid registered. An explorer is registered exactly when the
    // area is not in the list of areas without one.
    void eachAreaHasItsExplorer()
    {
        const QStringList none{S("Parts"), S("Software_Installations"), S("Miscellany"),
                               S("Journal")};
        for (const QString& area : TfrmMain::AreaSections()) {
            const ty3::AreaForms forms = ty3::areaForms(area);
            // The inequality passes in two cases only: an explorer exists and the area is not
            // listed, or no explorer exists and the area is listed.
            QVERIFY2(bool(forms.explorer) != none.contains(area), qPrintable(area));
            // The area's grid stays registered beside its explorer.
            QVERIFY2(bool(forms.grid), qPrintable(area));
        }
    }

    // Each tree from its list: parents, texts with the ID in front ("Show ID" starts checked).
    void treesFromTheDatabase_data() { ty3test::addEngineRows(); }
    // A new explorer is opened for each case. Each node's text must be "<ID> - <text>", and its
    // parent key must match the seeded parent or be null at the top.
    void treesFromTheDatabase()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const struct {
            const char* area;
            const char* key;
            const char* parent; // nullptr: at the top
            const char* text;
            // An installation node shows the installed machine's ID rather than its own. If host
            // is 3, onLan reads "3 - Host server".
            const char* shownId = nullptr; // the ID in front, when not the node's own
        } cases[] = {
            {"Networks", "lan", nullptr, "LAN"},
            {"Networks", "onLan", "lan", "Host server", "host"},
            {"Machines", "host", nullptr, "Host server"},
            {"Machines", "printer", "host", "Laser printer"},
            {"Machines", "card", "host", "Network card"},
            {"Software_Products", "disc", "office", "Install disc"},
            {"Software_Products", "office", nullptr, "Office suite"},
            {"Organizations", "jo", "acme", "Jo Bloggs"},
            {"Individuals", "solo", nullptr, "Sam Solo"},
            {"Tasks", "log", "task", "Disk replaced"},
            {"Servicing", "task", nullptr, "Replace disk"},
        };
        for (const auto& c : cases) {
            TfrmExplorer* e = explorer(S(c.area));
            QVERIFY(e);
            const int key = id.value(S(c.key));
            const Node n = node(e, key);
            const QString what = S(c.area) + u' ' + S(c.key);
            // The ID expected in front of the text: the one named by shownId, else the node's own
            // key.
            const int shown = c.shownId ? id.value(S(c.shownId)) : key;
            QCOMPARE(n.text, QString::number(shown) + S(" - ") + S(c.text));
            if (c.parent)
                QVERIFY2(n.parent.toInt() == id.value(S(c.parent)), qPrintable(what));
            else
                QVERIFY2(n.parent.isNull(), qPrintable(what));
        }
        // Only that network's installation hangs below it; the other network is empty.
        TfrmExplorer* net = explorer(S("Networks"));
        // Checked in a fresh Networks explorer: WAN has no installation in the seed, so its index
        // has no child rows.
        const QModelIndex wan = net->treeExplorer->treeModel()->indexOfKey(id[S("wan")]);
        QCOMPARE(net->treeExplorer->treeModel()->rowCount(wan), 0);
    }

    // A machine without a description shows what else tells it apart (its name, else its bar
    // code, serial number or type), in the machine tree and as an installation in the network
    // tree; a part its type. Never "52 - ": shown by name, a machine without one shows its ID.
    void machinesWithoutDescription_data() { ty3test::addEngineRows(); }
    // The callback adds machines whose Description is null, each with a different set of the other
    // columns, plus a blank part and an installation of "named" on WAN. The checks then cover
    // every fallback text, with and without the ID, by name and by description.
    void machinesWithoutDescription()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        // A null QVariant, written into Description so that it is null in the database rather than
        // an empty string.
        const QVariant none;
        open(engine, [&] {
            const auto blank = [&](const char* key, const QStringList& columns,
                                   const QVariantList& values) {
                // record() gives the machine an empty description first; set() then replaces it
                // with null and writes the extra columns in the same call.
                record(key, "MACHINE", "Machines", "");
                set("Machines", key, QStringList{S("Description")} + columns,
                    QVariantList{none} + values);
            };
            blank("named", {S("Name"), S("BarcodeNumber")}, {S("PC-0042"), S("77")});
            blank("coded", {S("BarcodeNumber"), S("Type")}, {S("00001234"), S("Desktop")});
            set("Machines", "coded", {S("Description")}, {S("")});
            blank("serial", {S("SerialNumber"), S("Type")}, {S("SN-9"), S("Laptop")});
            blank("typed", {S("Type")}, {S("Desktop")});
            // "bare" has none of the columns the fallback reads. It is attached to host, so it
            // must also appear under host.
            blank("bare", {}, {});
            set("Machines", "bare", {S("AttachmentID")}, {id[S("host")]});
            record("blankCard", "PART", "Parts", "");
            set("Parts", "blankCard", {S("Description"), S("AttachmentID"), S("Type")},
                {none, id[S("host")], S("Sound Card")});
            record("namedOnWan", "NETWORK_INSTALL", "NetworkInstalls", "x");
            set("NetworkInstalls", "namedOnWan", {S("MachineID"), S("NetworkID")},
                {id[S("named")], id[S("wan")]});
        });
        auto* mac = qobject_cast<TfrmExplorer_Machines*>(explorer(S("Machines")));
        QVERIFY(mac);
        const auto shown = [&](TfrmExplorer* e, const char* key, const char* text) {
            const int at = id.value(S(key));
            // "<id>" stands for the record's ID. If "named" were 17, the expected text would be
            // "17 - (PC-0042)".
            const QString want = S(text).replace(S("<id>"), QString::number(at));
            QCOMPARE(node(e, at).text, want);
        };
        shown(mac, "named", "<id> - (PC-0042)");
        shown(mac, "coded", "<id> - (bar code 00001234)");
        shown(mac, "serial", "<id> - (serial number SN-9)");
        shown(mac, "typed", "<id> - (Desktop)");
        shown(mac, "bare", "<id> - (no description)");
        QCOMPARE(node(mac, id[S("bare")]).parent.toInt(), id[S("host")]);
        shown(mac, "blankCard", "<id> - (Sound Card)");
        shown(mac, "host", "<id> - Host server");
        // A picture is saved only when a shot folder is configured.
        if (const QString dir = ty3test::shotDir(); !dir.isEmpty())
            mac->grab().save(dir + S("/explorer-machines-without-description.png"));
        auto* net = qobject_cast<TfrmExplorer_Networks*>(explorer(S("Networks")));
        QVERIFY(net);
        // The installation on WAN shows the machine's ID and the same fallback text as the machine
        // tree.
        QCOMPARE(node(net, id[S("namedOnWan")]).text,
                 QString::number(id[S("named")]) + S(" - (PC-0042)"));
        // Without the ID: the text alone.
        mac->chkIDClick();
        shown(mac, "named", "(PC-0042)");
        // Shown by name: a machine's name, else its ID alone.
        mac->chkIDClick();
        mac->radNameClick();
        shown(mac, "named", "<id> - PC-0042");
        // "coded" has no name, so by name it shows its ID alone, with no separator.
        shown(mac, "coded", "<id>");
        shown(mac, "host", "<id> - SRV01");
        // Back to descriptions: the texts as before.
        mac->radDescClick();
        shown(mac, "typed", "<id> - (Desktop)");
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
    }

    // A click selects the node's record in the main data module's lists (the area's grids).
    void clickSelectsTheRecord_data() { ty3test::addEngineRows(); }
    // Each case clicks a node and reads the current ID of one of the main module's data sets
    // through the member pointer in "list".
    void clickSelectsTheRecord()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const struct {
            const char* area;
            const char* node;
            // A pointer to a TdmMain member holding a data set, applied to m_main with ->*.
            ty3::DataSet* TdmMain::*list;
            const char* selected;
        } cases[] = {
            {"Networks", "wan", &TdmMain::qryNetworks, "wan"},
            {"Networks", "lan", &TdmMain::qryNetworks, "lan"},
            // An installation node leaves the networks where they are.
            {"Networks", "onLan", &TdmMain::qryNetworks, "lan"},
            {"Machines", "host", &TdmMain::qryMachines, "host"},
            // A peripheral or part selects its machine and itself among the machine's own.
            {"Machines", "printer", &TdmMain::qryMachines, "host"},
            {"Machines", "printer", &TdmMain::qryMacPeripherals, "printer"},
            {"Machines", "card", &TdmMain::qryMachines, "host"},
            {"Machines", "card", &TdmMain::qryMacParts, "card"},
            {"Software_Products", "disc", &TdmMain::qrySoftware, "office"},
            {"Software_Products", "disc", &TdmMain::qrySoftMedia, "disc"},
            {"Individuals", "solo", &TdmMain::qryIndividuals, "solo"},
            {"Individuals", "jo", &TdmMain::qryIndividuals, "jo"},
            {"Organizations", "acme", &TdmMain::qryOrganisations, "acme"},
            {"Tasks", "log", &TdmMain::qryService, "log"},
            {"Servicing", "task", &TdmMain::qryTasks, "task"},
        };
        for (const auto& c : cases) {
            TfrmExplorer* e = explorer(S(c.area));
            click(e, id.value(S(c.node)));
            const QString what = S(c.area) + u' ' + S(c.node);
            // idOf() gives -1 for a closed or empty set, so an unselected list fails here.
            QVERIFY2(idOf(m_main.get()->*c.list) == id.value(S(c.selected)), qPrintable(what));
        }
    }

    // A double-click opens the editor of the node's kind on its record; kinds without an editor
    // open nothing.
    void doubleClickOpensTheEditor_data() { ty3test::addEngineRows(); }
    // Each case double-clicks one node. It expects exactly one open editor, of the given class, on
    // the given record; a null editorClass expects no editor at all.
    void doubleClickOpensTheEditor()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const struct {
            const char* area;
            const char* node;
            const char* editorClass; // nullptr: none opens
            const char* record;
        } cases[] = {
            {"Machines", "host", "TfrmDlgMenu_Machines", "host"},
            {"Machines", "printer", "TfrmDlgMenu_Machines", "printer"},
            {"Machines", "card", "TfrmDlgMenu_Parts", "card"},
            // An installation node opens the machine installed.
            {"Networks", "onLan", "TfrmDlgMenu_Machines", "host"},
            {"Networks", "lan", "TfrmDlgMenu_Networks", "lan"},
            {"Software_Products", "office", "TfrmDlgMenu_Software", "office"},
            {"Software_Products", "disc", "TfrmDlgMenu_Media", "disc"},
            {"Organizations", "acme", "TfrmDlgMenu_Organisations", "acme"},
            {"Individuals", "jo", "TfrmDlgMenu_Individuals", "jo"},
            {"Tasks", "task", "TfrmDlgMenu_Tasks", "task"},
            {"Tasks", "log", "TfrmDlgMenu_Servicing", "log"},
            {"Servicing", "log", "TfrmDlgMenu_Servicing", "log"},
        };
        for (const auto& c : cases) {
            const QString what = S(c.area) + u' ' + S(c.node);
            TfrmExplorer* e = explorer(S(c.area));
            doubleClick(e, id.value(S(c.node)));
            const QList<TfrmDlgMenu*> editors = TfrmDlgMenu::openEditors();
            if (!c.editorClass) {
                QVERIFY2(editors.isEmpty(), qPrintable(what));
                continue;
            }
            QVERIFY2(editors.size() == 1, qPrintable(what));
            // The class name comes from the editor's meta-object, so subclasses of TfrmDlgMenu are
            // told apart.
            QCOMPARE(QString::fromLatin1(editors.first()->metaObject()->className()),
                     S(c.editorClass));
            QCOMPARE(editors.first()->qryItem->value(S("ID")).toInt(), id.value(S(c.record)));
            // The editor is deleted, and deferred deletes are run, so the next case starts with no
            // open editor.
            delete editors.first();
            processDeletes();
        }
    }

    // "Show Name" shows machines by name (empty without one), parts keep their description, the
    // selected node stays selected; the choice is kept for the next form.
    void showNameRebuildsTheLabels_data() { ty3test::addEngineRows(); }
    // With the ID turned off, the labels can be compared as bare texts. The card stays selected
    // while the labels are rebuilt, and the machine query is checked against the SQL for names.
    void showNameRebuildsTheLabels()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        auto* mac = qobject_cast<TfrmExplorer_Machines*>(explorer(S("Machines")));
        QVERIFY(mac);
        QVERIFY(mac->radDesc->isChecked());
        mac->chkIDClick(); // labels without the ID
        QVERIFY(mac->treeExplorer->setCurrentKey(id[S("card")]));
        mac->radNameClick();
        QVERIFY(mac->radName->isChecked() && !mac->radDesc->isChecked());
        QCOMPARE(node(mac, id[S("host")]).text, S("SRV01"));
        // The printer has no Name, so by name its text is empty.
        QCOMPARE(node(mac, id[S("printer")]).text, QString());
        QCOMPARE(node(mac, id[S("card")]).text, S("Network card"));
        QCOMPARE(mac->treeExplorer->currentKey().toInt(), id[S("card")]);
        // Sql(true) is compared as the query text the "by name" choice leaves on the explorer data
        // module's machine query.
        QCOMPARE(m_explorer->qryMachineExplorer->sql(), TfrmExplorer_Machines::Sql(true));

        auto* net = qobject_cast<TfrmExplorer_Networks*>(explorer(S("Networks")));
        net->radNameClick();
        // An installation shows the machine's ID in front of the machine's name.
        QCOMPARE(node(net, id[S("onLan")]).text, QString::number(id[S("host")]) + S(" - SRV01"));
        QCOMPARE(node(net, id[S("lan")]).text, QString::number(id[S("lan")]) + S(" - LAN"));
        net->radDescClick();
        QCOMPARE(node(net, id[S("onLan")]).text,
                 QString::number(id[S("host")]) + S(" - Host server"));

        // The machine explorer's choice is stored and rebuilds the next one when it is shown.
        delete mac;
        // Removed from m_forms because it has just been deleted, so cleanup() does not delete it
        // again.
        m_forms.removeAll(mac);
        // The shared query is put back to its description SQL, so the next explorer shows names
        // only if it reads the stored choice and rebuilds the query.
        m_explorer->qryMachineExplorer->close();
        m_explorer->qryMachineExplorer->setSql(TfrmExplorer_Machines::Sql(false));
        m_explorer->qryMachineExplorer->open();
        auto* again = qobject_cast<TfrmExplorer_Machines*>(explorer(S("Machines")));
        QVERIFY(again->radName->isChecked());
        QCOMPARE(node(again, id[S("host")]).text, S("SRV01"));
        again->radDescClick();
        QCOMPARE(node(again, id[S("host")]).text, S("Host server"));
    }

    // The stored choices come back as the explorer is first shown, the tree collapsed; "Show ID"
    // changes the texts only, keeping what is open and selected; the name/description switch
    // closes every branch but those above the selected node.
    void choicesKeepTheTreesState_data() { ty3test::addEngineRows(); }
    // The first explorer stores Show ID off and Show Name on. The second is created straight from
    // the area's factory, without explorer(), so it is never expanded and shows as a user would
    // first see it.
    void choicesKeepTheTreesState()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        auto* first = qobject_cast<TfrmExplorer_Machines*>(explorer(S("Machines")));
        QVERIFY(first);
        first->chkIDClick();
        first->radNameClick();
        delete first;
        m_forms.removeAll(first);

        const ty3::AreaForms forms = ty3::areaForms(S("Machines"));
        auto* mac = qobject_cast<TfrmExplorer_Machines*>(forms.explorer());
        QVERIFY(mac);
        m_forms << mac;
        mac->resize(320, 400);
        mac->show();
        QCoreApplication::processEvents();
        // The tree is read after show() and processEvents(), when the stored choices have been
        // applied.
        ty3::TreeView* tree = mac->treeExplorer;
        const QModelIndex host = tree->treeModel()->indexOfKey(id[S("host")]);
        QVERIFY(!mac->chkID->isChecked());
        QVERIFY(mac->radName->isChecked());
        QCOMPARE(node(mac, id[S("host")]).text, S("SRV01"));
        QCOMPARE(node(mac, id[S("card")]).text, S("Network card"));
        QVERIFY(!tree->isExpanded(host));
        // SpeedButton1 expands and SpeedButton2 collapses; they are enabled according to whether
        // any branch is closed or open.
        QVERIFY(mac->SpeedButton1->isEnabled());  // something to expand
        QVERIFY(!mac->SpeedButton2->isEnabled()); // nothing to collapse

        QVERIFY(tree->setCurrentKey(id[S("card")]));
        QVERIFY(tree->isExpanded(host));
        // The card's position is taken before Show ID is toggled, to check afterwards that the
        // rebuild keeps the row where it was.
        const QPoint cardAt =
            tree->visualRect(tree->treeModel()->indexOfKey(id[S("card")])).center();
        mac->chkIDClick();
        QCOMPARE(node(mac, id[S("host")]).text, QString::number(id[S("host")]) + S(" - SRV01"));
        QVERIFY(tree->isExpanded(host));
        QCOMPARE(tree->currentKey().toInt(), id[S("card")]);
        QCOMPARE(tree->indexAt(cardAt), tree->treeModel()->indexOfKey(id[S("card")]));
        // The button states are read after the event loop runs.
        QCoreApplication::processEvents();
        QVERIFY(mac->SpeedButton2->isEnabled());
        QVERIFY(!mac->SpeedButton1->isEnabled()); // the only branch is open

        // Everything open, a node at the top selected: the switch leaves all closed.
        mac->ExpandTree();
        QVERIFY(tree->setCurrentKey(id[S("host")]));
        mac->radDescClick();
        QCOMPARE(node(mac, id[S("host")]).text,
                 QString::number(id[S("host")]) + S(" - Host server"));
        // The index is looked up again after the switch rather than reusing the earlier one.
        const QModelIndex hostNow = tree->treeModel()->indexOfKey(id[S("host")]);
        QVERIFY(!tree->isExpanded(hostNow));
        QCOMPARE(tree->currentKey().toInt(), id[S("host")]);
        QCoreApplication::processEvents();
        QVERIFY(mac->SpeedButton1->isEnabled());
        QVERIFY(!mac->SpeedButton2->isEnabled());

        // A part selected: only the branch above it opens again.
        mac->ExpandTree();
        QVERIFY(tree->setCurrentKey(id[S("card")]));
        mac->radNameClick();
        const QModelIndex hostByName = tree->treeModel()->indexOfKey(id[S("host")]);
        QVERIFY(tree->isExpanded(hostByName));
        QCOMPARE(tree->currentKey().toInt(), id[S("card")]);
        QCOMPARE(node(mac, id[S("host")]).text, QString::number(id[S("host")]) + S(" - SRV01"));
    }

    // The hosted machine explorer follows a save through the refresh bus.
    void treesFollowSaves_data() { ty3test::addEngineRows(); }
    // The main window hosts an explorer for the current area. A part is then written straight to
    // the database, attached to the printer, and the parts refresh is called. The hosted tree must
    // show the new node under the printer.
    void treesFollowSaves()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        m_window = std::make_unique<TfrmMain>();
        m_window->resize(1100, 700);
        m_window->show();
        QCoreApplication::processEvents();
        m_window->actGoMachines->trigger();
        QCoreApplication::processEvents();
        auto* mac = qobject_cast<TfrmExplorer_Machines*>(m_window->hostedExplorer());
        QVERIFY(mac);
        QCOMPARE(mac->objectName(), S("frmExplorer_Machines"));
        record("memory", "PART", "Parts", "Memory");
        set("Parts", "memory", {S("AttachmentID")}, {id[S("printer")]});
        // The refresh goes through the global dmRefresh; only after it must the new node appear.
        dmRefresh->Parts()->Refresh();
        QCOMPARE(node(mac, id[S("memory")]).parent.toInt(), id[S("printer")]);

        // The contact explorer serves both contact areas; the activity explorer both activity
        // areas.
        m_window->actGoOrganisations->trigger();
        // A QPointer, so that if switching areas destroyed this explorer the comparison would see
        // null instead of reading a deleted object.
        QPointer<TfrmExplorer> contacts = m_window->hostedExplorer();
        QVERIFY(qobject_cast<TfrmExplorer_Contacts*>(contacts.data()));
        m_window->actGoIndividuals->trigger();
        QCOMPARE(m_window->hostedExplorer(), contacts.data());
        m_window->actGoTasks->trigger();
        QVERIFY(qobject_cast<TfrmExplorer_Activity*>(m_window->hostedExplorer()));

        // As a person sees it: the machines area with its explorer open.
        m_window->actGoMachines->trigger();
        QCoreApplication::processEvents();
        auto* shown = qobject_cast<TfrmExplorer_Machines*>(m_window->hostedExplorer());
        shown->ExpandTree();
        shown->treeExplorer->setCurrentKey(id[S("card")]);
        QCoreApplication::processEvents();
        // The picture is saved only when TY3_SHOT_DIR is set.
        if (!qEnvironmentVariableIsEmpty("TY3_SHOT_DIR"))
            m_window->grab().save(qEnvironmentVariable("TY3_SHOT_DIR") + S("/i14e-machines.png"));
    }

    // The diagram opens from the main window in a window of its own, and shows the page beside
    // the program; without the page it says so.
    void diagramWindowOpens_data() { ty3test::addEngineRows(); }
    // The page is copied into a temporary folder, under "Object Diagram/Object Diagram.htm", and
    // that folder is set as the program folder. The diagram must then open as its own top-level
    // window at 640 by 460 and name every kind of record.
    void diagramWindowOpens()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The page as the build puts it beside the program.
        const QString source = QFINDTESTDATA("../../src/tessaly/diagram/Object Diagram.htm");
        // QFINDTESTDATA returns an empty string when it cannot find the file.
        QVERIFY(!source.isEmpty());
        // The temporary folder is removed when it goes out of scope; cleanup() clears the program
        // folder setting.
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(S("Object Diagram")));
        QVERIFY(QFile::copy(source, folder.filePath(S("Object Diagram/Object Diagram.htm"))));
        TY3_SetProgramFolder(folder.path());
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        QVERIFY(m_window->actHeirarchy->isEnabled());
        m_window->actHeirarchy->trigger();
        QCoreApplication::processEvents();
        QPointer<TfrmHeirarchy> diagram;
        // The diagram is looked up among the top-level widgets; if there are several, the last one
        // found is checked.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* h = qobject_cast<TfrmHeirarchy*>(w))
                diagram = h;
        }
        QVERIFY(diagram);
        QVERIFY(diagram->isVisible());
        // No parent widget: the diagram is a window of its own.
        QVERIFY(!diagram->parentWidget());
        QCOMPARE(diagram->windowTitle(), S("Hierarchy"));
        QCOMPARE(diagram->size(), QSize(640, 460));
        const QString page = diagram->webHeirarchy->toPlainText();
        for (const char* kind :
             {"Network", "Machine", "Part", "Peripheral", "Software", "Media",
              "Software installation", "Miscellany", "Uses", "Organization", "Individual", "Task",
              "Service log", "Journal entry", "Custom fields", "Hyperlinks"})
            QVERIFY2(page.contains(S(kind)), kind);
        if (!qEnvironmentVariableIsEmpty("TY3_SHOT_DIR"))
            diagram->grab().save(qEnvironmentVariable("TY3_SHOT_DIR") + S("/i14e-diagram.png"));
        diagram->close();
        processDeletes();
        // The QPointer turns null once the closed window is deleted.
        QVERIFY(!diagram);

        // An empty program folder has no page, so the diagram must say the page cannot be found.
        QTemporaryDir empty;
        TY3_SetProgramFolder(empty.path());
        // Execute() is called directly, without the main window action.
        QPointer<TfrmHeirarchy> missing = TfrmHeirarchy::Execute();
        QVERIFY(missing->webHeirarchy->toPlainText().contains(S("cannot be found")));
        missing->close();
        processDeletes();
        QVERIFY(!missing);
    }
};

TY3_TEST_MAIN(TestExplorers)
#include "tst_explorers.moc"
