/*
 * Builds the test inventory by writing rows straight into the given database. insertRow turns a
 * column list into one parameterized INSERT. record puts a new ID from TY3_API_Data_NewID and a
 * Description ahead of the caller's columns, and customField and hyperlink attach extra rows to an
 * item by its ID. makeInventory calls these in an order where each record a row refers to is made
 * first, keeps the ID of each named record in an Inventory keyed by a short name, and returns it.
 * Tests read those IDs back through idText, because they differ from one database to the next.
 */
#pragma once

// A small inventory in the host's database for the detail reports: records of every kind that
// name each other, with custom fields, hyperlinks and notes.

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/TY3_API_Data.h"
#include "platform/core/Money.h"
#include "platform/data/Sql.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>

namespace reporttest {

using Columns = QList<QPair<QString, QVariant>>;

// Wraps the amount as a ty3::Money inside the QVariant, so insertRow sees the Money meta type and
// binds it through the dialect's moneyValue instead of as a plain double.
inline QVariant money(double amount)
{
    return QVariant::fromValue(ty3::Money::fromDouble(amount));
}

// Hour and minute default to zero, so when(2024, 1, 12) is midnight at the start of 12 January
// 2024. The QDateTime result is the type insertRow recognises as a date to convert.
inline QVariant when(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

/// Inserts a row; dates and money bound as the engine keeps them.
inline void insertRow(const QSqlDatabase& db, const QString& table, const Columns& columns)
{
    // The dialect for this connection decides how names are quoted and how dates and money are
    // stored, so the same column list serves every engine the tests run on.
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    QStringList names;
    QStringList marks;
    QVariantList binds;
    // Each column adds a quoted name, a ? mark and a bound value at the same index, which keeps
    // the three lists aligned. With two columns the statement reads INSERT INTO table (a,b) VALUES
    // (?,?), with a and b quoted by the dialect.
    for (const auto& [name, value] : columns) {
        names.append(d.quoteIdentifier(name));
        marks.append(QStringLiteral("?"));
        // Only the exact QDateTime and ty3::Money meta types are converted. Ints, doubles, bools
        // and strings are bound as given.
        if (value.metaType() == QMetaType::fromType<QDateTime>())
            binds.append(d.dateTimeValue(value.toDateTime()));
        else if (value.metaType() == QMetaType::fromType<ty3::Money>())
            binds.append(d.moneyValue(value.value<ty3::Money>()));
        else
            binds.append(value);
    }
    // The table name goes into the text as passed, without the dialect's quoting, while every
    // value travels as a bound parameter.
    ty3::sql::exec(db,
                   QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                   binds);
}

/// A record with a new ID from Items.
inline int record(const QSqlDatabase& db, const char* itemType, const char* table,
                  const QString& description, Columns columns = {})
{
    // The ID comes from the API for the given item type, so the tests read IDs back from Inventory
    // rather than writing numbers into their expectations.
    const int id = TY3_API_Data_NewID(QString::fromLatin1(itemType));
    // Prepending Description and then ID leaves ID first and Description second, ahead of the
    // caller's columns. columns is a by-value copy, so the caller's list is left unchanged.
    columns.prepend({QStringLiteral("Description"), description});
    columns.prepend({QStringLiteral("ID"), id});
    insertRow(db, QString::fromLatin1(table), columns);
    return id;
}

// Adds one CustomFields row tied to an item through ItemID. An item can get several, as
// Workstation Alpha does below.
inline void customField(const QSqlDatabase& db, int itemId, const QString& description,
                        const QString& value)
{
    insertRow(db, QStringLiteral("CustomFields"),
              {{QStringLiteral("ItemID"), itemId},
               {QStringLiteral("Description"), description},
               {QStringLiteral("Value"), value}});
}

// Adds one Hyperlinks row tied to an item through ItemID, holding a description and the link text.
inline void hyperlink(const QSqlDatabase& db, int itemId, const QString& description,
                      const QString& link)
{
    insertRow(db, QStringLiteral("Hyperlinks"),
              {{QStringLiteral("ItemID"), itemId},
               {QStringLiteral("Description"), description},
               {QStringLiteral("Hyperlink"), link}});
}

/// The records, by a short name.
struct Inventory {
    // Maps short names such as acme or alpha to the IDs the database gave those records.
    QHash<QString, int> id;
    QString idText(const char* name) const
    {
        // A name that was never stored gives 0 from QHash::value, so idText returns "0" instead of
        // failing. A misspelt name therefore shows up only as a wrong ID in the expected text.
        return QString::number(id.value(QLatin1String(name)));
    }
};

// Each record is inserted after every record its columns point at. The returned Inventory holds
// only the IDs stored under a name; install, medium and usage rows are not kept.
inline Inventory makeInventory(const QSqlDatabase& db)
{
    Inventory inv;
    auto& id = inv.id;
    // S turns each UTF-8 literal into a QString, so the column lists can be written as plain
    // literals.
    const auto S = [](const char* s) { return QString::fromUtf8(s); };

    // Organisations come first because contacts, machines, parts and software refer to them
    // through OrganisationID, VendorID, LocationID or PublisherID.
    id["acme"] = record(db, "ORGANISATION", "Organisations", S("Acme Supplies"),
                        {{S("Phone"), S("555-0100")},
                         {S("Fax"), S("555-0101")},
                         {S("ServiceVendor"), true},
                         {S("SalesVendor"), false},
                         {S("PhysicalAddress"), S("1 Main Street\nSpringfield")},
                         {S("PostalAddress"), S("PO Box 7")},
                         {S("Notes"), S("Our main supplier.")}});
    // Head Office and Store Room serve as locations: machines, parts and the DVD point at Head
    // Office, and the USB sticks point at Store Room.
    id["office"] = record(db, "ORGANISATION", "Organisations", S("Head Office"));
    id["store"] = record(db, "ORGANISATION", "Organisations", S("Store Room"));
    id["macro"] =
        record(db, "ORGANISATION", "Organisations", S("Macrohard"), {{S("SalesVendor"), true}});
    // Anna belongs to Acme and is a manager and a user. Her Password column holds a value that the
    // report tests check is never printed.
    id["anna"] = record(db, "CONTACT", "Contacts", S("Anna Smith"),
                        {{S("OrganisationID"), id["acme"]},
                         {S("Title"), S("Ms")},
                         {S("FirstName"), S("Anna")},
                         {S("LastName"), S("Smith")},
                         {S("WorkPhone"), S("555-1001")},
                         {S("HomePhone"), S("555-1002")},
                         {S("MobilePhone"), S("555-1003")},
                         {S("FaxNumber"), S("555-1004")},
                         {S("Manager"), true},
                         {S("User"), true},
                         {S("Password"), S("pbkdf2-sha256$1000$c2FsdA$secrethashvalue")}});
    // Bert is the technician who later installs, services and is assigned the task, so he has to
    // exist before those rows.
    id["bert"] =
        record(db, "CONTACT", "Contacts", S("Bert Jones"),
               {{S("FirstName"), S("Bert")}, {S("LastName"), S("Jones")}, {S("Technician"), true}});

    // Alpha fills nearly every machine column, including a date-only warranty expiry, a purchase
    // price of 1234.5 and a depreciation rate of 20. Every detail and cost report therefore has a
    // value to print. Its row must exist before the printer, parts and installs that point at it.
    id["alpha"] = record(db, "MACHINE", "Machines", S("Workstation Alpha"),
                         {{S("Name"), S("ALPHA")},
                          {S("Type"), S("Desktop")},
                          {S("UserID"), id["anna"]},
                          {S("VendorID"), id["acme"]},
                          {S("LocationID"), id["office"]},
                          {S("Make"), S("Dell")},
                          {S("Model"), S("OptiPlex")},
                          {S("ModelNumber"), S("7090")},
                          {S("SerialNumber"), S("SN-1001")},
                          {S("BarcodeNumber"), S("BC-1001")},
                          {S("WarrantyDetails"), S("Three years on site")},
                          {S("WarrantyExpires"), when(2026, 5, 31)},
                          {S("DateAcquired"), when(2023, 3, 5)},
                          {S("PurchasePrice"), money(1234.5)},
                          {S("DepreciationMethod"), S("Straight Line")},
                          {S("DepreciationRate"), 20.0},
                          {S("Notes"), S("Bought for the design team.")}});
    // Beta carries only a type, giving the reports a machine whose optional columns are empty.
    id["beta"] =
        record(db, "MACHINE", "Machines", S("Workstation Beta"), {{S("Type"), S("Server")}});
    // The printer is attached to Alpha through AttachmentID and has its own barcode and serial
    // number.
    id["printer"] = record(db, "MACHINE", "Machines", S("Laser Printer"),
                           {{S("Type"), S("Printer")},
                            {S("AttachmentID"), id["alpha"]},
                            {S("BarcodeNumber"), S("BC-1002")},
                            {S("SerialNumber"), S("SN-1002")}});
    // Three custom fields and two hyperlinks hang off Alpha. The third field's description is in
    // lower case, unlike the others.
    customField(db, id["alpha"], S("Warranty Ref"), S("WR-9"));
    customField(db, id["alpha"], S("Asset Tag"), S("AT-77"));
    customField(db, id["alpha"], S("cost centre"), S("CC-4"));
    hyperlink(db, id["alpha"], S("Manual"), S("https://example.com/manual"));
    hyperlink(db, id["alpha"], S("Driver page"), S("https://example.com/drivers"));

    // The card has a sale date and a negative sale price of -12.25 beside its purchase price of
    // 310. The report expectations list it as absent from Part Details and Part History.
    id["card"] = record(db, "PART", "Parts", S("Graphics Card"),
                        {{S("Type"), S("Expansion Card")},
                         {S("AttachmentID"), id["alpha"]},
                         {S("BarcodeNumber"), S("BC-P1")},
                         {S("SerialNumber"), S("SN-P1")},
                         {S("VendorID"), id["acme"]},
                         {S("LocationID"), id["office"]},
                         {S("Make"), S("Radeon")},
                         {S("PurchasePrice"), money(310)},
                         {S("DateSold"), when(2024, 6, 30)},
                         {S("SalePrice"), money(-12.25)}});
    // The memory is attached to Alpha, while the disk and board below are attached to nothing.
    id["memory"] = record(db, "PART", "Parts", S("Memory 16GB"),
                          {{S("Type"), S("Integrated Circuit")}, {S("AttachmentID"), id["alpha"]}});
    id["disk"] = record(db, "PART", "Parts", S("Spare Disk"), {{S("Type"), S("Storage Device")}});
    id["board"] = record(db, "PART", "Parts", S("Old Board"), {{S("Type"), S("Main Board")}});

    // The LAN carries notes and the Wi-Fi network does not, so one network fills the Notes field
    // and the other leaves it empty.
    id["lan"] = record(db, "NETWORK", "Networks", S("Office LAN"),
                       {{S("Type"), S("Ethernet")}, {S("Notes"), S("Second floor.")}});
    id["wifi"] = record(db, "NETWORK", "Networks", S("Guest Wi-Fi"), {{S("Type"), S("Wireless")}});
    // Links Alpha to the LAN, installed by Bert. Its ID is not kept because no test looks it up by
    // name.
    record(db, "NETWORK_INSTALL", "NetworkInstalls", S("Office LAN link"),
           {{S("MachineID"), id["alpha"]},
            {S("NetworkID"), id["lan"]},
            {S("InstalledByID"), id["bert"]},
            {S("DateInstalled"), when(2023, 3, 7)}});

    // Macrohard is the suite's publisher through PublisherID. It is also flagged as a sales vendor
    // above.
    id["suite"] = record(db, "SOFTWARE", "Software", S("Office Suite 2021"),
                         {{S("PublisherID"), id["macro"]},
                          {S("Version"), S("2021")},
                          {S("Platform"), S("Windows")}});
    id["editor"] = record(db, "SOFTWARE", "Software", S("Text Editor"));
    // The DVD records 25 licences for the suite, and the install below is one use of them.
    record(db, "MEDIUM", "Media", S("Office DVD"),
           {{S("SoftwareID"), id["suite"]},
            {S("LocationID"), id["office"]},
            {S("BarcodeNumber"), S("BC-M1")},
            {S("Licenses"), 25}});
    // The software install names its machine through ContainerID rather than MachineID.
    record(db, "SOFTWARE_INSTALL", "SoftwareInstalls", S("Office Suite on Alpha"),
           {{S("ContainerID"), id["alpha"]},
            {S("SoftwareID"), id["suite"]},
            {S("InstalledByID"), id["bert"]},
            {S("DateInstalled"), when(2023, 3, 6)}});
    customField(db, id["suite"], S("Licence Holder"), S("IT Department"));
    hyperlink(db, id["suite"], S("Vendor site"), S("https://example.com/suite"));

    // The task points at Alpha as its item, Anna as assigner and Bert as assignee, so all three
    // are made before it.
    id["task"] = record(db, "TASK", "Tasks", S("Fix noise"),
                        {{S("Priority"), S("High")},
                         {S("ItemID"), id["alpha"]},
                         {S("AssignedByID"), id["anna"]},
                         {S("AssignedToID"), id["bert"]},
                         {S("ActivationDate"), when(2024, 1, 9)},
                         {S("DateDue"), when(2024, 1, 15)},
                         {S("EstimatedHours"), 2.0},
                         {S("EstimatedCost"), money(100)}});
    // The fan is made just before the service that uses it as its part.
    id["fan"] = record(db, "PART", "Parts", S("Case Fan"), {{S("AttachmentID"), id["alpha"]}});
    // The service refers to the task, LAN, Alpha, fan, suite, Acme and Bert, so it comes after all
    // of them.
    id["service"] = record(db, "SERVICE", "Service", S("Replace fan"),
                           {{S("TaskID"), id["task"]},
                            {S("NetworkID"), id["lan"]},
                            {S("MachineID"), id["alpha"]},
                            {S("PartID"), id["fan"]},
                            {S("SoftwareID"), id["suite"]},
                            {S("VendorID"), id["acme"]},
                            {S("TechnicianID"), id["bert"]},
                            {S("ServiceDate"), when(2024, 1, 10, 9, 30)},
                            {S("DatePromised"), when(2024, 1, 12)},
                            {S("DateDelivered"), when(2024, 1, 11)},
                            {S("DateCompleted"), when(2024, 1, 11, 16, 5)},
                            {S("LaborHours"), 1.5},
                            {S("EstimatedCost"), money(80)},
                            {S("ActualCost"), money(95.25)},
                            {S("Closed"), true}});
    // The task and the service point at each other. The service is inserted with TaskID once the
    // task exists, and only then can this update fill in the task's ServiceID.
    ty3::sql::exec(db, S("UPDATE Tasks SET ServiceID=? WHERE ID=?"), {id["service"], id["task"]});
    // A service with nothing but a description, next to the fully filled one above.
    id["quick"] = record(db, "SERVICE", "Service", S("Clean keyboard"));

    // The USB sticks have a stock total of 50 and a minimum of 10. The cables have a total only.
    id["usb"] = record(db, "MISCELLANY", "Miscellany", S("USB Sticks"),
                       {{S("LocationID"), id["store"]}, {S("Total"), 50}, {S("Minimum"), 10}});
    id["cables"] = record(db, "MISCELLANY", "Miscellany", S("Cables"), {{S("Total"), 40}});
    // MiscUses rows get no ID from Items. The two uses of the USB sticks add up to 3 + 2 = 5.
    insertRow(db, S("MiscUses"),
              {{S("Description"), S("Anna Smith")},
               {S("MiscID"), id["usb"]},
               {S("UserID"), id["anna"]},
               {S("UsageCount"), 3},
               {S("ReturnDate"), when(2024, 2, 1)}});
    insertRow(db, S("MiscUses"),
              {{S("Description"), S("Bert Jones")},
               {S("MiscID"), id["usb"]},
               {S("UserID"), id["bert"]},
               {S("UsageCount"), 2}});
    // The use of cables names its user only through Description and has no UserID.
    insertRow(
        db, S("MiscUses"),
        {{S("Description"), S("Carl Cooper")}, {S("MiscID"), id["cables"]}, {S("UsageCount"), 7}});

    // The journal entry carries a contact, an item, an event time of 10:15 and notes.
    id["created"] = record(db, "JOURNAL", "Journal", S("Machine created"),
                           {{S("ContactID"), id["anna"]},
                            {S("ItemID"), id["alpha"]},
                            {S("EventDate"), when(2024, 3, 1, 10, 15)},
                            {S("Notes"), S("Made from the desktop template.")}});
    // Points at the printer, so journal output can name the item it relates to.
    id["moved"] = record(db, "JOURNAL", "Journal", S("anna moved the printer"),
                         {{S("ContactID"), id["anna"]}, {S("ItemID"), id["printer"]}});
    // Flagged as archived. Journal Details expects this entry not to be printed.
    id["old"] = record(db, "JOURNAL", "Journal", S("Archived entry"),
                       {{S("Archive"), true}, {S("ItemID"), id["beta"]}});
    return inv;
}

} // namespace reporttest
