/*
 * Checks that a connected database has the core tables and columns, works out which upgrade steps
 * its structure still lacks, and applies them one at a time. Detection compares the declared
 * schema in ty3::schema (tables, added columns, text widths, views) with what the engine reports.
 * Each step runs in its own transaction through runStep: applyStep widens text columns, adds
 * columns, creates new tables with their seed rows, rebuilds the views if it dropped them, then
 * checkStep verifies the result before the commit. The file also creates declared indexes the
 * database lacks and reads the server's date order into DBSQLDateType.
 */
#include "api/Check_DB.h"

#include "api/Connection.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/ui/Prompter.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <climits>

using ty3::schema::Column;
using ty3::schema::Step;
using ty3::schema::Table;

namespace {

// The order in which missing steps are found and applied; Core is not listed because
// TY3_CheckTessalyDatabase checks the core tables instead of upgrading them.
const Step kSteps[] = {Step::V30f, Step::V30i, Step::Monitor, Step::Types, Step::Loanees};

// The step's name as shown in the failure message of runStep; Core falls through to "core".
QString stepLabel(Step step)
{
    switch (step) {
    case Step::V30f:
        return QStringLiteral("3.0f");
    case Step::V30i:
        return QStringLiteral("3.0i");
    case Step::Monitor:
        return QStringLiteral("monitor");
    case Step::Types:
        return QStringLiteral("types");
    case Step::Loanees:
        return QStringLiteral("loanee names");
    case Step::Core:
        break;
    }
    return QStringLiteral("core");
}

QString quoted(const QSqlDatabase& db, const QString& name)
{
    return ty3::Dialect::forDatabase(db).quoteIdentifier(name);
}

// Case-insensitive because an engine may report a name in another case than the schema declares
// it.
bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// The user tables of the database; system tables aside.
QStringList tableNames(const QSqlDatabase& db)
{
    // Throwing here keeps a closed connection from passing for an empty database, which
    // TY3_CheckTessalyDatabase would reject as not ours.
    if (!db.isOpen())
        throw ty3::sql::notOpen(db);
    return db.tables(QSql::Tables);
}

// The column names of a table or view, as the engine reports them.
QStringList columnNames(const QSqlDatabase& db, const QString& tableOrView)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The query returns no rows, but its record still carries every column name, for a view as
    // well as a table.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(quoted(db, tableOrView)))) {
        ty3::DatabaseError failure = ty3::sql::error(q.lastError());
        // The error is taken before finish() so the query is released before the throw.
        q.finish();
        throw failure;
    }
    const QSqlRecord r = q.record();
    q.finish();
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out.append(r.fieldName(i));
    return out;
}

// A column a step adds to a table that existed before it.
struct ColumnChange {
    const Table* table;
    const Column* column;
};

// Tables added in or after the step are skipped: their columns come with the CREATE TABLE of
// newTables, not with an ALTER.
QList<ColumnChange> columnChanges(Step step)
{
    QList<ColumnChange> out;
    for (const Table& t : ty3::schema::tables()) {
        if (t.addedIn >= step)
            continue;
        for (const Column& c : t.columns) {
            if (c.addedIn == step)
                out.append({&t, &c});
        }
    }
    return out;
}

// A text column of an older table that the step makes wider.
QList<ColumnChange> widenings(Step step)
{
    QList<ColumnChange> out;
    for (const Table& t : ty3::schema::tables()) {
        if (t.addedIn >= step)
            continue;
        for (const Column& c : t.columns) {
            if (c.widenedIn == step)
                out.append({&t, &c});
        }
    }
    return out;
}

// A check that holds a text column to a width, as the engine keeps it.
struct WidthCheck {
    QString name; // the constraint's name on PostgreSQL; empty on SQLite
    int width = 0;
};

// The width checks of a column: `length(col) <= n` in the table's definition (SQLite) or in its
// check constraints (PostgreSQL, which writes them back as `length((col)::text) <= n`).
QList<WidthCheck> widthChecks(const QSqlDatabase& db, const QString& table, const QString& column)
{
    // Matches `length(col) <= n`, `length("col") <= n` and `length((col)::text) <= n` and captures
    // n; for example "CHECK (length((name)::text) <= 40)" for the column name gives a width of 40.
    const QRegularExpression rx(
        QStringLiteral("length\\s*\\(\\s*\\(?\\s*\"?%1\"?\\s*\\)?\\s*(?:::\\s*\\w+)?\\s*\\)"
                       "\\s*<=\\s*(\\d+)")
            .arg(QRegularExpression::escape(column)),
        QRegularExpression::CaseInsensitiveOption);
    QList<WidthCheck> out;
    // Every match is kept, so a column held by several checks yields several entries.
    const auto scan = [&](const QString& name, const QString& definition) {
        for (auto it = rx.globalMatch(definition); it.hasNext();)
            out.append({name, it.next().captured(1).toInt()});
    };
    // SQLite: the whole CREATE TABLE text is scanned, found by name case-insensitively.
    // PostgreSQL: every check constraint of the table in the current schema, looked up under the
    // engine's stored form of the name.
    if (ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Sqlite) {
        scan({}, ty3::sql::scalar(db,
                                  QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' "
                                                 "AND name=? COLLATE NOCASE"),
                                  {table})
                     .toString());
    } else {
        for (const QSqlRecord& r : ty3::sql::rows(
                 db,
                 QStringLiteral(
                     "SELECT c.conname, pg_get_constraintdef(c.oid) FROM pg_constraint c "
                     "JOIN pg_class t ON t.oid = c.conrelid WHERE c.contype = 'c' AND "
                     "t.relname = ? AND t.relnamespace = current_schema()::regnamespace"),
                 {ty3::Dialect::forDatabase(db).storedName(table)}))
            scan(r.value(0).toString(), r.value(1).toString());
    }
    return out;
}

// The width the database holds a text column to; INT_MAX when it holds it to none.
int enforcedWidth(const QSqlDatabase& db, const QString& table, const QString& column)
{
    // All checks must hold, so the smallest wins: checks of 30 and 50 give 30. With none, INT_MAX
    // is never narrower than a declared width.
    int width = INT_MAX;
    for (const WidthCheck& c : widthChecks(db, table, column))
        width = qMin(width, c.width);
    return width;
}

QList<const Table*> newTables(Step step)
{
    QList<const Table*> out;
    for (const Table& t : ty3::schema::tables()) {
        if (t.addedIn == step)
            out.append(&t);
    }
    return out;
}

// A step counts as missing as soon as one of its tables, added columns or widths is absent. These
// are the same tests applyStep uses to skip work, so a step that is partly present is run again
// and only its absent pieces are made.
bool stepMissing(const QSqlDatabase& db, Step step, const QStringList& tables)
{
    for (const Table* t : newTables(step)) {
        if (!containsName(tables, t->name))
            return true;
    }
    for (const ColumnChange& change : columnChanges(step)) {
        if (!containsName(columnNames(db, change.table->name), change.column->name))
            return true;
    }
    for (const ColumnChange& change : widenings(step)) {
        // Only a width narrower than declared counts; a wider or unlimited column passes.
        if (enforcedWidth(db, change.table->name, change.column->name) < change.column->width)
            return true;
    }
    return false;
}

[[noreturn]] void missingObject(const QString& what)
{
    throw ty3::DatabaseError(
        QStringLiteral("After the upgrade step %1 is still missing.").arg(what));
}

// Only the views' column names are compared, not their definitions.
void checkViews(const QSqlDatabase& db)
{
    for (const ty3::schema::View& v : ty3::schema::views()) {
        const QStringList have = columnNames(db, v.name);
        for (const QString& c : v.columnNames()) {
            if (!containsName(have, c))
                missingObject(QStringLiteral("the column %1 of the view %2").arg(c, v.name));
        }
    }
}

// Every table, column and view the step is meant to leave, with the rows new tables start with.
void checkStep(const QSqlDatabase& db, Step step, bool viewsRebuilt)
{
    const QStringList tables = tableNames(db);
    for (const Table* t : newTables(step)) {
        if (!containsName(tables, t->name))
            missingObject(QStringLiteral("the table %1").arg(t->name));
        const QStringList have = columnNames(db, t->name);
        for (const Column& c : t->columns) {
            if (!containsName(have, c.name))
                missingObject(QStringLiteral("the column %1 of %2").arg(c.name, t->name));
        }
        const qlonglong rows =
            ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(quoted(db, t->name)))
                .toLongLong();
        // Fewer rows than the seed rows fails; more pass, so rows added since the step do not.
        if (rows < t->seed.rows.size())
            missingObject(QStringLiteral("a row of the table %1").arg(t->name));
    }
    for (const ColumnChange& change : columnChanges(step)) {
        const QStringList have = columnNames(db, change.table->name);
        if (!containsName(have, change.column->name)) {
            missingObject(
                QStringLiteral("the column %1 of %2").arg(change.column->name, change.table->name));
        }
        // The replaced column still being there means the copy and drop in applyStep did not
        // happen.
        if (!change.column->replaces.isEmpty() && containsName(have, change.column->replaces)) {
            throw ty3::DatabaseError(QStringLiteral("After the upgrade step the column %1 of %2 "
                                                    "is still there.")
                                         .arg(change.column->replaces, change.table->name));
        }
    }
    for (const ColumnChange& change : widenings(step)) {
        if (enforcedWidth(db, change.table->name, change.column->name) < change.column->width) {
            missingObject(QStringLiteral("the width %1 of the column %2 of %3")
                              .arg(change.column->width)
                              .arg(change.column->name, change.table->name));
        }
    }
    // Views are checked only when applyStep dropped and made them again.
    if (viewsRebuilt)
        checkViews(db);
}

void dropViews(const QSqlDatabase& db, ty3::Engine engine)
{
    for (const ty3::schema::View& v : ty3::schema::views())
        ty3::sql::exec(db, ty3::schema::dropViewStatement(engine, v));
}

// SQLite cannot change a column's check: the table is made again as the step has it, its rows
// (keys included) copied over, and its autonumber kept from giving an ID out twice.
void rebuildSqliteTable(const QSqlDatabase& db, const Table& table, Step step)
{
    const QString name = quoted(db, table.name);
    // The autonumber is read before the old table is dropped, because dropping a table takes its
    // row out of sqlite_sequence.
    const QVariant sequence = ty3::sql::scalar(
        db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=? COLLATE NOCASE"),
        {table.name});
    // A copy of the declaration under a temporary name, created as the step defines it, so it
    // carries the new width checks.
    Table rebuilt = table;
    rebuilt.name = QStringLiteral("ty3_rebuilt_") + table.name;
    ty3::sql::exec(db, ty3::schema::createTableStatement(ty3::Engine::Sqlite, rebuilt, step));
    QStringList columns;
    // The same list of the step's columns is inserted and selected, so keys keep their values.
    for (const QString& c : ty3::schema::columnNamesIn(table, step))
        columns.append(quoted(db, c));
    const QString list = columns.join(QStringLiteral(", "));
    ty3::sql::exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                           .arg(quoted(db, rebuilt.name), list, name));
    // Drop then rename: the rebuilt table takes the old name.
    ty3::sql::exec(db, QStringLiteral("DROP TABLE %1").arg(name));
    ty3::sql::exec(
        db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(db, rebuilt.name), name));
    // The indexes went with the dropped table and are made again on the rebuilt one.
    for (const QString& s : ty3::schema::createIndexStatements(ty3::Engine::Sqlite, table, step))
        ty3::sql::exec(db, s);
    // Only when the table had an autonumber. The sequence is set to the larger of the old value
    // and the highest key present, so an ID once given out, even of a deleted row, is not given
    // again: old 120 and highest key 97 give 120. The rows of both names are deleted first so only
    // one stays.
    if (sequence.isValid() && !sequence.isNull()) {
        ty3::sql::exec(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name IN (?, ?)"),
                       {table.name, rebuilt.name});
        ty3::sql::exec(db,
                       QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, "
                                      "max(?, COALESCE((SELECT max(%1) FROM %2), 0)))")
                           .arg(quoted(db, table.keyColumn()), name),
                       {table.name, sequence});
    }
}

// Gives a text column its width on PostgreSQL: the old checks go, the new one comes.
void widenPostgresColumn(const QSqlDatabase& db, const Table& table, const Column& column)
{
    const QString name = quoted(db, table.name);
    // Every width check found for the column goes, then a single one with the declared width is
    // added.
    for (const WidthCheck& c : widthChecks(db, table.name, column.name)) {
        ty3::sql::exec(db, QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2")
                               .arg(name, ty3::Dialect::forDatabase(db).quoteIdentifier(c.name)));
    }
    ty3::sql::exec(db, QStringLiteral("ALTER TABLE %1 ADD CHECK (length(%2) <= %3)")
                           .arg(name, quoted(db, column.name))
                           .arg(column.width));
}

// Widening, then added columns, then new tables, then views, then verification. Each part skips
// what already exists, so a step that was partly applied does only what is left.
void applyStep(const QSqlDatabase& db, Step step)
{
    const ty3::Engine engine = ty3::Dialect::forDatabase(db).engine();

    // Columns that take the place of older ones: the views read the old column and would keep
    // the table from changing, so they are made again afterwards.
    bool viewsRebuilt = false;
    QList<const Table*> rebuilt;
    for (const ColumnChange& change : widenings(step)) {
        // Already at least as wide as declared: nothing to do for this column.
        if (enforcedWidth(db, change.table->name, change.column->name) >= change.column->width)
            continue;
        if (engine == ty3::Engine::Postgres) {
            widenPostgresColumn(db, *change.table, *change.column);
            continue;
        }
        // A rebuild makes the whole table as the step has it, so a later widening of the same
        // table needs no second one.
        if (rebuilt.contains(change.table))
            continue;
        // The views are dropped once, before the first rebuild, and made again at the end.
        if (!viewsRebuilt) {
            dropViews(db, engine);
            viewsRebuilt = true;
        }
        rebuildSqliteTable(db, *change.table, step);
        rebuilt.append(change.table);
    }
    for (const ColumnChange& change : columnChanges(step)) {
        const QString table = quoted(db, change.table->name);
        const QStringList have = columnNames(db, change.table->name);
        // The column is already there: neither added nor filled again.
        if (containsName(have, change.column->name))
            continue;
        // Copying happens only while the old column still exists; if it is gone the new column is
        // added empty.
        const bool replacing =
            !change.column->replaces.isEmpty() && containsName(have, change.column->replaces);
        if (replacing && !viewsRebuilt) {
            dropViews(db, engine);
            viewsRebuilt = true;
        }
        ty3::sql::exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                               .arg(table, ty3::schema::columnDefinition(engine, *change.column)));
        if (replacing) {
            const QString from = quoted(db, change.column->replaces);
            // Every row's value is copied before the old column is dropped.
            ty3::sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = %3")
                                   .arg(table, quoted(db, change.column->name), from));
            ty3::sql::exec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, from));
        }
    }

    // The table list is read after the alters, and a new table that already exists is skipped with
    // its seed rows.
    const QStringList tables = tableNames(db);
    for (const Table* t : newTables(step)) {
        if (containsName(tables, t->name))
            continue;
        ty3::sql::exec(db, ty3::schema::createTableStatement(engine, *t));
        for (const QString& s : ty3::schema::createIndexStatements(engine, *t))
            ty3::sql::exec(db, s);
        ty3::schema::insertSeedRows(db, *t);
    }

    if (viewsRebuilt) {
        for (const ty3::schema::View& v : ty3::schema::views())
            ty3::sql::exec(db, ty3::schema::createViewStatement(engine, v));
    }
    // Verification runs inside the step's transaction, so anything still missing throws and
    // runStep keeps none of the step.
    checkStep(db, step, viewsRebuilt);
}

// True only after the commit. Any ty3::Error or std::exception becomes false, with a critical
// message telling the user the step's changes were undone; other exceptions pass through.
bool runStep(const QSqlDatabase& AConnection, Step step)
{
    QString failure;
    try {
        ty3::Transaction tx(AConnection);
        applyStep(AConnection, step);
        tx.commit();
        return true;
    } catch (const ty3::Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // The transaction is over before the user is told: nothing stays locked while the box waits.
    ty3::prompter().message(
        QStringLiteral("The database could not be upgraded: the upgrade step %1 failed.\n%2\n\n"
                       "The changes of this step have been undone; the database is as it was "
                       "before it.")
            .arg(stepLabel(step), failure),
        {}, ty3::Prompter::Icon::Critical);
    return false;
}

QString upgradeQuestion()
{
    // The wording depends on which program is running; both ask leave to change the structure.
    if (TY3_CurrentProgram() == TY3_Program::Brimfeed) {
        return QStringLiteral(
            "Tessaly Importer3.0i Beta needs to modify the structure of your Tessaly 3.0 "
            "database. Please note that your 3.0 clients (3.0 through 3.0h) will not work "
            "properly with the 3.0i Beta database format and will have to be updated.");
    }
    return TY3_ProgramMessageName() +
           QStringLiteral("3.0i needs to modify the structure of your Tessaly 3.0 database. "
                          "Please note that your 3.0 clients (3.0 through 3.0h) will not work "
                          "properly with the 3.0i database format and will have to be updated.");
}

// The database as the user knows it: a file, or a database on a server.
QString databaseLabel(const QSqlDatabase& db)
{
    // Names the file for SQLite; for a server an empty host name is shown as localhost.
    if (ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Sqlite)
        return QStringLiteral("The file \"%1\"").arg(db.databaseName());
    return QStringLiteral("The database \"%1\" on the server \"%2\"")
        .arg(db.databaseName(),
             db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName());
}

[[noreturn]] void notOurs(const QSqlDatabase& db, const QString& why)
{
    throw ty3::DatabaseError(
        QStringLiteral("%1 is not a Tessaly database: %2").arg(databaseLabel(db), why));
}

} // namespace

// Throws when the database has no user tables, lacks a core table, or a core table lacks a core
// column. Columns are looked at only once every core table is present; columns and tables of later
// steps are not checked here.
void TY3_CheckTessalyDatabase(const QSqlDatabase& AConnection)
{
    const QStringList tables = tableNames(AConnection);
    if (tables.isEmpty())
        notOurs(AConnection, QStringLiteral("it is empty."));
    QStringList missing;
    for (const Table& t : ty3::schema::tables()) {
        if (t.addedIn == Step::Core && !containsName(tables, t.name))
            missing.append(t.name);
    }
    if (!missing.isEmpty()) {
        // One name, up to three names, or the first three and a count: five missing tables give
        // "the tables A, B, C and 2 more".
        const QString which =
            missing.size() == 1 ? QStringLiteral("the table %1").arg(missing.first())
            : missing.size() <= 3
                ? QStringLiteral("the tables %1").arg(missing.join(QStringLiteral(", ")))
                : QStringLiteral("the tables %1 and %2 more")
                      .arg(missing.mid(0, 3).join(QStringLiteral(", ")))
                      .arg(missing.size() - 3);
        notOurs(AConnection, QStringLiteral("it lacks %1 of Tessaly. It may belong to another "
                                            "program.")
                                 .arg(which));
    }
    for (const Table& t : ty3::schema::tables()) {
        if (t.addedIn != Step::Core)
            continue;
        const QStringList have = columnNames(AConnection, t.name);
        for (const Column& c : t.columns) {
            if (c.addedIn == Step::Core && !containsName(have, c.name)) {
                notOurs(AConnection, QStringLiteral("its table %1 has no column %2. It may belong "
                                                    "to another program.")
                                         .arg(t.name, c.name));
            }
        }
    }
}

// The steps still missing, in the order of kSteps.
QList<Step> TY3_MissingFormatSteps(const QSqlDatabase& AConnection)
{
    const QStringList tables = tableNames(AConnection);
    QList<Step> out;
    for (const Step step : kSteps) {
        if (stepMissing(AConnection, step, tables))
            out.append(step);
    }
    return out;
}

// True when nothing is missing or every missing step ran; false when the user cancels or a step
// fails. Steps after a failed one are not run, and those before it stay committed.
bool EnsureLatestDataFormat(const QSqlDatabase& AConnection)
{
    const QList<Step> missing = TY3_MissingFormatSteps(AConnection);
    if (missing.isEmpty())
        return true;
    if (ty3::prompter().question(upgradeQuestion(), QStringLiteral("Database needs upgrading"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                                 ty3::Prompter::Icon::Warning) != QMessageBox::Ok) {
        return false;
    }
    for (const Step step : missing) {
        if (!runStep(AConnection, step))
            return false;
    }
    return true;
}

bool AlterDB_30f(const QSqlDatabase& AConnection)
{
    return runStep(AConnection, Step::V30f);
}

bool AlterDB_30i(const QSqlDatabase& AConnection)
{
    return runStep(AConnection, Step::V30i);
}

bool AlterDB_Monitor(const QSqlDatabase& AConnection)
{
    return runStep(AConnection, Step::Monitor);
}

bool AlterDB_Types(const QSqlDatabase& AConnection)
{
    return runStep(AConnection, Step::Types);
}

bool AlterDB_Loanees(const QSqlDatabase& AConnection)
{
    return runStep(AConnection, Step::Loanees);
}

// Creates the declared indexes whose names the database does not list and returns their declared
// names. Nothing missing gives an empty list without a transaction; otherwise all are made in one
// transaction.
QStringList TY3_CreateMissingIndexes(const QSqlDatabase& AConnection)
{
    const ty3::Dialect& dialect = ty3::Dialect::forDatabase(AConnection);
    const ty3::Engine engine = dialect.engine();
    QStringList have;
    const QString existing =
        engine == ty3::Engine::Postgres
            ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'");
    for (const QSqlRecord& r : ty3::sql::rows(AConnection, existing))
        have.append(r.value(0).toString());

    QStringList made;
    QStringList statements;
    for (const Table& t : ty3::schema::tables()) {
        // In the current format every declared index has its statement, in the same order.
        const QStringList create = ty3::schema::createIndexStatements(engine, t);
        // A mismatch would pair names with the wrong statements, so it throws before anything is
        // written.
        if (create.size() != t.indexes.size())
            throw ty3::DatabaseError(
                QStringLiteral("The indexes of the table %1 could not be written.").arg(t.name));
        for (qsizetype i = 0; i < t.indexes.size(); ++i) {
            const QString& name = t.indexes.at(i).name;
            // Compared under the engine's stored form of the name, as the catalogue lists it.
            if (!containsName(have, dialect.storedName(name))) {
                made.append(name);
                statements.append(create.at(i));
            }
        }
    }
    if (statements.isEmpty())
        return {};
    ty3::Transaction tx(AConnection);
    for (const QString& s : statements)
        ty3::sql::exec(AConnection, s);
    tx.commit();
    return made;
}

void CheckSQLDateFormat(const QSqlDatabase& AConnection)
{
    // Reset first, so any failure leaves the type unknown.
    DBSQLDateType = dtUnknown;
    // The server reads a date such as 01/02/2010 in the order its DateStyle names ("ISO, DMY").
    QString order;
    try {
        // The text after the first comma names the order: "ISO, DMY" gives "DMY" and dtEuropean. A
        // failing query leaves the order empty, which ends in the error below.
        order = ty3::sql::scalar(AConnection, QStringLiteral("SHOW DateStyle"))
                    .toString()
                    .section(QLatin1Char(','), 1)
                    .trimmed()
                    .toUpper();
    } catch (const ty3::DatabaseError&) {
        // Told below.
    }
    if (order == QLatin1String("MDY"))
        DBSQLDateType = dtAmerican;
    else if (order == QLatin1String("DMY"))
        DBSQLDateType = dtEuropean;
    else if (order == QLatin1String("YMD"))
        DBSQLDateType = dtAsian;
    else
        throw ty3::DatabaseError(
            QStringLiteral("Unable to determine date time format for this system - please "
                           "contact support at support@corvane.example."));
}
