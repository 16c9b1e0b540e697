#include "tessaly/RegisterForms.h"

#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "tessaly/grids/ListGrids.h"

void TY3_RegisterTessalyForms()
{
    ty3::setProgramProfile(ty3::ProgramProfile::mainClient());
    // The forms of each part of the program register here as they are added (list grids,
    // tabbed panes, explorers, editors and pages).
    TY3_RegisterListGrids();
    TY3_RegisterMachineAndPartForms();
}
