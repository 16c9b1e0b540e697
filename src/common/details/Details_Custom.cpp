/*
 * Builds the "Custom" page from the shared list page and registers it, together with the Links
 * page, by tab name.
 */
#include "common/details/Details_Custom.h"

#include "common/FormRegistry.h"
#include "common/details/Details_Links.h"

// The texts follow the order of the Texts fields: object name, value field, New caption, Remove
// caption, Remove hint, New hint.
TfrmDetails_Custom::TfrmDetails_Custom()
    : TfrmDetails_CustomList(ctNewField,
                             {"frmDetails_Custom", "Value", "Add new field", "Remove field",
                              "Remove selected field from item", "Add new field"})
{}

TfrmDetails_Custom::~TfrmDetails_Custom() = default;

void TY3_RegisterCustomPages()
{
    ty3::registerPage<TfrmDetails_Custom>(QStringLiteral("Custom"));
    ty3::registerPage<TfrmDetails_Links>(QStringLiteral("Links"));
}
