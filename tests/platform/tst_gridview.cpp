#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/settings/Settings.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/GridView.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using ty3::FieldType;
using ty3::GridColumn;
using ty3::GridView;
using ty3::Money;

namespace {

const QString kKey = QStringLiteral("\\Software\\Corvane\\Tessaly 3\\Grids\\Machines");

struct Machines {
    ty3::MemDataSet ds{QStringLiteral("qryMachines"), nullptr};
    ty3::DataSource src{QStringLiteral("srcMachines"), &ds, nullptr};

    Machines()
    {
        ds.addField(QStringLiteral("ID"), FieldType::Integer);
        ds.addField(QStringLiteral("Description"), FieldType::Text, 50);
        ds.addField(QStringLiteral("Type"), FieldType::Text, 30);
        ds.addField(QStringLiteral("PurchasePrice"), FieldType::Money);
        ds.open();
        const QList<QVariantList> rows = {
            {1, QStringLiteral("Reception PC"), QStringLiteral("Desktop"), 80000000},
            {2, QStringLiteral("Accounts laptop"), QStringLiteral("Laptop"), 120000000},
            {3, QStringLiteral("file server"), QStringLiteral("Server"), QVariant()},
            {4, QStringLiteral("Design PC"), QStringLiteral("Desktop"), 150000000},
            {5, QStringLiteral("Boardroom laptop"), QStringLiteral("Laptop"), 99995000},
        };
        for (const QVariantList& r : rows) {
            ds.append();
            ds.setValue(0, r.at(0));
            ds.setValue(1, r.at(1));
            ds.setValue(2, r.at(2));
            if (r.at(3).isValid())
                ds.setValue(3, QVariant::fromValue(Money::fromUnits(r.at(3).toLongLong())));
            ds.post();
        }
        ds.first();
    }
};

GridColumn column(const QString& field, const QString& caption = {}, bool visible = true)
{
    GridColumn c;
    c.field = field;
    c.caption = caption;
    c.visible = visible;
    return c;
}

QList<GridColumn> columns()
{
    GridColumn id = column(QStringLiteral("ID"));
    id.footer = GridColumn::Summary::Count;
    id.footerFormat = QStringLiteral("'('0' records)'");
    GridColumn price =
        column(QStringLiteral("PurchasePrice"), QStringLiteral("Purchase Price"), false);
    price.displayFormat = QStringLiteral(",$0.00");
    price.footer = GridColumn::Summary::Average;
    price.footerFormat = QStringLiteral("'(Avg: $'0')'");
    return {id, column(QStringLiteral("Description")), column(QStringLiteral("Type")), price};
}

// The rows as the view shows them, depth first: group rows as "[text]", data rows by ID.
QStringList shown(const GridView& grid)
{
    QStringList out;
    const QAbstractItemModel* m = grid.view()->model();
    QList<QModelIndex> stack;
    for (int r = m->rowCount() - 1; r >= 0; --r)
        stack.append(m->index(r, 0));
    while (!stack.isEmpty()) {
        const QModelIndex i = stack.takeLast();
        if (m->rowCount(i) > 0)
            out.append(QLatin1Char('[') + i.data().toString() + QLatin1Char(']'));
        else
            out.append(i.data().toString());
        for (int r = m->rowCount(i) - 1; r >= 0; --r)
            stack.append(m->index(r, 0, i));
    }
    return out;
}

QStringList ids(const QString& spaced)
{
    return spaced.split(QLatin1Char(' '));
}

// Runs `handler` on the next modal dialog; rejects it at the deadline so a test cannot hang.
void onNextModal(std::function<void(QDialog*)> handler)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && clock->elapsed() < 5000)
            handler(dialog);
        else if (dialog)
            dialog->reject();
        if (dialog || clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
        }
    });
    timer->start(10);
}

} // namespace

class TestGridView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void init() { ty3::Settings(QStringLiteral("\\Grids")).deleteKey(QStringLiteral("Machines")); }

    void showsColumnsAndFollowsTheDataSet()
    {
        Machines m;
        GridView grid(&m.src);
        grid.setColumns(columns());
        grid.resize(600, 300);
        grid.show();
        QCOMPARE(shown(grid), ids("1 2 3 4 5"));
        const QAbstractItemModel* model = grid.view()->model();
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Purchase Price"));
        QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("$12,000.00"));
        QCOMPARE(model->index(2, 3).data().toString(), QString());
        QVERIFY(!grid.isColumnVisible(QStringLiteral("PurchasePrice")));
        QCOMPARE(grid.footerText(QStringLiteral("ID")), QStringLiteral("(5 records)"));
        QCOMPARE(grid.footerText(QStringLiteral("PurchasePrice")), QStringLiteral("(Avg: $11250)"));

        // The current row in step both ways.
        QCOMPARE(grid.currentDataRow(), 0);
        m.ds.moveTo(3);
        QCOMPARE(grid.currentDataRow(), 3);
        grid.view()->setCurrentIndex(model->index(1, 1));
        QCOMPARE(m.ds.currentRow(), 1);
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 2);

        // Edits, inserts and deletes show at once.
        m.ds.setValue(QStringLiteral("Description"), QStringLiteral("Accounts notebook"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Accounts notebook"));
        m.ds.post();
        m.ds.append();
        m.ds.setValue(QStringLiteral("ID"), 6);
        m.ds.post();
        QCOMPARE(shown(grid), ids("1 2 3 4 5 6"));
        QCOMPARE(grid.currentDataRow(), m.ds.currentRow());
        QCOMPARE(grid.footerText(QStringLiteral("ID")), QStringLiteral("(6 records)"));
        m.ds.moveTo(0);
        m.ds.remove();
        QCOMPARE(shown(grid), ids("2 3 4 5 6"));
        m.ds.close();
        QVERIFY(shown(grid).isEmpty());
        m.ds.open();
        QCOMPARE(shown(grid).size(), 5);
    }

    // Another data set behind the source, or the source switched off and on again: the view is
    // told once and shows the rows now behind it, with that data set's current row current and
    // selected, and the footer counting them.
    void anotherDataSetIsShownAtOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("current");
        QTest::newRow("another data set") << "other"
                                          << "7 8 9" << 1;
        QTest::newRow("none") << "none"
                              << "" << -1;
        QTest::newRow("switched off") << "off"
                                      << "" << -1;
        QTest::newRow("switched on again") << "on"
                                           << "1 2 3 4 5" << 3;
    }

    void anotherDataSetIsShownAtOnce()
    {
        QFETCH(QString, change);
        QFETCH(QString, rows);
        QFETCH(int, current);
        Machines m;
        m.ds.moveTo(3);
        ty3::MemDataSet other(QStringLiteral("qryOther"), nullptr);
        other.addField(QStringLiteral("ID"), FieldType::Integer);
        other.addField(QStringLiteral("Description"), FieldType::Text, 50);
        other.open();
        for (const int id : {7, 8, 9}) {
            other.append();
            other.setValue(0, id);
            other.setValue(1, QStringLiteral("Machine %1").arg(id));
            other.post();
        }
        other.moveTo(1);
        GridView grid(&m.src);
        grid.setColumns(columns());
        grid.resize(600, 300);
        grid.show();
        QCOMPARE(grid.currentDataRow(), 3);
        if (change == QLatin1String("on"))
            m.src.setEnabled(false);

        QSignalSpy resets(grid.view()->model(), &QAbstractItemModel::modelReset);
        if (change == QLatin1String("other"))
            m.src.setDataSet(&other);
        else if (change == QLatin1String("none"))
            m.src.setDataSet(nullptr);
        else
            m.src.setEnabled(change == QLatin1String("on"));
        QCOMPARE(resets.size(), 1);
        const QStringList expected = rows.isEmpty() ? QStringList() : rows.split(QLatin1Char(' '));
        QCOMPARE(shown(grid), expected);
        QCOMPARE(grid.currentDataRow(), current);
        QCOMPARE(grid.selectedDataRows(), current < 0 ? QList<int>() : QList<int>{current});
        QCOMPARE(grid.footerText(QStringLiteral("ID")),
                 QStringLiteral("(%1 records)").arg(expected.size()));
        // And back in step with whatever data set is behind it.
        if (const ty3::DataSet* ds = m.src.dataSet(); ds && ds->recordCount() > 0) {
            grid.view()->setCurrentIndex(grid.view()->model()->index(0, 1));
            QCOMPARE(ds->currentRow(), 0);
        }
    }

    // The footer's sum and average of an amount column over a list read from the engine, which
    // holds the amounts as they came: exact to the ten-thousandth, Null neither added nor counted,
    // and the same again after a row is edited in the grid's data set.
    void footerSumsAmountsOfAListRead_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("prices"); // the amounts of the rows, "-" for Null
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("edited"); // the sum once the first row is 2.5
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            ty3test::newEngineRow(engine, qPrintable(engine + QStringLiteral(", ten-thousandths")))
                << "0.0001 - 1234.5678 -0.25"
                << "1234.3179"
                << "411.4393"
                << "1236.8178";
            ty3test::newEngineRow(engine,
                                  qPrintable(engine + QStringLiteral(", every amount Null")))
                << "- -"
                << "0.0000" << QString() << "2.5000";
            ty3test::newEngineRow(engine, qPrintable(engine + QStringLiteral(", one amount")))
                << "19.99"
                << "19.9900"
                << "19.9900"
                << "2.5000";
        }
    }

    void footerSumsAmountsOfAListRead()
    {
        QFETCH(QString, engine);
        QFETCH(QString, prices);
        QFETCH(QString, sum);
        QFETCH(QString, average);
        QFETCH(QString, edited);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QStringList amounts = prices.split(QLatin1Char(' '));
        for (const QString& amount : amounts) {
            const int id = ty3::sql::scalar(db, QStringLiteral("INSERT INTO Items (ItemType) "
                                                               "VALUES ('MACHINE') RETURNING ID"))
                               .toInt();
            ty3::sql::exec(db,
                           QStringLiteral("INSERT INTO Machines (ID, Description, PurchasePrice) "
                                          "VALUES (?, ?, ?)"),
                           {id, QStringLiteral("Machine %1").arg(id),
                            amount == QLatin1String("-") ? QVariant(QMetaType::fromType<double>())
                                                         : QVariant(amount.toDouble())});
        }
        ty3::DataSet ds(QStringLiteral("qryPrices"), nullptr);
        ds.setSql(QStringLiteral("SELECT ID, PurchasePrice FROM Machines ORDER BY ID"));
        ty3::DataSource src(QStringLiteral("srcPrices"), &ds, nullptr);
        ds.open();
        QCOMPARE(ds.recordCount(), int(amounts.size()));

        const auto footer = [](GridColumn::Summary summary) {
            GridColumn id = column(QStringLiteral("ID"));
            GridColumn price = column(QStringLiteral("PurchasePrice"));
            price.footer = summary;
            price.footerFormat = QStringLiteral("0.0000");
            return QList<GridColumn>{id, price};
        };
        GridView grid(&src);
        grid.setColumns(footer(GridColumn::Summary::Sum));
        QCOMPARE(grid.footerText(QStringLiteral("PurchasePrice")), sum);
        grid.setColumns(footer(GridColumn::Summary::Average));
        QCOMPARE(grid.footerText(QStringLiteral("PurchasePrice")), average);

        // An amount edited in the list is summed as it now stands.
        grid.setColumns(footer(GridColumn::Summary::Sum));
        ds.first();
        ds.setValue(QStringLiteral("PurchasePrice"), QVariant::fromValue(Money::fromUnits(25000)));
        ds.post();
        QCOMPARE(grid.footerText(QStringLiteral("PurchasePrice")), edited);
    }

    void headerClicksSort()
    {
        Machines m;
        GridView grid(&m.src);
        grid.setColumns(columns());
        m.ds.moveTo(3); // Design PC
        grid.clickHeader(1);
        QCOMPARE(grid.sortState(1), GridView::SortState::Descending);
        // Text sorts without regard to case: "file server" between "Design" and "Reception".
        QCOMPARE(shown(grid), ids("1 3 4 5 2"));
        QCOMPARE(grid.currentDataRow(), 3);
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 4);
        grid.clickHeader(1);
        QCOMPARE(grid.sortState(1), GridView::SortState::Ascending);
        QCOMPARE(shown(grid), ids("2 5 4 3 1"));
        grid.clickHeader(3);
        QCOMPARE(grid.sortState(1), GridView::SortState::None);
        QCOMPARE(shown(grid), ids("4 2 5 1 3")); // Null last when descending
        grid.removeSorting();
        QCOMPARE(grid.sortState(3), GridView::SortState::None);
        QCOMPARE(shown(grid), ids("1 2 3 4 5"));

        // A form that sorts by a new statement decides; a refusal changes nothing.
        QList<QPair<QString, Qt::SortOrder>> asked;
        bool allow = false;
        grid.setSortHandler([&](const GridColumn& c, Qt::SortOrder o) {
            asked.append({c.field, o});
            return allow;
        });
        grid.clickHeader(2);
        QCOMPARE(grid.sortState(2), GridView::SortState::None);
        allow = true;
        grid.clickHeader(2);
        grid.clickHeader(2);
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.at(1).second, Qt::DescendingOrder);
        QCOMPARE(asked.at(2).second, Qt::AscendingOrder);
        QCOMPARE(grid.sortState(2), GridView::SortState::Ascending);
        QCOMPARE(shown(grid), ids("1 2 3 4 5")); // the handler's business, not the grid's
    }

    // Sorted by the grid, then back to the data set's order: edits, inserts and deletes show at
    // once either way, and the current row stays in step.
    void sortedAndUnsortedFollowTheDataSet()
    {
        Machines m;
        GridView grid(&m.src);
        grid.setColumns(columns());
        grid.clickHeader(1);
        grid.clickHeader(1); // ascending: 2 5 4 3 1
        m.ds.moveTo(0);
        m.ds.setValue(QStringLiteral("Description"), QStringLiteral("Archive PC"));
        m.ds.post();
        QCOMPARE(shown(grid), ids("2 1 5 4 3"));
        QCOMPARE(grid.currentDataRow(), 0);
        grid.view()->setCurrentIndex(grid.view()->model()->index(2, 1));
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 5);
        grid.removeSorting();
        QCOMPARE(shown(grid), ids("1 2 3 4 5"));
        QCOMPARE(grid.currentDataRow(), 4);
        m.ds.append();
        m.ds.setValue(QStringLiteral("ID"), 6);
        m.ds.setValue(QStringLiteral("Description"), QStringLiteral("Annex PC"));
        m.ds.post();
        QCOMPARE(shown(grid), ids("1 2 3 4 5 6"));
        QCOMPARE(grid.currentDataRow(), m.ds.currentRow());
        m.ds.moveTo(1);
        m.ds.remove();
        QCOMPARE(shown(grid), ids("1 3 4 5 6"));
        QCOMPARE(grid.currentDataRow(), m.ds.currentRow());
        grid.clickHeader(1); // descending again
        QCOMPARE(shown(grid), ids("3 4 5 1 6"));
        grid.removeSorting();
        m.ds.moveTo(1);
        m.ds.remove();
        m.ds.append();
        m.ds.setValue(QStringLiteral("ID"), 2);
        m.ds.setValue(QStringLiteral("Description"), QStringLiteral("Accounts laptop"));
        m.ds.setValue(QStringLiteral("Type"), QStringLiteral("Laptop"));
        m.ds.post();
        QCOMPARE(shown(grid), ids("1 4 5 6 2"));

        // New columns while the grid sorts by itself: the data set's order, no indicator.
        grid.clickHeader(1);
        QCOMPARE(shown(grid), ids("4 5 1 6 2")); // descending
        QList<GridColumn> other = columns();
        std::swap(other[1], other[2]);
        grid.setColumns(other);
        QCOMPARE(shown(grid), ids("1 4 5 6 2"));
        QCOMPARE(grid.view()->header()->sortIndicatorSection(), -1);
    }

    // Several rows chosen at once: the data set rows of the choice, in the order shown (sorted
    // by the header here), whatever the data set's own order.
    void selectedRowsInTheOrderShown()
    {
        Machines m;
        GridView grid(&m.src);
        grid.setColumns(columns());
        grid.resize(600, 300);
        grid.show();
        grid.clickHeader(1); // descending by description: 1 3 4 5 2
        QTreeView* view = grid.view();
        view->selectionModel()->clearSelection();
        QVERIFY(grid.selectedDataRows().isEmpty());
        for (const int shownRow : {0, 2, 4}) {
            const QModelIndex index = view->model()->index(shownRow, 1);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->visualRect(index).center());
        }
        // Reception PC (row 0), Design PC (row 3), Accounts laptop (row 1).
        QCOMPARE(grid.selectedDataRows(), (QList<int>{0, 3, 1}));
        grid.selectDataRows({4, 2});
        QCOMPARE(grid.selectedDataRows(), (QList<int>{2, 4}));
        QCOMPARE(m.ds.currentRow(), 4);
    }

    // Cancelling a new row that an editable grid shows as its current row takes away that row
    // only, also when the grid moves to another row while it goes.
    void cancelledInsertUnderAnEditGrid()
    {
        Machines m;
        ty3::EditGrid grid(&m.src);
        grid.resize(600, 300);
        grid.show();
        m.ds.last();
        m.ds.append();
        QCOMPARE(m.ds.recordCount(), 6);
        QCOMPARE(grid.currentIndex().row(), 5);
        m.ds.cancel();
        QCOMPARE(m.ds.state(), ty3::DataSet::State::Browse);
        QCOMPARE(m.ds.recordCount(), 5);
        QCOMPARE(grid.model()->rowCount(), 5);
        QStringList left;
        for (int r = 0; r < m.ds.recordCount(); ++r)
            left << m.ds.valueAt(r, 0).toString();
        QCOMPARE(left, ids("1 2 3 4 5"));

        // Refused by the new-row handler itself, as the editors' lists refuse typed rows.
        m.ds.hooks().onNewRecord = [](ty3::DataSet& ds) { ds.cancel(); };
        m.ds.first();
        m.ds.append();
        QCOMPARE(m.ds.recordCount(), 5);
        QCOMPARE(grid.model()->rowCount(), 5);
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 1);
    }

    void groupingAndGroupedNavigation()
    {
        Machines m;
        GridView grid(&m.src);
        grid.setColumns(columns());
        grid.setGroupSummary(QStringLiteral("(##### Machines)"));
        grid.resize(600, 300);
        grid.show();
        grid.setGrouping({QStringLiteral("Type")});
        QCOMPARE(grid.grouping(), QStringList{QStringLiteral("Type")});
        QCOMPARE(shown(grid), (QStringList{"[Type : Desktop (2 Machines)]", "1", "4",
                                           "[Type : Laptop (2 Machines)]", "2", "5",
                                           "[Type : Server (1 Machines)]", "3"}));
        QVERIFY(!grid.isColumnVisible(QStringLiteral("Type")));
        QVERIFY(grid.groupPanel()->findChild<QWidget*>(QStringLiteral("group_Type")));

        // Header clicks change nothing while grouped.
        grid.clickHeader(1);
        QCOMPARE(grid.sortState(1), GridView::SortState::None);

        // Navigation walks the data rows as shown: 1 4 2 5 3.
        grid.first();
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 1);
        grid.next();
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 4);
        grid.next(); // last of a group -> first of the next
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 2);
        grid.prior(); // first of a group -> last of the previous
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 4);
        grid.last();
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 3);
        grid.next();
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 3);
        // On a group row, next goes to its first data row.
        grid.view()->setCurrentIndex(grid.view()->model()->index(1, 0));
        grid.next();
        QCOMPARE(m.ds.value(QStringLiteral("ID")).toInt(), 2);

        // The data set moving to a row in a closed group opens it.
        grid.view()->collapseAll();
        m.ds.moveTo(2); // ID 3
        QCOMPARE(grid.currentDataRow(), 2);
        QVERIFY(grid.view()->isExpanded(grid.view()->currentIndex().parent()));

        // A change of a grouped value regroups.
        m.ds.moveTo(0);
        m.ds.setValue(QStringLiteral("Type"), QStringLiteral("Server"));
        m.ds.post();
        QCOMPARE(shown(grid).first(), QStringLiteral("[Type : Desktop (1 Machines)]"));
        QCOMPARE(grid.currentDataRow(), 0);

        // Two levels.
        grid.setGrouping({QStringLiteral("Type"), QStringLiteral("Description")});
        QCOMPARE(shown(grid).mid(0, 3),
                 (QStringList{"[Type : Desktop (1 Machines)]",
                              "[Description : Design PC (1 Machines)]", "4"}));
        grid.setGrouping({});
        QCOMPARE(shown(grid), ids("1 2 3 4 5"));
    }

    // The main windows' navigator buttons: through the list in its order, or through a grouped
    // grid in the order it shows; the room to move that enables them follows the same order.
    void navigatorFollowsTheListOrTheGroupedGrid()
    {
        Machines m;
        GridView grid(&m.src);
        grid.setColumns(columns());
        grid.resize(600, 300);
        grid.show();
        const auto id = [&] { return m.ds.value(QStringLiteral("ID")).toInt(); };
        const auto room = [&](GridView* grouped) {
            const ty3::NavigationRoom r = ty3::navigationRoom(&m.ds, grouped);
            return QPair<bool, bool>(r.back, r.on);
        };

        ty3::navigate(&m.ds, nullptr, ty3::Move::Last);
        QCOMPARE(id(), 5);
        QCOMPARE(room(nullptr), qMakePair(true, false));
        ty3::navigate(&m.ds, nullptr, ty3::Move::Prior);
        QCOMPARE(id(), 4);
        QCOMPARE(room(nullptr), qMakePair(true, true));
        ty3::navigate(&m.ds, nullptr, ty3::Move::First);
        QCOMPARE(id(), 1);
        QCOMPARE(room(nullptr), qMakePair(false, true));

        grid.setGrouping({QStringLiteral("Type")}); // 1 4 | 2 5 | 3
        ty3::navigate(&m.ds, &grid, ty3::Move::Next);
        QCOMPARE(id(), 4);
        ty3::navigate(&m.ds, &grid, ty3::Move::Last);
        QCOMPARE(id(), 3);
        QCOMPARE(room(&grid), qMakePair(true, false));
        ty3::navigate(&m.ds, &grid, ty3::Move::Prior);
        QCOMPARE(id(), 5);
        ty3::navigate(&m.ds, &grid, ty3::Move::First);
        QCOMPARE(id(), 1);
        QCOMPARE(room(&grid), qMakePair(false, true));

        // A closed list: no room, and the buttons do nothing.
        grid.setGrouping({});
        m.ds.close();
        QCOMPARE(room(nullptr), qMakePair(false, false));
        ty3::navigate(&m.ds, nullptr, ty3::Move::Next);
        QVERIFY(!m.ds.isOpen());
    }

    // Where the selection goes when the current row leaves: the row shown next, or at the end
    // the one shown before; group rows are passed over.
    void neighbourOfTheCurrentRow()
    {
        Machines m;
        GridView grid(&m.src);
        grid.setColumns(columns());
        grid.resize(600, 300);
        grid.show();
        const auto neighbourID = [&] {
            const int row = grid.neighbourDataRow();
            return row < 0 ? 0 : m.ds.valueAt(row, 0).toInt();
        };
        m.ds.moveTo(1); // ID 2
        QCOMPARE(neighbourID(), 3);
        m.ds.moveTo(4); // ID 5, the last
        QCOMPARE(neighbourID(), 4);

        grid.setGrouping({QStringLiteral("Type")}); // 1 4 | 2 5 | 3
        m.ds.moveTo(3);                             // ID 4, last of its group
        QCOMPARE(neighbourID(), 2);
        m.ds.moveTo(2); // ID 3, the last shown
        QCOMPARE(neighbourID(), 5);
        grid.view()->setCurrentIndex(grid.view()->model()->index(0, 0));
        QCOMPARE(grid.neighbourDataRow(), -1);

        // Groups of all-different values come in the order of their values, case aside.
        grid.setGrouping({QStringLiteral("Description")});
        QStringList groups;
        for (const QString& row : shown(grid)) {
            if (row.startsWith(QLatin1Char('[')))
                groups << row;
        }
        QCOMPARE(groups,
                 (QStringList{"[Description : Accounts laptop]", "[Description : Boardroom laptop]",
                              "[Description : Design PC]", "[Description : file server]",
                              "[Description : Reception PC]"}));
    }

    void layoutComesBackAfterARestart()
    {
        {
            Machines m;
            GridView grid(&m.src);
            grid.setSettingsKey(kKey);
            grid.setColumns(columns());
            grid.resize(600, 300);
            grid.show();
            grid.setColumnVisible(QStringLiteral("PurchasePrice"), true);
            grid.setColumnVisible(QStringLiteral("ID"), false);
            grid.moveColumn(QStringLiteral("Type"), 0);
            grid.view()->header()->resizeSection(1, 222);
            grid.setGrouping({QStringLiteral("Type")});
        } // destroyed: the layout is saved
        Machines m;
        GridView grid(&m.src);
        grid.setSettingsKey(kKey);
        grid.setColumns(columns());
        QCOMPARE(grid.visualOrder(), (QStringList{"Type", "ID", "Description", "PurchasePrice"}));
        QVERIFY(grid.isColumnVisible(QStringLiteral("PurchasePrice")));
        QVERIFY(!grid.isColumnVisible(QStringLiteral("ID")));
        QCOMPARE(grid.view()->header()->sectionSize(1), 222);
        QCOMPARE(grid.grouping(), QStringList{QStringLiteral("Type")});
        QCOMPARE(ty3::Settings(QStringLiteral("\\Grids\\Machines"))
                     .readString(QStringLiteral("Columns")),
                 QStringLiteral("Type;ID;Description;PurchasePrice"));
    }

    void customizeShowsHidesAndOrders()
    {
        Machines m;
        GridView grid(&m.src);
        grid.setColumns(columns());
        grid.show();
        QStringList offered;
        onNextModal([&](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lstColumns"));
            for (int i = 0; i < list->count(); ++i)
                offered.append(list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked
                                                            ? QStringLiteral("+")
                                                            : QStringLiteral("-")));
            list->item(3)->setCheckState(Qt::Checked);   // Purchase Price shown
            list->item(0)->setCheckState(Qt::Unchecked); // ID hidden
            list->setCurrentRow(2);                      // Type up one
            dialog->findChild<QPushButton*>(QStringLiteral("btnUp"))->click();
            dialog->accept();
        });
        grid.customize();
        QCOMPARE(offered, (QStringList{"ID+", "Description+", "Type+", "Purchase Price-"}));
        QCOMPARE(grid.visualOrder(), (QStringList{"ID", "Type", "Description", "PurchasePrice"}));
        QVERIFY(grid.isColumnVisible(QStringLiteral("PurchasePrice")));
        QVERIFY(!grid.isColumnVisible(QStringLiteral("ID")));

        // Cancel changes nothing.
        onNextModal([](QDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lstColumns"));
            list->item(0)->setCheckState(Qt::Checked);
            dialog->reject();
        });
        grid.customize();
        QVERIFY(!grid.isColumnVisible(QStringLiteral("ID")));
    }
};

TY3_TEST_MAIN(TestGridView)

#include "tst_gridview.moc"
