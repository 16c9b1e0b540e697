/*
 * Tests the tree widgets. TreeModel builds a parent-child tree from flat rows with ID and ParentID
 * fields, TreeView shows it and keeps its state across rebuilds and text changes, and TreeCombo
 * offers the tree as a drop-down. Rows come either as ListTreeRows of QVariants, made by rowsFrom
 * from short "key:parent" strings, or through CellRows, which serves the same rows as typed cells
 * and counts its reads. shape, openKeys and countNodes turn a model or view back into text and
 * numbers for comparison, while the view tests show real widgets and drive them with synthesized
 * mouse and key events. The view is handed its rows by pointer, so tests replace their contents
 * and then call rebuild.
 */
#include "platform/widgets/TreeCombo.h"
#include "platform/widgets/TreeView.h"
#include "support/TestMain.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using ty3::ListTreeRows;
using ty3::TreeModel;
using ty3::TreeView;

namespace {

// The order matters: CellRows maps a field to its index in this list and back again.
const QStringList kFields{QStringLiteral("ID"), QStringLiteral("ParentID"),
                          QStringLiteral("Description"), QStringLiteral("ImageIndex")};

// Rows from "key:parent" pairs ("3:1", "4:" for a Null parent); the description is "N<key>".
ListTreeRows rowsFrom(const QString& pairs)
{
    ListTreeRows rows(kFields);
    // SkipEmptyParts lets strings carry extra spaces, such as the leading ones seventyRoots adds.
    for (const QString& pair : pairs.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kp = pair.split(QLatin1Char(':'));
        // An empty parent becomes a null int QVariant, which the model treats as having no parent.
        const QVariant parent = kp.value(1).isEmpty() ? QVariant(QMetaType::fromType<int>())
                                                      : QVariant(kp.value(1).toInt());
        rows.append({kp.at(0).toInt(), parent, QStringLiteral("N") + kp.at(0), 0});
    }
    return rows;
}

/// The same rows telling their int and Null values without a QVariant, as a data set's rows do;
/// any other value through value().
class CellRows final : public ty3::TreeRows {
public:
    // Holds a reference, so the ListTreeRows must outlive this object; in every test both live in
    // the same scope.
    explicit CellRows(const ListTreeRows& rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows.rowCount(); }
    QVariant value(int row, const QString& field) const override
    {
        return m_rows.value(row, field);
    }
    // A field that is not in kFields gives -1.
    int column(const QString& field) const override { return int(kFields.indexOf(field)); }
    // Null for a null value, Int with *number filled in for an int, and Other for anything else,
    // so the model falls back to value() for texts and wide numbers.
    Cell cellAt(int row, int column, int* number) const override
    {
        // Counted so that build can check that the model reads each cell only once.
        ++reads;
        const QVariant v = m_rows.value(row, kFields.at(column));
        if (v.isNull())
            return Cell::Null;
        if (v.typeId() != QMetaType::Int)
            return Cell::Other;
        *number = v.toInt();
        return Cell::Int;
    }
    // Mutable because cellAt is const.
    mutable int reads = 0;

private:
    const ListTreeRows& m_rows;
};

// The tree as text: "1(2 3(4)) 5".
QString shape(const TreeModel& model, const QModelIndex& parent = {})
{
    // Siblings are listed in model order by the text of their key, and only nodes with children
    // get parentheses.
    QStringList parts;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        QString text = model.keyOf(i).toString();
        if (model.rowCount(i) > 0)
            text += QLatin1Char('(') + shape(model, i) + QLatin1Char(')');
        parts.append(text);
    }
    return parts.join(QLatin1Char(' '));
}

// The keys of the open branches, depth first, those below closed ones included.
QStringList openKeys(const TreeView& view, const QModelIndex& parent = {})
{
    QStringList out;
    const TreeModel& model = *view.treeModel();
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        // The hasChildren check keeps leaves out even if the view marks them as expanded.
        if (model.hasChildren(i) && view.isExpanded(i))
            out.append(model.keyOf(i).toString());
        out += openKeys(view, i);
    }
    return out;
}

// Counts every node at every depth, to compare with the number of rows.
int countNodes(const TreeModel& model, const QModelIndex& parent = {})
{
    int n = 0;
    for (int r = 0; r < model.rowCount(parent); ++r)
        n += 1 + countNodes(model, model.index(r, 0, parent));
    return n;
}

// What a person's double-click delivers: press, release, double-click, release.
void doubleClick(QWidget* w, QPoint at)
{
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// A solid fill, so that any pixel shows which picture a node was given.
QIcon colourIcon(Qt::GlobalColor colour)
{
    QPixmap p(16, 16);
    p.fill(colour);
    return QIcon(p);
}

/// Seventy roots more for a tree, so that a small view of it scrolls.
QString seventyRoots()
{
    QString pairs;
    // Keys 10 to 79 with an empty parent, so each becomes a root.
    for (int key = 10; key < 80; ++key)
        pairs += QStringLiteral(" %1:").arg(key);
    return pairs;
}

/// The view over `rows`, shown small; whether it was shown.
bool shownSmall(TreeView& view, const ListTreeRows& rows)
{
    view.setRows(&rows);
    // At 200 by 120, around seventy-six rows cannot all fit, so the vertical scroll bar has a
    // range.
    view.resize(200, 120);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

} // namespace

class TestTreeView : public QObject {
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("tree");
        // Each row gives the "key:parent" input and the expected shape: rows without a known
        // parent, or parented to themselves, become roots.
        QTest::newRow("plain") << "1: 2:1 3:1 4:3 5:"
                               << "1(2 3(4)) 5";
        // Children keep the order of their rows, not of their keys: 3 comes before 2 in the rows,
        // so it comes first under 1, and 4 attaches to 3 though listed ahead of it.
        QTest::newRow("children before parents") << "4:3 3:1 2:1 1:"
                                                 << "1(3(4) 2)";
        QTest::newRow("self-parented is a root") << "1:1 2:1 3:3 4:3"
                                                 << "1(2) 3(4)";
        QTest::newRow("orphans are roots") << "1: 2:99 3:2 4:98"
                                           << "1 2(3) 4";
        // In each ring below, the cut falls once, at the member where the walk up from the
        // earliest row meets itself again: from 5 in "cycle with a tail" the walk goes 1, 2, 3, 1,
        // so 1 becomes the root and holds both 5 and 3.
        QTest::newRow("two-cycle") << "1:2 2:1"
                                   << "1(2)";
        QTest::newRow("cycle with a tail") << "5:1 1:2 2:3 3:1 6:"
                                           << "1(5 3(2)) 6";
        QTest::newRow("cycle met from its tail") << "9:3 1:3 2:1 3:2"
                                                 << "3(9 1(2))";
        QTest::newRow("everyone in a ring") << "1:2 2:3 3:4 4:1"
                                            << "1(4(3(2)))";
        // A repeated key still gets its own node, but children attach only to the first row with
        // that key: 3 goes under the first 1, while the second 1 sits as a leaf under 2.
        QTest::newRow("repeated key keeps the first") << "1: 2:1 1:2 3:1"
                                                      << "1(2(1) 3)";
        // The smallest int is a key like any other, and -9 names no row, so 4 is a root.
        QTest::newRow("negative keys") << "-5: -3:-5 7:-3 -2147483648:7 0:-2147483648 4:-9"
                                       << "-5(-3(7(-2147483648(0)))) 4";
        // The first 3 (under 9) receives the second 9 and 1; the last 3, a root, stays a leaf.
        QTest::newRow("repeated keys out of order") << "9: 3:9 9:3 3: 1:3"
                                                    << "9(3(9 1)) 3";
        QTest::newRow("empty") << ""
                               << "";
    }

    void build()
    {
        QFETCH(QString, rows);
        QFETCH(QString, tree);
        const ListTreeRows flat = rowsFrom(rows);
        TreeModel model;
        model.build(flat);
        QCOMPARE(shape(model), tree);
        // Every row appears exactly once.
        QCOMPARE(countNodes(model), flat.rowCount());
        // nodeCount must agree with what walking the tree finds.
        QCOMPARE(model.nodeCount(), flat.rowCount());

        // Rows read as numbers give the same tree, keys of the same type.
        const CellRows cells(flat);
        TreeModel fromCells;
        fromCells.buildOver(cells);
        QCOMPARE(shape(fromCells), tree);
        QCOMPARE(fromCells.nodeCount(), flat.rowCount());
        // Exactly two cellAt calls per row, one for the key and one for the parent.
        QCOMPARE(cells.reads, 2 * flat.rowCount());
        for (int i = 0; i < flat.rowCount(); ++i) {
            const QVariant key = flat.value(i, kFields.at(0));
            // Keys read as cells keep their int type, and parents are compared by key because the
            // two models' indexes cannot be compared directly.
            QCOMPARE(fromCells.keyOf(fromCells.indexOfKey(key)).metaType(), key.metaType());
            QCOMPARE(fromCells.indexOfKey(key).parent().data(TreeModel::KeyRole),
                     model.indexOfKey(key).parent().data(TreeModel::KeyRole));
        }
    }

    // Whole-number keys beyond 32 bits, met first or after smaller ones, and keys that are no
    // numbers: each finds its node, its parent and its place, and a key is given back as it was.
    void keysOfEveryWidth_data()
    {
        QTest::addColumn<QVariantList>("keys");
        QTest::addColumn<QVariantList>("parents");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QVariant>("missing");
        // A null wide number stands for "no parent" in rows whose keys are wide.
        const QVariant none(QMetaType::fromType<qlonglong>());
        const auto n = [](qint64 v) { return QVariant(qlonglong(v)); };
        QTest::newRow("32 bits") << QVariantList{n(5), n(7), n(9), n(-3), n(2147483647)}
                                 << QVariantList{none, n(5), n(7), none, n(-3)}
                                 << "5(7(9)) -3(2147483647)" << n(4);
        QTest::newRow("wide first")
            << QVariantList{n(5000000000), n(7), n(9), n(-2147483648)}
            << QVariantList{none, n(5000000000), n(7), n(9)} << "5000000000(7(9(-2147483648)))"
            << n(705032704); // 5,000,000,000 cut to 32 bits
        QTest::newRow("wide later") << QVariantList{n(7), n(9), n(5000000000), n(6), n(-5000000000)}
                                    << QVariantList{none, n(7), n(9), n(5000000000), none}
                                    << "7(9(5000000000(6))) -5000000000" << n(705032704);
        // A null text is the no-parent value for text keys.
        const QVariant noText(QMetaType::fromType<QString>());
        QTest::newRow("texts") << QVariantList{QStringLiteral("B"), QStringLiteral("A"),
                                               QStringLiteral("C")}
                               << QVariantList{noText, QStringLiteral("B"), QStringLiteral("A")}
                               << "B(A(C))" << QVariant(QStringLiteral("D"));
        // Keys that are ints until one is not: the ones read as numbers turn into values too.
        const QVariant noInt(QMetaType::fromType<int>());
        QTest::newRow("ints, then a text")
            << QVariantList{5, 7, QStringLiteral("x"), 8}
            << QVariantList{noInt, 5, 7, QStringLiteral("x")} << "5(7(x(8)))" << QVariant(6);
        QTest::newRow("ints, then a wide number")
            << QVariantList{5, 7, n(9)} << QVariantList{noInt, 5, 7} << "5(7(9))" << QVariant(6);
    }

    void keysOfEveryWidth()
    {
        QFETCH(QVariantList, keys);
        QFETCH(QVariantList, parents);
        QFETCH(QString, tree);
        QFETCH(QVariant, missing);
        ListTreeRows rows(kFields);
        for (int i = 0; i < keys.size(); ++i)
            rows.append({keys.at(i), parents.at(i), QStringLiteral("N%1").arg(i), 0});
        const CellRows cells(rows);
        // Both sources, QVariants and typed cells, must give the same tree, the same lookups and
        // keys of the same type.
        for (const ty3::TreeRows* given : {static_cast<const ty3::TreeRows*>(&rows),
                                           static_cast<const ty3::TreeRows*>(&cells)}) {
            TreeModel model;
            model.buildOver(*given);
            QCOMPARE(shape(model), tree);
            for (int i = 0; i < keys.size(); ++i) {
                const QModelIndex node = model.indexOfKey(keys.at(i));
                QVERIFY(node.isValid());
                QCOMPARE(node.data().toString(), QStringLiteral("N%1").arg(i));
                QCOMPARE(model.keyOf(node), keys.at(i));
                QCOMPARE(model.keyOf(node).metaType(), keys.at(i).metaType());
                // A root's parent entry is null, and indexOfKey of a null gives the invalid index
                // that a root's parent() returns.
                QCOMPARE(node.parent(), model.indexOfKey(parents.at(i)));
                // index() rebuilt from row and parent must land on the same node.
                QCOMPARE(model.index(node.row(), 0, node.parent()), node);
            }
            // In the wide rows the missing key is 5,000,000,000 cut to 32 bits, so a wide key must
            // not be found by its truncated value.
            QVERIFY(!model.indexOfKey(missing).isValid());
        }
    }

    void textsPicturesAndKeys()
    {
        // ImageIndex is 1, 0 and 7, and two pictures are set below.
        ListTreeRows rows(kFields, {{12, QVariant(), QStringLiteral("Head office"), 1},
                                    {30, 12, QStringLiteral("Dell Latitude"), 0},
                                    {31, 12, QVariant(), 7}});
        TreeModel model;
        model.setImages({colourIcon(Qt::red), colourIcon(Qt::blue)});
        model.build(rows);
        const QModelIndex head = model.indexOfKey(12);
        // The text "30" finds the int key 30.
        const QModelIndex dell = model.indexOfKey(QStringLiteral("30"));
        QCOMPARE(head.data().toString(), QStringLiteral("Head office"));
        QCOMPARE(dell.parent(), head);
        // Picture index 1 picks the second icon, blue; pixel (4, 4) lies inside the solid fill.
        QCOMPARE(head.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage().pixelColor(4, 4),
                 QColor(Qt::blue));
        QVERIFY(!model.indexOfKey(31).data(Qt::DecorationRole).isValid()); // no picture 7
        // A null description shows as empty text.
        QCOMPARE(model.indexOfKey(31).data().toString(), QString());
        QCOMPARE(dell.data(TreeModel::KeyRole).toInt(), 30);
        QVERIFY(!model.indexOfKey(99).isValid());

        // Several fields separated by "; " are shown joined with " - "; the model takes the change
        // on its next build.
        model.setDisplayField(QStringLiteral("ID; Description"));
        model.build(rows);
        QCOMPARE(model.indexOfKey(30).data().toString(), QStringLiteral("30 - Dell Latitude"));
        // An empty description leaves no dangling separator; the tree may fill it in.
        QCOMPARE(model.indexOfKey(31).data().toString(), QStringLiteral("31"));
        // The callback receives the rows and a row number and fills in only empty fields, so 30
        // keeps its own description.
        model.setBlankText([](const ty3::TreeRows& r, int row) {
            return QStringLiteral("(item %1)").arg(r.value(row, QStringLiteral("ID")).toInt());
        });
        model.build(rows);
        QCOMPARE(model.indexOfKey(31).data().toString(), QStringLiteral("31 - (item 31)"));
        QCOMPARE(model.indexOfKey(30).data().toString(), QStringLiteral("30 - Dell Latitude"));
    }

    void rebuildKeepsSelectionAndOpenBranches()
    {
        ListTreeRows rows = rowsFrom(QStringLiteral("1: 2:1 3:2 4:1 5: 6:5"));
        TreeView view;
        QSignalSpy current(&view, &TreeView::currentKeyChanged);
        // Only the pointer is kept: the rows are reassigned in place below and read again by
        // rebuild.
        view.setRows(&rows);
        view.resize(300, 300);
        view.show();
        // Returns true for a key that exists, reports the change once and opens the ancestors so
        // that the row is shown.
        QVERIFY(view.setCurrentKey(3));
        QCOMPARE(current.size(), 1);
        QCOMPARE(current.last().first().toInt(), 3);
        QVERIFY(view.isExpanded(view.treeModel()->indexOfKey(2))); // opened to show it
        QVERIFY(!view.isExpanded(view.treeModel()->indexOfKey(5)));

        // The data set reopened: other order, a new row, the selected row moved elsewhere.
        rows = rowsFrom(QStringLiteral("5: 6:5 1: 7:1 2:1 3:6 4:1"));
        view.rebuild();
        // The current row is found again by its key in its new place under 6, and branches open
        // before stay open by key.
        QCOMPARE(view.currentKey().toInt(), 3);
        QCOMPARE(current.size(), 1); // still the same row: no change to report
        QVERIFY(view.isExpanded(view.treeModel()->indexOfKey(1)));
        QVERIFY(view.isExpanded(view.treeModel()->indexOfKey(2)));
        QVERIFY(view.selectionModel()->isSelected(view.treeModel()->indexOfKey(3)));

        // The selected row is gone.
        rows = rowsFrom(QStringLiteral("5: 1: 2:1"));
        view.rebuild();
        QVERIFY(!view.currentKey().isValid());
        // Losing the current row is reported once, with an invalid key.
        QCOMPARE(current.size(), 2);
        QVERIFY(!current.last().first().isValid());

        // A null pointer leaves the model empty.
        view.setRows(nullptr);
        QCOMPARE(view.treeModel()->rowCount(), 0);
    }

    void displayFieldSwitchKeepsTheTree()
    {
        ListTreeRows rows = rowsFrom(QStringLiteral("1: 2:1"));
        TreeView view;
        view.setRows(&rows);
        view.setCurrentKey(2);
        // displayField is also a Qt property, and setting it that way rebuilds the texts the same
        // way.
        view.setProperty("displayField", QStringLiteral("ID; Description"));
        QCOMPARE(view.treeModel()->indexOfKey(2).data().toString(), QStringLiteral("2 - N2"));
        QCOMPARE(view.currentKey().toInt(), 2);
        view.setDisplayField(QStringLiteral("Description"));
        QCOMPARE(view.treeModel()->indexOfKey(2).data().toString(), QStringLiteral("N2"));
    }

    // Switching the texts of a shown tree keeps its open branches, its current row and where it
    // is scrolled to, and draws the new texts.
    void displayFieldSwitchKeepsTheView()
    {
        // Five tree rows plus seventy roots, so the small view has to scroll.
        ListTreeRows rows = rowsFrom(QStringLiteral("1: 2:1 3:2 4:3 5:") + seventyRoots());
        TreeView view;
        QVERIFY(shownSmall(view, rows));
        // Showing 4 opens 1, 2 and 3.
        QVERIFY(view.setCurrentKey(4));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        const int scrolled = view.verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // The item at the top left is taken before the switch to check that the same one is shown
        // after it.
        const QModelIndex shown = view.indexAt(QPoint(5, 5));
        QVERIFY(shown.isValid());
        const QString before = shown.data().toString();
        QSignalSpy resets(view.treeModel(), &QAbstractItemModel::modelReset);

        view.setDisplayField(QStringLiteral("ID; Description"));
        QCOMPARE(resets.size(), 0); // the same tree, only other texts
        QCOMPARE(openKeys(view), (QStringList{"1", "2", "3"}));
        QCOMPARE(view.currentKey().toInt(), 4);
        QVERIFY(view.selectionModel()->isSelected(view.treeModel()->indexOfKey(4)));
        QCOMPARE(view.verticalScrollBar()->value(), scrolled);
        QCOMPARE(view.indexAt(QPoint(5, 5)), shown);
        // Each text becomes the key, " - " and the old text.
        QCOMPARE(shown.data().toString(),
                 view.treeModel()->keyOf(shown).toString() + QStringLiteral(" - ") + before);
        // What is drawn is the new text.
        const QImage drawn = view.viewport()->grab().toImage();
        view.setDisplayField(QStringLiteral("Description"));
        const QImage old = view.viewport()->grab().toImage();
        // Grabbing the viewport shows that the widget really redraws with the other text.
        QVERIFY(drawn != old);
        view.setDisplayField(QStringLiteral("ID; Description"));
        QCOMPARE(view.viewport()->grab().toImage(), drawn);
    }

    // However a branch was opened, collapsing closes it; after a build none is open, and
    // collapsing then leaves the current row and the scroll position alone.
    void collapseBranchesAfterEveryWayOfOpening_data()
    {
        // Each way gives the branches it leaves open, depth first: expandToDepth(0) opens only the
        // top-level branches 1 and 5, expandRecursively(1) opens 1 and 2 but not the leaves below
        // them, and making 3 current opens its ancestors 1 and 2.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("open");
        QTest::newRow("setExpanded") << "setExpanded" << QStringList{"1"};
        QTest::newRow("expand") << "expand" << QStringList{"5"};
        QTest::newRow("expandAll") << "expandAll" << QStringList{"1", "2", "5"};
        QTest::newRow("expandToDepth") << "expandToDepth" << QStringList{"1", "5"};
        QTest::newRow("expandRecursively") << "expandRecursively" << QStringList{"1", "2"};
        QTest::newRow("current row below") << "current" << QStringList{"1", "2"};
        QTest::newRow("click on the branch button") << "click" << QStringList{"1"};
        // Branches 1 and 2, opened before a rebuild, stay open after it.
        QTest::newRow("kept over a rebuild") << "rebuild" << QStringList{"1", "2"};
        QTest::newRow("none") << "none" << QStringList{};
    }

    void collapseBranchesAfterEveryWayOfOpening()
    {
        QFETCH(QString, way);
        QFETCH(QStringList, open);
        ListTreeRows rows = rowsFrom(QStringLiteral("1: 2:1 3:2 4:1 5: 6:5") + seventyRoots());
        TreeView view;
        QVERIFY(shownSmall(view, rows));
        // A freshly built tree reports no open branch.
        QVERIFY(!view.mayHaveOpenBranch());
        const TreeModel& model = *view.treeModel();
        if (way == QLatin1String("setExpanded")) {
            view.setExpanded(model.indexOfKey(1), true);
        } else if (way == QLatin1String("expand")) {
            view.expand(model.indexOfKey(5));
        } else if (way == QLatin1String("expandAll")) {
            view.expandAll();
        } else if (way == QLatin1String("expandToDepth")) {
            view.expandToDepth(0);
        } else if (way == QLatin1String("expandRecursively")) {
            view.expandRecursively(model.indexOfKey(1));
        } else if (way == QLatin1String("current")) {
            QVERIFY(view.setCurrentKey(3));
        } else if (way == QLatin1String("click")) {
            const QRect r = view.visualRect(model.indexOfKey(1));
            // The branch button sits in the indentation left of the item's rect, so half an
            // indentation in from its left edge.
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                              QPoint(r.left() - view.indentation() / 2, r.center().y()));
        } else if (way == QLatin1String("rebuild")) {
            view.setExpanded(model.indexOfKey(1), true);
            view.setExpanded(model.indexOfKey(2), true);
            // The rebuilt rows drop the seventy roots.
            rows = rowsFrom(QStringLiteral("5: 6:5 1: 2:1 3:2 4:1"));
            view.rebuild();
        }
        QCOMPARE(openKeys(view), open);
        // mayHaveOpenBranch has to follow every way of opening, and is false only when none was
        // used.
        QCOMPARE(view.mayHaveOpenBranch(), !open.isEmpty());

        // Key 70 is a root far down, so choosing it scrolls the view; the rebuilt rows stop at 6,
        // so 4 is used there instead.
        QVERIFY(view.setCurrentKey(way == QLatin1String("rebuild") ? 4 : 70));
        const int scrolled = view.verticalScrollBar()->value();
        const QVariant current = view.currentKey();
        view.collapseBranches();
        QVERIFY(openKeys(view).isEmpty());
        QVERIFY(!view.mayHaveOpenBranch());
        QCOMPARE(view.currentKey(), current);
        // Closing open branches shortens the list and may move the scroll bar, so the position is
        // compared only when nothing was open.
        if (open.isEmpty())
            QCOMPARE(view.verticalScrollBar()->value(), scrolled);
        // Opened again after that, the tree knows it again.
        view.setExpanded(model.indexOfKey(5), true);
        // The flag must turn on again after a collapse, or a second collapseBranches would leave
        // branches open.
        QVERIFY(view.mayHaveOpenBranch());
        view.collapseBranches();
        QVERIFY(openKeys(view).isEmpty());
    }

    void doubleClickOpensWithoutToggling()
    {
        ListTreeRows rows = rowsFrom(QStringLiteral("1: 2:1 3:1 4:"));
        TreeView view;
        view.setRows(&rows);
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // opened reports a chosen row by its key, whatever the row's kind.
        QSignalSpy opened(&view, &TreeView::opened);
        const QModelIndex parent = view.treeModel()->indexOfKey(1);

        const QPoint onText = view.visualRect(parent).center();
        doubleClick(view.viewport(), onText);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.last().first().toInt(), 1);
        // A double-click on the text opens the row but leaves the branch as it was.
        QVERIFY(!view.isExpanded(parent));

        // A single click on the branch's button still opens it.
        const QRect r = view.visualRect(parent);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          QPoint(r.left() - view.indentation() / 2, r.center().y()));
        QVERIFY(view.isExpanded(parent));
        doubleClick(view.viewport(), view.visualRect(parent).center());
        // Nor does it close a branch that is already open.
        QVERIFY(view.isExpanded(parent));
        QCOMPARE(opened.size(), 2);

        // A leaf opens too.
        const QModelIndex leaf = view.treeModel()->indexOfKey(3);
        doubleClick(view.viewport(), view.visualRect(leaf).center());
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.last().first().toInt(), 3);
    }

    void deepChainAndLargeCycle()
    {
        // A chain 20,000 deep and a ring of 20,000: built without recursion, and cut once.
        ListTreeRows rows(kFields);
        // Deep enough that building or walking the tree recursively would risk the stack.
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            rows.append({i, i == 0 ? QVariant() : QVariant(i - 1), QString(), 0});
        // Keys n to 2n-1, each parented to the next and the last to n, form a single ring.
        for (int i = 0; i < n; ++i)
            rows.append({n + i, n + (i + 1) % n, QString(), 0});
        TreeModel model;
        model.build(rows);
        // Two roots: key 0 at the head of the chain, and the one ring member where the cut falls.
        QCOMPARE(model.rowCount(), 2);
        QModelIndex deepest = model.indexOfKey(n - 1);
        int depth = 0;
        for (QModelIndex i = deepest; i.isValid(); i = i.parent())
            ++depth;
        // Walking up from n-1 passes every chain row down to 0, n levels, so no row of the chain
        // was dropped or reattached.
        QCOMPARE(depth, n);
    }

    // The drop-down tree: a click on a leaf chooses it and closes the list; a click on a branch
    // only opens or closes it; Enter chooses the current leaf; a branch cannot be chosen at all;
    // new rows keep the choice while its row is still there and a leaf.
    void comboChoosesLeavesOnly()
    {
        const ListTreeRows rows = rowsFrom(QStringLiteral("1: 2:1 3:1 4:"));
        ty3::TreeCombo combo;
        combo.treeModel()->setParentField(QStringLiteral("ParentID"));
        combo.setRows(&rows);
        combo.resize(200, 24);
        combo.show();
        QSignalSpy chosen(&combo, &ty3::TreeCombo::currentKeyChanged);
        QVERIFY(!combo.currentKey().isValid());

        combo.showPopup();
        QVERIFY(combo.isPopupVisible());
        TreeView* tree = combo.tree();
        const QModelIndex branch = combo.treeModel()->indexOfKey(1);
        // A click on a branch's text opens it, keeps the popup up and chooses nothing.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(branch).center());
        QVERIFY(combo.isPopupVisible());
        QVERIFY(tree->isExpanded(branch));
        QCOMPARE(chosen.count(), 0);
        const QModelIndex leaf = combo.treeModel()->indexOfKey(3);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(leaf).center());
        QVERIFY(!combo.isPopupVisible());
        QCOMPARE(combo.currentKey().toInt(), 3);
        QCOMPARE(combo.currentText(), QStringLiteral("N3"));
        QCOMPARE(chosen.count(), 1);

        combo.showPopup();
        QVERIFY(tree->setCurrentKey(4));
        // Enter chooses the current row when it is a leaf, and closes the popup.
        QTest::keyClick(tree, Qt::Key_Return);
        QVERIFY(!combo.isPopupVisible());
        QCOMPARE(combo.currentKey().toInt(), 4);

        // A branch is refused, and the earlier choice stays.
        QVERIFY(!combo.setCurrentKey(1));
        QCOMPARE(combo.currentKey().toInt(), 4);
        QVERIFY(combo.setCurrentKey(2));

        const ListTreeRows fewer = rowsFrom(QStringLiteral("1: 2:1"));
        // New rows keep the choice, because 2 is still there and still a leaf.
        combo.setRows(&fewer);
        QCOMPARE(combo.currentKey().toInt(), 2);
        const ListTreeRows branchNow = rowsFrom(QStringLiteral("1: 2:1 5:2"));
        combo.setRows(&branchNow);
        // Key 2 now has a child, 5, so the choice is cleared along with its text.
        QVERIFY(!combo.currentKey().isValid());
        QCOMPARE(combo.currentText(), QString());
    }
};

TY3_TEST_MAIN(TestTreeView)

#include "tst_treeview.moc"
