#include "tessaly/Data_Explorer.h"

#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

TdmExplorer* dmExplorer = nullptr;

using ty3::DataSet;
using ty3::DataSource;
using ty3::FieldType;

namespace {

struct QueryText {
    const char* name;
    const char* source;
    const char* sql; // lines joined by '\n'
    // The computed columns, typed as the trees read them.
    std::initializer_list<std::pair<const char*, FieldType>> types;
};

// The queries in component order; the activity text is built at creation.
const QueryText kQueries[] = {
    {"qryNetworkExplorer",
     "srcNetworkExplorer",
     "SELECT Networks.ID AS KeyID, Networks.ID, Networks.ID AS AttachmentID, Description, "
     "'NETWORK' AS Type, 0 AS ImageIndex\nFROM Networks\nWhere (Networks.Archive=:SQLFALSE)\n"
     "UNION SELECT NetworkInstalls.ID AS KeyID, NetworkInstalls.MachineID, "
     "NetworkInstalls.NetworkID AS AttachmentID, Machines.Description, 'NETWORK_INSTALL' AS Type, "
     "1 AS ImageIndex\nFROM NetworkInstalls LEFT JOIN Machines ON NetworkInstalls.MachineID = "
     "Machines.ID\nWhere (NetworkInstalls.Archive=:SQLFALSE) AND "
     "(NetworkInstalls.Template=:SQLFALSE)\nORDER BY Description;",
     {{"KeyID", FieldType::Integer},
      {"ID", FieldType::Integer},
      {"AttachmentID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qryMachineExplorer",
     "srcMachineExplorer",
     "SELECT Parts.ID, Parts.AttachmentID, Parts.Description AS Description, 'PART' AS Type, "
     "Parts.Type AS ItemType, PartTypes.ImageIndex\nFROM Parts LEFT JOIN PartTypes ON Parts.Type "
     "= PartTypes.Description\nWhere (AttachmentID Is Not Null) AND (Parts.Archive=:SQLFALSE) AND "
     "(Parts.Template=:SQLFALSE)\nUNION SELECT Machines.ID, AttachmentID, Machines.Description AS "
     "Description, 'MACHINE' AS Type, Machines.Type AS ItemType, MachineTypes.ImageIndex\nFROM "
     "Machines LEFT JOIN MachineTypes ON Machines.Type = MachineTypes.Description\nWhere "
     "(Machines.Archive=:SQLFALSE) AND (Machines.Template=:SQLFALSE)\nORDER BY Description;",
     {{"ID", FieldType::Integer},
      {"AttachmentID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ItemType", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qrySoftwareExplorer",
     "srcSoftwareExplorer",
     "SELECT Media.ID, SoftwareID, Description, 'MEDIUM' AS Type, 1 AS ImageIndex\nFROM Media\n"
     "Where (Media.Archive=:SQLFalse)\nUNION SELECT Software.ID, NULL, Description, 'SOFTWARE' AS "
     "Type, 0 AS ImageIndex\nFROM Software\nWhere (Software.Archive=:SQLFalse)\n"
     "ORDER BY Description;",
     {{"ID", FieldType::Integer},
      {"SoftwareID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qryContactExplorer",
     "srcContactExplorer",
     "SELECT Contacts.ID, OrganisationID, Description, 'CONTACT' AS Type, 1 AS ImageIndex\nFROM "
     "Contacts\nWhere (Contacts.Archive=:SQLFALSE)\nUNION SELECT Organisations.ID, NULL, "
     "Description, 'ORGANISATION' As Type, 0 AS ImageIndex\nFROM Organisations\nWhere "
     "(Organisations.Archive=:SQLFALSE)\nORDER BY Description;",
     {{"ID", FieldType::Integer},
      {"OrganisationID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qryServicors",
     "srcServicors",
     "SELECT Contacts.ID, OrganisationID, Description, 'CONTACT' AS Type, 1 AS ImageIndex\nFROM "
     "Contacts\nWhere (Contacts.Archive=:SQLFALSE) AND (Contacts.Technician=:SQLTRUE)\nUNION "
     "SELECT Organisations.ID, NULL, Description, 'ORGANISATION' As Type, 0 AS ImageIndex\nFROM "
     "Organisations\nWhere (Organisations.Archive=:SQLFALSE) AND "
     "(Organisations.ServiceVendor=:SQLTRUE)\nORDER BY Description;",
     {{"ID", FieldType::Integer},
      {"OrganisationID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qryActivityExplorer",
     "srcActivityExplorer",
     "",
     {{"ID", FieldType::Integer},
      {"ParentID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
};

using Speaker = TRefreshSpeaker TdmRefresh::*;

struct Registration {
    DataSet* TdmExplorer::*query;
    Speaker speaker;
};

// The twelve registrations, in order.
const Registration kRegistrations[] = {
    {&TdmExplorer::qryNetworkExplorer, &TdmRefresh::FrsNetworks},
    {&TdmExplorer::qryNetworkExplorer, &TdmRefresh::FrsNetworkInstalls},
    {&TdmExplorer::qryMachineExplorer, &TdmRefresh::FrsMachines},
    {&TdmExplorer::qryMachineExplorer, &TdmRefresh::FrsParts},
    {&TdmExplorer::qrySoftwareExplorer, &TdmRefresh::FrsSoftware},
    {&TdmExplorer::qrySoftwareExplorer, &TdmRefresh::FrsSoftwareMedia},
    {&TdmExplorer::qryContactExplorer, &TdmRefresh::FrsOrganisations},
    {&TdmExplorer::qryContactExplorer, &TdmRefresh::FrsIndividuals},
    {&TdmExplorer::qryServicors, &TdmRefresh::FrsOrganisations},
    {&TdmExplorer::qryServicors, &TdmRefresh::FrsIndividuals},
    {&TdmExplorer::qryActivityExplorer, &TdmRefresh::FrsService},
    {&TdmExplorer::qryActivityExplorer, &TdmRefresh::FrsTasks},
};

} // namespace

TdmExplorer::TdmExplorer(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmExplorer"));
    DataSet* TdmExplorer::*const queries[] = {
        &TdmExplorer::qryNetworkExplorer,  &TdmExplorer::qryMachineExplorer,
        &TdmExplorer::qrySoftwareExplorer, &TdmExplorer::qryContactExplorer,
        &TdmExplorer::qryServicors,        &TdmExplorer::qryActivityExplorer};
    DataSource* TdmExplorer::*const sources[] = {
        &TdmExplorer::srcNetworkExplorer,  &TdmExplorer::srcMachineExplorer,
        &TdmExplorer::srcSoftwareExplorer, &TdmExplorer::srcContactExplorer,
        &TdmExplorer::srcServicors,        &TdmExplorer::srcActivityExplorer};
    int i = 0;
    for (const QueryText& q : kQueries) {
        auto* ds = new DataSet(QString::fromLatin1(q.name), this);
        ds->setSql(QString::fromLatin1(q.sql));
        ds->setReadOnly(true);
        for (const auto& [field, type] : q.types)
            ds->setFieldType(QString::fromLatin1(field), type);
        this->*queries[i] = ds;
        this->*sources[i] = new DataSource(QString::fromLatin1(q.source), ds, this);
        ++i;
    }
    if (!dmExplorer)
        dmExplorer = this;
}

TdmExplorer::~TdmExplorer()
{
    DataModuleDestroy();
    if (dmExplorer == this)
        dmExplorer = nullptr;
}

QList<DataSet*> TdmExplorer::dataSets() const
{
    return {qryNetworkExplorer, qryMachineExplorer, qrySoftwareExplorer,
            qryContactExplorer, qryServicors,       qryActivityExplorer};
}

QString TdmExplorer::ActivitySql()
{
    return QStringList{
        QStringLiteral("SELECT "),
        QStringLiteral("Service.ID, TaskID AS ParentID, Description,'SERVICE' AS Type, 0 AS "
                       "ImageIndex  From Service "),
        QStringLiteral("Where Service.Archive=") + SQL_FALSE() +
            QStringLiteral(" AND Service.Closed=") + SQL_FALSE() + QLatin1Char(' '),
        QStringLiteral("UNION SELECT "),
        QStringLiteral("Tasks.ID, ServiceID AS ParentID, Description, 'TASK' AS Type, 1 AS "
                       "ImageIndex   FROM Tasks "),
        QStringLiteral("Where Tasks.Archive=") + SQL_FALSE() +
            QStringLiteral(" AND Tasks.Closed=") + SQL_FALSE() + QStringLiteral(" AND ") +
            QStringLiteral("(Tasks.ActivationDate Is NULL or Tasks.ActivationDate<") + SQL_DATE() +
            QStringLiteral(") "),
        QStringLiteral("ORDER BY Description; "),
    }
        .join(QLatin1Char('\n'));
}

void TdmExplorer::DataModuleCreate()
{
    qryActivityExplorer->setSql(ActivitySql());
    for (DataSet* ds : dataSets())
        ds->setSql(TY3_TextOrder(TY3_ApplyPlaceholders(ds->sql()), TY3_Dialect()));
    for (DataSet* ds : dataSets())
        ds->open();
    if (!dmRefresh)
        return;
    for (const Registration& r : kRegistrations)
        FRegistrations.Add(dmRefresh->*r.speaker, this->*r.query);
}

void TdmExplorer::DataModuleDestroy()
{
    FRegistrations.RemoveAll();
    for (DataSet* ds : dataSets())
        ds->close();
}
