/*
 * Registers the network and network-installation editors under their item-type words and five
 * details pages under their class names. Three of those pages are a machine's sub-pages (parts,
 * peripherals and networks), registered here beside the network forms.
 */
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
    ty3::registerEditor<TfrmDlgMenu_Networks>(QStringLiteral("NETWORK"));
    ty3::registerEditor<TfrmDlgMenu_NetworkInstallation>(QStringLiteral("NETWORK_INSTALL"));
    ty3::registerPage<TfrmDetails_Networks>(QStringLiteral("TfrmDetails_Networks"));
    ty3::registerPage<TfrmDetails_NetworkInstalls>(QStringLiteral("TfrmDetails_NetworkInstalls"));
    // Each page key is spelled exactly as its class name, since the panes look pages up by that
    // string.
    ty3::registerPage<TfrmDetails_Machines_Parts>(QStringLiteral("TfrmDetails_Machines_Parts"));
    ty3::registerPage<TfrmDetails_Machines_Peripherals>(
        QStringLiteral("TfrmDetails_Machines_Peripherals"));
    ty3::registerPage<TfrmDetails_Machines_Networks>(
        QStringLiteral("TfrmDetails_Machines_Networks"));
}
