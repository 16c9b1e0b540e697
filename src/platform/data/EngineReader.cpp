#include "platform/data/EngineReader.h"

#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/ReadOnlyGuard.h"
#include "platform/data/RowStore.h"
#include "platform/data/Sql.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>

#include "platform/data/DriverHandles.h"
#include "platform/data/ServerWait.h"
#include "platform/data/StatementWatch.h"

#include <QLocale>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace ty3 {

namespace {

std::atomic<bool> g_enabled{true};
std::atomic<quint64> g_reads{0};
std::atomic<quint64> g_guardedRuns{0};

/// The kind of each result column, chosen once, and whether the store's column takes the value
/// without a QVariant.
enum class Source {
    Int4, // PostgreSQL int2/int4: the driver's int
    Int8, // PostgreSQL int8: the driver's qlonglong (qulonglong when not negative)
    Bool,
    Float8,
    Numeric, // PostgreSQL numeric, read at high precision: the driver's text
    Timestamp,
    TimestampTz, // PostgreSQL timestamptz: the driver's local date and time (guarded reads only)
    Date,        // PostgreSQL date: the driver's QDate (guarded reads only)
    Bytea,
    Text,
};

// --- SQLite
// ---------------------------------------------------------------------------------------

struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

bool bindSqlite(sqlite3_stmt* st, int at, const QVariant& value)
{
    // As the Qt driver binds each kind of value.
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(st, at) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const auto* ba = static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(st, at, ba->constData(), int(ba->size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(st, at, value.toInt()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(st, at, value.toDouble()) == SQLITE_OK;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, at, value.toLongLong()) == SQLITE_OK;
    case QMetaType::QDateTime: {
        const QString text = value.toDateTime().toString(Qt::ISODateWithMs);
        return sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    case QMetaType::QTime: {
        const QString text = value.toTime().toString(u"hh:mm:ss.zzz");
        return sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    }
}

// The row the statement stands on, as the engine gives each value.
void appendSqliteRow(sqlite3_stmt* raw, int cols, RowStore& rows, const DataSetSupport& support)
{
    for (int i = 0; i < cols; ++i) {
        switch (sqlite3_column_type(raw, i)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            rows.appendInteger(i, sqlite3_column_int64(raw, i), support);
            break;
        case SQLITE_FLOAT:
            rows.appendDouble(i, sqlite3_column_double(raw, i), support);
            break;
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(raw, i));
            rows.appendRaw(i, QVariant(QByteArray(data, sqlite3_column_bytes(raw, i))), support);
            break;
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
            rows.appendUtf8(i, text, sqlite3_column_bytes(raw, i), support);
            break;
        }
        }
    }
    rows.endRow();
}

/// Batches of a long result handed from a thread that reads it from the engine to the caller's
/// thread, which puts the rows in the store: the engine's work and the store's then take about the
/// time of the longer of the two instead of their sum. A few batches wait at most, and their
/// buffers go back to the reading thread to be filled again. The reading thread is started with
/// the work it does and stopped and waited for by the destructor, also when the store's side
/// throws; nothing else may use the connection meanwhile.
template <typename Batch> class Handover {
public:
    template <typename Read> explicit Handover(Read read)
    {
        m_thread = std::thread([this, read] { read(*this); });
    }
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;
    ~Handover()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        m_thread.join();
    }

    // --- The reading thread
    /// Hands a batch over, waiting while a few are still to be taken; false when the taker
    /// stopped (the batch is then dropped). `batch` becomes a buffer given back, or empty.
    bool give(Batch& batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return m_full.size() < kAhead || m_stop; });
        if (m_stop)
            return false;
        m_full.push_back(std::move(batch));
        batch = Batch();
        if (!m_spare.empty()) {
            batch = std::move(m_spare.back());
            m_spare.pop_back();
        }
        lock.unlock();
        m_ready.notify_one();
        return true;
    }
    /// Nothing more comes; `code` is what the reading ended with.
    void finish(int code)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_code = code;
            m_finished = true;
        }
        m_ready.notify_one();
    }

    // --- The caller's thread
    /// The next batch; false once every batch was taken and the reading finished.
    bool take(Batch& batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_full.empty() || m_finished; });
        if (m_full.empty())
            return false;
        batch = std::move(m_full.front());
        m_full.pop_front();
        lock.unlock();
        m_room.notify_one();
        return true;
    }
    /// A batch's buffer, emptied, for the reading thread to fill again.
    void giveBack(Batch&& batch)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_spare.push_back(std::move(batch));
    }
    /// What the reading ended with, once take() said the end.
    int code() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_code;
    }

private:
    static constexpr std::size_t kAhead = 3;

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready; // a batch is there, or the reading finished
    std::condition_variable m_room;  // a batch was taken, or the taker stopped
    std::deque<Batch> m_full;
    std::vector<Batch> m_spare;
    int m_code = 0;
    bool m_finished = false;
    bool m_stop = false;
};

/// Rows of a result read on the caller's thread alone before the rest is handed over from a
/// thread of its own: most results end before, and pay for no thread.
constexpr int kRowsReadAlone = 4096;

/// Rows on their way: each value as a tag and what the engine gave (a number, or the length and
/// bytes of a text or blob; PostgreSQL's texts end with a zero, as libpq gives them), written one
/// after the other into a buffer that is never cleared first.
class RowBatch {
public:
    static constexpr std::size_t kBytes = 256 * 1024;

    bool full() const { return m_size >= kBytes; }
    void clear() { m_size = 0; }

    /// Puts the row the statement stands on at the end.
    void add(sqlite3_stmt* st, int cols)
    {
        for (int i = 0; i < cols; ++i) {
            const int type = sqlite3_column_type(st, i);
            switch (type) {
            case SQLITE_NULL:
                *room(1) = Null;
                ++m_size;
                break;
            case SQLITE_INTEGER:
                putNumber(Integer, sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                putNumber(Float, sqlite3_column_double(st, i));
                break;
            default: {
                const bool blob = type == SQLITE_BLOB;
                const void* data = blob ? sqlite3_column_blob(st, i) : sqlite3_column_text(st, i);
                const auto n = std::uint32_t(sqlite3_column_bytes(st, i));
                if (!blob && !data) {
                    *room(1) = NoText;
                    ++m_size;
                    break;
                }
                unsigned char* at = room(1 + sizeof n + n);
                *at = blob ? Blob : Text;
                std::memcpy(at + 1, &n, sizeof n);
                if (n > 0)
                    std::memcpy(at + 1 + sizeof n, data, n);
                m_size += 1 + sizeof n + n;
                break;
            }
            }
        }
    }

    /// Puts row `row` of a PostgreSQL result at the end.
    void add(const PGresult* r, int row, int cols)
    {
        for (int i = 0; i < cols; ++i) {
            if (PQgetisnull(r, row, i)) {
                *room(1) = Null;
                ++m_size;
                continue;
            }
            const auto n = std::uint32_t(PQgetlength(r, row, i));
            unsigned char* at = room(1 + sizeof n + n + 1);
            *at = Text;
            std::memcpy(at + 1, &n, sizeof n);
            std::memcpy(at + 1 + sizeof n, PQgetvalue(r, row, i), n + 1);
            m_size += 1 + sizeof n + n + 1;
        }
    }

    /// Calls `append(column, text, bytes)` for every value that is not Null of its PostgreSQL
    /// rows, and `endRow()` after each row.
    template <typename Append, typename EndRow>
    void readPostgres(int cols, Append append, EndRow endRow) const
    {
        const unsigned char* p = m_data.get();
        const unsigned char* const end = p + m_size;
        while (p < end) {
            for (int i = 0; i < cols; ++i) {
                if (Tag(*p++) == Null)
                    continue;
                const auto n = next<std::uint32_t>(p);
                append(i, reinterpret_cast<const char*>(p), int(n));
                p += n + 1;
            }
            endRow();
        }
    }

    /// Appends its rows to `rows`, as appendSqliteRow() would have.
    void appendTo(RowStore& rows, int cols, const DataSetSupport& support) const
    {
        const unsigned char* p = m_data.get();
        const unsigned char* const end = p + m_size;
        while (p < end) {
            for (int i = 0; i < cols; ++i) {
                const auto tag = Tag(*p++);
                switch (tag) {
                case Null:
                    break;
                case Integer:
                    rows.appendInteger(i, next<qint64>(p), support);
                    break;
                case Float:
                    rows.appendDouble(i, next<double>(p), support);
                    break;
                case NoText:
                    rows.appendUtf8(i, nullptr, 0, support);
                    break;
                case Text:
                case Blob: {
                    const auto n = next<std::uint32_t>(p);
                    const auto* data = reinterpret_cast<const char*>(p);
                    p += n;
                    if (tag == Text)
                        rows.appendUtf8(i, data, qsizetype(n), support);
                    else
                        rows.appendRaw(i, QVariant(QByteArray(data, qsizetype(n))), support);
                    break;
                }
                }
            }
            rows.endRow();
        }
    }

private:
    enum Tag : unsigned char { Null, Integer, Float, Text, NoText, Blob };

    unsigned char* room(std::size_t n)
    {
        if (m_size + n > m_capacity) {
            const std::size_t grown = std::max(m_size + n, std::max(m_capacity * 2, kBytes));
            auto bigger = std::make_unique_for_overwrite<unsigned char[]>(grown);
            if (m_size > 0)
                std::memcpy(bigger.get(), m_data.get(), m_size);
            m_data = std::move(bigger);
            m_capacity = grown;
        }
        return m_data.get() + m_size;
    }
    /// The value written at `p`, and `p` past it.
    template <typename T> static T next(const unsigned char*& p)
    {
        T v{};
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    template <typename T> void putNumber(Tag tag, T v)
    {
        unsigned char* at = room(1 + sizeof v);
        *at = tag;
        std::memcpy(at + 1, &v, sizeof v);
        m_size += 1 + sizeof v;
    }

    std::unique_ptr<unsigned char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

/// Appends the rows of a statement whose first step gave `rc` and returns the code of its last
/// step. A long result is handed over from a thread of its own once its first rows are read here.
int appendSqliteRows(sqlite3_stmt* raw, int cols, int rc, RowStore& rows,
                     const DataSetSupport& support)
{
    for (int n = 0; rc == SQLITE_ROW && n < kRowsReadAlone; ++n) {
        appendSqliteRow(raw, cols, rows, support);
        rc = sqlite3_step(raw);
    }
    if (rc != SQLITE_ROW)
        return rc;
    // The statement stands on a row not read yet: the reading thread begins with it.
    Handover<RowBatch> handover([raw, cols](Handover<RowBatch>& out) {
        RowBatch batch;
        int code = SQLITE_ROW;
        do {
            batch.add(raw, cols);
            code = sqlite3_step(raw);
            if ((batch.full() || code != SQLITE_ROW) && !out.give(batch))
                return;
        } while (code == SQLITE_ROW);
        out.finish(code);
    });
    for (RowBatch batch; handover.take(batch);) {
        batch.appendTo(rows, cols, support);
        batch.clear();
        handover.giveBack(std::move(batch));
    }
    return handover.code();
}

bool readSqlite(sqlite3* h, const QString& sql, const QVariantList& binds,
                const EngineReader::Describe& describe, RowStore& rows,
                const DataSetSupport& support)
{
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    if (sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &raw, &tail) != SQLITE_OK || !raw)
        return false;
    const std::unique_ptr<sqlite3_stmt, StatementCloser> st(raw);
    // One statement that only reads: whatever else is left to the driver.
    const auto* rest = static_cast<const QChar*>(tail);
    const auto* end = reinterpret_cast<const QChar*>(sql.utf16()) + sql.size();
    if (rest && !QStringView(rest, end).trimmed().isEmpty())
        return false;
    if (!sqlite3_stmt_readonly(raw) || sqlite3_bind_parameter_count(raw) != int(binds.size()))
        return false;
    for (int i = 0; i < int(binds.size()); ++i) {
        if (!bindSqlite(raw, i + 1, binds[i]))
            return false;
    }
    const int cols = sqlite3_column_count(raw);
    std::vector<EngineReader::Column> columns(static_cast<std::size_t>(cols));
    for (int i = 0; i < cols; ++i)
        columns[std::size_t(i)].name =
            QString::fromUtf8(sqlite3_column_name(raw, i)).remove(QLatin1Char('"'));
    if (!describe(columns))
        return false;
    if (appendSqliteRows(raw, cols, sqlite3_step(raw), rows, support) != SQLITE_DONE) {
        rows.clear();
        return false;
    }
    return true;
}

// --- PostgreSQL
// -----------------------------------------------------------------------------------

// The type numbers (OIDs) of the types the driver gives something other than a text for.
enum : Oid {
    kBoolOid = 16,
    kByteaOid = 17,
    kInt8Oid = 20,
    kInt2Oid = 21,
    kRegprocOid = 24,
    kInt4Oid = 23,
    kOidOid = 26,
    kXidOid = 28,
    kCidOid = 29,
    kFloat4Oid = 700,
    kFloat8Oid = 701,
    kAbstimeOid = 702,
    kReltimeOid = 703,
    kDateOid = 1082,
    kTimeOid = 1083,
    kTimestampOid = 1114,
    kTimestamptzOid = 1184,
    kTimetzOid = 1266,
    kNumericOid = 1700,
};

/// How a column of this type is read and the type the driver gives its values; false for the
/// types left to the driver.
bool postgresSource(Oid type, Source* source, QMetaType* driverType)
{
    switch (type) {
    case kBoolOid:
        *source = Source::Bool;
        *driverType = QMetaType::fromType<bool>();
        return true;
    case kInt2Oid:
    case kInt4Oid:
        *source = Source::Int4;
        *driverType = QMetaType::fromType<int>();
        return true;
    case kInt8Oid:
        *source = Source::Int8;
        *driverType = QMetaType::fromType<qlonglong>();
        return true;
    case kFloat8Oid:
        *source = Source::Float8;
        *driverType = QMetaType::fromType<double>();
        return true;
    case kNumericOid:
        *source = Source::Numeric;
        *driverType = QMetaType::fromType<double>();
        return true;
    case kTimestampOid:
        *source = Source::Timestamp;
        *driverType = QMetaType::fromType<QDateTime>();
        return true;
    case kByteaOid:
        *source = Source::Bytea;
        *driverType = QMetaType::fromType<QByteArray>();
        return true;
    case kRegprocOid:
    case kOidOid:
    case kXidOid:
    case kCidOid:
    case kFloat4Oid:
    case kAbstimeOid:
    case kReltimeOid:
    case kDateOid:
    case kTimeOid:
    case kTimestamptzOid:
    case kTimetzOid:
        return false;
    default:
        // Every other type (text, varchar, citext ...) comes as a text.
        *source = Source::Text;
        *driverType = QMetaType::fromType<QString>();
        return true;
    }
}

/// "yyyy-MM-dd HH:mm:ss" with up to three decimals, as the server writes a timestamp of this
/// table (DateStyle ISO); false for anything else, which the driver's own reading handles.
bool readTimestamp(const char* p, int n, QDate* date, QTime* time)
{
    const auto num = [p](int at, int count) {
        int v = 0;
        for (int i = at; i < at + count; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return -1;
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    if (n < 19 || n > 23 || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' ||
        p[16] != ':')
        return false;
    int ms = 0;
    if (n > 19) {
        if (p[19] != '.' || n == 20)
            return false;
        const int frac = num(20, n - 20);
        if (frac < 0)
            return false;
        ms = n == 21 ? frac * 100 : n == 22 ? frac * 10 : frac;
    }
    const int y = num(0, 4);
    const int mo = num(5, 2);
    const int d = num(8, 2);
    const int h = num(11, 2);
    const int mi = num(14, 2);
    const int s = num(17, 2);
    if (y < 1 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || s < 0)
        return false;
    *date = QDate(y, mo, d);
    *time = QTime(h, mi, s, ms);
    return date->isValid() && time->isValid();
}

/// A float8 as the driver reads it (its "NaN" and infinities included).
QVariant readFloat8(const char* p)
{
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end && *end == '\0' && end != p)
        return QVariant(v);
    if (qstricmp(p, "NaN") == 0)
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    if (qstricmp(p, "Infinity") == 0)
        return QVariant(std::numeric_limits<double>::infinity());
    if (qstricmp(p, "-Infinity") == 0)
        return QVariant(-std::numeric_limits<double>::infinity());
    return QVariant();
}

void appendPostgres(RowStore& rows, int column, Source source, FieldType type, const char* p, int n,
                    const DataSetSupport& support)
{
    const bool number = type == FieldType::Integer || type == FieldType::Boolean ||
                        type == FieldType::Double || type == FieldType::Money;
    switch (source) {
    case Source::Bool:
        rows.appendBool(column, p[0] == 't', support);
        return;
    case Source::Int4:
        if (number)
            rows.appendInteger(column, std::atoi(p), support);
        else
            rows.appendRaw(column, QVariant(std::atoi(p)), support);
        return;
    case Source::Int8: {
        const QByteArray text = QByteArray::fromRawData(p, n);
        bool fits = false;
        const qlonglong whole = text.toLongLong(&fits);
        // A number column takes a whole number the same way whichever of the two it comes as.
        if (number && fits)
            rows.appendInteger(column, whole, support);
        else
            rows.appendRaw(column, p[0] == '-' ? QVariant(whole) : QVariant(text.toULongLong()),
                           support);
        return;
    }
    case Source::Float8: {
        const QVariant v = readFloat8(p);
        if (v.typeId() == QMetaType::Double)
            rows.appendDouble(column, *static_cast<const double*>(v.constData()), support);
        else
            rows.appendRaw(column, v, support);
        return;
    }
    case Source::Numeric:
        // At high precision the driver hands a numeric over as its text.
        rows.appendRaw(column, QVariant(QString::fromLatin1(p, n)), support);
        return;
    case Source::Timestamp: {
        QDate date;
        QTime time;
        if (type == FieldType::DateTime && readTimestamp(p, n, &date, &time)) {
            rows.appendWallClock(column, date, time, support);
        } else {
            rows.appendRaw(
                column,
                QVariant(
                    QDateTime::fromString(QString::fromLatin1(p, n), Qt::ISODate).toLocalTime()),
                support);
        }
        return;
    }
    case Source::TimestampTz: {
        // "2024-01-02 10:00:00.123+01": ISO once the offset has its minutes.
        QString t = QString::fromLatin1(p, n);
        if (t.size() > 10)
            t[10] = QLatin1Char('T');
        if (t.size() > 3 &&
            (t.at(t.size() - 3) == QLatin1Char('+') || t.at(t.size() - 3) == QLatin1Char('-')))
            t += QStringLiteral(":00");
        rows.appendRaw(column, QVariant(QDateTime::fromString(t, Qt::ISODateWithMs).toLocalTime()),
                       support);
        return;
    }
    case Source::Date:
        rows.appendRaw(column, QVariant(QDate::fromString(QString::fromLatin1(p, n), Qt::ISODate)),
                       support);
        return;
    case Source::Bytea: {
        size_t length = 0;
        unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &length);
        const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
        PQfreemem(data);
        rows.appendRaw(column, QVariant(bytes), support);
        return;
    }
    case Source::Text:
        rows.appendUtf8(column, p, n, support);
        return;
    }
}

/// Whether the statement begins with SELECT (after blanks, comments and brackets): the only
/// kind read here, so that running it again through the driver after a failure is harmless.
bool isSelect(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == QLatin1Char('(')) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else {
            break;
        }
    }
    return sql.mid(i, 6).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0 &&
           (i + 6 >= n || !sql[i + 6].isLetterOrNumber());
}

struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

bool readPostgres(const QSqlDatabase& db, PGconn* conn, const QString& sql,
                  const QVariantList& binds, const EngineReader::Describe& describe, RowStore& rows,
                  const DataSetSupport& support)
{
    if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE ||
        !isSelect(sql))
        return false;
    // The bound values as texts the server reads as the driver's literals.
    std::vector<QByteArray> texts(std::size_t(binds.size()));
    std::vector<const char*> values(std::size_t(binds.size()), nullptr);
    for (qsizetype i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        if (!v.isValid() || v.isNull())
            continue;
        QByteArray& t = texts[std::size_t(i)];
        switch (v.typeId()) {
        case QMetaType::Bool:
            t = v.toBool() ? "true" : "false";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            t = v.toString().toLatin1();
            break;
        case QMetaType::QString:
            t = v.toString().toUtf8();
            break;
        default:
            return false; // dates, numbers with decimals ...: the driver writes those
        }
        values[std::size_t(i)] = t.constData();
    }
    const QByteArray text = sql.toUtf8();
    const int params = int(binds.size());
    {
        // Waited for as every statement is: a lock held by another user stops it too.
        Result prepared;
        ServerWait::run(
            db, [&] { prepared.reset(PQprepare(conn, "", text.constData(), params, nullptr)); });
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            return false;
    }
    const Result described(PQdescribePrepared(conn, ""));
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK)
        return false;
    const int cols = PQnfields(described.get());
    std::vector<Source> sources(static_cast<std::size_t>(cols));
    std::vector<EngineReader::Column> columns(static_cast<std::size_t>(cols));
    for (int i = 0; i < cols; ++i) {
        if (!postgresSource(PQftype(described.get(), i), &sources[std::size_t(i)],
                            &columns[std::size_t(i)].driverType))
            return false;
        columns[std::size_t(i)].name = QString::fromUtf8(PQfname(described.get(), i));
    }
    if (!describe(columns))
        return false;
    std::vector<FieldType> types(static_cast<std::size_t>(cols));
    for (int i = 0; i < cols; ++i)
        types[std::size_t(i)] = rows.columnType(i);

    if (!PQsendQueryPrepared(conn, "", params, values.data(), nullptr, nullptr, 0))
        return false;
    // Row by row, as the driver reads a forward-only query: the whole result never waits in
    // the client library's memory.
    PQsetSingleRowMode(conn);
    bool failed = false;
    const auto value = [&](int i, const char* text, int bytes) {
        appendPostgres(rows, i, sources[std::size_t(i)], types[std::size_t(i)], text, bytes,
                       support);
    };
    const auto append = [&](PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            failed = true;
            return;
        }
        if (failed)
            return;
        const int n = PQntuples(r);
        for (int row = 0; row < n; ++row) {
            for (int i = 0; i < cols; ++i) {
                if (PQgetisnull(r, row, i))
                    continue;
                value(i, PQgetvalue(r, row, i), PQgetlength(r, row, i));
            }
            rows.endRow();
        }
    };
    // The first row is what the server takes long for; the rest follow it.
    PGresult* next = nullptr;
    ServerWait::run(db, [&] { next = PQgetResult(conn); });
    for (int n = 0; next && n < kRowsReadAlone; ++n, next = PQgetResult(conn)) {
        const Result result(next);
        append(next);
    }
    if (next) {
        // A long result: libpq takes the rest in on a thread of its own, a result a row, and
        // hands their values over (each result is freed where it was made).
        Handover<RowBatch> handover([conn, cols, first = next](Handover<RowBatch>& out) {
            RowBatch batch;
            int code = 0;
            for (PGresult* r = first; r; r = PQgetResult(conn)) {
                const Result result(r);
                const ExecStatusType status = PQresultStatus(r);
                if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
                    code = 1;
                if (code != 0)
                    continue;
                for (int row = 0, n = PQntuples(r); row < n; ++row)
                    batch.add(r, row, cols);
                if (batch.full() && !out.give(batch)) {
                    // The rows are not wanted any more; the connection is left idle.
                    while (PGresult* rest = PQgetResult(conn))
                        PQclear(rest);
                    return;
                }
            }
            if (out.give(batch))
                out.finish(code);
        });
        for (RowBatch batch; handover.take(batch);) {
            batch.readPostgres(cols, value, [&] { rows.endRow(); });
            batch.clear();
            handover.giveBack(std::move(batch));
        }
        failed = failed || handover.code() != 0;
    }
    if (failed) {
        rows.clear();
        return false;
    }
    return true;
}

// --- Guarded reading ----------------------------------------------------------------------------

/// A failure in the engine's own words, thrown where the statement runs (perhaps the helper
/// thread of a wait) and told in plain words only once the wait is over: whether the user
/// cancelled is known then.
struct EngineFailure {
    bool sqlite = false;
    int code = 0;  // SQLite
    QString state; // PostgreSQL
    QString text;
};

/// Counts what a guarded read holds and refuses more than its connection's bounds allow.
class ReadBounds {
public:
    ReadBounds(const StatementBounds& bounds, const RowStore& rows) : m_bounds(bounds), m_rows(rows)
    {}

    /// After a row was added, with the bytes of its values and their number; false when that
    /// row was one too many (what() then says which bound).
    bool allows(qint64 payload, int values)
    {
        ++m_count;
        // What the values take at least, with what keeping each costs; the store is asked now
        // and then as well, for what this leaves out.
        m_held += payload + 16 * qint64(values);
        m_sinceCheck += payload;
        if (m_bounds.rows > 0 && m_count > m_bounds.rows) {
            m_what = QStringLiteral("The query gives more than %1 rows, more than a report's data "
                                    "set may hold. Narrow it down (a WHERE clause, or LIMIT).")
                         .arg(QLocale().toString(m_bounds.rows));
            return false;
        }
        if (m_bounds.bytes <= 0)
            return true;
        bool tooMuch = m_held > m_bounds.bytes;
        if (!tooMuch && (m_sinceCheck > (1 << 20) || m_count % 1024 == 0)) {
            m_sinceCheck = 0;
            tooMuch = qint64(m_rows.bytes()) > m_bounds.bytes;
        }
        if (tooMuch)
            m_what = QStringLiteral("The query's rows take more than %1 MB of memory, more than a "
                                    "report's data set may hold. Narrow it down (fewer rows or "
                                    "shorter columns).")
                         .arg(QLocale().toString(m_bounds.bytes / (1024 * 1024)));
        return !tooMuch;
    }
    const QString& what() const { return m_what; }

private:
    StatementBounds m_bounds;
    const RowStore& m_rows;
    qint64 m_count = 0;
    qint64 m_held = 0;
    qint64 m_sinceCheck = 0;
    QString m_what;
};

QString oneStatementOnly()
{
    return QStringLiteral("A report's data set runs one statement, and this text holds more than "
                          "one. Give each query a data set of its own.");
}

/// The first `count` words of the text as written, after blanks, comments and opening brackets.
QString leadingWords(const QString& sql, int count)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n && words.size() < count) {
        const QChar c = sql.at(i);
        if (c.isSpace() || c == QLatin1Char('(')) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            // PostgreSQL nests comments; SQLite ends at the first "*/", where this then stops.
            int depth = 0;
            do {
                if (sql.mid(i, 2) == QLatin1String("/*")) {
                    ++depth;
                    i += 2;
                } else if (sql.mid(i, 2) == QLatin1String("*/")) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (i < n && depth > 0);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = i;
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == QLatin1Char('_')))
                ++i;
            words.append(sql.mid(start, i - start));
        } else {
            break;
        }
    }
    return words.join(QLatin1Char(' '));
}

// SQLite

/// The type the driver gives a column: by its declared type, else by the first row's value.
QMetaType sqliteColumnType(sqlite3_stmt* st, int column, bool haveRow)
{
    if (const char* declared = sqlite3_column_decltype(st, column)) {
        const QByteArray d = QByteArray(declared).toLower();
        if (d.contains("int"))
            return QMetaType::fromType<qlonglong>();
        if (d.contains("real") || d.contains("floa") || d.contains("doub") ||
            d.startsWith("numeric"))
            return QMetaType::fromType<double>();
        if (d == "blob")
            return QMetaType::fromType<QByteArray>();
        if (d.startsWith("bool"))
            return QMetaType::fromType<bool>();
        return QMetaType::fromType<QString>();
    }
    switch (haveRow ? sqlite3_column_type(st, column) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        return QMetaType::fromType<qlonglong>();
    case SQLITE_FLOAT:
        return QMetaType::fromType<double>();
    case SQLITE_BLOB:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

[[noreturn]] void failSqlite(sqlite3* h, const QString& sql)
{
    bool schemaChange = false;
    QString refused = SqliteReadGuard::refusal(h, &schemaChange);
    const int code = sqlite3_extended_errcode(h);
    const QString first = leadingWords(sql, 1).toUpper();
    if (refused.isEmpty() && (code & 0xff) == SQLITE_READONLY)
        refused = first; // a write the read-only file refused
    if (!refused.isEmpty()) {
        if (schemaChange) {
            // The statement's own words say it better than the schema table it would write.
            if (first == QLatin1String("CREATE") || first == QLatin1String("DROP") ||
                first == QLatin1String("ALTER")) {
                QStringList words = leadingWords(sql, 3).split(QLatin1Char(' '));
                for (qsizetype i = 0; i + 1 < words.size(); ++i)
                    words[i] = words[i].toUpper();
                refused = words.join(QLatin1Char(' '));
            } else if (first == QLatin1String("SELECT") || first == QLatin1String("WITH") ||
                       first == QLatin1String("VALUES")) {
                // Reading one of the engine's own tables asks for that as well: a query that
                // failed for another reason is told in the engine's words, a change inside
                // WITH by its own.
                static const QRegularExpression change(
                    QStringLiteral("\\b(DELETE|UPDATE|INSERT|REPLACE)\\b"),
                    QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch c = change.match(sql);
                refused = c.hasMatch() ? c.captured(1).toUpper() : QString();
            } else {
                refused = first;
            }
        }
        if (!refused.isEmpty())
            throw RefusedStatement(refused);
    }
    throw EngineFailure{true, code, {}, QString::fromUtf8(sqlite3_errmsg(h))};
}

/// Reads on a connection that SqliteReadGuard::arm() armed; perhaps on the helper thread of a
/// wait, so nothing here touches the driver.
void readSqliteGuarded(sqlite3* h, const QString& sql, const QVariantList& binds,
                       const EngineReader::Describe& describe, RowStore& rows,
                       const DataSetSupport& support, const StatementBounds& bounds)
{
    sqlite3_stmt* raw = nullptr;
    const void* tail = nullptr;
    const int prepared = sqlite3_prepare16_v2(h, sql.utf16(), int(sql.size() * 2), &raw, &tail);
    const std::unique_ptr<sqlite3_stmt, StatementCloser> st(raw);
    if (prepared != SQLITE_OK)
        failSqlite(h, sql);
    if (!raw)
        throw DatabaseError(QStringLiteral("The data set has no query."));
    // Whatever follows the first statement must be nothing but blanks and comments.
    const auto* end = reinterpret_cast<const char16_t*>(sql.utf16()) + sql.size();
    const auto* rest = static_cast<const char16_t*>(tail);
    if (rest && rest < end) {
        sqlite3_stmt* next = nullptr;
        const int more = sqlite3_prepare16_v2(h, rest, int((end - rest) * 2), &next, nullptr);
        sqlite3_finalize(next);
        if (more != SQLITE_OK || next)
            throw DatabaseError(oneStatementOnly());
    }
    if (!sqlite3_stmt_readonly(raw))
        throw RefusedStatement(leadingWords(sql, 1).toUpper()); // VACUUM
    const int params = sqlite3_bind_parameter_count(raw);
    for (int i = 0; i < int(binds.size()) && i < params; ++i) {
        if (!bindSqlite(raw, i + 1, binds[i]))
            failSqlite(h, sql);
    }
    ++g_guardedRuns;
    // What the statement reads through the engine's own tables (a pragma's) is asked for while
    // it runs.
    SqliteReadGuard::setRunning(h, true);
    int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        failSqlite(h, sql);
    const int cols = sqlite3_column_count(raw);
    std::vector<EngineReader::Column> columns(static_cast<std::size_t>(cols));
    for (int i = 0; i < cols; ++i) {
        columns[std::size_t(i)].name =
            QString::fromUtf8(sqlite3_column_name(raw, i)).remove(QLatin1Char('"'));
        columns[std::size_t(i)].driverType = sqliteColumnType(raw, i, rc == SQLITE_ROW);
    }
    if (!describe(columns))
        throw DatabaseError(QStringLiteral("The columns of the query could not be read."));
    ReadBounds bounded(bounds, rows);
    while (rc == SQLITE_ROW) {
        // Only texts and blobs are measured: asking a number's size would turn it into text.
        qint64 payload = 0;
        for (int i = 0; i < cols; ++i) {
            const int type = sqlite3_column_type(raw, i);
            payload +=
                type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_column_bytes(raw, i) : 8;
        }
        appendSqliteRow(raw, cols, rows, support);
        if (!bounded.allows(payload, cols)) {
            rows.clear();
            throw DatabaseError(bounded.what());
        }
        rc = sqlite3_step(raw);
    }
    if (rc != SQLITE_DONE) {
        rows.clear();
        failSqlite(h, sql);
    }
}

// PostgreSQL

/// A bound value as the text the server reads for it; false for Null.
bool postgresText(const QVariant& v, QByteArray* out)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        *out = v.toBool() ? "true" : "false";
        break;
    case QMetaType::Double:
        *out = QByteArray::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::QDateTime:
        // The wall-clock reading, as the tables keep it.
        *out = v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz").toLatin1();
        break;
    case QMetaType::QDate:
        *out = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QTime:
        *out = v.toTime().toString(u"HH:mm:ss.zzz").toLatin1();
        break;
    case QMetaType::QByteArray:
        *out = "\\x" + v.toByteArray().toHex();
        break;
    default:
        *out = v.toString().toUtf8();
        break;
    }
    return true;
}

/// How a column of any type is read in a guarded read: as the driver would, else as text.
void guardedSource(Oid type, Source* source, QMetaType* driverType)
{
    if (postgresSource(type, source, driverType))
        return;
    switch (type) {
    case kFloat4Oid:
        *source = Source::Float8;
        *driverType = QMetaType::fromType<double>();
        return;
    case kDateOid:
        *source = Source::Date;
        *driverType = QMetaType::fromType<QDate>();
        return;
    case kTimestamptzOid:
        *source = Source::TimestampTz;
        *driverType = QMetaType::fromType<QDateTime>();
        return;
    default:
        *source = Source::Text;
        *driverType = QMetaType::fromType<QString>();
        return;
    }
}

QString resultField(const PGresult* r, int field)
{
    const char* v = PQresultErrorField(r, field);
    return v ? QString::fromUtf8(v) : QString();
}

/// The failure of a statement: what the rules refused said as such, the rest as the engine
/// says it.
[[noreturn]] void failPostgres(PGconn* conn, const PGresult* r, const QString& sql = {})
{
    const QString state = r ? resultField(r, PG_DIAG_SQLSTATE) : QString();
    QString message = r ? resultField(r, PG_DIAG_MESSAGE_PRIMARY) : QString();
    if (message.isEmpty())
        message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
    if (state == QLatin1String("25006")) {
        // "cannot execute DELETE in a read-only transaction": the command is what was refused.
        static const QRegularExpression command(QStringLiteral("^cannot execute (.+) in a "
                                                               "read-only transaction$"));
        const QRegularExpressionMatch m = command.match(message);
        QString refused = m.hasMatch() ? m.captured(1) : message;
        if (refused == QLatin1String("SELECT")) {
            // A change inside WITH: the server names the query around it.
            static const QRegularExpression change(
                QStringLiteral("\\b(DELETE|UPDATE|INSERT|MERGE)\\b"),
                QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch c = change.match(sql);
            if (c.hasMatch())
                refused = c.captured(1).toUpper();
        }
        throw RefusedStatement(refused);
    }
    // Rights the report's login does not have; a read-write switch inside the transaction.
    if (state == QLatin1String("42501") || state == QLatin1String("25001"))
        throw RefusedStatement(message);
    if (state == QLatin1String("42601") && message.contains(QLatin1String("multiple commands")))
        throw DatabaseError(oneStatementOnly());
    throw EngineFailure{false, 0, state, message};
}

/// The roles of the session and of the statement, as the server keeps them (a role renamed
/// meanwhile is still the same role).
QByteArray sessionRoles(PGconn* conn)
{
    const Result who(PQexec(conn, "SELECT (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = "
                                  "session_user), (SELECT oid FROM pg_catalog.pg_roles WHERE "
                                  "rolname = current_user)"));
    if (PQresultStatus(who.get()) != PGRES_TUPLES_OK || PQntuples(who.get()) != 1)
        return {};
    const QByteArray session(PQgetvalue(who.get(), 0, 0));
    if (session.isEmpty() || session != PQgetvalue(who.get(), 0, 1))
        return {};
    return session;
}

// Ends the statement's transaction, and the session's advisory locks it took, which a rollback
// keeps.
struct Rollback {
    PGconn* conn;
    ~Rollback()
    {
        PQclear(PQexec(conn, "ROLLBACK"));
        PQclear(PQexec(conn, "SELECT pg_catalog.pg_advisory_unlock_all()"));
    }
};

/// Reads in a transaction of its own; perhaps on the helper thread of a wait, so nothing here
/// touches the driver.
void readPostgresGuarded(PGconn* conn, const QString& sql, const QVariantList& binds,
                         const EngineReader::Describe& describe, RowStore& rows,
                         const DataSetSupport& support, const StatementBounds& bounds)
{
    if (PQstatus(conn) != CONNECTION_OK)
        failPostgres(conn, nullptr);
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        throw DatabaseError(QStringLiteral("The connection of a report's queries is busy with "
                                           "other work."));
    // Only a statement that reads begins so; what the others might do is not weighed at all.
    const QString first = leadingWords(sql, 1).toUpper();
    if (first.isEmpty())
        throw DatabaseError(QStringLiteral("The data set has no query."));
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH") &&
        first != QLatin1String("VALUES") && first != QLatin1String("TABLE"))
        throw RefusedStatement(first);

    std::vector<QByteArray> texts(std::size_t(binds.size()));
    std::vector<const char*> values(std::size_t(binds.size()), nullptr);
    for (qsizetype i = 0; i < binds.size(); ++i) {
        if (postgresText(binds[i], &texts[std::size_t(i)]))
            values[std::size_t(i)] = texts[std::size_t(i)].constData();
    }

    // Whatever the statement sets or tries ends with this transaction: it is always rolled back.
    {
        const Result begun(PQexec(conn, "BEGIN TRANSACTION READ ONLY"));
        if (PQresultStatus(begun.get()) != PGRES_COMMAND_OK)
            failPostgres(conn, begun.get());
    }
    const Rollback rollback{conn};
    const QByteArray roles = sessionRoles(conn);
    if (roles.isEmpty())
        failPostgres(conn, nullptr);
    const QByteArray text = sql.toUtf8();
    const int params = int(binds.size());
    {
        // A prepared statement is one statement: the server refuses a second.
        const Result prepared(PQprepare(conn, "", text.constData(), params, nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            failPostgres(conn, prepared.get());
    }
    const Result described(PQdescribePrepared(conn, ""));
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK)
        failPostgres(conn, described.get());
    const int cols = PQnfields(described.get());
    std::vector<Source> sources(static_cast<std::size_t>(cols));
    std::vector<EngineReader::Column> columns(static_cast<std::size_t>(cols));
    for (int i = 0; i < cols; ++i) {
        guardedSource(PQftype(described.get(), i), &sources[std::size_t(i)],
                      &columns[std::size_t(i)].driverType);
        columns[std::size_t(i)].name = QString::fromUtf8(PQfname(described.get(), i));
    }
    if (!describe(columns))
        throw DatabaseError(QStringLiteral("The columns of the query could not be read."));
    std::vector<FieldType> types(static_cast<std::size_t>(cols));
    for (int i = 0; i < cols; ++i)
        types[std::size_t(i)] = rows.columnType(i);

    ++g_guardedRuns;
    if (!PQsendQueryPrepared(conn, "", params, values.data(), nullptr, nullptr, 0))
        failPostgres(conn, nullptr);
    PQsetSingleRowMode(conn);
    Result failure;
    ReadBounds bounded(bounds, rows);
    bool tooMuch = false;
    while (PGresult* r = PQgetResult(conn)) {
        Result result(r);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            if (!failure)
                failure = std::move(result);
            continue;
        }
        if (failure || tooMuch)
            continue;
        const int n = PQntuples(r);
        for (int row = 0; row < n && !tooMuch; ++row) {
            qint64 payload = 0;
            for (int i = 0; i < cols; ++i) {
                if (PQgetisnull(r, row, i))
                    continue;
                payload += PQgetlength(r, row, i);
                appendPostgres(rows, i, sources[std::size_t(i)], types[std::size_t(i)],
                               PQgetvalue(r, row, i), PQgetlength(r, row, i), support);
            }
            rows.endRow();
            if (!bounded.allows(payload, cols)) {
                // The rest is not wanted: the server stops making it, and what is on the way
                // is let go.
                tooMuch = true;
                rows.clear();
                if (PGcancel* cancel = PQgetCancel(conn)) {
                    char why[256];
                    PQcancel(cancel, why, int(sizeof why));
                    PQfreeCancel(cancel);
                }
            }
        }
    }
    if (tooMuch)
        throw DatabaseError(bounded.what());
    if (failure) {
        rows.clear();
        failPostgres(conn, failure.get(), sql);
    }
    // Nothing the statement did may have given it other rights than its login's.
    if (sessionRoles(conn) != roles) {
        rows.clear();
        throw RefusedStatement(QStringLiteral("a change of the database role"));
    }
}

} // namespace

bool EngineReader::enabled()
{
    return g_enabled.load();
}

void EngineReader::setEnabled(bool on)
{
    g_enabled.store(on);
}

quint64 EngineReader::reads()
{
    return g_reads.load();
}

quint64 EngineReader::guardedRuns()
{
    return g_guardedRuns.load();
}

void EngineReader::readGuarded(const QSqlDatabase& db, const QString& sql, const QString& numbered,
                               const QVariantList& binds, const Describe& describe, RowStore& rows,
                               const DataSetSupport& support)
{
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("The database connection is not open."));
    const StatementBounds bounds = statementBounds(db);
    try {
        // On a connection with a wait indicator (the reports' own), the statement runs on the
        // wait's helper thread: the windows keep painting and Cancel stops it.
        if (sqlite3* h = sqliteHandle(db)) {
            if (!SqliteReadGuard::arm(h) || sqlite3_db_readonly(h, "main") != 1)
                throw DatabaseError(QStringLiteral("A report's queries run only on a connection "
                                                   "that can only read, and this one can write."));
            ServerWait::run(db, [&] {
                try {
                    readSqliteGuarded(h, sql, binds, describe, rows, support, bounds);
                } catch (...) {
                    SqliteReadGuard::setRunning(h, false);
                    throw;
                }
                SqliteReadGuard::setRunning(h, false);
            });
        } else if (PGconn* conn = postgresHandle(db)) {
            ServerWait::run(db, [&] {
                readPostgresGuarded(conn, numbered, binds, describe, rows, support, bounds);
            });
        } else {
            throw DatabaseError(
                QStringLiteral("A report's queries run on SQLite or PostgreSQL only."));
        }
    } catch (const EngineFailure& f) {
        rows.clear();
        throw f.sqlite ? sql::sqliteError(f.code, f.text) : sql::postgresError(f.state, f.text);
    } catch (...) {
        rows.clear();
        throw;
    }
}

bool EngineReader::read(const QSqlDatabase& db, const QString& sql, const QString& numbered,
                        const QVariantList& binds, const Describe& describe, RowStore& rows,
                        const DataSetSupport& support)
{
    if (!enabled() || !db.isOpen())
        return false;
    bool read = false;
    if (sqlite3* h = sqliteHandle(db))
        read = readSqlite(h, sql, binds, describe, rows, support);
    else if (PGconn* conn = postgresHandle(db))
        read = readPostgres(db, conn, numbered, binds, describe, rows, support);
    if (read)
        ++g_reads;
    return read;
}

} // namespace ty3
