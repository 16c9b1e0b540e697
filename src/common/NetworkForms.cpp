#include "common/NetworkForms.h"

#include "common/DlgMenu_NetworkInstalls.h"
#include "common/DlgMenu_Networks.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Machines_Networks.h"
#include "common/details/Details_Machines_Parts.h"
#include "common/details/Details_Machines_Peripherals.h"
#include "common/details/Details_NetworkInstalls.h"
#include "common/details/Details_Networks.h"

void TY3_RegisterNetworkForms()
{
    ty3::registerEditor(QStringLiteral("NETWORK"), [] { return new TfrmDlgMenu_Networks; });
    ty3::registerEditor(QStringLiteral("NETWORK_INSTALL"),
                        [] { return new TfrmDlgMenu_NetworkInstallation; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Networks"),
                      [] { return new TfrmDetails_Networks; });
    ty3::registerPage(QStringLiteral("TfrmDetails_NetworkInstalls"),
                      [] { return new TfrmDetails_NetworkInstalls; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Machines_Parts"),
                      [] { return new TfrmDetails_Machines_Parts; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Machines_Peripherals"),
                      [] { return new TfrmDetails_Machines_Peripherals; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Machines_Networks"),
                      [] { return new TfrmDetails_Machines_Networks; });
}
