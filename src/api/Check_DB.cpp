#include "api/Check_DB.h"

#include "api/Connection.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/ui/Prompter.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using ty3::schema::Column;
using ty3::schema::Step;
using ty3::schema::Table;

namespace {

const Step kSteps[] = {Step::V30f, Step::V30i, Step::Monitor, Step::Types};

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
    case Step::Core:
        break;
    }
    return QStringLiteral("core");
}

QString quoted(const QSqlDatabase& db, const QString& name)
{
    return ty3::Dialect::forDatabase(db).quoteIdentifier(name);
}

bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// The user tables of the database; system tables aside.
QStringList tableNames(const QSqlDatabase& db)
{
    if (!db.isOpen())
        throw ty3::DatabaseError(QStringLiteral("The database connection is not open."));
    return db.tables(QSql::Tables);
}

// The column names of a table or view, as the engine reports them.
QStringList columnNames(const QSqlDatabase& db, const QString& tableOrView)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(quoted(db, tableOrView)))) {
        ty3::DatabaseError failure = ty3::sql::error(q.lastError());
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

QList<const Table*> newTables(Step step)
{
    QList<const Table*> out;
    for (const Table& t : ty3::schema::tables()) {
        if (t.addedIn == step)
            out.append(&t);
    }
    return out;
}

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
    return false;
}

[[noreturn]] void missingObject(const QString& what)
{
    throw ty3::DatabaseError(
        QStringLiteral("After the upgrade step %1 is still missing.").arg(what));
}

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
        if (rows < t->seed.rows.size())
            missingObject(QStringLiteral("a row of the table %1").arg(t->name));
    }
    for (const ColumnChange& change : columnChanges(step)) {
        const QStringList have = columnNames(db, change.table->name);
        if (!containsName(have, change.column->name)) {
            missingObject(
                QStringLiteral("the column %1 of %2").arg(change.column->name, change.table->name));
        }
        if (!change.column->replaces.isEmpty() && containsName(have, change.column->replaces)) {
            throw ty3::DatabaseError(QStringLiteral("After the upgrade step the column %1 of %2 "
                                                    "is still there.")
                                         .arg(change.column->replaces, change.table->name));
        }
    }
    if (viewsRebuilt)
        checkViews(db);
}

void applyStep(const QSqlDatabase& db, Step step)
{
    const ty3::Engine engine = ty3::Dialect::forDatabase(db).engine();

    // Columns that take the place of older ones: the views read the old column and would keep
    // the table from changing, so they are made again afterwards.
    bool viewsRebuilt = false;
    for (const ColumnChange& change : columnChanges(step)) {
        const QString table = quoted(db, change.table->name);
        const QStringList have = columnNames(db, change.table->name);
        if (containsName(have, change.column->name))
            continue;
        const bool replacing =
            !change.column->replaces.isEmpty() && containsName(have, change.column->replaces);
        if (replacing && !viewsRebuilt) {
            for (const ty3::schema::View& v : ty3::schema::views())
                ty3::sql::exec(db, ty3::schema::dropViewStatement(engine, v));
            viewsRebuilt = true;
        }
        ty3::sql::exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                               .arg(table, ty3::schema::columnDefinition(engine, *change.column)));
        if (replacing) {
            const QString from = quoted(db, change.column->replaces);
            ty3::sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = %3")
                                   .arg(table, quoted(db, change.column->name), from));
            ty3::sql::exec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, from));
        }
    }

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
    checkStep(db, step, viewsRebuilt);
}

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
    if (TY3_CurrentProgram() == TY3_Program::Brimfeed) {
        return QStringLiteral(
            "Tessaly Importer3.0i Beta needs to modify the structure of your Tessaly 3.0 "
            "databases. Please note that your 3.0 clients (3.0 through 3.0h) will not work "
            "properly with the 3.0i Beta database format and will have to be updated.");
    }
    return TY3_ProgramMessageName() +
           QStringLiteral("3.0i needs to modify the structure of your Tessaly 3.0 databases. "
                          "Please note that your 3.0 clients (3.0 through 3.0h) will not work "
                          "properly with the 3.0i database format and will have to be updated.");
}

// The database as the user knows it: a file, or a database on a server.
QString databaseLabel(const QSqlDatabase& db)
{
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

bool EnsureLatestDataFormat(const QSqlDatabase& AConnection)
{
    const QList<Step> missing = TY3_MissingFormatSteps(AConnection);
    if (missing.isEmpty())
        return true;
    if (ty3::prompter().question(upgradeQuestion(), QStringLiteral("Databases need upgrading"),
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
        if (create.size() != t.indexes.size())
            throw ty3::DatabaseError(
                QStringLiteral("The indexes of the table %1 could not be written.").arg(t.name));
        for (qsizetype i = 0; i < t.indexes.size(); ++i) {
            const QString& name = t.indexes.at(i).name;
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
    DBSQLDateType = dtUnknown;
    // The server reads a date such as 01/02/2010 in the order its DateStyle names ("ISO, DMY").
    QString order;
    try {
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
