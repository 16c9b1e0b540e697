/*
 * Reads the rows of a source table through a SourceCursor, choosing the cursor by engine and
 * connection. A PostgreSQL source inside the reader's snapshot gets a named server cursor that is
 * fetched in blocks. An SQLite connection with a reachable engine handle steps a raw sqlite3
 * statement, and every other case uses a forward-only QSqlQuery. SqlSourceReader owns the
 * connection and an optional schema. begin() must come before read() for the server cursor to be
 * used, and end() (also run by the destructor) rolls back the read-only snapshot.
 */
#include "SourceReader.h"

#include "api/Dialect.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>

#include "platform/data/DriverHandles.h"

#include <sqlite3.h>

namespace ty3::transfer {

namespace {

QString readFailure(const QString& table, const QSqlError& error)
{
    // Every cursor reports read failures with this wording, so errors look the same whichever
    // cursor is in use.
    return QStringLiteral("The table \"%1\" of the source database could not be read: %2")
        .arg(table, sql::errorText(error));
}

// `from`: the table's name, quoted (and qualified) already.
QString selectText(const Dialect& d, const QString& from, const QStringList& columns,
                   const QString& orderBy, int limit)
{
    QStringList names;
    for (const QString& c : columns)
        names.append(d.quoteIdentifier(c));
    // Each column name is quoted on its own, so names that clash with keywords, such as User or
    // Type, stay valid.
    QString text = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), from);
    if (!orderBy.isEmpty())
        text += QStringLiteral(" ORDER BY ") + d.quoteIdentifier(orderBy);
    // A limit of zero or below adds no limit clause.
    if (limit > 0)
        text += d.limit(limit);
    return text;
}

// SQLite: one forward-only statement; the driver steps through the file row by row.
class StatementCursor final : public SourceCursor {
public:
    StatementCursor(const QSqlDatabase& db, const QString& table, const QString& text) : m_query(db)
    {
        // Forward-only is set before exec so that the driver does not keep rows that have already
        // been read.
        m_query.setForwardOnly(true);
        if (!m_query.exec(text))
            throw DatabaseError(readFailure(table, m_query.lastError()));
        m_table = table;
    }
    ~StatementCursor() override { m_query.finish(); }

    bool next() override
    {
        if (m_query.next())
            return true;
        // The query's error decides between reaching the end and failing, because next() returns
        // false in both cases.
        if (m_query.lastError().isValid())
            throw DatabaseError(readFailure(m_table, m_query.lastError()));
        // finish() releases the statement and its locks as soon as the rows run out, before the
        // cursor is destroyed.
        m_query.finish();
        return false;
    }
    QVariant value(int column) const override { return m_query.value(column); }

private:
    QSqlQuery m_query;
    QString m_table;
};

// SQLite, on the connection's own handle: the rows as the engine holds them, and as the Qt driver
// would hand them over for whoever asks for a QVariant.
class SqliteCursor final : public SourceCursor {
public:
    SqliteCursor(sqlite3* db, sqlite3_stmt* statement, const QString& table)
        : m_db(db), m_statement(statement), m_table(table)
    {}
    ~SqliteCursor() override { sqlite3_finalize(m_statement); }

    /// The cursor for the statement, or nullptr when the engine will not prepare it (the driver
    /// then gives the failure its own words).
    static std::unique_ptr<SqliteCursor> open(sqlite3* db, const QString& table,
                                              const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_stmt* statement = nullptr;
        // On failure the statement pointer may be null, and finalizing a null statement does
        // nothing. The caller then falls back to StatementCursor, which reports the error itself.
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(statement);
            return nullptr;
        }
        return std::make_unique<SqliteCursor>(db, statement, table);
    }

    bool next() override
    {
        // Once the statement has finished it is not stepped again, because stepping a finished
        // statement could start it over.
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc != SQLITE_DONE) {
            // In the words the driver would use.
            const QSqlError error(
                QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                QString::fromUtf8(sqlite3_errmsg(m_db)), QSqlError::ConnectionError,
                QString::number(sqlite3_extended_errcode(m_db)));
            // The statement is reset before the throw, so the destructor finalizes a statement
            // that is no longer running.
            sqlite3_reset(m_statement);
            throw DatabaseError(readFailure(m_table, error));
        }
        sqlite3_reset(m_statement);
        return false;
    }

    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, column));
        case SQLITE_NULL:
            // NULL becomes a null QVariant of type QString, the form the Qt SQLite driver
            // produces.
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            // The blob pointer is read before its byte count, as SQLite requires for the count to
            // match the pointer's format.
            return QVariant(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                           sqlite3_column_bytes(m_statement, column)));
        default: {
            // A text read as it is, empty included (never a null string).
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
            const int bytes = sqlite3_column_bytes(m_statement, column);
            return bytes == 0 ? QVariant(QString(QLatin1String("")))
                              : QVariant(QString::fromUtf8(text, bytes));
        }
        }
    }

    bool cell(int column, Cell* out) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            *out = {Cell::Kind::Integer, sqlite3_column_int64(m_statement, column), 0, nullptr, 0};
            return true;
        case SQLITE_FLOAT:
            *out = {Cell::Kind::Real, 0, sqlite3_column_double(m_statement, column), nullptr, 0};
            return true;
        case SQLITE_NULL:
            *out = {};
            return true;
        case SQLITE_BLOB:
            *out = {Cell::Kind::Blob, 0, 0,
                    static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                    sqlite3_column_bytes(m_statement, column)};
            return true;
        default:
            *out = {Cell::Kind::Text, 0, 0,
                    reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                    sqlite3_column_bytes(m_statement, column)};
            return true;
        }
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    QString m_table;
    bool m_done = false;
};

// PostgreSQL: a cursor on the server, fetched in blocks (libpq would otherwise hand over the
// whole result at once).
class ServerCursor final : public SourceCursor {
public:
    ServerCursor(const QSqlDatabase& db, const QString& table, const QString& text)
        : m_db(db), m_table(table), m_query(db)
    {
        m_query.setForwardOnly(true);
        try {
            // The cursor name is fixed, so a connection can have only one ServerCursor open at a
            // time. Without WITH HOLD, PostgreSQL allows the cursor only inside a transaction,
            // which read() guarantees by checking m_inSnapshot.
            sql::exec(db, QStringLiteral("DECLARE ty3_source NO SCROLL CURSOR FOR ") + text);
        } catch (const DatabaseError& e) {
            throw DatabaseError(
                QStringLiteral("The table \"%1\" of the source database could not be read: %2")
                    .arg(table, e.message()));
        }
        // m_open is set only after DECLARE succeeds, so the destructor closes only a cursor that
        // exists.
        m_open = true;
        // The first block is fetched here so that next() can start reading at once.
        fetch();
    }
    ~ServerCursor() override
    {
        m_query.finish();
        if (m_open) {
            try {
                sql::exec(m_db, QStringLiteral("CLOSE ty3_source"));
            } catch (const DatabaseError&) {
                // The snapshot ends with the run; the cursor goes with it.
            }
        }
    }

    bool next() override
    {
        // Each pass either returns a row, ends at a short block, or fetches the next one. For
        // example, if a table holds exactly two full blocks, the third FETCH returns no rows, its
        // count of zero is short, and the loop ends.
        while (!m_done) {
            if (m_query.next()) {
                // The rows counted here decide whether the block that is now exhausted was full.
                ++m_rowsInBlock;
                return true;
            }
            if (m_query.lastError().isValid())
                throw DatabaseError(readFailure(m_table, m_query.lastError()));
            // A short block was the last one.
            if (m_rowsInBlock < SqlSourceReader::kFetchSize) {
                m_done = true;
                break;
            }
            fetch();
        }
        m_query.finish();
        return false;
    }
    QVariant value(int column) const override { return m_query.value(column); }

private:
    void fetch()
    {
        // The previous block's result is released before the next FETCH runs on the same query.
        m_query.finish();
        if (!m_query.exec(QStringLiteral("FETCH FORWARD %1 FROM ty3_source")
                              .arg(SqlSourceReader::kFetchSize)))
            throw DatabaseError(readFailure(m_table, m_query.lastError()));
        // The count goes back to zero for every block, so a FETCH that returns nothing counts as a
        // short block.
        m_rowsInBlock = 0;
    }

    QSqlDatabase m_db;
    QString m_table;
    QSqlQuery m_query;
    int m_rowsInBlock = 0;
    bool m_open = false;
    bool m_done = false;
};

} // namespace

SourceCursor::~SourceCursor() = default;

bool SourceCursor::cell(int, Cell*) const
{
    // False: this cursor has no raw cells, and the caller reads with value().
    return false;
}
SourceReader::~SourceReader() = default;

SqlSourceReader::SqlSourceReader(QSqlDatabase db, QString schema)
    : m_db(std::move(db)), m_schema(std::move(schema))
{}

QString SqlSourceReader::qualified(const QString& table) const
{
    const Dialect& d = Dialect::forDatabase(m_db);
    // An empty schema gives just the quoted table. Otherwise the result is schema.table, with each
    // part quoted.
    return m_schema.isEmpty()
               ? d.quoteIdentifier(table)
               : d.quoteIdentifier(m_schema) + QLatin1Char('.') + d.quoteIdentifier(table);
}

SqlSourceReader::~SqlSourceReader()
{
    // Errors are swallowed because a destructor must not throw.
    try {
        end();
    } catch (const DatabaseError&) {
        // Only reading happened; closing the connection ends the snapshot as well.
    }
}

void SqlSourceReader::begin()
{
    // With a schema, no snapshot of its own is opened. m_inSnapshot then stays false, so a
    // PostgreSQL read uses a plain statement instead of a server cursor. A second call has no
    // effect.
    if (m_inSnapshot || !m_schema.isEmpty())
        return;
    const bool postgres = Dialect::forDatabase(m_db).engine() == Engine::Postgres;
    // A read-only snapshot: the source is never written, and every count matches its rows.
    sql::exec(m_db, postgres ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                             : QStringLiteral("BEGIN DEFERRED"));
    m_inSnapshot = true;
}

void SqlSourceReader::end()
{
    if (!m_inSnapshot)
        return;
    // The flag is cleared before the ROLLBACK, so a rollback that throws is not tried again by the
    // destructor.
    m_inSnapshot = false;
    sql::exec(m_db, QStringLiteral("ROLLBACK"));
}

qint64 SqlSourceReader::count(const QString& table)
{
    try {
        return sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM ") + qualified(table))
            .toLongLong();
    } catch (const DatabaseError& e) {
        // The engine's message is kept and prefixed with the table's name.
        throw DatabaseError(
            QStringLiteral("The table \"%1\" of the source database could not be counted: %2")
                .arg(table, e.message()));
    }
}

std::unique_ptr<SourceCursor> SqlSourceReader::read(const QString& table,
                                                    const QStringList& columns,
                                                    const QString& orderBy, int limit)
{
    const Dialect& d = Dialect::forDatabase(m_db);
    const QString text = selectText(d, qualified(table), columns, orderBy, limit);
    // The server cursor needs the transaction that begin() opened. Without it, reads go through a
    // plain statement.
    if (d.engine() == Engine::Postgres && m_inSnapshot)
        return std::make_unique<ServerCursor>(m_db, table, text);
    // The raw cursor is used only when the connection gives up an SQLite handle and the statement
    // prepares. Otherwise StatementCursor runs the same text.
    if (sqlite3* handle = sqliteHandle(m_db)) {
        if (std::unique_ptr<SqliteCursor> cursor = SqliteCursor::open(handle, table, text))
            return cursor;
    }
    return std::make_unique<StatementCursor>(m_db, table, text);
}

} // namespace ty3::transfer
