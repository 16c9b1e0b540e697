/*
 * Adapts the data set behind a DataSource to a Qt table model: rows are the data set's records,
 * and columns are the GridColumns given to setColumns, or one per field when none were given. The
 * source's signals become model resets, single-row inserts and removals, and dataChanged, so the
 * about-to and done signals of each change must arrive in pairs. resetFields rebuilds m_columns
 * together with m_fieldIndex, which maps each column to a field of the current data set (-1 when
 * it has none), and every read, flag and write goes through that map. setData moves the data set
 * to the edited row and writes the field inside guard.
 */
#include "platform/widgets/DataSetModel.h"

#include "platform/core/Money.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/DisplayFormat.h"

namespace ty3 {

DataSetModel::DataSetModel(DataSource* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    // Without a source no signal is connected, and dataSet() stays null, so the model has no rows.
    if (!source)
        return;
    connect(source, &DataSource::aboutToReset, this, [this] {
        // m_resetting spans aboutToReset to reset, so a dataSetChanged inside it only refreshes
        // the fields instead of opening a second, nested reset.
        m_resetting = true;
        beginResetModel();
    });
    connect(source, &DataSource::reset, this, [this] {
        // The fields are rebuilt before endResetModel, so views that query again at the end of the
        // reset already see the new columns.
        resetFields();
        m_resetting = false;
        endResetModel();
    });
    // Another data set comes inside a reset of the source's own: the views are told once, at its
    // end, rather than laying out the rows a first time for nothing.
    connect(source, &DataSource::dataSetChanged, this, [this] {
        if (m_resetting) {
            resetFields();
            return;
        }
        beginResetModel();
        resetFields();
        endResetModel();
    });
    // Each insert or removal is one row under the root; every begin must be matched by its end
    // signal.
    connect(source, &DataSource::aboutToInsertRow, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(source, &DataSource::rowInserted, this, [this] { endInsertRows(); });
    connect(source, &DataSource::aboutToRemoveRow, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(source, &DataSource::rowRemoved, this, [this] { endRemoveRows(); });
    // A negative row means every row changed; rows past the count are ignored. Example: row -1
    // with 5 rows and 3 columns emits (0,0) to (4,2).
    connect(source, &DataSource::rowChanged, this, [this](int row) {
        if (m_columns.isEmpty() || rowCount() == 0)
            return;
        if (row < 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        else if (row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    resetFields();
}

DataSetModel::~DataSetModel() = default;

DataSet* DataSetModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataSetModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    // The given columns are kept apart from m_columns, so a later data set change applies them
    // again.
    m_given = columns;
    resetFields();
    endResetModel();
}

void DataSetModel::resetFields()
{
    const DataSet* ds = dataSet();
    // Given columns are used whole; otherwise each field gets a default GridColumn, in the data
    // set's field order.
    if (!m_given.isEmpty()) {
        m_columns = m_given;
    } else {
        m_columns.clear();
        if (ds) {
            for (const QString& name : ds->fieldNames()) {
                GridColumn c;
                c.field = name;
                m_columns.append(c);
            }
        }
    }
    // m_fieldIndex is rebuilt in step with m_columns, so entry i belongs to column i. Without a
    // data set, or for a field it lacks, the entry is -1. Captions are filled into the copy in
    // m_columns, not into m_given.
    m_fieldIndex.clear();
    for (GridColumn& c : m_columns) {
        const int field = ds ? ds->fieldIndex(c.field) : -1;
        m_fieldIndex.append(field);
        // A column without a caption of its own is headed as its field is declared.
        if (c.caption.isEmpty() && field >= 0)
            c.caption = ds->field(field).caption;
    }
}

int DataSetModel::columnOf(const QString& field) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int DataSetModel::fieldIndex(int column) const
{
    return column >= 0 && column < m_fieldIndex.size() ? m_fieldIndex.at(column) : -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    const DataSet* ds = dataSet();
    // A closed data set shows no rows.
    return parent.isValid() || !ds || !ds->isOpen() ? 0 : ds->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    const DataSet* ds = dataSet();
    const int field = fieldIndex(index.column());
    // A column without a matching field is empty in every role.
    if (!index.isValid() || !ds || field < 0)
        return {};
    const QVariant value = ds->valueAt(index.row(), field);
    switch (role) {
    case Qt::DisplayRole:
        // Booleans show as a check box through CheckStateRole, so they get no text; a column's
        // text function takes precedence over its display format.
        if (value.typeId() == QMetaType::Bool)
            return {};
        if (const GridColumn& column = m_columns.at(index.column()); column.text)
            return column.text(value);
        return display::formatValue(m_columns.at(index.column()).displayFormat, value);
    case Qt::DecorationRole: {
        const GridColumn& column = m_columns.at(index.column());
        return column.picture ? column.picture(value) : QVariant();
    }
    case Qt::CheckStateRole:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        const FieldType type = ds->field(field).type;
        // Integer, Money and Double fields are right-aligned, all others left.
        const bool number =
            type == FieldType::Integer || type == FieldType::Money || type == FieldType::Double;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::EditRole:
        // A null text field reaches an editor as an empty string.
        if (ds->field(field).type == FieldType::Text)
            return value.isNull() ? QString() : value.toString();
        return value;
    // The raw value, unformatted, whatever the field's type.
    case ValueRole:
        return value;
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title();
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const DataSet* ds = dataSet();
    const int field = fieldIndex(index.column());
    const bool columnReadOnly = index.isValid() && index.column() < m_columns.size() &&
                                m_columns.at(index.column()).readOnly;
    // A cell is editable only when the model is editable, the data set is not read-only, the
    // column is not read-only, and the field is a writable Data field.
    if (m_editable && index.isValid() && ds && field >= 0 && !ds->isReadOnly() && !columnReadOnly) {
        const DataSet::Field& def = ds->field(field);
        if (def.kind == DataSet::FieldKind::Data && def.writable)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    DataSet* ds = dataSet();
    const int field = fieldIndex(index.column());
    // setData goes through flags(), so it refuses exactly what flags() does not mark editable.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !ds ||
        index.row() >= ds->recordCount())
        return false;
    // Returns what guard returns. The current record is moved first because value and setValue act
    // on it. Example: a null field set to "" counts as both empty, so nothing is written and the
    // row is not put into edit.
    return guard([&] {
        if (ds->currentRow() != index.row())
            ds->moveTo(index.row());
        // Leaving a cell as it was does not put the row into edit.
        const QVariant now = ds->value(field);
        const bool bothEmpty = (now.isNull() || now.toString().isEmpty()) &&
                               (value.isNull() || value.toString().isEmpty());
        if (bothEmpty || (!now.isNull() && now == value))
            return;
        ds->setValue(field, value);
    });
}

} // namespace ty3
