/*
 * Checks the ty3::schema declaration against an independent listing of tables, views and columns
 * kept in this file. It then checks that databases built from that declaration on SQLite and
 * PostgreSQL match both the declaration and the listing. The listing helpers split space-separated
 * column strings into lists. The engine helpers read names, types, nullability, keys and identity
 * back from each engine's own catalog. insertRow fills the not-null columns a test leaves out, so
 * each constraint check touches one column at a time. The database tests share the single
 * connection name kConn, which cleanup passes to ty3::closeConnection after each test, and the
 * ty3initdb tool runs as a child process.
 */
#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>

#include <stdexcept>

using ty3::Engine;
namespace schema = ty3::schema;

namespace {

// ---- The schema as the tables of the system list it, written out independently --------------

enum class Key { None, Record, Auto }; // Record: "ID" given by the caller; Auto: the first column

// One entry of the independent listing: the table or view name, how its key is made, and its
// column names in stored order as one space-separated string that words() splits.
struct Listing {
    const char* name;
    Key key;
    const char* columns;
};

// The six leading columns of each record table and of each view. The trailing space lets the next
// string literal be pasted directly after the macro and still give separate words.
#define HEADER "ID Archive ArchiveDate System Template Description "
// Asset columns shared by Machines, Parts and their detail views. It has no trailing space, so
// every use puts it last in a column string.
#define ASSET                                                                                      \
    "Make Model ModelNumber SerialNumber BarcodeNumber DateAcquired PurchasePrice DateSold "       \
    "SalePrice DepreciationMethod DepreciationRate WarrantyExpires WarrantyDetails Notes"

// Every table a new database must hold, with columns in stored order. declarationLookups compares
// names and order exactly against the declaration, while the engine tests compare them ignoring
// case. For Key::Auto entries the counter column comes first, and autoNumberNeverReused takes that
// first word as the key.
const Listing kTables[] = {
    {"Items", Key::Auto, "ID ItemType"},
    {"Contacts", Key::Record,
     HEADER "OrganisationID Title FirstName LastName WorkPhone HomePhone MobilePhone FaxNumber "
            "User Technician Manager Password Notes"},
    {"Journal", Key::Record, HEADER "ContactID ItemID EventDate Notes"},
    {"Machines", Key::Record, HEADER "Type Name UserID VendorID LocationID AttachmentID " ASSET},
    {"Media", Key::Record,
     HEADER "VendorID LocationID SoftwareID Licenses SerialNumber BarcodeNumber DateAcquired "
            "PurchasePrice DateSold SalePrice DepreciationMethod DepreciationRate Notes"},
    {"Miscellany", Key::Record, HEADER "LocationID Total Minimum Notes"},
    {"Networks", Key::Record, HEADER "Type Notes"},
    {"NetworkInstalls", Key::Record,
     HEADER "MachineID NetworkID InstalledByID DateInstalled Notes"},
    {"Organisations", Key::Record,
     HEADER "ServiceVendor SalesVendor PostalAddress PhysicalAddress Phone Fax Notes"},
    {"Parts", Key::Record, HEADER "Type VendorID LocationID AttachmentID " ASSET},
    {"Service", Key::Record,
     HEADER "TaskID NetworkID MachineID PartID SoftwareID VendorID TechnicianID ServicedByID "
            "ServiceDate DatePromised DateCompleted DateDelivered LaborHours EstimatedCost "
            "ActualCost Closed Notes"},
    {"Software", Key::Record, HEADER "Product PublisherID Version Platform ContractExpirey Notes"},
    {"SoftwareInstalls", Key::Record,
     HEADER "ContainerID SoftwareID InstalledByID DateInstalled Notes"},
    {"SoftwarePackages", Key::Record, HEADER "Notes"},
    {"Tasks", Key::Record,
     HEADER "Priority ServiceID ItemID AssignedByID AssignedToID ActivationDate DateDue "
            "EstimatedHours EstimatedCost ActualCost Closed DateClosed Notes"},
    {"CustomFields", Key::Auto, "ID ItemID Description Value"},
    {"Hyperlinks", Key::Auto, "ID ItemID Description Hyperlink"},
    {"GenericFields", Key::None, "ItemType Description"},
    {"GenericLinks", Key::None, "ItemType Description"},
    {"MiscUses", Key::Auto, "ID Description MiscID UserID UsageCount ReturnDate"},
    {"Alarms", Key::Auto, "ID ItemID AlarmTime RemindMe AlarmType"},
    {"Options", Key::None,
     "UserID "
     "Journal_Networks_Create Journal_Networks_Install Journal_Networks_Remove "
     "Journal_Networks_Delete Journal_Machines_Create Journal_Machines_Attach "
     "Journal_Machines_Detach Journal_Machines_Delete Journal_Machines_ChangeLocation "
     "Journal_Machines_ChangeUser Journal_Parts_Create Journal_Parts_Install Journal_Parts_Remove "
     "Journal_Parts_Move Journal_Parts_Delete Journal_Parts_ChangeLocation "
     "Journal_Software_Create Journal_Software_Install Journal_Software_Remove "
     "Journal_Software_Delete Journal_Media_Create Journal_Media_Delete "
     "Journal_Media_ChangeLocation Journal_Miscellany_Create Journal_Miscellany_Delete "
     "Journal_Organisations_Create Journal_Organisations_Delete Journal_Individuals_Create "
     "Journal_Individuals_Delete Journal_Service_Create Journal_Service_Delete "
     "Journal_Tasks_Create Journal_Tasks_Delete "
     "Service_Networks_Install Service_Networks_Remove Service_Machines_Attach "
     "Service_Machines_Detach Service_Parts_Install Service_Parts_Remove "
     "Service_Software_Install Service_Software_Remove "
     "Comfirm_Delete_Networks Comfirm_Delete_NetworkInstalls Comfirm_Delete_Machines "
     "Comfirm_Delete_Parts Comfirm_Delete_Software Comfirm_Delete_SoftwareInstalls "
     "Comfirm_Delete_Media Comfirm_Delete_Miscellany Comfirm_Delete_MiscUses "
     "Comfirm_Delete_Organisations Comfirm_Delete_Individuals Comfirm_Delete_Service "
     "Comfirm_Delete_Tasks Comfirm_Delete_Journal Comfirm_Delete_CustomField "
     "Comfirm_Delete_HyperLink "
     "Refresh_Enabled Refresh_Interval Login_Required "
     "Alarm_Overdue_Task Alarm_Overdue_Service Alarm_Overdue_Miscellany "
     "Alarm_UnderStock_Miscellany Alarm_NoWarranty_Machine Alarm_NoWarranty_Part "
     "Alarm_ContractExpired BarCodes_Generate BarCodes_Type"},
    {"Report_Items", Key::Auto,
     "ItemId FolderId ItemName ItemSize ItemType Modified Deleted Template"},
    {"rbFolder", Key::Auto, "folderId folderName parentId"},
    {"rbItem", Key::Auto, "itemId folderId itemName itemSize itemType modified deleted template"},
    {"rbTable", Key::None, "tableName tableAlias"},
    {"rbField", Key::None,
     "tableName fieldName fieldAlias datatype selectable searchable sortable autosearch mandatory"},
    {"rbJoin", Key::None, "tableName1 tableName2 joinType fieldNames1 operators fieldNames2"},
    {"Aliases", Key::Auto, "ID AliasDescription AliasType ItemID"},
    {"MonitorAlerts", Key::Auto,
     "ID EventDate EventDescription MachineID ItemID RegLocation ItemDescription Notified"},
    {"MonitorItems", Key::Auto, "ID MachineID ItemID RegLocation ItemStatus AlertLevel"},
    {"MonitorMachines", Key::Auto, "ID MachineID MachineUNC MachineStatus AlertLevel LastChecked"},
    {"MachineTypes", Key::Auto, "ID ImageIndex Description"},
    {"PartTypes", Key::Auto, "ID ImageIndex Description"},
};

// PartDetails and SpareParts list the same columns. Vendor, Location and Attachment sit beside
// their ID columns and hold the looked-up descriptions, as viewsResolveNames checks.
#define PART_DETAILS                                                                               \
    HEADER "Type VendorID Vendor LocationID Location AttachmentID Attachment " ASSET
// Shared by ContactDetails and Technicians. FullName is the computed name that viewsResolveNames
// checks for contacts with first, last, both or neither name given.
#define CONTACT_DETAILS                                                                            \
    HEADER "OrganisationID Organisation Title FirstName LastName WorkPhone HomePhone MobilePhone " \
           "FaxNumber User Technician Manager Password Notes FullName"
// The Organisations table's own columns, listed for the OrganisationDetails and ServiceVendors
// views. ServiceVendors keeps only the rows flagged as service vendors.
#define ORGANISATION_DETAILS                                                                       \
    HEADER "ServiceVendor SalesVendor PostalAddress PhysicalAddress Phone Fax Notes"

// Every view a new database must hold. All of them use Key::None, because a view carries no key of
// its own. Their column names are compared in order on both engines, and their types on PostgreSQL
// only.
const Listing kViews[] = {
    {"MachineDetails", Key::None,
     HEADER
     "Type Name UserID User VendorID Vendor LocationID Location AttachmentID Attachment " ASSET},
    {"PartDetails", Key::None, PART_DETAILS},
    {"SpareParts", Key::None, PART_DETAILS},
    {"SoftwareInstallDetails", Key::None,
     HEADER "ContainerID SoftwareID InstalledByID DateInstalled Notes"},
    {"NetworkInstallDetails", Key::None,
     HEADER "MachineID Machine NetworkID Network InstalledByID InstalledBy DateInstalled Notes"},
    {"MediaDetails", Key::None,
     HEADER "VendorID Vendor LocationID Location SoftwareID Software Licenses SerialNumber "
            "BarcodeNumber DateAcquired PurchasePrice DateSold SalePrice DepreciationMethod "
            "DepreciationRate Notes"},
    {"SoftwareDetails", Key::None,
     HEADER "Product PublisherID Publisher Version Platform ContractExpirey Notes"},
    {"ServiceDetails", Key::None,
     HEADER "TaskID Task NetworkID Network MachineID Machine PartID Part SoftwareID Software "
            "VendorID Vendor TechnicianID Technician ServicedByID ServiceDate DatePromised "
            "DateCompleted DateDelivered LaborHours EstimatedCost ActualCost Closed Notes"},
    {"TaskDetails", Key::None,
     HEADER "Priority ServiceID ServiceLog ItemID AssignedByID AssignedBy AssignedToID AssignedTo "
            "ActivationDate DateDue EstimatedHours EstimatedCost ActualCost Closed DateClosed "
            "Notes"},
    {"ContactDetails", Key::None, CONTACT_DETAILS},
    {"Technicians", Key::None, CONTACT_DETAILS},
    {"OrganisationDetails", Key::None, ORGANISATION_DETAILS},
    {"ServiceVendors", Key::None, ORGANISATION_DETAILS},
    {"MiscellanyDetails", Key::None,
     HEADER "LocationID Location Total Minimum Notes InUse Available"},
    {"NetworkDetails", Key::None, HEADER "Type Notes"},
};

QStringList words(const char* text)
{
    // SkipEmptyParts drops the empty piece a trailing space would leave. For example, "ID Notes "
    // yields exactly two names, which keeps the macro-joined strings free of blank entries.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The list is taken by value, so the caller's copy keeps its case. Only the returned list is
// lowered.
QStringList lowered(QStringList list)
{
    for (QString& s : list)
        s = s.toLower();
    return list;
}

// Lowercasing and then sorting makes two name lists compare equal regardless of the case each
// engine reports and of the order its catalog query returns them in.
QStringList sortedLower(QStringList list)
{
    list = lowered(list);
    list.sort();
    return list;
}

// Searches kTables only, never kViews. A name that is not listed is an error in the test itself,
// so it throws std::logic_error rather than producing a failed comparison.
const Listing& listing(const char* name)
{
    for (const Listing& l : kTables) {
        if (qstrcmp(l.name, name) == 0)
            return l;
    }
    throw std::logic_error("not in the listing");
}

// N is deduced from the array, so the same function serves both kTables and kViews without a size
// argument.
template <size_t N> QStringList listedNames(const Listing (&listing)[N])
{
    QStringList out;
    for (const Listing& l : listing)
        out.append(QString::fromLatin1(l.name));
    return out;
}

// ---- What the engine itself reports ------------------------------------------------------

Engine engineOf(const QSqlDatabase& db)
{
    // The engine is read from the connection's dialect, so the helpers below branch on it without
    // a separate engine parameter.
    return ty3::Dialect::forDatabase(db).engine();
}

QString q(const QSqlDatabase& db, const QString& name)
{
    // Every identifier built into SQL in this file goes through the dialect's quoting rather than
    // being written raw, so the same statement text works on both engines.
    return ty3::Dialect::forDatabase(db).quoteIdentifier(name);
}

// Column 0 of each row is converted to text. Numeric IDs therefore come back as strings such as
// "30", which is the form viewsResolveNames compares its ID lists in.
QStringList firstColumn(const QList<QSqlRecord>& rows)
{
    QStringList out;
    for (const QSqlRecord& r : rows)
        out.append(r.value(0).toString());
    return out;
}

// Tables ("table") or views ("view") of the database, without the engine's own.
QStringList engineObjects(const QSqlDatabase& db, const QString& kind)
{
    // Unescaped, the underscore in the LIKE pattern would match any single character. Escaping it
    // excludes only names that begin with the literal sqlite_ prefix.
    if (engineOf(db) == Engine::Sqlite) {
        return firstColumn(ty3::sql::rows(
            db,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                           "'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
            {kind}));
    }
    // Any kind other than "view" is looked up as relkind 'r', the ordinary tables. Only the
    // current schema is searched, so objects in other schemas of the same database are not
    // counted.
    return firstColumn(ty3::sql::rows(
        db,
        QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                       "ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
                       "c.relkind = ? ORDER BY c.relname"),
        {kind == QLatin1String("view") ? QStringLiteral("v") : QStringLiteral("r")}));
}

// One column as an engine reports it. Both engines fill the same shape, so the tests can compare
// it field by field with schema::Column without branching on the engine.
struct EngineColumn {
    QString name;
    QString type; // SQLite: declared type; PostgreSQL: udt_name
    bool notNull = false;
    bool primaryKey = false;
    QString identity; // PostgreSQL: ALWAYS / BY DEFAULT / empty
};

QList<EngineColumn> engineColumns(const QSqlDatabase& db, const QString& table)
{
    QList<EngineColumn> out;
    if (engineOf(db) == Engine::Sqlite) {
        for (const QSqlRecord& r :
             ty3::sql::rows(db, QStringLiteral("PRAGMA table_info(%1)").arg(q(db, table)))) {
            out.append({r.value(QStringLiteral("name")).toString(),
                        r.value(QStringLiteral("type")).toString(),
                        r.value(QStringLiteral("notnull")).toInt() != 0,
                        r.value(QStringLiteral("pk")).toInt() != 0,
                        {}});
        }
        return out;
    }
    // The primary key columns are collected first. The join also matches schema and table, so a
    // constraint of the same name on another table cannot contribute columns.
    const QStringList keys = firstColumn(ty3::sql::rows(
        db,
        QStringLiteral("SELECT k.column_name FROM information_schema.table_constraints c "
                       "JOIN information_schema.key_column_usage k ON k.constraint_name = "
                       "c.constraint_name AND k.table_schema = c.table_schema AND k.table_name = "
                       "c.table_name WHERE c.constraint_type = 'PRIMARY KEY' AND c.table_schema = "
                       "current_schema() AND c.table_name = ?"),
        {table.toLower()}));
    for (const QSqlRecord& r : ty3::sql::rows(
             db,
             QStringLiteral("SELECT column_name, udt_name, is_nullable, identity_generation FROM "
                            "information_schema.columns WHERE table_schema = current_schema() AND "
                            "table_name = ? ORDER BY ordinal_position"),
             {table.toLower()})) {
        const QString name = r.value(0).toString();
        // is_nullable holds "YES" or "NO", so only "NO" counts as not null. The key flag uses an
        // exact name match against the list read from the same catalog, so the case agrees on both
        // sides.
        out.append({name, r.value(1).toString(), r.value(2).toString() == QLatin1String("NO"),
                    keys.contains(name), r.value(3).toString()});
    }
    return out;
}

QStringList engineColumnNames(const QSqlDatabase& db, const QString& table)
{
    QStringList out;
    // Order follows engineColumns: cid order on SQLite and ordinal_position on PostgreSQL, which
    // is the order the tests compare against the listing.
    for (const EngineColumn& c : engineColumns(db, table))
        out.append(c.name);
    return out;
}

// The type each engine must report for a logical type, as the platform decided it.
QString expectedEngineType(Engine engine, schema::Type type)
{
    using T = schema::Type;
    // Each case listed for SQLite returns inside this switch. A type without a case here falls
    // through to the server's switch below.
    if (engine == Engine::Sqlite) {
        switch (type) {
        case T::Integer:
        case T::SmallInteger:
        case T::AutoNumber:
        case T::Boolean:
            return QStringLiteral("INTEGER");
        case T::DateTime:
        case T::Text:
        case T::Memo:
            return QStringLiteral("TEXT");
        case T::Currency:
        case T::Double:
            return QStringLiteral("REAL");
        case T::Blob:
            return QStringLiteral("BLOB");
        }
    }
    // These are udt_name spellings, the form information_schema reports. Text and Memo both map to
    // citext, the case-insensitive text type that caseInsensitiveText relies on.
    switch (type) {
    case T::Integer:
    case T::AutoNumber:
        return QStringLiteral("int4");
    case T::SmallInteger:
        return QStringLiteral("int2");
    case T::Boolean:
        return QStringLiteral("bool");
    case T::DateTime:
        return QStringLiteral("timestamp");
    case T::Text:
    case T::Memo:
        return QStringLiteral("citext");
    case T::Currency:
        return QStringLiteral("numeric");
    case T::Double:
        return QStringLiteral("float8");
    case T::Blob:
        return QStringLiteral("bytea");
    }
    // Reached only for a type neither switch names. An empty string never equals a reported type,
    // so the comparison then fails for that column.
    return {};
}

// A value each engine accepts for a column, for filling the columns a test does not look at.
QVariant sampleValue(Engine engine, const schema::Column& c)
{
    using T = schema::Type;
    // The default branch covers Integer, SmallInteger and AutoNumber, all of which take the number
    // 1.
    switch (c.type) {
    case T::DateTime:
        // The moment is converted through the engine's dialect rather than bound as a QDateTime.
        // columnChecks shows that SQLite accepts only one exact text form, with milliseconds.
        return ty3::Dialect::forEngine(engine).dateTimeValue(
            QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10, 250)));
    case T::Text:
    case T::Memo:
        return QStringLiteral("x");
    case T::Boolean:
        return false;
    case T::Blob:
        // The explicit length of 2 keeps both bytes in the array.
        return QByteArray("\x01\x02", 2);
    case T::Currency:
    case T::Double:
        return 1.5;
    default:
        return 1;
    }
}

// Inserts one row: the given values, a new ID for a record table, and a sample for every other
// column that may not be Null.
void insertRow(const QSqlDatabase& db, const QString& tableName, QVariantMap values)
{
    // Shared by every call in the run and never reset, so the record IDs it invents never repeat.
    // The first one is 100001, well clear of the small IDs the tests pass explicitly.
    static int nextId = 100000;
    const schema::Table* table = schema::findTable(tableName);
    // Views and names unknown to the declaration cannot be inserted through this helper. They
    // throw std::logic_error, which insertRefused does not catch.
    if (!table)
        throw std::logic_error("no such table in the declaration");
    // Only RecordId tables get an invented ID, and only when the caller gave none. AutoNumber
    // tables leave the key to the engine.
    if (table->key == schema::KeyKind::RecordId && !values.contains(QStringLiteral("ID")))
        values.insert(QStringLiteral("ID"), ++nextId);
    // Not-null AutoNumber and Boolean columns are left to the engine. Every other not-null column
    // the caller omitted gets a sample value, so an insert can fail only because of the values the
    // test passed.
    for (const schema::Column& c : table->columns) {
        if (c.notNull && c.type != schema::Type::AutoNumber && c.type != schema::Type::Boolean &&
            !values.contains(c.name))
            values.insert(c.name, sampleValue(engineOf(db), c));
    }
    QStringList names;
    QStringList marks;
    // QVariantMap iterates in sorted key order, and values() returns the values in that same
    // order. The column names, the placeholders and the bound values therefore line up; {ID,
    // Notes} gives two names and "?,?".
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names.append(q(db, it.key()));
        marks.append(QStringLiteral("?"));
    }
    // An empty map remains only for a table with no required columns, such as Items in
    // autoNumberNeverReused. An empty column list is not valid SQL, so DEFAULT VALUES is used
    // instead.
    if (values.isEmpty()) {
        ty3::sql::exec(db, QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(db, tableName)));
        return;
    }
    ty3::sql::exec(
        db,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(q(db, tableName), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        values.values());
}

// Only ty3::DatabaseError counts as a refusal. The logic_error insertRow throws for an undeclared
// table propagates and fails the test instead of passing as a refusal.
bool insertRefused(const QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    try {
        insertRow(db, table, values);
    } catch (const ty3::DatabaseError&) {
        return true;
    }
    return false;
}

QByteArray fileHash(const QString& path)
{
    // A file that cannot be opened, including one that does not exist, yields an empty array. Two
    // missing files therefore compare equal, which the "no folder" case relies on.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The result of one tool run. exitCode stays at -1 when the process did not finish normally, and
// errorOutput then stays empty.
struct ToolRun {
    int exitCode = -1;
    QString errorOutput;
};

ToolRun runInitTool(const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    // TY3_BIN_DIR is a build definition pointing at the built programs. buildMadeDefaultDatabase
    // looks for TY3.mdb in the same folder.
    p.setProgram(QStringLiteral(TY3_BIN_DIR "/ty3initdb"));
    p.setArguments(args);
    // A default-constructed environment is empty, so the child inherits this process's environment
    // unless the caller passes one. initToolPostgres passes full copies so it can add or remove
    // PGPASSWORD.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start();
    ToolRun run;
    // Waits at most 120000 ms. A timeout or crash returns exitCode -1, which no test row expects,
    // so the comparison fails instead of the test hanging.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.errorOutput = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

// The single connection name used by every test in this file. A test must close it before another
// connection of the same name is opened.
const QString kConn = QStringLiteral("tst_schema");

} // namespace

// Qt Test class whose private slots are the test functions. Each slot ending in _data fills the
// rows its same-named test runs, and the engine rows come from ty3test helpers that add the
// "engine" column the tests fetch.
class TestSchema : public QObject {
    Q_OBJECT

private:
    // The database holds exactly the listed tables and views, each with its listed columns.
    void verifyMatchesListing(const QSqlDatabase& db)
    {
        // Tables and views are compared separately, so a view created where a table is listed, or
        // the reverse, fails even when the combined set of names would match.
        QCOMPARE(sortedLower(engineObjects(db, QStringLiteral("table"))),
                 sortedLower(listedNames(kTables)));
        QCOMPARE(sortedLower(engineObjects(db, QStringLiteral("view"))),
                 sortedLower(listedNames(kViews)));
    }

private slots:
    // Qt Test calls this after each test, so the next test can open a connection under kConn
    // again.
    void cleanup() { ty3::closeConnection(kConn); }

    void declarationLookups_data()
    {
        QTest::addColumn<QString>("table");
        // Key is carried as an int, so the data column needs no registered metatype for the enum.
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("columns");
        for (const Listing& l : kTables)
            QTest::newRow(l.name) << QString::fromLatin1(l.name) << int(l.key) << words(l.columns);
    }

    // The declaration lists the tables, their columns in order and their keys as the system does,
    // and finds them without regard to case.
    void declarationLookups()
    {
        QFETCH(QString, table);
        QFETCH(int, key);
        QFETCH(QStringList, columns);

        // Looking the table up in upper and in lower case must return the same pointer. This shows
        // that the lookup ignores case and hands back the declaration's single entry.
        const schema::Table* t = schema::findTable(table.toUpper());
        QVERIFY(t);
        QCOMPARE(t, schema::findTable(table.toLower()));
        // The stored name keeps the declared case even though it was found through an uppercased
        // query.
        QCOMPARE(t->name, table);
        QCOMPARE(t->columnNames(), columns);
        // findColumn with the table lowered and the column uppercased must give the same pointer
        // as Table::column with the exact name.
        for (const QString& c : columns)
            QCOMPARE(schema::findColumn(table.toLower(), c.toUpper()), t->column(c));

        // A Record key is a plain Integer "ID" that callers fill, as insertRow does. An Auto key
        // is the first column, typed AutoNumber, and the engine fills it.
        switch (Key(key)) {
        case Key::None:
            QCOMPARE(t->key, schema::KeyKind::None);
            QVERIFY(t->keyColumn().isEmpty());
            break;
        case Key::Record:
            QCOMPARE(t->key, schema::KeyKind::RecordId);
            QCOMPARE(t->keyColumn(), QStringLiteral("ID"));
            QCOMPARE(t->columns.first().type, schema::Type::Integer);
            break;
        case Key::Auto:
            QCOMPARE(t->key, schema::KeyKind::AutoNumber);
            QCOMPARE(t->keyColumn(), columns.first());
            QCOMPARE(t->columns.first().type, schema::Type::AutoNumber);
            break;
        }
    }

    void declarationDetails()
    {
        // declarationLookups finds every listed table, so equal counts here mean the declaration
        // holds no table beyond the listing.
        QCOMPARE(sortedLower(listedNames(kTables)).size(), schema::tables().size());
        QCOMPARE(schema::views().size(), int(std::size(kViews)));
        // Unknown names give a null pointer rather than an exception; both lookups are checked.
        QVERIFY(!schema::findTable(QStringLiteral("Nothing")));
        QVERIFY(!schema::findColumn(QStringLiteral("Machines"), QStringLiteral("Nothing")));

        // Widths decided for this system, and the types callers rely on.
        struct Expect {
            const char* table;
            const char* column;
            schema::Type type;
            int width;
        };
        const Expect expected[] = {
            {"Contacts", "Password", schema::Type::Text, 255},
            {"MiscUses", "Description", schema::Type::Text, 255},
            {"GenericFields", "ItemType", schema::Type::Text, 16},
            {"GenericFields", "Description", schema::Type::Text, 255},
            {"GenericLinks", "ItemType", schema::Type::Text, 16},
            {"GenericLinks", "Description", schema::Type::Text, 50},
            {"Aliases", "AliasType", schema::Type::Text, 12},
            {"MonitorItems", "ItemStatus", schema::Type::Text, 32},
            {"Contacts", "User", schema::Type::Boolean, 0},
            {"Machines", "PurchasePrice", schema::Type::Currency, 0},
            {"Report_Items", "Template", schema::Type::Blob, 0},
            {"MachineDetails", "User", schema::Type::Text, 255},
            {"ContactDetails", "FullName", schema::Type::Text, 255},
            {"MiscellanyDetails", "InUse", schema::Type::Integer, 0},
            {"MiscellanyDetails", "Available", schema::Type::Integer, 0},
            {"MiscellanyDetails", "ID", schema::Type::Integer, 0},
        };
        // Width is compared only for Text columns. Entries with width 0 and another type therefore
        // check the type alone.
        for (const Expect& e : expected) {
            const schema::Column* c =
                schema::findColumn(QLatin1String(e.table), QLatin1String(e.column));
            QVERIFY2(c, e.column);
            QVERIFY2(c->type == e.type, e.column);
            QVERIFY2(c->type != schema::Type::Text || c->width == e.width, e.column);
        }

        // Never Null but for the one monitor flag; the columns the tables mark NOT NULL.
        for (const schema::Table& t : schema::tables()) {
            for (const schema::Column& c : t.columns) {
                if (c.type == schema::Type::Boolean)
                    QCOMPARE(c.notNull, c.name != QLatin1String("Notified"));
            }
        }
        for (const char* nn :
             {"Aliases.AliasDescription", "Aliases.AliasType", "MonitorAlerts.EventDate",
              "MonitorAlerts.MachineID", "MonitorItems.RegLocation", "MonitorMachines.MachineUNC",
              "MachineTypes.Description", "PartTypes.Description"}) {
            // Each entry is written "Table.Column" and split at the dot into the two lookup
            // arguments.
            const QStringList parts = QString::fromLatin1(nn).split(QLatin1Char('.'));
            QVERIFY2(schema::findColumn(parts[0], parts[1])->notNull, nn);
        }

        // The record tables and their item-type words; no other table has one.
        const QList<QPair<QString, QString>> words{
            {"Contacts", "CONTACT"},
            {"Journal", "JOURNAL"},
            {"Machines", "MACHINE"},
            {"Media", "MEDIUM"},
            {"Miscellany", "MISCELLANY"},
            {"Networks", "NETWORK"},
            {"NetworkInstalls", "NETWORK_INSTALL"},
            {"Organisations", "ORGANISATION"},
            {"Parts", "PART"},
            {"Service", "SERVICE"},
            {"SoftwareInstalls", "SOFTWARE_INSTALL"},
            {"SoftwarePackages", "SOFTWARE_PACKAGE"},
            {"Software", "SOFTWARE"},
            {"Tasks", "TASK"},
        };
        // Counts the tables that carry an item-type word. Equality with the fourteen pairs below,
        // together with each pair's own check, means no other table has one.
        int recordTables = 0;
        for (const schema::Table& t : schema::tables()) {
            if (!t.itemType.isEmpty())
                ++recordTables;
        }
        QCOMPARE(recordTables, words.size());
        for (const auto& [table, word] : words)
            QCOMPARE(schema::findTable(table)->itemType, word);

        // What an older format lacks, for the upgrade.
        QCOMPARE(schema::findTable(QStringLiteral("Aliases"))->addedIn, schema::Step::V30i);
        QCOMPARE(schema::findTable(QStringLiteral("MonitorItems"))->addedIn, schema::Step::Monitor);
        QCOMPARE(schema::findTable(QStringLiteral("PartTypes"))->addedIn, schema::Step::Types);
        QCOMPARE(schema::findTable(QStringLiteral("MiscUses"))->addedIn, schema::Step::Core);
        const schema::Column* usage =
            schema::findColumn(QStringLiteral("MiscUses"), QStringLiteral("UsageCount"));
        // UsageCount arrives in V30f under a new name. Earlier formats store it as Using, which
        // olderFormats checks by building a Core database.
        QCOMPARE(usage->addedIn, schema::Step::V30f);
        QCOMPARE(usage->replaces, QStringLiteral("Using"));
        // Options is flagged as single-row; optionsRow checks that a new database holds exactly
        // one row there.
        QVERIFY(schema::findTable(QStringLiteral("Options"))->singleRow);
    }

    // The names users read come from the declaration: the column's words, or its own caption
    // where the stored name is misspelt; the stored name is what SQL and settings keep.
    void displayNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("shown");
        // Words are split at capital letters. "DateInstalled" shows as "Date Installed", while the
        // ID rows below show that a run of capitals stays together.
        QTest::newRow("two words") << "SoftwareInstalls"
                                   << "DateInstalled"
                                   << "Date Installed";
        QTest::newRow("one word") << "Journal"
                                  << "Description"
                                  << "Description";
        QTest::newRow("capitals") << "Items"
                                  << "ID"
                                  << "ID";
        QTest::newRow("ID at the end") << "Media"
                                       << "SoftwareID"
                                       << "Software ID";
        QTest::newRow("capitals run") << "MonitorMachines"
                                      << "MachineUNC"
                                      << "Machine UNC";
        QTest::newRow("underscores") << "Options"
                                     << "Alarm_Overdue_Task"
                                     << "Alarm Overdue Task";
        // The stored name keeps its misspelling in c->name, which SQL and settings use, while
        // displayName gives the corrected caption.
        QTest::newRow("stored misspelt") << "Software"
                                         << "ContractExpirey"
                                         << "Contract Expiry";
        // A view column shows the same caption as the table column it comes from.
        QTest::newRow("through a view") << "SoftwareDetails"
                                        << "ContractExpirey"
                                        << "Contract Expiry";
        // A name that begins with a small letter is shown with a capital first letter.
        QTest::newRow("small first letter") << "rbFolder"
                                            << "folderName"
                                            << "Folder Name";
    }
    void displayNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, shown);
        const ty3::schema::Column* c = ty3::schema::findColumn(table, column);
        QVERIFY(c);
        // The lookup returns the stored spelling, never the caption.
        QCOMPARE(c->name, column);
        QCOMPARE(c->displayName(), shown);
    }

    // One row per engine, named by the ty3test helper.
    void tablesAndViews_data() { ty3test::addEngineRows(); }

    // A new database has exactly the listed tables and views with their columns in order.
    void tablesAndViews()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        // freshDatabase gives a database the schema has already been created in;
        // refusesNonEmptyDatabase shows that a second createDatabase on it throws.
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine), kConn);
        verifyMatchesListing(db);
        for (const Listing& l : kTables) {
            // The two engines report column names in different case, so both sides are lowered,
            // while the order must match exactly.
            QVERIFY2(lowered(engineColumnNames(db, QLatin1String(l.name))) ==
                         lowered(words(l.columns)),
                     l.name);
        }
        for (const Listing& l : kViews) {
            QVERIFY2(lowered(engineColumnNames(db, QLatin1String(l.name))) ==
                         lowered(words(l.columns)),
                     l.name);
        }
    }

    void engineAgreesWithDeclaration_data() { ty3test::addEngineRows(); }

    // What each engine reports (names, types, nullability, keys) is what the declaration says,
    // and every text column holds exactly its declared width.
    void engineAgreesWithDeclaration()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const Engine e = ty3test::engineFromName(engine);
        const QSqlDatabase db = ty3test::freshDatabase(e, kConn);

        QStringList declared;
        for (const schema::Table& t : schema::tables())
            declared.append(t.name);
        // Checks the engine against the declaration itself, not against the listing.
        // tablesAndViews covers the listing side.
        QCOMPARE(sortedLower(engineObjects(db, QStringLiteral("table"))), sortedLower(declared));

        for (const schema::Table& t : schema::tables()) {
            const QList<EngineColumn> actual = engineColumns(db, t.name);
            // QVERIFY2 returns from the test when it fails, so the loop below indexes t.columns
            // only when both lists have the same length.
            QVERIFY2(actual.size() == t.columns.size(), qPrintable(t.name));
            for (int i = 0; i < actual.size(); ++i) {
                const schema::Column& c = t.columns.at(i);
                const EngineColumn& a = actual.at(i);
                const QString where = t.name + QLatin1Char('.') + c.name;
                QVERIFY2(a.name.compare(c.name, Qt::CaseInsensitive) == 0, qPrintable(where));
                // The reported type is appended to the message so a failure shows what the engine
                // actually holds.
                QVERIFY2(a.type == expectedEngineType(e, c.type), qPrintable(where + a.type));
                // A column is a primary key exactly when it is the declared key column. For
                // Key::None tables keyColumn() is empty, which no column name equals.
                QVERIFY2(a.primaryKey == (c.name == t.keyColumn()), qPrintable(where));
                if (!a.primaryKey)
                    QVERIFY2(a.notNull == c.notNull, qPrintable(where));
                if (e == Engine::Postgres) {
                    // Only AutoNumber columns are ALWAYS identities. That makes the server refuse
                    // an explicit key, as autoNumberNeverReused checks with Items.
                    QVERIFY2(a.identity == (c.type == schema::Type::AutoNumber
                                                ? QStringLiteral("ALWAYS")
                                                : QString()),
                             qPrintable(where));
                }
            }
        }

        QStringList declaredViews;
        for (const schema::View& v : schema::views())
            declaredViews.append(v.name);
        QCOMPARE(sortedLower(engineObjects(db, QStringLiteral("view"))),
                 sortedLower(declaredViews));
        for (const schema::View& v : schema::views()) {
            const QList<EngineColumn> actual = engineColumns(db, v.name);
            // View columns are compared by name in order. Their Null and key flags are not
            // checked, since a view has neither of its own.
            QVERIFY2(actual.size() == v.columns.size(), qPrintable(v.name));
            for (int i = 0; i < actual.size(); ++i) {
                const QString where = v.name + QLatin1Char('.') + v.columns.at(i).name;
                QVERIFY2(actual.at(i).name.compare(v.columns.at(i).name, Qt::CaseInsensitive) == 0,
                         qPrintable(where));
                // SQLite gives computed view columns no type; PostgreSQL types every one.
                if (e == Engine::Postgres) {
                    QVERIFY2(actual.at(i).type == expectedEngineType(e, v.columns.at(i).type),
                             qPrintable(where + actual.at(i).type));
                }
            }
        }

        // Text widths, counted in characters (two-byte letters included).
        for (const schema::Table& t : schema::tables()) {
            for (const schema::Column& c : t.columns) {
                // Each Text column is probed with two inserts into the same database; other types
                // are skipped.
                if (c.type != schema::Type::Text)
                    continue;
                const QString where = t.name + QLatin1Char('.') + c.name;
                // A value of exactly width two-byte letters must be accepted and width+1 ASCII
                // letters refused. For Aliases.AliasType, with width 12, twelve such letters fit
                // and thirteen x's fail, which shows the limit counts characters, not bytes.
                QVERIFY2(!insertRefused(db, t.name, {{c.name, QString(c.width, QChar(0xE9))}}),
                         qPrintable(where));
                QVERIFY2(
                    insertRefused(db, t.name, {{c.name, QString(c.width + 1, QLatin1Char('x'))}}),
                    qPrintable(where));
            }
        }
    }

    void seedRows_data() { ty3test::addEngineRows(); }

    void seedRows()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine), kConn);

        const QList<QSqlRecord> aliases = ty3::sql::rows(
            db, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(q(db, "Aliases"), q(db, "ID")));
        // The seed holds three aliases with IDs 1 to 3 in this order. Each is of type CLASS and
        // has no ItemID.
        const QStringList aliasNames{"LegacyDriver", "MEDIA", "System"};
        QCOMPARE(aliases.size(), aliasNames.size());
        for (int i = 0; i < aliases.size(); ++i) {
            QCOMPARE(aliases[i].value("ID").toInt(), i + 1);
            QCOMPARE(aliases[i].value("AliasDescription").toString(), aliasNames[i]);
            QCOMPARE(aliases[i].value("AliasType").toString(), QStringLiteral("CLASS"));
            QVERIFY(aliases[i].value("ItemID").isNull());
        }

        // Seed descriptions with their ImageIndex, in ID order. The last row of each table is
        // "Other" with index 0, so IDs and indexes do not run together.
        const QList<QPair<QString, QList<QPair<QString, int>>>> types{
            {"MachineTypes",
             {{"Desktop", 1},
              {"Notebook", 2},
              {"Terminal", 3},
              {"Server", 4},
              {"Printer", 5},
              {"Scanner", 6},
              {"Router", 7},
              {"Fax", 8},
              {"Other", 0}}},
            {"PartTypes",
             {{"Main Board", 9},
              {"Expansion Card", 10},
              {"Integrated Circuit", 11},
              {"Display Device", 12},
              {"Input Device", 13},
              {"Storage Device", 14},
              {"Structural", 15},
              {"Other", 0}}},
        };
        for (const auto& [table, expected] : types) {
            const QList<QSqlRecord> rows = ty3::sql::rows(
                db, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(q(db, table), q(db, "ID")));
            // IDs are checked as 1, 2, 3 and so on after ordering by ID, which pins each seed row
            // to its position in the list.
            QCOMPARE(rows.size(), expected.size());
            for (int i = 0; i < rows.size(); ++i) {
                QCOMPARE(rows[i].value("ID").toInt(), i + 1);
                QCOMPARE(rows[i].value("Description").toString(), expected[i].first);
                QCOMPARE(rows[i].value("ImageIndex").toInt(), expected[i].second);
            }
        }
        // Nothing else starts with rows but Options.
        for (const char* empty : {"Items", "Contacts", "Machines", "MiscUses", "GenericFields",
                                  "rbField", "MonitorItems"}) {
            QVERIFY2(
                ty3::sql::scalar(
                    db, QStringLiteral("SELECT count(*) FROM %1").arg(q(db, QLatin1String(empty))))
                        .toInt() == 0,
                empty);
        }
    }

    void optionsRow_data() { ty3test::addEngineRows(); }

    // One Options row: journal entries on, service logs off, confirmations on, no automatic
    // refresh (60 s when enabled), no login, every alarm on, no bar codes, nobody and no type.
    void optionsRow()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine), kConn);

        const QList<QSqlRecord> rows =
            ty3::sql::rows(db, QStringLiteral("SELECT * FROM %1").arg(q(db, "Options")));
        // Options must hold one row with all 70 columns. The listing is also pinned at 70, so a
        // change to either shows up here.
        QCOMPARE(rows.size(), 1);
        const QSqlRecord& row = rows.first();
        const QStringList columns = words(listing("Options").columns);
        QCOMPARE(columns.size(), 70);
        QCOMPARE(row.count(), 70);

        int on = 0;
        for (const QString& c : columns) {
            const QVariant v = row.value(c);
            // UserID and BarCodes_Type start as Null. Every other column has a value.
            if (c == QLatin1String("UserID") || c == QLatin1String("BarCodes_Type")) {
                QVERIFY2(v.isNull(), qPrintable(c));
                continue;
            }
            QVERIFY2(!v.isNull(), qPrintable(c));
            if (c == QLatin1String("Refresh_Interval")) {
                QCOMPARE(v.toInt(), 60);
                continue;
            }
            // Columns that start with Journal_, Comfirm_Delete_ or Alarm_ are true. The Service_
            // columns, Refresh_Enabled, Login_Required and BarCodes_Generate are false.
            const bool expected = c.startsWith(QLatin1String("Journal_")) ||
                                  c.startsWith(QLatin1String("Comfirm_Delete_")) ||
                                  c.startsWith(QLatin1String("Alarm_"));
            QVERIFY2(v.toBool() == expected, qPrintable(c));
            on += expected ? 1 : 0;
        }
        // 33 Journal_ + 16 Comfirm_Delete_ + 7 Alarm_ gives 56 columns on. The 8 Service_ columns
        // with the three other flags make 11 off, and with Refresh_Interval, UserID and
        // BarCodes_Type that accounts for all 70.
        QCOMPARE(on, 33 + 16 + 7);
    }

    void columnChecks_data()
    {
        // Adds the "engine" column that newEngineRow fills, ahead of this test's own columns.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");

        // Widths counted in characters: a text of the width in two-byte letters fits.
        struct Width {
            const char* what;
            const char* table;
            const char* column;
            int width;
        };
        const Width widths[] = {
            {"password hash", "Contacts", "Password", 255},
            {"loanee name", "MiscUses", "Description", 255},
            {"generic field type", "GenericFields", "ItemType", 16},
            {"generic field name", "GenericFields", "Description", 255},
            {"generic link type", "GenericLinks", "ItemType", 16},
            {"generic link name", "GenericLinks", "Description", 50},
            {"alias type", "Aliases", "AliasType", 12},
            {"designer flag", "rbField", "selectable", 1},
            {"machine name", "Machines", "Name", 50},
        };
        // A moment with milliseconds, converted through each engine's dialect, which the "bound
        // date" rows must see accepted.
        const QDateTime when(QDate(1999, 12, 31), QTime(23, 59, 58, 7));
        // The same rows are built for both engines. Tags are prefixed with the engine name so they
        // stay unique within the one data table.
        for (const char* e : {"sqlite", "postgres"}) {
            const QString engine = QLatin1String(e);
            // Returns the new row by reference so the remaining columns can be streamed onto it.
            const auto row = [&](const QString& tag) -> QTestData& {
                return ty3test::newEngineRow(engine, qPrintable(engine + QLatin1Char(' ') + tag));
            };
            for (const Width& w : widths) {
                const QString what = QLatin1String(w.what);
                // A value of exactly width characters of a letter beyond ASCII must fit. For the
                // designer flag, with width 1, one such letter is accepted.
                row(what + QStringLiteral(" fits"))
                    << QString::fromLatin1(w.table) << QString::fromLatin1(w.column)
                    << QVariant(QString(w.width, QChar(0x4E2D))) << true;
                // One ASCII character over the width must be refused; the designer flag refuses
                // "xx".
                row(what + QStringLiteral(" too long"))
                    << QString::fromLatin1(w.table) << QString::fromLatin1(w.column)
                    << QVariant(QString(w.width + 1, QLatin1Char('x'))) << false;
            }
            // Text in a numeric column must be refused on both engines, not stored as a string.
            row(QStringLiteral("text in a number"))
                << "Miscellany"
                << "Total" << QVariant(QStringLiteral("abc")) << false;
            row(QStringLiteral("bound date"))
                << "Alarms"
                << "AlarmTime"
                << ty3::Dialect::forEngine(ty3test::engineFromName(engine)).dateTimeValue(when)
                << true;
        }
        // File engine only: the checks that stand in for PostgreSQL's boolean and timestamp types.
        const auto sqliteRow = [](const char* tag) -> QTestData& {
            return ty3test::newEngineRow(QStringLiteral("sqlite"), tag);
        };
        // On SQLite only 0 and 1 may be stored in a Boolean column. bool true is accepted, while
        // 2, -1 and the text "True" are refused.
        sqliteRow("sqlite boolean 2") << "Contacts"
                                      << "User" << QVariant(2) << false;
        sqliteRow("sqlite boolean -1") << "Contacts"
                                       << "User" << QVariant(-1) << false;
        sqliteRow("sqlite boolean text") << "Contacts"
                                         << "User" << QVariant(QStringLiteral("True")) << false;
        sqliteRow("sqlite boolean true") << "Contacts"
                                         << "User" << QVariant(true) << true;
        // Notified is the one nullable Boolean: Null is accepted there, but 2 is still refused.
        sqliteRow("sqlite nullable boolean") << "MonitorAlerts"
                                             << "Notified" << QVariant() << true;
        sqliteRow("sqlite nullable boolean 2") << "MonitorAlerts"
                                               << "Notified" << QVariant(2) << false;
        // Only the form with a "T" separator, exactly three millisecond digits and no zone is
        // accepted. A space separator, missing milliseconds, a bare date, a zone suffix or a
        // number are all refused.
        sqliteRow("sqlite date with a space")
            << "Alarms"
            << "AlarmTime" << QVariant(QStringLiteral("2024-01-02 10:00:00.000")) << false;
        sqliteRow("sqlite date without ms")
            << "Alarms"
            << "AlarmTime" << QVariant(QStringLiteral("2024-01-02T10:00:00")) << false;
        sqliteRow("sqlite date only")
            << "Alarms"
            << "AlarmTime" << QVariant(QStringLiteral("2024-01-02")) << false;
        sqliteRow("sqlite date with zone")
            << "Alarms"
            << "AlarmTime" << QVariant(QStringLiteral("2024-01-02T10:00:00.000Z")) << false;
        sqliteRow("sqlite date as number") << "Alarms"
                                           << "AlarmTime" << QVariant(45000.5) << false;
        sqliteRow("sqlite canonical date")
            << "Alarms"
            << "AlarmTime" << QVariant(QStringLiteral("2024-01-02T10:00:00.000")) << true;
        // Currency takes numbers only, so text with a unit attached is refused.
        sqliteRow("sqlite money as text")
            << "Machines"
            << "PurchasePrice" << QVariant(QStringLiteral("12.50 EUR")) << false;
    }

    void columnChecks()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine), kConn);
        // Counts the table's rows so the test can check that an accepted insert adds exactly one
        // row and a refused one adds none.
        const auto count = [&] {
            return ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(q(db, table)))
                .toInt();
        };
        const int before = count();
        // Only the given column is supplied; insertRow fills the other required columns, so the
        // outcome depends on this value alone.
        QCOMPARE(!insertRefused(db, table, {{column, value}}), accepted);
        QCOMPARE(count(), before + (accepted ? 1 : 0));
    }

    void caseInsensitiveText_data() { ty3test::addEngineRows(); }

    void caseInsensitiveText()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine), kConn);

        // The literal 'desktop' finds the seeded "Desktop", showing that Text equality ignores
        // case.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = 'desktop'")
                                          .arg(q(db, "Description"), q(db, "MachineTypes")))
                     .toString(),
                 QStringLiteral("Desktop"));
        // A bound parameter in capitals matches "Main Board" as well, not only literal SQL.
        QCOMPARE(ty3::sql::scalar(db,
                                  QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                      .arg(q(db, "PartTypes"), q(db, "Description")),
                                  {QStringLiteral("MAIN BOARD")})
                     .toInt(),
                 1);

        // Memo columns too, and sorting.
        int id = 0;
        // IDs 1 to 3 are given explicitly. Description is Text and Notes is Memo, so both kinds
        // are exercised.
        for (const char* name : {"beta", "Alpha", "GAMMA"})
            insertRow(db, QStringLiteral("Networks"),
                      {{"ID", ++id},
                       {"Description", QLatin1String(name)},
                       {"Notes", QLatin1String(name)}});
        // A case-insensitive sort gives Alpha, beta, GAMMA, whereas a plain binary sort would put
        // GAMMA before beta.
        QCOMPARE(firstColumn(ty3::sql::rows(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                                                    .arg(q(db, "Description"), q(db, "Networks")))),
                 QStringList({"Alpha", "beta", "GAMMA"}));
        // Comparing a Memo column with 'gamma' finds the row stored as "GAMMA", ID 3.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'gamma'")
                                          .arg(q(db, "ID"), q(db, "Networks"), q(db, "Notes")))
                     .toInt(),
                 3);
    }

    void viewsResolveNames_data() { ty3test::addEngineRows(); }

    void viewsResolveNames()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine), kConn);
        // Inserts through insertRow, so each row gets samples for its other not-null columns.
        const auto add = [&](const char* table, const QVariantMap& values) {
            insertRow(db, QLatin1String(table), values);
        };
        // Organisation 10 is a service vendor and the location of most rows below; 11 is a plain
        // vendor.
        add("Organisations", {{"ID", 10}, {"Description", "Head Office"}, {"ServiceVendor", true}});
        add("Organisations", {{"ID", 11}, {"Description", "Acme"}});
        add("Contacts", {{"ID", 20},
                         {"Description", "Ann Lee"},
                         {"FirstName", "Ann"},
                         {"LastName", "Lee"},
                         {"OrganisationID", 10},
                         {"Technician", true}});
        add("Contacts", {{"ID", 21}, {"Description", "Bob"}, {"FirstName", "Bob"}});
        // Contact 22 points at organisation 99, which does not exist, and has no names. Contact 23
        // has only a last name.
        add("Contacts", {{"ID", 22}, {"Description", "Nobody"}, {"OrganisationID", 99}});
        add("Contacts", {{"ID", 23}, {"LastName", "Roe"}});
        add("Machines", {{"ID", 30},
                         {"Description", "PC1"},
                         {"UserID", 20},
                         {"VendorID", 11},
                         {"LocationID", 10}});
        // Machine 31's vendor 999 does not exist, and it is attached to machine 30.
        add("Machines", {{"ID", 31},
                         {"Description", "Printer"},
                         {"VendorID", 999},
                         {"LocationID", 10},
                         {"AttachmentID", 30}});
        add("Parts", {{"ID", 40}, {"Description", "Disk"}, {"AttachmentID", 30}, {"VendorID", 11}});
        // Part 41 has no attachment, which is what puts it in SpareParts.
        add("Parts", {{"ID", 41}, {"Description", "Spare disk"}, {"LocationID", 10}});
        add("Networks", {{"ID", 50}, {"Description", "LAN"}});
        add("NetworkInstalls",
            {{"ID", 51}, {"MachineID", 30}, {"NetworkID", 50}, {"InstalledByID", 21}});
        add("Software", {{"ID", 60}, {"Description", "Editor"}, {"PublisherID", 11}});
        add("Media", {{"ID", 61}, {"SoftwareID", 60}, {"VendorID", 11}});
        add("SoftwareInstalls", {{"ID", 62}, {"ContainerID", 30}, {"SoftwareID", 60}});
        add("Tasks", {{"ID", 70},
                      {"Description", "Fix it"},
                      {"ServiceID", 71},
                      {"AssignedByID", 20},
                      {"AssignedToID", 21}});
        add("Service", {{"ID", 71},
                        {"Description", "Repair"},
                        {"TaskID", 70},
                        {"MachineID", 30},
                        {"PartID", 40},
                        {"SoftwareID", 60},
                        {"NetworkID", 50},
                        {"VendorID", 10},
                        {"TechnicianID", 20},
                        {"ServicedByID", 10}});
        add("Miscellany",
            {{"ID", 80}, {"Description", "Toner"}, {"Total", 10}, {"LocationID", 10}});
        add("Miscellany", {{"ID", 81}, {"Description", "Paper"}, {"Total", 5}});
        // Two uses of Toner, 3 and 4, make InUse 7 and leave Available 3 of its Total 10. These
        // are AutoNumber rows, so no ID is given.
        add("MiscUses", {{"MiscID", 80}, {"UsageCount", 3}, {"Description", "Ann Lee"}});
        add("MiscUses", {{"MiscID", 80}, {"UsageCount", 4}});

        // (view, ID, column, expected value; an invalid QVariant for Null)
        struct Expect {
            const char* view;
            int id;
            const char* column;
            QVariant value;
        };
        // An invalid QVariant marks an expected Null in the table below.
        const QVariant null;
        const Expect expected[] = {
            {"MachineDetails", 30, "User", "Ann Lee"},
            {"MachineDetails", 30, "Vendor", "Acme"},
            {"MachineDetails", 30, "Location", "Head Office"},
            {"MachineDetails", 30, "Attachment", null},
            {"MachineDetails", 31, "User", null},
            {"MachineDetails", 31, "Vendor", null}, // dangling reference
            {"MachineDetails", 31, "Attachment", "PC1"},
            {"MachineDetails", 31, "AttachmentID", 30},
            {"PartDetails", 40, "Attachment", "PC1"},
            {"PartDetails", 40, "Vendor", "Acme"},
            {"PartDetails", 41, "Location", "Head Office"},
            {"SpareParts", 41, "Description", "Spare disk"},
            {"NetworkInstallDetails", 51, "Machine", "PC1"},
            {"NetworkInstallDetails", 51, "Network", "LAN"},
            {"NetworkInstallDetails", 51, "InstalledBy", "Bob"},
            {"SoftwareInstallDetails", 62, "ContainerID", 30},
            {"MediaDetails", 61, "Software", "Editor"},
            {"MediaDetails", 61, "Vendor", "Acme"},
            {"MediaDetails", 61, "Location", null},
            {"SoftwareDetails", 60, "Publisher", "Acme"},
            {"ServiceDetails", 71, "Task", "Fix it"},
            {"ServiceDetails", 71, "Network", "LAN"},
            {"ServiceDetails", 71, "Machine", "PC1"},
            {"ServiceDetails", 71, "Part", "Disk"},
            {"ServiceDetails", 71, "Software", "Editor"},
            {"ServiceDetails", 71, "Vendor", "Head Office"},
            {"ServiceDetails", 71, "Technician", "Ann Lee"},
            {"TaskDetails", 70, "ServiceLog", "Repair"},
            {"TaskDetails", 70, "AssignedBy", "Ann Lee"},
            {"TaskDetails", 70, "AssignedTo", "Bob"},
            {"ContactDetails", 20, "Organisation", "Head Office"},
            {"ContactDetails", 20, "FullName", "Ann Lee"},
            {"ContactDetails", 21, "FullName", "Bob"},
            {"ContactDetails", 22, "FullName", ""},
            {"ContactDetails", 22, "Organisation", null},
            {"ContactDetails", 23, "FullName", "Roe"},
            {"Technicians", 20, "FullName", "Ann Lee"},
            {"OrganisationDetails", 11, "Description", "Acme"},
            {"ServiceVendors", 10, "Description", "Head Office"},
            {"MiscellanyDetails", 80, "Location", "Head Office"},
            {"MiscellanyDetails", 80, "InUse", 7},
            {"MiscellanyDetails", 80, "Available", 3},
            {"MiscellanyDetails", 81, "InUse", 0},
            {"MiscellanyDetails", 81, "Available", 5},
            {"MiscellanyDetails", 81, "Location", null},
            {"NetworkDetails", 50, "Description", "LAN"},
        };
        for (const Expect& e : expected) {
            // Reads one column of one view row by ID; each view must return exactly one row per
            // ID.
            const QList<QSqlRecord> rows = ty3::sql::rows(
                db,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                    .arg(q(db, QLatin1String(e.column)), q(db, QLatin1String(e.view)), q(db, "ID")),
                {e.id});
            const QString where = QStringLiteral("%1 %2 %3")
                                      .arg(QLatin1String(e.view))
                                      .arg(e.id)
                                      .arg(QLatin1String(e.column));
            QVERIFY2(rows.size() == 1, qPrintable(where));
            const QVariant v = rows.first().value(0);
            // An expected Null requires a Null value. Anything else is compared as text, so 7 and
            // "7" are equal.
            if (!e.value.isValid()) {
                QVERIFY2(v.isNull(), qPrintable(where));
            } else {
                // An expected empty string is a valid QVariant, so contact 22's FullName must be
                // an empty string, not Null.
                QVERIFY2(!v.isNull(), qPrintable(where));
                QVERIFY2(v.toString() == e.value.toString(), qPrintable(where + v.toString()));
            }
        }

        // Row sets: one row per base row, the filtered views only theirs.
        const QList<QPair<const char*, QStringList>> ids{
            {"MachineDetails", {"30", "31"}},
            {"PartDetails", {"40", "41"}},
            {"SpareParts", {"41"}},
            {"ContactDetails", {"20", "21", "22", "23"}},
            {"Technicians", {"20"}},
            {"OrganisationDetails", {"10", "11"}},
            {"ServiceVendors", {"10"}},
            {"MiscellanyDetails", {"80", "81"}},
            {"NetworkInstallDetails", {"51"}},
            {"ServiceDetails", {"71"}},
        };
        // Each view's ID list, sorted, must equal the expected list. Joins must neither drop a
        // base row nor repeat one, and the filtered views keep only their own rows.
        for (const auto& [view, expectedIds] : ids) {
            QVERIFY2(firstColumn(ty3::sql::rows(
                         db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                                 .arg(q(db, "ID"), q(db, QLatin1String(view))))) == expectedIds,
                     view);
        }

        // The stock dialog's own query; display names compare without regard to case.
        const QList<QSqlRecord> stock = ty3::sql::rows(
            db, QStringLiteral("Select ID,Description,Total,InUse,Available from MiscellanyDetails "
                               "where ID=80"));
        // The query is written unquoted and in mixed case, so it must resolve both under SQLite's
        // case-insensitive names and under PostgreSQL's folding of unquoted names. It reads InUse
        // 7 and Available 3 for Toner.
        QCOMPARE(stock.size(), 1);
        QCOMPARE(stock.first().value(3).toInt(), 7);
        QCOMPARE(stock.first().value(4).toInt(), 3);
        // Machines 30 and 31 both have location 10, so a lowercase 'head office' must match 2
        // rows.
        QCOMPARE(
            ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 'head office'")
                                     .arg(q(db, "MachineDetails"), q(db, "Location")))
                .toInt(),
            2);
        // FullName is built from "Ann" and "Lee", and the capitalised 'ANN LEE' must still find
        // contact 20.
        QCOMPARE(
            ty3::sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'ANN LEE'")
                                     .arg(q(db, "ID"), q(db, "ContactDetails"), q(db, "FullName")))
                .toInt(),
            20);
    }

    void refusesNonEmptyDatabase_data() { ty3test::addEngineRows(); }

    void refusesNonEmptyDatabase()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const Engine e = ty3test::engineFromName(engine);

        {
            const QSqlDatabase db = ty3test::emptyDatabase(e, kConn);
            // A user table with one row makes the database non-empty.
            ty3::sql::exec(db, QStringLiteral("CREATE TABLE keepme (x INTEGER)"));
            ty3::sql::exec(db, QStringLiteral("INSERT INTO keepme VALUES (42)"));
            // Creation must throw and leave keepme, its value 42 and the absence of views exactly
            // as they were.
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, schema::createDatabase(db));
            QCOMPARE(lowered(engineObjects(db, QStringLiteral("table"))), QStringList{"keepme"});
            QVERIFY(engineObjects(db, QStringLiteral("view")).isEmpty());
            QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT x FROM keepme")).toInt(), 42);
            // The connection is still usable: nothing was left open.
            ty3::sql::exec(db, QStringLiteral("INSERT INTO keepme VALUES (43)"));
        }
        {
            // A view alone counts too.
            const QSqlDatabase db = ty3test::emptyDatabase(e, kConn);
            // A view with no table at all must still stop creation, and no table may be created
            // before the refusal.
            ty3::sql::exec(db, QStringLiteral("CREATE VIEW onlyview AS SELECT 1 AS x"));
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, schema::createDatabase(db));
            QVERIFY(engineObjects(db, QStringLiteral("table")).isEmpty());
        }
        {
            // A second run on a new database changes nothing either.
            const QSqlDatabase db = ty3test::freshDatabase(e, kConn);
            // The second run must throw and leave the seeds undoubled: Options keeps 1 row and
            // MachineTypes keeps 9.
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, schema::createDatabase(db));
            verifyMatchesListing(db);
            QCOMPARE(ty3::sql::scalar(
                         db, QStringLiteral("SELECT count(*) FROM %1").arg(q(db, "Options")))
                         .toInt(),
                     1);
            QCOMPARE(ty3::sql::scalar(
                         db, QStringLiteral("SELECT count(*) FROM %1").arg(q(db, "MachineTypes")))
                         .toInt(),
                     9);
        }
    }

    // A statement that fails part-way (here the last view, whose name a type already holds)
    // leaves no table behind. Only the server has objects that are neither tables nor views.
    void failureLeavesNothing()
    {
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        const QSqlDatabase db = ty3test::emptyDatabase(Engine::Postgres, kConn);
        // PostgreSQL gives each view a row type of the same name, so this type blocks the
        // lowercase NetworkDetails view and creation fails at that point.
        ty3::sql::exec(db, QStringLiteral("CREATE TYPE networkdetails AS (x integer)"));
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, schema::createDatabase(db));
        QVERIFY(engineObjects(db, QStringLiteral("table")).isEmpty());
        QVERIFY(engineObjects(db, QStringLiteral("view")).isEmpty());
        // The citext extension must be gone as well, so everything created before the failure has
        // been undone, not just the tables.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM pg_catalog.pg_extension "
                                                     "WHERE extname = 'citext'"))
                     .toInt(),
                 0);
    }

    void autoNumberNeverReused_data() { ty3test::addEngineRows(); }

    // Every autonumber keeps counting past a deleted highest ID.
    void autoNumberNeverReused()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const Engine e = ty3test::engineFromName(engine);
        const QSqlDatabase db = ty3test::freshDatabase(e, kConn);

        for (const Listing& l : kTables) {
            if (l.key != Key::Auto)
                continue;
            const QString table = QLatin1String(l.name);
            // The first listed column is the counter for Key::Auto tables.
            const QString key = words(l.columns).first();
            const auto maxId = [&] {
                return ty3::sql::scalar(
                           db,
                           QStringLiteral("SELECT max(%1) FROM %2").arg(q(db, key), q(db, table)))
                    .toInt();
            };
            // max over an empty table is Null, which toInt turns into 0. Items goes 0, then 1 and
            // 2, 2 is deleted, and the next row must get 3. The seeded MachineTypes goes 9, 10,
            // 11, then 12.
            const int before = maxId(); // the seeded tables already count
            // An empty map leaves the key to the engine; insertRow adds samples for any other
            // required columns.
            insertRow(db, table, {});
            insertRow(db, table, {});
            QCOMPARE(maxId(), before + 2);
            ty3::sql::exec(
                db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q(db, table), q(db, key)),
                {before + 2});
            insertRow(db, table, {});
            QVERIFY2(maxId() == before + 3, l.name);
        }

        // On the server an explicit ID fails at once instead of colliding with the counter later.
        const bool refused = insertRefused(db, QStringLiteral("Items"),
                                           {{"ID", 500}, {"ItemType", QStringLiteral("MACHINE")}});
        // SQLite accepts an explicit ID, while the server's ALWAYS identity refuses it.
        QCOMPARE(refused, e == Engine::Postgres);
    }

    void olderFormats_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("missingTables");
        QTest::addColumn<QString>("loanColumn");

        const QStringList monitor{"MonitorAlerts", "MonitorItems", "MonitorMachines"};
        const QStringList types{"MachineTypes", "PartTypes"};
        for (const char* e : {"sqlite", "postgres"}) {
            const QString engine = QLatin1String(e);
            const auto row = [&](const char* tag) -> QTestData& {
                return ty3test::newEngineRow(
                    engine, qPrintable(engine + QLatin1Char(' ') + QLatin1String(tag)));
            };
            // Core lacks Aliases, the monitor tables and the type tables, and stores the loan
            // count as Using. V30f renames it to UsageCount, V30i adds Aliases, and Monitor leaves
            // only the type tables missing.
            row("3.0h") << int(schema::Step::Core) << QStringList{"Aliases"} + monitor + types
                        << "Using";
            row("3.0f") << int(schema::Step::V30f) << QStringList{"Aliases"} + monitor + types
                        << "UsageCount";
            row("3.0i") << int(schema::Step::V30i) << monitor + types << "UsageCount";
            row("monitor") << int(schema::Step::Monitor) << types << "UsageCount";
        }
    }

    // An older format, as the upgrade tests start from: without the later tables, with the loan
    // count under its old name, and a stock view that reads it.
    void olderFormats()
    {
        QFETCH(QString, engine);
        QFETCH(int, format);
        QFETCH(QStringList, missingTables);
        QFETCH(QString, loanColumn);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::emptyDatabase(ty3test::engineFromName(engine), kConn);
        // Builds the older format directly on an empty database.
        schema::createDatabase(db, schema::Step(format));

        // The expected tables are the current listing minus those this format lacks. All views
        // exist in every format.
        QStringList expected = listedNames(kTables);
        for (const QString& t : missingTables)
            expected.removeAll(t);
        QCOMPARE(sortedLower(engineObjects(db, QStringLiteral("table"))), sortedLower(expected));
        QCOMPARE(sortedLower(engineObjects(db, QStringLiteral("view"))),
                 sortedLower(listedNames(kViews)));
        QStringList uses = words(listing("MiscUses").columns);
        // The old name takes UsageCount's place in the listing, so the column position must stay
        // the same.
        uses.replace(uses.indexOf(QStringLiteral("UsageCount")), loanColumn);
        QCOMPARE(lowered(engineColumnNames(db, QStringLiteral("MiscUses"))), lowered(uses));

        // Aliases brings its three seed rows whenever the format has the table.
        const int aliases = missingTables.contains(QStringLiteral("Aliases")) ? 0 : 3;
        if (aliases) {
            QCOMPARE(ty3::sql::scalar(
                         db, QStringLiteral("SELECT count(*) FROM %1").arg(q(db, "Aliases")))
                         .toInt(),
                     aliases);
        }
        QCOMPARE(
            ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(q(db, "Options")))
                .toInt(),
            1);

        insertRow(db, QStringLiteral("Miscellany"), {{"ID", 1}, {"Total", 9}});
        // Written by hand so the loan column can be named as this format stores it.
        ty3::sql::exec(db, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (1, 4)")
                               .arg(q(db, "MiscUses"), q(db, "MiscID"), q(db, loanColumn)));
        const QList<QSqlRecord> stock = ty3::sql::rows(
            db, QStringLiteral("SELECT %1, %2 FROM %3")
                    .arg(q(db, "InUse"), q(db, "Available"), q(db, "MiscellanyDetails")));
        QCOMPARE(stock.size(), 1);
        // The stock view must read the loan column under whichever name the format uses: 4 in use
        // of a Total of 9 leaves 5 available.
        QCOMPARE(stock.first().value(0).toInt(), 4);
        QCOMPARE(stock.first().value(1).toInt(), 5);
    }

    void initToolSqlite_data()
    {
        QTest::addColumn<QString>("existing"); // "", "database", "text", "no folder"
        QTest::addColumn<bool>("ifMissing");
        QTest::addColumn<int>("exitCode");

        // An existing database exits 1 without --if-missing and 0 with it, leaving the file
        // unchanged. A text file or a missing folder fails either way.
        QTest::newRow("new file") << "" << false << 0;
        QTest::newRow("new file, if missing") << "" << true << 0;
        QTest::newRow("existing database") << "database" << false << 1;
        QTest::newRow("existing database, if missing") << "database" << true << 0;
        QTest::newRow("not a database") << "text" << false << 1;
        QTest::newRow("not a database, if missing") << "text" << true << 1;
        QTest::newRow("folder missing") << "no folder" << false << 1;
        QTest::newRow("folder missing, if missing") << "no folder" << true << 1;
    }

    void initToolSqlite()
    {
        QFETCH(QString, existing);
        QFETCH(bool, ifMissing);
        QFETCH(int, exitCode);

        // Each data row works in its own folder, named from its tag with spaces replaced by
        // underscores, so files from one row never affect another.
        const QString dir = ty3test::tempRoot() + QStringLiteral("/initdb-") +
                            QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir().mkpath(dir));
        QString file = dir + QStringLiteral("/TY3.mdb");
        if (existing == QLatin1String("database")) {
            // The "database" case is prepared by a first successful run of the tool itself.
            QCOMPARE(runInitTool({"sqlite", file}).exitCode, 0);
        } else if (existing == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Name,Value\nnot,a database\n");
        } else if (existing == QLatin1String("no folder")) {
            file = dir + QStringLiteral("/missing/TY3.mdb");
        }
        // Taken before the run so an existing file can be shown untouched afterwards. It is empty
        // when the file does not exist yet.
        const QByteArray before = fileHash(file);

        QStringList args{"sqlite", file};
        if (ifMissing)
            args.append(QStringLiteral("--if-missing"));
        const ToolRun run = runInitTool(args);
        QCOMPARE(run.exitCode, exitCode);
        // Error output must appear exactly when the tool fails.
        QCOMPARE(run.errorOutput.trimmed().isEmpty(), exitCode == 0);

        if (!existing.isEmpty())
            QCOMPARE(fileHash(file), before); // an existing file is never changed
        // The tool must not create the missing folder or the file inside it.
        if (existing == QLatin1String("no folder"))
            QVERIFY(!QFileInfo::exists(file));
        // Nothing half-made is left beside it.
        QStringList left = QDir(dir).entryList(QDir::Files);
        // Only TY3.mdb may remain in the row's folder after the run, whether the tool succeeded or
        // not.
        left.removeAll(QStringLiteral("TY3.mdb"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));

        if (exitCode == 0) {
            // A successful run must leave the full schema, the single Options row and the database
            // in WAL journal mode.
            const QSqlDatabase db = ty3::openSqlite(kConn, file, true);
            verifyMatchesListing(db);
            QCOMPARE(
                ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM \"Options\"")).toInt(),
                1);
            QCOMPARE(ty3::sql::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(),
                     QStringLiteral("wal"));
        }
    }

    void initToolPostgres()
    {
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        // Creates an empty database on the server and closes kConn again, so the tool works on a
        // database this process no longer holds open.
        ty3test::emptyDatabase(Engine::Postgres, kConn);
        ty3::closeConnection(kConn);
        const QString name = ty3test::lastDatabaseLocation();
        const ty3test::PgServer server = ty3test::pgServer();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), server.password);
        // Index 2 of this list is the server text, which the unreachable case below replaces.
        const QStringList args{"postgres", "--server", server.serverText(), "--database",
                               name,       "--user",   server.user};

        // The password comes from libpq's own sources only: without them the login fails.
        QProcessEnvironment noPassword = env;
        noPassword.remove(QStringLiteral("PGPASSWORD"));
        // PGPASSFILE points at a file that does not exist, so libpq finds no password from the
        // environment or a password file.
        noPassword.insert(QStringLiteral("PGPASSFILE"),
                          ty3test::tempRoot() + QStringLiteral("/none"));
        // Without a password the login fails and the tool exits 1.
        QCOMPARE(runInitTool(args, noPassword).exitCode, 1);

        const ToolRun first = runInitTool(args, env);
        QVERIFY2(first.exitCode == 0, qPrintable(first.errorOutput));
        {
            const QSqlDatabase db = ty3::openPostgres(
                kConn, {server.serverText(), name, server.user, server.password, false});
            verifyMatchesListing(db);
            // An unquoted name, so it finds the table under PostgreSQL's lowercase folding.
            QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM options")).toInt(),
                     1);
        }
        // Closed before the next run so the tool again works on a database this process does not
        // hold open.
        ty3::closeConnection(kConn);

        const ToolRun again = runInitTool(args, env);
        QCOMPARE(again.exitCode, 1);
        // A database that already holds the schema is refused, and the message says it already
        // holds tables.
        QVERIFY(again.errorOutput.contains(QStringLiteral("already holds tables")));

        // Nobody listens on port 1.
        QStringList unreachable = args;
        // Replaces the server text with the same host on port 1, so the connection itself fails.
        unreachable[2] = server.host + QStringLiteral(":1");
        const ToolRun refused = runInitTool(unreachable, env);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(!refused.errorOutput.trimmed().isEmpty());
    }

    // The build leaves a ready database beside the programs.
    void buildMadeDefaultDatabase()
    {
        const QString built = QStringLiteral(TY3_BIN_DIR "/TY3.mdb");
        QVERIFY2(QFileInfo::exists(built), "the build did not create TY3.mdb beside the programs");
        const QString copy = ty3test::tempRoot() + QStringLiteral("/built-TY3.mdb");
        // QFile::copy does not overwrite, so any earlier copy is removed first. The test opens the
        // copy, which leaves the built file untouched.
        QFile::remove(copy);
        QVERIFY(QFile::copy(built, copy));
        const QSqlDatabase db = ty3::openSqlite(kConn, copy, true);
        verifyMatchesListing(db);
        for (const Listing& l : kViews) {
            QVERIFY2(lowered(engineColumnNames(db, QLatin1String(l.name))) ==
                         lowered(words(l.columns)),
                     l.name);
        }
    }
};

// TestSchema is declared in this .cpp with Q_OBJECT, so the generated moc file is included after
// it.
TY3_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
