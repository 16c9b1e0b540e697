/*
 * Holds the lookup lists that windows choose from: locations, vendors, people, software, networks,
 * machine and part types, and a union of every record table. The constructor creates each DataSet
 * with its DataSource and marks which are read-only or read on first use. setTexts() then writes
 * their SQL for the engine of the connection. dbLookupCreate() opens the eager lists and registers
 * them with the refresh module, so record changes reread them. DataModuleDestroy(), also run by
 * the destructor, undoes both steps, and the first instance becomes the global dmLookup.
 */
#include "api/Data_Lookup.h"

#include "api/DataSetSchemaSupport.h"
#include "api/Dialect.h"
#include "api/TY3_API_DataRefresh.h"
#include "platform/core/Errors.h"

#include <optional>

TdmLookup* dmLookup = nullptr;

using ty3::DataSet;
using ty3::DataSource;

namespace {

// Joins Latin-1 pieces with newlines; for example, {"Select * From X ", "ORDER BY Description"}
// gives two lines.
QString lines(std::initializer_list<const char*> parts)
{
    QStringList out;
    for (const char* p : parts)
        out.append(QString::fromLatin1(p));
    return out.join(QLatin1Char('\n'));
}

// The record tables of qryItems, in the order of the union.
const char* const kItemTables[] = {
    "Contacts",        "Journal",          "Machines",         "Media", "Miscellany",
    "NetworkInstalls", "Networks",         "Organisations",    "Parts", "Service",
    "Software",        "SoftwareInstalls", "SoftwarePackages", "Tasks"};

} // namespace

TdmLookup::TdmLookup(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmLookup"));
    ty3::installDataSetSupport();
    // Each DataSet and DataSource is a child of this module; the new source is written back
    // through the reference argument.
    auto make = [this](const char* qry, const char* src, DataSource*& source) {
        auto* ds = new DataSet(QString::fromLatin1(qry), this);
        source = new DataSource(QString::fromLatin1(src), ds, this);
        return ds;
    };
    qryLocations = make("qryLocations", "srcLocations", srcLocations);
    qryServiceVendors = make("qryServiceVendors", "srcServiceVendors", srcServiceVendors);
    qrySalesVendors = make("qrySalesVendors", "srcSalesVendors", srcSalesVendors);
    qryServicors = make("qryServicors", "srcServicors", srcServicors);
    qryIndividuals = make("qryIndividuals", "srcIndividuals", srcIndividuals);
    qryManagers = make("qryManagers", "srcManagers", srcManagers);
    qryTechnicians = make("qryTechnicians", "srcTechnicians", srcTechnicians);
    qryUsers = make("qryUsers", "srcUsers", srcUsers);
    qrySoftware = make("qrySoftware", "srcSoftware", srcSoftware);
    qryNetworks = make("qryNetworks", "srcNetworks", srcNetworks);
    qryItems = make("qryItems", "srcItems", srcItems);
    qryMachineTypes = make("qryMachineTypes", "srcMachineTypes", srcMachineTypes);
    qryPartTypes = make("qryPartTypes", "srcPartTypes", srcPartTypes);

    // The union names records only; the lists are for reading.
    for (DataSet* ds : dataSets()) {
        // Only machine types and part types stay writable, and both get the description check
        // before a post.
        if (ds != qryMachineTypes && ds != qryPartTypes)
            ds->setReadOnly(true);
    }
    // The union of every record table is as long as the inventory: it is read when something
    // first looks a record up in it, and dropped on every change of a record, to be read again
    // by its next user. Its lookup fields show text before it is first read.
    qryItems->setOpenOnUse(true);
    qryItems->setFieldType(QStringLiteral("Description"), ty3::FieldType::Text);
    // Lists that nothing shown at start needs are read by their first user and kept from then
    // on: every individual (as long as the contacts), managers, service vendors and servicors.
    for (DataSet* ds : {qryIndividuals, qryManagers, qryServiceVendors, qryServicors}) {
        ds->setOpenOnUse(true);
        ds->setKeptAfterUse(true);
        // What lookup fields over a list not read yet show, as the column's own type.
        ds->setFieldType(QStringLiteral("Description"), ty3::FieldType::Text);
    }
    qryMachineTypes->hooks().beforePost = [this](DataSet& ds) { qryMachineTypesBeforePost(ds); };
    qryPartTypes->hooks().beforePost = [this](DataSet& ds) { qryMachineTypesBeforePost(ds); };

    // Only the first module built becomes dmLookup; a later one leaves the global as it is.
    if (!dmLookup)
        dmLookup = this;
}

TdmLookup::~TdmLookup()
{
    DataModuleDestroy();
    // The global is cleared only when this instance is the one it points to.
    if (dmLookup == this)
        dmLookup = nullptr;
}

// Every data set the module owns, in the order dbLookupCreate() opens them. A set left out here
// would not be made read-only, opened or closed by the loops that use this list.
QList<DataSet*> TdmLookup::dataSets() const
{
    return {qryLocations, qryServiceVendors, qrySalesVendors, qryServicors, qryIndividuals,
            qryManagers,  qryTechnicians,    qryUsers,        qrySoftware,  qryNetworks,
            qryItems,     qryMachineTypes,   qryPartTypes};
}

// Needs qryUsers to have its connection already, since the quoting of User depends on that engine.
// The :SQLTRUE and :SQLFALSE markers stay as written here and are replaced by the placeholder rule
// of the installed data-set support.
void TdmLookup::setTexts()
{
    // The reserved word User is quoted for the engine of the module's connection.
    const QString user =
        ty3::Dialect::forDatabase(qryUsers->database()).quoteIdentifier(QStringLiteral("User"));

    qryLocations->setSql(
        lines({"Select * From Organisations ", "Where Archive=:SQLFALSE and Template=:SQLFALSE",
               "ORDER BY Description"}));
    qryServiceVendors->setSql(
        lines({"Select * From Organisations ",
               "Where Archive=:SQLFALSE and Template=:SQLFALSE And ServiceVendor=:SQLTRUE ",
               "ORDER BY Description"}));
    qrySalesVendors->setSql(
        lines({"Select * From Organisations ",
               "Where Archive=:SQLFALSE and Template=:SQLFALSE and SalesVendor=:SQLTRUE ",
               "ORDER BY Description"}));
    // Puts technician contacts and service-vendor organisations in one list. The organisation rows
    // carry NULL for OrganisationID, and Type and ImageIndex tell the two kinds apart.
    qryServicors->setSql(lines(
        {"SELECT ",
         "Contacts.ID, OrganisationID, Description, 'CONTACT' AS Type, 1 AS ImageIndex  FROM "
         "Contacts ",
         "Where (Contacts.Archive=:SQLFALSE) AND  (Contacts.Technician=:SQLTRUE)", "UNION SELECT ",
         "Organisations.ID, NULL, Description, 'ORGANISATION' As Type, 0 AS ImageIndex  FROM "
         "Organisations ",
         "Where (Organisations.Archive=:SQLFALSE) AND  (Organisations.ServiceVendor=:SQLTRUE)",
         "ORDER BY Description;"}));
    // Type and ImageIndex are constants in the SELECT rather than table columns, so their field
    // types are given here.
    qryServicors->setFieldType(QStringLiteral("Type"), ty3::FieldType::Text);
    qryServicors->setFieldType(QStringLiteral("ImageIndex"), ty3::FieldType::Integer);
    qryIndividuals->setSql(
        lines({"Select * From Contacts ", "Where Archive=:SQLFALSE and Template=:SQLFALSE ",
               "ORDER BY Description"}));
    qryManagers->setSql(
        lines({"Select * From Contacts ",
               "Where Archive=:SQLFALSE and Template=:SQLFALSE and Manager=:SQLTRUE",
               "ORDER BY Description"}));
    qryTechnicians->setSql(
        lines({"Select * From Contacts ",
               "Where Archive=:SQLFALSE and Template=:SQLFALSE and Technician=:SQLTRUE ",
               "ORDER BY Description"}));
    qryUsers->setSql(
        QStringLiteral("Select * From Contacts \n"
                       "Where Archive=:SQLFALSE and Template=:SQLFALSE and %1=:SQLTRUE "
                       "\nORDER BY Description")
            .arg(user));
    qrySoftware->setSql(
        lines({"Select * From Software ", "Where Archive=:SQLFALSE and Template=:SQLFALSE ",
               "ORDER BY Description"}));
    qryNetworks->setSql(
        lines({"Select * From Networks ", "Where Archive=:SQLFALSE and Template=:SQLFALSE",
               "ORDER BY Description"}));

    // Builds one SELECT per record table, each joined to Items on ID. For Contacts, the first
    // table, the pieces are "SELECT ", then "Contacts.ID, Description, Archive, Items.ItemType",
    // then "FROM Contacts INNER JOIN Items ON Contacts.ID = Items.ID ". Every later table starts
    // with "UNION SELECT " instead. The pieces are joined by newlines, and a semicolon ends the
    // text.
    QStringList items;
    bool firstTable = true;
    for (const char* table : kItemTables) {
        const QString t = QString::fromLatin1(table);
        items.append(firstTable ? QStringLiteral("SELECT ") : QStringLiteral("UNION SELECT "));
        items.append(t + QStringLiteral(".ID, Description, Archive, Items.ItemType"));
        items.append(QStringLiteral("FROM ") + t + QStringLiteral(" INNER JOIN Items ON ") + t +
                     QStringLiteral(".ID = Items.ID "));
        firstTable = false;
    }
    qryItems->setSql(items.join(QLatin1Char('\n')) + QLatin1Char(';'));

    qryMachineTypes->setSql(lines({"Select * From MachineTypes ", "Order By Description"}));
    qryPartTypes->setSql(lines({"Select * From PartTypes", "Order By Description"}));
}

void TdmLookup::dbLookupCreate()
{
    setTexts();
    // Keeps only the first failure, so one list that cannot open does not stop the others. It is
    // thrown only after the refresh registrations below are made.
    std::optional<ty3::DatabaseError> failure;
    for (DataSet* ds : dataSets()) {
        if (ds->isOpenOnUse())
            continue;
        try {
            ds->open();
        } catch (const ty3::Error& e) {
            if (!failure)
                failure.emplace(e.message());
        }
    }
    // Without a refresh module, no list is reread after changes. Each registration ties a speaker
    // to a data set. qryServicors listens to both organisations and individuals because it unites
    // both, and qryItems listens to every record kind, so any record change drops it.
    if (dmRefresh) {
        const auto reg = [this](TRefreshSpeaker& speaker, DataSet* ds) {
            FRegistrations.Add(speaker, ds);
        };
        TdmRefresh& r = *dmRefresh;
        reg(r.FrsOrganisations, qryLocations);
        reg(r.FrsOrganisations, qryServiceVendors);
        reg(r.FrsOrganisations, qrySalesVendors);
        reg(r.FrsOrganisations, qryServicors);
        reg(r.FrsIndividuals, qryServicors);
        reg(r.FrsIndividuals, qryIndividuals);
        reg(r.FrsIndividuals, qryManagers);
        reg(r.FrsIndividuals, qryTechnicians);
        reg(r.FrsIndividuals, qryUsers);
        reg(r.FrsSoftware, qrySoftware);
        reg(r.FrsNetworks, qryNetworks);
        for (TRefreshSpeaker* s :
             {&r.FrsNetworks, &r.FrsNetworkInstalls, &r.FrsMachines, &r.FrsParts, &r.FrsTasks,
              &r.FrsService, &r.FrsOrganisations, &r.FrsIndividuals, &r.FrsSoftware,
              &r.FrsSoftwareInstalls, &r.FrsSoftwareMedia, &r.FrsSoftwarePackages, &r.FrsMiscellany,
              &r.FrsJournals})
            reg(*s, qryItems);
    }
    if (failure)
        throw *failure;
}

void TdmLookup::DataModuleDestroy()
{
    // Registrations are removed before the data sets close, so nothing is told to reread a closed
    // set.
    FRegistrations.RemoveAll();
    for (DataSet* ds : dataSets())
        ds->close();
}

// Refuses a type record whose description is null or empty by throwing UserCancelled from the
// before-post hook. The same check serves both machine types and part types.
void TdmLookup::qryMachineTypesBeforePost(DataSet& DataSet)
{
    const QVariant description = DataSet.value(QStringLiteral("Description"));
    if (description.isNull() || description.toString().isEmpty())
        throw ty3::UserCancelled();
}
