#pragma once

#include "common/details/MachineSubGrids.h"

/// A machine's installed parts, with the part page beside the list. Besides the list's own
/// commands: a part from a template, servicing, moving the part to another machine and
/// uninstalling it; each writes the journal entries and opens the service log the Options ask
/// for, once the change is saved.
class TfrmDetails_Machines_Parts : public TfrmMachineSubGrid {
    Q_OBJECT
public:
    explicit TfrmDetails_Machines_Parts(QWidget* parent = nullptr);

    void actNewExecute();
    void actChooseTemplateExecute();
    void actEditExecute();
    void actDeleteExecute();
    void actPrintExecute() override;
    void actPreviewExecute() override;
    void actServiceExecute();
    void actMoveExecute();
    void actUninstallExecute();

    QAction* actMove;
    QAction* actUninstall;
    QAction* actService;
    QAction* actChooseTemplate;
};
