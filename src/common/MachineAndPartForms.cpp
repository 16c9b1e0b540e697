#include "common/MachineAndPartForms.h"

#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_Parts.h"
#include "common/FormRegistry.h"

void TY3_RegisterMachineAndPartForms()
{
    ty3::registerEditor(QStringLiteral("MACHINE"), [] { return new TfrmDlgMenu_Machines; });
    ty3::registerEditor(QStringLiteral("PART"), [] { return new TfrmDlgMenu_Parts; });
}
