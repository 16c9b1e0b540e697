#include "platform/data/ReadOnlyGuard.h"

#include "platform/data/DriverHandles.h"

#include <QHash>

#include <sqlite3.h>

#include <memory>

namespace ty3 {

namespace {

struct Guard {
    QList<QPair<QByteArray, QByteArray>> hidden; // lower-case table and column, UTF-8
    QString refusal;
    bool schemaChange = false;
};

QHash<sqlite3*, std::shared_ptr<Guard>>& guards()
{
    static QHash<sqlite3*, std::shared_ptr<Guard>> all;
    return all;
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
        if (a1 && a2) {
            for (const auto& [table, column] : std::as_const(guard->hidden)) {
                if (qstricmp(a1, table.constData()) == 0 && qstricmp(a2, column.constData()) == 0)
                    return SQLITE_IGNORE; // reads as Null
            }
        }
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // a2: the function. Loading code, or a tokenizer's address, is more than reading.
        if (!a2 || (qstricmp(a2, "load_extension") != 0 && qstricmp(a2, "fts3_tokenizer") != 0))
            return SQLITE_OK;
        break;
    default:
        break;
    }
    if (guard->refusal.isEmpty()) {
        guard->refusal = describe(action, a1, a2);
        guard->schemaChange =
            (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) &&
            isSchemaTable(a1);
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
    guards().insert(h, std::move(guard));
    arm(h);
}

bool SqliteReadGuard::arm(sqlite3* handle)
{
    const std::shared_ptr<Guard> g = guards().value(handle);
    if (!g)
        return false;
    // No code loaded, no file attached, no schema written even by a pragma that slipped past.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(handle, authorize, g.get());
    g->refusal.clear();
    g->schemaChange = false;
    return true;
}

void SqliteReadGuard::remove(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    if (!h || !guards().contains(h))
        return;
    sqlite3_set_authorizer(h, nullptr, nullptr);
    guards().remove(h);
}

QString SqliteReadGuard::refusal(sqlite3* handle, bool* schemaChange)
{
    const std::shared_ptr<Guard> g = guards().value(handle);
    if (schemaChange)
        *schemaChange = g && g->schemaChange;
    return g ? g->refusal : QString();
}

} // namespace ty3
