/*
 * Exports one table or view from a fixed list, reading rows on a connection of its own and handing
 * them to a TableWriter. TExportRun resolves the name against TY3_ExportTables, builds its column
 * list from the schema, and writes SQL that quotes every identifier for the connection's dialect.
 * Run opens a ReadConnection, counts the rows, and opens the writer with the captions. It then
 * pulls rows through a RowReader, writes them and commits the writer. Each RowReader turns raw
 * values into ExportCells by the column's FieldType: SqliteReader reads the SQLite handle directly
 * when there is one, and QueryReader goes through the Qt driver otherwise.
 */
#include "tessaly/ExportRun.h"

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "api/TfrmDlgServerWait.h"
#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <type_traits>

namespace {

using ty3::FieldType;
using ty3::fileio::ExportCell;
using ty3::fileio::ExportDate;

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

const QString kJournal = QStringLiteral("Journal");

// Maps a schema column type to the export's field type. Three integer kinds collapse to Integer
// and Memo joins Text; a value outside the switch gives Unknown, which toCell and SqliteReader
// then write as text.
FieldType typeOf(ty3::schema::Type t)
{
    using ty3::schema::Type;
    switch (t) {
    case Type::Integer:
    case Type::SmallInteger:
    case Type::AutoNumber:
        return FieldType::Integer;
    case Type::Boolean:
        return FieldType::Boolean;
    case Type::DateTime:
        return FieldType::DateTime;
    case Type::Text:
    case Type::Memo:
        return FieldType::Text;
    case Type::Currency:
        return FieldType::Money;
    case Type::Double:
        return FieldType::Double;
    case Type::Blob:
        return FieldType::Blob;
    }
    return FieldType::Unknown;
}

// Reads "yyyy-MM-ddTHH:mm:ss[.zzz]" (or with a space), as the file engine keeps dates, without
// building a QDateTime for every value. `s` is a QStringView or the UTF-8 bytes of the text.
template <class Text> bool parseIsoDate(const Text& s, ExportDate& d)
{
    // Fewer than 10 characters cannot hold "yyyy-MM-dd", so the lambdas below may index up to 9
    // without further checks.
    const qsizetype size = qsizetype(s.size());
    if (size < 10)
        return false;
    // Reads one character as UTF-16 from either text type. UTF-8 bytes are taken one by one, which
    // is enough because only ASCII digits and separators are ever matched.
    const auto at = [&](qsizetype i) -> char16_t {
        if constexpr (std::is_same_v<Text, QStringView>)
            return s[i].unicode();
        else
            return char16_t(static_cast<unsigned char>(s[std::size_t(i)]));
    };
    // Parses n decimal digits starting at `from` into `out`. It is false if the text ends first or
    // a character is not a digit, and `out` is untouched then.
    const auto num = [&](qsizetype from, int n, int& out) {
        if (from + n > size)
            return false;
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const char16_t c = at(from + i);
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        out = v;
        return true;
    };
    // Resets the date first, so a date-only value has hour, minute and second zero.
    d = ExportDate();
    if (!num(0, 4, d.year) || at(4) != u'-' || !num(5, 2, d.month) || at(7) != u'-' ||
        !num(8, 2, d.day))
        return false;
    if (size == 10)
        return true;
    // A 10-character value is a date only. At 16 characters the hour and minute are read and
    // seconds stay zero. From 17 characters on, seconds must follow a colon, and anything after
    // them (such as ".zzz") is ignored. A 13-character "yyyy-MM-ddTHH" fails because of the size
    // >= 16 test.
    return (at(10) == u'T' || at(10) == u' ') && num(11, 2, d.hour) && size >= 16 &&
           at(13) == u':' && num(14, 2, d.minute) &&
           (size == 16 || (at(16) == u':' && num(17, 2, d.second)));
}

// Converts a driver value to a cell by the column's type; a null value is a null cell whatever the
// type.
void toCell(FieldType type, const QVariant& raw, ExportCell& cell)
{
    if (raw.isNull()) {
        cell.setNull();
        return;
    }
    switch (type) {
    case FieldType::Integer:
        cell.kind = ExportCell::Kind::Integer;
        cell.integer = raw.toLongLong();
        return;
    case FieldType::Boolean:
        cell.kind = ExportCell::Kind::Boolean;
        cell.integer = raw.toBool() ? 1 : 0;
        return;
    case FieldType::DateTime: {
        // Fast path: a string in the engine's ISO form is parsed in place; any other value goes
        // through dateTimeFromDb.
        if (raw.userType() == QMetaType::QString &&
            parseIsoDate(QStringView(raw.toString()), cell.date)) {
            cell.kind = ExportCell::Kind::Date;
            return;
        }
        const QDateTime dt = ty3::dateTimeFromDb(raw);
        // A value that is not a readable date is still exported, as its text.
        if (!dt.isValid()) {
            cell.kind = ExportCell::Kind::Text;
            cell.text = raw.toString();
            return;
        }
        const QDate date = dt.date();
        const QTime time = dt.time();
        cell.kind = ExportCell::Kind::Date;
        cell.date = {date.year(), date.month(),  date.day(),
                     time.hour(), time.minute(), time.second()};
        return;
    }
    case FieldType::Money:
        // A money value that cannot be read becomes a blank cell rather than an error.
        if (const std::optional<ty3::Money> m = ty3::Money::fromVariant(raw)) {
            cell.kind = ExportCell::Kind::Money;
            cell.integer = m->units();
        } else {
            cell.setNull();
        }
        return;
    case FieldType::Double:
        cell.kind = ExportCell::Kind::Number;
        cell.number = raw.toDouble();
        return;
    // Text, Blob and Unknown types all arrive here and are written as their string form.
    default:
        cell.kind = ExportCell::Kind::Text;
        cell.text = raw.toString();
        return;
    }
}

/// The rows of the run's statement, as cells.
class RowReader {
public:
    virtual ~RowReader() = default;
    /// The next row into `row` (one cell per column); false at the end.
    virtual bool next(ty3::fileio::ExportRow& row) = 0;
};

/// Through the driver, on either engine.
class QueryReader final : public RowReader {
public:
    QueryReader(const QSqlDatabase& db, const QString& sql, const QList<TExportColumn>& columns,
                const QString& table)
        : m_query(db), m_columns(columns), m_table(table)
    {
        // Forward-only keeps the driver from caching rows it has already passed, so memory stays
        // flat however many rows there are.
        m_query.setForwardOnly(true);
        bool ok = false;
        {
            // Bounded and cancellable until the server starts to answer, as every statement is;
            // the rows then take as long as the export does.
            const ty3::StatementWatch watch(db);
            ty3::ServerWait::run(db, [&] { ok = m_query.exec(sql); });
        }
        if (!ok)
            fail();
    }
    ~QueryReader() override { m_query.finish(); }

    // Cells are filled by position: value i of the query is column i of m_columns. This holds
    // because SelectSql lists FColumns in the same order.
    bool next(ty3::fileio::ExportRow& row) override
    {
        if (!m_query.next()) {
            // The query also stops on a failure, so lastError tells a real end of rows from a read
            // error.
            if (m_query.lastError().isValid())
                fail();
            return false;
        }
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            toCell(m_columns.at(i).type, m_query.value(int(i)), row[std::size_t(i)]);
        return true;
    }

private:
    // Throws with the table name and the driver's message; QueryReader never returns a partial
    // result.
    [[noreturn]] void fail() const
    {
        throw ty3::DatabaseError(QStringLiteral("%1 cannot be read: %2")
                                     .arg(m_table, ty3::sql::errorText(m_query.lastError())));
    }

    QSqlQuery m_query;
    QList<TExportColumn> m_columns;
    QString m_table;
};

/// The file engine's own statement on the connection's handle: the values go straight into the
/// cells, without a driver value for each, which is most of the time of a large export.
class SqliteReader final : public RowReader {
public:
    SqliteReader(sqlite3* handle, const QString& sql, const QList<TExportColumn>& columns,
                 const QString& table)
        : m_handle(handle), m_columns(columns), m_table(table)
    {
        // SQLite takes the statement as UTF-8 with an explicit byte length.
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_statement,
                               nullptr) != SQLITE_OK)
            fail();
    }
    ~SqliteReader() override { sqlite3_finalize(m_statement); }

    bool next(ty3::fileio::ExportRow& row) override
    {
        // Only SQLITE_DONE ends the rows; any other result that is not a row (busy, error) throws.
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            fail();
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            read(int(i), m_columns.at(i).type, row[std::size_t(i)]);
        return true;
    }

private:
    void read(int column, FieldType type, ExportCell& cell)
    {
        // The stored type is checked first, so a NULL becomes a null cell rather than 0, 0.0 or
        // empty text.
        const int stored = sqlite3_column_type(m_statement, column);
        if (stored == SQLITE_NULL) {
            cell.setNull();
            return;
        }
        switch (type) {
        case FieldType::Integer:
            cell.kind = ExportCell::Kind::Integer;
            cell.integer = sqlite3_column_int64(m_statement, column);
            return;
        case FieldType::Boolean:
            cell.kind = ExportCell::Kind::Boolean;
            cell.integer = sqlite3_column_int64(m_statement, column) != 0 ? 1 : 0;
            return;
        case FieldType::Double:
            cell.kind = ExportCell::Kind::Number;
            cell.number = sqlite3_column_double(m_statement, column);
            return;
        // Money is read as a double and converted to whole units by Money::fromDouble.
        case FieldType::Money:
            cell.kind = ExportCell::Kind::Money;
            cell.integer =
                ty3::Money::fromDouble(sqlite3_column_double(m_statement, column)).units();
            return;
        case FieldType::DateTime: {
            // The text is fetched before its byte count, the order in which SQLite's count refers
            // to the text it returned.
            const auto* bytes =
                reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
            const int n = sqlite3_column_bytes(m_statement, column);
            // The UTF-8 bytes are parsed directly, with no QString built, unless the value is not
            // a date and must be kept as text.
            if (parseIsoDate(std::string_view(bytes, std::size_t(n)), cell.date)) {
                cell.kind = ExportCell::Kind::Date;
                return;
            }
            cell.kind = ExportCell::Kind::Text;
            cell.text = QString::fromUtf8(bytes, n);
            return;
        }
        default: {
            const auto* bytes =
                reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
            cell.kind = ExportCell::Kind::Text;
            cell.text = QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
            return;
        }
        }
    }

    [[noreturn]] void fail() const
    {
        throw ty3::DatabaseError(QStringLiteral("%1 cannot be read: %2")
                                     .arg(m_table, QString::fromUtf8(sqlite3_errmsg(m_handle))));
    }

    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr;
    QList<TExportColumn> m_columns;
    QString m_table;
};

/// The run's own connection, closed however the run ends. On a server, a statement that waits
/// long (behind another user's lock) shows "Waiting for the Server" with Cancel, as those of the
/// main connection do.
class ReadConnection {
public:
    // Each run gets a distinct connection name from a shared atomic counter ("ty3export0",
    // "ty3export1", ...), so runs made at the same time do not collide. It is opened as a copy of
    // the main connection's settings.
    ReadConnection()
        : m_name(QStringLiteral("ty3export%1").arg(s_count.fetchAndAddRelaxed(1))),
          m_db(ty3::openCopy(m_name, ty3::mainConnection()))
    {
        // The "Waiting for the Server" prompt is installed only when the copy is a PostgreSQL
        // connection.
        if (ty3::postgresHandle(m_db))
            ty3::ServerWait::setIndicator(m_name, &TY3_ServerWaitPrompt);
    }
    // The prompt is removed and this object's handle is dropped before the connection is closed.
    // That way the name is no longer in use when it is removed.
    ~ReadConnection()
    {
        ty3::ServerWait::setIndicator(m_name, nullptr);
        m_db = QSqlDatabase();
        ty3::closeConnection(m_name);
    }
    const QSqlDatabase& db() const { return m_db; }

private:
    static inline QAtomicInt s_count;
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

const QStringList& TY3_ExportTables()
{
    // Built once on first use; its order is the order the export offers the tables in.
    static const QStringList tables = {S("ContactDetails"),      S("Journal"),
                                       S("MachineDetails"),      S("MiscellanyDetails"),
                                       S("NetworkDetails"),      S("NetworkInstallDetails"),
                                       S("OrganisationDetails"), S("PartDetails"),
                                       S("ServiceDetails"),      S("SoftwareInstallDetails"),
                                       S("MediaDetails"),        S("SoftwareDetails"),
                                       S("TaskDetails")};
    return tables;
}

ty3::fileio::ExportSettings TY3_ExportSettings(const QString& ATable)
{
    ty3::fileio::ExportSettings s;
    s.title = ATable;
    s.generator = QStringLiteral("Tessaly 3.0 Export");
    s.captions = true;
    // zeroAsBlank writes zeros as empty cells; the writer counts these among its warnings.
    s.zeroAsBlank = true;
    return s;
}

TExportRun::TExportRun(const QString& ATable)
{
    // Only the names of the list: a typed name never reaches the SQL text.
    const QStringList& tables = TY3_ExportTables();
    // The match is case-insensitive, but FTable takes the list's own spelling, so later
    // comparisons with kJournal and the SQL use the canonical name.
    const auto it = std::find_if(tables.cbegin(), tables.cend(), [&](const QString& t) {
        return t.compare(ATable, Qt::CaseInsensitive) == 0;
    });
    if (it == tables.cend())
        throw ty3::Error(QStringLiteral("\"%1\" cannot be exported. Choose one of the tables "
                                        "in the list.")
                             .arg(ATable));
    FTable = *it;
    QList<ty3::schema::Column> columns;
    // A view of that name is preferred over a table. If neither exists, FAll stays empty and Check
    // or Run reports the failure from the database.
    if (const ty3::schema::View* view = ty3::schema::findView(FTable))
        columns = view->columns;
    else if (const ty3::schema::Table* table = ty3::schema::findTable(FTable))
        columns = table->columns;
    for (const ty3::schema::Column& c : columns) {
        const FieldType type = typeOf(c.type);
        // A password is never exported, not even its hash; pictures are no table values.
        if (type == FieldType::Blob || c.name.compare(S("Password"), Qt::CaseInsensitive) == 0)
            continue;
        // FColumns starts as every exportable column, in schema order.
        FAll.append({c.name, type});
    }
    FColumns = FAll;
}

void TExportRun::SetColumns(const QStringList& ANames)
{
    QList<TExportColumn> chosen;
    for (const QString& name : ANames) {
        // Each name is looked up case-insensitively in FAll. A name given twice is added twice,
        // and the first unknown name throws with FColumns unchanged.
        auto it = std::find_if(FAll.cbegin(), FAll.cend(), [&](const TExportColumn& c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == FAll.cend())
            throw ty3::Error(QStringLiteral("%1 has no column \"%2\".").arg(FTable, name));
        chosen.append(*it);
    }
    if (chosen.isEmpty())
        throw ty3::Error(QStringLiteral("Choose at least one column to export."));
    FColumns = chosen;
}

QString TExportRun::whereClause(const QSqlDatabase& ADb) const
{
    // The journal is the one table in the list: its archived entries stay out.
    if (FTable == kJournal)
        return QStringLiteral(" WHERE %1 = %2")
            .arg(ty3::Dialect::forDatabase(ADb).quoteIdentifier(S("Archive")),
                 ty3::Dialect::forDatabase(ADb).falseLiteral());
    return QString();
}

QString TExportRun::SelectSql(const QSqlDatabase& ADb) const
{
    const ty3::Dialect& dialect = ty3::Dialect::forDatabase(ADb);
    QStringList names;
    for (const TExportColumn& c : FColumns)
        names << dialect.quoteIdentifier(c.name);
    // Rows are ordered by ID, so an export of the same data always writes its rows in the same
    // order.
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
        .arg(names.join(QStringLiteral(", ")), dialect.quoteIdentifier(FTable), whereClause(ADb),
             dialect.quoteIdentifier(S("ID")));
}

QString TExportRun::CountSql(const QSqlDatabase& ADb) const
{
    // The count uses the same filter as SelectSql, so the total matches the rows read unless the
    // data changes between the two statements.
    return QStringLiteral("SELECT COUNT(*) FROM %1%2")
        .arg(ty3::Dialect::forDatabase(ADb).quoteIdentifier(FTable), whereClause(ADb));
}

void TExportRun::Check() const
{
    const QSqlDatabase db = ty3::mainConnection();
    // A limit of 0 makes the database check the table and columns without returning any row.
    ty3::sql::rows(db, SelectSql(db) + ty3::Dialect::forDatabase(db).limit(0));
}

TExportResult TExportRun::Run(ty3::fileio::TableWriter& AWriter, const Progress& AProgress) const
{
    TExportResult result;
    const ReadConnection connection;
    const QSqlDatabase& db = connection.db();
    // The total is counted before the rows are read and is given to the writer as the expected row
    // count.
    const long long total = ty3::sql::scalar(db, CountSql(db)).toLongLong();

    QStringList captions;
    for (const TExportColumn& c : FColumns)
        captions << c.name;
    AWriter.begin(captions, total);

    std::unique_ptr<RowReader> reader;
    // A SQLite handle on the run's connection selects the direct reader; any other engine reads
    // through the driver.
    if (sqlite3* handle = ty3::sqliteHandle(db))
        reader = std::make_unique<SqliteReader>(handle, SelectSql(db), FColumns, FTable);
    else
        reader = std::make_unique<QueryReader>(db, SelectSql(db), FColumns, FTable);
    // One row buffer, sized to the chosen columns, is reused for every row.
    ty3::fileio::ExportRow row(static_cast<std::size_t>(FColumns.size()));
    while (reader->next(row)) {
        AWriter.writeRow(row);
        ++result.rows;
        // Now and then: the user may stop the run.
        if (AProgress && (result.rows & 0xFF) == 0 &&
            !AProgress(result.rows, std::max(total, result.rows))) {
            result.cancelled = true;
            break;
        }
    }
    // The reader is released first, ending its statement or query before the writer commits or the
    // run returns.
    reader.reset();
    // A stopped run returns without committing, so the writer keeps nothing.
    if (result.cancelled)
        return result;
    // A final report gives the finished count; its return value no longer matters.
    if (AProgress)
        AProgress(result.rows, std::max(total, result.rows));
    AWriter.commit();
    result.warnings = AWriter.warnings();
    result.lost = AWriter.lostAnything();
    return result;
}
