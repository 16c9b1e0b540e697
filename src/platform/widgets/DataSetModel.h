#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

namespace ty3 {

class DataSet;
class DataSource;

/// One column of a grid: the field it shows and how.
struct GridColumn {
    enum class Summary { None, Count, Average, Sum };

    QString field;
    QString caption; ///< the field's name when empty
    bool visible = true;
    /// Never edited in place, even in an editable grid (a value the row works out itself).
    bool readOnly = false;
    int width = 0; ///< pixels; 0 leaves it to the view
    QString displayFormat;
    /// The footer's summary of the column and its format ("'('0' records)'"), and the format of
    /// a count of one where the words differ ("'('0' record)'"; empty: the same).
    Summary footer = Summary::None;
    QString footerFormat;
    QString footerFormatOne;
    /// The text shown for a value, where the stored value is a code; unset: the value as the
    /// display format gives it.
    std::function<QString(const QVariant& value)> text;
    /// A picture beside the value (an icon, or an invalid QVariant for none), worked out from the
    /// value; none when not set.
    std::function<QVariant(const QVariant& value)> picture;

    QString title() const { return caption.isEmpty() ? field : caption; }
};

/// The rows of a data source's data set as a table, one column per GridColumn (every field when
/// none are given). Follows the data set: re-opening resets it, inserts and deletes add and
/// remove rows, edits change their row. Read-only unless made editable (setEditable()): then the
/// cells of the data set's writable fields take edits, which go into the data set's row.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    /// The value as the data set holds it, for sorting and grouping.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit DataSetModel(DataSource* source, QObject* parent = nullptr);
    ~DataSetModel() override;

    DataSource* source() const { return m_source; }
    DataSet* dataSet() const;

    void setColumns(const QList<GridColumn>& columns);
    /// The columns shown: those given, or one per field.
    const QList<GridColumn>& columns() const { return m_columns; }
    /// The column showing a field, -1 when none does.
    int columnOf(const QString& field) const;
    /// The field index behind a column, -1 when the data set has no such field.
    int fieldIndex(int column) const;

    /// Whether views may edit the cells of writable fields. An edit moves the data set to the
    /// cell's row (posting a pending edit of another row, as moving does) and sets the field,
    /// which puts the data set into edit; a value the data set refuses is shown in the standard
    /// error box and not taken.
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void resetFields();

    QPointer<DataSource> m_source;
    QList<GridColumn> m_given;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex;
    bool m_editable = false;
    bool m_resetting = false; // between the source's aboutToReset and reset
};

} // namespace ty3
