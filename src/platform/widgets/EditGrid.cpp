#include "platform/widgets/EditGrid.h"

#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/DateBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace ty3 {

namespace {

/// Gives text editors the field's declared width as their maximum length.
class FieldDelegate final : public QStyledItemDelegate {
public:
    FieldDelegate(DataSetModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (isDate(index)) {
            // A date may be cleared, which a date-time spin box cannot do.
            auto* box = new DateBox(parent);
            box->setFrame(false);
            return box;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        const DataSet* ds = m_model->dataSet();
        const int field = m_model->fieldIndex(index.column());
        if (line && ds && field >= 0 && ds->field(field).width > 0)
            line->setMaxLength(ds->field(field).width);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<DateBox*>(editor)) {
            box->setDate(index.data(DataSetModel::ValueRole).toDateTime().date());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<DateBox*>(editor)) {
            model->setData(index, box->date().isValid()
                                      ? QVariant(QDateTime(box->date(), QTime(0, 0)))
                                      : QVariant());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    bool isDate(const QModelIndex& index) const
    {
        const DataSet* ds = m_model->dataSet();
        const int field = m_model->fieldIndex(index.column());
        return ds && field >= 0 && ds->field(field).type == FieldType::DateTime;
    }

    DataSetModel* m_model;
};

} // namespace

EditGrid::EditGrid(DataSource* source, QWidget* parent)
    : QTableView(parent), m_model(new DataSetModel(source, this))
{
    m_model->setEditable(true);
    setModel(m_model);
    setItemDelegate(new FieldDelegate(m_model, this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { syncToDataSet(current); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { syncFromDataSet(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { syncFromDataSet(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { syncFromDataSet(); });
    if (source) {
        connect(source, &DataSource::currentRowChanged, this, [this] { syncFromDataSet(); });
    }
    syncFromDataSet();
}

EditGrid::~EditGrid() = default;

void EditGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);
    for (int c = 0; c < columns.size(); ++c) {
        setColumnHidden(c, !columns.at(c).visible);
        if (columns.at(c).width > 0)
            setColumnWidth(c, columns.at(c).width);
    }
    syncFromDataSet();
}

QModelIndex EditGrid::currentCell(const QString& field) const
{
    const DataSet* ds = m_model->dataSet();
    const int column = m_model->columnOf(field);
    if (!ds || column < 0 || ds->currentRow() < 0)
        return {};
    return m_model->index(ds->currentRow(), column);
}

void EditGrid::syncFromDataSet()
{
    if (m_syncing)
        return;
    const DataSet* ds = m_model->dataSet();
    const int row = ds && ds->isOpen() ? ds->currentRow() : -1;
    const QModelIndex now = currentIndex();
    if (now.isValid() && now.row() == row)
        return;
    m_syncing = true;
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
    if (!ds || !ds->isOpen() || ds->currentRow() == current.row())
        return;
    m_syncing = true;
    // Moving posts a pending edit; when that fails the grid goes back to the data set's row.
    guard([&] { ds->moveTo(current.row()); });
    m_syncing = false;
    if (ds->currentRow() != current.row())
        syncFromDataSet();
}

} // namespace ty3
