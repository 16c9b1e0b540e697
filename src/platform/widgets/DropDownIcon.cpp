/*
 * Paints the down-arrow primitive of the box's style, with the box's palette and state, onto a
 * transparent 12 by 12 pixmap and wraps it in an icon.
 */
#include "platform/widgets/DropDownIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace ty3 {

QIcon dropDownIcon(const QWidget* box)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOption opt;
    opt.initFrom(box);
    opt.rect = pm.rect();
    box->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, &p, box);
    return QIcon(pm);
}

} // namespace ty3
