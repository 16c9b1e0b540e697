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
    ty3::registerEditor(QStringLiteral("SOFTWARE"), [] { return new TfrmDlgMenu_Software; });
    ty3::registerEditor(QStringLiteral("MEDIUM"), [] { return new TfrmDlgMenu_Media; });
    ty3::registerEditor(QStringLiteral("SOFTWARE_INSTALL"),
                        [] { return new TfrmDlgMenu_SoftwareInstalls; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Software"),
                      [] { return new TfrmDetails_Software; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Media"), [] { return new TfrmDetails_Media; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Software_Media"),
                      [] { return new TfrmDetails_Software_Media; });
    ty3::registerPage(QStringLiteral("TfrmDetails_SoftwareInstalls"),
                      [] { return new TfrmDetails_SoftwareInstalls; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Container_Software"),
                      [] { return new TfrmDetails_Container_Software; });
}
