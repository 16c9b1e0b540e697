#pragma once

#include "api/TY3_API_DataRefresh.h"
#include <QList>
#include <QObject>

#include <utility>
#include <vector>

namespace ty3 {
class DataSet;
class DataSource;
} // namespace ty3

/// The flat lists behind the explorer trees: each row is a record of a parent or a child kind
/// with its key, its parent's key, a description, a type word and a picture index.
class TdmExplorer : public QObject {
    Q_OBJECT
public:
    /// Builds the queries; nothing is opened until DataModuleCreate().
    explicit TdmExplorer(QObject* parent = nullptr);
    /// DataModuleDestroy: removes the registrations, then closes every data set.
    ~TdmExplorer() override;

    /// Builds the activity text, applies the placeholder rule, opens every query and registers
    /// them with the refresh bus.
    void DataModuleCreate();
    void DataModuleDestroy();

    /// The start-up text of qryActivityExplorer: open service logs and active tasks.
    static QString ActivitySql();
    /// The machine tree's statement with machines by description or by name; with
    /// `AFittedOnly` only the parts and machines fitted in another machine, unordered.
    static QString MachineTreeSql(bool AShowName, bool AFittedOnly = false);

    /// The machine tree will take the machines at the top level from the main list of machines
    /// (UseMachineList()): DataModuleCreate() then leaves it closed.
    void AwaitMachineList();
    /// From now on the machine tree takes the machines at the top level from `AList` (open with
    /// every live machine that is fitted in none, as the main list is) and reads only the parts
    /// and machines fitted in another, where that gives the statement's very rows (the file
    /// engine); opens it when it was left closed for the list.
    void UseMachineList(ty3::DataSet* AList);
    /// At start-up, once the main list of machines is read: the machine tree awaiting it is
    /// built from it on a thread of its own while the program goes on, and opened by
    /// MachineTree(). Where that cannot be, UseMachineList() opens it as it would.
    void BuildMachineTreeAhead(ty3::DataSet* AList);
    /// The machine tree, opened where it was being built ahead (once the build is done).
    ty3::DataSet* MachineTree();
    /// Waits for a build ahead, whatever becomes of it; the list may then change or go.
    void FinishMachineTree() noexcept;

    /// The data sets in component order.
    QList<ty3::DataSet*> dataSets() const;

    ty3::DataSet* qryNetworkExplorer;
    ty3::DataSet* qryMachineExplorer;
    ty3::DataSet* qrySoftwareExplorer;
    ty3::DataSet* qryContactExplorer;
    ty3::DataSet* qryServicors;
    ty3::DataSet* qryActivityExplorer;

    ty3::DataSource* srcNetworkExplorer;
    ty3::DataSource* srcMachineExplorer;
    ty3::DataSource* srcSoftwareExplorer;
    ty3::DataSource* srcContactExplorer;
    ty3::DataSource* srcServicors;
    ty3::DataSource* srcActivityExplorer;

private:
    TRefreshRegistrations FRegistrations;
    bool m_awaitMachineList = false;
    bool m_machineTreeAhead = false;
};

/// The program's explorer module: set by the first TdmExplorer created, cleared when it goes.
extern TdmExplorer* dmExplorer;
