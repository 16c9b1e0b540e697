#pragma once

#include "platform/widgets/TreeView.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace ty3 {

/// A drop-down box whose list is a tree (see TreeModel): the box shows the chosen row's text and
/// its button, a click on the box, F4 or Alt+Down open the tree below it. A row with children
/// only opens and closes its branch; any other row is chosen by a click or Enter, which closes
/// the tree. Escape closes it and keeps the choice.
class TreeCombo : public QWidget {
    Q_OBJECT

public:
    explicit TreeCombo(QWidget* parent = nullptr);
    ~TreeCombo() override;

    /// The tree inside the drop-down (its model says how rows become nodes).
    TreeView* tree() const { return m_tree; }
    TreeModel* treeModel() const { return m_tree->treeModel(); }
    /// The rows the tree is built from (not owned; they must live as long as they are set).
    /// The choice is kept when its row is still there and may be chosen.
    void setRows(const TreeRows* rows);

    /// The chosen row's key; invalid when nothing is chosen.
    QVariant currentKey() const { return m_key; }
    /// Chooses the row with this key; false (and no change) when there is none or it has
    /// children. An invalid key clears the choice.
    bool setCurrentKey(const QVariant& key);
    /// The chosen row's text as the box shows it.
    QString currentText() const;
    /// Whether the node may be chosen: it exists and has no children.
    bool isChoosable(const QModelIndex& index) const;

    /// What to record first when nothing in the tree may be chosen for the box's purpose: while
    /// it is set, the tree does not drop down and the text is shown instead (and is the box's
    /// tool tip). Empty: the tree opens.
    void setUnavailableHint(const QString& hint);
    QString unavailableHint() const { return m_hint; }

    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;

signals:
    /// The user chose another row (or setCurrentKey() did).
    void currentKeyChanged(const QVariant& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(const QModelIndex& index);
    void showChoice();

    QLineEdit* m_box;
    QToolButton* m_button;
    QPointer<QWidget> m_popup;
    TreeView* m_tree;
    QVariant m_key;
    QString m_hint;
};

} // namespace ty3
