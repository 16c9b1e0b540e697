#pragma once

#include "common/details/MachineSubGrids.h"

/// The software installed on a container (a machine, or a software package in the template
/// editor), with the installation page beside the list. "Add Software" picks several products
/// at once in the select-installs dialog (or, where the program has none, opens the installation
/// editor); "Add Package..." copies the installations of a software package chosen in the
/// template chooser, all in one transaction; "Service" starts a service log of the product on
/// the machine. Software added these ways writes no journal entry and opens no service log.
/// In the template editor there is no Service, the pop-up also offers "Choose Package...", and the
/// list, whose layout is kept, shows when and by whom each product is installed, editable in place.
class TfrmDetails_Container_Software : public TfrmMachineSubGrid {
    Q_OBJECT
public:
    explicit TfrmDetails_Container_Software(QWidget* parent = nullptr);

    void actNewExecute();
    void actChoosePackageExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actServiceExecute();
    /// A package's software is offered plain New only: packages are not put into packages.
    void SetDataSource(ty3::DataSet* ADataset) override;

    QAction* actService;
    QAction* actChoosePackage;
    /// The pop-up's "Choose Package..." (the template editor only; nullptr elsewhere).
    QAction* mnuChoosePackage = nullptr;
};
