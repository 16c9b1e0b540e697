#include "TargetWriter.h"

#include "api/Dialect.h"
#include "platform/data/Sql.h"

#include <QDateTime>
#include <QHash>

#include "platform/data/DriverHandles.h"
#include "platform/data/PgCopy.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace ty3::transfer {

namespace {

using pg::appendCopyBytes;
using pg::appendCopyText;
using pg::appendCopyValue;
using pg::appendDouble;
using pg::appendNumber;
using pg::copyLine;
using pg::isSqlNull;
using pg::isWholeNumber;
using pg::PgResult;
using pg::resultFailure;
using pg::resultMessage;
using pg::trimmed;

// ---------------------------------------------------------------------------------------------
// SQLite: the connection's own handle, one prepared statement per table, reset after each row.

QString sqliteMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

QString itemsFailure(const QString& itemType, const QString& reason)
{
    return QStringLiteral("no new record ID of the type \"%1\" could be made: %2")
        .arg(itemType, reason);
}

DatabaseError sqliteFailure(sqlite3* db)
{
    return sql::sqliteError(sqlite3_extended_errcode(db), sqliteMessage(db));
}

void stopUnlessRowsAtFault(sqlite3* db, const DatabaseError& failure)
{
    if (failure.environmental())
        throw failure;
    if (sqlite3_get_autocommit(db)) {
        throw DatabaseError(failure.message() + QStringLiteral(" ") +
                                sql::failureSentence(DbFailure::WorkUndone),
                            DbFailure::WorkUndone, failure.message());
    }
}

namespace {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& text) : m_db(db)
    {
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                               &m_stmt, nullptr) != SQLITE_OK) {
            const DatabaseError failure = sqliteFailure(db);
            sqlite3_finalize(m_stmt);
            throw failure;
        }
    }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int index, const QVariant& v)
    {
        // Texts are bound as UTF-16 and copied, as the Qt driver binds them.
        int rc = SQLITE_OK;
        if (isSqlNull(v)) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else if (v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(m_stmt, index, v.toBool() ? 1 : 0);
        } else if (isWholeNumber(v.typeId())) {
            rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
            rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()),
                                     SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::QDateTime) {
            const QString text = canonicalDateTimeText(v.toDateTime());
            rc = sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2),
                                     SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::QString) {
            const QString& text = *static_cast<const QString*>(v.constData());
            rc = sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2),
                                     SQLITE_TRANSIENT);
        } else {
            const QString text = v.toString();
            rc = sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2),
                                     SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw sqliteFailure(m_db);
    }

    /// A value given as a cell; its text or bytes must stay until the statement has run. A text
    /// followed by a zero byte says so with `terminated`.
    void bind(int index, Cell::Kind kind, qint64 integer, double real, const char* data,
              qsizetype size, bool terminated = false)
    {
        int rc = SQLITE_OK;
        switch (kind) {
        case Cell::Kind::Null:
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        case Cell::Kind::Integer:
            rc = sqlite3_bind_int64(m_stmt, index, integer);
            break;
        case Cell::Kind::Real:
            rc = sqlite3_bind_double(m_stmt, index, real);
            break;
        case Cell::Kind::Text:
            // Handed over as a C string where it is one: the checks of a column's length read
            // it as one, and the engine would copy a text without its end to give it one.
            rc = sqlite3_bind_text(
                m_stmt, index, data,
                terminated && !std::memchr(data, 0, std::size_t(size)) ? -1 : int(size),
                SQLITE_STATIC);
            break;
        case Cell::Kind::Blob:
            rc = sqlite3_bind_blob64(m_stmt, index, data, sqlite3_uint64(size), SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            throw sqliteFailure(m_db);
    }

    /// Runs the statement; the first column of its first row where it returns one. Leaves the
    /// statement reset for the next row; throws DatabaseError with the engine's message.
    std::optional<qint64> step()
    {
        const int rc = sqlite3_step(m_stmt);
        std::optional<qint64> out;
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int64(m_stmt, 0);
            // RETURNING has written its row by the time the first one is handed out; stepping to
            // the end keeps the statement from staying busy.
            int more = SQLITE_ROW;
            while (more == SQLITE_ROW)
                more = sqlite3_step(m_stmt);
            if (more != SQLITE_DONE)
                return fail();
        } else if (rc != SQLITE_DONE) {
            return fail();
        }
        sqlite3_reset(m_stmt);
        return out;
    }

private:
    std::optional<qint64> fail()
    {
        // The message must be read before reset() clears it.
        const DatabaseError failure = sqliteFailure(m_db);
        sqlite3_reset(m_stmt);
        throw failure;
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Rows go in many to a statement; when the engine refuses one, the statement is undone whole and
// its rows are tried one by one, which names the refused row.
class SqliteTableWriter final : public TableWriter {
public:
    SqliteTableWriter(sqlite3* db, const schema::Table& table, const QStringList& columns)
        : m_db(db), m_table(table), m_columns(columns),
          m_rowsPerStatement(int(std::clamp<qsizetype>(
              kMaxParameters / std::max<qsizetype>(columns.size(), 1), 1, kMaxRowsPerStatement)))
    {
        m_pending.reserve(size_t(m_rowsPerStatement));
        m_one = statement(1);
    }

    void add(const QVariantList& values, const QVariant& sourceId) override
    {
        // As the Qt driver binds each kind of value (see SqliteStatement::bind()).
        m_cells.clear();
        m_held.clear();
        for (const QVariant& v : values) {
            Cell c;
            if (isSqlNull(v)) {
                c.kind = Cell::Kind::Null;
            } else if (v.typeId() == QMetaType::Bool) {
                c = {Cell::Kind::Integer, v.toBool() ? 1 : 0, 0, nullptr, 0};
            } else if (isWholeNumber(v.typeId())) {
                c = {Cell::Kind::Integer, v.toLongLong(), 0, nullptr, 0};
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                c = {Cell::Kind::Real, 0, v.toDouble(), nullptr, 0};
            } else if (v.typeId() == QMetaType::QByteArray) {
                m_held.push_back(v.toByteArray());
                c = {Cell::Kind::Blob, 0, 0, m_held.back().constData(), m_held.back().size()};
            } else {
                m_held.push_back(v.typeId() == QMetaType::QDateTime
                                     ? canonicalDateTimeText(v.toDateTime()).toUtf8()
                                     : v.toString().toUtf8());
                c = {Cell::Kind::Text, 0, 0, m_held.back().constData(), m_held.back().size()};
            }
            m_cells.push_back(c);
        }
        addCells(m_cells, sourceId);
    }

    void addCells(const std::vector<Cell>& values, const QVariant& sourceId) override
    {
        Row row;
        row.sourceId = sourceId;
        row.first = m_values.size();
        for (const Cell& c : values) {
            Value v{c.kind, c.integer, c.real, 0, c.size};
            if (c.kind == Cell::Kind::Text || c.kind == Cell::Kind::Blob) {
                v.at = m_bytes.size();
                m_bytes.append(c.data, c.size);
                if (c.kind == Cell::Kind::Text)
                    m_bytes.append('\0');
            }
            m_values.push_back(v);
        }
        m_pending.push_back(row);
        if (int(m_pending.size()) >= m_rowsPerStatement)
            flush();
    }
    void finish() override { flush(); }

private:
    // The pending rows' values one after the other, their texts and bytes in one buffer.
    struct Value {
        Cell::Kind kind;
        qint64 integer;
        double real;
        qsizetype at; // in m_bytes
        qsizetype size;
    };
    struct Row {
        std::size_t first = 0; // in m_values
        QVariant sourceId;
    };

    void bindRow(SqliteStatement& statement, int first, const Row& row) const
    {
        const std::size_t n = std::size_t(m_columns.size());
        for (std::size_t i = 0; i < n; ++i) {
            const Value& v = m_values[row.first + i];
            statement.bind(first + int(i), v.kind, v.integer, v.real, m_bytes.constData() + v.at,
                           v.size, true);
        }
    }

    std::unique_ptr<SqliteStatement> statement(int rows) const
    {
        QString text = schema::insertStatement(Engine::Sqlite, m_table, m_columns);
        const QString marks = text.mid(text.lastIndexOf(QStringLiteral(" VALUES ")) + 8);
        for (int k = 1; k < rows; ++k)
            text += QStringLiteral(", ") + marks;
        return std::make_unique<SqliteStatement>(m_db, text);
    }

    void flush()
    {
        if (m_pending.empty())
            return;
        const int rows = int(m_pending.size());
        bool done = false;
        if (rows > 1) {
            if (!m_many || m_manyRows != rows) {
                m_many = statement(rows);
                m_manyRows = rows;
            }
            try {
                int index = 1;
                for (const Row& row : m_pending) {
                    bindRow(*m_many, index, row);
                    index += int(m_columns.size());
                }
                m_many->step();
                done = true;
            } catch (const DatabaseError& e) {
                // Undone whole; when a row was at fault, the rows one by one below name it.
                stopUnlessRowsAtFault(m_db, e);
            }
        }
        if (!done) {
            for (int k = 0; k < rows; ++k) {
                const Row& row = m_pending[size_t(k)];
                try {
                    bindRow(*m_one, 1, row);
                    m_one->step();
                } catch (const DatabaseError& e) {
                    stopUnlessRowsAtFault(m_db, e);
                    const qint64 place = m_sent + k + 1;
                    const QVariant sourceId = row.sourceId;
                    clearPending();
                    throw RowRefused(place, sourceId, e.message());
                }
            }
        }
        m_sent += rows;
        clearPending();
    }

    void clearPending()
    {
        m_pending.clear();
        m_values.clear();
        m_bytes.resize(0); // keeps its room for the next rows
    }

    // Below the engine's limit of bound values in one statement (32766).
    static constexpr qsizetype kMaxParameters = 30000;
    static constexpr qsizetype kMaxRowsPerStatement = 100;

    sqlite3* m_db;
    const schema::Table& m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    std::unique_ptr<SqliteStatement> m_one;
    std::unique_ptr<SqliteStatement> m_many;
    int m_manyRows = 0;
    std::vector<Row> m_pending;
    std::vector<Value> m_values;
    QByteArray m_bytes;
    std::vector<Cell> m_cells;      // add(): the row as cells
    std::vector<QByteArray> m_held; // add(): the texts the cells point to
    qint64 m_sent = 0;
};

class SqliteWriter final : public TargetWriter {
public:
    explicit SqliteWriter(sqlite3* db) : m_db(db) {}

    std::vector<int> newItems(const QStringList& types) override
    {
        // The IDs AUTOINCREMENT would give one by one: after the largest ever given. The run's
        // transaction holds the file's write lock, so nobody else takes them meanwhile; the
        // engine moves its counter past them as the rows go in.
        qint64 last = 0;
        try {
            SqliteStatement largest(
                m_db, QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE "
                                     "name = 'Items'), 0), COALESCE((SELECT MAX(ID) FROM Items), "
                                     "0))"));
            last = largest.step().value_or(0);
        } catch (const DatabaseError& e) {
            stopUnlessRowsAtFault(m_db, e);
            throw RowRefused(1, QVariant(), itemsFailure(types.value(0), e.message()));
        }
        std::vector<int> ids;
        ids.reserve(size_t(types.size()));
        for (qsizetype i = 0; i < types.size(); ++i) {
            if (last + 1 + i > std::numeric_limits<int>::max()) {
                throw RowRefused(
                    i + 1, QVariant(),
                    itemsFailure(types.at(i), QStringLiteral("the record IDs are used up")));
            }
            ids.push_back(int(last + 1 + i));
        }
        // Many rows a statement; a refused statement is undone whole and its rows are tried one
        // by one to name the refused one.
        for (qsizetype from = 0; from < types.size(); from += kItemsPerStatement) {
            const int n = int(std::min<qsizetype>(kItemsPerStatement, types.size() - from));
            try {
                SqliteStatement& insert = itemsStatement(n);
                for (int k = 0; k < n; ++k) {
                    insert.bind(2 * k + 1, ids[size_t(from + k)]);
                    // As the file's own UTF-8, ended: the check of the type's length reads it
                    // without a conversion or a copy.
                    const QByteArray& type = utf8Of(types.at(from + k));
                    insert.bind(2 * k + 2, Cell::Kind::Text, 0, 0, type.constData(), type.size(),
                                true);
                }
                insert.step();
            } catch (const DatabaseError& first) {
                stopUnlessRowsAtFault(m_db, first);
                SqliteStatement& single = itemsStatement(1);
                for (int k = 0; k < n; ++k) {
                    try {
                        single.bind(1, ids[size_t(from + k)]);
                        single.bind(2, types.at(from + k));
                        single.step();
                    } catch (const DatabaseError& e) {
                        stopUnlessRowsAtFault(m_db, e);
                        throw RowRefused(from + k + 1, QVariant(),
                                         itemsFailure(types.at(from + k), e.message()));
                    }
                }
            }
        }
        return ids;
    }

    std::unique_ptr<TableWriter> table(const schema::Table& table,
                                       const QStringList& columns) override
    {
        return std::make_unique<SqliteTableWriter>(m_db, table, columns);
    }

private:
    /// A record kind's name in UTF-8, kept for the run (there are a few kinds).
    const QByteArray& utf8Of(const QString& type)
    {
        auto it = m_kinds.find(type);
        if (it == m_kinds.end())
            it = m_kinds.insert(type, type.toUtf8());
        return *it;
    }
    QHash<QString, QByteArray> m_kinds;

public:
    /// Items rows written by one statement.
    static constexpr int kItemsPerStatement = 100;

private:
    // The statement for so many rows; the full-sized one is kept for the next block.
    SqliteStatement& itemsStatement(int rows)
    {
        const auto make = [this](int n) {
            QStringList values;
            for (int k = 0; k < n; ++k)
                values.append(QStringLiteral("(?, ?)"));
            return std::make_unique<SqliteStatement>(
                m_db, QStringLiteral("INSERT INTO Items (ID, ItemType) VALUES ") +
                          values.join(QStringLiteral(", ")));
        };
        if (rows == 1) {
            if (!m_oneItem)
                m_oneItem = make(1);
            return *m_oneItem;
        }
        if (!m_items || m_itemsRows != rows) {
            m_items = make(rows);
            m_itemsRows = rows;
        }
        return *m_items;
    }

    sqlite3* m_db;
    std::unique_ptr<SqliteStatement> m_items;
    int m_itemsRows = 0;
    std::unique_ptr<SqliteStatement> m_oneItem;
};

// ---------------------------------------------------------------------------------------------
// PostgreSQL: COPY FROM STDIN in text form on the connection's own libpq handle.

class PgCopy {
public:
    PgCopy(PGconn* conn, QByteArray statement) : m_conn(conn), m_statement(std::move(statement)) {}
    ~PgCopy()
    {
        // Unwinding (a refused value, a cancel): end the COPY as failed; the run rolls back.
        if (m_open) {
            try {
                end("the import stopped");
            } catch (...) {
                // The transaction is lost either way; the rollback follows.
            }
        }
    }
    PgCopy(const PgCopy&) = delete;
    PgCopy& operator=(const PgCopy&) = delete;

    QByteArray& buffer() { return m_buffer; }
    bool isOpen() const { return m_open; }

    void open()
    {
        PgResult res(PQexec(m_conn, m_statement.constData()));
        if (PQresultStatus(res.res) != PGRES_COPY_IN)
            throw resultFailure(res.res, m_conn);
        m_open = true;
    }

    /// Sends the buffer once it is large enough, or whatever it holds with `all`.
    void send(bool all)
    {
        if (m_buffer.isEmpty() || (!all && m_buffer.size() < kSendBytes))
            return;
        const int rc = PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size()));
        m_buffer.clear();
        if (rc != 1) {
            // The server stopped the COPY: its error says why.
            const DatabaseError lost =
                sql::postgresError(QString(), trimmed(PQerrorMessage(m_conn)));
            end(nullptr);
            if (lost.environmental())
                throw lost;
            throw RowRefused(0, QVariant(), lost.message());
        }
    }

    /// Ends the COPY, as failed when `abortMessage` is given. Throws the server's refusal as
    /// RowRefused with the 1-based line (0 when it names none) and the message; a failure of the
    /// surroundings (a full disk, a lost connection) as the DatabaseError it is.
    void end(const char* abortMessage)
    {
        m_open = false;
        m_buffer.clear();
        PQputCopyEnd(m_conn, abortMessage);
        QString failure;
        std::optional<DatabaseError> surroundings;
        qint64 line = 0;
        // Every result must be read, or the connection stays busy.
        while (PGresult* r = PQgetResult(m_conn)) {
            PgResult res(r);
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
                failure = QStringLiteral("the COPY could not be ended: ") +
                          trimmed(PQerrorMessage(m_conn));
                break;
            }
            if (status != PGRES_COMMAND_OK && failure.isEmpty()) {
                const DatabaseError e = resultFailure(r, m_conn);
                if (e.environmental())
                    surroundings = e;
                failure = resultMessage(r, m_conn);
                line = copyLine(r);
            }
        }
        if (!failure.isEmpty() && !abortMessage) {
            if (surroundings)
                throw *surroundings;
            throw RowRefused(line, QVariant(), failure);
        }
    }

private:
    static constexpr qsizetype kSendBytes = 256 * 1024;
    PGconn* m_conn;
    QByteArray m_statement;
    QByteArray m_buffer;
    bool m_open = false;
};

QByteArray copyStatement(const schema::Table& table, const QStringList& columns)
{
    const Dialect& d = Dialect::forEngine(Engine::Postgres);
    QStringList names;
    for (const QString& c : columns)
        names.append(d.quoteIdentifier(c));
    return QStringLiteral("COPY %1 (%2) FROM STDIN")
        .arg(d.quoteIdentifier(table.name), names.join(QStringLiteral(", ")))
        .toUtf8();
}

class PgTableWriter final : public TableWriter {
public:
    PgTableWriter(PGconn* conn, QByteArray statement) : m_copy(conn, std::move(statement))
    {
        m_blockIds.reserve(TargetWriter::kCopyBlockRows);
    }

    void add(const QVariantList& values, const QVariant& sourceId) override
    {
        if (!m_copy.isOpen())
            openBlock();
        QByteArray& out = m_copy.buffer();
        for (int i = 0; i < values.size(); ++i) {
            if (i)
                out.append('\t');
            appendCopyValue(out, values.at(i));
        }
        out.append('\n');
        m_blockIds.push_back(sourceId);
        guarded([this] { m_copy.send(false); });
        if (qsizetype(m_blockIds.size()) >= TargetWriter::kCopyBlockRows)
            endBlock();
    }

    void addCells(const std::vector<Cell>& values, const QVariant& sourceId) override
    {
        // As add() writes the QVariants these cells stand for.
        if (!m_copy.isOpen())
            openBlock();
        QByteArray& out = m_copy.buffer();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i)
                out.append('\t');
            const Cell& c = values[i];
            switch (c.kind) {
            case Cell::Kind::Null:
                out.append("\\N");
                break;
            case Cell::Kind::Integer:
                appendNumber(out, c.integer);
                break;
            case Cell::Kind::Real:
                appendDouble(out, c.real);
                break;
            case Cell::Kind::Text:
                appendCopyBytes(out, c.data, c.size);
                break;
            case Cell::Kind::Blob:
                out.append("\\\\x");
                out.append(QByteArray::fromRawData(c.data, c.size).toHex());
                break;
            }
        }
        out.append('\n');
        m_blockIds.push_back(sourceId);
        guarded([this] { m_copy.send(false); });
        if (qsizetype(m_blockIds.size()) >= TargetWriter::kCopyBlockRows)
            endBlock();
    }

    void finish() override
    {
        if (m_copy.isOpen())
            endBlock();
    }

private:
    void openBlock()
    {
        m_blockIds.clear();
        m_copy.open();
    }

    void endBlock()
    {
        guarded([this] {
            m_copy.send(true);
            m_copy.end(nullptr);
        });
        m_blockStart += qint64(m_blockIds.size());
        m_blockIds.clear();
    }

    // A refused line named by its place in the table and its source ID.
    template <typename F> void guarded(F&& f)
    {
        try {
            f();
        } catch (const RowRefused& e) {
            const qint64 line = e.row();
            if (line >= 1 && line <= qint64(m_blockIds.size())) {
                throw RowRefused(m_blockStart + line, m_blockIds[size_t(line - 1)], e.message());
            }
            // No line named: the rows of the block are all the place there is.
            throw RowRefused(m_blockStart + 1, QVariant(),
                             e.message() + QStringLiteral(" (in the rows %1 to %2)")
                                               .arg(m_blockStart + 1)
                                               .arg(m_blockStart + qint64(m_blockIds.size())));
        }
    }

    PgCopy m_copy;
    std::vector<QVariant> m_blockIds;
    qint64 m_blockStart = 0;
};

class PgWriter final : public TargetWriter {
public:
    explicit PgWriter(PGconn* conn) : m_conn(conn)
    {
        // COPY carries UTF-8 text; the Qt driver sets the connection so, checked all the same.
        if (QByteArray(pg_encoding_to_char(PQclientEncoding(conn))) != "UTF8") {
            throw DatabaseError(
                QStringLiteral("The target connection does not use UTF-8 (%1).")
                    .arg(QString::fromLatin1(pg_encoding_to_char(PQclientEncoding(conn)))));
        }
    }

    std::vector<int> newItems(const QStringList& types) override
    {
        if (types.isEmpty())
            return {};
        std::vector<int> ids = reserve(int(types.size()));
        PgCopy copy(m_conn, copyStatement(*schema::findTable(QStringLiteral("Items")),
                                          {QStringLiteral("ID"), QStringLiteral("ItemType")}));
        try {
            copy.open();
            for (qsizetype i = 0; i < types.size(); ++i) {
                QByteArray& out = copy.buffer();
                appendNumber(out, ids[size_t(i)]);
                out.append('\t');
                if (types.at(i).isNull())
                    out.append("\\N");
                else
                    appendCopyText(out, types.at(i));
                out.append('\n');
                copy.send(false);
            }
            copy.send(true);
            copy.end(nullptr);
        } catch (const RowRefused& e) {
            const qint64 line = e.row() >= 1 && e.row() <= types.size() ? e.row() : 1;
            throw RowRefused(line, QVariant(), itemsFailure(types.at(line - 1), e.message()));
        }
        return ids;
    }

    std::unique_ptr<TableWriter> table(const schema::Table& table,
                                       const QStringList& columns) override
    {
        return std::make_unique<PgTableWriter>(m_conn, copyStatement(table, columns));
    }

private:
    // IDs taken from the Items identity's own sequence, so that nothing else can be given them;
    // ascending, as the rows' order.
    std::vector<int> reserve(int n)
    {
        if (m_sequence.isEmpty()) {
            PgResult res(PQexec(m_conn, "SELECT pg_get_serial_sequence('items', 'id')"));
            if (PQresultStatus(res.res) != PGRES_TUPLES_OK || PQntuples(res.res) != 1 ||
                PQgetisnull(res.res, 0, 0)) {
                const DatabaseError e = resultFailure(res.res, m_conn);
                throw DatabaseError(itemsFailure(QString(), e.message()), e);
            }
            m_sequence = QByteArray(PQgetvalue(res.res, 0, 0));
        }
        const QByteArray count = QByteArray::number(n);
        const char* params[] = {m_sequence.constData(), count.constData()};
        PgResult res(PQexecParams(
            m_conn, "SELECT nextval($1::regclass) FROM generate_series(1, $2::integer)", 2, nullptr,
            params, nullptr, nullptr, 0));
        if (PQresultStatus(res.res) != PGRES_TUPLES_OK || PQntuples(res.res) != n) {
            const DatabaseError e = resultFailure(res.res, m_conn);
            throw DatabaseError(itemsFailure(QString(), e.message()), e);
        }
        std::vector<int> ids;
        ids.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const char* text = PQgetvalue(res.res, i, 0);
            long long id = 0;
            const auto r = std::from_chars(text, text + std::strlen(text), id);
            if (r.ec != std::errc() || id <= 0 || id > std::numeric_limits<int>::max())
                throw DatabaseError(itemsFailure(QString(), QStringLiteral("the database "
                                                                           "returned no ID")));
            ids.push_back(int(id));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    PGconn* m_conn;
    QByteArray m_sequence;
};

} // namespace

RowRefused::RowRefused(qint64 row, QVariant sourceId, const QString& reason)
    : DatabaseError(reason), m_row(row), m_sourceId(std::move(sourceId))
{}

TableWriter::~TableWriter() = default;

void TableWriter::addCells(const std::vector<Cell>& values, const QVariant& sourceId)
{
    QVariantList row;
    row.reserve(qsizetype(values.size()));
    for (const Cell& c : values) {
        switch (c.kind) {
        case Cell::Kind::Null:
            row.append(QVariant());
            break;
        case Cell::Kind::Integer:
            row.append(QVariant(qlonglong(c.integer)));
            break;
        case Cell::Kind::Real:
            row.append(QVariant(c.real));
            break;
        case Cell::Kind::Text:
            row.append(QVariant(QString::fromUtf8(c.data, c.size)));
            break;
        case Cell::Kind::Blob:
            row.append(QVariant(QByteArray(c.data, c.size)));
            break;
        }
    }
    add(row, sourceId);
}
TargetWriter::~TargetWriter() = default;

std::unique_ptr<TargetWriter> TargetWriter::create(const QSqlDatabase& target)
{
    if (Dialect::forDatabase(target).engine() == Engine::Sqlite) {
        if (sqlite3* db = ty3::sqliteHandle(target))
            return std::make_unique<SqliteWriter>(db);
    } else if (PGconn* conn = ty3::postgresHandle(target)) {
        // The copy belongs in the run's transaction, which must be open and idle.
        if (PQtransactionStatus(conn) != PQTRANS_INTRANS)
            throw DatabaseError(QStringLiteral("The target connection is not idle in the "
                                               "import's transaction."));
        return std::make_unique<PgWriter>(conn);
    }
    throw DatabaseError(
        QStringLiteral("The driver of the target database hands over no engine connection."));
}

} // namespace ty3::transfer
