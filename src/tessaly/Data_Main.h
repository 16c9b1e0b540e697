#pragma once

#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_ProgramHooks.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class TInventoryItem;
class TServiceLog;

namespace ty3 {
class DataSet;
class DataSource;
} // namespace ty3

/// The filter of the Servicing and Tasks lists.
enum TActivityViewType { avtAll, avtIncomplete, avtActive };

/// The main client's data: one list per area of the main window with the live records of that
/// area, the child lists of the current machine, software product and miscellany item, the custom
/// fields and links of the current record, the one `Options` row, a data source for each, and the
/// actions that create, open, service, task, install, attach and stock records.
///
/// Inserting into a list never types a row: the insert is refused and the area's editor opens.
/// Actions whose editor or dialog no program has registered stay disabled (UpdateActions()).
///
/// It also answers the data layer's questions (ty3::ProgramHooks): the `Options` flags as
/// `qryOptions` holds them, and the service-log editor; dbMainCreate() installs it for that.
class TdmMain : public QObject, public ty3::ProgramHooks {
    Q_OBJECT
public:
    /// Builds the queries, data sources and actions; nothing is opened until dbMainCreate().
    explicit TdmMain(QObject* parent = nullptr);
    /// DataModuleDestroy(), then gives the data layer its former hooks back.
    ~TdmMain() override;

    /// Declares the lookup fields (the lookup module must exist), applies the placeholder rule,
    /// opens every data set, registers with the refresh bus and installs the program hooks.
    void dbMainCreate();
    /// Removes the registrations, then closes every data set.
    void DataModuleDestroy();

    /// The stock figures of a miscellany row: InUse (Null without uses) and Available.
    void qryMiscellanyCalcFields(ty3::DataSet& DataSet);
    /// Enables each action whose editor or dialog is registered, disables the others; those on a
    /// list's current row also need that row (they follow the lists from dbMainCreate() on).
    void UpdateActions();

    /// The display format the module gives a field ("" for none): ",$0.00" for prices, "0" for
    /// the stock counts.
    QString FieldDisplayFormat(const ty3::DataSet* ADataSet, const QString& AField) const;

    /// The data sets in component order.
    QList<ty3::DataSet*> dataSets() const;
    /// Every action of `actCommon`.
    QList<QAction*> actCommon() const { return FActions; }

    // ty3::ProgramHooks
    bool OptionFlag(const QString& AName) override;
    /// Opens the service-log editor on a new record filled from `ATemplate` (nullptr: blank).
    void NewServiceLog(std::unique_ptr<TServiceLog> ATemplate) override;
    /// Whether the service-log editor is registered.
    bool CanOpenServiceLog() override;
    /// Opens the task editor on a new task about the item, assigned by the current user.
    void TaskForItem(const QVariant& AItemID);

    TActivityViewType ServiceViewType = avtAll;
    TActivityViewType TaskViewType = avtAll;

    // List queries, one per area.
    ty3::DataSet* qryNetworks;
    ty3::DataSet* qryMachines;
    ty3::DataSet* qryParts;
    ty3::DataSet* qrySoftware;
    ty3::DataSet* qrySoftInstalls;
    ty3::DataSet* qryMiscellany;
    ty3::DataSet* qryOrganisations;
    ty3::DataSet* qryIndividuals;
    ty3::DataSet* qryTasks;
    ty3::DataSet* qryService;
    ty3::DataSet* qryJournal;
    // Child queries.
    ty3::DataSet* qryMacParts;
    ty3::DataSet* qryMacSoftware;
    ty3::DataSet* qryMacPeripherals;
    ty3::DataSet* qryMacNetworks;
    ty3::DataSet* qrySoftMedia;
    ty3::DataSet* qryMiscUses;
    ty3::DataSet* qryCustom;
    ty3::DataSet* qryLinks;
    ty3::DataSet* qryOptions;

    ty3::DataSource* scrNetworks;
    ty3::DataSource* srcMachines;
    ty3::DataSource* srcParts;
    ty3::DataSource* srcSoftware;
    ty3::DataSource* srcSoftInstalls;
    ty3::DataSource* srcMiscellany;
    ty3::DataSource* srcOrganisations;
    ty3::DataSource* srcIndividuals;
    ty3::DataSource* srcTasks;
    ty3::DataSource* srcService;
    ty3::DataSource* srcJournal;
    ty3::DataSource* srcMacParts;
    ty3::DataSource* srcMacSoftware;
    ty3::DataSource* srcMacPeripherals;
    ty3::DataSource* srcMacNetworks;
    ty3::DataSource* srcSoftMedia;
    ty3::DataSource* srcMiscUses;
    ty3::DataSource* srcCustom;
    ty3::DataSource* srcLinks;
    ty3::DataSource* srcOptions;

    QAction* actNewNetwork;
    QAction* actNewMachine;
    QAction* actNewPart;
    QAction* actNewSoftware;
    QAction* actNewMiscellany;
    QAction* actNewOrganisation;
    QAction* actNewIndividual;
    QAction* actNewTask;
    QAction* actNewServiceLog;
    QAction* actNewJournalEntry;
    QAction* actEditNetwork;
    QAction* actEditMachine;
    QAction* actEditPart;
    QAction* actEditSoftware;
    QAction* actEditSoftwareInstall;
    QAction* actEditMiscellany;
    QAction* actEditOrganisation;
    QAction* actEditIndividual;
    QAction* actEditTask;
    QAction* actEditServiceLog;
    QAction* actEditJournalEntry;
    QAction* actServiceNetwork;
    QAction* actServiceMachine;
    QAction* actServicePart;
    QAction* actServiceSoftware;
    QAction* actServiceSoftwareInstall;
    QAction* actServiceTask;
    QAction* actTaskNetwork;
    QAction* actTaskMachine;
    QAction* actTaskPart;
    QAction* actTaskSoftware;
    QAction* actTaskSoftwareInstall;
    QAction* actTaskService;
    QAction* actPart_Install;
    QAction* actMachine_Attach;
    QAction* actMiscellanyRestock;
    QAction* actMiscellanyLoan;
    QAction* actMiscellanyWriteOff;
    QAction* actSoftware_Install;

    void actPart_InstallExecute();
    void actMachine_AttachExecute();

private:
    void createQueries();
    void createActions();
    void addLookupFields();
    void childNewRecord(ty3::DataSet& ADataSet);
    void writeJournal(const QString& ADescription, const QVariant& AItemID);
    std::unique_ptr<TServiceLog> serviceLogFor(const QString& ADescription) const;

    QList<QAction*> FActions;
    TRefreshRegistrations FRegistrations;
    ty3::ProgramHooks* FPreviousHooks = nullptr;
    ty3::ProgramHooks* FFallbackHooks = nullptr;
    bool FHooksInstalled = false;
    bool FLookupsAdded = false;
    bool FActionsLive = false;
};

/// The program's main data module: set by the first TdmMain created, cleared when it goes.
extern TdmMain* dmMain;
