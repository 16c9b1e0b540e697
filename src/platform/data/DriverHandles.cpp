#include "platform/data/DriverHandles.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <initializer_list>

namespace ty3 {

namespace {

// The driver hands its handle over as a QVariant whose type is named after the handle's type
// (libpq's PGconn is registered under either of its names).
void* driverHandle(const QSqlDatabase& db, std::initializer_list<const char*> typeNames)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid())
        return nullptr;
    for (const char* name : typeNames) {
        if (qstrcmp(v.typeName(), name) == 0)
            return *static_cast<void* const*>(v.constData());
    }
    return nullptr;
}

} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    return static_cast<sqlite3*>(driverHandle(db, {"sqlite3*"}));
}

pg_conn* postgresHandle(const QSqlDatabase& db)
{
    return static_cast<pg_conn*>(driverHandle(db, {"PGconn*", "pg_conn*"}));
}

} // namespace ty3
