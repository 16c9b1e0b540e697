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
    /// The columns shown, in order; every field when none are given.
    void setColumns(const QList<GridColumn>& columns);
    /// The cell of a field in the data set's current row (invalid when there is none).
    QModelIndex currentCell(const QString& field) const;

private:
    void syncFromDataSet();
    void syncToDataSet(const QModelIndex& current);

    DataSetModel* m_model;
    bool m_syncing = false;
};

} // namespace ty3
