#pragma once

#include "platform/widgets/DataSetModel.h"

#include <QTableView>

namespace ty3 {

class DataSource;

class FieldDelegate;

/// A plain grid over a data source whose cells are edited in place: typing, F2 or a double-click
/// edits the current cell, Tab and Shift+Tab move from cell to cell, and the data set's current
/// row and the grid's follow each other. The first change typed into a cell puts the data set's
/// row into edit (Escape with nothing else changed takes that back); leaving the cell hands the
/// value to the row, and so does every post of the row while the cell is still being edited
/// (a save pressed at once takes what was typed). Moving to another row posts it, as the data
/// set does. Text editors hold at most as many characters as the field's declared width.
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

    /// Hands what the open cell editor holds to the row, as leaving the cell does, and closes
    /// the editor. Empty when no cell is being edited or its value was taken; otherwise
    /// "<column>: <what is wrong>", the editor staying open, marked, for the user to mend.
    QString commitOpenEditor();
    /// The open cell editor (nullptr when no cell is being edited).
    QWidget* openEditor() const;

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

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class FieldDelegate;
    void syncFromDataSet();
    void syncToDataSet(const QModelIndex& current);
    /// The user changed the text of the open cell editor.
    void cellEdited();

    DataSetModel* m_model;
    FieldDelegate* m_delegate;
    /// The row went into edit because of a change typed into the open cell.
    bool m_editStartedInCell = false;
    QString m_settingsKey;
    bool m_syncing = false;
    bool m_doubleClickEdits = true;
};

} // namespace ty3
