/*
 * Forms a drop-down from a read-only line edit and a button, with a TreeView in a Qt::Popup window
 * as its list. m_key holds the chosen row's key. choose() and setCurrentKey() change the key and
 * emit currentKeyChanged only when it differs, and showChoice() writes the chosen node's text into
 * the box. An event filter on the box and the tree turns clicks and keys into opening, choosing
 * and closing. setRows() rebuilds the tree and drops a choice that no longer fits it.
 */
#include "platform/widgets/TreeCombo.h"

#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace ty3 {

TreeCombo::TreeCombo(QWidget* parent)
    : QWidget(parent), m_box(new QLineEdit(this)), m_button(new QToolButton(this)),
      m_popup(new QWidget(this, Qt::Popup)), m_tree(new TreeView(m_popup))
{
    m_box->setObjectName(QStringLiteral("box"));
    m_box->setReadOnly(true);
    // Focus given to the box goes to the combo, whose keyPressEvent() opens the list.
    m_box->setFocusProxy(this);
    // The box is read-only, so a press on it is turned into opening the list.
    m_box->installEventFilter(this);
    m_button->setObjectName(QStringLiteral("dropDown"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_box, 1);
    row->addWidget(m_button);

    m_popup->setObjectName(QStringLiteral("treePopup"));
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->addWidget(m_tree);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->header()->hide();
    // The tree is filtered so that Enter and Escape act on the combo before the view sees them.
    m_tree->installEventFilter(this);

    connect(m_button, &QToolButton::clicked, this, &TreeCombo::showPopup);
    // One click chooses a leaf; a branch opens or closes instead.
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (isChoosable(index))
            choose(index);
        else if (index.isValid())
            m_tree->setExpanded(index, !m_tree->isExpanded(index));
    });
}

TreeCombo::~TreeCombo()
{
    // Detaches the rows from the tree's model before the child widgets go.
    m_tree->setRows(nullptr);
}

void TreeCombo::setRows(const TreeRows* rows)
{
    m_tree->setRows(rows);
    // The old key is looked up in the new model and cleared if it is missing or now a branch;
    // showChoice() runs either way, since the row's text may have changed.
    const QModelIndex kept = treeModel()->indexOfKey(m_key);
    if (m_key.isValid() && !isChoosable(kept)) {
        m_key = QVariant();
        emit currentKeyChanged(m_key);
    }
    showChoice();
}

bool TreeCombo::isChoosable(const QModelIndex& index) const
{
    return index.isValid() && !treeModel()->hasChildren(index);
}

bool TreeCombo::setCurrentKey(const QVariant& key)
{
    // An empty key always succeeds; the signal is emitted only when a choice is actually cleared.
    if (!key.isValid() || key.isNull()) {
        if (m_key.isValid()) {
            m_key = QVariant();
            showChoice();
            emit currentKeyChanged(m_key);
        }
        return true;
    }
    const QModelIndex index = treeModel()->indexOfKey(key);
    // A missing key or a branch returns false, leaving the choice and the box as they were.
    if (!isChoosable(index))
        return false;
    choose(index);
    return true;
}

QString TreeCombo::currentText() const
{
    return m_box->text();
}

void TreeCombo::choose(const QModelIndex& index)
{
    const QVariant key = treeModel()->keyOf(index);
    hidePopup();
    // Choosing the row already chosen closes the list and emits nothing.
    const bool changed = key != m_key;
    m_key = key;
    showChoice();
    if (changed)
        emit currentKeyChanged(m_key);
}

void TreeCombo::showChoice()
{
    const QModelIndex index = treeModel()->indexOfKey(m_key);
    // A key whose row is gone shows as an empty box.
    m_box->setText(m_key.isValid() && index.isValid() ? index.data(Qt::DisplayRole).toString()
                                                      : QString());
    // A text longer than the box shows its beginning.
    m_box->setCursorPosition(0);
}

void TreeCombo::setUnavailableHint(const QString& hint)
{
    m_hint = hint;
    m_box->setToolTip(hint);
}

void TreeCombo::showPopup()
{
    if (!isEnabled())
        return;
    // While a hint is set, it is shown instead of the list, and the list stays closed.
    if (!m_hint.isEmpty()) {
        // Said when the user reaches for the list, not only after OK.
        prompter().message(m_hint);
        return;
    }
    if (m_key.isValid())
        m_tree->setCurrentKey(m_key);
    // Twelve rows high, but at least 160 pixels: a row height of 20 gives 240, and an empty tree,
    // with no row size, gives 160.
    const int height = qMax(160, m_tree->sizeHintForRow(0) * 12);
    QRect area(mapToGlobal(QPoint(0, this->height())), QSize(qMax(width(), 200), height));
    // Above the box when there is no room below it.
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // Moves the popup so that its bottom sits on the box's top edge.
        if (area.bottom() > available.bottom())
            area.moveBottom(mapToGlobal(QPoint(0, 0)).y());
    }
    m_popup->setGeometry(area);
    m_popup->show();
    // The tree takes the focus so that arrow keys, Enter and Escape reach the filter.
    m_tree->setFocus();
}

void TreeCombo::hidePopup()
{
    // m_popup is a QPointer, null once the popup is gone.
    if (m_popup)
        m_popup->hide();
}

bool TreeCombo::isPopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

bool TreeCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::MouseButtonPress) {
        setFocus();
        showPopup();
        // Swallowing the press keeps the read-only box from starting a selection.
        return true;
    }
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndex current = m_tree->currentIndex();
            // Enter on a leaf chooses it and on a branch toggles it; the key is consumed either
            // way.
            if (isChoosable(current))
                choose(current);
            else if (current.isValid())
                m_tree->setExpanded(current, !m_tree->isExpanded(current));
            return true;
        }
        // Closing by key leaves m_key unchanged.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F4) {
            hidePopup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TreeCombo::keyPressEvent(QKeyEvent* event)
{
    // Space also opens the list; any other key goes to QWidget.
    if (event->key() == Qt::Key_F4 || event->key() == Qt::Key_Space ||
        (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier))) {
        showPopup();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ty3
