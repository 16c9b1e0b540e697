#pragma once

#include "api/TY3_API_DataRefresh.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

#include <QObject>

#include <utility>
#include <vector>

/// The shared pick lists of the client: organisations as locations or vendors, individuals in
/// their roles, software, networks, the machine and part types, and `qryItems`, the union of every
/// record table that names any record by its ID. Edit pages bind their lookup boxes to the data
/// sources; only the two type lists are edited (by the type manager). `qryItems` is opened on use
/// (DataSet::setOpenOnUse), and so are `qryIndividuals`, `qryManagers`, `qryServiceVendors` and
/// `qryServicors`, which are kept once read (DataSet::setKeptAfterUse): their readers call
/// openForUse(), bind a lookup box to them or read them through lookup fields.
class TdmLookup : public QObject {
    Q_OBJECT
public:
    /// Builds the queries; nothing is opened until dbLookupCreate().
    explicit TdmLookup(QObject* parent = nullptr);
    /// DataModuleDestroy: removes every registration, then closes every data set.
    ~TdmLookup() override;

    /// Opens every data set in order (but those opened on use) and registers them with the
    /// refresh bus. A query that fails
    /// to open stays closed (the refresh bus opens it on its next refresh); the others are opened
    /// and registered all the same, and the first failure is thrown afterwards.
    void dbLookupCreate();
    void DataModuleDestroy();

    /// Before-post handler of both type queries: a row without a description is not posted (it
    /// stays in edit; throws ty3::UserCancelled).
    void qryMachineTypesBeforePost(ty3::DataSet& DataSet);

    /// The data sets in component order.
    QList<ty3::DataSet*> dataSets() const;

    ty3::DataSet* qryLocations;
    ty3::DataSet* qryServiceVendors;
    ty3::DataSet* qrySalesVendors;
    ty3::DataSet* qryServicors;
    ty3::DataSet* qryIndividuals;
    ty3::DataSet* qryManagers;
    ty3::DataSet* qryTechnicians;
    ty3::DataSet* qryUsers;
    ty3::DataSet* qrySoftware;
    ty3::DataSet* qryNetworks;
    ty3::DataSet* qryItems;
    ty3::DataSet* qryMachineTypes;
    ty3::DataSet* qryPartTypes;

    ty3::DataSource* srcLocations;
    ty3::DataSource* srcServiceVendors;
    ty3::DataSource* srcSalesVendors;
    ty3::DataSource* srcServicors;
    ty3::DataSource* srcIndividuals;
    ty3::DataSource* srcManagers;
    ty3::DataSource* srcTechnicians;
    ty3::DataSource* srcUsers;
    ty3::DataSource* srcSoftware;
    ty3::DataSource* srcNetworks;
    ty3::DataSource* srcItems;
    ty3::DataSource* srcMachineTypes;
    ty3::DataSource* srcPartTypes;

private:
    void setTexts();
    // Each registration made at creation, in order, so that they are undone in reverse.
    TRefreshRegistrations FRegistrations;
};

/// The program's lookup module: set by the first TdmLookup created, cleared when it goes.
extern TdmLookup* dmLookup;
