/*
 * Attaches a source SQLite file read-only to the target's SQLite connection, so that a transfer
 * can copy rows with statements that read both files at once. attach() returns null as soon as any
 * condition fails; once attached, it raises the target's cache, registers three SQL functions (ID
 * mapping, amounts, passwords) and a progress handler, all undone by the destructor.
 * EngineStatement wraps one prepared statement and turns engine failures into DatabaseError;
 * AttachedSource::run() lets a poll cancel one as UserCancelled. IndexesSetAside drops a table's
 * plain indexes until restore() remakes them, and ChecksTrusted turns check constraints off for
 * its lifetime.
 */
#include "AttachedSource.h"

#include "PasswordHashes.h"
#include "TargetWriter.h"
#include "Transfer.h"
#include "api/Dialect.h"
#include "api/TY3_API_Passwords.h"
#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/DriverHandles.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace ty3::transfer {

namespace {

// The SQL names that the copy statements call; attach() registers them and the destructor removes
// them by these names.
const char* const kIdFunction = "ty3_transfer_id";
const char* const kMoneyFunction = "ty3_transfer_money";
const char* const kPasswordFunction = "ty3_transfer_password";

// A record ID through the run's map, as MapID() gives it: a Null reads as 0, which is no record's
// ID; a negative or unknown ID gives Null.
void idFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // The IdMap passed to attach(); it is only read, and not owned.
    const auto* map = static_cast<const IdMap*>(sqlite3_user_data(context));
    qint64 old = 0;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        old = sqlite3_value_int64(argv[0]);
        break;
    case SQLITE_NULL:
        break;
    // Text, floats and blobs are not taken as IDs: '12' gives Null, not the mapping of 12.
    default:
        sqlite3_result_null(context);
        return;
    }
    if (const std::optional<int> id = mappedId(*map, old))
        sqlite3_result_int64(context, *id);
    else
        sqlite3_result_null(context);
}

// An amount as the program stores it: to the ten-thousandth.
void moneyFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_FLOAT:
        sqlite3_result_double(context, Money::fromDouble(sqlite3_value_double(argv[0])).toDouble());
        break;
    case SQLITE_INTEGER:
        // fromWhole() gives nothing for an integer it cannot hold, and the error then ends the
        // whole statement.
        if (const std::optional<Money> m = Money::fromWhole(sqlite3_value_int64(argv[0])))
            sqlite3_result_double(context, m->toDouble());
        else // refused, as the row way refuses an amount that does not fit
            sqlite3_result_error(context, "the amount is too large for a currency column", -1);
        break;
    default:
        // Null, text and blobs pass through unchanged.
        sqlite3_result_value(context, argv[0]);
        break;
    }
}

// An individual's password as the program stores it: a hash as it is, anything else as its
// hash (one made ahead where the run has one), an empty one as Null.
void passwordFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is read before its byte count, so the count is that of the UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QString value = QString::fromUtf8(text, sqlite3_value_bytes(argv[0]));
    // Null when attach() got no PasswordHashes; each value is then hashed on its own.
    auto* passwords = static_cast<PasswordHashes*>(sqlite3_user_data(context));
    const QVariant stored = passwords ? passwords->stored(value) : TY3_StoredPassword(value);
    if (stored.isNull()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray bytes = stored.toString().toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, which are freed when this function
    // returns.
    sqlite3_result_text(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void execQuietly(sqlite3* db, const QByteArray& text)
{
    // Clean-up after the run: there is nobody left to tell.
    sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr);
}

QString quoted(const QString& name)
{
    // Schema and table names cannot be bound, so they enter the statement text quoted by the
    // SQLite dialect.
    return Dialect::forEngine(Engine::Sqlite).quoteIdentifier(name);
}

} // namespace

// ---- EngineStatement

EngineStatement::EngineStatement(sqlite3* db, const QString& text) : m_db(db)
{
    const QByteArray utf8 = text.toUtf8();
    // Only the first statement in the text is compiled; any remainder is ignored, since no tail
    // pointer is asked for.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK) {
        // The error is read from the connection before finalizing, which is a no-op on the null
        // statement a failed prepare leaves.
        const DatabaseError failure = sqliteFailure(db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw failure;
    }
}

EngineStatement::~EngineStatement()
{
    sqlite3_finalize(m_stmt);
}

void EngineStatement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        throw sqliteFailure(m_db);
}

void EngineStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        throw sqliteFailure(m_db);
}

bool EngineStatement::step()
{
    // True for a row and false at the end; any other result throws, after a reset so the statement
    // can run again.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message must be read before reset() clears it.
    const DatabaseError failure = sqliteFailure(m_db);
    sqlite3_reset(m_stmt);
    throw failure;
}

void EngineStatement::run()
{
    // Rows are stepped through and dropped; the reset keeps the bindings, so the statement may run
    // again with new ones.
    while (step()) {
    }
    sqlite3_reset(m_stmt);
}

void EngineStatement::reset()
{
    sqlite3_reset(m_stmt);
}

qint64 EngineStatement::integer(int column) const
{
    // Reads the current row; meaningful only after step() has returned true.
    return sqlite3_column_int64(m_stmt, column);
}

QString EngineStatement::text(int column) const
{
    // A Null column gives an empty string here; isNull() tells the two apart.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                             sqlite3_column_bytes(m_stmt, column));
}

bool EngineStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// ---- AttachedSource

const QString AttachedSource::kSchema = QStringLiteral("ty3source");

AttachedSource::AttachedSource(sqlite3* db) : m_db(db)
{}

std::unique_ptr<AttachedSource> AttachedSource::attach(const QSqlDatabase& target,
                                                       const QString& sourceFile, const IdMap* map,
                                                       PasswordHashes* passwords)
{
    // Null when the target's driver gives no SQLite handle; nothing is changed in that case.
    sqlite3* db = sqliteHandle(target);
    const QFileInfo info(sourceFile);
    // ATTACH cannot happen inside a transaction; and only a URI file name can say read-only.
    if (!db || sourceFile.isEmpty() || !info.isFile() || !sqlite3_get_autocommit(db) ||
        !sqlite3_compileoption_used("USE_URI"))
        return nullptr;
    // For /data/old copy.db this gives file:/data/old%20copy.db?mode=ro; '/' is left as it is, and
    // a '?' or '#' in a name is escaped so it cannot end the path.
    const QByteArray uri = QByteArrayLiteral("file:") +
                           QFile::encodeName(info.absoluteFilePath()).toPercentEncoding("/") +
                           QByteArrayLiteral("?mode=ro");
    try {
        // The URI is bound; only the fixed schema name is part of the statement text.
        EngineStatement attach(db, QStringLiteral("ATTACH DATABASE ?1 AS ") + kSchema);
        attach.bind(1, QString::fromUtf8(uri));
        attach.run();
    } catch (const DatabaseError&) {
        return nullptr;
    }
    // Made right after ATTACH, so every later null return destroys it, and its destructor detaches
    // the file again.
    std::unique_ptr<AttachedSource> self(new AttachedSource(db));
    const QByteArray schema = kSchema.toUtf8();
    const char* attachedFile = sqlite3_db_filename(db, schema.constData());
    // The attached schema must be read-only, and its file must be the one asked for, as sameFile()
    // judges.
    if (sqlite3_db_readonly(db, schema.constData()) != 1 || !attachedFile ||
        !sameFile(QString::fromUtf8(attachedFile), sourceFile))
        return nullptr;
    try {
        // Opened at the first read: a file the engine cannot read is found out here.
        EngineStatement probe(
            db, QStringLiteral("SELECT COUNT(*) FROM %1.sqlite_master").arg(quoted(kSchema)));
        probe.run();

        // The copy's rows and indexes fit in memory far longer; restored after the run.
        EngineStatement cache(db, QStringLiteral("PRAGMA main.cache_size"));
        EngineStatement page(db, QStringLiteral("PRAGMA main.page_size"));
        if (cache.step() && page.step()) {
            const qint64 now = cache.integer(0);
            // A negative cache_size is in KiB and a positive one in pages: 2000 pages of 4096
            // bytes give 8000 KiB, while -2000 gives 2000.
            const qint64 kib = now < 0 ? -now : now * page.integer(0) / 1024;
            // Only raised, never lowered; m_cacheBefore is set only here, so the destructor
            // restores a size only when it changed one.
            if (kib < kCacheKiB) {
                self->m_cacheBefore = QString::number(now);
                // The read is finished before the setting is changed.
                cache.reset();
                EngineStatement(db, QStringLiteral("PRAGMA main.cache_size = -%1").arg(kCacheKiB))
                    .run();
            }
        }
    } catch (const DatabaseError&) {
        return nullptr;
    }
    // Only for this connection's own statements (not for triggers or views of either file).
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    // The user data is void*, hence the const_cast; idFunction only reads the map. Neither the map
    // nor the passwords are owned, so both must outlive this object.
    if (sqlite3_create_function_v2(db, kIdFunction, 1, flags, const_cast<IdMap*>(map), idFunction,
                                   nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(db, kMoneyFunction, 1, flags, nullptr, moneyFunction, nullptr,
                                   nullptr, nullptr) != SQLITE_OK ||
        // A new salt each time: not deterministic.
        sqlite3_create_function_v2(db, kPasswordFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   passwords, passwordFunction, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        return nullptr;
    // Calls progress() with this object every kPollSteps engine steps; the destructor removes it
    // first.
    sqlite3_progress_handler(db, kPollSteps, &AttachedSource::progress, self.get());
    return self;
}

AttachedSource::~AttachedSource()
{
    // Undone in turn: the handler, the functions (a null callback removes one), the cache size
    // when it was raised, then the attachment.
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    for (const char* name : {kIdFunction, kMoneyFunction, kPasswordFunction})
        sqlite3_create_function_v2(m_db, name, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
    if (!m_cacheBefore.isEmpty())
        execQuietly(m_db, "PRAGMA main.cache_size = " + m_cacheBefore.toLatin1());
    execQuietly(m_db, "DETACH DATABASE " + kSchema.toLatin1());
}

int AttachedSource::progress(void* self)
{
    auto* me = static_cast<AttachedSource*>(self);
    // Outside run(), or with no poll set, the statement always goes on.
    if (!me->m_interruptible || !me->m_poll)
        return 0;
    try {
        // A nonzero return makes the engine stop the statement with an interrupt error, which
        // run() turns into UserCancelled.
        if (me->m_poll()) {
            me->m_interrupted = true;
            return 1;
        }
    } catch (...) {
        // Nothing may be thrown through the engine: the statement stops instead.
        me->m_interrupted = true;
        return 1;
    }
    return 0;
}

void AttachedSource::run(EngineStatement& statement)
{
    // Reset on each call, so an earlier cancellation cannot mark this run.
    m_interrupted = false;
    m_interruptible = true;
    try {
        statement.run();
    } catch (const DatabaseError&) {
        // Cleared on both paths, so only statements run through here can be cancelled.
        m_interruptible = false;
        if (m_interrupted)
            throw UserCancelled();
        // Failures the poll did not cause go on as they are.
        throw;
    }
    m_interruptible = false;
}

bool AttachedSource::sameDefinition(const QString& table)
{
    // The stored CREATE TABLE texts must match exactly, so a difference only in spacing or case
    // counts as different; a table missing from either side gives false.
    const QString text = QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND "
                                        "name = ?1 COLLATE NOCASE");
    EngineStatement source(m_db, text.arg(quoted(kSchema)));
    EngineStatement target(m_db, text.arg(QStringLiteral("main")));
    source.bind(1, table);
    target.bind(1, table);
    if (!source.step() || !target.step() || source.isNull(0))
        return false;
    return source.text(0) == target.text(0);
}

bool AttachedSource::hasTriggers(const QString& table)
{
    EngineStatement q(m_db, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = "
                                           "'trigger' AND tbl_name = ?1 COLLATE NOCASE"));
    q.bind(1, table);
    if (q.step())
        return true;
    // A temporary trigger may fire on a table of the file as well; the temporary schema is
    // looked at only where there is one (reading it would make one).
    EngineStatement temp(m_db, QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = "
                                              "'temp'"));
    // No temp schema listed means there can be no temporary trigger.
    if (!temp.step())
        return false;
    EngineStatement inTemp(m_db, QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = "
                                                "'trigger' AND tbl_name = ?1 COLLATE NOCASE"));
    inTemp.bind(1, table);
    return inTemp.step();
}

bool AttachedSource::targetEmpty(const QString& table)
{
    EngineStatement q(m_db,
                      QStringLiteral("SELECT EXISTS (SELECT 1 FROM main.%1)").arg(quoted(table)));
    // True only when EXISTS gives 0, that is, when the target table has no row.
    return q.step() && q.integer(0) == 0;
}

// ---- IndexesSetAside

IndexesSetAside::IndexesSetAside(AttachedSource& engine, const QString& table) : m_engine(engine)
{
    sqlite3* db = engine.handle();
    {
        // Indexes with no SQL are the ones the engine makes for UNIQUE and PRIMARY KEY, and they
        // stay; rowid order lets restore() remake the others in their original order.
        EngineStatement list(db, QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE "
                                                "type = 'index' AND tbl_name = ?1 COLLATE NOCASE "
                                                "AND sql IS NOT NULL ORDER BY rowid"));
        list.bind(1, table);
        while (list.step()) {
            // A unique index keeps refusing its rows as they come.
            const QString sql = list.text(1);
            if (sql.startsWith(QLatin1String("CREATE INDEX "), Qt::CaseInsensitive))
                m_kept.push_back({list.text(0), sql, {}});
        }
    }
    if (m_kept.empty())
        return;
    // sqlite_stat1 exists only once ANALYZE has run.
    const bool hasStats =
        EngineStatement(db, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = "
                                           "'table' AND name = 'sqlite_stat1'"))
            .step();
    for (Kept& k : m_kept) {
        if (hasStats) {
            // Dropping an index drops its statistics.
            EngineStatement stats(db, QStringLiteral("SELECT tbl, stat FROM main.sqlite_stat1 "
                                                     "WHERE idx = ?1 ORDER BY rowid"));
            stats.bind(1, k.name);
            while (stats.step())
                k.stats.emplace_back(stats.text(0), stats.text(1));
        }
        // Each index is dropped only after its statistics were copied.
        EngineStatement(db, QStringLiteral("DROP INDEX main.") + quoted(k.name)).run();
    }
}

void IndexesSetAside::restore()
{
    sqlite3* db = m_engine.handle();
    for (const Kept& k : m_kept) {
        // The statement the file holds, as it stands, so that its schema reads as before.
        EngineStatement make(db, k.sql);
        // Run through the engine's run(), so remaking a large index can be cancelled.
        m_engine.run(make);
        for (const auto& [tbl, stat] : k.stats) {
            // Each saved row goes back with its table and the index's name.
            EngineStatement put(db, QStringLiteral("INSERT INTO main.sqlite_stat1 (tbl, idx, "
                                                   "stat) VALUES (?1, ?2, ?3)"));
            put.bind(1, tbl);
            put.bind(2, k.name);
            put.bind(3, stat);
            put.run();
        }
    }
    // Emptied so that a second restore() does nothing.
    m_kept.clear();
}

// ---- ChecksTrusted

ChecksTrusted::ChecksTrusted(sqlite3* db) : m_db(db)
{
    {
        EngineStatement now(db, QStringLiteral("PRAGMA ignore_check_constraints"));
        // The earlier setting, which the destructor puts back.
        m_before = now.step() && now.integer(0) != 0;
    }
    EngineStatement(db, QStringLiteral("PRAGMA ignore_check_constraints = ON")).run();
}

ChecksTrusted::~ChecksTrusted()
{
    // Restores the setting found at construction, whatever it was.
    execQuietly(m_db, m_before ? "PRAGMA ignore_check_constraints = ON"
                               : "PRAGMA ignore_check_constraints = OFF");
}

} // namespace ty3::transfer
