/*
 * Registers three editors, for software products, media and software installations, under their
 * item-type words. It also registers five details pages under their class names, among them a
 * product's media sub-page and a container's software page.
 */
#include "common/SoftwareForms.h"

#include "common/DlgMenu_Media.h"
#include "common/DlgMenu_Software.h"
#include "common/DlgMenu_SoftwareInstalls.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Container_Software.h"
#include "common/details/Details_Media.h"
#include "common/details/Details_Software.h"
#include "common/details/Details_SoftwareInstalls.h"
#include "common/details/Details_Software_Media.h"

void TY3_RegisterSoftwareForms()
{
    ty3::registerEditor<TfrmDlgMenu_Software>(QStringLiteral("SOFTWARE"));
    ty3::registerEditor<TfrmDlgMenu_Media>(QStringLiteral("MEDIUM"));
    ty3::registerEditor<TfrmDlgMenu_SoftwareInstalls>(QStringLiteral("SOFTWARE_INSTALL"));
    ty3::registerPage<TfrmDetails_Software>(QStringLiteral("TfrmDetails_Software"));
    ty3::registerPage<TfrmDetails_Media>(QStringLiteral("TfrmDetails_Media"));
    ty3::registerPage<TfrmDetails_Software_Media>(QStringLiteral("TfrmDetails_Software_Media"));
    ty3::registerPage<TfrmDetails_SoftwareInstalls>(QStringLiteral("TfrmDetails_SoftwareInstalls"));
    // As with every page key here, this string must match the class name exactly, or a lookup by
    // class name finds nothing.
    ty3::registerPage<TfrmDetails_Container_Software>(
        QStringLiteral("TfrmDetails_Container_Software"));
}
