#pragma once

#include <QIcon>
#include <QList>
#include <QVariant>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;

namespace ty3 {
class FormStorage;
class TreeView;
} // namespace ty3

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
};
