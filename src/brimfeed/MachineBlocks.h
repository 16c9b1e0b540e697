#pragma once

#include "brimfeed/ImportProfile.h"
#include "brimfeed/RecordBuilders.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

typedef struct pg_conn PGconn;

/// Writes the machines of an import into a PostgreSQL database a block at a time: each row is
/// built as the machine writer builds it and held back, with the organisations and users its
/// look-ups would make (TImportLookups::setDeferring). Writing the block then takes a few
/// statements in all instead of two to five round trips to the server for every machine: the
/// names held back lowered by the engine in one, the Items rows of the new records and machines
/// in one (in the order one by one writes them, so every record takes the ID it would take
/// then), and the rows of Organisations, Contacts and Machines by COPY. The server's answer to
/// the machines' COPY is read only when the next block is written, at flush() or discard():
/// nothing else may use the connection meanwhile (the rows are built without it).
class TMachineBlocks {
public:
    /// The writer for the table on the connection; nullptr where it does not apply (another
    /// table, SQLite, machines that take generic custom fields or links, blocks of one row).
    static std::unique_ptr<TMachineBlocks> forTable(const QString& ATable, const QSqlDatabase& ADb,
                                                    int ARows, TImportLookups& ALookups);

    /// Builds the row's machine and holds it back, writing the block once it is full. Throws
    /// ty3::Error as the writers do; the caller undoes what the batch began (the rows held
    /// back are then dropped, and the look-ups cleared).
    void write(const TImportRow& ARow);
    /// Writes the rows held back, and waits for the server to have them all. To be called
    /// before a commit or any other statement. Throws ty3::Error when the engine refuses any
    /// of them; none of them is held back any more then.
    void flush() { writeBlock(true); }
    /// Drops the rows held back (their batch is undone).
    void discard();
    ~TMachineBlocks();

private:
    TMachineBlocks(PGconn* AConn, int ARows, TImportLookups& ALookups)
        : m_conn(AConn), m_rows(ARows), m_lookups(ALookups)
    {}
    /// Writes the rows held back; the machines' rows are left to the server to read while the
    /// next block is built, unless `wait`.
    void writeBlock(bool wait);
    /// Waits for the server to have read the machines' rows sent last. Throws ty3::Error when
    /// it refused any of them.
    void waitForMachines();
    /// The IDs of new Items rows of these types (an array's text), ascending.
    std::vector<int> newItems(const QByteArray& types, int count);

    struct Held {
        QVariantList values;
        int deferredTo; // the look-ups' records held back, until the end of this row's
    };
    PGconn* m_conn;
    int m_rows;
    TImportLookups& m_lookups;
    QStringList m_columns;         // of a Machines row, ID first
    std::vector<int> m_references; // the columns that name records the look-ups find
    QByteArray m_copyMachines;
    // The records the look-ups make: organisations, vendors and users.
    QByteArray m_copyOrganisations;
    QByteArray m_copyVendors;
    QByteArray m_copyUsers;
    std::vector<Held> m_held;
    QByteArray m_buffer;
    bool m_sent = false; // machines' rows sent, the server's answer not yet read
};
