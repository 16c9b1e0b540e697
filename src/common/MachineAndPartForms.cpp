#include "common/MachineAndPartForms.h"

#include "common/DlgMenu_Machines.h"
#include "common/DlgMenu_Parts.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Financials.h"
#include "common/details/Details_Machines.h"
#include "common/details/Details_Parts.h"

void TY3_RegisterMachineAndPartForms()
{
    ty3::registerEditor(QStringLiteral("MACHINE"), [] { return new TfrmDlgMenu_Machines; });
    ty3::registerEditor(QStringLiteral("PART"), [] { return new TfrmDlgMenu_Parts; });
    // The main window's tabbed panes create their pages by class name.
    ty3::registerPage(QStringLiteral("TfrmDetails_Machines"),
                      [] { return new TfrmDetails_Machines; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Parts"), [] { return new TfrmDetails_Parts; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Financials"),
                      [] { return new TfrmDetails_Financials; });
}
