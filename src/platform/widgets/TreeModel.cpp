/*
 * Builds a one-column item model for a tree out of a flat table, where each row's key field and
 * parent field link it to another row. The structure lives in flat arrays indexed by source row,
 * and each QModelIndex carries its source row as its internal id. buildOver() indexes the keys,
 * turns each parent value into a row, cuts cycles, and then lays out three things: the roots, the
 * child rows in ascending order with their parents, and one children array with per-parent
 * offsets. index(), parent() and rowCount() answer by binary search over these arrays. build()
 * copies only the fields it needs into rows it owns; buildOver() reads the given rows in place.
 */
#include "platform/widgets/TreeModel.h"

#include <algorithm>

namespace ty3 {

TreeRows::~TreeRows() = default;

// With no column numbers, buildOver() reads every key and parent through value().
int TreeRows::column(const QString&) const
{
    return -1;
}

TreeRows::Cell TreeRows::cellAt(int, int, int*) const
{
    return Cell::Other;
}

ListTreeRows::ListTreeRows(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{}

QVariant ListTreeRows::value(int row, const QString& field) const
{
    // Field names match case-insensitively, and the first match wins.
    qsizetype column = -1;
    for (qsizetype i = 0; i < m_fields.size() && column < 0; ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            column = i;
    }
    // A row or column out of range gives an invalid QVariant.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return {};
    return m_rows.at(row).at(column);
}

TreeModel::TreeModel(QObject* parent) : QAbstractItemModel(parent)
{}

TreeModel::~TreeModel() = default;

void TreeModel::setDisplayField(const QString& fields)
{
    // "Code; Name;" gives the fields Code and Name.
    m_displayField = fields;
    m_displayFields.clear();
    for (const QString& f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!f.trimmed().isEmpty())
            m_displayFields.append(f.trimmed());
    }
}

void TreeModel::setImages(const QList<QIcon>& images)
{
    m_images = images;
    // No dataChanged is emitted before there are any rows.
    if (m_nodeCount > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QString TreeModel::keyText(const QVariant& key)
{
    // A Null key gives empty text, which the text index never holds, so it matches no row.
    return key.isNull() ? QString() : key.toString();
}

namespace {

bool isWholeNumber(const QVariant& v)
{
    // Only Int, LongLong and UInt count; any other type makes keys go by text.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return !v.isNull();
    default:
        return false;
    }
}

/// The number a key's text stands for, when the text is exactly how that number is written (so
/// that matching numbers is matching the texts).
bool numberOfText(const QString& text, qint64* out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // Only text written exactly as the number matches: "42" gives 42, while "042" and "+42" fail
    // the round trip.
    if (!ok || QString::number(v) != text)
        return false;
    *out = v;
    return true;
}

QVariant keyOfType(QMetaType type, qint64 v)
{
    switch (type.id()) {
    case QMetaType::Int:
        return QVariant(int(v));
    case QMetaType::UInt:
        return QVariant(uint(v));
    default:
        // Any type other than Int and UInt comes back as qlonglong.
        return QVariant(qlonglong(v));
    }
}

} // namespace

QString TreeModel::nodeText(int row) const
{
    if (!m_rows)
        return {};
    QStringList parts;
    parts.reserve(m_displayFields.size());
    for (const QString& field : m_displayFields) {
        QString text = m_rows->value(row, field).toString();
        // The blank-text callback fills only an empty last field; comparing addresses picks the
        // list's last element.
        if (text.isEmpty() && m_blankText && &field == &m_displayFields.constLast())
            text = m_blankText(*m_rows, row);
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(kDisplaySeparator);
}

void TreeModel::clear()
{
    beginResetModel();
    m_rows = nullptr;
    m_ownRows.reset();
    m_nodeCount = 0;
    m_childRows.clear();
    m_parentOf.clear();
    m_parents.clear();
    m_firstChild.clear();
    m_children.clear();
    m_roots.clear();
    m_keys = Keys();
    endResetModel();
}

int TreeModel::rowOfKey(const QVariant& key) const
{
    if (key.isNull() || !key.isValid())
        return -1;
    // While keys are not all whole numbers, lookup goes by text, so the int 5 finds the key "5".
    if (!m_keys.whole)
        return m_keys.byText.value(keyText(key), -1);
    qint64 n = 0;
    if (isWholeNumber(key))
        n = key.toLongLong();
    else if (!numberOfText(keyText(key), &n))
        return -1;
    return rowOfNumber(n);
}

int TreeModel::rowOfNumber(qint64 n) const
{
    const Keys& k = m_keys;
    // `sorted` holds one row per distinct key, in key order; the comparison goes through each
    // row's number.
    const auto it =
        std::lower_bound(k.sorted.begin(), k.sorted.end(), n,
                         [&k](int row, qint64 key) { return k.number(std::size_t(row)) < key; });
    return it != k.sorted.end() && k.number(std::size_t(*it)) == n ? *it : -1;
}

void TreeModel::build(const TreeRows& rows)
{
    // The fields the tree reads later, row by row, kept apart from the rows.
    QStringList fields = m_displayFields;
    // A field used for two purposes is copied only once.
    fields << m_keyField << m_parentField << m_imageField;
    fields.removeDuplicates();
    auto own = std::make_unique<ListTreeRows>(fields);
    for (int i = 0, n = rows.rowCount(); i < n; ++i) {
        QVariantList row;
        row.reserve(fields.size());
        for (const QString& f : std::as_const(fields))
            row.append(rows.value(i, f));
        own->append(std::move(row));
    }
    buildOver(*own);
    // The order matters: buildOver() resets m_ownRows, which would free `own` if it were stored
    // first.
    m_ownRows = std::move(own);
}

void TreeModel::buildOver(const TreeRows& rows)
{
    beginResetModel();
    m_ownRows.reset();
    m_rows = &rows;
    const int n = rows.rowCount();
    m_nodeCount = n;
    m_childRows.clear();
    m_parentOf.clear();
    m_parents.clear();
    m_firstChild.clear();
    m_children.clear();
    m_roots.clear();
    m_keys = Keys();

    // The keys: whole numbers of one type while they are (in 32 bits while they fit), any values
    // from the first that is not.
    Keys& k = m_keys;
    k.narrow.reserve(std::size_t(n));
    // Rows that tell their keys and parents as numbers are read so, without a QVariant each.
    const int keyColumn = rows.column(m_keyField);
    const int parentColumn = rows.column(m_parentField);
    const QMetaType intType = QMetaType::fromType<int>();
    for (int i = 0; i < n; ++i) {
        int number = 0;
        // Fast path: an Int cell is taken without a QVariant, but only while every earlier key was
        // an int.
        if (k.whole && keyColumn >= 0 &&
            rows.cellAt(i, keyColumn, &number) == TreeRows::Cell::Int &&
            (i == 0 || k.type == intType)) {
            k.type = intType;
            if (k.wide)
                k.numbers.push_back(number);
            else
                k.narrow.push_back(number);
            continue;
        }
        const QVariant key = rows.value(i, m_keyField);
        // The first key of another type, such as a LongLong after Ints, or one that is no whole
        // number, ends the number mode below.
        if (k.whole && isWholeNumber(key) && (i == 0 || key.metaType() == k.type)) {
            k.type = key.metaType();
            const qint64 v = key.toLongLong();
            // The first key outside 32 bits moves everything kept so far into 64-bit storage.
            if (!k.wide && (v < INT32_MIN || v > INT32_MAX)) {
                k.wide = true;
                k.numbers.reserve(std::size_t(n));
                k.numbers.assign(k.narrow.begin(), k.narrow.end());
                k.narrow = {};
            }
            if (k.wide)
                k.numbers.push_back(v);
            else
                k.narrow.push_back(std::int32_t(v));
            continue;
        }
        // Earlier keys are rebuilt as QVariants of the recorded type: keys 1, 2, "A" become values
        // [1, 2, "A"].
        if (k.whole) {
            k.whole = false;
            k.values.reserve(n);
            for (int r = 0; r < i; ++r)
                k.values.append(keyOfType(k.type, k.number(std::size_t(r))));
            k.numbers = {};
            k.narrow = {};
        }
        k.values.append(key);
    }
    // A repeated key keeps its first row; children hang there.
    if (k.whole && !k.wide) {
        // Key and row in one number each, sorted without going back to the keys.
        HugeVector<std::uint64_t> pairs(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            pairs[std::size_t(i)] =
                (std::uint64_t(std::uint32_t(k.narrow[std::size_t(i)]) ^ 0x80000000u) << 32) |
                std::uint32_t(i);
        std::sort(pairs.begin(), pairs.end());
        k.sorted.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            k.sorted[std::size_t(i)] = int(std::uint32_t(pairs[std::size_t(i)]));
        pairs = {};
        // Each run of equal keys begins at its earliest row, and unique() keeps only that row.
        k.sorted.erase(std::unique(k.sorted.begin(), k.sorted.end(),
                                   [&k](int a, int b) {
                                       return k.number(std::size_t(a)) == k.number(std::size_t(b));
                                   }),
                       k.sorted.end());
    } else if (k.whole) {
        k.sorted.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            k.sorted[std::size_t(i)] = i;
        std::sort(k.sorted.begin(), k.sorted.end(), [&k](int a, int b) {
            const qint64 x = k.number(std::size_t(a));
            const qint64 y = k.number(std::size_t(b));
            // Ties go to the lower row, so the first row of a repeated key survives unique().
            return x < y || (x == y && a < b);
        });
        k.sorted.erase(std::unique(k.sorted.begin(), k.sorted.end(),
                                   [&k](int a, int b) {
                                       return k.number(std::size_t(a)) == k.number(std::size_t(b));
                                   }),
                       k.sorted.end());
    } else {
        k.byText.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QString text = keyText(k.values.at(i));
            // Empty key texts are skipped, and a repeated text keeps its first row.
            if (!text.isEmpty() && !k.byText.contains(text))
                k.byText.insert(text, i);
        }
    }

    HugeVector<int> parent(std::size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        int number = 0;
        // A Null cell makes a root; an Int cell is looked up by number while keys are whole
        // numbers, and otherwise wrapped so it matches by text.
        const TreeRows::Cell cell =
            parentColumn >= 0 ? rows.cellAt(i, parentColumn, &number) : TreeRows::Cell::Other;
        // A number finds its row as the QVariant of an int would.
        const int p = cell == TreeRows::Cell::Null             ? -1
                      : cell == TreeRows::Cell::Int && k.whole ? rowOfNumber(number)
                      : cell == TreeRows::Cell::Int            ? rowOfKey(QVariant(number))
                                                    : rowOfKey(rows.value(i, m_parentField));
        // A row that names itself as parent becomes a root.
        parent[std::size_t(i)] = p == i ? -1 : p;
    }

    // Cut cycles: follow each row's parents; meeting a row of the walk under way closes a cycle,
    // which is opened at the row met. Every row is walked once.
    {
        // With parents 0→1, 1→2, 2→1, the walk from 0 meets 1 again and makes 1 a root; 2 and 0
        // then hang under 1. Walks that end at an already finished row cut nothing.
        enum : char { Unseen, OnPath, Done };
        HugeVector<char> state(std::size_t(n), Unseen);
        std::vector<int> path;
        for (int i = 0; i < n; ++i) {
            path.clear();
            int j = i;
            while (j >= 0 && state[std::size_t(j)] == Unseen) {
                state[std::size_t(j)] = OnPath;
                path.push_back(j);
                j = parent[std::size_t(j)];
            }
            if (j >= 0 && state[std::size_t(j)] == OnPath)
                parent[std::size_t(j)] = -1;
            for (const int p : path)
                state[std::size_t(p)] = Done;
        }
    }

    // Roots and children in the rows' order.
    const auto childRows =
        std::size_t(std::count_if(parent.begin(), parent.end(), [](int p) { return p >= 0; }));
    m_roots.reserve(std::size_t(n) - childRows);
    m_childRows.reserve(childRows);
    m_parentOf.reserve(childRows);
    // Rows are visited in ascending order, so m_childRows stays sorted, as parentOf() requires.
    for (int i = 0; i < n; ++i) {
        const int p = parent[std::size_t(i)];
        if (p < 0) {
            m_roots.push_back(i);
        } else {
            m_childRows.push_back(i);
            m_parentOf.push_back(p);
        }
    }
    // The rows with children, ascending, and each one's place among them (kept in `parent`,
    // which is not needed any more, for the time of the build).
    HugeVector<int>& slot = parent;
    // Each row that has children is given its place among the parents, in ascending order.
    std::fill(slot.begin(), slot.end(), -1);
    for (const int p : m_parentOf)
        slot[std::size_t(p)] = 0;
    for (int i = 0; i < n; ++i) {
        if (slot[std::size_t(i)] == 0) {
            slot[std::size_t(i)] = int(m_parents.size());
            m_parents.push_back(i);
        }
    }
    // Parents at rows 3 and 7 with two and one children give m_firstChild [0, 2, 3]; slot s owns
    // children m_firstChild[s] up to, not including, m_firstChild[s+1].
    m_firstChild.assign(m_parents.size() + 1, 0);
    for (const int p : m_parentOf)
        ++m_firstChild[std::size_t(slot[std::size_t(p)]) + 1];
    for (std::size_t i = 0; i < m_parents.size(); ++i)
        m_firstChild[i + 1] += m_firstChild[i];
    m_children.resize(childRows);
    std::vector<int> filled(m_parents.size(), 0);
    // Children are placed in ascending row order, keeping siblings sorted, as indexOfRow()
    // requires.
    for (std::size_t c = 0; c < childRows; ++c) {
        const auto at = std::size_t(slot[std::size_t(m_parentOf[c])]);
        m_children[std::size_t(m_firstChild[at] + filled[at]++)] = m_childRows[c];
    }
    endResetModel();
}

int TreeModel::parentOf(int row) const
{
    const auto it = std::lower_bound(m_childRows.begin(), m_childRows.end(), row);
    return it != m_childRows.end() && *it == row ? m_parentOf[std::size_t(it - m_childRows.begin())]
                                                 : -1;
}

std::pair<int, int> TreeModel::childrenOf(int row) const
{
    const auto it = std::lower_bound(m_parents.begin(), m_parents.end(), row);
    // A row with no children gives {0, 0}.
    if (it == m_parents.end() || *it != row)
        return {0, 0};
    const auto slot = std::size_t(it - m_parents.begin());
    return {m_firstChild[slot], m_firstChild[slot + 1] - m_firstChild[slot]};
}

QModelIndex TreeModel::indexOfRow(int row) const
{
    if (row < 0)
        return {};
    // Siblings are in the rows' order: the node's place among them is found by halving.
    const int p = parentOf(row);
    const int* first = m_roots.data();
    const int* last = first + m_roots.size();
    if (p >= 0) {
        const auto [begin, count] = childrenOf(p);
        first = m_children.data() + begin;
        last = first + count;
    }
    // The index's row is the node's place among its siblings; its internal id is the source row.
    return createIndex(int(std::lower_bound(first, last, row) - first), 0, quintptr(row));
}

QModelIndex TreeModel::indexOfKey(const QVariant& key) const
{
    return indexOfRow(rowOfKey(key));
}

QVariant TreeModel::keyOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const auto row = std::size_t(index.internalId());
    // Whole-number keys come back in their recorded type: Int keys as int.
    return m_keys.whole ? keyOfType(m_keys.type, m_keys.number(row))
                        : m_keys.values.at(qsizetype(row));
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // An invalid parent means the roots.
    if (!parent.isValid())
        return row < int(m_roots.size()) ? createIndex(row, 0, quintptr(m_roots[std::size_t(row)]))
                                         : QModelIndex();
    const auto [begin, count] = childrenOf(int(parent.internalId()));
    if (row >= count)
        return {};
    return createIndex(row, 0, quintptr(m_children[std::size_t(begin + row)]));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // A root's parent row is -1, which gives an invalid index.
    return indexOfRow(parentOf(int(child.internalId())));
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return parent.isValid() ? childCount(int(parent.internalId())) : int(m_roots.size());
}

int TreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int i = int(index.internalId());
    switch (role) {
    case Qt::DisplayRole:
        return nodeText(i);
    case Qt::DecorationRole: {
        const QVariant image = m_rows ? m_rows->value(i, m_imageField) : QVariant();
        // The image field indexes m_images; a Null or out-of-range value shows no icon.
        const int at = image.isNull() ? -1 : image.toInt();
        return at >= 0 && at < m_images.size() ? QVariant(m_images.at(at)) : QVariant();
    }
    case KeyRole:
        return keyOf(index);
    case RowRole:
        return i;
    default:
        return {};
    }
}

} // namespace ty3
