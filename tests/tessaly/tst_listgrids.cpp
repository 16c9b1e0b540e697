// The list grids of the main window over seeded databases on both engines: their columns,
// captions, group counts and footers, the pop-up items and what they run, the archive from the
// pop-up with the list following, the explorer follow-up, the server-side sort (first click
// descending, lookup and memo columns refused, the task and service filters kept), the
// installations grid's own sorting, the layout kept per grid and the area registration.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_Constants.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "common/MenuTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/GridView.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/grids/ListGrids.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QSqlQuery>
#include <QTreeView>

#include <memory>

using fixtures::S;
using ty3::DataSet;
using ty3test::processDeletes;

namespace {

// One call seen by a RecordingEditor: the item type it was built for, and the record ID passed to
// EditItem.
struct Opened {
    QString word;
    int editID = 0; // 0 for a new record
};

// A function-local static shared by every RecordingEditor. init and the pop-up test clear it
// before counting calls.
std::vector<Opened>& opened()
{
    static std::vector<Opened> list;
    return list;
}

/// An editor that records its call instead of showing a window.
class RecordingEditor : public TfrmDlgMenu {
public:
    // The word given here is what ItemType() reports in the recorded entries.
    explicit RecordingEditor(const QString& word) : TfrmDlgMenu(S("Networks"), word) {}
    // The editor schedules its own deletion. Tests call processDeletes so these pending deletions
    // run before the next step.
    void NewItem(std::unique_ptr<TInventoryItem>) override
    {
        opened().push_back({ItemType(), 0});
        deleteLater();
    }
    // Reports success, as an editor that opened the record would.
    bool EditItem(int AItemID) override
    {
        opened().push_back({ItemType(), AItemID});
        deleteLater();
        return true;
    }
};

// Every item type word that initTestCase registers a RecordingEditor for, so opening any record
// never shows a real editor window.
const QStringList kWords{S("NETWORK"),    S("MACHINE"),          S("PART"),        S("SOFTWARE"),
                         S("MISCELLANY"), S("CONTACT"),          S("TASK"),        S("SERVICE"),
                         S("JOURNAL"),    S("SOFTWARE_INSTALL"), S("ORGANISATION")};

/// What the tests need to know of each member: how to make its grid and a record of its kind.
struct Kind {
    // Row name used in the data tags.
    const char* name;
    ListGridKind kind;
    const char* word;
    const char* table;
    const char* className;
    // Compared with visibleCaptions() after splitting on '|'.
    const char* visibleCaptions; // '|' separated, in order
    const char* summaryWord;     // of the group count "(2 <word>)"
    // nullptr means only the prompt's caption is checked, not its text.
    const char* deleteQuestion;
};

// One entry per list grid, eleven in all. membersShowTheirColumns_data and
// archiveFromThePopup_data pass the index as the "kind" column.
const Kind kKinds[] = {
    {"networks", ListGridKind::Networks, "NETWORK", "Networks", "TfrmGrid_Networks",
     "ID|Type|Description", "Networks", "Are you sure you want to delete this Network?"},
    {"machines", ListGridKind::Machines, "MACHINE", "Machines", "TfrmGrid_Machines",
     "ID|Description|Type|User|Vendor|Location", "Machines",
     "Are you sure you want to delete this Machine?"},
    {"parts", ListGridKind::Parts, "PART", "Parts", "TfrmGrid_Parts", "ID|Type|Description|Vendor",
     "Parts", "Are you sure you want to delete this Part?"},
    {"software", ListGridKind::Software, "SOFTWARE", "Software", "TfrmGrid_Software",
     "ID|Description|Product|Publisher|Version", "Products", nullptr},
    {"miscellany", ListGridKind::Miscellany, "MISCELLANY", "Miscellany", "TfrmGrid_Miscellany",
     "ID|Description|Total|In Use|Available", "Items", nullptr},
    {"organisations", ListGridKind::Organisations, "ORGANISATION", "Organisations",
     "TfrmGrid_Organisations", "ID|Description|Phone|Fax", "Organizations", nullptr},
    {"individuals", ListGridKind::Individuals, "CONTACT", "Contacts", "TfrmGrid_Individuals",
     "ID|Organization|Last Name|Work Phone|Mobile Phone", "Individuals", nullptr},
    {"tasks", ListGridKind::Tasks, "TASK", "Tasks", "TfrmGrid_Tasks",
     "ID|Description|Priority|Service Log|Assigned To|Activation Date|Date Due", "Tasks", nullptr},
    {"servicing", ListGridKind::Servicing, "SERVICE", "Service", "TfrmGrid_Servicing",
     "ID|Description|Task|Service Date|Date Promised", "Entries", nullptr},
    {"journal", ListGridKind::Journal, "JOURNAL", "Journal", "TfrmGrid_Journal",
     "ID|Description|Item|Event Date", "Entries", nullptr},
    {"installs", ListGridKind::SoftwareInstalls, "SOFTWARE_INSTALL", "SoftwareInstalls",
     "TfrmGrid_Software_Installs", "ID|Machine|Software|Installed By|Date Installed",
     "Installations", nullptr},
};

// Maps a kind to its concrete grid class. The trailing nullptr is reached only for a value outside
// the enum.
std::unique_ptr<TfrmListGrid> makeGrid(ListGridKind kind, TdmMain* module)
{
    switch (kind) {
    case ListGridKind::Networks:
        return std::make_unique<TfrmGrid_Networks>(module);
    case ListGridKind::Machines:
        return std::make_unique<TfrmGrid_Machines>(module);
    case ListGridKind::Parts:
        return std::make_unique<TfrmGrid_Parts>(module);
    case ListGridKind::Software:
        return std::make_unique<TfrmGrid_Software>(module);
    case ListGridKind::Miscellany:
        return std::make_unique<TfrmGrid_Miscellany>(module);
    case ListGridKind::Organisations:
        return std::make_unique<TfrmGrid_Organisations>(module);
    case ListGridKind::Individuals:
        return std::make_unique<TfrmGrid_Individuals>(module);
    case ListGridKind::Tasks:
        return std::make_unique<TfrmGrid_Tasks>(module);
    case ListGridKind::Servicing:
        return std::make_unique<TfrmGrid_Servicing>(module);
    case ListGridKind::Journal:
        return std::make_unique<TfrmGrid_Journal>(module);
    case ListGridKind::SoftwareInstalls:
        return std::make_unique<TfrmGrid_Software_Installs>(module);
    }
    return nullptr;
}

/// The captions of the shown columns in the order shown.
QStringList visibleCaptions(const ty3::GridView& grid)
{
    // Walks visual positions and maps each to its logical section, so a moved column is reported
    // where the user sees it and hidden sections are skipped.
    QStringList out;
    const QHeaderView* header = grid.view()->header();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!header->isSectionHidden(c))
            out << grid.model()->headerData(c, Qt::Horizontal).toString();
    }
    return out;
}

/// The IDs of the data rows in the order the grid shows them (no grouping).
QList<int> shownIDs(const TfrmListGrid& grid)
{
    // Reads the view's model, which may be sorted, while the ID column index comes from the grid's
    // data model.
    QList<int> out;
    const QAbstractItemModel* m = grid.dxDBGrid->view()->model();
    const int idColumn = grid.dxDBGrid->model()->columnOf(S("ID"));
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, idColumn).data(ty3::DataSetModel::ValueRole).toInt();
    return out;
}

int currentID(const DataSet* ds)
{
    // 0 stands for no current row, for instance when the list is empty.
    return ds->currentRow() < 0 ? 0 : ds->value(S("ID")).toInt();
}

QStringList menuNames(const QMenu* menu)
{
    QStringList out;
    // Only visible actions are listed: by objectName, with separators as "-". The expected lists
    // thus check the menu's layout as well as its items.
    for (const QAction* a : menu->actions()) {
        if (a->isVisible())
            out << (a->isSeparator() ? S("-") : a->objectName());
    }
    return out;
}

} // namespace

class TestListGrids : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;

    // Opens a fresh database but not the data modules. Tests seed rows between open() and
    // create(), so the modules' queries load the seeded rows on first open.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        startWindows();
        m_refresh = std::make_unique<TdmRefresh>();
    }

    // Built in the order lookup, explorer, main.
    void create()
    {
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
    }

    int record(const char* word, const char* table, const QString& description)
    {
        return fixtures::makeRecord(m_db, S(word), S(table), description);
    }

    void set(const char* table, int id, const QStringList& columns, const QVariantList& values)
    {
        fixtures::setColumns(m_db, S(table), id, columns, values);
    }

    QVariant date(int daysFromNow) const
    {
        // The dialect's value for now plus the given days. sortKeepsTheActivityFilters uses -2 for
        // an activation date already passed and 5 for one still to come.
        return ty3::Dialect::forDatabase(m_db).dateTimeValue(
            QDateTime::currentDateTime().addDays(daysFromNow));
    }

    DataSet* listOf(const TfrmListGrid& grid) const
    {
        // member().source is a pointer to a data-source member of TdmMain. The list a grid shows
        // is that source's bound dataset.
        return (m_main.get()->*grid.member().source)->boundDataSet();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Done once for the whole run. registrationSetsTheAreaGrids registers these editors again
        // after it clears the registries.
        for (const QString& word : kWords)
            ty3::registerEditor(word, [word] { return new RecordingEditor(word); });
    }

    void init()
    {
        opened().clear();
        // Drops every saved grid layout, so a column shown or hidden in one test does not carry
        // into the next.
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).deleteKey(S("Grids"));
    }

    void cleanup()
    {
        finishWindows();
        // Runs the deletions that editors and grids scheduled before the modules they refer to are
        // freed.
        processDeletes();
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    // Every member: its class, its list, the shown columns with their captions, the query's
    // other fields as hidden columns (never a password), and the group count.
    void membersShowTheirColumns_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<int>("kind");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (int k = 0; k < int(std::size(kKinds)); ++k)
                ty3test::newEngineRow(S(engine), kKinds[k].name) << k;
        }
    }
    void membersShowTheirColumns()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        TY3_REQUIRE_ENGINE(engine);
        const Kind& k = kKinds[kind];
        open(engine);
        // Two records share "Alpha", so grouping by Description below gives "Alpha (2 …)" then
        // "Beta (1 …)".
        const int a = record(k.word, k.table, S("Alpha"));
        const int b = record(k.word, k.table, S("Alpha"));
        const int c = record(k.word, k.table, S("Beta"));
        create();

        auto grid = makeGrid(k.kind, m_main.get());
        QCOMPARE(grid->metaObject()->className(), k.className);
        DataSet* list = listOf(*grid);
        QCOMPARE(grid->srcGrid->dataSet(), list);
        QCOMPARE(visibleCaptions(*grid->dxDBGrid), S(k.visibleCaptions).split(u'|'));
        QList<int> rows = shownIDs(*grid);
        // Sorted because the grid's initial row order is not part of what is checked.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (QList<int>{a, b, c}));

        const QList<ty3::GridColumn>& columns = grid->dxDBGrid->model()->columns();
        for (const ty3::GridColumn& col : columns)
            QVERIFY2(col.field.compare(S("Password"), Qt::CaseInsensitive) != 0, k.name);
        // The machines and installations grids are left out of the every-field and Notes checks.
        if (k.kind != ListGridKind::Machines && k.kind != ListGridKind::SoftwareInstalls) {
            // Every field of the list is there, the rest hidden.
            for (const QString& field : list->fieldNames()) {
                if (field.compare(S("Password"), Qt::CaseInsensitive) == 0)
                    continue;
                QVERIFY2(grid->dxDBGrid->model()->columnOf(field) >= 0, qPrintable(field));
            }
            QVERIFY(!grid->dxDBGrid->isColumnVisible(S("Notes")));
            QVERIFY(grid->dxDBGrid->model()->columnOf(S("Notes")) >= 0);
        }

        const QAbstractItemModel* m = grid->dxDBGrid->view()->model();
        if (k.kind == ListGridKind::SoftwareInstalls) {
            // Its columns leave the description out; none of the three names a product.
            grid->dxDBGrid->setGrouping({S("Software")});
            QCOMPARE(m->rowCount(), 1);
            QCOMPARE(m->index(0, 0).data().toString(), S("Software :  (3 Installations)"));
            return;
        }
        grid->dxDBGrid->setGrouping({S("Description")});
        QCOMPARE(m->rowCount(), 2);
        QStringList groups{m->index(0, 0).data().toString(), m->index(1, 0).data().toString()};
        QCOMPARE(groups, (QStringList{S("Description : Alpha (2 %1)").arg(S(k.summaryWord)),
                                      S("Description : Beta (1 %1)").arg(S(k.summaryWord))}));
    }

    void machineColumnsAndFooters_data() { ty3test::addEngineRows(); }
    void machineColumnsAndFooters()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int user = record("CONTACT", "Contacts", S("Jo User"));
        set("Contacts", user, {S("User")}, {true});
        const int org = record("ORGANISATION", "Organisations", S("Acme"));
        set("Organisations", org, {S("SalesVendor")}, {true});
        const int m1 = record("MACHINE", "Machines", S("Reception PC"));
        set("Machines", m1, {S("UserID"), S("VendorID"), S("LocationID"), S("PurchasePrice")},
            {user, org, org, 1000.0});
        const int m2 = record("MACHINE", "Machines", S("Server"));
        set("Machines", m2, {S("PurchasePrice")}, {2001.0});
        // This third machine has no price.
        record("MACHINE", "Machines", S("Old laptop"));
        create();

        TfrmGrid_Machines grid(m_main.get());
        // Listed in the order of the data model's columns, which is the order the loop below
        // collects them.
        const QStringList hidden{S("Make"),
                                 S("Model"),
                                 S("Model Number"),
                                 S("Name"),
                                 S("Serial Number"),
                                 S("Barcode"),
                                 S("Date Acquired"),
                                 S("Purchase Price"),
                                 S("Date Sold"),
                                 S("Sale Price"),
                                 S("Depreciation Method"),
                                 S("Depreciation Rate"),
                                 S("Warranty Expires"),
                                 S("Warranty Details")};
        QStringList hiddenShown;
        for (const ty3::GridColumn& c : grid.dxDBGrid->model()->columns()) {
            if (!grid.dxDBGrid->isColumnVisible(c.field))
                hiddenShown << c.title();
        }
        QCOMPARE(hiddenShown, hidden);
        QCOMPARE(grid.dxDBGrid->footerText(S("ID")), S("(3 records)"));
        // Empty prices are not counted in the average.
        QCOMPARE(grid.dxDBGrid->footerText(S("PurchasePrice")), S("(Avg: $1501)"));
        QVERIFY(m_main->qryMachines->locate(S("ID"), m1));
        const int row = m_main->qryMachines->currentRow();
        const ty3::DataSetModel* model = grid.dxDBGrid->model();
        // Uses the query's current row as the model row, which holds only while the grid is
        // neither sorted nor grouped.
        const auto cell = [&](const char* field) {
            return model->index(row, model->columnOf(S(field))).data().toString();
        };
        QCOMPARE(cell("User"), S("Jo User"));
        QCOMPARE(cell("Vendor"), S("Acme"));
        QCOMPARE(cell("PurchasePrice"), S("$1,000.00"));
    }

    // What the lists show is what users read: a task's priority by its word, the count of one
    // record in the singular, none in use as 0, and column names as words.
    void listsShowWords_data() { ty3test::addEngineRows(); }
    void listsShowWords()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const char* const words[] = {"Urgent", "High", "Normal", "Low", "Lowest"};
        QList<int> tasks;
        // Priority codes 0 to 4 are stored in order, so words[code] is the word expected for the
        // task with that code.
        for (int code = 0; code < 5; ++code) {
            tasks << record("TASK", "Tasks", S("Task %1").arg(code));
            set("Tasks", tasks.last(), {S("Priority")}, {code});
        }
        // A task with no priority at all, expected to show an empty cell.
        const int none = record("TASK", "Tasks", S("No priority"));
        record("MACHINE", "Machines", S("The only machine"));
        const int idle = record("MISCELLANY", "Miscellany", S("Idle cables"));
        set("Miscellany", idle, {S("Total")}, {5});
        const int lent = record("MISCELLANY", "Miscellany", S("Lent cables"));
        set("Miscellany", lent, {S("Total")}, {5});
        // Three of the five lent cables are in use, so the expected values are In Use 3 and
        // Available 5 - 3 = 2. The idle cables have no uses: 0 and 5.
        ty3::sql::exec(m_db,
                       S("INSERT INTO MiscUses (Description, MiscID, UsageCount) VALUES (?, ?, ?)"),
                       {S("Someone"), lent, 3});
        create();

        TfrmGrid_Tasks taskGrid(m_main.get());
        const ty3::DataSetModel* model = taskGrid.dxDBGrid->model();
        // Returns "(no row)" when locate fails, so a missing record shows up in the compared value
        // instead of as a bad index.
        const auto cell = [](const ty3::DataSetModel* m, DataSet* ds, int id, const char* field) {
            if (!ds->locate(S("ID"), id))
                return S("(no row)");
            return m->index(ds->currentRow(), m->columnOf(S(field))).data().toString();
        };
        for (int code = 0; code < 5; ++code)
            QCOMPARE(cell(model, m_main->qryTasks, tasks.at(code), "Priority"), S(words[code]));
        QCOMPARE(cell(model, m_main->qryTasks, none, "Priority"), QString());
        // A hidden column without a caption of its own is named in words.
        QCOMPARE(model->headerData(model->columnOf(S("EstimatedHours")), Qt::Horizontal).toString(),
                 S("Estimated Hours"));

        TfrmGrid_Machines machineGrid(m_main.get());
        // One row gives the singular "record". After a second machine is added and the query
        // refreshed, the footer reads "(2 records)".
        QCOMPARE(machineGrid.dxDBGrid->footerText(S("ID")), S("(1 record)"));
        record("MACHINE", "Machines", S("The second machine"));
        TY3_API_DataRefresh_Refresh(m_main->qryMachines);
        QCOMPARE(machineGrid.dxDBGrid->footerText(S("ID")), S("(2 records)"));

        TfrmGrid_Miscellany stockGrid(m_main.get());
        const ty3::DataSetModel* stock = stockGrid.dxDBGrid->model();
        QCOMPARE(cell(stock, m_main->qryMiscellany, idle, "InUse"), S("0"));
        QCOMPARE(cell(stock, m_main->qryMiscellany, idle, "Available"), S("5"));
        QCOMPARE(cell(stock, m_main->qryMiscellany, lent, "InUse"), S("3"));
        QCOMPARE(cell(stock, m_main->qryMiscellany, lent, "Available"), S("2"));

        TfrmGrid_Software softwareGrid(m_main.get());
        const ty3::DataSetModel* products = softwareGrid.dxDBGrid->model();
        // This hidden column has a caption of its own, which differs from its field name.
        QCOMPARE(products->headerData(products->columnOf(S("ContractExpirey")), Qt::Horizontal)
                     .toString(),
                 S("Contract Expiry"));
    }

    // Pop-up items run the main data module's actions; a double click edits.
    void popupItemsRunTheModulesActions()
    {
        open(S("sqlite"));
        const int host = record("MACHINE", "Machines", S("Host"));
        const int software = record("SOFTWARE", "Software", S("Editor"));
        const int install = record("SOFTWARE_INSTALL", "SoftwareInstalls", S("Editor on Host"));
        set("SoftwareInstalls", install, {S("ContainerID"), S("SoftwareID")}, {host, software});
        create();

        TfrmGrid_Machines machines(m_main.get());
        // The expected order includes the separators, so a misplaced item fails the comparison.
        QCOMPARE(
            menuNames(machines.mnuItem),
            (QStringList{S("mnuNew"), S("mnuEdit"), S("mnuDelete"), S("-"), S("mnuMachine_Attach"),
                         S("mnuServiceMachine"), S("mnuTaskMachine"), S("-"), S("mnuCustomize")}));
        // The four calls below are recorded in order: new machine (ID 0), edit of the current
        // machine, double-click on row 0 (the only machine) and a new task.
        machines.mnuNew->trigger();
        QVERIFY(m_main->qryMachines->locate(S("ID"), host));
        machines.mnuEdit->trigger();
        machines.dxDBGrid->view()->doubleClicked(machines.dxDBGrid->view()->model()->index(0, 1));
        machines.findChild<QAction*>(S("mnuTaskMachine"))->trigger();
        // The opened list is read only after the editors' scheduled deletions have run.
        processDeletes();
        QCOMPARE(int(opened().size()), 4);
        QCOMPARE(opened()[0].word, S("MACHINE"));
        QCOMPARE(opened()[0].editID, 0);
        QCOMPARE(opened()[1].word, S("MACHINE"));
        QCOMPARE(opened()[1].editID, host);
        QCOMPARE(opened()[2].editID, host);
        QCOMPARE(opened()[3].word, S("TASK"));
        // Items follow their action's enabled state.
        m_main->actServiceMachine->setEnabled(false);
        QVERIFY(!machines.findChild<QAction*>(S("mnuServiceMachine"))->isEnabled());

        TfrmGrid_Parts parts(m_main.get());
        QCOMPARE(menuNames(parts.mnuItem),
                 (QStringList{S("mnuNew"), S("mnuEdit"), S("mnuDelete"), S("-"),
                              S("mnuChooseTemplate"), S("mnuPart_Install"), S("mnuServicePart"),
                              S("mnuTaskPart"), S("-"), S("mnuCustomize")}));
        QCOMPARE(parts.mnuChooseTemplate->text(), S("Choose Template..."));
        QVERIFY(parts.mnuChooseTemplate->isEnabled());

        TfrmGrid_Software_Installs installs(m_main.get());
        QCOMPARE(menuNames(installs.mnuItem),
                 (QStringList{S("mnuEdit"), S("GotoMachine1"), S("GotoSoftware1"), S("mnuDelete"),
                              S("-"), S("mnuCustomize")}));
        // Cleared so the three installation calls are counted from index 0.
        opened().clear();
        // These open the installation's machine, its software and the installation itself, each by
        // its own ID.
        installs.GotoMachine1->trigger();
        installs.GotoSoftware1->trigger();
        installs.mnuEdit->trigger();
        processDeletes();
        QCOMPARE(int(opened().size()), 3);
        QCOMPARE(opened()[0].word, S("MACHINE"));
        QCOMPARE(opened()[0].editID, host);
        QCOMPARE(opened()[1].word, S("SOFTWARE"));
        QCOMPARE(opened()[1].editID, software);
        QCOMPARE(opened()[2].word, S("SOFTWARE_INSTALL"));
        QCOMPARE(opened()[2].editID, install);
    }

    // Delete archives the current record through its routine; the list loses the row and shows
    // its neighbour (the next row, or the one before at the end). Declining changes nothing.
    void archiveFromThePopup_data() { membersShowTheirColumns_data(); }
    void archiveFromThePopup()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        TY3_REQUIRE_ENGINE(engine);
        const Kind& k = kKinds[kind];
        open(engine);
        // Four rows, so the test can archive one in the middle and then the last.
        for (const char* d : {"One", "Two", "Three", "Four"})
            record(k.word, k.table, S(d));
        create();

        auto grid = makeGrid(k.kind, m_main.get());
        DataSet* list = listOf(*grid);
        const QList<int> before = shownIDs(*grid);
        QCOMPARE(before.size(), 4);

        // Declined: nothing happens.
        QVERIFY(list->locate(S("ID"), before[1]));
        // Scripts the answer to the next prompt. Cancel must leave the rows and the Archive column
        // as they were.
        m_prompter->answerButton(QMessageBox::Cancel);
        grid->mnuDelete->trigger();
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks()[0].caption, S("Confirm delete"));
        if (k.deleteQuestion)
            QCOMPARE(m_prompter->asks()[0].text, S(k.deleteQuestion));
        QCOMPARE(shownIDs(*grid), before);
        QVERIFY(!fixtures::columnOf(m_db, S(k.table), before[1], S("Archive")).toBool());

        // The second row goes; the third takes its place.
        m_prompter->answerButton(QMessageBox::Ok);
        grid->mnuDelete->trigger();
        // No prompt was raised beyond the one that was answered.
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
        QVERIFY(fixtures::columnOf(m_db, S(k.table), before[1], S("Archive")).toBool());
        QCOMPARE(shownIDs(*grid), (QList<int>{before[0], before[2], before[3]}));
        // The row after the archived one becomes current, and the grid's current row stays in step
        // with the dataset's.
        QCOMPARE(currentID(list), before[2]);
        QCOMPARE(grid->dxDBGrid->currentDataRow(), list->currentRow());

        // At the end of the list, the row before it.
        QVERIFY(list->locate(S("ID"), before[3]));
        m_prompter->answerButton(QMessageBox::Ok);
        grid->mnuDelete->trigger();
        QCOMPARE(shownIDs(*grid), (QList<int>{before[0], before[2]}));
        QCOMPARE(currentID(list), before[2]);
    }

    // A machine goes with its parts and installations; its peripheral stays, on its own.
    void archiveCarriesTheCascade_data() { ty3test::addEngineRows(); }
    // The host carries an attached part, a contained installation and an attached printer. Only
    // the printer must survive archiving.
    void archiveCarriesTheCascade()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int host = record("MACHINE", "Machines", S("Host"));
        const int other = record("MACHINE", "Machines", S("Other"));
        const int part = record("PART", "Parts", S("Card"));
        set("Parts", part, {S("AttachmentID")}, {host});
        const int install = record("SOFTWARE_INSTALL", "SoftwareInstalls", S("Editor"));
        set("SoftwareInstalls", install, {S("ContainerID")}, {host});
        // The machines list holds only rows whose AttachmentID is null (see the statement in
        // headerClickSortsOnTheServer), so the printer starts outside the list.
        const int printer = record("MACHINE", "Machines", S("Printer"));
        set("Machines", printer, {S("AttachmentID")}, {host});
        create();

        TfrmGrid_Machines grid(m_main.get());
        QVERIFY(m_main->qryMachines->locate(S("ID"), host));
        // qryMacParts follows the current machine: one part while the host is current, none after
        // it is archived.
        QCOMPARE(m_main->qryMacParts->recordCount(), 1);
        m_prompter->answerButton(QMessageBox::Ok);
        grid.mnuDelete->trigger();
        QVERIFY(fixtures::columnOf(m_db, S("Machines"), host, S("Archive")).toBool());
        QVERIFY(fixtures::columnOf(m_db, S("Parts"), part, S("Archive")).toBool());
        QVERIFY(fixtures::columnOf(m_db, S("SoftwareInstalls"), install, S("Archive")).toBool());
        QVERIFY(!fixtures::columnOf(m_db, S("Machines"), printer, S("Archive")).toBool());
        // The freed peripheral joins the list.
        QList<int> shown = shownIDs(grid);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, (QList<int>{other, printer}));
        QVERIFY(currentID(m_main->qryMachines) != host);
        QCOMPARE(m_main->qryMacParts->recordCount(), 0);
        // The journal took the retirement (its flag is on in a new database).
        QCOMPARE(ty3::sql::scalar(m_db, S("SELECT COUNT(*) FROM Journal WHERE ItemID=?"), {host})
                     .toInt(),
                 1);
    }

    // A click shows the record in the explorer tree; an empty list leaves the tree alone.
    void clickFollowsInTheExplorer_data() { ty3test::addEngineRows(); }
    void clickFollowsInTheExplorer()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int a = record("MACHINE", "Machines", S("Alpha"));
        const int b = record("MACHINE", "Machines", S("Beta"));
        const int org = record("ORGANISATION", "Organisations", S("Acme"));
        const int person = record("CONTACT", "Contacts", S("Zed"));
        create();

        TfrmGrid_Machines grid(m_main.get());
        // Shown and exposed, so the view has geometry for a real mouse click.
        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        DataSet* explorer = m_explorer->qryMachineExplorer;
        // The explorer starts on a, so landing on b proves the click moved it.
        QVERIFY(explorer->locate(S("ID"), a));
        QTreeView* view = grid.dxDBGrid->view();
        const int row = shownIDs(grid).indexOf(b);
        const QRect rect = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(currentID(m_main->qryMachines), b);
        QCOMPARE(currentID(explorer), b);

        // Networks: none, so a click changes nothing in the network tree.
        TfrmGrid_Networks networks(m_main.get());
        networks.resize(500, 200);
        networks.show();
        QVERIFY(QTest::qWaitForWindowExposed(&networks));
        const int was = m_explorer->qryNetworkExplorer->currentRow();
        // The networks list is empty, so this point hits no row. dxDBGridClick is then called
        // directly to run the handler with no current record.
        QTest::mouseClick(networks.dxDBGrid->view()->viewport(), Qt::LeftButton, {},
                          QPoint(20, 10));
        networks.dxDBGridClick();
        QCOMPARE(m_explorer->qryNetworkExplorer->currentRow(), was);
        // Organisations locate in the contact tree.
        TfrmGrid_Organisations organisations(m_main.get());
        // The contact tree starts on the person. A click on the organisations grid moves it to the
        // only organisation.
        QVERIFY(m_explorer->qryContactExplorer->locate(S("ID"), person));
        organisations.dxDBGridClick();
        QCOMPARE(currentID(m_explorer->qryContactExplorer), org);
    }

    // A header click re-queries the list on the server in the column's order: descending first,
    // then ascending, empty values first going up, without regard to case; the selected record
    // stays selected.
    void headerClickSortsOnTheServer_data() { ty3test::addEngineRows(); }
    void headerClickSortsOnTheServer()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Upper case sorts with lower case, not before it.
        const int beta = record("MACHINE", "Machines", S("Beta"));
        const int alpha = record("MACHINE", "Machines", S("alpha"));
        const int gamma = record("MACHINE", "Machines", S("gamma"));
        const int none = record("MACHINE", "Machines", S("x"));
        set("Machines", none, {S("Description")}, {QVariant(QMetaType::fromType<QString>())});
        create();

        TfrmGrid_Machines grid(m_main.get());
        grid.resize(800, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QVERIFY(m_main->qryMachines->locate(S("ID"), beta));
        const QString f = SQL_FALSE();
        // The list's base statement. Each sort appends its order clause to it, so the comparisons
        // check the full SQL.
        const QString statement = S(" Select * From Machines  Where  Archive = ") + f +
                                  S(" AND  Template = ") + f + S(" AND  AttachmentID Is Null ");

        // A real click on the header of Description (the sixth field of the table).
        QHeaderView* header = grid.dxDBGrid->view()->header();
        const int column = grid.dxDBGrid->model()->columnOf(S("Description"));
        // Clicks five pixels inside the Description section, vertically centred.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        // First click: descending, nulls last. Case is ignored, so "Beta" falls between "gamma"
        // and "alpha".
        QCOMPARE(m_main->qryMachines->sql(), statement + S(" order by 6\ndesc NULLS LAST"));
        QCOMPARE(shownIDs(grid), (QList<int>{gamma, beta, alpha, none}));
        QCOMPARE(grid.dxDBGrid->sortState(column), ty3::GridView::SortState::Descending);
        // The selected record stays selected across the re-query, and the grid's current row still
        // matches the dataset's.
        QCOMPARE(currentID(m_main->qryMachines), beta);
        QCOMPARE(grid.dxDBGrid->currentDataRow(), m_main->qryMachines->currentRow());

        grid.dxDBGrid->clickHeader(column);
        // Second click: ascending with NULLS FIRST, so the null description leads.
        QCOMPARE(m_main->qryMachines->sql(), statement + S(" order by 6 NULLS FIRST"));
        QCOMPARE(shownIDs(grid), (QList<int>{none, alpha, beta, gamma}));
        QCOMPARE(grid.dxDBGrid->sortState(column), ty3::GridView::SortState::Ascending);
        QCOMPARE(currentID(m_main->qryMachines), beta);

        // The order holds across a refresh, and the list still takes edits (its table is known).
        dmRefresh->tmRefreshTimer();
        QCOMPARE(shownIDs(grid), (QList<int>{none, alpha, beta, gamma}));
        m_main->qryMachines->setValue(S("Name"), S("PC-1"));
        m_main->qryMachines->post();
        QCOMPARE(fixtures::columnOf(m_db, S("Machines"), beta, S("Name")).toString(), S("PC-1"));

        // Another column: its own sort starts descending again, the first loses its state.
        const int id = grid.dxDBGrid->model()->columnOf(S("ID"));
        // ID descending gives none, gamma, alpha, beta (the reverse of creation). Description
        // loses its sort state.
        grid.dxDBGrid->clickHeader(id);
        QCOMPARE(m_main->qryMachines->sql(), statement + S(" order by 1\ndesc NULLS LAST"));
        QCOMPARE(shownIDs(grid), (QList<int>{none, gamma, alpha, beta}));
        QCOMPARE(grid.dxDBGrid->sortState(column), ty3::GridView::SortState::None);

        // While rows are grouped a header click changes nothing.
        grid.dxDBGrid->setGrouping({S("Type")});
        const QString grouped = m_main->qryMachines->sql();
        grid.dxDBGrid->clickHeader(column);
        QCOMPARE(m_main->qryMachines->sql(), grouped);
        QVERIFY(m_prompter->asks().isEmpty());
    }

    // A sort the server refuses is shown in the standard error box; the column keeps its state
    // and the next click, once the server answers again, sorts.
    void failedSortIsShown_data() { ty3test::addEngineRows(); }
    void failedSortIsShown()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int a = record("MACHINE", "Machines", S("a"));
        const int b = record("MACHINE", "Machines", S("b"));
        create();
        TfrmGrid_Machines grid(m_main.get());
        const int column = grid.dxDBGrid->model()->columnOf(S("Description"));
        // With the table renamed, the sort's re-query fails. That drives the error path.
        ty3::sql::exec(m_db, S("ALTER TABLE Machines RENAME TO Machines_away"));
        // Emits the header's signal directly instead of simulating a mouse click.
        emit grid.dxDBGrid->view()->header()->sectionClicked(column);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks()[0].icon, ty3::Prompter::Icon::Critical);
        QVERIFY(!m_main->qryMachines->isOpen());
        QCOMPARE(grid.dxDBGrid->sortState(column), ty3::GridView::SortState::None);
        // The error path leaves no override cursor behind.
        QVERIFY(!QApplication::overrideCursor());

        // With the table back, the same column's next click starts descending again.
        ty3::sql::exec(m_db, S("ALTER TABLE Machines_away RENAME TO Machines"));
        emit grid.dxDBGrid->view()->header()->sectionClicked(column);
        QCOMPARE(shownIDs(grid), (QList<int>{b, a}));
        QCOMPARE(grid.dxDBGrid->sortState(column), ty3::GridView::SortState::Descending);
    }

    // Columns that are looked up, worked out per row or long text cannot be sorted on the
    // server: the user is told, the list stays as it was.
    void unsortableColumnsAreRefused_data()
    {
        // The cases are a lookup, a lookup whose caption differs from its field, a calculated
        // column and a memo. The message must use the caption, as the second case checks.
        ty3test::addEngineColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), "lookup")
                << int(ListGridKind::Machines) << S("User") << S("User");
            ty3test::newEngineRow(S(engine), "lookup with caption")
                << int(ListGridKind::Individuals) << S("Organisation") << S("Organization");
            ty3test::newEngineRow(S(engine), "calculated")
                << int(ListGridKind::Miscellany) << S("Available") << S("Available");
            ty3test::newEngineRow(S(engine), "memo")
                << int(ListGridKind::Networks) << S("Notes") << S("Notes");
        }
    }
    void unsortableColumnsAreRefused()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, caption);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        create();
        auto grid = makeGrid(ListGridKind(kind), m_main.get());
        DataSet* list = listOf(*grid);
        const QString sql = list->sql();
        const int column = grid->dxDBGrid->model()->columnOf(field);
        QVERIFY(column >= 0);
        grid->dxDBGrid->clickHeader(column);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks()[0].text,
                 S("Sorry, you cannot sort by the ") + caption +
                     S(" Column. Try grouping by this column instead. "));
        // The SQL is unchanged and the column has no sort state.
        QCOMPARE(list->sql(), sql);
        QCOMPARE(grid->dxDBGrid->sortState(column), ty3::GridView::SortState::None);
    }

    // The activity lists sort within the filter the main window set.
    void sortKeepsTheActivityFilters_data() { ty3test::addEngineRows(); }
    void sortKeepsTheActivityFilters()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // Four tasks: no activation date, started two days ago, starting in five days, and closed.
        // Each activity view holds a different subset of them.
        const int open = record("TASK", "Tasks", S("a open"));
        const int started = record("TASK", "Tasks", S("b started"));
        set("Tasks", started, {S("ActivationDate")}, {date(-2)});
        const int later = record("TASK", "Tasks", S("c later"));
        set("Tasks", later, {S("ActivationDate")}, {date(5)});
        const int done = record("TASK", "Tasks", S("d done"));
        set("Tasks", done, {S("Closed")}, {true});
        const int logOpen = record("SERVICE", "Service", S("a log"));
        const int logClosed = record("SERVICE", "Service", S("b log"));
        set("Service", logClosed, {S("Closed")}, {true});
        create();

        TfrmGrid_Tasks tasks(m_main.get());
        const int description = tasks.dxDBGrid->model()->columnOf(S("Description"));
        struct Case {
            TActivityViewType type;
            QList<int> descending;
        };
        // Expected rows in descending description order. Active holds started and open; Incomplete
        // adds the later one; All adds the closed one.
        const Case cases[] = {{avtActive, {started, open}},
                              {avtIncomplete, {later, started, open}},
                              {avtAll, {done, later, started, open}}};
        for (const Case& c : cases) {
            m_main->TaskViewType = c.type;
            // Clears the previous sort, so each click starts again at descending.
            tasks.RemoveSorting();
            tasks.dxDBGrid->clickHeader(description);
            QCOMPARE(m_main->qryTasks->sql(),
                     TfrmListGrid::TaskStatement(c.type) + S(" order by 6\ndesc NULLS LAST"));
            QCOMPARE(shownIDs(tasks), c.descending);
        }
        // Only the active statement is checked for SQL_DATE().
        QVERIFY(TfrmListGrid::TaskStatement(avtActive).contains(SQL_DATE()));

        TfrmGrid_Servicing service(m_main.get());
        m_main->ServiceViewType = avtIncomplete;
        service.dxDBGrid->clickHeader(service.dxDBGrid->model()->columnOf(S("Description")));
        // The service list keeps its Closed filter under the sort, so only the open log shows.
        QCOMPARE(m_main->qryService->sql(), S("Select * from Service Where Archive = ") +
                                                SQL_FALSE() + S(" and Closed=") + SQL_FALSE() +
                                                S(" order by 6\ndesc NULLS LAST"));
        QCOMPARE(shownIDs(service), QList<int>{logOpen});
        m_main->ServiceViewType = avtAll;
        // Sorting again under avtAll shows both logs in descending order.
        service.RemoveSorting();
        service.dxDBGrid->clickHeader(service.dxDBGrid->model()->columnOf(S("Description")));
        QCOMPARE(shownIDs(service), (QList<int>{logClosed, logOpen}));
    }

    // The installations grid holds every row and sorts them itself.
    void installationsSortThemselves()
    {
        open(S("sqlite"));
        const int software = record("SOFTWARE", "Software", S("Editor"));
        QList<int> installs;
        // The hosts are named out of creation order, so sorting by machine name reorders the
        // installations.
        for (const char* machine : {"b host", "c host", "a host"}) {
            const int host = record("MACHINE", "Machines", S(machine));
            const int install = record("SOFTWARE_INSTALL", "SoftwareInstalls", S("i"));
            set("SoftwareInstalls", install, {S("ContainerID"), S("SoftwareID")}, {host, software});
            installs << install;
        }
        create();
        TfrmGrid_Software_Installs grid(m_main.get());
        const QString sql = m_main->qrySoftInstalls->sql();
        const int machine = grid.dxDBGrid->model()->columnOf(S("Machine"));
        // First click descending: c host (installs[1]), b host (installs[0]), a host
        // (installs[2]). The second click reverses this. The query SQL never changes and nothing
        // is asked.
        grid.dxDBGrid->clickHeader(machine);
        QCOMPARE(shownIDs(grid), (QList<int>{installs[1], installs[0], installs[2]}));
        grid.dxDBGrid->clickHeader(machine);
        QCOMPARE(shownIDs(grid), (QList<int>{installs[2], installs[0], installs[1]}));
        QCOMPARE(m_main->qrySoftInstalls->sql(), sql);
        QVERIFY(m_prompter->asks().isEmpty());
    }

    // The layout is kept under "\Grids\<Name>" and comes back with the next grid.
    void layoutIsKeptPerGrid()
    {
        open(S("sqlite"));
        create();
        {
            // The grid is scoped to this block. Its layout is checked in settings only after it is
            // destroyed.
            TfrmGrid_Machines grid(m_main.get());
            QCOMPARE(grid.dxDBGrid->settingsKey(),
                     S("\\Software\\Corvane\\Tessaly 3\\Grids\\Machines"));
            // Changes the saved visibility of two columns: Type is hidden, SerialNumber shown.
            grid.dxDBGrid->setColumnVisible(S("Type"), false);
            grid.dxDBGrid->setColumnVisible(S("SerialNumber"), true);
        }
        // The saved visibility is read back under the same key the grid reported.
        const ty3::Settings saved(S("\\Software\\Corvane\\Tessaly 3\\Grids\\Machines"));
        QVERIFY(!saved.readBool(S("Type.Visible"), true));
        TfrmGrid_Machines again(m_main.get());
        QVERIFY(!again.dxDBGrid->isColumnVisible(S("Type")));
        QVERIFY(again.dxDBGrid->isColumnVisible(S("SerialNumber")));
        // Other grids keep theirs apart.
        TfrmGrid_Software_Installs installs(m_main.get());
        QCOMPARE(installs.dxDBGrid->settingsKey(),
                 S("\\Software\\Corvane\\Tessaly 3\\Grids\\Software Installs"));
        TfrmGrid_Parts parts(m_main.get());
        // The parts grid has its own key, so its Type column keeps its default visibility.
        QVERIFY(parts.dxDBGrid->isColumnVisible(S("Type")));
    }

    // The registration sets each area's grid and keeps what the area had; the main window may
    // hand the grid its list again.
    void registrationSetsTheAreaGrids()
    {
        open(S("sqlite"));
        const int host = record("MACHINE", "Machines", S("Host"));
        create();
        ty3::AreaForms machinesArea;
        // A pane factory registered before the grids. Only its presence is checked afterwards,
        // which shows the registration kept it.
        machinesArea.pane = [] { return static_cast<TfrmMenu*>(nullptr); };
        ty3::registerArea(S("Machines"), machinesArea);
        TY3_RegisterListGrids(m_main.get());

        // The area names are the registry's keys and are used exactly as written.
        const QList<std::pair<const char*, const char*>> expected{
            {"Networks", "TfrmGrid_Networks"},
            {"Machines", "TfrmGrid_Machines"},
            {"Parts", "TfrmGrid_Parts"},
            {"Software_Products", "TfrmGrid_Software"},
            {"Software_Installations", "TfrmGrid_Software_Installs"},
            {"Miscellany", "TfrmGrid_Miscellany"},
            {"Organizations", "TfrmGrid_Organisations"},
            {"Individuals", "TfrmGrid_Individuals"},
            {"Tasks", "TfrmGrid_Tasks"},
            {"Servicing", "TfrmGrid_Servicing"},
            {"Journal", "TfrmGrid_Journal"}};
        for (const auto& [area, className] : expected) {
            const ty3::AreaForms forms = ty3::areaForms(S(area));
            QVERIFY2(forms.grid, area);
            std::unique_ptr<TfrmGrid> grid(forms.grid());
            QCOMPARE(grid->metaObject()->className(), className);
        }
        QVERIFY(ty3::areaForms(S("Machines")).pane);

        std::unique_ptr<TfrmGrid> grid(ty3::areaForms(S("Machines")).grid());
        // The main window can hand a grid its list again. The grid then shows the query behind the
        // source.
        grid->SetDataSource(m_main->srcMachines);
        QCOMPARE(grid->srcGrid->dataSet(), m_main->qryMachines);
        QCOMPARE(shownIDs(static_cast<TfrmListGrid&>(*grid)), QList<int>{host});
        // The registries are cleared, then the recording editors are registered again so later
        // tests still open no real editor.
        ty3::clearFormRegistries();
        for (const QString& word : kWords)
            ty3::registerEditor(word, [word] { return new RecordingEditor(word); });
    }

    // A longer list: every row is there, the footer counts them and a header click orders all.
    void longListShowsAndSorts_data() { ty3test::addEngineRows(); }
    void longListShowsAndSorts()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int count = 2000;
        {
            // All 2000 inserts run in one transaction, with the two statements prepared once and
            // reused.
            ty3::Transaction tx(m_db);
            QSqlQuery item(m_db);
            item.prepare(S("INSERT INTO Items (ItemType) VALUES ('MACHINE') RETURNING ID"));
            QSqlQuery machine(m_db);
            machine.prepare(S("INSERT INTO Machines (ID, Description) VALUES (?, ?)"));
            for (int i = 0; i < count; ++i) {
                QVERIFY(item.exec() && item.next());
                machine.addBindValue(item.value(0).toInt());
                // finish() releases the RETURNING result before the item statement runs again.
                item.finish();
                // Zero-padded to four digits ("Machine 0000" to "Machine 1999"), so text order
                // matches number order.
                machine.addBindValue(S("Machine %1").arg(i, 4, 10, QLatin1Char('0')));
                QVERIFY(machine.exec());
            }
            tx.commit();
        }
        create();
        TfrmGrid_Machines grid(m_main.get());
        grid.resize(800, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.dxDBGrid->view()->model()->rowCount(), count);
        QCOMPARE(grid.dxDBGrid->footerText(S("ID")), S("(%1 records)").arg(count));
        // One click sorts descending, so "Machine 1999" comes first and "Machine 0000" last.
        grid.dxDBGrid->clickHeader(grid.dxDBGrid->model()->columnOf(S("Description")));
        const QAbstractItemModel* m = grid.dxDBGrid->view()->model();
        const int d = grid.dxDBGrid->model()->columnOf(S("Description"));
        QCOMPARE(m->index(0, d).data().toString(), S("Machine 1999"));
        QCOMPARE(m->index(count - 1, d).data().toString(), S("Machine 0000"));
    }

#ifdef TY3_SCREENSHOTS
    // A picture of the machines grid with some rows, for a person to look at.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        const int org = record("ORGANISATION", "Organisations", S("Northwind Supplies"));
        set("Organisations", org, {S("SalesVendor")}, {true});
        const int site = record("ORGANISATION", "Organisations", S("Head Office"));
        const char* users[] = {"Ann Baker", "Carl Diaz", "Eve Fischer"};
        QList<int> userIDs;
        for (const char* u : users) {
            const int id = record("CONTACT", "Contacts", S(u));
            set("Contacts", id, {S("User")}, {true});
            userIDs << id;
        }
        const char* types[] = {"Desktop", "Laptop", "Server", "Printer"};
        // Types cycle every four rows and users every three. Prices run 850, 975, 1100 and on up
        // to 2475 for the fourteenth machine.
        for (int i = 0; i < 14; ++i) {
            const int id = record("MACHINE", "Machines", S("Workstation %1").arg(i + 1));
            set("Machines", id,
                {S("Type"), S("UserID"), S("VendorID"), S("LocationID"), S("PurchasePrice")},
                {S(types[i % 4]), userIDs[i % 3], org, site, 850.0 + 125 * i});
        }
        create();
        TfrmGrid_Machines grid(m_main.get());
        grid.resize(820, 420);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.dxDBGrid->clickHeader(grid.dxDBGrid->model()->columnOf(S("Description")));
        QCoreApplication::processEvents();
        QVERIFY(grid.grab().save(QDir(dir).filePath(S("i9grids-machines.png"))));
        // The same list grouped by type, with the counts of the groups.
        grid.dxDBGrid->setGrouping({S("Type")});
        QCoreApplication::processEvents();
        QVERIFY(grid.grab().save(QDir(dir).filePath(S("i9grids-machines-grouped.png"))));
    }
#endif
};

TY3_TEST_MAIN(TestListGrids)
#include "tst_listgrids.moc"
