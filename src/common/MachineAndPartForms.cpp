/*
 * Registers the machine and part editors under their item-type words, and the machine, part and
 * financials details pages under their class names, so that the form registry can build each of
 * them from that string.
 */
#include "common/MachineAndPartForms.h"

#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_Parts.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Financials.h"
#include "common/details/Details_Machines.h"
#include "common/details/Details_Parts.h"

void TY3_RegisterMachineAndPartForms()
{
    ty3::registerEditor<TfrmDlgMenu_Machines>(QStringLiteral("MACHINE"));
    ty3::registerEditor<TfrmDlgMenu_Parts>(QStringLiteral("PART"));
    // The main window's tabbed panes create their pages by class name.
    ty3::registerPage<TfrmDetails_Machines>(QStringLiteral("TfrmDetails_Machines"));
    ty3::registerPage<TfrmDetails_Parts>(QStringLiteral("TfrmDetails_Parts"));
    ty3::registerPage<TfrmDetails_Financials>(QStringLiteral("TfrmDetails_Financials"));
}
