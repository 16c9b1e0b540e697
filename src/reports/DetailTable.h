#pragma once

#include "platform/data/DataSet.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace ty3::reports {

/// The rows of a table or view that belong to the current row of a master: those whose index
/// field holds the master's ID (the parameter ":ID" of its SQL, filled by the master link), in
/// the order they were made. While the master has only a few rows each of them asks the
/// database for its own; over a longer master the whole table is read once and each master row
/// takes its rows from memory, so a report over thousands of records does not send thousands of
/// statements to a server.
class DetailTable final : public DataSet {
    Q_OBJECT
public:
    /// `columns`: the select list.
    DetailTable(const QString& objectName, const QString& tableOrView, const QString& indexField,
                const QString& columns, QObject* parent);
    ~DetailTable() override;

    /// Masters with more rows than this read the whole table once.
    static constexpr int kRowsReadOneByOne = 16;

protected:
    Result fetch() override;

private:
    QString m_wholeSql;
    QString m_indexField;
    std::unique_ptr<Result> m_whole;
    QHash<qint64, std::vector<int>> m_rowsByKey;
};

} // namespace ty3::reports
