/*
 * Registers the servicing, task and journal editors and pages with the form registry, and opens
 * new service logs and tasks through it under their registry keys. Both openers show a busy cursor
 * only while the registry builds the editor.
 */
#include "common/ActivityForms.h"

#include "api/TY3_API_InventoryObjects.h"
#include "common/DlgMenu_Journal.h"
#include "common/DlgMenu_Servicing.h"
#include "common/DlgMenu_Tasks.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "common/details/Details_Journal.h"
#include "common/details/Details_Servicing.h"
#include "common/details/Details_Tasks.h"
#include "platform/ui/BusyCursor.h"

void TY3_RegisterActivityForms()
{
    ty3::registerEditor<TfrmDlgMenu_Servicing>(QStringLiteral("SERVICE"));
    ty3::registerEditor<TfrmDlgMenu_Tasks>(QStringLiteral("TASK"));
    ty3::registerEditor<TfrmDlgMenu_Journal>(QStringLiteral("JOURNAL"));
    ty3::registerPage<TfrmDetails_Servicing>(QStringLiteral("TfrmDetails_Servicing"));
    ty3::registerPage<TfrmDetails_Tasks>(QStringLiteral("TfrmDetails_Tasks"));
    ty3::registerPage<TfrmDetails_Journal>(QStringLiteral("TfrmDetails_Journal"));
}

TfrmDlgMenu* NewServiceLog(std::unique_ptr<TServiceLog> ATemplate)
{
    const ty3::BusyCursor busy;
    return ty3::newItem(QStringLiteral("SERVICE"), std::move(ATemplate));
}

TfrmDlgMenu* TaskForItem(const QVariant& AItemID)
{
    auto task = std::make_unique<TTask>();
    // A new task is neither a system task nor a template; the item ID and the assigner (the
    // current user) are read in from database values.
    task->FSystem = false;
    task->FTemplate = false;
    ty3::fromDb(AItemID, task->FItemID);
    ty3::fromDb(ty3::details::currentUserID(), task->FAssignedByID);
    // Created after the task is filled in, so the busy cursor covers only the opening of the
    // editor.
    const ty3::BusyCursor busy;
    return ty3::newItem(QStringLiteral("TASK"), std::move(task));
}
