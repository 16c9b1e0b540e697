#pragma once

#include "brimfeed/ImportProfile.h"
#include "brimfeed/RecordBuilders.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <memory>
#include <vector>

/// Writes the machines of an import into a PostgreSQL database a block at a time: each row is
/// built as the machine writer builds it (its references found or made in the same order) and
/// held back; the block's Items rows then take their IDs in one statement and its Machines rows
/// go in another, instead of two round trips to the server for every machine. A look-up that
/// makes a record takes its ID by newRecordId(), after the rows held, so every record takes the
/// ID it would take when written one by one.
class TMachineBlocks {
public:
    /// The writer for the table on the connection; nullptr where it does not apply (another
    /// table, SQLite, machines that take generic custom fields or links, blocks of one row).
    static std::unique_ptr<TMachineBlocks> forTable(const QString& ATable, const QSqlDatabase& ADb,
                                                    int ARows);

    /// Builds the row's machine and holds it back, writing the block once it is full. Throws
    /// ty3::Error as the writers do; the caller undoes what the batch began (the rows held
    /// back are then dropped).
    void write(const TImportRow& ARow, TImportLookups& ALookups);
    /// Takes the IDs of the rows held back that have none yet, in one statement. Throws
    /// ty3::Error when the engine refuses; the rows held back are dropped then.
    void reserveIds() { reserve(nullptr); }
    /// The ID of a record of that type a look-up makes: its Items row is written after those of
    /// the rows held back that have none yet, in the same statement.
    int newRecordId(const QString& AItemType);
    /// Writes the rows held back (their IDs taken first), in one statement. To be called before
    /// a commit. Throws ty3::Error when the engine refuses any of them; none of them is held back
    /// any more then.
    void flush();
    /// Drops the rows held back (their batch is undone).
    void discard()
    {
        m_held.clear();
        m_ids.clear();
    }

private:
    TMachineBlocks(const QSqlDatabase& ADb, int ARows) : m_db(ADb), m_rows(ARows) {}
    enum class Rows { Items, ItemsAndOne, Machines };
    /// The statement for so many rows: of Items rows (and one of a bound type), or of Machines
    /// rows.
    QSqlQuery& statement(int ARows, Rows AKind);
    /// Takes the IDs of the rows held back that have none yet, and of one record of the type
    /// when there is one (its ID returned).
    int reserve(const QString* AItemType);

    QSqlDatabase m_db;
    int m_rows;
    QStringList m_columns; // of a Machines row, ID first
    std::vector<QVariantList> m_held;
    std::vector<int> m_ids; // of the first rows held
    std::map<int, QSqlQuery> m_items;
    std::map<int, QSqlQuery> m_itemsAndOne;
    std::map<int, QSqlQuery> m_inserts;
};
