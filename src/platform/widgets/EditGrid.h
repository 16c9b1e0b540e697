#pragma once

#include "platform/widgets/DataSetModel.h"

#include <QTableView>

namespace ty3 {

class DataSource;

/// A plain grid over a data source whose cells are edited in place: typing, F2 or a double-click
/// edits the current cell, Tab and Shift+Tab move from cell to cell, and the data set's current
/// row and the grid's follow each other. An edit puts the data set's row into edit; moving to
/// another row posts it, as the data set does. Text editors hold at most as many characters as
/// the field's declared width.
class EditGrid : public QTableView {
    Q_OBJECT

public:
    explicit EditGrid(DataSource* source, QWidget* parent = nullptr);
    ~EditGrid() override;

    DataSetModel* dataModel() const { return m_model; }
    DataSource* source() const { return m_model->source(); }
    /// The columns shown, in order; every field when none are given. Then applies the layout
    /// kept under the settings key.
    void setColumns(const QList<GridColumn>& columns);
    /// The cell of a field in the data set's current row (invalid when there is none).
    QModelIndex currentCell(const QString& field) const;

    /// Whether the cells take edits (they do unless switched off).
    void setEditable(bool editable);
    bool isEditable() const;
    /// Whether a double-click edits the cell (true) or only reports the row (rowDoubleClicked),
    /// for grids whose double-click opens the row's record elsewhere.
    void setDoubleClickEdits(bool edits);

    /// The registry-style key under which the column layout (order, visibility, widths) is
    /// kept, as the other grids keep theirs; empty keeps nothing. Saved on destruction.
    void setSettingsKey(const QString& keyPath) { m_settingsKey = keyPath; }
    QString settingsKey() const { return m_settingsKey; }
    void saveLayout() const;
    /// The column chooser: show, hide and order the columns.
    void customize();
    void setColumnVisible(const QString& field, bool visible);
    bool isColumnVisible(const QString& field) const;
    /// Fields in the order shown, hidden ones included.
    QStringList visualOrder() const;

signals:
    /// A row was double-clicked (its data set row).
    void rowDoubleClicked(int dataSetRow);

private:
    void syncFromDataSet();
    void syncToDataSet(const QModelIndex& current);

    DataSetModel* m_model;
    QString m_settingsKey;
    bool m_syncing = false;
    bool m_doubleClickEdits = true;
};

} // namespace ty3
