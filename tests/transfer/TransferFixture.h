/*
 * Builds the databases the transfer tests copy between, and checks what a copy left in the target.
 * Every row goes in through insertRow, which turns each value into the form the engine stores for
 * its schema column. record first adds an Items row, so the record takes that row's ID. fillSource
 * lays down a source full of awkward references and fillTarget a target with records of its own;
 * the tests then run the transfer. dump gives a sorted, engine-neutral picture for
 * before-and-after equality, and verifyCopy finds each copied row again by its key column. itemIds
 * must be read from the target before the copy, since verifyCopy uses that set to tell new IDs
 * from ones the target already had.
 */
#pragma once

// Databases for the transfer tests: a source with a web of references, a target with records of
// its own, and the checks that compare them after a copy.

#include "api/Dialect.h"
#include "api/Schema.h"
#include "platform/core/Money.h"
#include "platform/data/Sql.h"
#include "ty3import/CopyLists.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSqlRecord>
#include <QStringList>
#include <QTest>

namespace transferfixture {

using ty3::schema::Type;

// Converts a value to what the engine stores for the column's declared type. A column the schema
// does not know, an invalid value and a Null pass unchanged, so a Null stays Null on both engines.
// Booleans become true/false on PostgreSQL and 1/0 elsewhere. Date-times go through the dialect,
// and currency goes through the dialect after Money::fromDouble. For example {"Archive", true} in
// Machines binds 1 on SQLite and true on PostgreSQL.
inline QVariant dbValue(const QSqlDatabase& db, const QString& table, const QString& column,
                        const QVariant& v)
{
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    const ty3::schema::Column* c = ty3::schema::findColumn(table, column);
    if (!c || !v.isValid() || v.isNull())
        return v;
    switch (c->type) {
    case Type::Boolean:
        return d.engine() == ty3::Engine::Postgres ? QVariant(v.toBool())
                                                   : QVariant(v.toBool() ? 1 : 0);
    case Type::DateTime:
        return d.dateTimeValue(v.toDateTime());
    case Type::Currency:
        return d.moneyValue(ty3::Money::fromDouble(v.toDouble()));
    default:
        return v;
    }
}

// Columns and binds are collected in one loop, so each bind stays at its column's position; they
// come in the QVariantMap's key order. The table's schema entry is dereferenced without a check,
// so the table must be one the schema declares.
inline void insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    QStringList columns;
    QVariantList binds;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns.append(it.key());
        binds.append(dbValue(db, table, it.key(), it.value()));
    }
    const ty3::schema::Table* t = ty3::schema::findTable(table);
    ty3::sql::exec(
        db, ty3::schema::insertStatement(ty3::Dialect::forDatabase(db).engine(), *t, columns),
        binds);
}

inline int newItem(const QSqlDatabase& db, const QString& type)
{
    // The database assigns the ID and hands it back through RETURNING in the same statement, so no
    // second query is needed to learn it. The Items row carries only its type.
    return ty3::sql::scalar(
               db, QStringLiteral("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID"), {type})
        .toInt();
}

/// A record with its Items row; returns its ID.
inline int record(const QSqlDatabase& db, const QString& table, QVariantMap values)
{
    // The Items row comes first and its ID is then written into the record's own ID column, so a
    // record and its Items row share one ID. The item type comes from the schema's entry for the
    // table.
    const int id = newItem(db, ty3::schema::findTable(table)->itemType);
    values.insert(QStringLiteral("ID"), id);
    insertRow(db, table, values);
    return id;
}

/// The unique column by which a copied row is found again in the target.
inline QString keyColumn(const QString& table)
{
    // Alarms rows are found by their AlarmType and every other table's rows by Description. That
    // is why each fixture row carries a description of its own, such as "S-Machine" or "T-Org".
    return table == QLatin1String("Alarms") ? QStringLiteral("AlarmType")
                                            : QStringLiteral("Description");
}

// The IDs fillSource gave to the records the tests look at afterwards; each stays 0 until
// fillSource sets it. orphanItem is an Items ID with no record behind it.
struct Source {
    int org = 0, contact = 0, machine = 0, peripheral = 0, selfRef = 0, part = 0, software = 0,
        task = 0, service = 0, misc = 0, orphanItem = 0;
};

/// A source in which every kind of reference occurs: shared, cyclic, self-referencing, negative,
/// dangling and Null; with an Items row that has no record and IDs not starting at 1.
inline Source fillSource(const QSqlDatabase& db)
{
    using M = QVariantMap;
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    Source s;
    // Leave a gap so that source and target numbering differ.
    for (int i = 0; i < 7; ++i)
        newItem(db, S("MACHINE"));
    // The seven rows are removed again, so the only Items row without a record afterwards is
    // orphanItem.
    ty3::sql::exec(db, S("DELETE FROM Items"));
    // The time carries milliseconds, so the DateTime columns must keep them on both engines for
    // normal's ISO text with milliseconds to compare equal.
    const QDateTime when(QDate(2003, 4, 5), QTime(6, 7, 8, 9));

    s.org = record(db, S("Organisations"),
                   M{{S("Description"), S("S-Org")},
                     {S("ServiceVendor"), true},
                     {S("PostalAddress"), S("1 Quay\nPort")},
                     {S("Phone"), S("555-1")}});
    // The password is already in the hashed form, which the copy carries over unchanged.
    s.contact = record(db, S("Contacts"),
                       M{{S("Description"), S("S-Contact")},
                         {S("OrganisationID"), s.org},
                         {S("FirstName"), S("Ann")},
                         {S("User"), true},
                         {S("Password"), S("pbkdf2-sha256$1000$c2FsdA==$aGFzaA==")}});
    // Made between two records, so the ID without a record lies among the record IDs rather than
    // after them.
    s.orphanItem = newItem(db, S("MACHINE")); // its record was removed long ago
    // One organisation is referenced by three columns here and by other tables later, a shared
    // reference. The price has four decimals and the depreciation rate is a fraction, so the
    // currency and double conversions are both exercised.
    s.machine = record(db, S("Machines"),
                       M{{S("Description"), S("S-Machine")},
                         {S("UserID"), s.contact},
                         {S("VendorID"), s.org},
                         {S("LocationID"), s.org},
                         {S("PurchasePrice"), 1234.5678},
                         {S("DateAcquired"), when},
                         {S("DepreciationRate"), 0.25},
                         {S("Archive"), true},
                         {S("ArchiveDate"), when}});
    // UserID -5 is negative and VendorID 999999 points at no record. The copy must turn both into
    // Null, which copiesAndRenumbers checks.
    s.peripheral = record(db, S("Machines"),
                          M{{S("Description"), S("S-Peripheral")},
                            {S("AttachmentID"), s.machine},
                            {S("UserID"), -5},
                            {S("VendorID"), 999999}});
    s.selfRef = record(db, S("Machines"), M{{S("Description"), S("S-Self")}});
    // The record's own ID is known only once record returns, so the self-reference is set by an
    // update afterwards.
    ty3::sql::exec(db, S("UPDATE Machines SET AttachmentID = ID WHERE ID = ?"), {s.selfRef});
    s.part = record(db, S("Parts"),
                    M{{S("Description"), S("S-Part")},
                      {S("AttachmentID"), s.machine},
                      {S("VendorID"), s.org},
                      {S("SalePrice"), 10.5}});
    s.software = record(db, S("Software"),
                        M{{S("Description"), S("S-Software")},
                          {S("PublisherID"), s.org},
                          {S("ContractExpirey"), when}});
    s.task = record(db, S("Tasks"),
                    M{{S("Description"), S("S-Task")},
                      {S("ItemID"), s.machine},
                      {S("AssignedToID"), s.contact},
                      {S("Closed"), true}});
    s.service = record(db, S("Service"),
                       M{{S("Description"), S("S-Service")},
                         {S("TaskID"), s.task},
                         {S("MachineID"), s.machine},
                         {S("PartID"), s.part},
                         {S("SoftwareID"), s.software},
                         {S("VendorID"), s.org},
                         {S("TechnicianID"), s.contact},
                         {S("ServicedByID"), s.org},
                         {S("LaborHours"), 1.5},
                         {S("ActualCost"), 99.99}});
    // The task was made before its service, so its ServiceID is set now. Tasks and Service then
    // reference each other in a cycle.
    ty3::sql::exec(db, S("UPDATE Tasks SET ServiceID = ? WHERE ID = ?"), {s.service, s.task});
    const int network = record(db, S("Networks"), M{{S("Description"), S("S-Network")}});
    record(db, S("NetworkInstalls"),
           M{{S("Description"), S("S-NetInstall")},
             {S("MachineID"), s.machine},
             {S("NetworkID"), network},
             {S("InstalledByID"), s.contact}});
    record(db, S("SoftwareInstalls"),
           M{{S("Description"), S("S-SoftInstall")},
             {S("ContainerID"), s.machine},
             {S("SoftwareID"), s.software},
             {S("InstalledByID"), s.contact}});
    record(db, S("Media"),
           M{{S("Description"), S("S-Medium")}, {S("SoftwareID"), s.software}, {S("Licenses"), 5}});
    s.misc = record(db, S("Miscellany"),
                    M{{S("Description"), S("S-Misc")}, {S("LocationID"), s.org}, {S("Total"), 9}});
    record(db, S("Journal"),
           M{{S("Description"), S("S-Journal")},
             {S("ContactID"), s.contact},
             {S("ItemID"), s.machine},
             {S("EventDate"), when}});
    record(db, S("SoftwarePackages"), M{{S("Description"), S("S-Package")}});
    // These rows are inserted without an Items row, so they have no record ID; they are found
    // again only by their key column.
    insertRow(db, S("MiscUses"),
              M{{S("Description"), S("S-Loan")},
                {S("MiscID"), s.misc},
                {S("UserID"), s.contact},
                {S("UsageCount"), 2}});
    insertRow(db, S("CustomFields"),
              M{{S("Description"), S("S-Field")}, {S("ItemID"), s.machine}, {S("Value"), S("42")}});
    insertRow(db, S("Hyperlinks"),
              M{{S("Description"), S("S-Link")},
                {S("ItemID"), s.part},
                {S("Hyperlink"), S("https://example.org/")}});
    insertRow(db, S("Alarms"),
              M{{S("AlarmType"), S("S-Alarm")}, {S("ItemID"), s.task}, {S("AlarmTime"), when}});
    // fillTarget adds "machine"/"asset TAG", which equals the first of these definitions only when
    // letter case is ignored, as the tests' sets of generic rows do.
    insertRow(db, S("GenericFields"),
              M{{S("ItemType"), S("MACHINE")}, {S("Description"), S("Asset tag")}});
    insertRow(db, S("GenericFields"), M{{S("ItemType"), S("PART")}, {S("Description"), S("Slot")}});
    insertRow(db, S("GenericLinks"),
              M{{S("ItemType"), S("PART")}, {S("Description"), S("Manual")}});
    // The literal for false differs by engine, so it comes from the dialect. UserID points at the
    // contact, so the single Options row also holds a reference to renumber.
    ty3::sql::exec(db,
                   QStringLiteral("UPDATE Options SET UserID = ?, Journal_Machines_Create = %1, "
                                  "BarCodes_Type = 'Code 39', Refresh_Interval = 5")
                       .arg(ty3::Dialect::forDatabase(db).falseLiteral()),
                   {s.contact});
    return s;
}

/// Records of the target's own; one generic field equals the source's.
inline void fillTarget(const QSqlDatabase& db)
{
    using M = QVariantMap;
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    // Twenty Items rows without records, so many IDs the source uses are already taken in the
    // target.
    for (int i = 0; i < 20; ++i)
        newItem(db, S("PART")); // target IDs run ahead of the source's
    const int org = record(db, S("Organisations"), M{{S("Description"), S("T-Org")}});
    record(db, S("Machines"), M{{S("Description"), S("T-Machine")}, {S("VendorID"), org}});
    // The target's alarm refers to the target's own organisation and must survive both methods.
    insertRow(db, S("Alarms"), M{{S("AlarmType"), S("T-Alarm")}, {S("ItemID"), org}});
    insertRow(db, S("GenericFields"),
              M{{S("ItemType"), S("machine")}, {S("Description"), S("asset TAG")}});
    insertRow(db, S("GenericLinks"),
              M{{S("ItemType"), S("NETWORK")}, {S("Description"), S("Diagram")}});
    // Values unlike the source's (Refresh_Interval 5, 'Code 39'), so a test can tell which side's
    // setting ended up in the target.
    ty3::sql::exec(db, S("UPDATE Options SET Refresh_Interval = 77, BarCodes_Type = 'EAN'"));
}

inline qint64 count(const QSqlDatabase& db, const QString& table)
{
    // The dialect quotes the table name, since an identifier may need quoting on one engine and
    // not on the other.
    return ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") +
                                    ty3::Dialect::forDatabase(db).quoteIdentifier(table))
        .toLongLong();
}

/// A value in one comparable form, whichever engine it came from.
inline QString normal(const QString& table, const QString& column, const QVariant& v)
{
    // Null or invalid becomes "<null>", so a Null and an empty text never compare equal, and a
    // column the schema does not know is treated as text. Doubles go through QString::number, so
    // 0.25 prints "0.25" whatever the engine returns. Integer kinds go through toLongLong, so 42
    // prints "42" whether it was stored as a number or as text. Date-times go through
    // dateTimeFromDb and then ISO text with milliseconds.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<null>");
    const ty3::schema::Column* c = ty3::schema::findColumn(table, column);
    switch (c ? c->type : Type::Text) {
    case Type::Boolean:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::DateTime:
        return ty3::dateTimeFromDb(v).toString(Qt::ISODateWithMs);
    case Type::Currency:
        return ty3::Money::fromVariant(v)->toString();
    case Type::Double:
        return QString::number(v.toDouble());
    case Type::Integer:
    case Type::SmallInteger:
    case Type::AutoNumber:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

/// Every row of the 22 tables, in a form that compares across engines; order-independent.
inline QStringList dump(const QSqlDatabase& db)
{
    // Each row becomes "Table:v1|v2|..." in the schema's column order, read under the dialect's
    // stored name for each column; sorting makes the list independent of row order. IDs are part
    // of each row, so two dumps are equal only when nothing was added, removed or renumbered. The
    // tests rely on this to show that a failed run left the target as it was.
    QStringList out;
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    for (const QString& table : ty3::transfer::runTables()) {
        const ty3::schema::Table* t = ty3::schema::findTable(table);
        for (const QSqlRecord& r :
             ty3::sql::rows(db, QStringLiteral("SELECT * FROM ") + d.quoteIdentifier(table))) {
            QStringList fields;
            for (const ty3::schema::Column& c : t->columns)
                fields.append(normal(table, c.name, r.value(d.storedName(c.name))));
            out.append(table + QLatin1Char(':') + fields.join(QLatin1Char('|')));
        }
    }
    out.sort();
    return out;
}

/// The column of the first row whose key column holds `key`, as stored.
inline QList<QSqlRecord> rowsByKey(const QSqlDatabase& db, const QString& table, const QString& key)
{
    // Returns every row whose key column equals key, not only the first; callers treat any count
    // but one as a failure.
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    return ty3::sql::rows(db,
                          QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                              .arg(d.quoteIdentifier(table), d.quoteIdentifier(keyColumn(table))),
                          {key});
}

/// Whether a column holds a record ID: in this schema every integer column named "...ID" does.
inline bool isReference(const ty3::schema::Column& column)
{
    // For example VendorID is a reference, and so is a record table's own ID when it is declared
    // Integer. An AutoNumber ID is not, nor is an integer column such as UsageCount.
    return column.type == Type::Integer && column.name.endsWith(QLatin1String("ID"));
}

/// Checks that every source row of the 21 copied tables (the generic definitions and Options
/// aside) arrived once, under a new ID, with its values, and with every reference pointing at the
/// record that the referenced source record became. Returns what is wrong, or an empty text; the
/// map it found goes to `mapOut`.
inline QString verifyCopy(const QSqlDatabase& source, const QSqlDatabase& target,
                          const QSet<qint64>& targetIdsBefore,
                          QHash<qint64, qint64>* mapOut = nullptr)
{
    // Works in two passes over the copy lists. The first pass matches each source record to its
    // one target row by Description. It rejects a new ID the target held before the run or an
    // Items type that changed, and it builds the old-to-new ID map. The second pass compares every
    // schema column except AutoNumber ones: references through the map, everything else through
    // normal. For example the peripheral's VendorID 999999 is not in the map, so "<null>" is
    // expected.
    const ty3::Dialect& sd = ty3::Dialect::forDatabase(source);
    const ty3::Dialect& td = ty3::Dialect::forDatabase(target);
    QHash<qint64, qint64> map;
    // First the records' own IDs, found again by their unique descriptions.
    for (const ty3::transfer::CopyList& list : ty3::transfer::copyLists()) {
        // Lists without an ID column hold rows that are not records, so they add nothing to the
        // map.
        if (!list.columns.contains(QStringLiteral("ID")))
            continue;
        for (const QSqlRecord& r : ty3::sql::rows(source, QStringLiteral("SELECT * FROM ") +
                                                              sd.quoteIdentifier(list.table))) {
            const QString key = r.value(sd.storedName(QStringLiteral("Description"))).toString();
            const QList<QSqlRecord> found = rowsByKey(target, list.table, key);
            if (found.size() != 1)
                return QStringLiteral("%1 \"%2\" arrived %3 times")
                    .arg(list.table, key)
                    .arg(found.size());
            const qint64 oldId = r.value(sd.storedName(QStringLiteral("ID"))).toLongLong();
            const qint64 newId =
                found.first().value(td.storedName(QStringLiteral("ID"))).toLongLong();
            // A new ID found in targetIdsBefore means the row took an ID the target already had.
            if (targetIdsBefore.contains(newId))
                return QStringLiteral("%1 \"%2\" took the ID %3 of a target record")
                    .arg(list.table, key)
                    .arg(newId);
            const QString oldType = ty3::sql::scalar(source,
                                                     QStringLiteral("SELECT ItemType FROM "
                                                                    "Items WHERE ID = ?"),
                                                     {oldId})
                                        .toString();
            const QString newType = ty3::sql::scalar(target,
                                                     QStringLiteral("SELECT ItemType FROM "
                                                                    "Items WHERE ID = ?"),
                                                     {newId})
                                        .toString();
            if (oldType != newType)
                return QStringLiteral("%1 \"%2\": item type %3 became %4")
                    .arg(list.table, key, oldType, newType);
            // Only record IDs enter the map, so an Items row without a record, such as orphanItem,
            // maps to nothing here.
            map.insert(oldId, newId);
        }
    }
    // Then every row's columns: references through the map, everything else as it was.
    for (const ty3::transfer::CopyList& list : ty3::transfer::copyLists()) {
        // Single-row and skip-existing lists are not compared row by row; the tests check them
        // through counts and single values.
        if (list.singleRow || list.skipExisting)
            continue;
        for (const QSqlRecord& r : ty3::sql::rows(source, QStringLiteral("SELECT * FROM ") +
                                                              sd.quoteIdentifier(list.table))) {
            const QString key = r.value(sd.storedName(keyColumn(list.table))).toString();
            const QList<QSqlRecord> found = rowsByKey(target, list.table, key);
            if (found.size() != 1)
                return QStringLiteral("%1 \"%2\" arrived %3 times")
                    .arg(list.table, key)
                    .arg(found.size());
            // Every column the schema declares, not only those the list names.
            for (const ty3::schema::Column& column : ty3::schema::findTable(list.table)->columns) {
                if (column.type == Type::AutoNumber)
                    continue;
                const QString& c = column.name;
                const QVariant was = r.value(sd.storedName(c));
                const QVariant is = found.first().value(td.storedName(c));
                QString expected;
                if (isReference(column)) {
                    // A Null reads as 0. Like a negative or dangling ID, it expects "<null>"
                    // unless the map holds it.
                    const qint64 old = was.isNull() ? 0 : was.toLongLong();
                    expected = map.contains(old) ? QString::number(map.value(old))
                                                 : QStringLiteral("<null>");
                } else {
                    expected = normal(list.table, c, was);
                }
                const QString actual = normal(list.table, c, is);
                if (actual != expected)
                    return QStringLiteral("%1 \"%2\".%3 is %4, expected %5")
                        .arg(list.table, key, c, actual, expected);
            }
        }
    }
    if (mapOut)
        *mapOut = map;
    return {};
}

inline QSet<qint64> itemIds(const QSqlDatabase& db)
{
    QSet<qint64> ids;
    // The tests take this set before a run and pass it to verifyCopy.
    for (const QSqlRecord& r : ty3::sql::rows(db, QStringLiteral("SELECT ID FROM Items")))
        ids.insert(r.value(0).toLongLong());
    return ids;
}

} // namespace transferfixture
