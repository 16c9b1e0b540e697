/*
 * Builds, once and for the whole program, the list of tables a transfer copies after Items, and
 * for each one the columns read from the source and those that carry record IDs through the ID
 * map. Record tables share a six-column header and end with Notes, while the other tables name
 * their columns outright. copyLists() holds the result in a static, and findCopyList() returns
 * pointers into it. emptiedTables() and runTables() are derived from that same list, so a table
 * added to build() appears in all three.
 */
#include "CopyLists.h"

#include "api/Schema.h"

namespace ty3::transfer {

namespace {

const QString kItems = QStringLiteral("Items");
const QString kOptions = QStringLiteral("Options");

// The header columns every record table starts with.
QStringList header(const QStringList& own)
{
    // Order matters: these columns come first in every record table's copy list, ahead of the
    // table's own columns.
    return QStringList{QStringLiteral("ID"),          QStringLiteral("Archive"),
                       QStringLiteral("ArchiveDate"), QStringLiteral("System"),
                       QStringLiteral("Template"),    QStringLiteral("Description")} +
           own;
}

QStringList words(const char* list)
{
    // SkipEmptyParts makes an empty string give an empty list, so "" means no columns or no
    // translated IDs, and a doubled space adds no blank name.
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A record table: header, own columns, Notes; its own ID is always translated.
CopyList record(const char* table, const char* own, const char* references)
{
    // For example, record("Networks", "Type", "") reads ID, Archive, ArchiveDate, System,
    // Template, Description, Type, Notes and translates only ID.
    return {QString::fromLatin1(table), header(words(own)) + QStringList{QStringLiteral("Notes")},
            QStringList{QStringLiteral("ID")} + words(references)};
}

CopyList plain(const char* table, const char* columns, const char* translated)
{
    // Unlike record(), no header, no Notes and no translated ID are added, so the row's own ID is
    // not carried over.
    return {QString::fromLatin1(table), words(columns), words(translated)};
}

// Every Options column but those that stay the target's own (its refresh settings).
CopyList options()
{
    // These are compared case-insensitively against the schema's column names.
    const QStringList kept{QStringLiteral("Refresh_Enabled"), QStringLiteral("Refresh_Interval")};
    // UserID is the only translated column, and it has to appear in the column list to be mapped.
    CopyList list{kOptions, {}, {QStringLiteral("UserID")}};
    // The source's first row overwrites the target's single Options row instead of being inserted.
    list.singleRow = true;
    // The column set follows the schema's Options table, so a column added there is copied unless
    // it is listed in `kept`.
    for (const QString& c : schema::findTable(kOptions)->columnNames()) {
        if (!kept.contains(c, Qt::CaseInsensitive))
            list.columns.append(c);
    }
    return list;
}

QList<CopyList> build()
{
    // These asset columns are shared by Machines and Parts and are appended after each table's own
    // leading columns.
    const char* asset = "VendorID LocationID AttachmentID Make Model ModelNumber SerialNumber "
                        "BarcodeNumber DateAcquired PurchasePrice DateSold SalePrice "
                        "DepreciationMethod DepreciationRate WarrantyExpires WarrantyDetails";
    // The order of the appends is the run order that copyLists() and runTables() report.
    QList<CopyList> l;
    l.append(plain("Alarms", "ItemID AlarmTime RemindMe AlarmType", "ItemID"));
    l.append(record("Contacts",
                    "OrganisationID Title FirstName LastName WorkPhone HomePhone MobilePhone "
                    "FaxNumber User Technician Manager Password",
                    "OrganisationID"));
    l.append(plain("CustomFields", "ItemID Description Value", "ItemID"));
    CopyList fields = plain("GenericFields", "ItemType Description", "");
    // GenericFields and GenericLinks carry no IDs, and a definition the target already holds is
    // not added a second time.
    fields.skipExisting = true;
    l.append(fields);
    CopyList links = plain("GenericLinks", "ItemType Description", "");
    links.skipExisting = true;
    l.append(links);
    l.append(plain("Hyperlinks", "ItemID Description Hyperlink", "ItemID"));
    l.append(record("Journal", "ContactID ItemID EventDate", "ContactID ItemID"));
    // The QByteArray temporary lives until the end of the full expression, so constData() stays
    // valid while record() copies the text.
    l.append(record("Machines", (QByteArray("Type Name UserID ") + asset).constData(),
                    "UserID VendorID LocationID AttachmentID"));
    l.append(record("Media",
                    "VendorID LocationID SoftwareID Licenses SerialNumber BarcodeNumber "
                    "DateAcquired PurchasePrice DateSold SalePrice DepreciationMethod "
                    "DepreciationRate",
                    "VendorID LocationID SoftwareID"));
    l.append(record("Miscellany", "LocationID Total Minimum", "LocationID"));
    l.append(plain("MiscUses", "Description MiscID UserID UsageCount ReturnDate", "MiscID UserID"));
    l.append(record("NetworkInstalls", "MachineID NetworkID InstalledByID DateInstalled",
                    "MachineID NetworkID InstalledByID"));
    l.append(record("Networks", "Type", ""));
    l.append(options());
    l.append(record("Organisations",
                    "ServiceVendor SalesVendor PostalAddress PhysicalAddress Phone Fax", ""));
    l.append(record("Parts", (QByteArray("Type ") + asset).constData(),
                    "VendorID LocationID AttachmentID"));
    l.append(record("Service",
                    "TaskID NetworkID MachineID PartID SoftwareID VendorID TechnicianID "
                    "ServicedByID ServiceDate DatePromised DateCompleted DateDelivered LaborHours "
                    "EstimatedCost ActualCost Closed",
                    "TaskID NetworkID MachineID PartID SoftwareID VendorID TechnicianID "
                    "ServicedByID"));
    l.append(
        record("Software", "Product PublisherID Version Platform ContractExpirey", "PublisherID"));
    l.append(record("SoftwareInstalls", "ContainerID SoftwareID InstalledByID DateInstalled",
                    "ContainerID SoftwareID InstalledByID"));
    l.append(record("SoftwarePackages", "", ""));
    l.append(record("Tasks",
                    "Priority ServiceID ItemID AssignedByID AssignedToID ActivationDate DateDue "
                    "EstimatedHours EstimatedCost ActualCost Closed DateClosed",
                    "ServiceID ItemID AssignedByID AssignedToID"));
    return l;
}

} // namespace

const QList<CopyList>& copyLists()
{
    // A function-local static is built once, on the first call and in a thread-safe way, so the
    // pointers returned by findCopyList stay valid for the rest of the program.
    static const QList<CopyList> lists = build();
    return lists;
}

const CopyList* findCopyList(const QString& table)
{
    for (const CopyList& l : copyLists()) {
        // The match ignores case, and Items is not in the list, so it gives nullptr just like a
        // table that is not copied.
        if (l.table.compare(table, Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

const QStringList& emptiedTables()
{
    // Alarms and Options are left out, and Items is put in because it is not one of the copy
    // lists. The result is sorted and so does not follow the run order.
    static const QStringList tables = [] {
        QStringList out{kItems};
        for (const CopyList& l : copyLists()) {
            if (l.table != QLatin1String("Alarms") && l.table != kOptions)
                out.append(l.table);
        }
        // Sorting ignores case, so the order does not depend on how a table's name is capitalised.
        out.sort(Qt::CaseInsensitive);
        return out;
    }();
    return tables;
}

QStringList runTables()
{
    // This list is rebuilt on every call and keeps the run order: Items first, then each copy list
    // as build() appends it.
    QStringList out{kItems};
    for (const CopyList& l : copyLists())
        out.append(l.table);
    return out;
}

} // namespace ty3::transfer
