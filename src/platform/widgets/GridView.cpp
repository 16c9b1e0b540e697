/*
 * Shows a data set's rows in a tree view with header-click sorting, grouping by columns dragged to
 * a panel or picked from a menu, and a footer of per-column summaries. Rows flow from
 * DataSetModel, optionally through the Sorter proxy, into GroupModel, which presents them either
 * flat or as a tree of group rows, and on into the QTreeView. GroupModel rebuilds itself whenever
 * its rows model resets, relayouts, gains, loses or moves rows, or changes a grouped column's
 * data. The view's current row and the data set's current row follow each other both ways, with
 * m_syncing stopping each change from echoing back. Navigation walks rows in shown order, which
 * navigate and navigationRoom use for a grouped grid.
 */
#include "platform/widgets/GridView.h"

#include "platform/core/Money.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/ColumnLayout.h"
#include "platform/widgets/DisplayFormat.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace ty3 {

namespace {

// The header drag carries the column's field name as UTF-8 under this format, and the group panel
// accepts only drops that have it.
constexpr char kColumnMime[] = "application/x-ty3-grid-column";

// Invalid and null variants count alike, so both sort first and both are skipped when footers
// count or sum values.
bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Order of values in sorting and grouping: Null first, numbers and money by amount, dates by
// time, text without regard to case.
int compareValues(const QVariant& a, const QVariant& b)
{
    // A null equals a null and sorts before any value: compareValues(null, 5) gives -1, and
    // compareValues(5, null) gives 1.
    const bool an = isNullValue(a);
    const bool bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Two Money values are compared with Money's own operators rather than as doubles.
    const QMetaType money = QMetaType::fromType<Money>();
    if (a.metaType() == money && b.metaType() == money) {
        const auto x = a.value<Money>();
        const auto y = b.value<Money>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Converts Money and the integer, double and bool types to a double; true becomes 1. Any other
    // type gives false, and *d is left unset.
    const auto number = [&](const QVariant& v, double* d) {
        if (v.metaType() == money) {
            *d = v.value<Money>().toDouble();
            return true;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            *d = v.toDouble();
            return true;
        default:
            return false;
        }
    };
    double x = 0;
    double y = 0;
    // Both sides must be numeric, so an int against text falls through to the text comparison.
    // Money 2.50 against int 3 compares 2.5 with 3.0.
    if (number(a, &x) && number(b, &y))
        return x < y ? -1 : (y < x ? 1 : 0);
    // Only two date-times compare by time; a date-time against text compares as text.
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime p = a.toDateTime();
        const QDateTime q = b.toDateTime();
        return p < q ? -1 : (q < p ? 1 : 0);
    }
    // The fallback compares string forms case-insensitively: "apple" sorts before "Banana", and
    // int 10 against text "9" compares "10" with "9", so 10 comes first.
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

// Proxy that orders rows by their ValueRole data through compareValues, so its order matches the
// order GroupModel uses for groups.
class Sorter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Only the two indexes' ValueRole data decide the order; the proxy's sort column picks which
    // cells are compared.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        return compareValues(left.data(DataSetModel::ValueRole),
                             right.data(DataSetModel::ValueRole)) < 0;
    }
};

} // namespace

/// The sorted rows as a tree: group rows by the grouped columns' values (in their order), the
/// data rows below; without grouping, the data rows as a flat list.
class GroupModel final : public QAbstractItemModel {
public:
    // Connects to the rows model and builds at once, so the counts are valid before a view is
    // attached.
    GroupModel(QAbstractItemModel* rows, DataSetModel* base, QObject* parent)
        : QAbstractItemModel(parent), m_rows(rows), m_base(base)
    {
        follow(rows);
        rebuild();
    }

    /// The rows shown from now on (the data set's own or the sorted ones).
    void setRows(QAbstractItemModel* rows)
    {
        // Returning on the same model keeps follow() from connecting a second set of handlers.
        if (rows == m_rows)
            return;
        // Drops every connection from the old rows model, so only the current one triggers
        // rebuilds.
        disconnect(m_rows, nullptr, this, nullptr);
        m_rows = rows;
        follow(rows);
        rebuild();
    }
    QAbstractItemModel* rows() const { return m_rows; }

    // Any structural change to the rows rebuilds the whole tree. A data change rebuilds only when
    // it touches a grouped column, because then a row may belong to another group. Otherwise the
    // change is forwarded for each mapped row across all columns. Example: grouping [2] and
    // columns 0 to 1 changed gives no rebuild, only forwarded dataChanged signals.
    void follow(QAbstractItemModel* rows)
    {
        connect(rows, &QAbstractItemModel::modelReset, this, [this] { rebuild(); });
        connect(rows, &QAbstractItemModel::layoutChanged, this, [this] { rebuild(); });
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { rebuild(); });
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { rebuild(); });
        connect(rows, &QAbstractItemModel::rowsMoved, this, [this] { rebuild(); });
        connect(rows, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    for (const int c : std::as_const(m_grouping)) {
                        if (c >= from.column() && c <= to.column()) {
                            rebuild();
                            return;
                        }
                    }
                    for (int r = from.row(); r <= to.row(); ++r) {
                        const QModelIndex i = indexOfRow(r);
                        // Rows with no node, such as out-of-range rows, are skipped.
                        if (i.isValid())
                            emit dataChanged(i.siblingAtColumn(0),
                                             i.siblingAtColumn(columnCount() - 1));
                    }
                });
    }

    // Takes column numbers of the rows model; their order is the nesting order, outermost first.
    // An empty list returns to flat mode.
    void setGrouping(const QList<int>& columns)
    {
        m_grouping = columns;
        rebuild();
    }
    const QList<int>& grouping() const { return m_grouping; }
    // The format receives each group's row count and is appended to its caption; an empty format
    // adds nothing.
    void setSummary(const QString& format)
    {
        m_summary = format;
        rebuild();
    }

    bool isGroup(const QModelIndex& index) const
    {
        return index.isValid() && !flat() && node(index).row < 0;
    }
    /// The row of the sorted rows a data row stands for; -1 for a group row.
    int rowOf(const QModelIndex& index) const
    {
        if (!index.isValid())
            return -1;
        return flat() ? index.row() : node(index).row;
    }
    // Maps a row of the rows model to its index in column 0. In flat mode the internal id is the
    // row itself. In tree mode m_nodeOfRow gives the node, whose position is its row among its
    // siblings. Out-of-range rows give an invalid index.
    QModelIndex indexOfRow(int row) const
    {
        if (flat())
            return row >= 0 && row < m_flatRows ? createIndex(row, 0, quintptr(row))
                                                : QModelIndex();
        const int n = row >= 0 && row < m_nodeOfRow.size() ? m_nodeOfRow.at(row) : -1;
        return n < 0 ? QModelIndex() : createIndex(m_nodes.at(n).position, 0, quintptr(n));
    }

    // The internal id holds the row in flat mode and the node id in tree mode. The parent decides
    // which child list the row counts in, with m_top at the root.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (flat()) {
            if (parent.isValid() || row < 0 || row >= m_flatRows || column < 0 ||
                column >= columnCount())
                return {};
            return createIndex(row, column, quintptr(row));
        }
        const QList<int>& list = parent.isValid() ? node(parent).children : m_top;
        if (row < 0 || row >= list.size() || column < 0 || column >= columnCount())
            return {};
        return createIndex(row, column, quintptr(list.at(row)));
    }
    // A parent is always a group node, given in column 0 at its position among its siblings.
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid() || flat())
            return {};
        const int p = node(child).parent;
        return p < 0 ? QModelIndex() : createIndex(m_nodes.at(p).position, 0, quintptr(p));
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Only column 0 has children, as Qt's tree views expect.
        if (parent.column() > 0)
            return 0;
        if (flat())
            return parent.isValid() ? 0 : m_flatRows;
        return int(parent.isValid() ? node(parent).children.size() : m_top.size());
    }
    // Group rows and data rows share the rows model's columns.
    int columnCount(const QModelIndex& = {}) const override { return m_rows->columnCount(); }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // A data row never has rows below it: said here, the view lays out a long list without
        // asking each row for its children.
        const Qt::ItemFlags f = QAbstractItemModel::flags(index);
        // The base class gives no flags for an invalid index, and that check keeps node() from
        // being asked about an invalid index.
        return f.toInt() != 0 && (flat() || node(index).row >= 0) ? f | Qt::ItemNeverHasChildren
                                                                  : f;
    }
    // Data rows pass every role through to the rows model at their sorted row. Group rows have
    // only a column-0 caption in bold.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid())
            return {};
        if (flat())
            return m_rows->index(index.row(), index.column()).data(role);
        const Node& n = node(index);
        if (n.row >= 0)
            return m_rows->index(n.row, index.column()).data(role);
        if (index.column() != 0)
            return {};
        if (role == Qt::DisplayRole)
            return n.text;
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override
    {
        return m_rows->headerData(section, o, role);
    }

private:
    // One entry per tree row; its index in m_nodes is the id kept in a model index's internal id.
    struct Node {
        int parent = -1;
        int position = 0; // among its siblings
        int row = -1;     // the sorted row of a data row; -1 for a group row
        QString text;
        QList<int> children;
    };

    // Without grouping the rows are the sorted rows as they stand: no nodes are built, so that a
    // long list costs nothing here.
    bool flat() const { return m_grouping.isEmpty(); }
    // Valid only in tree mode, where the internal id is a node id.
    const Node& node(const QModelIndex& index) const { return m_nodes.at(int(index.internalId())); }

    // Appends a node under parent, or at the top level for -1, and returns its id. Its position is
    // the sibling count before the append, so it equals its row.
    int addNode(int parent, Node n)
    {
        QList<int>& siblings = parent < 0 ? m_top : m_nodes[parent].children;
        n.parent = parent;
        n.position = int(siblings.size());
        const int id = int(m_nodes.size());
        m_nodes.append(std::move(n));
        (parent < 0 ? m_top : m_nodes[parent].children).append(id);
        return id;
    }

    // Places rows, given as sorted row numbers, under parent at the given nesting level. Past the
    // last grouped column every row becomes a data node and is recorded in m_nodeOfRow. Otherwise
    // rows are split by that level's column and each group recurses one level down.
    void build(int parent, const QList<int>& rows, int level)
    {
        if (level >= m_grouping.size()) {
            for (const int r : rows)
                m_nodeOfRow[r] = addNode(parent, Node{-1, 0, r, {}, {}});
            return;
        }
        const int column = m_grouping.at(level);
        // Groups in the order of their values; rows keep their sorted order within a group. A
        // stable sort by value, then runs of equal values: a column of all-different values in a
        // long list groups as quickly as one of a few.
        QList<QPair<QVariant, int>> keyed;
        keyed.reserve(rows.size());
        for (const int r : rows)
            keyed.append({m_rows->index(r, column).data(DataSetModel::ValueRole), r});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return compareValues(a.first, b.first) < 0;
        });
        QList<QPair<QVariant, QList<int>>> groups;
        for (const auto& [value, r] : std::as_const(keyed)) {
            // A new group starts whenever the value differs from the run's first value. Since
            // compareValues ignores case, "abc" and "ABC" fall in one group, kept under the value
            // seen first.
            if (groups.isEmpty() || compareValues(groups.last().first, value) != 0)
                groups.append({value, {}});
            groups.last().second.append(r);
        }
        // Captions read "header : value", taken from the column's header text and the first
        // member's display text.
        const QString caption = m_rows->headerData(column, Qt::Horizontal).toString();
        for (const auto& [value, members] : std::as_const(groups)) {
            QString shown = m_rows->index(members.first(), column).data().toString();
            // For a column that answers CheckStateRole, the caption reads True or False from the
            // value instead of the display text.
            if (m_rows->index(members.first(), column).data(Qt::CheckStateRole).isValid())
                shown = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            QString text = caption + QStringLiteral(" : ") + shown;
            if (!m_summary.isEmpty())
                text += QLatin1Char(' ') + display::formatNumber(m_summary, members.size());
            const int id = addNode(parent, Node{-1, 0, -1, text, {}});
            build(id, members, level + 1);
        }
    }

    // Every change resets the whole model. Flat mode builds no nodes and records only the row
    // count.
    void rebuild()
    {
        beginResetModel();
        m_nodes.clear();
        m_top.clear();
        m_flatRows = 0;
        if (flat()) {
            m_nodeOfRow.clear();
            m_flatRows = m_rows->rowCount();
            endResetModel();
            return;
        }
        const int n = m_rows->rowCount();
        // Every sorted row starts with no node; build() fills in each leaf's id.
        m_nodeOfRow = QList<int>(n, -1);
        // Rows 0 to n-1 in sorted order, so groups keep the sorted order inside them.
        QList<int> rows(n);
        for (int i = 0; i < n; ++i)
            rows[i] = i;
        build(-1, rows, 0);
        endResetModel();
    }

    // The model the rows are read from: either the data set's model or the sorter over it.
    QAbstractItemModel* m_rows;
    DataSetModel* m_base;
    // Grouped column numbers, outermost first; empty means flat.
    QList<int> m_grouping;
    QString m_summary;
    // Every node of the tree, indexed by node id; empty in flat mode.
    QList<Node> m_nodes;
    // Ids of the top-level nodes in row order.
    QList<int> m_top;
    // Node id of each sorted row, -1 where none; used to find a row's place in the tree.
    QList<int> m_nodeOfRow;
    // Row count shown in flat mode.
    int m_flatRows = 0;
};

GridView::GridView(DataSource* source, QWidget* parent)
    : QWidget(parent), m_model(new DataSetModel(source, this)), m_sorter(new Sorter(this)),
      m_groups(nullptr), m_view(new QTreeView(this)), m_groupPanel(new QFrame(this)),
      m_footer(new QWidget(this))
{
    // The sorter joins in at the first sort of the grid's own: until then the rows are shown
    // as the data set holds them, without its two maps of every row.
    m_sorter->setDynamicSortFilter(true);
    // GroupModel starts directly on the data set model; clickHeader switches it to the sorter.
    m_groups = new GroupModel(m_model, m_model, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panel = static_cast<QFrame*>(m_groupPanel);
    panel->setObjectName(QStringLiteral("groupPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAcceptDrops(true);
    panel->setBackgroundRole(QPalette::Mid);
    panel->setAutoFillBackground(true);
    // Drag-enter and drop events on the panel are handled in eventFilter, which makes it a drop
    // target for header drags.
    panel->installEventFilter(this);
    m_groupLayout = new QHBoxLayout(panel);
    m_groupLayout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(panel);

    m_view->setObjectName(QStringLiteral("view"));
    m_view->setModel(m_groups);
    // The expand decoration is switched on only while rows are grouped (see setGrouping).
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setExpandsOnDoubleClick(true);
    layout->addWidget(m_view, 1);

    QHeaderView* header = m_view->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 shows no sort indicator until the grid sorts.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // Press and move events on the header's viewport reach eventFilter, which turns a drag off the
    // header into a column drag.
    header->viewport()->installEventFilter(this);
    // Clicks go through guard(), the same wrapper syncToDataSet uses around a data set move.
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { guard([&] { clickHeader(column); }); });
    connect(header, &QWidget::customContextMenuRequested, this, &GridView::showHeaderMenu);
    // The footer labels follow the columns' sizes, order and horizontal scroll.
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connect(header, signal, this, [this] { placeFooter(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { placeFooter(); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeFooter(); });

    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setBackgroundRole(QPalette::Button);
    m_footer->setAutoFillBackground(true);
    // One text line plus 8 pixels of padding.
    m_footer->setFixedHeight(fontMetrics().height() + 8);
    // Shown by setColumns only when some column has a summary.
    m_footer->hide();
    layout->addWidget(m_footer);

    // Group rows map to -1 and emit nothing.
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = dataRowOf(index);
        if (row >= 0)
            emit rowDoubleClicked(row);
    });
    // A new current row in the view moves the data set's current row.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { syncToDataSet(current); });
    // A reset loses expansion, spans and the current index, so they are set again after each
    // reset.
    connect(m_groups, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_groups->grouping().isEmpty()) {
            // Only top-level rows are checked, so only top-level group rows span all columns.
            for (int r = 0; r < m_groups->rowCount(); ++r) {
                const QModelIndex i = m_groups->index(r, 0);
                if (m_groups->isGroup(i))
                    m_view->setFirstColumnSpanned(r, {}, true);
            }
        }
        if (!m_grouping.isEmpty()) {
            m_view->expandAll();
            // The first column also carries the groups' indentation; widen it so that its
            // values are not cut.
            QHeaderView* header = m_view->header();
            // Finds the first visible section in visual order, sizes it to its contents and never
            // narrows it below its width before.
            for (int v = 0; v < header->count(); ++v) {
                const int c = header->logicalIndex(v);
                if (header->isSectionHidden(c))
                    continue;
                const int was = header->sectionSize(c);
                m_view->resizeColumnToContents(c);
                if (header->sectionSize(c) < was)
                    header->resizeSection(c, was);
                break;
            }
        }
        // Puts the data set's current row back as the view's current row after the reset.
        syncFromDataSet();
        updateFooter();
    });
    connect(m_groups, &QAbstractItemModel::dataChanged, this, [this] { updateFooter(); });
    // A current-row change in the source moves the view to match.
    if (source)
        connect(source, &DataSource::currentRowChanged, this, [this] { syncFromDataSet(); });
    updateGroupPanel();
    syncFromDataSet();
}

GridView::~GridView()
{
    // The layout is saved first, while the header still holds the current widths and order.
    saveLayout();
    // The base class closes a shown window after this object's members are gone, and the
    // header answers the close with a last geometry change: nothing may reach this object then.
    const QObject* senders[] = {
        m_view->header(), m_view->horizontalScrollBar(), m_view->selectionModel(), m_view, m_groups,
        m_model->source()};
    // Cuts every connection from the grid's own signal sources to this object.
    for (const QObject* sender : senders) {
        if (sender)
            disconnect(sender, nullptr, this, nullptr);
    }
}

// Replaces the columns. Sorting, sort states and grouping are cleared, and then the saved layout
// and grouping are applied.
void GridView::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
    // The grid's own sort names a column by its place: with new columns it would go on sorting by
    // whatever now stands there, without an indicator. The rows go back to the data set's order.
    if (m_sorter->sourceModel())
        removeSorting();
    // One sort state per column, each None.
    m_sortStates = QList<SortState>(columns.size(), SortState::None);
    m_grouping.clear();
    m_groups->setGrouping({});
    QHeaderView* header = m_view->header();
    // Hidden state comes from each column's definition; a width of 0 or less keeps the header's
    // own width.
    for (int c = 0; c < columns.size(); ++c) {
        header->setSectionHidden(c, !columns.at(c).visible);
        if (columns.at(c).width > 0)
            header->resizeSection(c, columns.at(c).width);
    }
    // Old labels are deleted and new ones made, one per column, so a label's index in
    // m_footerLabels is its column number.
    m_footerLabels.clear();
    qDeleteAll(m_footer->findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
    bool anyFooter = false;
    for (const GridColumn& c : columns) {
        auto* label = new QLabel(m_footer);
        label->setObjectName(QStringLiteral("footer_") + c.field);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setVisible(c.footer != GridColumn::Summary::None);
        m_footerLabels.append(label);
        anyFooter = anyFooter || c.footer != GridColumn::Summary::None;
    }
    m_footer->setVisible(anyFooter);
    applyLayout();
    updateFooter();
}

void GridView::applyLayout()
{
    // Without a settings key nothing is read or stored.
    if (m_settingsKey.isEmpty())
        return;
    readColumnLayout(m_settingsKey, m_view->header(), m_model->columns());
    placeFooter();
    // GroupBy holds field names joined by ';'. setGrouping drops names that match no column.
    const QString groups = Settings(m_settingsKey).readString(QStringLiteral("GroupBy"));
    if (!groups.isEmpty())
        setGrouping(groups.split(QLatin1Char(';'), Qt::SkipEmptyParts));
}

void GridView::saveLayout() const
{
    // With no key or no columns nothing is written, so any stored layout stays as it was.
    if (m_settingsKey.isEmpty() || m_model->columns().isEmpty())
        return;
    writeColumnLayout(m_settingsKey, m_view->header(), m_model->columns());
    Settings s(m_settingsKey);
    s.writeString(QStringLiteral("GroupBy"), grouping().join(QLatin1Char(';')));
    s.sync();
}

void GridView::setGroupSummary(const QString& format)
{
    m_groupSummary = format;
    // Rebuilds the groups so that existing captions take the new format.
    m_groups->setSummary(format);
}

GridView::SortState GridView::sortState(int column) const
{
    // Out-of-range columns report None.
    return column >= 0 && column < m_sortStates.size() ? m_sortStates.at(column) : SortState::None;
}

void GridView::clickHeader(int column)
{
    // While rows are grouped the groups give the order; a header click changes nothing.
    if (!m_grouping.isEmpty() || column < 0 || column >= m_model->columns().size())
        return;
    // A column sorted descending turns ascending; any other state turns descending, so the first
    // click on a column sorts it descending.
    const SortState wanted =
        sortState(column) == SortState::Descending ? SortState::Ascending : SortState::Descending;
    const Qt::SortOrder order =
        wanted == SortState::Descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // With a sort handler set, that handler sorts, and its false return leaves the states and the
    // indicator as they were.
    if (m_sortHandler) {
        if (!m_sortHandler(m_model->columns().at(column), order))
            return;
    } else {
        // The sorter gets its source only at the first sort; setRows does nothing when the sorter
        // is already the rows.
        if (!m_sorter->sourceModel())
            m_sorter->setSourceModel(m_model);
        m_sorter->sort(column, order);
        m_groups->setRows(m_sorter);
    }
    // Only the clicked column keeps a state.
    for (SortState& s : m_sortStates)
        s = SortState::None;
    if (column < m_sortStates.size())
        m_sortStates[column] = wanted;
    m_view->header()->setSortIndicator(column, order);
}

// GroupModel goes back to the data set model before the sorter is detached, so it stops following
// the sorter first. A null source model is what setColumns checks for to know whether the grid's
// own sort is active.
void GridView::removeSorting()
{
    for (SortState& s : m_sortStates)
        s = SortState::None;
    m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_groups->setRows(m_model);
    if (m_sorter->sourceModel())
        m_sorter->sort(-1);
    m_sorter->setSourceModel(nullptr);
}

void GridView::setColumnVisible(const QString& field, bool visible)
{
    // An unknown field is ignored.
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    m_view->header()->setSectionHidden(c, !visible);
    placeFooter();
}

bool GridView::isColumnVisible(const QString& field) const
{
    const int c = m_model->columnOf(field);
    return c >= 0 && !m_view->header()->isSectionHidden(c);
}

void GridView::moveColumn(const QString& field, int visualPosition)
{
    ty3::moveColumn(m_view->header(), m_model->columnOf(field), visualPosition);
}

QStringList GridView::visualOrder() const
{
    return columnOrder(m_view->header(), m_model->columns());
}

void GridView::setGrouping(const QStringList& fields)
{
    // Fields that match no column, and repeats, are dropped. m_grouping keeps the column's own
    // field names in the order given.
    QList<int> columns;
    m_grouping.clear();
    for (const QString& f : fields) {
        const int c = m_model->columnOf(f);
        if (c >= 0 && !columns.contains(c)) {
            columns.append(c);
            m_grouping.append(m_model->columns().at(c).field);
        }
    }
    // Grouped columns show in their group rows, not as columns of their own.
    for (int c = 0; c < m_model->columns().size(); ++c) {
        if (columns.contains(c))
            m_view->header()->setSectionHidden(c, true);
    }
    // The expand decoration appears only while rows are grouped.
    m_view->setRootIsDecorated(!columns.isEmpty());
    m_groups->setGrouping(columns);
    updateGroupPanel();
    emit orderChanged();
}

QStringList GridView::grouping() const
{
    return m_grouping;
}

void GridView::updateGroupPanel()
{
    // Removes every item, deleting its widget. The stretch item has no widget, so deleting its
    // widget deletes a null pointer.
    while (QLayoutItem* item = m_groupLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_grouping.isEmpty()) {
        auto* hint = new QLabel(tr("Drag a column header here to group by that column"));
        hint->setObjectName(QStringLiteral("groupHint"));
        hint->setForegroundRole(QPalette::BrightText);
        m_groupLayout->addWidget(hint);
    }
    // One button per grouped field; clicking it regroups without that field and shows its column
    // again.
    for (const QString& field : std::as_const(m_grouping)) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("group_") + field);
        button->setText(m_model->columns().at(m_model->columnOf(field)).title());
        button->setToolTip(tr("Click to remove this grouping"));
        connect(button, &QToolButton::clicked, this, [this, field] {
            QStringList rest = m_grouping;
            rest.removeAll(field);
            setGrouping(rest);
            setColumnVisible(field, true);
        });
        m_groupLayout->addWidget(button);
    }
    // The stretch keeps the hint and buttons packed at the left.
    m_groupLayout->addStretch(1);
}

void GridView::showHeaderMenu(const QPoint& pos)
{
    QHeaderView* header = m_view->header();
    // -1 when the click is past the last section, and then no grouping action is offered.
    const int column = header->logicalIndexAt(pos);
    QMenu menu(this);
    if (column >= 0) {
        const QString field = m_model->columns().at(column).field;
        // The field is appended to the grouping; setGrouping drops it if it is already there.
        menu.addAction(tr("Group By This Column"), this,
                       [this, field] { setGrouping(m_grouping + QStringList{field}); });
    }
    if (!m_grouping.isEmpty())
        menu.addAction(tr("Remove Grouping"), this, [this] {
            const QStringList was = m_grouping;
            setGrouping({});
            for (const QString& f : was)
                setColumnVisible(f, true);
        });
    menu.addSeparator();
    menu.addAction(tr("Customize..."), this, [this] { customize(); });
    // Runs the menu modally at the click's screen position.
    menu.exec(header->mapToGlobal(pos));
}

void GridView::customize()
{
    QList<ColumnChoice> choices;
    // Choices follow the visual order; a grouped column counts as shown even though its section is
    // hidden.
    for (const QString& field : visualOrder()) {
        const GridColumn& c = m_model->columns().at(m_model->columnOf(field));
        choices.append({field, c.title(), isColumnVisible(field) || m_grouping.contains(field)});
    }
    const std::optional<QList<ColumnChoice>> chosen = chooseColumns(this, choices);
    if (!chosen)
        return;
    // Each chosen field is moved in turn to its place in the returned list.
    for (int i = 0; i < chosen->size(); ++i) {
        const ColumnChoice& c = chosen->at(i);
        moveColumn(c.field, i);
        // A grouped column shows in its group rows, whatever is ticked.
        if (!m_grouping.contains(c.field))
            setColumnVisible(c.field, c.shown);
    }
}

// GroupModel gives a row of its rows model, -1 for a group row or an invalid index. When those
// rows are the data set's own, that row is the data set row; otherwise the sorter maps it back.
int GridView::dataRowOf(const QModelIndex& viewIndex) const
{
    const int sorted = m_groups->rowOf(viewIndex);
    if (sorted < 0 || m_groups->rows() == m_model)
        return sorted;
    return m_sorter->mapToSource(m_sorter->index(sorted, 0)).row();
}

// The reverse of dataRowOf, giving the column-0 index of a data set row, or an invalid index for a
// row out of range or not shown.
QModelIndex GridView::viewIndexOfRow(int dataSetRow) const
{
    if (dataSetRow < 0 || dataSetRow >= m_model->rowCount())
        return {};
    if (m_groups->rows() == m_model)
        return m_groups->indexOfRow(dataSetRow);
    const QModelIndex sorted = m_sorter->mapFromSource(m_model->index(dataSetRow, 0));
    return m_groups->indexOfRow(sorted.row());
}

int GridView::currentDataRow() const
{
    return dataRowOf(m_view->currentIndex());
}

// Data set rows of the selected data rows in shown order; group rows are skipped. isRowSelected is
// given the parent so that rows inside groups are found.
QList<int> GridView::selectedDataRows() const
{
    QList<int> out;
    for (const QModelIndex& index : dataRowsInOrder()) {
        const int row = dataRowOf(index);
        if (row >= 0 && m_view->selectionModel()->isRowSelected(index.row(), index.parent()))
            out.append(row);
    }
    return out;
}

// Rows with no view index are skipped. The first valid row becomes current through moveToViewRow,
// which clears the selection, so the full selection is applied after it.
void GridView::selectDataRows(const QList<int>& dataSetRows)
{
    QItemSelection selection;
    QModelIndex first;
    for (const int row : dataSetRows) {
        const QModelIndex index = viewIndexOfRow(row);
        if (!index.isValid())
            continue;
        if (!first.isValid())
            first = index;
        selection.select(index, index);
    }
    if (first.isValid())
        moveToViewRow(first);
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
}

// The data row after the current one in shown order, or else the one before it. It is -1 when the
// current row is a group row, missing, or the only data row.
int GridView::neighbourDataRow() const
{
    const QModelIndex current = m_view->currentIndex();
    if (dataRowOf(current) < 0)
        return -1;
    // The view walks rows as shown: into open groups, past closed ones.
    for (QModelIndex i = m_view->indexBelow(current); i.isValid(); i = m_view->indexBelow(i)) {
        if (!m_groups->isGroup(i))
            return dataRowOf(i);
    }
    for (QModelIndex i = m_view->indexAbove(current); i.isValid(); i = m_view->indexAbove(i)) {
        if (!m_groups->isGroup(i))
            return dataRowOf(i);
    }
    return -1;
}

void GridView::syncFromDataSet()
{
    // Set while either sync runs, so the view's currentChanged does not move the data set back.
    if (m_syncing)
        return;
    const DataSet* ds = m_model->dataSet();
    const QModelIndex target = viewIndexOfRow(ds ? ds->currentRow() : -1);
    // Already on the right row: nothing is done, and the selection is left as it is.
    if (target == m_view->currentIndex().siblingAtColumn(0))
        return;
    m_syncing = true;
    if (target.isValid()) {
        // Every enclosing group is opened so the row can be seen.
        for (QModelIndex p = target.parent(); p.isValid(); p = p.parent())
            m_view->expand(p);
        m_view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        m_view->scrollTo(target);
    } else {
        // With no data set or no current row the view has no current row either.
        m_view->selectionModel()->clear();
    }
    m_syncing = false;
}

void GridView::syncToDataSet(const QModelIndex& current)
{
    if (m_syncing)
        return;
    DataSet* ds = m_model->dataSet();
    const int row = dataRowOf(current);
    // Group rows, a missing data set and the row already current make no move.
    if (!ds || row < 0 || row == ds->currentRow())
        return;
    m_syncing = true;
    // guard() returns whether the move went through.
    const bool moved = guard([&] { ds->moveTo(row); });
    m_syncing = false;
    // A move the data set refused (a pending edit that does not post) puts the view back.
    if (!moved)
        syncFromDataSet();
}

// Every row in depth-first order, groups before their members, whatever is expanded; group rows
// are included. Rows go on the stack in reverse so they come off in order: group A with x and y,
// then B, gives A, x, y, B.
QList<QModelIndex> GridView::dataRowsInOrder() const
{
    QList<QModelIndex> out;
    QList<QModelIndex> stack;
    for (int r = m_groups->rowCount() - 1; r >= 0; --r)
        stack.append(m_groups->index(r, 0));
    while (!stack.isEmpty()) {
        const QModelIndex i = stack.takeLast();
        out.append(i);
        for (int r = m_groups->rowCount(i) - 1; r >= 0; --r)
            stack.append(m_groups->index(r, 0, i));
    }
    return out;
}

void GridView::moveToViewRow(const QModelIndex& index)
{
    // An invalid index is ignored.
    if (!index.isValid())
        return;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        m_view->expand(p);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

void GridView::first()
{
    // The first data row in shown order, skipping group rows.
    for (const QModelIndex& i : dataRowsInOrder()) {
        if (!m_groups->isGroup(i))
            return moveToViewRow(i);
    }
}

// Walks from the end to the last data row.
void GridView::last()
{
    const QList<QModelIndex> all = dataRowsInOrder();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (!m_groups->isGroup(*it))
            return moveToViewRow(*it);
    }
}

void GridView::next()
{
    const QList<QModelIndex> all = dataRowsInOrder();
    // -1 when there is no current row, and then the search starts at 0, so next() goes to the
    // first data row.
    const qsizetype at = all.indexOf(m_view->currentIndex().siblingAtColumn(0));
    for (qsizetype i = at + 1; i < all.size(); ++i) {
        if (!m_groups->isGroup(all.at(i)))
            return moveToViewRow(all.at(i));
    }
}

// True when prior() would find a row: before the current row, or anywhere when there is no current
// row.
bool GridView::canMoveBack() const
{
    const QList<QModelIndex> all = dataRowsInOrder();
    const qsizetype at = all.indexOf(m_view->currentIndex().siblingAtColumn(0));
    for (qsizetype i = (at < 0 ? all.size() : at) - 1; i >= 0; --i) {
        if (!m_groups->isGroup(all.at(i)))
            return true;
    }
    return false;
}

// True when next() would find a data row after the current one, or anywhere when there is no
// current row.
bool GridView::canMoveOn() const
{
    const QList<QModelIndex> all = dataRowsInOrder();
    const qsizetype at = all.indexOf(m_view->currentIndex().siblingAtColumn(0));
    for (qsizetype i = at + 1; i < all.size(); ++i) {
        if (!m_groups->isGroup(all.at(i)))
            return true;
    }
    return false;
}

void GridView::prior()
{
    const QList<QModelIndex> all = dataRowsInOrder();
    const qsizetype at = all.indexOf(m_view->currentIndex().siblingAtColumn(0));
    // With no current row the search starts from the end, so prior() goes to the last data row.
    for (qsizetype i = (at < 0 ? all.size() : at) - 1; i >= 0; --i) {
        if (!m_groups->isGroup(all.at(i)))
            return moveToViewRow(all.at(i));
    }
}

// Recomputes every summary label from the data set's records, in record order; the view's grouping
// and sorting do not change the figures.
void GridView::updateFooter()
{
    const DataSet* ds = m_model->dataSet();
    for (int c = 0; c < m_footerLabels.size() && c < m_model->columns().size(); ++c) {
        const GridColumn& col = m_model->columns().at(c);
        QString text;
        const int field = m_model->fieldIndex(c);
        // A closed data set counts as having no rows.
        const int rows = ds && ds->isOpen() ? ds->recordCount() : 0;
        if (col.footer == GridColumn::Summary::Count) {
            // The footerFormatOne format is used for exactly one row when it is set: 1 row uses
            // footerFormatOne, and 2 rows use footerFormat.
            const bool one = rows == 1 && !col.footerFormatOne.isEmpty();
            text = display::formatNumber(one ? col.footerFormatOne : col.footerFormat, rows);
        } else if (col.footer != GridColumn::Summary::None && field >= 0) {
            Money money;
            double sum = 0;
            int counted = 0;
            bool isMoney = false;
            for (int r = 0; r < rows; ++r) {
                // An amount as it is held, without a QVariant: a long list is summed at every
                // reset. Anything else (Null included) is read as a value.
                Money held;
                // moneyAt answers the amounts directly; everything else goes through valueAt.
                if (ds->moneyAt(r, field, &held)) {
                    ++counted;
                    isMoney = true;
                    money += held;
                    continue;
                }
                const QVariant v = ds->valueAt(r, field);
                if (isNullValue(v))
                    continue;
                ++counted;
                if (v.metaType() == QMetaType::fromType<Money>()) {
                    isMoney = true;
                    money += v.value<Money>();
                } else {
                    sum += v.toDouble();
                }
            }
            // Once any value is Money, the total is taken from the money sum.
            const double total = isMoney ? money.toDouble() : sum;
            if (col.footer == GridColumn::Summary::Sum)
                text = isMoney ? display::formatMoney(col.footerFormat, money)
                               : display::formatNumber(col.footerFormat, total);
            else if (counted > 0)
                text = display::formatNumber(col.footerFormat, total / counted);
        }
        m_footerLabels.at(c)->setText(text);
    }
    // Placed now and again after the header's next layout.
    placeFooter();
    // Hidden and resized sections reach their places in the header's next layout.
    QMetaObject::invokeMethod(this, &GridView::placeFooter, Qt::QueuedConnection);
}

QString GridView::footerText(const QString& field) const
{
    const int c = m_model->columnOf(field);
    // Unknown fields, and columns with no label, give an empty string.
    return c >= 0 && c < m_footerLabels.size() ? m_footerLabels.at(c)->text() : QString();
}

void GridView::placeFooter()
{
    const QHeaderView* header = m_view->header();
    // Converts the viewport's x into footer coordinates; sectionViewportPosition already allows
    // for scrolling and moved sections.
    const int offset = m_view->viewport()->mapTo(this, QPoint()).x() - m_footer->x();
    for (int c = 0; c < m_footerLabels.size(); ++c) {
        QLabel* label = m_footerLabels.at(c);
        const bool shown = c < m_model->columns().size() &&
                           m_model->columns().at(c).footer != GridColumn::Summary::None &&
                           !header->isSectionHidden(c);
        label->setVisible(shown);
        if (!shown)
            continue;
        // A summary wider than its column runs on to the right rather than being cut.
        const int width = header->sectionSize(c) - 6;
        const int wanted = label->sizeHint().width();
        label->setAlignment(Qt::AlignVCenter | (wanted > width ? Qt::AlignLeft : Qt::AlignRight));
        label->setGeometry(offset + header->sectionViewportPosition(c) + 2, 0, qMax(width, wanted),
                           m_footer->height());
    }
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    QHeaderView* header = m_view->header();
    // The press point is kept because the move event decides the column from where the drag began.
    if (watched == header->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressedAt = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (watched == header->viewport() && event->type() == QEvent::MouseMove) {
        // A header dragged off the header, downwards or up into the group panel, becomes a drag
        // of its column; within the header it still moves the column.
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint at = me->position().toPoint();
        // With a 24-pixel header the drag starts above y -12 or below y 36, that is more than half
        // a header height off either edge.
        if ((me->buttons() & Qt::LeftButton) &&
            (at.y() < -header->height() / 2 || at.y() > header->height() * 3 / 2)) {
            const int column = header->logicalIndexAt(m_pressedAt);
            if (column >= 0) {
                auto* mime = new QMimeData;
                mime->setData(kColumnMime, m_model->columns().at(column).field.toUtf8());
                auto* drag = new QDrag(this);
                drag->setMimeData(mime);
                // Blocks until the drop or cancel; returning true keeps the header from handling
                // the move as well.
                drag->exec(Qt::MoveAction);
                return true;
            }
        }
    }
    if (watched == m_groupPanel) {
        // Every drag-enter is consumed, but only one carrying a column is accepted.
        if (event->type() == QEvent::DragEnter) {
            auto* e = static_cast<QDragEnterEvent*>(event);
            if (e->mimeData()->hasFormat(kColumnMime))
                e->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            const QString field = QString::fromUtf8(e->mimeData()->data(kColumnMime));
            // A drop of an already grouped field, or one with no field, is consumed and changes
            // nothing.
            if (!field.isEmpty() && !m_grouping.contains(field)) {
                e->acceptProposedAction();
                setGrouping(m_grouping + QStringList{field});
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// With a grouped grid the move follows the grid's shown order; otherwise it goes to the data set
// when it is open, and does nothing without one.
void navigate(DataSet* ds, GridView* groupedGrid, Move move)
{
    // A grouped grid moves in the order it shows; otherwise the list moves in its own.
    const auto go = [move](auto* to) {
        // Both GridView and DataSet provide first, prior, next and last, so one generic lambda
        // drives either.
        switch (move) {
        case Move::First:
            to->first();
            break;
        case Move::Prior:
            to->prior();
            break;
        case Move::Next:
            to->next();
            break;
        case Move::Last:
            to->last();
            break;
        }
    };
    if (groupedGrid)
        go(groupedGrid);
    else if (ds && ds->isOpen())
        go(ds);
}

NavigationRoom navigationRoom(const DataSet* ds, const GridView* groupedGrid)
{
    NavigationRoom room;
    // A closed, editing or empty data set gets a default NavigationRoom.
    if (!ds || !ds->isOpen() || ds->isEditing() || ds->recordCount() <= 0)
        return room;
    if (groupedGrid)
        return {groupedGrid->canMoveBack(), groupedGrid->canMoveOn()};
    // Both ways start open and are narrowed by the current row: row 0 of 5 gives back false and on
    // true, and row 4 gives back true and on false. With no current row both stay true.
    room.back = room.on = true;
    if (const int row = ds->currentRow(); row >= 0) {
        room.back = row > 0;
        room.on = row < ds->recordCount() - 1;
    }
    return room;
}

} // namespace ty3
