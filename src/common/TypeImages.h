#pragma once

#include <QIcon>
#include <QList>

/// The shared pictures of the machine and part types, selected by a type's `ImageIndex`
/// (0 to 52): the type manager, the type lists and the machine explorer show them.
const QList<QIcon>& imgTypes();
/// The picture of an index; an empty icon for an index outside the list (or Null).
QIcon TypeImage(const QVariant& AImageIndex);

/// A picture the programs carry for their side bars and tool bars (common/icons/README.md), by
/// its icon name, at 16 and 32 pixels.
QIcon TY3_ProgramIcon(const char* AName);
