// A machine's Components, Peripherals and Networks lists and a product's Media on both engines:
// their rows are edited
// in place (the row's own fields; looked-up columns stay read-only), the edit is written when
// posted, a double-click still opens the row's editor, and each list's tool-bar layout is kept
// under its own key below "\Software\Corvane\Tessaly 3\Details".

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Machines_Networks.h"
#include "common/details/Details_Machines_Parts.h"
#include "common/details/Details_Machines_Peripherals.h"
#include "common/details/Details_Software_Media.h"
#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/ToolBarLayout.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using fixtures::S;

namespace {

enum class Kind { Components, Peripherals, Networks, Media };

struct SubGrid {
    const char* caption; // the tab, and the tool bar's key
    const char* masterTable;
    const char* masterType;
    const char* table;
    const char* itemType;
    const char* masterField; // the child's reference to its machine
    const char* lookedUp;    // a column looked up in another list: never edited here
    const char* kept;        // a column the row works out itself: never edited here
    const char* edited;      // the column the test edits
    bool barShown;
};

const SubGrid& subGrid(Kind kind)
{
    static const SubGrid grids[] = {
        {"Components", "Machines", "MACHINE", "Parts", "PART", "AttachmentID", "", "",
         "Description", true},
        {"Peripherals", "Machines", "MACHINE", "Machines", "MACHINE", "AttachmentID", "Vendor", "",
         "Description", true},
        // An installation is named after its network when its row is posted.
        {"Networks", "Machines", "MACHINE", "NetworkInstalls", "NETWORK_INSTALL", "MachineID",
         "Network", "Description", "DateInstalled", true},
        {"Media", "Software", "SOFTWARE", "Media", "MEDIUM", "SoftwareID", "Location", "",
         "SerialNumber", true},
    };
    return grids[int(kind)];
}

TfrmMachineSubGrid* makeSubGrid(Kind kind)
{
    switch (kind) {
    case Kind::Components:
        return new TfrmDetails_Machines_Parts;
    case Kind::Peripherals:
        return new TfrmDetails_Machines_Peripherals;
    case Kind::Networks:
        return new TfrmDetails_Machines_Networks;
    case Kind::Media:
        break;
    }
    return new TfrmDetails_Software_Media;
}

void clearSettings()
{
    ty3::Settings reg;
    for (const QString& key : reg.subKeys())
        reg.deleteKey(key);
    reg.sync();
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestSubGridEditing : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    // The machine list and the rows of one of its tabs, as the machine pane has them.
    std::unique_ptr<QObject> m_owner;
    ty3::DataSet* m_machines = nullptr;
    ty3::DataSet* m_children = nullptr;
    int m_machine = 0;
    int m_child = 0;

    void open(const QString& engine, Kind kind)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        startWindows();
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        const SubGrid& g = subGrid(kind);
        m_machine = fixtures::makeRecord(m_db, S(g.masterType), S(g.masterTable), S("Desk 7"));
        m_child = fixtures::makeRecord(m_db, S(g.itemType), S(g.table), S("Old name"));
        fixtures::setColumns(m_db, S(g.table), m_child, {S(g.masterField)}, {m_machine});

        m_owner = std::make_unique<QObject>();
        m_machines = new ty3::DataSet(S("qryMachines"), m_owner.get());
        m_machines->setSql(kind == Kind::Media
                               ? S("Select * From Software")
                               : S("Select * From Machines Where AttachmentID Is Null"));
        auto* source = new ty3::DataSource(S("srcMachines"), m_machines, m_owner.get());
        m_children = new ty3::DataSet(S("qryChildren"), m_owner.get());
        m_children->setSql(
            S("Select * From %1 Where %2=:ID Order By Description").arg(g.table, g.masterField));
        m_children->setMasterSource(source);
        m_machines->open();
        m_children->open();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init() { clearSettings(); }

    void cleanup()
    {
        finishWindows();
        m_owner.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
        ty3::clearFormRegistries();
    }

    void rowsAreEditedInPlace_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<Kind>("kind");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const Kind kind :
                 {Kind::Components, Kind::Peripherals, Kind::Networks, Kind::Media}) {
                QTest::addRow("%s, %s", engine, subGrid(kind).caption) << S(engine) << kind;
            }
        }
    }

    void rowsAreEditedInPlace()
    {
        QFETCH(QString, engine);
        QFETCH(Kind, kind);
        TY3_REQUIRE_ENGINE(engine);
        open(engine, kind);
        const SubGrid& g = subGrid(kind);
        int opened = 0;
        ty3::registerEditor(S(g.itemType), [&opened]() -> TfrmDlgMenu* {
            ++opened;
            return nullptr;
        });
        std::unique_ptr<TfrmMachineSubGrid> tab(makeSubGrid(kind));
        tab->SetDataSource(m_children);
        tab->resize(700, 400);
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        ty3::EditGrid* grid = tab->dxDBGrid;
        QVERIFY(grid->isEditable());

        // The row's own field takes an edit; a looked-up column does not, nor one the row works
        // out itself.
        const QModelIndex cell = grid->currentCell(S(g.edited));
        QVERIFY(cell.isValid());
        QVERIFY(grid->model()->flags(cell) & Qt::ItemIsEditable);
        for (const char* fixed : {g.lookedUp, g.kept}) {
            if (!*fixed)
                continue;
            const QModelIndex shown = grid->currentCell(S(fixed));
            QVERIFY(shown.isValid());
            QVERIFY(!(grid->model()->flags(shown) & Qt::ItemIsEditable));
        }
        QVERIFY(!tab->dxBarDBNavPost->isEnabled());

        grid->setCurrentIndex(cell);
        QVariant wanted;
        if (kind == Kind::Networks) {
            wanted = QDateTime(QDate(2024, 5, 6), QTime(0, 0));
            QVERIFY(grid->model()->setData(cell, wanted));
        } else {
            // Typing over the cell, as F2 or a key starts it.
            wanted = S("New name");
            grid->edit(cell);
            auto* editor = grid->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->selectAll();
            editor->insert(wanted.toString());
            grid->itemDelegateForIndex(cell)->setModelData(editor, grid->model(), cell);
        }
        QVERIFY(m_children->isEditing());
        QVERIFY(tab->dxBarDBNavPost->isEnabled());
        tab->dxBarDBNavPost->trigger();
        QVERIFY(!m_children->isEditing());
        const QVariant stored = fixtures::columnOf(m_db, S(g.table), m_child, S(g.edited));
        if (kind == Kind::Networks)
            QCOMPARE(ty3::dateTimeFromDb(stored), wanted.toDateTime());
        else
            QCOMPARE(stored.toString(), wanted.toString());

        // Cancel puts the row back as it was.
        const QVariant before = m_children->value(S(g.edited));
        QVERIFY(grid->model()->setData(grid->currentCell(S(g.edited)),
                                       kind == Kind::Networks
                                           ? QVariant(QDateTime(QDate(1999, 1, 1), QTime(0, 0)))
                                           : QVariant(S("Typo"))));
        tab->dxBarDBNavCancel->trigger();
        QCOMPARE(m_children->value(S(g.edited)), before);

        // A double-click opens the row in its editor rather than editing the cell.
        QVERIFY(!(grid->editTriggers() & QAbstractItemView::DoubleClicked));
        emit grid->rowDoubleClicked(0);
        QCOMPARE(opened, 1);
        QVERIFY2(m_prompter->unexpected().isEmpty(), qPrintable(m_prompter->describe()));
    }

    // A date cell typed into and left with Enter: a two-digit year takes the import's century
    // and the time of day the cell held stays; a text that is no date is not stored as the date
    // the cell held before, and the user is told which column.
    void dateCellTyped_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("stored");
        QTest::addColumn<QString>("message");
        const QDateTime held(QDate(2020, 5, 5), QTime(9, 30));
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s, two-digit year", engine)
                << S(engine) << S("6/5/24") << QDateTime(QDate(2024, 6, 5), QTime(9, 30))
                << QString();
            QTest::addRow("%s, emptied", engine)
                << S(engine) << QString() << QDateTime() << QString();
            QTest::addRow("%s, no such day", engine)
                << S(engine) << S("2/31/2024") << held
                << S("Date Installed: '2/31/2024' is not a date");
        }
    }
    void dateCellTyped()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QDateTime, stored);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine, Kind::Networks);
        fixtures::setColumns(
            m_db, S("NetworkInstalls"), m_child, {S("DateInstalled")},
            {TY3_Dialect().dateTimeValue(QDateTime(QDate(2020, 5, 5), QTime(9, 30)))});
        m_children->refresh();
        std::unique_ptr<TfrmMachineSubGrid> tab(makeSubGrid(Kind::Networks));
        tab->SetDataSource(m_children);
        tab->resize(700, 400);
        tab->show();
        QApplication::setActiveWindow(tab.get());
        QVERIFY(QTest::qWaitForWindowActive(tab.get()));
        ty3::EditGrid* grid = tab->dxDBGrid;
        const QModelIndex cell = grid->currentCell(S("DateInstalled"));
        QVERIFY(cell.isValid());
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* box = grid->findChild<ty3::DateBox*>();
        QVERIFY(box);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        // The view ends the edit from its event queue; a message follows from there.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        if (!message.isEmpty()) {
            QCOMPARE(m_prompter->asks().size(), 1);
            QCOMPARE(m_prompter->asks().first().text, message);
            QVERIFY(!m_children->isModified());
        } else {
            QVERIFY(m_prompter->asks().isEmpty());
            QVERIFY(m_children->isEditing());
            tab->dxBarDBNavPost->trigger();
        }
        QVERIFY(!m_children->isModified());
        const QVariant now =
            fixtures::columnOf(m_db, S("NetworkInstalls"), m_child, S("DateInstalled"));
        if (stored.isValid())
            QCOMPARE(ty3::dateTimeFromDb(now), stored);
        else
            QVERIFY(now.isNull());
    }

    // A number cell typed into and left with Enter: what is typed is what the column holds, to
    // its last decimal (not rounded to two, no key dropped); a text that is no number of the
    // column is not stored as another, and the user is told which column.
    void numberCellTyped_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // money with four decimals, numbers as typed
        QTest::addColumn<QString>("message");
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s, price to the ten-thousandth", engine)
                << S(engine) << S("PurchasePrice") << S("1234.5678") << S("1234.5678") << QString();
            QTest::addRow("%s, price as shown", engine)
                << S(engine) << S("PurchasePrice") << S("$1,234.50") << S("1234.5000") << QString();
            QTest::addRow("%s, price emptied", engine)
                << S(engine) << S("PurchasePrice") << QString() << S("NULL") << QString();
            QTest::addRow("%s, rate with three decimals", engine)
                << S(engine) << S("DepreciationRate") << S("12.125") << S("12.125") << QString();
            QTest::addRow("%s, price with a letter", engine)
                << S(engine) << S("PurchasePrice") << S("12O") << S("7.0000")
                << S("Purchase Price: '12O' is not a number");
            QTest::addRow("%s, price too large", engine)
                << S(engine) << S("PurchasePrice") << S("1000000000000000") << S("7.0000")
                << S("Purchase Price: '1000000000000000' is too large (at most "
                     "922,337,203,685,477)");
            QTest::addRow("%s, rate with two points", engine)
                << S(engine) << S("DepreciationRate") << S("12.5.1") << S("7")
                << S("Depreciation Rate: '12.5.1' is not a number");
            QTest::addRow("%s, rate past the whole value", engine)
                << S(engine) << S("DepreciationRate") << S("150") << S("7")
                << S("Depreciation Rate: '150' is too large (at most 100)");
        }
    }
    void numberCellTyped()
    {
        QFETCH(QString, engine);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine, Kind::Components);
        fixtures::setColumns(m_db, S("Parts"), m_child, {column}, {7});
        m_children->refresh();
        std::unique_ptr<TfrmMachineSubGrid> tab(makeSubGrid(Kind::Components));
        tab->SetDataSource(m_children);
        tab->resize(700, 400);
        tab->show();
        QApplication::setActiveWindow(tab.get());
        QVERIFY(QTest::qWaitForWindowActive(tab.get()));
        ty3::EditGrid* grid = tab->dxDBGrid;
        const QModelIndex cell = grid->currentCell(column);
        QVERIFY(cell.isValid());
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(box);
        QCOMPARE(box->text(), S("7"));
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), typed);
        QTest::keyClick(box, Qt::Key_Return);
        // The view ends the edit from its event queue; a message follows from there.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        if (!message.isEmpty()) {
            QCOMPARE(m_prompter->asks().size(), 1);
            QCOMPARE(m_prompter->asks().first().text, message);
            QVERIFY(!m_children->isModified());
        } else {
            QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
            QVERIFY(m_children->isEditing());
            tab->dxBarDBNavPost->trigger();
        }
        QVERIFY(!m_children->isModified());
        const QVariant now = fixtures::columnOf(m_db, S("Parts"), m_child, column);
        QString text = S("NULL");
        if (!now.isNull()) {
            if (column == QLatin1String("PurchasePrice")) {
                const auto m = ty3::Money::fromVariant(now);
                QVERIFY(m);
                text = m->toString();
            } else {
                text = QString::number(now.toDouble(), 'g', 15);
            }
        }
        QCOMPARE(text, stored);
    }

    // Where the rows' kind has no editor, New and Edit are not offered, and a double-click
    // says that the row cannot be opened rather than doing nothing.
    void noEditorSaysSo_data()
    {
        QTest::addColumn<Kind>("kind");
        for (const Kind kind : {Kind::Components, Kind::Peripherals, Kind::Networks})
            QTest::newRow(subGrid(kind).caption) << kind;
    }
    void noEditorSaysSo()
    {
        QFETCH(Kind, kind);
        open(S("sqlite"), kind);
        std::unique_ptr<TfrmMachineSubGrid> tab(makeSubGrid(kind));
        tab->SetDataSource(m_children);
        QVERIFY(!tab->actNew->isEnabled());
        QVERIFY(!tab->actEdit->isEnabled());
        QVERIFY(tab->actDelete->isEnabled());
        emit tab->dxDBGrid->rowDoubleClicked(0);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().at(0).text, S("Tessaly cannot open this kind of item yet."));
        QCOMPARE(m_prompter->asks().at(0).caption, S("Open Error"));
    }

    void toolBarLayoutIsKept_data()
    {
        QTest::addColumn<Kind>("kind");
        for (const Kind kind : {Kind::Components, Kind::Peripherals, Kind::Networks})
            QTest::newRow(subGrid(kind).caption) << kind;
    }

    void toolBarLayoutIsKept()
    {
        QFETCH(Kind, kind);
        ty3test::freshDatabase(ty3::Engine::Sqlite);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        const SubGrid& g = subGrid(kind);
        const QString key = S("\\Software\\Corvane\\Tessaly 3\\Details\\") + S(g.caption);
        {
            std::unique_ptr<TfrmMachineSubGrid> tab(makeSubGrid(kind));
            ty3::ToolBarLayout* layout = tab->toolBarLayout();
            QVERIFY(layout);
            QCOMPARE(layout->settingsKey(), key);
            QCOMPARE(!tab->dxBarMan_Main->isHidden(), g.barShown);
            // The first showing leaves the layout where it is kept.
            QCOMPARE(ty3::Settings(key).readBool(S("Visible"), !g.barShown), g.barShown);
            QVERIFY(layout->buttons().contains(S("dxBarDBNavRefresh")));
            QVERIFY(tab->dxBarMan_Main->actions().contains(tab->dxBarDBNavRefresh));
            layout->setButtonShown(S("dxBarDBNavRefresh"), false);
            QVERIFY(!tab->dxBarMan_Main->actions().contains(tab->dxBarDBNavRefresh));
            // The command itself stays as it was.
            QVERIFY(tab->dxBarDBNavRefresh->isVisible());
        }
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), S("dxBarDBNavRefresh"));

        // The next list of the kind shows its bar the same way; New keeps its drop-down.
        std::unique_ptr<TfrmMachineSubGrid> again(makeSubGrid(kind));
        QVERIFY(!again->dxBarMan_Main->actions().contains(again->dxBarDBNavRefresh));
        QVERIFY(again->dxBarMan_Main->actions().contains(again->dxBarDBNavPost));
        QCOMPARE(!again->dxBarMan_Main->isHidden(), g.barShown);
        if (kind != Kind::Networks) {
            auto* newButton =
                qobject_cast<QToolButton*>(again->dxBarMan_Main->widgetForAction(again->actNew));
            QVERIFY(newButton);
            QVERIFY(newButton->menu());
            QCOMPARE(newButton->popupMode(), QToolButton::MenuButtonPopup);
        }
        // Ticked again from the bar's menu: back on the bar, and kept so.
        std::unique_ptr<QMenu> menu(again->toolBarLayout()->createMenu(again.get()));
        auto* item = menu->findChild<QAction*>(S("show_dxBarDBNavRefresh"));
        QVERIFY(item);
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(again->dxBarMan_Main->actions().contains(again->dxBarDBNavRefresh));
        QCOMPARE(ty3::Settings(key).readString(S("Hidden")), QString());
    }
};

TY3_TEST_MAIN(TestSubGridEditing)
#include "tst_subgridediting.moc"
