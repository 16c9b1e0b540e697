#pragma once

#include "api/TY3_API_DataRefresh.h"
#include <QList>
#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace ty3 {
class DataSet;
class DataSource;
} // namespace ty3

/// The lists the template chooser offers: the live machine and part templates that belong to no
/// machine, the live software packages, and the live installations of the current package. All
/// are read-only and ordered by description. While the module lives each list listens to its
/// table's speaker; nothing is opened until the chooser shows a kind.
class TdmTemplates : public QObject {
    Q_OBJECT
public:
    /// Builds the queries and registers them (DataModuleCreate).
    explicit TdmTemplates(QObject* parent = nullptr);
    /// DataModuleDestroy.
    ~TdmTemplates() override;

    /// Registers the lists with the refresh bus (when there is one).
    void DataModuleCreate();
    /// Removes the registrations and closes the lists.
    void DataModuleDestroy();

    /// The data sets in component order.
    QList<ty3::DataSet*> dataSets() const;

    ty3::DataSet* qryMachines;
    ty3::DataSet* qryParts;
    ty3::DataSet* qryPackages;
    ty3::DataSet* qryPacSoftware; // follows srcPackages
    ty3::DataSource* srcMachines;
    ty3::DataSource* srcParts;
    ty3::DataSource* srcPackages;
    ty3::DataSource* scrPacSoftware;

private:
    // Made at creation, undone in reverse order while the refresh module they were made with lives.
    TRefreshRegistrations FRegistrations;
};

/// The templates module of the chooser that is open, nullptr while none is.
extern TdmTemplates* dmTemplates;
