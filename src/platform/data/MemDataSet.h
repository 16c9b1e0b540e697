#pragma once

#include "platform/data/DataSet.h"

namespace ty3 {

/// A data set whose rows live in memory only, with the same cursor, states, hooks and signals as
/// a query. Fields are declared with addField() before the first open. The rows are the store:
/// closing and re-opening (a refresh) keeps them; clear() empties it. Posts and deletes change
/// only memory, so a new record's sub-items can wait here until the record is saved.
class MemDataSet : public DataSet {
    Q_OBJECT
public:
    explicit MemDataSet(QObject* parent = nullptr);
    MemDataSet(const QString& objectName, QObject* parent);
    ~MemDataSet() override;

    /// Declares a stored field (while closed). `width` limits text, 0 for none.
    void addField(const QString& name, FieldType type, int width = 0, bool required = false);
    /// Removes every row (the data set stays open or closed as it was).
    void clear();
    /// Replaces the rows by a copy of the rows of `source` (every field of `source` whose name
    /// matches a declared field). Declares the fields from `source` when none are declared.
    void copyFrom(const DataSet& source);

protected:
    Result fetch() override;
    void writeInsert(int row, std::vector<QVariant>& values,
                     const std::vector<bool>& changed) override;
    void writeUpdate(int row, const std::vector<QVariant>& values,
                     const std::vector<QVariant>& original,
                     const std::vector<bool>& changed) override;
    void writeDelete(int row, const std::vector<QVariant>& values) override;
    bool canWrite() const override { return true; }

private:
    std::vector<Field> m_declared;
    // The rows in the data set's order: an append adds at the end, so a row's position in the
    // data set is its position here.
    RowStore m_store;
};

} // namespace ty3
