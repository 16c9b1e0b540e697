#include "common/ContactForms.h"

#include "common/DlgMenu_Individuals.h"
#include "common/DlgMenu_Organisations.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Individuals.h"
#include "common/details/Details_Organisations.h"

void TY3_RegisterContactForms()
{
    ty3::registerEditor(QStringLiteral("CONTACT"), [] { return new TfrmDlgMenu_Individuals; });
    ty3::registerEditor(QStringLiteral("ORGANISATION"),
                        [] { return new TfrmDlgMenu_Organisations; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Individuals"),
                      [] { return new TfrmDetails_Individuals; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Organisations"),
                      [] { return new TfrmDetails_Organisations; });
}
