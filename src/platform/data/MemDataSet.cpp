/*
 * Keeps a data set's rows in a RowStore owned by the object: fetch() hands the base class a copy
 * of the declared fields and the stored rows, and the write hooks change that store in place.
 * Fields must be declared while the set is closed, and each declaration adds one column to the
 * store, so field order and column order stay aligned. clear() and copyFrom() close and reopen an
 * open set so that it fetches the new rows.
 */
#include "platform/data/MemDataSet.h"

#include "platform/core/Errors.h"

namespace ty3 {

MemDataSet::MemDataSet(QObject* parent) : DataSet(parent)
{}

MemDataSet::MemDataSet(const QString& objectName, QObject* parent) : DataSet(objectName, parent)
{}

MemDataSet::~MemDataSet() = default;

void MemDataSet::addField(const QString& name, FieldType type, int width, bool required)
{
    if (isOpen())
        throw DatabaseError(
            QStringLiteral("%1: fields cannot be added while it is open")
                .arg(objectName().isEmpty() ? QStringLiteral("Data set") : objectName()));
    Field f;
    f.name = name;
    f.type = type;
    f.width = width;
    f.required = required;
    f.writable = true;
    m_declared.push_back(f);
    m_store.addColumn(type);
}

void MemDataSet::clear()
{
    m_store.clear();
    if (isOpen()) {
        close();
        open();
    }
}

void MemDataSet::copyFrom(const DataSet& source)
{
    const bool wasOpen = isOpen();
    close();
    // Source fields are taken only when none are declared; otherwise a declared field with no
    // same-named source field gets its type's null value, e.g. declared (a, b) against source (b)
    // copies b and fills a with null.
    if (m_declared.empty()) {
        for (int i = 0; i < source.fieldCount(); ++i)
            addField(source.field(i).name, source.field(i).type, source.field(i).width);
    }
    std::vector<int> from;
    for (const Field& f : m_declared)
        from.push_back(source.fieldIndex(f.name));
    m_store.clear();
    std::vector<QVariant> row;
    for (int r = 0; r < source.recordCount(); ++r) {
        row.clear();
        for (std::size_t i = 0; i < m_declared.size(); ++i) {
            row.push_back(from[i] >= 0 ? source.valueAt(r, from[i])
                                       : nullValue(m_declared[i].type));
        }
        m_store.insertRow(m_store.rowCount(), row);
    }
    if (wasOpen)
        open();
}

MemDataSet::Result MemDataSet::fetch()
{
    Result r;
    r.fields = m_declared;
    r.rows = m_store;
    return r;
}

// A row past the end is clamped to an append, e.g. row 7 in a 5-row store goes in at 5.
void MemDataSet::writeInsert(int row, std::vector<QVariant>& values, const std::vector<bool>&)
{
    // Only the declared fields are kept (the calculated ones follow them in `values`).
    m_store.insertRow(std::min(row, m_store.rowCount()), values);
}

void MemDataSet::writeUpdate(int row, const std::vector<QVariant>& values,
                             const std::vector<QVariant>&, const std::vector<bool>&)
{
    if (row < 0 || row >= m_store.rowCount())
        return;
    m_store.setRow(row, values);
}

void MemDataSet::writeDelete(int row, const std::vector<QVariant>&)
{
    if (row >= 0 && row < m_store.rowCount())
        m_store.removeRow(row);
}

} // namespace ty3
