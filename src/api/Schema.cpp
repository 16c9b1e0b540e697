/*
 * Describes the whole database as data and turns it into SQL for SQLite or PostgreSQL. buildTables
 * and buildViews assemble Table, Column, Index and View values once, kept in the static lists
 * behind tables() and views(). Later changes to the layout are tracked by Step: each table and
 * column says in which format it appeared, was renamed or was widened. columnInFormat maps every
 * column to its form in an older format. The create, index and view renderers use that mapping, so
 * the same definitions can build any supported format. createDatabase runs the statements and seed
 * rows in one transaction and refuses a database that already has tables or views.
 */
#include "api/Schema.h"

#include "api/Connection.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

#include <optional>

namespace ty3::schema {

namespace {

// ---- Column constructors

Column makeColumn(const QString& name, Type type, int width = 0, bool notNull = false)
{
    // Every field not set here (caption, range, addedIn, replaces, widenedIn, oldWidth) keeps what
    // Column's own initialisation gives it. Callers that need one of them set it on the returned
    // copy, as rate and contractExpiry do.
    Column c;
    c.name = name;
    c.type = type;
    c.width = width;
    c.notNull = notNull;
    return c;
}

Column integer(const QString& name, bool notNull = false)
{
    // The width stays 0 because only the Text case of sqliteType and postgresType reads it, to
    // build the length check.
    return makeColumn(name, Type::Integer, 0, notNull);
}

Column autoNumber(const QString& name)
{
    // Marked not null, but both renderers ignore notNull for AutoNumber: the column always becomes
    // the table's generated primary key.
    return makeColumn(name, Type::AutoNumber, 0, true);
}

Column flag(const QString& name)
{
    // Not null, so both engines render it with a default of false. An insert that leaves the flag
    // out stores false rather than Null. Notified in MonitorAlerts is the one Boolean built
    // without this helper.
    return makeColumn(name, Type::Boolean, 0, true);
}

Column dateTime(const QString& name, bool notNull = false)
{
    return makeColumn(name, Type::DateTime, 0, notNull);
}

Column text(const QString& name, int width, bool notNull = false)
{
    // The width becomes the length check on both engines, so text("Type", 50) yields a column that
    // rejects a 51-character value.
    return makeColumn(name, Type::Text, width, notNull);
}

Column memo(const QString& name)
{
    // Memo has no width, so neither engine adds a length check.
    return makeColumn(name, Type::Memo);
}

Column currency(const QString& name)
{
    // Stored as REAL on SQLite but numeric(19,4) on PostgreSQL, so the same amount can round
    // differently on the two engines.
    return makeColumn(name, Type::Currency);
}

Column real(const QString& name)
{
    return makeColumn(name, Type::Double);
}

// Per cent of the value a year: what depreciation can take at most is the whole value.
Column rate(const QString& name)
{
    Column c = makeColumn(name, Type::Double);
    // The range is data for whoever reads the column's metadata. Neither renderer turns it into a
    // database constraint.
    c.range = ty3::NumberRange{0, 100};
    return c;
}

Column blob(const QString& name)
{
    return makeColumn(name, Type::Blob);
}

// Stored so spelled; users read it right.
Column contractExpiry()
{
    // Without the caption, displayName would give "Contract Expirey" from wordsOf.
    Column c = dateTime(QStringLiteral("ContractExpirey"));
    c.caption = QStringLiteral("Contract Expiry");
    return c;
}

QList<Index> indexesOn(const QString& table, const QStringList& columns)
{
    QList<Index> out;
    // One single-column index per name, e.g. table Journal with {"ItemID"} gives
    // IX_Journal_ItemID. An empty list gives no indexes.
    for (const QString& c : columns)
        out.append({QStringLiteral("IX_%1_%2").arg(table, c), {c}});
    return out;
}

// One index over several columns, named after them.
Index compositeIndex(const QString& table, const QStringList& columns)
{
    // Tasks with {"Archive", "Closed", "DateDue"} gives IX_Tasks_Archive_Closed_DateDue, the
    // columns in the order given.
    return {QStringLiteral("IX_%1_%2").arg(table, columns.join(QLatin1Char('_'))), columns};
}

// The alarm check runs every half minute on every client: each kind's condition is read from an
// index that holds just the live (and open) records by their date (the stock below its minimum,
// which no date orders, from an index of just those rows), each kind's alarms are found by their
// type, and the snoozed and the new alarms by their times.
void addAlarmIndexes(QList<Table>& tables)
{
    // Table names here are matched case-sensitively against Table::name. A name that matches no
    // table adds nothing and raises no error. Alarms is listed three times and so gets three extra
    // indexes.
    const struct {
        const char* table;
        QStringList columns;
    } wanted[] = {
        {"Tasks", {"Archive", "Closed", "DateDue"}},
        {"Service", {"Archive", "Closed", "DatePromised"}},
        {"Machines", {"Archive", "WarrantyExpires"}},
        {"Parts", {"Archive", "WarrantyExpires"}},
        {"Software", {"Archive", "ContractExpirey"}},
        {"MiscUses", {"ReturnDate"}},
        {"Alarms", {"AlarmType", "ItemID"}},
        {"Alarms", {"RemindMe", "AlarmTime"}},
        {"Alarms", {"AlarmTime"}},
    };
    // Appends after the single-column indexes that recordTable and autoTable set up. That is why
    // buildTables calls this only once every table is in the list.
    for (const auto& w : wanted) {
        for (Table& t : tables) {
            if (t.name == QLatin1String(w.table))
                t.indexes.append(compositeIndex(t.name, w.columns));
        }
    }
    // The where clause is a function of Engine, not a fixed string, so createIndexStatements can
    // render it with that engine's quoting and false literal.
    for (Table& t : tables) {
        if (t.name != QLatin1String("Miscellany"))
            continue;
        // The same terms as the check's condition, so that both engines see the index serves it.
        t.indexes.append(
            {QStringLiteral("IX_Miscellany_UnderStock"), {QStringLiteral("ID")}, [](Engine engine) {
                 // Looked up per call, at render time, not while the schema is built.
                 const Dialect& d = Dialect::forEngine(engine);
                 return QStringLiteral("%1 = %2 AND %3 < %4")
                     .arg(d.quoteIdentifier(QStringLiteral("Archive")), d.falseLiteral(),
                          d.quoteIdentifier(QStringLiteral("Total")),
                          d.quoteIdentifier(QStringLiteral("Minimum")));
             }});
    }
}

// Every record table: the six header columns, its own columns, Notes last. The ID is taken from
// Items, so it is a plain integer key here.
Table recordTable(const QString& name, const QString& itemType, const QList<Column>& own,
                  const QStringList& indexed = {})
{
    Table t;
    t.name = name;
    // RecordId makes keyColumn return "ID". columnDefinition then renders it as a plain integer
    // primary key with no generator, so each insert must supply the ID.
    t.key = KeyKind::RecordId;
    t.itemType = itemType;
    // The header columns come first in every record table, so their positions are the same in all
    // of them. Views and columnIndex rely only on names, not on these positions.
    t.columns = {integer(QStringLiteral("ID"), true),     flag(QStringLiteral("Archive")),
                 dateTime(QStringLiteral("ArchiveDate")), flag(QStringLiteral("System")),
                 flag(QStringLiteral("Template")),        text(QStringLiteral("Description"), 255)};
    t.columns += own;
    t.columns.append(memo(QStringLiteral("Notes")));
    // Set here, before addAlarmIndexes appends the composite indexes for this table.
    t.indexes = indexesOn(name, indexed);
    return t;
}

Table autoTable(const QString& name, const QList<Column>& columns, const QStringList& indexed = {},
                Step addedIn = Step::Core)
{
    Table t;
    t.name = name;
    t.key = KeyKind::AutoNumber;
    t.columns = columns;
    t.indexes = indexesOn(name, indexed);
    // createStatements skips the table entirely for any format earlier than addedIn, and so do
    // createDatabase's seed rows.
    t.addedIn = addedIn;
    return t;
}

Table keylessTable(const QString& name, const QList<Column>& columns)
{
    Table t;
    t.name = name;
    // None gives keyColumn an empty name and no primary key. These tables get no indexes.
    t.key = KeyKind::None;
    t.columns = columns;
    return t;
}

// The columns Machines and Parts share after their Type.
QList<Column> assetColumns(bool withNameAndUser)
{
    QList<Column> c{text(QStringLiteral("Type"), 50)};
    // Only Machines passes true, so its Name and UserID sit right after Type. Parts goes straight
    // from Type to VendorID.
    if (withNameAndUser)
        c += {text(QStringLiteral("Name"), 50), integer(QStringLiteral("UserID"))};
    c += {integer(QStringLiteral("VendorID")),
          integer(QStringLiteral("LocationID")),
          integer(QStringLiteral("AttachmentID")),
          text(QStringLiteral("Make"), 50),
          text(QStringLiteral("Model"), 50),
          text(QStringLiteral("ModelNumber"), 50),
          text(QStringLiteral("SerialNumber"), 50),
          text(QStringLiteral("BarcodeNumber"), 30),
          dateTime(QStringLiteral("DateAcquired")),
          currency(QStringLiteral("PurchasePrice")),
          dateTime(QStringLiteral("DateSold")),
          currency(QStringLiteral("SalePrice")),
          text(QStringLiteral("DepreciationMethod"), 50),
          rate(QStringLiteral("DepreciationRate")),
          dateTime(QStringLiteral("WarrantyExpires")),
          text(QStringLiteral("WarrantyDetails"), 50)};
    return c;
}

// The Options flags in column order, grouped by the value a new database gives them.
struct OptionGroup {
    // Each column is named by prefix plus name, e.g. "Journal_" + "Machines_Create" gives
    // Journal_Machines_Create. Every name in a group starts with that group's initial value.
    const char* prefix;
    QStringList names;
    QVariant initial;
};

QList<OptionGroup> optionGroups()
{
    const QVariant on(true);
    const QVariant off(false);
    return {
        {"Journal_",
         {"Networks_Create",      "Networks_Install",     "Networks_Remove",
          "Networks_Delete",      "Machines_Create",      "Machines_Attach",
          "Machines_Detach",      "Machines_Delete",      "Machines_ChangeLocation",
          "Machines_ChangeUser",  "Parts_Create",         "Parts_Install",
          "Parts_Remove",         "Parts_Move",           "Parts_Delete",
          "Parts_ChangeLocation", "Software_Create",      "Software_Install",
          "Software_Remove",      "Software_Delete",      "Media_Create",
          "Media_Delete",         "Media_ChangeLocation", "Miscellany_Create",
          "Miscellany_Delete",    "Organisations_Create", "Organisations_Delete",
          "Individuals_Create",   "Individuals_Delete",   "Service_Create",
          "Service_Delete",       "Tasks_Create",         "Tasks_Delete"},
         on},
        {"Service_",
         {"Networks_Install", "Networks_Remove", "Machines_Attach", "Machines_Detach",
          "Parts_Install", "Parts_Remove", "Software_Install", "Software_Remove"},
         off},
        {"Comfirm_Delete_",
         {"Networks", "NetworkInstalls", "Machines", "Parts", "Software", "SoftwareInstalls",
          "Media", "Miscellany", "MiscUses", "Organisations", "Individuals", "Service", "Tasks",
          "Journal", "CustomField", "HyperLink"},
         on},
    };
}

Table optionsTable()
{
    Table t = keylessTable(QStringLiteral("Options"), {integer(QStringLiteral("UserID"))});
    t.singleRow = true;
    QVariantList values{QVariant(QMetaType::fromType<int>())};

    // Appends the column and its initial value together, so the two lists cannot drift apart.
    auto addFlag = [&](const QString& name, const QVariant& initial) {
        t.columns.append(flag(name));
        values.append(initial);
    };
    for (const OptionGroup& g : optionGroups()) {
        for (const QString& n : g.names)
            addFlag(QLatin1String(g.prefix) + n, g.initial);
    }
    addFlag(QStringLiteral("Refresh_Enabled"), false);
    // Appended by hand because it is an integer, not a flag. Its value is pushed on the next line
    // to keep the pairing.
    t.columns.append(integer(QStringLiteral("Refresh_Interval"))); // seconds
    values.append(60);
    addFlag(QStringLiteral("Login_Required"), false);
    for (const char* n :
         {"Overdue_Task", "Overdue_Service", "Overdue_Miscellany", "UnderStock_Miscellany",
          "NoWarranty_Machine", "NoWarranty_Part", "ContractExpired"})
        addFlag(QStringLiteral("Alarm_") + QLatin1String(n), true);
    addFlag(QStringLiteral("BarCodes_Generate"), false);
    t.columns.append(text(QStringLiteral("BarCodes_Type"), 50));
    // A Null of type QString, so a new database has no bar-code type chosen.
    values.append(QVariant(QMetaType::fromType<QString>()));

    // Every column takes part in the seed. The one row carries 70 values: UserID, 33 + 8 + 16
    // grouped flags, and the 12 columns added after them.
    t.seed.columns = t.columnNames();
    t.seed.rows = {values};
    return t;
}

// MachineTypes and PartTypes share their shape.
Table typeTable(const QString& name, const QList<QPair<const char*, int>>& seeds)
{
    // The ID comes from the table's own generator. Description is required, and the table exists
    // only from Step::Types.
    Table t = autoTable(name,
                        {autoNumber(QStringLiteral("ID")), integer(QStringLiteral("ImageIndex")),
                         text(QStringLiteral("Description"), 255, true)},
                        {}, Step::Types);
    // The order matches each pair (description, image), so each seed row binds its Description
    // first and its ImageIndex second.
    t.seed.columns = {QStringLiteral("Description"), QStringLiteral("ImageIndex")};
    for (const auto& [description, image] : seeds)
        t.seed.rows.append({QString::fromLatin1(description), image});
    return t;
}

QList<Table> buildTables()
{
    // Latin-1 is enough because every literal passed here is plain ASCII.
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    QList<Table> t;

    // Items is an auto-numbered table whose ItemType has the same width, 16, as the ItemType
    // columns of GenericFields and GenericLinks.
    Table items = autoTable(S("Items"), {autoNumber(S("ID")), text(S("ItemType"), 16)});
    items.indexes = indexesOn(S("Items"), {S("ItemType")});
    t.append(items);

    // Tables are appended in the order createStatements issues their CREATE TABLE statements.
    t.append(
        recordTable(S("Contacts"), S("CONTACT"),
                    {integer(S("OrganisationID")), text(S("Title"), 50), text(S("FirstName"), 50),
                     text(S("LastName"), 50), text(S("WorkPhone"), 30), text(S("HomePhone"), 30),
                     text(S("MobilePhone"), 30), text(S("FaxNumber"), 30), flag(S("User")),
                     flag(S("Technician")), flag(S("Manager")),
                     // Holds "pbkdf2-sha256$<iterations>$<salt>$<hash>", never a password.
                     text(S("Password"), 255)},
                    {S("OrganisationID")}));
    t.append(recordTable(S("Journal"), S("JOURNAL"),
                         {integer(S("ContactID")), integer(S("ItemID")), dateTime(S("EventDate"))},
                         {S("ItemID")}));
    // AttachmentID is indexed on Machines and Parts. The attachment lookups and the SpareParts
    // filter read that column.
    t.append(recordTable(S("Machines"), S("MACHINE"), assetColumns(true), {S("AttachmentID")}));
    t.append(recordTable(
        S("Media"), S("MEDIUM"),
        {integer(S("VendorID")), integer(S("LocationID")), integer(S("SoftwareID")),
         integer(S("Licenses")), text(S("SerialNumber"), 50), text(S("BarcodeNumber"), 30),
         dateTime(S("DateAcquired")), currency(S("PurchasePrice")), dateTime(S("DateSold")),
         currency(S("SalePrice")), text(S("DepreciationMethod"), 50), rate(S("DepreciationRate"))},
        {S("SoftwareID")}));
    // Total and Minimum are the two columns the IX_Miscellany_UnderStock condition compares.
    t.append(recordTable(S("Miscellany"), S("MISCELLANY"),
                         {integer(S("LocationID")), integer(S("Total")), integer(S("Minimum"))}));
    t.append(recordTable(S("Networks"), S("NETWORK"), {text(S("Type"), 50)}));
    t.append(recordTable(S("NetworkInstalls"), S("NETWORK_INSTALL"),
                         {integer(S("MachineID")), integer(S("NetworkID")),
                          integer(S("InstalledByID")), dateTime(S("DateInstalled"))},
                         {S("MachineID"), S("NetworkID")}));
    t.append(
        recordTable(S("Organisations"), S("ORGANISATION"),
                    {flag(S("ServiceVendor")), flag(S("SalesVendor")), memo(S("PostalAddress")),
                     memo(S("PhysicalAddress")), text(S("Phone"), 30), text(S("Fax"), 30)}));
    t.append(recordTable(S("Parts"), S("PART"), assetColumns(false), {S("AttachmentID")}));
    t.append(recordTable(S("Service"), S("SERVICE"),
                         {integer(S("TaskID")), integer(S("NetworkID")), integer(S("MachineID")),
                          integer(S("PartID")), integer(S("SoftwareID")), integer(S("VendorID")),
                          integer(S("TechnicianID")), integer(S("ServicedByID")),
                          dateTime(S("ServiceDate")), dateTime(S("DatePromised")),
                          dateTime(S("DateCompleted")), dateTime(S("DateDelivered")),
                          real(S("LaborHours")), currency(S("EstimatedCost")),
                          currency(S("ActualCost")), flag(S("Closed"))},
                         {S("MachineID")}));
    t.append(recordTable(S("Software"), S("SOFTWARE"),
                         {text(S("Product"), 255), integer(S("PublisherID")),
                          text(S("Version"), 50), text(S("Platform"), 50), contractExpiry()}));
    t.append(recordTable(S("SoftwareInstalls"), S("SOFTWARE_INSTALL"),
                         {integer(S("ContainerID")), integer(S("SoftwareID")),
                          integer(S("InstalledByID")), dateTime(S("DateInstalled"))},
                         {S("ContainerID"), S("SoftwareID")}));
    // With no columns of its own, SoftwarePackages holds only the header columns and Notes.
    t.append(recordTable(S("SoftwarePackages"), S("SOFTWARE_PACKAGE"), {}));
    t.append(recordTable(S("Tasks"), S("TASK"),
                         {text(S("Priority"), 50), integer(S("ServiceID")), integer(S("ItemID")),
                          integer(S("AssignedByID")), integer(S("AssignedToID")),
                          dateTime(S("ActivationDate")), dateTime(S("DateDue")),
                          real(S("EstimatedHours")), currency(S("EstimatedCost")),
                          currency(S("ActualCost")), flag(S("Closed")), dateTime(S("DateClosed"))},
                         {S("ItemID")}));

    t.append(autoTable(S("CustomFields"),
                       {autoNumber(S("ID")), integer(S("ItemID")), text(S("Description"), 255),
                        text(S("Value"), 255)},
                       {S("ItemID")}));
    t.append(autoTable(S("Hyperlinks"),
                       {autoNumber(S("ID")), integer(S("ItemID")), text(S("Description"), 50),
                        text(S("Hyperlink"), 255)},
                       {S("ItemID")}));
    // As wide as the Description of the CustomFields and Hyperlinks rows they become.
    t.append(
        keylessTable(S("GenericFields"), {text(S("ItemType"), 16), text(S("Description"), 255)}));
    t.append(
        keylessTable(S("GenericLinks"), {text(S("ItemType"), 16), text(S("Description"), 50)}));

    // Before V30f this column exists under the name Using. columnInFormat renames it for older
    // formats, so CREATE TABLE, column lists and the MiscellanyDetails loan sum all use Using
    // there.
    Column usageCount = integer(S("UsageCount"));
    usageCount.addedIn = Step::V30f;
    usageCount.replaces = S("Using");
    // Description holds the borrower's name as the individual's record has it, which must fit
    // whole; older databases kept 50 characters.
    Column loanee = text(S("Description"), 255);
    // These two fields feed Column::widthIn, which columnInFormat uses to give a format before
    // Loanees the 50-character width.
    loanee.widenedIn = Step::Loanees;
    loanee.oldWidth = 50;
    t.append(autoTable(S("MiscUses"),
                       {autoNumber(S("ID")), loanee, integer(S("MiscID")), integer(S("UserID")),
                        usageCount, dateTime(S("ReturnDate"))},
                       {S("MiscID")}));
    // Besides the ItemID index given here, addAlarmIndexes later adds three more on Alarms.
    t.append(autoTable(S("Alarms"),
                       {autoNumber(S("ID")), integer(S("ItemID")), dateTime(S("AlarmTime")),
                        dateTime(S("RemindMe")), text(S("AlarmType"), 50)},
                       {S("ItemID")}));
    t.append(optionsTable());

    t.append(autoTable(S("Report_Items"),
                       {autoNumber(S("ItemId")), integer(S("FolderId")), text(S("ItemName"), 50),
                        integer(S("ItemSize")), integer(S("ItemType")), real(S("Modified")),
                        real(S("Deleted")), blob(S("Template"))}));
    // These column names start in lower case, unlike the rest. Table::column, findTable and
    // findColumn compare without regard to case, so a lookup under either spelling finds them.
    t.append(autoTable(S("rbFolder"), {autoNumber(S("folderId")), text(S("folderName"), 60),
                                       integer(S("parentId"))}));
    t.append(autoTable(S("rbItem"),
                       {autoNumber(S("itemId")), integer(S("folderId")), text(S("itemName"), 60),
                        integer(S("itemSize")), integer(S("itemType")), real(S("modified")),
                        real(S("deleted")), blob(S("template"))}));
    t.append(keylessTable(S("rbTable"), {text(S("tableName"), 60), text(S("tableAlias"), 60)}));
    t.append(
        keylessTable(S("rbField"),
                     {text(S("tableName"), 60), text(S("fieldName"), 60), text(S("fieldAlias"), 60),
                      text(S("datatype"), 60), text(S("selectable"), 1), text(S("searchable"), 1),
                      text(S("sortable"), 1), text(S("autosearch"), 1), text(S("mandatory"), 1)}));
    t.append(keylessTable(S("rbJoin"), {text(S("tableName1"), 60), text(S("tableName2"), 60),
                                        text(S("joinType"), 60), text(S("fieldNames1"), 255),
                                        text(S("operators"), 60), text(S("fieldNames2"), 255)}));

    // Only in formats from V30i on. Its two seed columns are required, while ItemID stays Null in
    // the three seed rows.
    Table aliases = autoTable(S("Aliases"),
                              {autoNumber(S("ID")), text(S("AliasDescription"), 255, true),
                               text(S("AliasType"), 12, true), integer(S("ItemID"))},
                              {}, Step::V30i);
    aliases.seed.columns = {S("AliasDescription"), S("AliasType")};
    for (const char* d : {"LegacyDriver", "MEDIA", "System"})
        aliases.seed.rows.append({S(d), S("CLASS")});
    t.append(aliases);

    const Column notified = makeColumn(S("Notified"), Type::Boolean); // the one nullable Boolean
    // The three Monitor tables exist only from Step::Monitor. Here EventDate and MachineID are
    // required, unlike in most tables.
    t.append(autoTable(S("MonitorAlerts"),
                       {autoNumber(S("ID")), dateTime(S("EventDate"), true),
                        text(S("EventDescription"), 255), integer(S("MachineID"), true),
                        integer(S("ItemID")), text(S("RegLocation"), 255),
                        text(S("ItemDescription"), 255), notified},
                       {}, Step::Monitor));
    t.append(autoTable(S("MonitorItems"),
                       {autoNumber(S("ID")), integer(S("MachineID")), integer(S("ItemID")),
                        text(S("RegLocation"), 255, true), text(S("ItemStatus"), 32),
                        text(S("AlertLevel"), 32)},
                       {S("ItemID")}, Step::Monitor));
    t.append(autoTable(S("MonitorMachines"),
                       {autoNumber(S("ID")), integer(S("MachineID")),
                        text(S("MachineUNC"), 255, true), text(S("MachineStatus"), 32),
                        text(S("AlertLevel"), 32), dateTime(S("LastChecked"))},
                       {S("MachineID")}, Step::Monitor));

    // Each pair becomes one seed row of (Description, ImageIndex). The ID is left to the table's
    // generator.
    t.append(typeTable(S("MachineTypes"), {{"Desktop", 1},
                                           {"Notebook", 2},
                                           {"Terminal", 3},
                                           {"Server", 4},
                                           {"Printer", 5},
                                           {"Scanner", 6},
                                           {"Router", 7},
                                           {"Fax", 8},
                                           {"Other", 0}}));
    t.append(typeTable(S("PartTypes"), {{"Main Board", 9},
                                        {"Expansion Card", 10},
                                        {"Integrated Circuit", 11},
                                        {"Display Device", 12},
                                        {"Input Device", 13},
                                        {"Storage Device", 14},
                                        {"Structural", 15},
                                        {"Other", 0}}));
    // Must come after every append, since it finds the tables it indexes by name in the finished
    // list.
    addAlarmIndexes(t);
    return t;
}

// ---- Views

const QString kFullName = QStringLiteral("FullName");
// These names are matched with == (case-sensitive) in computedExpression and hasLoanTotals, so a
// computed column must use exactly these constants.
const QString kInUse = QStringLiteral("InUse");
const QString kAvailable = QStringLiteral("Available");

View makeView(const QString& name, const QString& base, const QList<Lookup>& lookups,
              const QList<Column>& computed = {})
{
    View v;
    v.name = name;
    v.baseTable = base;
    v.lookups = lookups;
    v.computed = computed;
    // findTable goes through tables(), so building views also builds the table list if it has not
    // been built yet. The base table must exist, or the assert fires.
    const Table* table = findTable(base);
    Q_ASSERT(table);
    for (const Column& c : table->columns) {
        // AutoNumber becomes Integer because a view column is a plain value, not a generator.
        // Not-null is dropped as well, so every view column is nullable in this description.
        Column shown =
            makeColumn(c.name, c.type == Type::AutoNumber ? Type::Integer : c.type, c.width);
        shown.caption = c.caption;
        v.columns.append(shown);
        for (const Lookup& l : lookups) {
            // The reference is matched without regard to case. The lookup's name column is placed
            // right after the column it resolves: in MachineDetails, UserID is followed by User
            // and VendorID by Vendor.
            if (l.reference.compare(c.name, Qt::CaseInsensitive) == 0)
                v.columns.append(text(l.name, 255));
        }
    }
    // v.columns describes the newest format. createViewStatement decides, per format, which base
    // columns the SQL actually selects.
    v.columns += computed;
    return v;
}

QList<View> buildViews()
{
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    const QString contacts = S("Contacts");
    const QString organisations = S("Organisations");
    const QString machines = S("Machines");

    // Each Lookup is {reference column, name of the shown column, table joined}. Vendor and
    // Location both resolve into Organisations.
    const Lookup vendor{S("VendorID"), S("Vendor"), organisations};
    const Lookup location{S("LocationID"), S("Location"), organisations};
    const Lookup attachment{S("AttachmentID"), S("Attachment"), machines};
    const Lookup organisation{S("OrganisationID"), S("Organisation"), organisations};
    const Column fullName = text(kFullName, 255);

    QList<View> v;
    v.append(makeView(S("MachineDetails"), machines,
                      {{S("UserID"), S("User"), contacts}, vendor, location, attachment}));
    v.append(makeView(S("PartDetails"), S("Parts"), {vendor, location, attachment}));
    View spare = makeView(S("SpareParts"), S("Parts"), {vendor, location, attachment});
    // Rendered as a check that AttachmentID is Null, leaving only parts attached to no machine.
    spare.filterUnattached = true;
    v.append(spare);
    v.append(makeView(S("SoftwareInstallDetails"), S("SoftwareInstalls"), {}));
    v.append(makeView(S("NetworkInstallDetails"), S("NetworkInstalls"),
                      {{S("MachineID"), S("Machine"), machines},
                       {S("NetworkID"), S("Network"), S("Networks")},
                       {S("InstalledByID"), S("InstalledBy"), contacts}}));
    v.append(makeView(S("MediaDetails"), S("Media"),
                      {vendor, location, {S("SoftwareID"), S("Software"), S("Software")}}));
    v.append(makeView(S("SoftwareDetails"), S("Software"),
                      {{S("PublisherID"), S("Publisher"), organisations}}));
    v.append(makeView(S("ServiceDetails"), S("Service"),
                      {{S("TaskID"), S("Task"), S("Tasks")},
                       {S("NetworkID"), S("Network"), S("Networks")},
                       {S("MachineID"), S("Machine"), machines},
                       {S("PartID"), S("Part"), S("Parts")},
                       {S("SoftwareID"), S("Software"), S("Software")},
                       vendor,
                       {S("TechnicianID"), S("Technician"), contacts}}));
    v.append(makeView(S("TaskDetails"), S("Tasks"),
                      {{S("ServiceID"), S("ServiceLog"), S("Service")},
                       {S("AssignedByID"), S("AssignedBy"), contacts},
                       {S("AssignedToID"), S("AssignedTo"), contacts}}));
    v.append(makeView(S("ContactDetails"), contacts, {organisation}, {fullName}));
    View technicians = makeView(S("Technicians"), contacts, {organisation}, {fullName});
    // Rendered as a check that the Technician flag is true. A view with a filterColumn ignores
    // filterUnattached, since createViewStatement checks filterColumn first.
    technicians.filterColumn = S("Technician");
    v.append(technicians);
    v.append(makeView(S("OrganisationDetails"), organisations, {}));
    View vendors = makeView(S("ServiceVendors"), organisations, {});
    vendors.filterColumn = S("ServiceVendor");
    v.append(vendors);
    // Either computed name makes createViewStatement join the per-item sum of MiscUses.
    v.append(makeView(S("MiscellanyDetails"), S("Miscellany"), {location},
                      {integer(kInUse), integer(kAvailable)}));
    v.append(makeView(S("NetworkDetails"), S("Networks"), {}));
    return v;
}

// ---- Rendering helpers

QString quoted(Engine engine, const QString& name)
{
    return Dialect::forEngine(engine).quoteIdentifier(name);
}

// q is the already-quoted column name, used inside the CHECK clauses.
QString sqliteType(const Column& c, const QString& q)
{
    const QString notNull = c.notNull ? QStringLiteral(" NOT NULL") : QString();
    switch (c.type) {
    case Type::Integer:
    case Type::SmallInteger:
        // SQLite has one integer storage type, so SmallInteger gets no narrower range here, unlike
        // smallint on PostgreSQL.
        return QStringLiteral("INTEGER") + notNull;
    case Type::AutoNumber:
        // AUTOINCREMENT: an ID once given is never given again, even after the row is deleted.
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case Type::Boolean:
        // In a STRICT table an INTEGER column accepts any integer, so the check limits it to 0 and
        // 1. A Null passes a CHECK in SQL, so the nullable form still allows Null.
        return c.notNull ? QStringLiteral("INTEGER NOT NULL DEFAULT 0 CHECK (%1 IN (0,1))").arg(q)
                         : QStringLiteral("INTEGER CHECK (%1 IN (0,1))").arg(q);
    case Type::DateTime:
        // Dates compare as text, which is only right while every one has this exact form.
        return QStringLiteral("TEXT%1 CHECK (%2 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T"
                              "[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]')")
            .arg(notNull, q);
    case Type::Text:
        // NOCASE makes comparisons and sorting ignore case, but SQLite folds only ASCII letters.
        // length counts characters, not bytes.
        return QStringLiteral("TEXT%1 COLLATE NOCASE CHECK (length(%2) <= %3)")
            .arg(notNull, q)
            .arg(c.width);
    case Type::Memo:
        return QStringLiteral("TEXT%1 COLLATE NOCASE").arg(notNull);
    case Type::Currency:
    case Type::Double:
        return QStringLiteral("REAL") + notNull;
    case Type::Blob:
        return QStringLiteral("BLOB") + notNull;
    }
    // Reached only for a Type value outside the cases above.
    return {};
}

QString postgresType(const Column& c, const QString& q)
{
    const QString notNull = c.notNull ? QStringLiteral(" NOT NULL") : QString();
    switch (c.type) {
    case Type::Integer:
        return QStringLiteral("integer") + notNull;
    case Type::SmallInteger:
        return QStringLiteral("smallint") + notNull;
    case Type::AutoNumber:
        // ALWAYS: an explicit ID fails at once instead of colliding with the sequence later.
        return QStringLiteral("integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    case Type::Boolean:
        // A native boolean needs no range check, unlike the SQLite form.
        return c.notNull ? QStringLiteral("boolean NOT NULL DEFAULT false")
                         : QStringLiteral("boolean");
    case Type::DateTime:
        // Three fractional digits, matching the millisecond part the SQLite text form requires.
        return QStringLiteral("timestamp(3) without time zone") + notNull;
    case Type::Text:
        // citext takes no width: the check carries it.
        return QStringLiteral("citext%1 CHECK (length(%2) <= %3)").arg(notNull, q).arg(c.width);
    case Type::Memo:
        return QStringLiteral("citext") + notNull;
    case Type::Currency:
        return QStringLiteral("numeric(19,4)") + notNull;
    case Type::Double:
        return QStringLiteral("double precision") + notNull;
    case Type::Blob:
        return QStringLiteral("bytea") + notNull;
    }
    return {};
}

// The expression behind a computed view column; `b` is the base table, `u` the loan totals.
QString computedExpression(Engine engine, const Column& c)
{
    // Names are quoted per engine. The aliases b and u are fixed by createViewStatement.
    const auto q = [engine](const char* n) { return quoted(engine, QString::fromLatin1(n)); };
    // TRIM removes the joining space when one part is missing: FirstName Null and LastName "X"
    // give "' X'" before the trim and "X" after it.
    if (c.name == kFullName) {
        const QString joined =
            QStringLiteral("TRIM(COALESCE(b.%1, '') || ' ' || COALESCE(b.%2, ''))")
                .arg(q("FirstName"), q("LastName"));
        // Keep comparing without regard to case, like the text columns it is made of.
        return engine == Engine::Postgres ? QStringLiteral("CAST(%1 AS citext)").arg(joined)
                                          : joined + QStringLiteral(" COLLATE NOCASE");
    }
    // PostgreSQL sums integers as bigint: cast back so the column stays an integer.
    const QString inUse = QStringLiteral("CAST(COALESCE(u.used, 0) AS INTEGER)");
    // COALESCE turns a Miscellany row with no MiscUses rows, and so no u row, into 0 instead of
    // Null.
    if (c.name == kInUse)
        return inUse;
    if (c.name == kAvailable)
        return QStringLiteral("b.%1 - %2").arg(q("Total"), inUse);
    Q_ASSERT_X(false, "computedExpression", qPrintable(c.name));
    // Only reached past the assert in builds without assertions; the view column is then Null.
    return QStringLiteral("NULL");
}

// The column as a database of the given format has it: the one it replaced when it came later,
// nothing when it came later and replaced nothing.
std::optional<Column> columnInFormat(const Column& c, Step format)
{
    // The copy always takes the width for the given format, whatever else happens below.
    Column old = c;
    old.width = c.widthIn(format);
    // Steps compare by their order, so every Step before addedIn counts as an older format.
    // UsageCount with a V30f or later format comes back unchanged.
    if (c.addedIn <= format)
        return old;
    // A column added later that replaced nothing is left out: callers skip it in CREATE TABLE,
    // indexes, column lists and views.
    if (c.replaces.isEmpty())
        return std::nullopt;
    old.name = c.replaces;
    // The copy now stands for the old column itself, which replaced nothing.
    old.replaces.clear();
    return old;
}

bool hasLoanTotals(const View& view)
{
    for (const Column& c : view.computed) {
        // Either name is enough. Even with both present the join is added once, since this returns
        // a single yes or no.
        if (c.name == kInUse || c.name == kAvailable)
            return true;
    }
    return false;
}

} // namespace

// ---- Table / View members

QString Table::keyColumn() const
{
    // RecordId is always "ID". AutoNumber gives the first AutoNumber column, e.g. ItemId for
    // Report_Items or folderId for rbFolder. None, or an AutoNumber table without such a column,
    // gives an empty name.
    switch (key) {
    case KeyKind::None:
        return {};
    case KeyKind::RecordId:
        return QStringLiteral("ID");
    case KeyKind::AutoNumber:
        for (const Column& c : columns) {
            if (c.type == Type::AutoNumber)
                return c.name;
        }
        return {};
    }
    return {};
}

int Table::columnIndex(const QString& name) const
{
    // Linear, case-insensitive search. The first match wins, and -1 means absent.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString wordsOf(const QString& name)
{
    QString out;
    // Examples: "InUse" gives "In Use", "IPAddress" gives "IP Address", "Journal_Machines_Create"
    // gives "Journal Machines Create", "folderName" gives "Folder Name".
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('_')) {
            // A run of underscores gives a single space. A leading underscore yields a space that
            // trimmed() removes later.
            if (!out.endsWith(QLatin1Char(' ')))
                out += QLatin1Char(' ');
            continue;
        }
        // The endsWith check keeps an underscore and a following capital from producing two
        // spaces, as in "Alarm_Overdue".
        if (c.isUpper() && i > 0 && !out.endsWith(QLatin1Char(' '))) {
            const QChar before = name.at(i - 1);
            const bool nextLower = i + 1 < name.size() && name.at(i + 1).isLower();
            // "InUse": after a small letter or digit; "IPAddress": the last capital of a run
            // that a small letter follows.
            if (before.isLower() || before.isDigit() || (before.isUpper() && nextLower))
                out += QLatin1Char(' ');
        }
        out += c;
    }
    out = out.trimmed();
    // Only the first letter is raised. An empty name stays empty.
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    return out;
}

QString Column::displayName() const
{
    // The caption wins whenever it is set, as for ContractExpirey.
    return caption.isEmpty() ? wordsOf(name) : caption;
}

const Column* Table::column(const QString& name) const
{
    const int i = columnIndex(name);
    // The pointer points into this table's list. For tables from tables() that list is static, so
    // the pointer stays valid for the rest of the program.
    return i < 0 ? nullptr : &columns.at(i);
}

QStringList Table::columnNames() const
{
    QStringList out;
    for (const Column& c : columns)
        out.append(c.name);
    return out;
}

// Same case-insensitive, first-match rule as Table::columnIndex.
const Column* View::column(const QString& name) const
{
    for (const Column& c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QStringList View::columnNames() const
{
    QStringList out;
    for (const Column& c : columns)
        out.append(c.name);
    return out;
}

// ---- Look-ups

const QList<Table>& tables()
{
    // A function-local static is built once, on first use, and the language makes that first build
    // thread-safe.
    static const QList<Table> all = buildTables();
    return all;
}

const QList<View>& views()
{
    // buildViews calls findTable, so the first call here also builds the table list if needed.
    static const QList<View> all = buildViews();
    return all;
}

const Table* findTable(const QString& name)
{
    // The first table whose name matches without regard to case is returned, and null when none
    // does.
    for (const Table& t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const View* findView(const QString& name)
{
    for (const View& v : views()) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

const Column* findColumn(const QString& tableOrView, const QString& column)
{
    // Tables are searched before views, so a name present in both would resolve to the table.
    if (const Table* t = findTable(tableOrView))
        return t->column(column);
    if (const View* v = findView(tableOrView))
        return v->column(column);
    return nullptr;
}

// ---- Rendering

QString columnDefinition(Engine engine, const Column& column, bool recordKey)
{
    const QString q = quoted(engine, column.name);
    // The record key is rendered by name alone, without its Type or not-null flag. A primary key
    // of this form has no generator on PostgreSQL, so the insert must give the value.
    if (recordKey) {
        return q + (engine == Engine::Postgres ? QStringLiteral(" integer PRIMARY KEY")
                                               : QStringLiteral(" INTEGER PRIMARY KEY"));
    }
    return q + QLatin1Char(' ') +
           (engine == Engine::Postgres ? postgresType(column, q) : sqliteType(column, q));
}

QString createTableStatement(Engine engine, const Table& table, Step format)
{
    const QString keyName = table.keyColumn();
    QStringList defs;
    for (const Column& c : table.columns) {
        // Columns the format lacks are skipped, and renamed ones appear under their older name.
        if (const auto old = columnInFormat(c, format)) {
            // Only RecordId tables take the plain-key path; AutoNumber tables get their key from
            // the AutoNumber type rendering.
            defs.append(columnDefinition(engine, *old,
                                         table.key == KeyKind::RecordId && c.name == keyName));
        }
    }
    QString sql = QStringLiteral("CREATE TABLE %1 (%2)")
                      .arg(quoted(engine, table.name), defs.join(QStringLiteral(", ")));
    if (engine == Engine::Sqlite)
        sql += QStringLiteral(" STRICT"); // a value of the wrong type fails as on PostgreSQL
    return sql;
}

QStringList createIndexStatements(Engine engine, const Table& table, Step format)
{
    QStringList out;
    for (const Index& i : table.indexes) {
        QStringList columns;
        for (const QString& name : i.columns) {
            // Index columns are given by their current names and must all be columns of the table,
            // or the assert fires.
            const Column* c = table.column(name);
            Q_ASSERT(c);
            if (const auto old = columnInFormat(*c, format))
                columns.append(quoted(engine, old->name));
        }
        // Left out when the older format lacks one of its columns.
        if (columns.size() == i.columns.size()) {
            QString sql = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                              .arg(quoted(engine, i.name), quoted(engine, table.name),
                                   columns.join(QStringLiteral(", ")));
            // Only the IX_Miscellany_UnderStock index has a where clause.
            if (i.where)
                sql += QStringLiteral(" WHERE ") + i.where(engine);
            out.append(sql);
        }
    }
    return out;
}

QStringList columnNamesIn(const Table& table, Step format)
{
    QStringList out;
    for (const Column& c : table.columns) {
        // E.g. MiscUses in a format before V30f lists Using where the newest format has
        // UsageCount.
        if (const auto old = columnInFormat(c, format))
            out.append(old->name);
    }
    return out;
}

QString createViewStatement(Engine engine, const View& view, Step format)
{
    const Table* base = findTable(view.baseTable);
    Q_ASSERT(base);
    const auto q = [engine](const QString& n) { return quoted(engine, n); };
    const QString description = q(QStringLiteral("Description"));
    const QString id = q(QStringLiteral("ID"));

    QStringList select;
    QStringList joins;
    for (const Column& column : base->columns) {
        // A base column the format lacks is dropped together with any lookup on it.
        const auto c = columnInFormat(column, format);
        if (!c)
            continue;
        select.append(QStringLiteral("b.%1 AS %1").arg(q(c->name)));
        for (int i = 0; i < view.lookups.size(); ++i) {
            const Lookup& l = view.lookups.at(i);
            if (l.reference.compare(c->name, Qt::CaseInsensitive) != 0)
                continue;
            // LEFT JOIN: a Null or dangling reference gives a Null name and keeps the row.
            const QString alias = QStringLiteral("l%1").arg(i + 1);
            select.append(QStringLiteral("%1.%2 AS %3").arg(alias, description, q(l.name)));
            // The joined row is the one whose ID equals the reference, and its Description becomes
            // the shown name.
            joins.append(QStringLiteral(" LEFT JOIN %1 %2 ON %2.%3 = b.%4")
                             .arg(q(l.table), alias, id, q(l.reference)));
        }
    }
    // Computed columns come after all base and lookup columns, the same order makeView gives
    // v.columns.
    for (const Column& c : view.computed)
        select.append(QStringLiteral("%1 AS %2").arg(computedExpression(engine, c), q(c.name)));
    if (hasLoanTotals(view)) {
        const Table* uses = findTable(QStringLiteral("MiscUses"));
        // The sum reads the usage column under the format's name, Using before V30f.
        const auto count = columnInFormat(*uses->column(QStringLiteral("UsageCount")), format);
        // Grouping by MiscID gives at most one u row per item, so the join cannot repeat base
        // rows. The aliases u, miscid and used are the names computedExpression expects.
        joins.append(QStringLiteral(" LEFT JOIN (SELECT %1 AS miscid, SUM(%2) AS used FROM %3 "
                                    "GROUP BY %1) u ON u.miscid = b.%4")
                         .arg(q(QStringLiteral("MiscID")), q(count->name), q(uses->name), id));
    }

    QString sql = QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3 b")
                      .arg(q(view.name), select.join(QStringLiteral(", ")), q(base->name));
    // Every join follows FROM in the order the lookups and the loan totals were added.
    sql += joins.join(QString());
    if (!view.filterColumn.isEmpty()) {
        // filterColumn takes precedence: a view with it set ignores filterUnattached.
        sql += QStringLiteral(" WHERE b.%1 = %2")
                   .arg(q(view.filterColumn), Dialect::forEngine(engine).trueLiteral());
    } else if (view.filterUnattached) {
        sql += QStringLiteral(" WHERE b.%1 IS NULL").arg(q(QStringLiteral("AttachmentID")));
    }
    return sql;
}

QString dropViewStatement(Engine engine, const View& view)
{
    // IF EXISTS makes dropping a view that is not there no error.
    return QStringLiteral("DROP VIEW IF EXISTS %1").arg(quoted(engine, view.name));
}

QString insertStatement(Engine engine, const Table& table, const QStringList& columns)
{
    QStringList names;
    QStringList marks;
    // One ? per column, so the row's values must come in the same order as columns.
    for (const QString& c : columns) {
        names.append(quoted(engine, c));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(engine, table.name), names.join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")));
}

QStringList createStatements(Engine engine, Step format)
{
    QStringList out;
    // Must come first, since Text and Memo columns on PostgreSQL are citext.
    if (engine == Engine::Postgres)
        out.append(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
    // All tables come before any index, and views come last, since each of them reads tables the
    // earlier steps made.
    for (const Table& t : tables()) {
        if (t.addedIn <= format)
            out.append(createTableStatement(engine, t, format));
    }
    for (const Table& t : tables()) {
        if (t.addedIn <= format)
            out += createIndexStatements(engine, t, format);
    }
    // Views are not checked against addedIn: each is rendered for every format, with its columns
    // chosen by columnInFormat.
    for (const View& v : views())
        out.append(createViewStatement(engine, v, format));
    return out;
}

void insertSeedRows(const QSqlDatabase& db, const Table& table)
{
    // A table without seed rows issues no statement.
    if (table.seed.rows.isEmpty())
        return;
    // The SQL text is built once, then run once per row with that row's values.
    const QString sql =
        insertStatement(Dialect::forDatabase(db).engine(), table, table.seed.columns);
    for (const QVariantList& row : table.seed.rows)
        sql::exec(db, sql, row);
}

bool hasUserObjects(const QSqlDatabase& db)
{
    const bool postgres = Dialect::forDatabase(db).engine() == Engine::Postgres;
    // PostgreSQL counts tables, views, materialized views, partitioned and foreign tables in the
    // current schema. SQLite counts tables and views, except the sqlite_ internal ones such as
    // sqlite_sequence. The backslash escapes _, which LIKE would otherwise treat as a wildcard.
    // Indexes and sequences are not counted.
    const QString sql =
        postgres ? QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c "
                                  "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE n.nspname = current_schema() "
                                  "AND c.relkind IN ('r', 'v', 'm', 'p', 'f')")
                 : QStringLiteral("SELECT count(*) FROM sqlite_master "
                                  "WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' "
                                  "ESCAPE '\\'");
    return sql::scalar(db, sql).toLongLong() > 0;
}

void createDatabase(const QSqlDatabase& db, Step format)
{
    const Engine engine = Dialect::forDatabase(db).engine();
    // The emptiness check, every statement and every seed row run inside tx, which is committed
    // only after all of them succeed.
    Transaction tx(db);
    // Any existing table or view stops the whole creation before a statement runs.
    if (hasUserObjects(db)) {
        throw DatabaseError(QStringLiteral("The database already holds tables. A new Tessaly "
                                           "database can only be created in an empty one."));
    }
    const QStringList statements = createStatements(engine, format);
    try {
        for (const QString& s : statements)
            sql::exec(db, s);
        // Seed rows follow the last CREATE statement, and only for tables the format has.
        for (const Table& t : tables()) {
            if (t.addedIn <= format)
                insertSeedRows(db, t);
        }
    } catch (const DatabaseError& e) {
        // The original error is passed along as the second argument.
        throw DatabaseError(
            QStringLiteral("The new database could not be created: %1").arg(e.message()), e);
    }
    // Until this commit, nothing of the new layout has been committed.
    tx.commit();
    // A new database is ours: it gets the write-ahead log every program shares it with.
    useWriteAheadLog(db);
}

} // namespace ty3::schema
