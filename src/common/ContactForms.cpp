/*
 * Registers the individual and organisation editors under their record keys and their detail pages
 * under their class names with the form registry.
 */
#include "common/ContactForms.h"

#include "common/DlgMenu_Individuals.h"
#include "common/DlgMenu_Organisations.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Individuals.h"
#include "common/details/Details_Organisations.h"

void TY3_RegisterContactForms()
{
    ty3::registerEditor<TfrmDlgMenu_Individuals>(QStringLiteral("CONTACT"));
    ty3::registerEditor<TfrmDlgMenu_Organisations>(QStringLiteral("ORGANISATION"));
    ty3::registerPage<TfrmDetails_Individuals>(QStringLiteral("TfrmDetails_Individuals"));
    ty3::registerPage<TfrmDetails_Organisations>(QStringLiteral("TfrmDetails_Organisations"));
}
