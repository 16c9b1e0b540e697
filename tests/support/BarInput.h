#pragma once

// What the tests do to a tool bar as its user would: look for a button, and tick or untick it
// in the menu the bar offers on a right-click.

#include "platform/widgets/ToolBarLayout.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <memory>

namespace ty3test {

/// The button of a command on a bar, when the bar holds it.
inline QAction* onBar(const QToolBar* bar, const QString& name)
{
    for (QAction* a : bar->actions()) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

/// Whether the user sees the command's button on the bar.
inline bool seen(const QToolBar* bar, const QString& name)
{
    QAction* a = onBar(bar, name);
    const QWidget* button = a ? bar->widgetForAction(a) : nullptr;
    return button && button->isVisible();
}

/// Ticks or unticks the button in the bar's menu, as a click there would; false when the menu
/// has no such entry or its tick is not `before`.
inline bool tick(ty3::ToolBarLayout* layout, QWidget* w, const QString& name, bool before)
{
    std::unique_ptr<QMenu> menu(layout->createMenu(w));
    auto* item = menu->findChild<QAction*>(QStringLiteral("show_") + name);
    if (!item || item->isChecked() != before)
        return false;
    item->trigger();
    return true;
}

} // namespace ty3test
