#pragma once

#include "platform/widgets/DataSetModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QHeaderView;
class QWidget;

namespace ty3 {

// The layout of a grid's columns as the grids keep it under their settings key: the order of the
// columns ("Columns": their fields joined by ';'), and per column "<field>.Visible" and
// "<field>.Width". The header's logical sections are the columns in the order given.

/// The fields in the order the header shows them, hidden ones included.
QStringList columnOrder(const QHeaderView* header, const QList<GridColumn>& columns);
/// Moves a column (a logical section) to a place among the shown order.
void moveColumn(QHeaderView* header, int column, int visualPosition);
/// Applies what is kept under the key (nothing when it is empty or holds nothing).
void readColumnLayout(const QString& key, QHeaderView* header, const QList<GridColumn>& columns);
/// Keeps the header's order, visibility and widths under the key (not synced).
void writeColumnLayout(const QString& key, const QHeaderView* header,
                       const QList<GridColumn>& columns);

/// One line of the column chooser.
struct ColumnChoice {
    QString field;
    QString title;
    bool shown = true;
};
/// The column chooser ("Customize"): the columns to tick and to move up and down. The choice in
/// its new order, or nothing when the user cancelled.
std::optional<QList<ColumnChoice>> chooseColumns(QWidget* parent,
                                                 const QList<ColumnChoice>& columns);

} // namespace ty3
