#include "platform/data/ReadOnlyGuard.h"

#include "platform/data/DriverHandles.h"

#include <QHash>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace ty3 {

namespace {

struct Guard {
    QList<QPair<QByteArray, QByteArray>> hidden; // lower-case table and column, UTF-8
    QString refusal;
    // A change to the schema tables that compiling the statement asked for: declaring the
    // columns of one of the engine's own tables (a pragma's, dbstat, json_each) asks for one,
    // and the statement then still only reads. A statement that would change them is refused
    // as one that does not only read.
    QString schemaWrite;
    std::atomic<bool> running{false};
};

// Statements run on the helper thread of a wait; the guards are set up on the GUI thread.
std::mutex g_mutex;

QHash<sqlite3*, std::shared_ptr<Guard>>& guards()
{
    static QHash<sqlite3*, std::shared_ptr<Guard>> all;
    return all;
}

std::shared_ptr<Guard> guardOf(sqlite3* handle)
{
    const std::lock_guard lock(g_mutex);
    return guards().value(handle);
}

// The engine's own tables that would show the file's raw pages, and so the hidden columns.
bool readsRawPages(const char* table)
{
    return table && (qstricmp(table, "sqlite_dbpage") == 0 ||
                     qstricmp(table, "sqlite_dbdata") == 0 || qstricmp(table, "sqlite_dbptr") == 0);
}

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

bool isSchemaTable(const char* table)
{
    return table &&
           (qstricmp(table, "sqlite_master") == 0 || qstricmp(table, "sqlite_temp_master") == 0 ||
            qstricmp(table, "sqlite_schema") == 0 || qstricmp(table, "sqlite_temp_schema") == 0);
}

// What a refused action would have done, in a few words.
QString describe(int action, const char* a1, const char* a2)
{
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
        return QStringLiteral("CREATE INDEX %1").arg(text(a1));
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
        return QStringLiteral("CREATE TABLE %1").arg(text(a1));
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
        return QStringLiteral("CREATE TRIGGER %1").arg(text(a1));
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
        return QStringLiteral("CREATE VIEW %1").arg(text(a1));
    case SQLITE_CREATE_VTABLE:
        return QStringLiteral("CREATE VIRTUAL TABLE %1").arg(text(a1));
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
        return QStringLiteral("DROP INDEX %1").arg(text(a1));
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
        return QStringLiteral("DROP TABLE %1").arg(text(a1));
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_TEMP_TRIGGER:
        return QStringLiteral("DROP TRIGGER %1").arg(text(a1));
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
        return QStringLiteral("DROP VIEW %1").arg(text(a1));
    case SQLITE_DROP_VTABLE:
        return QStringLiteral("DROP VIRTUAL TABLE %1").arg(text(a1));
    case SQLITE_DELETE:
        return QStringLiteral("DELETE from %1").arg(text(a1));
    case SQLITE_INSERT:
        return QStringLiteral("INSERT into %1").arg(text(a1));
    case SQLITE_UPDATE:
        return QStringLiteral("UPDATE of %1").arg(text(a1));
    case SQLITE_PRAGMA:
        return QStringLiteral("PRAGMA %1").arg(text(a1));
    case SQLITE_TRANSACTION:
        return text(a1).toUpper(); // BEGIN, COMMIT, ROLLBACK
    case SQLITE_SAVEPOINT:
        return QStringLiteral("SAVEPOINT");
    case SQLITE_ATTACH:
        return QStringLiteral("ATTACH of the file \"%1\"").arg(text(a1));
    case SQLITE_DETACH:
        return QStringLiteral("DETACH");
    case SQLITE_ALTER_TABLE:
        return QStringLiteral("ALTER TABLE %1").arg(text(a2));
    case SQLITE_REINDEX:
        return QStringLiteral("REINDEX");
    case SQLITE_ANALYZE:
        return QStringLiteral("ANALYZE");
    case SQLITE_FUNCTION:
        return QStringLiteral("the function %1()").arg(text(a2));
    default:
        return QStringLiteral("a statement that does more than read");
    }
}

int authorize(void* user, int action, const char* a1, const char* a2, const char* /*database*/,
              const char* /*trigger or view*/)
{
    auto* guard = static_cast<Guard*>(user);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        // a1: the table, a2: the column; through a view too, which names the table it reads.
        if (readsRawPages(a1))
            break;
        if (a1 && a2) {
            for (const auto& [table, column] : std::as_const(guard->hidden)) {
                if (qstricmp(a1, table.constData()) == 0 && qstricmp(a2, column.constData()) == 0)
                    return SQLITE_IGNORE; // reads as Null
            }
        }
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (isSchemaTable(a1)) {
            if (guard->schemaWrite.isEmpty())
                guard->schemaWrite = describe(action, a1, a2);
            return SQLITE_OK;
        }
        break;
    case SQLITE_PRAGMA:
        // While the statement runs, a pragma is asked for only by a table-valued pragma function
        // it reads (pragma_table_info): those exist only for pragmas without side effects. A
        // PRAGMA statement is refused when it is compiled, before it runs.
        if (guard->running.load())
            return SQLITE_OK;
        break;
    case SQLITE_FUNCTION:
        // a2: the function. Loading code, or a tokenizer's address, is more than reading.
        if (!a2 || (qstricmp(a2, "load_extension") != 0 && qstricmp(a2, "fts3_tokenizer") != 0))
            return SQLITE_OK;
        break;
    default:
        break;
    }
    if (guard->refusal.isEmpty()) {
        guard->refusal =
            action == SQLITE_READ
                ? QStringLiteral("reading the raw pages of the database file (%1)").arg(text(a1))
                : describe(action, a1, a2);
    }
    return SQLITE_DENY;
}

} // namespace

void SqliteReadGuard::install(const QSqlDatabase& db, const QList<QPair<QString, QString>>& hidden)
{
    sqlite3* h = sqliteHandle(db);
    if (!h)
        return;
    auto guard = std::make_shared<Guard>();
    for (const auto& [table, column] : hidden)
        guard->hidden.append({table.toUtf8(), column.toUtf8()});
    {
        const std::lock_guard lock(g_mutex);
        guards().insert(h, std::move(guard));
    }
    arm(h);
}

bool SqliteReadGuard::arm(sqlite3* handle)
{
    const std::shared_ptr<Guard> g = guardOf(handle);
    if (!g)
        return false;
    // No code loaded, no file attached, no schema written even by a pragma that slipped past.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(handle, authorize, g.get());
    g->refusal.clear();
    g->schemaWrite.clear();
    g->running = false;
    return true;
}

void SqliteReadGuard::setRunning(sqlite3* handle, bool running)
{
    if (const std::shared_ptr<Guard> g = guardOf(handle))
        g->running = running;
}

void SqliteReadGuard::remove(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    if (!h || !guardOf(h))
        return;
    sqlite3_set_authorizer(h, nullptr, nullptr);
    const std::lock_guard lock(g_mutex);
    guards().remove(h);
}

QString SqliteReadGuard::refusal(sqlite3* handle, bool* schemaChange)
{
    const std::shared_ptr<Guard> g = guardOf(handle);
    const bool onlySchema = g && g->refusal.isEmpty() && !g->schemaWrite.isEmpty();
    if (schemaChange)
        *schemaChange = onlySchema;
    if (!g)
        return {};
    return onlySchema ? g->schemaWrite : g->refusal;
}

} // namespace ty3
