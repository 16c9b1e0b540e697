#pragma once

#include "api/TY3_API_DataRefresh.h"
#include <QList>
#include <QObject>
#include <QString>

#include <utility>
#include <vector>

class QAction;

namespace ty3 {
class DataSet;
class DataSource;
} // namespace ty3

namespace moldwell {

/// The template editor's data: the machine templates with their parts, software, peripherals and
/// network installations, the part templates, the software packages with their software, the
/// custom fields and links of the current template, the one `Options` row, a data source for each,
/// and the actions that make and open templates.
///
/// Lists never take a typed row: an insert into a main list opens the kind's editor on a new
/// template; an insert into a sub-list opens the child's editor on a new child of the current
/// master row, or, while there is no master row, explains what the list is for.
class TdmMain : public QObject {
    Q_OBJECT
public:
    /// Builds the queries, data sources and actions; nothing is opened until dbMainCreate().
    explicit TdmMain(QObject* parent = nullptr);
    /// DataModuleDestroy().
    ~TdmMain() override;

    /// Declares the lookup fields (the lookup module must exist), applies the placeholder rule,
    /// opens every data set and registers with the refresh bus.
    void dbMainCreate();
    /// Removes the registrations, then closes every data set.
    void DataModuleDestroy();

    /// The data sets in component order.
    QList<ty3::DataSet*> dataSets() const;
    QList<QAction*> actCommon() const { return FActions; }

    void actNewMachineExecute();
    void actNewPartExecute();
    void actNewPackageExecute();

    ty3::DataSet* qryMachines;
    ty3::DataSet* qryMacParts;
    ty3::DataSet* qryMacSoftware;
    ty3::DataSet* qryMacPeripherals;
    ty3::DataSet* qryMacNetworks;
    ty3::DataSet* qryParts;
    ty3::DataSet* qryPackages;
    ty3::DataSet* qryPacSoftware;
    ty3::DataSet* qryCustom;
    ty3::DataSet* qryLinks;
    ty3::DataSet* qryOptions;

    ty3::DataSource* srcMachines;
    ty3::DataSource* srcMacParts;
    ty3::DataSource* srcMacSoftware;
    ty3::DataSource* srcMacPeripherals;
    ty3::DataSource* srcMacNetworks;
    ty3::DataSource* srcParts;
    ty3::DataSource* srcPackages;
    ty3::DataSource* srcPacSoftware;
    ty3::DataSource* srcCustom;
    ty3::DataSource* srcLinks;
    ty3::DataSource* srcOptions;

    QAction* actNewMachine;
    QAction* actNewPart;
    QAction* actNewPackage;
    QAction* actEditMachine;
    QAction* actEditPart;
    QAction* actEditPackage;

private:
    void createQueries();
    void createActions();
    void addLookupFields();
    void childNewRecord(ty3::DataSet& ADataSet);
    void editCurrent(ty3::DataSet* AList, const QString& AItemType);

    QList<QAction*> FActions;
    TRefreshRegistrations FRegistrations;
    bool FLookupsAdded = false;
};

/// The program's main data module: set by the first TdmMain created, cleared when it goes.
extern TdmMain* dmMain;

} // namespace moldwell
