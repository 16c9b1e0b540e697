#pragma once

#include "api/Schema.h"

#include <QList>
#include <QSqlDatabase>

/// Refuses a database that is not a Tessaly database: one without the tables, and their columns,
/// that every Tessaly database has had since its oldest format (an empty file, another program's
/// database even with a table named Items). Throws ty3::DatabaseError naming the database and
/// what it lacks. Only reads.
void TY3_CheckTessalyDatabase(const QSqlDatabase& AConnection);

/// Brings a database of an older format up to the current one, after asking the user. True when
/// the database is (now) current; false when the user declined or a step failed (the failure has
/// been shown and that step undone). Asks nothing and changes nothing on a current database.
/// Throws ty3::DatabaseError when the database cannot be examined (it is no Tessaly database).
bool EnsureLatestDataFormat(const QSqlDatabase& AConnection);

/// Creates the indexes of the schema that a current database lacks (one made before they were
/// declared), all in one transaction: an index changes no data and no format, only how fast the
/// database answers. Returns the names of those made. Only for a database that is known to be a
/// current Tessaly database. Throws ty3::DatabaseError, leaving the database as it was.
QStringList TY3_CreateMissingIndexes(const QSqlDatabase& AConnection);

/// Notes the server's date order in DBSQLDateType. Throws ty3::DatabaseError when the server
/// does not tell it, leaving DBSQLDateType at dtUnknown.
void CheckSQLDateFormat(const QSqlDatabase& AConnection);

/// The upgrade steps, in the order they run. Each runs in one transaction: it adds what of its own
/// is missing, checks every table, column and view it is meant to leave, and commits only then.
/// A failure is rolled back and shown; they never throw. True when the step is complete.
bool AlterDB_30f(const QSqlDatabase& AConnection);
bool AlterDB_30i(const QSqlDatabase& AConnection);
bool AlterDB_Monitor(const QSqlDatabase& AConnection);
bool AlterDB_Types(const QSqlDatabase& AConnection);
/// Widens MiscUses.Description so that an individual's whole name fits a loan.
bool AlterDB_Loanees(const QSqlDatabase& AConnection);

/// The steps that the database still lacks, in the order they run. Throws ty3::DatabaseError
/// when the database cannot be examined.
QList<ty3::schema::Step> TY3_MissingFormatSteps(const QSqlDatabase& AConnection);
