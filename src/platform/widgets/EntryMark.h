#pragma once

#include <QString>

class QWidget;

namespace ty3 {

/// Marks a box whose text is not a value of its field: a reddish background, and the problem as
/// its tool tip. Unmarking gives the box its own look and tool tip back.
void markEntry(QWidget* box, const QString& problem);
void unmarkEntry(QWidget* box);
bool isEntryMarked(const QWidget* box);

} // namespace ty3
