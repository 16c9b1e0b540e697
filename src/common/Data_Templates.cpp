/*
 * Builds the template chooser's four read-only queries, each with its data source, as children of
 * the module, and hooks them to the refresh bus. The SQL is kept as arrays of lines joined with
 * newlines; the installations query takes its :ID from the packages source as its master.
 * DataModuleCreate() registers each query with its table's speaker on dmRefresh once, and
 * DataModuleDestroy() removes the registrations and closes the queries.
 */
#include "common/Data_Templates.h"

#include "api/DataSetSchemaSupport.h"
#include "api/TY3_API_DataRefresh.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

TdmTemplates* dmTemplates = nullptr;

using ty3::DataSet;
using ty3::DataSource;

namespace {

// Joins the lines of one statement with '\n' in array order, reading each as Latin-1.
template <std::size_t N> QString lines(const char* const (&parts)[N])
{
    QStringList out;
    for (const char* p : parts)
        out.append(QString::fromLatin1(p));
    return out.join(QLatin1Char('\n'));
}

// A template that belongs to a machine is part of that machine's template, not one of its own.
const char* const kMachines[] = {
    "Select * From Machines",
    "Where Archive=:SQLFALSE AND Template=:SQLTRUE AND AttachmentID Is Null",
    "ORDER BY Description",
};
const char* const kParts[] = {
    "Select * From Parts",
    "where Archive=:SQLFALSE AND Template=:SQLTRUE AND (AttachmentID Is Null)",
    "ORDER BY Description",
};
const char* const kPackages[] = {
    "Select * From SoftwarePackages",
    "Where Archive=:SQLFALSE",
    "ORDER BY Description",
};
const char* const kPacSoftware[] = {
    "Select * From SoftwareInstalls",
    "Where Archive=:SQLFALSE and ContainerID=:ID",
    "ORDER BY Description",
};

} // namespace

TdmTemplates::TdmTemplates(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmTemplates"));
    ty3::installDataSetSupport();
    // Makes a read-only data set named `qry` and a data source named `src` over it, both owned by
    // the module, and hands the source back through `source`.
    auto make = [this](const char* qry, const char* src, DataSource*& source) {
        auto* ds = new DataSet(QString::fromLatin1(qry), this);
        ds->setReadOnly(true);
        source = new DataSource(QString::fromLatin1(src), ds, this);
        return ds;
    };
    qryMachines = make("qryMachines", "srcMachines", srcMachines);
    qryParts = make("qryParts", "srcParts", srcParts);
    qryPackages = make("qryPackages", "srcPackages", srcPackages);
    qryPacSoftware = make("qryPacSoftware", "scrPacSoftware", scrPacSoftware);

    qryMachines->setSql(lines(kMachines));
    qryParts->setSql(lines(kParts));
    qryPackages->setSql(lines(kPackages));
    qryPacSoftware->setSql(lines(kPacSoftware));
    // The installations list is tied to srcPackages as its master, which goes with the :ID in its
    // SQL.
    qryPacSoftware->setMasterSource(srcPackages);

    DataModuleCreate();
}

TdmTemplates::~TdmTemplates()
{
    DataModuleDestroy();
    // The global is cleared only when it still points at this module, so destroying another
    // instance leaves it alone.
    if (dmTemplates == this)
        dmTemplates = nullptr;
}

QList<DataSet*> TdmTemplates::dataSets() const
{
    return {qryMachines, qryParts, qryPackages, qryPacSoftware};
}

void TdmTemplates::DataModuleCreate()
{
    // Nothing happens without a refresh module, and a second call does nothing while registrations
    // exist, so each query is registered at most once.
    if (!dmRefresh || !FRegistrations.empty())
        return;
    const std::pair<TRefreshSpeaker*, DataSet*> registrations[] = {
        {&dmRefresh->FrsMachines, qryMachines},
        {&dmRefresh->FrsParts, qryParts},
        {&dmRefresh->FrsSoftwarePackages, qryPackages},
        {&dmRefresh->FrsSoftwareInstalls, qryPacSoftware}};
    for (const auto& [speaker, ds] : registrations)
        FRegistrations.Add(*speaker, ds);
}

void TdmTemplates::DataModuleDestroy()
{
    FRegistrations.RemoveAll();
    for (DataSet* ds : dataSets())
        ds->close();
}
