#include "common/PackageForms.h"

#include "common/DlgMenu_Packages.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Packages.h"

void TY3_RegisterPackageForms()
{
    ty3::registerEditor(QStringLiteral("SOFTWARE_PACKAGE"),
                        [] { return new TfrmDlgMenu_Packages; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Packages"),
                      [] { return new TfrmDetails_Packages; });
}
