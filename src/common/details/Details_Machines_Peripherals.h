#pragma once

#include "common/details/MachineSubGrids.h"

/// The peripherals attached to a machine, with the machine page beside the list. Besides the
/// list's own commands: a peripheral from a template, servicing, attaching the peripheral to
/// another machine and detaching it; each writes the journal entries and opens the service log
/// the Options ask for, once the change is saved.
class TfrmDetails_Machines_Peripherals : public TfrmMachineSubGrid {
    Q_OBJECT
public:
    explicit TfrmDetails_Machines_Peripherals(QWidget* parent = nullptr);

    void actNewExecute();
    void actChooseTemplateExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actPrintExecute() override;
    void actPreviewExecute() override;
    void actServiceExecute();
    void actAttachExecute();
    void actDetachExecute();

    QAction* actAttach;
    QAction* actDetach;
    QAction* actService;
    QAction* actChooseTemplate;
};
