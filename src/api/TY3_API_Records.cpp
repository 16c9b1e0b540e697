#include "api/TY3_API_Records.h"

#include "api/Connection.h"
#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_API_Hyperlinks.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

// The write cache

namespace ty3 {

namespace {

thread_local RecordWriteCache* t_writeCache = nullptr;

QString sqlite3Message(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

/// Room for the texts bound to a running statement: what it hands out stays where it is until
/// the next reset, and its blocks are kept for the next statement.
class TextArena {
public:
    char* take(std::size_t size)
    {
        while (m_block < m_blocks.size() && m_used + size > m_blocks[m_block].size) {
            ++m_block;
            m_used = 0;
        }
        if (m_block == m_blocks.size()) {
            const std::size_t blockSize = std::max<std::size_t>(size, 8192);
            m_blocks.push_back(Block{std::make_unique<char[]>(blockSize), blockSize});
            m_used = 0;
        }
        char* out = m_blocks[m_block].data.get() + m_used;
        m_used += size;
        return out;
    }
    /// Gives back the last `size` bytes taken.
    void giveBack(std::size_t size) { m_used -= size; }
    void reset()
    {
        m_block = 0;
        m_used = 0;
    }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size;
    };
    std::vector<Block> m_blocks;
    std::size_t m_block = 0;
    std::size_t m_used = 0;
};

/// Binds a text. Plain ASCII is handed over as the database's own UTF-8, terminated (checks of
/// a column's length read it as a C string, and SQLite would copy an unterminated text to
/// terminate it), which spares SQLite converting it. Other texts are handed over as UTF-16:
/// `kept` says whether the caller keeps the text alive until the statement is reset.
int bindText(sqlite3_stmt* st, int index, const QString& text, TextArena& arena, bool kept)
{
    const auto size = std::size_t(text.size());
    char* out = arena.take(size + 1);
    const QChar* in = text.constData();
    char16_t outside = 0; // nonzero for a character outside 1..127
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        outside |= char16_t(c - 1) >= 0x7F ? 1 : 0;
        out[i] = char(c);
    }
    out[size] = '\0';
    if (!outside)
        return sqlite3_bind_text(st, index, out, -1, SQLITE_STATIC);
    arena.giveBack(size + 1);
    return sqlite3_bind_text16(st, index, text.utf16(), int(size * 2),
                               kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
}

/// Binds a value as the SQLite driver of Qt does for the types the writers hand over. Null
/// values are not bound: every parameter is Null after sqlite3_clear_bindings.
int bindSqlite(sqlite3_stmt* st, int index, const QVariant& v, TextArena& arena)
{
    if (v.isNull())
        return SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
        return sqlite3_bind_int(st, index, v.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString:
        // The value lives in the caller's list until the statement is reset.
        return bindText(st, index, *static_cast<const QString*>(v.constData()), arena, true);
    case QMetaType::QDateTime:
        return sqlite3_bind_text16(st, index, v.toDateTime().toString(Qt::ISODateWithMs).utf16(),
                                   -1, SQLITE_TRANSIENT);
    default: {
        const QString text = v.toString();
        return sqlite3_bind_text16(st, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

/// Statements kept by their text. The writers hand over the same text object again and again (a
/// literal, or the one made once per table), so the text's storage is compared first; the text
/// itself is kept, so that storage cannot be reused for another text while the entry lives.
template <typename Statement> class StatementMap {
public:
    Statement* find(const QString& sql)
    {
        for (auto& [text, statement] : m_entries) {
            if (text.constData() == sql.constData() && text.size() == sql.size())
                return &statement;
        }
        for (auto& [text, statement] : m_entries) {
            if (text == sql)
                return &statement;
        }
        return nullptr;
    }
    Statement& add(const QString& sql, Statement statement)
    {
        m_entries.emplace_back(sql, std::move(statement));
        return m_entries.back().second;
    }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }

private:
    // A run uses a handful of statements: a list is quicker than hashing long insert texts.
    std::deque<std::pair<QString, Statement>> m_entries;
};

} // namespace

/// The kept statements. On SQLite they are the engine's own: binding through QSqlQuery costs more
/// than the insert itself (it formats a placeholder name for every value).
struct RecordWriteCache::Statements {
    QSqlDatabase db;
    sqlite3* sqlite = nullptr;
    StatementMap<sqlite3_stmt*> native;
    StatementMap<QSqlQuery> queries;
    TextArena texts; // the texts bound to the running statement

    explicit Statements(const QSqlDatabase& d) : db(d), sqlite(sqliteHandle(d)) {}
    ~Statements()
    {
        for (const auto& [sql, st] : native)
            sqlite3_finalize(st);
    }
    Statements(const Statements&) = delete;
    Statements& operator=(const Statements&) = delete;

    /// Runs the statement; gives the first column of its first row (invalid when it has none).
    QVariant run(const QString& sql, const QVariantList& binds)
    {
        if (!sqlite)
            return runQuery(sql, binds);
        QVariant first;
        runSqlite(sql, binds, &first);
        return first;
    }

    sqlite3_stmt* prepared(const QString& sql)
    {
        if (sqlite3_stmt** found = native.find(sql))
            return *found;
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(sqlite, text.constData(), int(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            const DatabaseError failure =
                sql::sqliteError(sqlite3_extended_errcode(sqlite), sqlite3Message(sqlite));
            sqlite3_finalize(st);
            throw failure;
        }
        return native.add(sql, st);
    }

    /// Runs the statement on the engine's own handle; `first` receives the first column of the
    /// first row when there is one.
    void runSqlite(const QString& sql, const QVariantList& binds, QVariant* first = nullptr)
    {
        sqlite3_stmt* st = prepared(sql);
        texts.reset();
        int rc = SQLITE_OK;
        for (qsizetype i = 0; i < binds.size() && rc == SQLITE_OK; ++i)
            rc = bindSqlite(st, int(i + 1), binds.at(i), texts);
        step(st, rc, first);
    }

    /// Steps a bound statement (unless binding failed with `rc`) and finishes it at once, so it
    /// holds no lock; throws DatabaseError when it failed.
    void step(sqlite3_stmt* st, int rc, QVariant* first = nullptr)
    {
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW && first)
                *first = sqlite3_column_int64(st, 0);
        }
        const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        // Read before reset() clears them.
        const int code = ok ? SQLITE_OK : sqlite3_extended_errcode(sqlite);
        const QString failure = ok ? QString() : sqlite3Message(sqlite);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (!ok)
            throw sql::sqliteError(code, failure);
    }

    /// The insert of a table's own row, bound column by column (see SqliteRowBinder).
    struct OwnRowInsert {
        const char* table;
        sqlite3_stmt* statement;
        QList<QStringView> columns; // literals, in the order they are bound
    };
    std::deque<OwnRowInsert> ownRowInserts; // a deque: references to them stay valid

    QVariant runQuery(const QString& sql, const QVariantList& binds)
    {
        // PostgreSQL prepares statements with values only (not savepoint commands).
        if (binds.isEmpty()) {
            sql::exec(db, sql);
            return {};
        }
        const StatementWatch watch(db);
        QSqlQuery* q = queries.find(sql);
        if (!q) {
            QSqlQuery made(db);
            made.setForwardOnly(true);
            bool prepared = false;
            ServerWait::run(db, [&] { prepared = made.prepare(sql); });
            if (!prepared)
                throw sql::error(made.lastError());
            q = &queries.add(sql, std::move(made));
        }
        for (qsizetype i = 0; i < binds.size(); ++i)
            q->bindValue(int(i), binds.at(i));
        bool ok = false;
        ServerWait::run(db, [&] { ok = q->exec(); });
        if (!ok) {
            DatabaseError failure = sql::error(q->lastError());
            q->finish();
            throw failure;
        }
        const QVariant first = q->next() ? q->value(0) : QVariant();
        q->finish();
        return first;
    }
};

RecordWriteCache::RecordWriteCache(const QSqlDatabase& db)
    : m_connection(db.connectionName()), m_statements(std::make_unique<Statements>(db)),
      m_outer(t_writeCache)
{
    t_writeCache = this;
}

RecordWriteCache::~RecordWriteCache()
{
    t_writeCache = m_outer;
}

RecordWriteCache* RecordWriteCache::forConnection(const QSqlDatabase& db)
{
    if (!t_writeCache)
        return nullptr;
    const QString name = db.connectionName();
    for (RecordWriteCache* c = t_writeCache; c; c = c->m_outer) {
        if (c->m_connection == name)
            return c;
    }
    return nullptr;
}

RecordWriteCache::Statements* RecordWriteCache::statementsFor(const QSqlDatabase& db)
{
    RecordWriteCache* cache = forConnection(db);
    return cache ? cache->m_statements.get() : nullptr;
}

bool RecordWriteCache::inUse(const QSqlDatabase& db)
{
    return forConnection(db) != nullptr;
}

void RecordWriteCache::exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    if (RecordWriteCache* cache = forConnection(db))
        cache->m_statements->run(sql, binds);
    else
        sql::exec(db, sql, binds);
}

int RecordWriteCache::newId(const QSqlDatabase& db, const QString& itemType)
{
    RecordWriteCache* cache = forConnection(db);
    if (!cache)
        return TY3_API_Data_NewID(itemType);
    QString failure = QStringLiteral("the database returned no ID");
    try {
        Statements& s = *cache->m_statements;
        qint64 value = 0;
        if (s.sqlite) {
            // The row ID of the insert just made on this handle: nothing can come between on
            // the one thread that uses the connection, and RETURNING costs SQLite a second pass.
            s.runSqlite(QStringLiteral("INSERT INTO Items (ItemType) VALUES (?)"), {itemType});
            value = sqlite3_last_insert_rowid(s.sqlite);
        } else {
            // Read back on the same statement, so no other insert can come between.
            value = s.run(QStringLiteral("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID"),
                          {itemType})
                        .toLongLong();
        }
        if (value > 0 && value <= std::numeric_limits<int>::max())
            return int(value);
    } catch (const DatabaseError& e) {
        // A full disk or a lost connection is told as it is: the record is not at fault.
        if (e.environmental())
            throw;
        failure = e.message();
    }
    throw DatabaseError(
        QStringLiteral("Tessaly could not create a new record (%1): %2").arg(itemType, failure));
}

WriterWork::WriterWork(const QSqlDatabase& db)
{
    if (!RecordWriteCache::inUse(db))
        m_tx.emplace(db);
}

void WriterWork::commit()
{
    if (m_tx)
        m_tx->commit();
}

} // namespace ty3

namespace {

// Column lists: each kind's columns are named once and serve both writing and reading.

template <typename V> void assetColumns(V& v, auto& item)
{
    v(u"AttachmentID", item.FAttachmentID);
    v(u"BarcodeNumber", item.FBarcodeNumber);
    v(u"DateAcquired", item.FDateAcquired);
    v(u"DateSold", item.FDateSold);
    v(u"DepreciationRate", item.FDepreciationRate);
    v(u"DepreciationMethod", item.FDepreciationMethod);
}

template <typename V> void machineColumns(V& v, TMachine& m)
{
    assetColumns(v, m);
    v(u"LocationID", m.FLocationID);
    v(u"Type", m.FMachineType);
    v(u"Make", m.FMake);
    v(u"Model", m.FModel);
    v(u"ModelNumber", m.FModelNumber);
    v(u"Name", m.FName);
    v(u"PurchasePrice", m.FPurchasePrice);
    v(u"SalePrice", m.FSalePrice);
    v(u"SerialNumber", m.FSerialNumber);
    v(u"UserID", m.FUserID);
    v(u"VendorID", m.FVendorID);
    v(u"WarrantyDetails", m.FWarrantyDetails);
    v(u"WarrantyExpires", m.FWarrantyExpires);
}

template <typename V> void partColumns(V& v, TPart& p)
{
    assetColumns(v, p);
    // A part keeps its location, also when it is made from a template.
    v(u"LocationID", p.FLocationID);
    v(u"Make", p.FMake);
    v(u"Model", p.FModel);
    v(u"ModelNumber", p.FModelNumber);
    v(u"Type", p.FPartType);
    v(u"PurchasePrice", p.FPurchasePrice);
    v(u"SalePrice", p.FSalePrice);
    v(u"SerialNumber", p.FSerialNumber);
    v(u"VendorID", p.FVendorID);
    v(u"WarrantyDetails", p.FWarrantyDetails);
    v(u"WarrantyExpires", p.FWarrantyExpires);
}

template <typename V> void softwareInstallColumns(V& v, TSoftwareInstallation& s)
{
    v(u"DateInstalled", s.FDateInstalled);
    v(u"InstalledByID", s.FInstalledByID);
    v(u"ContainerID", s.FContainerID);
    v(u"SoftwareID", s.FSoftwareID);
}

template <typename V> void networkInstallColumns(V& v, TNetworkInstallation& n)
{
    v(u"DateInstalled", n.FDateInstalled);
    v(u"InstalledByID", n.FInstalledByID);
    v(u"MachineID", n.FMachineID);
    v(u"NetworkID", n.FNetworkID);
}

template <typename V> void taskColumns(V& v, TTask& t)
{
    v(u"ActivationDate", t.FActivationDate);
    v(u"ActualCost", t.FActualCost);
    v(u"AssignedByID", t.FAssignedByID);
    v(u"AssignedToID", t.FAssignedToID);
    v(u"Closed", t.FClosed);
    v(u"DateClosed", t.FDateClosed);
    v(u"DateDue", t.FDateDue);
    v(u"EstimatedCost", t.FEstimatedCost);
    v(u"EstimatedHours", t.FEstimatedHours);
    v(u"ItemID", t.FItemID);
    v(u"Priority", t.FPriority);
    v(u"ServiceID", t.FServiceID);
}

template <typename V> void mediumColumns(V& v, TMedium& m)
{
    v(u"BarcodeNumber", m.FBarcodeNumber);
    v(u"DateAcquired", m.FDateAcquired);
    v(u"DateSold", m.FDateSold);
    v(u"DepreciationRate", m.FDepreciationRate);
    v(u"DepreciationMethod", m.FDepreciationMethod);
    v(u"LocationID", m.FLocationID);
    v(u"Licenses", m.FLicenses);
    v(u"PurchasePrice", m.FPurchasePrice);
    v(u"SalePrice", m.FSalePrice);
    v(u"SerialNumber", m.FSerialNumber);
    v(u"SoftwareID", m.FSoftwareID);
    v(u"VendorID", m.FVendorID);
}

/// Collects the columns and bound values of a new row. Column names are kept as views: the
/// column lists name them with literals.
struct RowWriter {
    const ty3::Dialect& dialect;
    QList<QStringView> columns;
    QVariantList values;

    void operator()(QStringView column, const auto& field)
    {
        columns << column;
        values << ty3::toDb(field, dialect);
    }
    void notes(QStringView column, const QStringList& lines);

    void insert(const QSqlDatabase& db, const QString& table) const
    {
        ty3::RecordWriteCache::exec(db, insertSql(table), values);
    }

    /// The insert text, made once per dialect, table and column list: a kind always writes the
    /// same columns, and an import writes many rows of one kind.
    QString insertSql(const QString& table) const
    {
        struct Made {
            const ty3::Dialect* dialect;
            QString table;
            QStringList columns;
            QList<const QChar*> literals; // where the names it was made from are stored
            QString sql;
        };
        // The column names are literals, so the same storage holds the same name: comparing
        // where they are stored spares comparing their texts for every row.
        const auto matches = [this](const Made& m) {
            if (m.columns.size() != columns.size())
                return false;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QStringView c = columns.at(i);
                const bool sameStorage =
                    c.data() == m.literals.at(i) && c.size() == m.columns.at(i).size();
                if (!sameStorage && c != m.columns.at(i))
                    return false;
            }
            return true;
        };
        thread_local std::vector<Made> made;
        for (const Made& m : made) {
            if (m.dialect == &dialect && m.table == table && matches(m))
                return m.sql;
        }
        QStringList names;
        QStringList quoted;
        QStringList marks;
        for (QStringView c : columns) {
            names << c.toString();
            quoted << dialect.quoteIdentifier(names.last());
            marks << QStringLiteral("?");
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(dialect.quoteIdentifier(table), quoted.join(QLatin1Char(',')),
                                     marks.join(QLatin1Char(',')));
        QList<const QChar*> literals;
        for (QStringView c : columns)
            literals << c.data();
        made.push_back(Made{&dialect, table, names, literals, sql});
        return sql;
    }
};

/// Reads the columns of a row into an object.
struct RowReader {
    const QSqlRecord& record;

    void operator()(QStringView column, auto& field)
    {
        ty3::fromDb(ty3::column(record, column.toString()), field);
    }
};

QVariant notesToDb(const QStringList& notes)
{
    return notes.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                           : QVariant(notes.join(QLatin1Char('\n')));
}

QStringList notesFromDb(const QVariant& v)
{
    if (v.isNull())
        return {};
    QString text = v.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void RowWriter::notes(QStringView column, const QStringList& lines)
{
    columns << column;
    values << notesToDb(lines);
}

/// Binds the columns of a record's own row straight to the engine's insert statement (SQLite,
/// while a write cache is in use): the values the RowWriter would hand over, without a QVariant
/// and a list entry for each. The columns come in the order the statement was made with.
class SqliteRowBinder {
public:
    using Insert = ty3::RecordWriteCache::Statements::OwnRowInsert;

    SqliteRowBinder(ty3::RecordWriteCache::Statements& s, const Insert& insert)
        : m_s(s), m_insert(insert), m_st(insert.statement)
    {
        m_s.texts.reset();
    }
    ~SqliteRowBinder()
    {
        // Never leave values bound for the next row: unbound columns are written as Null.
        if (!m_ran) {
            sqlite3_reset(m_st);
            sqlite3_clear_bindings(m_st);
        }
    }
    SqliteRowBinder(const SqliteRowBinder&) = delete;
    SqliteRowBinder& operator=(const SqliteRowBinder&) = delete;

    void operator()(QStringView column, const ty3::Value<int>& v)
    {
        const int at = next(column);
        if (v.hasValue())
            check(sqlite3_bind_int(m_st, at, v.value()));
    }
    void operator()(QStringView column, const ty3::Value<double>& v)
    {
        const int at = next(column);
        if (v.hasValue())
            check(sqlite3_bind_double(m_st, at, v.value()));
    }
    void operator()(QStringView column, const ty3::Value<ty3::Money>& v)
    {
        const int at = next(column);
        if (v.hasValue())
            check(sqlite3_bind_double(m_st, at, v.value().toDouble()));
    }
    void operator()(QStringView column, const ty3::Value<QString>& v)
    {
        const int at = next(column);
        // An empty text stays an empty text: only a missing one is Null.
        if (v.hasValue())
            check(bindText(m_st, at, v.value(), m_s.texts, true));
    }
    void operator()(QStringView column, const ty3::Value<QDateTime>& v)
    {
        const int at = next(column);
        if (v.hasValue() && v.value().isValid())
            check(bindText(m_st, at, ty3::canonicalDateTimeText(v.value()), m_s.texts, false));
    }
    void operator()(QStringView column, bool v)
    {
        check(sqlite3_bind_int(m_st, next(column), v ? 1 : 0));
    }
    void notes(QStringView column, const QStringList& lines)
    {
        const int at = next(column);
        if (!lines.isEmpty())
            check(bindText(m_st, at, lines.join(QLatin1Char('\n')), m_s.texts, false));
    }

    void run()
    {
        m_ran = true;
        if (m_mismatch || m_next != m_insert.columns.size()) {
            sqlite3_reset(m_st);
            sqlite3_clear_bindings(m_st);
            throw ty3::DatabaseError(
                QStringLiteral("The columns of %1 are not those of its insert.")
                    .arg(QString::fromLatin1(m_insert.table)));
        }
        m_s.step(m_st, m_rc);
    }

private:
    /// The parameter of the next column, which must be the one the statement has there.
    int next(QStringView column)
    {
        const qsizetype at = m_next++;
        if (at >= m_insert.columns.size()) {
            m_mismatch = true;
            return int(at + 1);
        }
        const QStringView expected = m_insert.columns.at(at);
        if ((expected.data() != column.data() || expected.size() != column.size()) &&
            expected != column)
            m_mismatch = true;
        return int(at + 1);
    }
    void check(int rc)
    {
        if (m_rc == SQLITE_OK)
            m_rc = rc;
    }

    ty3::RecordWriteCache::Statements& m_s;
    const Insert& m_insert;
    sqlite3_stmt* m_st;
    qsizetype m_next = 0;
    int m_rc = SQLITE_OK;
    bool m_mismatch = false;
    bool m_ran = false;
};

/// Names the columns a visitor is given.
struct ColumnNames {
    QList<QStringView> columns;
    void operator()(QStringView column, const auto&) { columns << column; }
    void notes(QStringView column, const QStringList&) { columns << column; }
};

/// Takes a new ID and writes the record's custom fields and links with it.
int startRecord(const QSqlDatabase& db, TInventoryItem& item, const char* itemType)
{
    const int id = ty3::RecordWriteCache::newId(db, QString::fromLatin1(itemType));
    item.FCustomFields.SetItemIDs(id);
    TY3_API_CustomFields_New(item.FCustomFields);
    item.FHyperlinks.SetItemIDs(id);
    TY3_API_Hyperlinks_New(item.FHyperlinks);
    return id;
}

/// The columns every record table starts with.
template <typename V> void headerColumns(V& v, TInventoryItem& item, int id)
{
    v(u"ID", ty3::Value<int>(id));
    v(u"Description", item.FDescription);
    v.notes(u"Notes", item.FNotes);
    v(u"System", item.FSystem);
    v(u"Template", item.FTemplate);
}

/// The kept insert of the table's own row on SQLite, made on first use from the column lists.
template <typename T, typename Columns>
const SqliteRowBinder::Insert& ownRowInsert(ty3::RecordWriteCache::Statements& s,
                                            const QSqlDatabase& db, const char* table, T& item,
                                            Columns columns)
{
    for (const auto& insert : s.ownRowInserts) {
        if (insert.table == table || std::strcmp(insert.table, table) == 0)
            return insert;
    }
    ColumnNames names;
    headerColumns(names, item, 0);
    columns(names, item);
    const RowWriter w{ty3::Dialect::forDatabase(db), names.columns, {}};
    sqlite3_stmt* st = s.prepared(w.insertSql(QString::fromLatin1(table)));
    s.ownRowInserts.push_back({table, st, names.columns});
    return s.ownRowInserts.back();
}

/// Writes the record's own row.
template <typename T, typename Columns>
void insertOwnRow(const QSqlDatabase& db, const char* table, T& item, int id, Columns columns)
{
    if (ty3::RecordWriteCache::Statements* s = ty3::RecordWriteCache::statementsFor(db);
        s && s->sqlite) {
        SqliteRowBinder b(*s, ownRowInsert(*s, db, table, item, columns));
        headerColumns(b, item, id);
        columns(b, item);
        b.run();
        return;
    }
    RowWriter w{ty3::Dialect::forDatabase(db), {}, {}};
    w.columns.reserve(32);
    w.values.reserve(32);
    headerColumns(w, item, id);
    columns(w, item);
    w.insert(db, QString::fromLatin1(table));
}

/// `New` of a kind without sub-lists.
template <typename T, typename WriteColumns>
int newRecord(T& item, const char* table, const char* itemType, WriteColumns writeColumns)
{
    const QSqlDatabase db = ty3::mainConnection();
    ty3::WriterWork tx(db);
    const int id = startRecord(db, item, itemType);
    insertOwnRow(db, table, item, id, writeColumns);
    tx.commit();
    return id;
}

/// `New` of a list: every element, from the last to the first, as one piece of work.
template <typename List, typename NewOne> void newList(List& list, NewOne newOne)
{
    if (list.isEmpty())
        return;
    ty3::WriterWork tx(ty3::mainConnection());
    for (int i = list.Count() - 1; i >= 0; --i)
        newOne(*list.Items(i));
    tx.commit();
}

/// The header of every kind: ID, description, notes, flags, and the record's own custom fields
/// and links in place of the generic ones the constructor gave.
void readHeader(const QSqlRecord& r, TInventoryItem& item)
{
    ty3::fromDb(ty3::column(r, QStringLiteral("ID")), item.FId);
    item.SetCustomFields(TY3_API_CustomFields_WithItemID(item.FId));
    item.SetHyperlinks(TY3_API_Hyperlinks_WithItemID(item.FId));
    ty3::fromDb(ty3::column(r, QStringLiteral("Description")), item.FDescription);
    item.FNotes = notesFromDb(ty3::column(r, QStringLiteral("Notes")));
    ty3::fromDb(ty3::column(r, QStringLiteral("System")), item.FSystem);
    ty3::fromDb(ty3::column(r, QStringLiteral("Template")), item.FTemplate);
}

template <typename T, typename ReadColumns>
std::unique_ptr<T> fromRecord(const QSqlRecord& r, ReadColumns readColumns)
{
    if (r.isEmpty())
        return nullptr;
    auto item = std::make_unique<T>();
    readHeader(r, *item);
    RowReader reader{r};
    readColumns(reader, *item);
    return item;
}

/// The live rows of a table whose reference column holds the value (templates included).
QList<QSqlRecord> liveRowsWith(const char* table, const char* column, const ty3::Value<int>& value)
{
    const QSqlDatabase db = ty3::mainConnection();
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    return ty3::sql::rows(db,
                          QStringLiteral("SELECT * FROM %1 WHERE Archive=%2 AND %3=? ORDER BY ID")
                              .arg(d.quoteIdentifier(QString::fromLatin1(table)), SQL_FALSE(),
                                   d.quoteIdentifier(QString::fromLatin1(column))),
                          {ty3::toDb(value, d)});
}

// Per-kind readers and writers.

const auto writeMachineColumns = [](auto& w, TMachine& m) { machineColumns(w, m); };
const auto writePartColumns = [](auto& w, TPart& p) { partColumns(w, p); };
const auto writeSoftwareInstallColumns = [](auto& w, TSoftwareInstallation& s) {
    softwareInstallColumns(w, s);
};
const auto writeNetworkInstallColumns = [](auto& w, TNetworkInstallation& n) {
    networkInstallColumns(w, n);
};

const auto readPartColumns = [](RowReader& r, TPart& p) { partColumns(r, p); };
const auto readSoftwareInstallColumns = [](RowReader& r, TSoftwareInstallation& s) {
    softwareInstallColumns(r, s);
};
const auto readNetworkInstallColumns = [](RowReader& r, TNetworkInstallation& n) {
    networkInstallColumns(r, n);
};

/// Machines seen on the current walk over attachments.
using Visited = QSet<int>;

int newMachine(TMachine& m)
{
    const QSqlDatabase db = ty3::mainConnection();
    ty3::WriterWork tx(db);
    const int id = startRecord(db, m, "MACHINE");
    // Every sub-item takes the machine's flags and is owned by the new row. An object tree has
    // no cycles (each machine owns its peripherals), so this walk ends.
    m.FInstalledSoftware.SetTemplates(m.FTemplate);
    m.FInstalledSoftware.SetSystem(m.FSystem);
    m.FInstalledSoftware.SetContainerIDs(id);
    TY3_API_SoftwareInstalls_New(m.FInstalledSoftware);
    m.FNetworkInstallations.SetTemplates(m.FTemplate);
    m.FNetworkInstallations.SetSystem(m.FSystem);
    m.FNetworkInstallations.SetMachineIDs(id);
    TY3_API_NetworkInstalls_New(m.FNetworkInstallations);
    m.FParts.SetTemplates(m.FTemplate);
    m.FParts.SetSystem(m.FSystem);
    m.FParts.SetAttachmentIDs(id);
    TY3_API_Parts_New(m.FParts);
    m.FPeripherals.SetTemplates(m.FTemplate);
    m.FPeripherals.SetSystem(m.FSystem);
    m.FPeripherals.SetAttachmentIDs(id);
    TY3_API_Machines_New(m.FPeripherals);
    insertOwnRow(db, "Machines", m, id, writeMachineColumns);
    tx.commit();
    return id;
}

TMachines machinesWithAttachment(const ty3::Value<int>& host, Visited& visited);

std::unique_ptr<TMachine> machineFromRecord(const QSqlRecord& r, Visited& visited)
{
    if (r.isEmpty())
        return nullptr;
    auto m = std::make_unique<TMachine>();
    readHeader(r, *m);
    RowReader reader{r};
    machineColumns(reader, *m);
    visited.insert(m->FId.value());
    m->SetInstalledSoftware(TY3_API_SoftwareInstalls_WithContainerID(m->FId));
    m->SetNetworkInstallations(TY3_API_NetworkInstalls_WithMachineID(m->FId));
    m->SetParts(TY3_API_Parts_WithAttachmentID(m->FId));
    m->SetPeripherals(machinesWithAttachment(m->FId, visited));
    return m;
}

TMachines machinesWithAttachment(const ty3::Value<int>& host, Visited& visited)
{
    TMachines list;
    for (const QSqlRecord& r : liveRowsWith("Machines", "AttachmentID", host)) {
        // A machine already on this walk is attached in a cycle: its branch ends here.
        if (visited.contains(r.value(QStringLiteral("ID")).toInt()))
            continue;
        list.AddItem(machineFromRecord(r, visited));
    }
    return list;
}

QString peripheralsOf(int id, Visited& visited)
{
    visited.insert(id);
    QString out = QString::number(id);
    const QList<QSqlRecord> rows =
        ty3::sql::rows(ty3::mainConnection(),
                       QStringLiteral("SELECT ID, AttachmentID FROM Machines WHERE AttachmentID=? "
                                      "ORDER BY ID"),
                       {id});
    for (const QSqlRecord& r : rows) {
        const int child = r.value(0).toInt();
        if (!visited.contains(child))
            out += QLatin1Char(',') + peripheralsOf(child, visited);
    }
    return out;
}

} // namespace

// Machines

int TY3_API_Machines_New(TMachine& AMachine)
{
    return newMachine(AMachine);
}

void TY3_API_Machines_New(TMachines& AMachines)
{
    newList(AMachines, [](TMachine& m) { newMachine(m); });
}

QVariantList TY3_API_Machines_OwnRow(TMachine& AMachine, int AId, QStringList* AColumns)
{
    RowWriter w{ty3::Dialect::forDatabase(ty3::mainConnection()), {}, {}};
    w.columns.reserve(32);
    w.values.reserve(32);
    headerColumns(w, AMachine, AId);
    machineColumns(w, AMachine);
    if (AColumns) {
        AColumns->clear();
        for (QStringView c : std::as_const(w.columns))
            AColumns->append(c.toString());
    }
    return w.values;
}

TMachines TY3_API_Machines_FromDataSet(const QList<QSqlRecord>& ADataSet)
{
    TMachines list;
    for (const QSqlRecord& r : ADataSet)
        list.AddItem(TY3_API_Machines_FromRecord(r));
    return list;
}

std::unique_ptr<TMachine> TY3_API_Machines_FromRecord(const QSqlRecord& ARecord)
{
    Visited visited;
    return machineFromRecord(ARecord, visited);
}

TMachines TY3_API_Machines_WithAttachmentID(const ty3::Value<int>& AValue)
{
    Visited visited;
    if (AValue.hasValue())
        visited.insert(AValue.value());
    return machinesWithAttachment(AValue, visited);
}

std::unique_ptr<TMachine> TY3_API_Machines_WithID(int AID)
{
    const QList<QSqlRecord> rows = ty3::sql::rows(
        ty3::mainConnection(), QStringLiteral("SELECT * FROM Machines WHERE ID=?"), {AID});
    return rows.isEmpty() ? nullptr : TY3_API_Machines_FromRecord(rows.first());
}

QString TY3_API_Machines_PeripheralsOf(int AID)
{
    Visited visited;
    return peripheralsOf(AID, visited);
}

// Parts

int TY3_API_Parts_New(TPart& APart)
{
    return newRecord(APart, "Parts", "PART", writePartColumns);
}

void TY3_API_Parts_New(TParts& AParts)
{
    newList(AParts, [](TPart& p) { TY3_API_Parts_New(p); });
}

TParts TY3_API_Parts_FromDataSet(const QList<QSqlRecord>& ADataSet)
{
    TParts list;
    for (const QSqlRecord& r : ADataSet)
        list.AddItem(TY3_API_Parts_FromRecord(r));
    return list;
}

std::unique_ptr<TPart> TY3_API_Parts_FromRecord(const QSqlRecord& ARecord)
{
    return fromRecord<TPart>(ARecord, readPartColumns);
}

TParts TY3_API_Parts_WithAttachmentID(const ty3::Value<int>& AValue)
{
    return TY3_API_Parts_FromDataSet(liveRowsWith("Parts", "AttachmentID", AValue));
}

// Software installations

int TY3_API_SoftwareInstalls_New(TSoftwareInstallation& AInstallation)
{
    return newRecord(AInstallation, "SoftwareInstalls", "SOFTWARE_INSTALL",
                     writeSoftwareInstallColumns);
}

void TY3_API_SoftwareInstalls_New(TSoftwareInstallations& AInstallations)
{
    newList(AInstallations, [](TSoftwareInstallation& s) { TY3_API_SoftwareInstalls_New(s); });
}

TSoftwareInstallations TY3_API_SoftwareInstalls_FromDataSet(const QList<QSqlRecord>& ADataSet)
{
    TSoftwareInstallations list;
    for (const QSqlRecord& r : ADataSet)
        list.AddItem(TY3_API_SoftwareInstalls_FromRecord(r));
    return list;
}

std::unique_ptr<TSoftwareInstallation>
TY3_API_SoftwareInstalls_FromRecord(const QSqlRecord& ARecord)
{
    return fromRecord<TSoftwareInstallation>(ARecord, readSoftwareInstallColumns);
}

TSoftwareInstallations TY3_API_SoftwareInstalls_WithContainerID(const ty3::Value<int>& AValue)
{
    return TY3_API_SoftwareInstalls_FromDataSet(
        liveRowsWith("SoftwareInstalls", "ContainerID", AValue));
}

// Network installations

int TY3_API_NetworkInstalls_New(TNetworkInstallation& AInstallation)
{
    return newRecord(AInstallation, "NetworkInstalls", "NETWORK_INSTALL",
                     writeNetworkInstallColumns);
}

void TY3_API_NetworkInstalls_New(TNetworkInstallations& AInstallations)
{
    newList(AInstallations, [](TNetworkInstallation& n) { TY3_API_NetworkInstalls_New(n); });
}

TNetworkInstallations TY3_API_NetworkInstalls_FromDataSet(const QList<QSqlRecord>& ADataSet)
{
    TNetworkInstallations list;
    for (const QSqlRecord& r : ADataSet)
        list.AddItem(TY3_API_NetworkInstalls_FromRecord(r));
    return list;
}

std::unique_ptr<TNetworkInstallation> TY3_API_NetworkInstalls_FromRecord(const QSqlRecord& ARecord)
{
    return fromRecord<TNetworkInstallation>(ARecord, readNetworkInstallColumns);
}

TNetworkInstallations TY3_API_NetworkInstalls_WithMachineID(const ty3::Value<int>& AValue)
{
    return TY3_API_NetworkInstalls_FromDataSet(
        liveRowsWith("NetworkInstalls", "MachineID", AValue));
}

// Read-only kinds

std::unique_ptr<TTask> TY3_API_Tasks_FromRecord(const QSqlRecord& ARecord)
{
    return fromRecord<TTask>(ARecord, [](RowReader& r, TTask& t) { taskColumns(r, t); });
}

std::unique_ptr<TMedium> TY3_API_Media_FromRecord(const QSqlRecord& ARecord)
{
    return fromRecord<TMedium>(ARecord, [](RowReader& r, TMedium& m) { mediumColumns(r, m); });
}

std::unique_ptr<TInventoryItem> TY3_API_Packages_FromRecord(const QSqlRecord& ARecord)
{
    return fromRecord<TInventoryItem>(ARecord, [](RowReader&, TInventoryItem&) {});
}

// Over a data set

QSqlRecord ty3::currentRecord(const DataSet& ADataSet)
{
    QSqlRecord record;
    if (!ADataSet.isOpen() || ADataSet.currentRow() < 0)
        return record;
    for (int i = 0; i < ADataSet.fieldCount(); ++i) {
        const QVariant value = ADataSet.value(i);
        QSqlField field(ADataSet.field(i).name, value.metaType());
        field.setValue(value);
        record.append(field);
    }
    return record;
}

namespace {

/// Every row of the data set, from its first.
QList<QSqlRecord> allRecords(ty3::DataSet& ds)
{
    QList<QSqlRecord> rows;
    if (!ds.isOpen())
        return rows;
    for (ds.first(); !ds.eof(); ds.next())
        rows << ty3::currentRecord(ds);
    return rows;
}

} // namespace

TMachines TY3_API_Machines_FromDataSet(ty3::DataSet& ADataSet)
{
    return TY3_API_Machines_FromDataSet(allRecords(ADataSet));
}

std::unique_ptr<TMachine> TY3_API_Machines_FromRecord(const ty3::DataSet& ADataSet)
{
    return TY3_API_Machines_FromRecord(ty3::currentRecord(ADataSet));
}

TParts TY3_API_Parts_FromDataSet(ty3::DataSet& ADataSet)
{
    return TY3_API_Parts_FromDataSet(allRecords(ADataSet));
}

std::unique_ptr<TPart> TY3_API_Parts_FromRecord(const ty3::DataSet& ADataSet)
{
    return TY3_API_Parts_FromRecord(ty3::currentRecord(ADataSet));
}

TSoftwareInstallations TY3_API_SoftwareInstalls_FromDataSet(ty3::DataSet& ADataSet)
{
    return TY3_API_SoftwareInstalls_FromDataSet(allRecords(ADataSet));
}

std::unique_ptr<TSoftwareInstallation>
TY3_API_SoftwareInstalls_FromRecord(const ty3::DataSet& ADataSet)
{
    return TY3_API_SoftwareInstalls_FromRecord(ty3::currentRecord(ADataSet));
}

TNetworkInstallations TY3_API_NetworkInstalls_FromDataSet(ty3::DataSet& ADataSet)
{
    return TY3_API_NetworkInstalls_FromDataSet(allRecords(ADataSet));
}

std::unique_ptr<TNetworkInstallation>
TY3_API_NetworkInstalls_FromRecord(const ty3::DataSet& ADataSet)
{
    return TY3_API_NetworkInstalls_FromRecord(ty3::currentRecord(ADataSet));
}

std::unique_ptr<TTask> TY3_API_Tasks_FromRecord(const ty3::DataSet& ADataSet)
{
    return TY3_API_Tasks_FromRecord(ty3::currentRecord(ADataSet));
}

std::unique_ptr<TMedium> TY3_API_Media_FromRecord(const ty3::DataSet& ADataSet)
{
    return TY3_API_Media_FromRecord(ty3::currentRecord(ADataSet));
}

std::unique_ptr<TInventoryItem> TY3_API_Packages_FromRecord(const ty3::DataSet& ADataSet)
{
    return TY3_API_Packages_FromRecord(ty3::currentRecord(ADataSet));
}

// Monitor rows and the tidy-up

void TY3_API_Data_DeleteMonitorItem(int AItemID)
{
    ty3::sql::exec(ty3::mainConnection(), QStringLiteral("DELETE FROM MonitorItems WHERE ItemID=?"),
                   {AItemID});
}

void TY3_API_Data_MoveMonitorItem(int AItemID, int ATargetMachine)
{
    // A SET target is never table-qualified: neither engine takes that form.
    ty3::sql::exec(ty3::mainConnection(),
                   QStringLiteral("UPDATE MonitorItems SET MachineID=? WHERE ItemID=?"),
                   {ATargetMachine, AItemID});
}

void TY3_API_Data_TidyUpDatabases()
{
    const QSqlDatabase db = ty3::mainConnection();
    const QString liveMachines =
        QStringLiteral("(SELECT ID FROM Machines WHERE Archive=%1)").arg(SQL_FALSE());
    const QStringList statements{
        // Only live parts are detached: an archived part keeps the machine it belonged to.
        QStringLiteral("UPDATE Parts SET AttachmentID=NULL WHERE AttachmentID NOT IN %1 AND "
                       "Archive=%2")
            .arg(liveMachines, SQL_FALSE()),
        QStringLiteral("UPDATE Machines SET AttachmentID=NULL WHERE AttachmentID NOT IN %1")
            .arg(liveMachines),
        QStringLiteral("UPDATE NetworkInstalls SET Archive=%1 WHERE MachineID NOT IN %2")
            .arg(SQL_TRUE(), liveMachines),
        QStringLiteral("UPDATE SoftwareInstalls SET Archive=%1 WHERE (ContainerID NOT IN %2 AND "
                       "ContainerID NOT IN (SELECT ID FROM SoftwarePackages WHERE Archive=%3))")
            .arg(SQL_TRUE(), liveMachines, SQL_FALSE()),
    };
    for (const QString& sql : statements) {
        ty3::sql::exec(db, sql);
        QCoreApplication::processEvents();
    }
}
