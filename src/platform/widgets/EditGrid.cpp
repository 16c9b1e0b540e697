/*
 * Makes a table view over a data source into an editing grid that keeps the view's current cell
 * and the data set's current row in step. A delegate picks an editor by field type, checks what
 * was typed before it is stored, and tells the grid of the first key so the data set goes into
 * edit at once. syncFromDataSet and syncToDataSet move one side to the other, and m_syncing stops
 * each from setting off the other. An entry-commit hook lets a post of the row store a cell still
 * being edited, or fail over it.
 */
#include "platform/widgets/EditGrid.h"

#include "platform/core/Errors.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/CharLimit.h"
#include "platform/widgets/ColumnLayout.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/EntryMark.h"
#include "platform/widgets/NumberBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>

#include <optional>
#include <utility>

namespace ty3 {

namespace {

/// Tells the user why what was typed into a cell was not stored, once its editor has gone.
void sayNotStored(QAbstractItemModel* model, const QModelIndex& index, const QString& problem)
{
    const QString message = model->headerData(index.column(), Qt::Horizontal).toString() +
                            QStringLiteral(": ") + problem;
    // Deferred to the event loop so the message box opens after the editor has closed. With the
    // model as context, nothing is shown if the model is gone by then.
    QTimer::singleShot(0, model, [message] { showError(InputError(message)); });
}

} // namespace

/// Limits text editors to the field's declared width in characters; dates and numbers are read
/// as their columns hold them, and text that is none is never stored as another value.
class FieldDelegate final : public QStyledItemDelegate {
public:
    FieldDelegate(DataSetModel* model, EditGrid* grid)
        : QStyledItemDelegate(grid), m_model(model), m_grid(grid)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        // Dates, then the three numeric field types, each get their own editor; any other field
        // uses the stock editor, limited to the field's width.
        if (isDate(index)) {
            // A date may be cleared, which a date-time spin box cannot do.
            auto* box = new DateBox(parent);
            box->setFrame(false);
            connect(box, &DateBox::dateEdited, m_grid, [grid = m_grid] { grid->cellEdited(); });
            editor = box;
        } else if (const auto kind = numberKind(index)) {
            // A number as its column holds it, to the last decimal: the stock spin boxes round
            // to two decimals and drop a key they do not take ("2.5" becomes 25).
            auto* box = new NumberBox(parent);
            box->setFrame(false);
            box->setKind(*kind);
            if (const DataSet::Field* f = fieldOf(index); f && f->range)
                box->setRange(f->range->least, f->range->most);
            editor = box;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
            const DataSet::Field* f = fieldOf(index);
            if (auto* line = qobject_cast<QLineEdit*>(editor); line && f && f->width > 0)
                setCharLimit(line, f->width);
        }
        // Every editor that is a line edit, a DateBox included, tells the grid of the first edit,
        // so the row goes into edit before the cell is stored.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            connect(line, &QLineEdit::textEdited, m_grid, [grid = m_grid] { grid->cellEdited(); });
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<DateBox*>(editor)) {
            // The editor is filled from the stored value, not from the formatted display text.
            box->setDate(index.data(DataSetModel::ValueRole).toDateTime().date());
            return;
        }
        if (auto* box = qobject_cast<NumberBox*>(editor)) {
            box->setValue(index.data(DataSetModel::ValueRole));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    /// What is wrong with what the editor holds, for its column; empty when it is a value.
    QString problemOf(QWidget* editor) const
    {
        // A date or number box that does not parse reports its own problem; otherwise a line edit
        // is checked against its character limit.
        if (auto* box = qobject_cast<DateBox*>(editor); box && !box->isAcceptable())
            return box->problem();
        if (auto* box = qobject_cast<NumberBox*>(editor); box && !box->isAcceptable())
            return box->problem();
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            return charLimitProblem(line);
        return {};
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        if (const QString problem = problemOf(editor); !problem.isEmpty()) {
            // Never stored as another value, nor cut: the cell keeps what it held, and the user
            // is told why.
            sayNotStored(model, index, problem);
            return;
        }
        if (auto* box = qobject_cast<DateBox*>(editor)) {
            // The day changes; a time of day the cell held stays.
            const QDateTime old = index.data(DataSetModel::ValueRole).toDateTime();
            const QTime time = old.isValid() ? old.time() : QTime(0, 0);
            // An emptied box stores an invalid QVariant, clearing the field.
            model->setData(index, box->date().isValid() ? QVariant(QDateTime(box->date(), time))
                                                        : QVariant());
            return;
        }
        if (auto* box = qobject_cast<NumberBox*>(editor)) {
            model->setData(index, box->value());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    const DataSet::Field* fieldOf(const QModelIndex& index) const
    {
        const DataSet* ds = m_model->dataSet();
        const int field = m_model->fieldIndex(index.column());
        // Null when there is no data set or the column shows no field of it, which sends the cell
        // to the stock editor.
        return ds && field >= 0 ? &ds->field(field) : nullptr;
    }

    std::optional<NumberBox::Kind> numberKind(const QModelIndex& index) const
    {
        const DataSet::Field* f = fieldOf(index);
        if (!f)
            return std::nullopt;
        // Money, integer and double fields map to the number box's kinds; other types get no
        // number editor.
        switch (f->type) {
        case FieldType::Money:
            return NumberBox::Kind::Money;
        case FieldType::Integer:
            return NumberBox::Kind::WholeNumber;
        case FieldType::Double:
            return NumberBox::Kind::Number;
        default:
            return std::nullopt;
        }
    }

    bool isDate(const QModelIndex& index) const
    {
        const DataSet::Field* f = fieldOf(index);
        return f && f->type == FieldType::DateTime;
    }

    DataSetModel* m_model;
    EditGrid* m_grid;
};

EditGrid::EditGrid(DataSource* source, QWidget* parent)
    : QTableView(parent), m_model(new DataSetModel(source, this)),
      m_delegate(new FieldDelegate(m_model, this))
{
    m_model->setEditable(true);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Sets the edit triggers, which read the model's editable flag set above.
    setDoubleClickEdits(true);
    setTabKeyNavigation(true);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    // Rows are the font's height plus eight pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);

    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row());
    });
    // A move of the view's current cell moves the data set. A reset, inserted or removed rows, or
    // a move of the data set bring the view back to the data set's row.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { syncToDataSet(current); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { syncFromDataSet(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { syncFromDataSet(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { syncFromDataSet(); });
    if (source) {
        connect(source, &DataSource::currentRowChanged, this, [this] { syncFromDataSet(); });
        // A post of the row takes what is still being typed into one of its cells.
        source->addEntryCommit(this, [this] {
            // Only an editor open on the data set's current row is committed. A problem is thrown
            // as InputError out of the post.
            const DataSet* ds = m_model->dataSet();
            const QModelIndex at = currentIndex();
            if (!ds || !openEditor() || at.row() != ds->currentRow())
                return;
            if (const QString problem = commitOpenEditor(); !problem.isEmpty())
                throw InputError(problem);
        });
    }
    // Starts on the data set's current row.
    syncFromDataSet();
}

EditGrid::~EditGrid()
{
    saveLayout();
}

QWidget* EditGrid::openEditor() const
{
    // Only while the view is editing does the current cell's index widget count as an open editor.
    if (state() != EditingState)
        return nullptr;
    const QModelIndex at = currentIndex();
    return at.isValid() ? indexWidget(at) : nullptr;
}

QString EditGrid::commitOpenEditor()
{
    QWidget* editor = openEditor();
    if (!editor)
        return {};
    const QModelIndex at = currentIndex();
    // A problem leaves the editor open and marked, and is returned as "<column caption>:
    // <problem>". Otherwise the value is stored and the editor closed with NoHint, which
    // closeEditor does not treat as Escape.
    if (const QString problem = m_delegate->problemOf(editor); !problem.isEmpty()) {
        markEntry(editor, problem);
        return m_model->headerData(at.column(), Qt::Horizontal).toString() + QStringLiteral(": ") +
               problem;
    }
    m_delegate->setModelData(editor, m_model, at);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return {};
}

void EditGrid::cellEdited()
{
    DataSet* ds = m_model->dataSet();
    // Nothing to do when the data set is closed, already editing, read-only or without a current
    // row. m_editStartedInCell is set only when guard returns true.
    if (!ds || !ds->isOpen() || ds->isEditing() || ds->isReadOnly() || ds->currentRow() < 0)
        return;
    // As a bound box does: the row is being changed from the first key on, so that the commands
    // that save it see the change.
    if (guard([ds] { ds->edit(); }))
        m_editStartedInCell = true;
}

void EditGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // The flag is cleared on every close, so it covers only the editor that set it;
    // RevertModelCache is the hint a Qt delegate sends on Escape.
    if (!std::exchange(m_editStartedInCell, false) ||
        hint != QAbstractItemDelegate::RevertModelCache)
        return;
    // Escape: an edit that only this cell began, and that changed nothing, is taken back.
    DataSet* ds = m_model->dataSet();
    // Only an edit still in Edit state with nothing modified is cancelled, so changes already made
    // to the row survive Escape.
    if (ds && ds->state() == DataSet::State::Edit && !ds->isModified())
        guard([ds] { ds->cancel(); });
}

void EditGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
    for (int c = 0; c < columns.size(); ++c) {
        // The columns' own visibility and widths come first; the saved layout read under
        // m_settingsKey then overrides them.
        setColumnHidden(c, !columns.at(c).visible);
        if (columns.at(c).width > 0)
            setColumnWidth(c, columns.at(c).width);
    }
    readColumnLayout(m_settingsKey, horizontalHeader(), m_model->columns());
    syncFromDataSet();
}

void EditGrid::setEditable(bool editable)
{
    m_model->setEditable(editable);
    // The triggers depend on editability, so they are rebuilt with the remembered double-click
    // choice.
    setDoubleClickEdits(m_doubleClickEdits);
}

bool EditGrid::isEditable() const
{
    return m_model->isEditable();
}

void EditGrid::setDoubleClickEdits(bool edits)
{
    m_doubleClickEdits = edits;
    // A read-only model gets no edit triggers. An editable one starts editing on the edit key, on
    // typing or on a click on the selected cell, and on a double click only when asked.
    EditTriggers triggers = NoEditTriggers;
    if (m_model->isEditable()) {
        triggers = EditKeyPressed | AnyKeyPressed | SelectedClicked;
        if (edits)
            triggers |= DoubleClicked;
    }
    setEditTriggers(triggers);
}

void EditGrid::saveLayout() const
{
    // Nothing is written without a settings key or before any columns exist.
    if (m_settingsKey.isEmpty() || m_model->columns().isEmpty())
        return;
    writeColumnLayout(m_settingsKey, horizontalHeader(), m_model->columns());
    Settings(m_settingsKey).sync();
}

void EditGrid::customize()
{
    QList<ColumnChoice> choices;
    // The dialog lists the fields in their on-screen order, each with its current visibility.
    for (const QString& field : visualOrder()) {
        const GridColumn& c = m_model->columns().at(m_model->columnOf(field));
        choices.append({field, c.title(), isColumnVisible(field)});
    }
    const std::optional<QList<ColumnChoice>> chosen = chooseColumns(this, choices);
    if (!chosen)
        return;
    // The chosen fields are moved in list order, field i to visual position i, and each is shown
    // or hidden as chosen.
    for (int i = 0; i < chosen->size(); ++i) {
        moveColumn(horizontalHeader(), m_model->columnOf(chosen->at(i).field), i);
        setColumnVisible(chosen->at(i).field, chosen->at(i).shown);
    }
}

void EditGrid::setColumnVisible(const QString& field, bool visible)
{
    const int c = m_model->columnOf(field);
    if (c >= 0)
        setColumnHidden(c, !visible);
}

bool EditGrid::isColumnVisible(const QString& field) const
{
    const int c = m_model->columnOf(field);
    return c >= 0 && !isColumnHidden(c);
}

QStringList EditGrid::visualOrder() const
{
    return columnOrder(horizontalHeader(), m_model->columns());
}

QModelIndex EditGrid::currentCell(const QString& field) const
{
    const DataSet* ds = m_model->dataSet();
    const int column = m_model->columnOf(field);
    // Invalid when there is no data set, the field has no column, or there is no current row.
    if (!ds || column < 0 || ds->currentRow() < 0)
        return {};
    return m_model->index(ds->currentRow(), column);
}

void EditGrid::syncFromDataSet()
{
    // m_syncing stops the currentChanged this causes from moving the data set back.
    if (m_syncing)
        return;
    const DataSet* ds = m_model->dataSet();
    const int row = ds && ds->isOpen() ? ds->currentRow() : -1;
    const QModelIndex now = currentIndex();
    // A view already on the data set's row keeps its column and scroll position.
    if (now.isValid() && now.row() == row)
        return;
    m_syncing = true;
    // A closed data set or a row past the model's count clears the selection instead. The current
    // column is kept, or the first one when there was none.
    if (row >= 0 && row < m_model->rowCount()) {
        const int column = now.isValid() ? now.column() : 0;
        const QModelIndex target = m_model->index(row, column);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void EditGrid::syncToDataSet(const QModelIndex& current)
{
    if (m_syncing || !current.isValid())
        return;
    DataSet* ds = m_model->dataSet();
    // No move when the data set is closed or already on that row.
    if (!ds || !ds->isOpen() || ds->currentRow() == current.row())
        return;
    m_syncing = true;
    // Moving posts a pending edit; when that fails the grid goes back to the data set's row.
    guard([&] { ds->moveTo(current.row()); });
    // m_syncing is cleared before the check, because syncFromDataSet returns at once while it is
    // set.
    m_syncing = false;
    if (ds->currentRow() != current.row())
        syncFromDataSet();
}

} // namespace ty3
