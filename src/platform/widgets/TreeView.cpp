#include "platform/widgets/TreeView.h"

namespace ty3 {

TreeView::TreeView(QWidget* parent) : QTreeView(parent), m_model(new TreeModel(this))
{
    setModel(m_model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double-click opens the record; it must not also open or close the branch.
    setExpandsOnDoubleClick(false);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit opened(m_model->keyOf(index)); });
    connect(
        selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { emit currentKeyChanged(m_model->keyOf(current)); });
}

TreeView::~TreeView() = default;

void TreeView::setRows(const TreeRows* rows)
{
    m_rows = rows;
    rebuild();
}

void TreeView::rebuild()
{
    const QVariant selected = currentKey();
    // The open branches, by key: only branches below open ones can be open.
    QList<QVariant> open;
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int r = 0, n = m_model->rowCount(parent); r < n; ++r) {
            const QModelIndex child = m_model->index(r, 0, parent);
            if (m_model->hasChildren(child) && isExpanded(child)) {
                open.append(m_model->keyOf(child));
                pending.append(child);
            }
        }
    }

    QSignalBlocker blocker(selectionModel());
    if (m_rows)
        m_model->buildOver(*m_rows);
    else
        m_model->clear();
    for (const QVariant& key : std::as_const(open)) {
        const QModelIndex index = m_model->indexOfKey(key);
        if (index.isValid())
            setExpanded(index, true);
    }
    const QModelIndex current = m_model->indexOfKey(selected);
    if (current.isValid()) {
        scrollTo(current);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    }
    blocker.unblock();
    if (!current.isValid() && selected.isValid())
        emit currentKeyChanged(QVariant());
}

void TreeView::setDisplayField(const QString& fields)
{
    if (fields == m_model->displayField())
        return;
    m_model->setDisplayField(fields);
    rebuild();
}

QVariant TreeView::currentKey() const
{
    return m_model->keyOf(currentIndex());
}

bool TreeView::setCurrentKey(const QVariant& key)
{
    const QModelIndex index = m_model->indexOfKey(key);
    if (!index.isValid())
        return false;
    scrollTo(index);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

} // namespace ty3
