/*
 * Provides link labels that each name a record, plus the Locate/Open menu shared by the labels of
 * one page. ItemLinkLabel draws its text elided in navy and reports a left double-click or a
 * context-menu request as signals. RecordLinks creates the labels, remembers which label the menu
 * was opened on, and asks the page's IdOf callback for the record ID behind a label. route passes
 * a non-null ID to locateRecord or openRecord after the current event finishes, while LocateItem
 * and OpenItem call them at once.
 */
#include "common/details/RecordLinks.h"

#include "common/FormRegistry.h"
#include "platform/ui/Handler.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace ty3::details {

ItemLinkLabel::ItemLinkLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    setPalette(p);
}

QSize ItemLinkLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    // The layout may shrink the label to about eight average characters plus margins (e.g. 8 × 7 +
    // 2 + 2 = 60 px) even when the text wants more; paintEvent elides the rest.
    size.setWidth(
        std::min(size.width(), fontMetrics().averageCharWidth() * 8 + m.left() + m.right()));
    return size;
}

void ItemLinkLabel::paintEvent(QPaintEvent*)
{
    const QRect room = contentsRect();
    const QString whole = text();
    const QString shown = fontMetrics().elidedText(whole, Qt::ElideRight, room.width());
    // The whole name where the label shows less of it.
    const QString tip = shown == whole ? QString() : whole;
    // paintEvent runs on each repaint, so setToolTip is called only when the tip actually changes.
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

void ItemLinkLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only a left-button double-click counts as the link's action; other buttons get QLabel's own
    // handling.
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
        event->accept();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

void ItemLinkLabel::contextMenuEvent(QContextMenuEvent* event)
{
    // The event is accepted after sending its global position, so it does not go on to the parent
    // widget.
    emit menuRequested(event->globalPos());
    event->accept();
}

RecordLinks::RecordLinks(QWidget* APage, IdOf AIdOf)
    : QObject(APage), mnuLookup(new QMenu(APage)),
      mnuLookup_Locate(new QAction(QStringLiteral("Locate"), this)),
      mnuLookup_Open(new QAction(QStringLiteral("Open"), this)), m_idOf(std::move(AIdOf))
{
    mnuLookup->setObjectName(QStringLiteral("mnuLookup"));
    mnuLookup_Locate->setObjectName(QStringLiteral("mnuLookup_Locate"));
    mnuLookup_Open->setObjectName(QStringLiteral("mnuLookup_Open"));
    mnuLookup->addAction(mnuLookup_Locate);
    mnuLookup->addAction(mnuLookup_Open);
    // Until the menu is opened on a label there is nothing to locate or open.
    mnuLookup_Locate->setEnabled(false);
    mnuLookup_Open->setEnabled(false);
    // Both commands act on m_menuLabel, the label the menu was last opened on.
    connect(mnuLookup_Locate, &QAction::triggered, this, [this] { route(true, m_menuLabel); });
    connect(mnuLookup_Open, &QAction::triggered, this, [this] { route(false, m_menuLabel); });
}

ItemLinkLabel* RecordLinks::addLabel(const QString& AObjectName)
{
    auto* label = new ItemLinkLabel;
    label->setObjectName(AObjectName);
    // A double-click opens the record, the same as the menu's Open.
    connect(label, &ItemLinkLabel::doubleClicked, this, [this, label] { route(false, label); });
    connect(label, &ItemLinkLabel::menuRequested, this, [this, label](const QPoint& at) {
        m_menuLabel = label;
        // Offered only on a label that names a record.
        const QVariant id = m_idOf ? m_idOf(label) : QVariant();
        const bool named = id.isValid() && !id.isNull();
        mnuLookup_Locate->setEnabled(named);
        mnuLookup_Open->setEnabled(named);
        mnuLookup->popup(at);
    });
    return label;
}

void RecordLinks::route(bool ALocate, const ItemLinkLabel* ALabel) const
{
    // The ID is read when the user acts and captured by value, so the deferred call does not
    // depend on the label or page still existing.
    const QVariant id = ALabel && m_idOf ? m_idOf(ALabel) : QVariant();
    if (!id.isValid() || id.isNull())
        return;
    // Showing the record may replace the page that asked (the main window changes area), so the
    // routing runs once the click or menu command that asked for it is over.
    QTimer::singleShot(0, QCoreApplication::instance(), [ALocate, id] {
        guard([&] { ALocate ? ty3::locateRecord(id) : ty3::openRecord(id); });
    });
}

void RecordLinks::LocateItem(const ItemLinkLabel* ALabel) const
{
    // Calls locateRecord at once, within the current event, with the ID IdOf gives for the label.
    if (ALabel && m_idOf)
        ty3::locateRecord(m_idOf(ALabel));
}

void RecordLinks::OpenItem(const ItemLinkLabel* ALabel) const
{
    if (ALabel && m_idOf)
        ty3::openRecord(m_idOf(ALabel));
}

} // namespace ty3::details
