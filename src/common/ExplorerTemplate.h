#pragma once

#include <QIcon>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QToolButton;

namespace ty3 {
class DataSet;
class FormStorage;
class TreeView;
} // namespace ty3

class TExplorerRows;

/// An explorer tree hosted by the main window, with expand-all, collapse-all and a pop-up whose
/// "Show ID" puts each record's ID in front of its description. The choice and the tree's display
/// field are kept in the section a descendant names ("Machine Explorer").
///
/// A double-click on a node opens its record (opened()) and leaves the node open or closed as it
/// was; the expand button still opens a node with a single click.
class TfrmExplorer : public QWidget {
    Q_OBJECT
public:
    explicit TfrmExplorer(QWidget* parent = nullptr);
    ~TfrmExplorer() override;

    /// "ID; Description" with the ID shown, else "Description".
    static QString displayFieldFor(bool showId);

    /// After the stored values are read: the display field follows "Show ID"; the tree starts
    /// collapsed.
    void FormStorage1RestorePlacement();
    /// Flips "Show ID" and shows the tree accordingly.
    void chkIDClick();
    void ExpandTree();
    void collapseTree();
    void btnCustomizeClick();

    /// Builds the tree from the rows of a data set (key and parent columns as named) and builds
    /// it again whenever the data set is reopened or refreshed; nullptr unbinds it.
    void SetDataSet(ty3::DataSet* ADataSet, const QString& AKeyField, const QString& AParentField);
    ty3::DataSet* DataSet() const { return m_dataSet; }
    /// A column of the node with this key, from the bound data set (invalid when there is none).
    QVariant NodeValue(const QVariant& AKey, const QString& AField) const;

    ty3::TreeView* treeExplorer;
    QList<QIcon> imgType;
    QWidget* panTreeHeader;
    QToolButton* SpeedButton1; // expand all
    QToolButton* SpeedButton2; // collapse all
    QToolButton* btnCustomize;
    QMenu* popMain;
    QAction* chkID;
    QAction* CollapseAll1;
    QAction* ExpandAll1;
    ty3::FormStorage* FormStorage1;

signals:
    /// A node was double-clicked: the record with this key is to be opened.
    void opened(const QVariant& key);

private:
    void applyDisplayField();
    /// Builds the tree again when the data set holds other rows than it was built from.
    void rebuildTree();
    /// Expand All while some branch is closed, Collapse All while some is open.
    void updateExpandCollapse();
    void scheduleExpandCollapse();

    ty3::DataSet* m_dataSet = nullptr;
    quint64 m_builtFrom = 0; // the data set's generation the tree was built from
    std::unique_ptr<TExplorerRows> m_rows;
    QList<QMetaObject::Connection> m_links;
    bool m_expandCollapsePending = false;
};
