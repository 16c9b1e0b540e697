#pragma once

#include <QIcon>

class QWidget;

namespace ty3 {

/// The style's own down arrow, for the drop-down button of a box (a calendar, a calculator).
QIcon dropDownIcon(const QWidget* box);

} // namespace ty3
