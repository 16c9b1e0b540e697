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
    ty3::registerEditor(QStringLiteral("SERVICE"), [] { return new TfrmDlgMenu_Servicing; });
    ty3::registerEditor(QStringLiteral("TASK"), [] { return new TfrmDlgMenu_Tasks; });
    ty3::registerEditor(QStringLiteral("JOURNAL"), [] { return new TfrmDlgMenu_Journal; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Servicing"),
                      [] { return new TfrmDetails_Servicing; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Tasks"), [] { return new TfrmDetails_Tasks; });
    ty3::registerPage(QStringLiteral("TfrmDetails_Journal"),
                      [] { return new TfrmDetails_Journal; });
}

TfrmDlgMenu* NewServiceLog(std::unique_ptr<TServiceLog> ATemplate)
{
    const ty3::BusyCursor busy;
    return ty3::newItem(QStringLiteral("SERVICE"), std::move(ATemplate));
}

TfrmDlgMenu* TaskForItem(const QVariant& AItemID)
{
    auto task = std::make_unique<TTask>();
    task->FSystem = false;
    task->FTemplate = false;
    ty3::fromDb(AItemID, task->FItemID);
    ty3::fromDb(ty3::details::currentUserID(), task->FAssignedByID);
    const ty3::BusyCursor busy;
    return ty3::newItem(QStringLiteral("TASK"), std::move(task));
}
