#include "platform/widgets/TreeModel.h"

#include <algorithm>

namespace ty3 {

TreeRows::~TreeRows() = default;

ListTreeRows::ListTreeRows(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{}

QVariant ListTreeRows::value(int row, const QString& field) const
{
    qsizetype column = -1;
    for (qsizetype i = 0; i < m_fields.size() && column < 0; ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            column = i;
    }
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return {};
    return m_rows.at(row).at(column);
}

TreeModel::TreeModel(QObject* parent) : QAbstractItemModel(parent)
{}

TreeModel::~TreeModel() = default;

void TreeModel::setDisplayField(const QString& fields)
{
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
    if (m_nodeCount > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QString TreeModel::keyText(const QVariant& key)
{
    return key.isNull() ? QString() : key.toString();
}

namespace {

bool isWholeNumber(const QVariant& v)
{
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
    for (const QString& field : m_displayFields)
        parts.append(m_rows->value(row, field).toString());
    return parts.join(kDisplaySeparator);
}

void TreeModel::clear()
{
    beginResetModel();
    m_rows = nullptr;
    m_ownRows.reset();
    m_nodeCount = 0;
    m_parent.clear();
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
    if (!m_keys.whole)
        return m_keys.byText.value(keyText(key), -1);
    qint64 n = 0;
    if (isWholeNumber(key))
        n = key.toLongLong();
    else if (!numberOfText(keyText(key), &n))
        return -1;
    const std::vector<qint64>& numbers = m_keys.numbers;
    const auto it = std::lower_bound(
        m_keys.sorted.begin(), m_keys.sorted.end(), n,
        [&numbers](int row, qint64 key) { return numbers[std::size_t(row)] < key; });
    return it != m_keys.sorted.end() && numbers[std::size_t(*it)] == n ? *it : -1;
}

void TreeModel::build(const TreeRows& rows)
{
    // The fields the tree reads later, row by row, kept apart from the rows.
    QStringList fields = m_displayFields;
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
    m_ownRows = std::move(own);
}

void TreeModel::buildOver(const TreeRows& rows)
{
    beginResetModel();
    m_ownRows.reset();
    m_rows = &rows;
    const int n = rows.rowCount();
    m_nodeCount = n;
    m_parent.assign(std::size_t(n), -1);
    m_firstChild.assign(std::size_t(n) + 1, 0);
    m_children.clear();
    m_roots.clear();
    m_keys = Keys();

    // The keys: whole numbers of one type while they are, any values from the first that is not.
    Keys& k = m_keys;
    k.numbers.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const QVariant key = rows.value(i, m_keyField);
        if (k.whole && isWholeNumber(key) && (i == 0 || key.metaType() == k.type)) {
            k.type = key.metaType();
            k.numbers.push_back(key.toLongLong());
            continue;
        }
        if (k.whole) {
            k.whole = false;
            k.values.reserve(n);
            for (qint64 v : k.numbers)
                k.values.append(keyOfType(k.type, v));
            k.numbers = {};
        }
        k.values.append(key);
    }
    // A repeated key keeps its first row; children hang there.
    if (k.whole) {
        k.sorted.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            k.sorted[std::size_t(i)] = i;
        const std::vector<qint64>& numbers = k.numbers;
        std::sort(k.sorted.begin(), k.sorted.end(), [&numbers](int a, int b) {
            const qint64 x = numbers[std::size_t(a)];
            const qint64 y = numbers[std::size_t(b)];
            return x < y || (x == y && a < b);
        });
        k.sorted.erase(std::unique(k.sorted.begin(), k.sorted.end(),
                                   [&numbers](int a, int b) {
                                       return numbers[std::size_t(a)] == numbers[std::size_t(b)];
                                   }),
                       k.sorted.end());
    } else {
        k.byText.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QString text = keyText(k.values.at(i));
            if (!text.isEmpty() && !k.byText.contains(text))
                k.byText.insert(text, i);
        }
    }

    for (int i = 0; i < n; ++i) {
        const int p = rowOfKey(rows.value(i, m_parentField));
        m_parent[std::size_t(i)] = p == i ? -1 : p;
    }

    // Cut cycles: follow each row's parents; meeting a row of the walk under way closes a cycle,
    // which is opened at the row met. Every row is walked once.
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(std::size_t(n), Unseen);
    std::vector<int> path;
    for (int i = 0; i < n; ++i) {
        path.clear();
        int j = i;
        while (j >= 0 && state[std::size_t(j)] == Unseen) {
            state[std::size_t(j)] = OnPath;
            path.push_back(j);
            j = m_parent[std::size_t(j)];
        }
        if (j >= 0 && state[std::size_t(j)] == OnPath)
            m_parent[std::size_t(j)] = -1;
        for (const int p : path)
            state[std::size_t(p)] = Done;
    }

    state = {};
    // Children in the rows' order, every node's after one another.
    for (int i = 0; i < n; ++i) {
        const int p = m_parent[std::size_t(i)];
        if (p >= 0)
            ++m_firstChild[std::size_t(p) + 1];
    }
    for (int i = 0; i < n; ++i)
        m_firstChild[std::size_t(i) + 1] += m_firstChild[std::size_t(i)];
    m_children.resize(std::size_t(m_firstChild[std::size_t(n)]));
    std::vector<int> filled(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const int p = m_parent[std::size_t(i)];
        if (p < 0)
            m_roots.push_back(i);
        else
            m_children[std::size_t(m_firstChild[std::size_t(p)] + filled[std::size_t(p)]++)] = i;
    }
    endResetModel();
}

QModelIndex TreeModel::indexOfRow(int row) const
{
    if (row < 0)
        return {};
    // Siblings are in the rows' order: the node's place among them is found by halving.
    const int p = m_parent[std::size_t(row)];
    const int* first = p < 0 ? m_roots.data() : m_children.data() + m_firstChild[std::size_t(p)];
    const int* last = p < 0 ? first + m_roots.size() : first + childCount(p);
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
    return m_keys.whole ? keyOfType(m_keys.type, m_keys.numbers[row])
                        : m_keys.values.at(qsizetype(row));
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_roots.size()) ? createIndex(row, 0, quintptr(m_roots[std::size_t(row)]))
                                         : QModelIndex();
    const auto p = std::size_t(parent.internalId());
    if (row >= childCount(int(p)))
        return {};
    return createIndex(row, 0, quintptr(m_children[std::size_t(m_firstChild[p] + row)]));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOfRow(m_parent[std::size_t(child.internalId())]);
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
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
