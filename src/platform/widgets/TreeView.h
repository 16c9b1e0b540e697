#pragma once

#include "platform/widgets/TreeModel.h"

#include <QTreeView>

namespace ty3 {

/// A tree over flat rows (see TreeModel). Rebuilding keeps the selected row and the open
/// branches by key. A double-click opens the row (opened()) and leaves its branch as it was; the
/// expand button still expands on a single click.
class TreeView : public QTreeView {
    Q_OBJECT
    /// "Description", or "ID; Description" to put the key in front; kept by form storage.
    Q_PROPERTY(QString displayField READ displayField WRITE setDisplayField)

public:
    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    TreeModel* treeModel() const { return m_model; }

    /// The rows the tree is built from (not owned; they must live as long as they are set, and
    /// the tree must be rebuilt when they change: it reads a node's text as the node is shown).
    /// Setting them builds the tree.
    void setRows(const TreeRows* rows);
    const TreeRows* rows() const { return m_rows; }
    /// Builds the tree again from the rows, as after their data set reopened.
    void rebuild();

    QString displayField() const { return m_model->displayField(); }
    void setDisplayField(const QString& fields);

    /// Collapses every branch as collapseAll() does, without laying the rows out again when no
    /// branch has been opened since the tree was built or last collapsed.
    void collapseBranches();
    /// False when no branch can be open: none was opened since the tree was built or collapsed.
    bool mayHaveOpenBranch() const { return m_anyExpanded; }

    QVariant currentKey() const;
    /// Selects the row with this key, opening the branches above it; false when there is none.
    bool setCurrentKey(const QVariant& key);

signals:
    /// The selected row changed (an invalid key when nothing is selected).
    void currentKeyChanged(const QVariant& key);
    /// A row was double-clicked.
    void opened(const QVariant& key);

private:
    const TreeRows* m_rows = nullptr;
    TreeModel* m_model;
    bool m_anyExpanded = false; // a branch may be open: one was, since the last build or collapse
};

} // namespace ty3
