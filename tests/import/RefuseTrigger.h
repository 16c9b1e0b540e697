#pragma once

#include "api/Dialect.h"
#include "platform/data/Sql.h"

#include <QSqlDatabase>

namespace ty3test {

/// A trigger that makes the database refuse every machine described "boom", with the message
/// "boom refused": a row refusal that only the engine finds, on either engine.
inline void refuseBoomMachines(const QSqlDatabase& db)
{
    if (ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Sqlite) {
        ty3::sql::exec(db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Machines WHEN "
                                          "NEW.Description='boom' BEGIN SELECT RAISE(ABORT, 'boom "
                                          "refused'); END"));
        return;
    }
    ty3::sql::exec(db, QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF "
                                      "NEW.description='boom' THEN RAISE EXCEPTION 'boom refused'; "
                                      "END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    ty3::sql::exec(db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON machines FOR EACH "
                                      "ROW EXECUTE FUNCTION refuse()"));
}

} // namespace ty3test
