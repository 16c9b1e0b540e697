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
    // Every way of opening a branch says so; a new build opens none (the view forgets them).
    connect(this, &QTreeView::expanded, this, [this] { m_anyExpanded = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_anyExpanded = false; });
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
    // The open branches, by key: only branches below open ones can be open. None can be when
    // none was opened since the last build, and the roots are not walked.
    QList<QVariant> open;
    QList<QModelIndex> pending;
    if (m_anyExpanded)
        pending.append(QModelIndex());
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
    // A node's text is read from its row as it is shown: over rows the tree keeps its shape,
    // open branches, current row and scroll position, and is only drawn again.
    if (m_rows)
        viewport()->update();
    else
        rebuild();
}

void TreeView::collapseBranches()
{
    // Collapsing lays out every row again, which over a long list of roots costs as much as
    // showing it.
    if (!m_anyExpanded)
        return;
    collapseAll();
    m_anyExpanded = false;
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
