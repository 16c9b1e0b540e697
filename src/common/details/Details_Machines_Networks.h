#pragma once

#include "common/details/MachineSubGrids.h"

/// A machine's network installations, with the installation page beside the list, and a
/// service log for the machine on the chosen network.
class TfrmDetails_Machines_Networks : public TfrmMachineSubGrid {
    Q_OBJECT
public:
    explicit TfrmDetails_Machines_Networks(QWidget* parent = nullptr);

    void actNewExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actServiceExecute();

    QAction* actService;
};
