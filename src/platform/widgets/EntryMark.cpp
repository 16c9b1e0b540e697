/*
 * Marks a box as holding text that is no value of its field by giving it a reddish background,
 * black text and the problem as its tool tip. The box's own tool tip and any palette set on it are
 * kept in dynamic properties the first time it is marked, so that unmarkEntry can put them back
 * and then clear the properties.
 */
#include "platform/widgets/EntryMark.h"

#include <QPalette>
#include <QWidget>

namespace ty3 {

namespace {
const char kMarked[] = "ty3EntryMarked";
const char kOwnToolTip[] = "ty3OwnToolTip";
const char kOwnPalette[] = "ty3OwnPalette";
} // namespace

void markEntry(QWidget* box, const QString& problem)
{
    if (!box)
        return;
    // Only the first mark saves the box's own look; saving again while marked would keep the red
    // palette and the problem text as the box's own.
    if (!isEntryMarked(box)) {
        box->setProperty(kOwnToolTip, box->toolTip());
        // A palette is saved only when one was set on the box itself; otherwise Null is saved, so
        // that unmarking goes back to the palette the box inherits.
        box->setProperty(kOwnPalette, box->testAttribute(Qt::WA_SetPalette)
                                          ? QVariant::fromValue(box->palette())
                                          : QVariant());
        box->setProperty(kMarked, true);
    }
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QColor(255, 218, 218));
    p.setColor(QPalette::Text, QColor(Qt::black));
    box->setPalette(p);
    box->setToolTip(problem);
}

void unmarkEntry(QWidget* box)
{
    if (!box || !isEntryMarked(box))
        return;
    const QVariant own = box->property(kOwnPalette);
    if (own.isValid()) {
        box->setPalette(own.value<QPalette>());
    } else {
        // No palette of its own was saved, so an empty palette is set and the WA_SetPalette flag
        // is cleared again.
        box->setPalette(QPalette());
        box->setAttribute(Qt::WA_SetPalette, false);
    }
    box->setToolTip(box->property(kOwnToolTip).toString());
    box->setProperty(kMarked, QVariant());
    box->setProperty(kOwnToolTip, QVariant());
    box->setProperty(kOwnPalette, QVariant());
}

bool isEntryMarked(const QWidget* box)
{
    return box && box->property(kMarked).toBool();
}

} // namespace ty3
