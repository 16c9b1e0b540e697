#include "platform/widgets/TreeModel.h"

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
    if (!m_nodes.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QString TreeModel::keyText(const QVariant& key)
{
    return key.isNull() ? QString() : key.toString();
}

QString TreeModel::nodeText(const TreeRows& rows, int row) const
{
    QStringList parts;
    parts.reserve(m_displayFields.size());
    for (const QString& field : m_displayFields)
        parts.append(rows.value(row, field).toString());
    return parts.join(kDisplaySeparator);
}

void TreeModel::clear()
{
    beginResetModel();
    m_nodes.clear();
    m_roots.clear();
    m_byKey.clear();
    endResetModel();
}

void TreeModel::build(const TreeRows& rows)
{
    beginResetModel();
    m_nodes.clear();
    m_roots.clear();
    m_byKey.clear();

    const int n = rows.rowCount();
    m_nodes.resize(n);
    m_byKey.reserve(n);
    QList<QString> parentKeys(n);
    for (int i = 0; i < n; ++i) {
        Node& node = m_nodes[i];
        node.key = rows.value(i, m_keyField);
        node.text = nodeText(rows, i);
        const QVariant image = rows.value(i, m_imageField);
        node.image = image.isNull() ? -1 : image.toInt();
        parentKeys[i] = keyText(rows.value(i, m_parentField));
        const QString key = keyText(node.key);
        // A repeated key keeps its first row; children hang there.
        if (!key.isEmpty() && !m_byKey.contains(key))
            m_byKey.insert(key, i);
    }
    for (int i = 0; i < n; ++i) {
        const int p = parentKeys.at(i).isEmpty() ? -1 : m_byKey.value(parentKeys.at(i), -1);
        m_nodes[i].parent = p == i ? -1 : p;
    }

    // Cut cycles: follow each row's parents; meeting a row of the walk under way closes a cycle,
    // which is opened at the row met. Every row is walked once.
    enum : char { Unseen, OnPath, Done };
    QList<char> state(n, Unseen);
    QList<int> path;
    for (int i = 0; i < n; ++i) {
        path.clear();
        int j = i;
        while (j >= 0 && state.at(j) == Unseen) {
            state[j] = OnPath;
            path.append(j);
            j = m_nodes.at(j).parent;
        }
        if (j >= 0 && state.at(j) == OnPath)
            m_nodes[j].parent = -1;
        for (const int k : std::as_const(path))
            state[k] = Done;
    }

    for (int i = 0; i < n; ++i) {
        Node& node = m_nodes[i];
        QList<int>& siblings = node.parent < 0 ? m_roots : m_nodes[node.parent].children;
        node.rowInParent = int(siblings.size());
        siblings.append(i);
    }
    endResetModel();
}

QModelIndex TreeModel::indexOfKey(const QVariant& key) const
{
    const int node = m_byKey.value(keyText(key), -1);
    return node < 0 ? QModelIndex() : createIndex(m_nodes.at(node).rowInParent, 0, quintptr(node));
}

QVariant TreeModel::keyOf(const QModelIndex& index) const
{
    return index.isValid() ? m_nodes.at(int(index.internalId())).key : QVariant();
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<int>& siblings =
        parent.isValid() ? m_nodes.at(int(parent.internalId())).children : m_roots;
    if (row >= siblings.size())
        return {};
    return createIndex(row, 0, quintptr(siblings.at(row)));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int p = m_nodes.at(int(child.internalId())).parent;
    return p < 0 ? QModelIndex() : createIndex(m_nodes.at(p).rowInParent, 0, quintptr(p));
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? m_nodes.at(int(parent.internalId())).children.size()
                                : m_roots.size());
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
    const Node& node = m_nodes.at(i);
    switch (role) {
    case Qt::DisplayRole:
        return node.text;
    case Qt::DecorationRole:
        return node.image >= 0 && node.image < m_images.size() ? QVariant(m_images.at(node.image))
                                                               : QVariant();
    case KeyRole:
        return node.key;
    case RowRole:
        return i;
    default:
        return {};
    }
}

} // namespace ty3
