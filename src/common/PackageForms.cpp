/*
 * Registers the software package editor and its details page with the form registry.
 */
#include "common/PackageForms.h"

#include "common/DlgMenu_Packages.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Packages.h"

void TY3_RegisterPackageForms()
{
    ty3::registerEditor<TfrmDlgMenu_Packages>(QStringLiteral("SOFTWARE_PACKAGE"));
    ty3::registerPage<TfrmDetails_Packages>(QStringLiteral("TfrmDetails_Packages"));
}
