/*
 * Specialises the shared item editor for tasks, with a single Details page bound to the item
 * dataset. It registers display fields for the item, the two people and the service log a task
 * refers to. On a template copy it fills costs, dates, hours, priority, people, linked records and
 * the closed flag.
 */
#include "common/DlgMenu_Tasks.h"

#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/details/Details_Tasks.h"

TfrmDlgMenu_Tasks::TfrmDlgMenu_Tasks()
    : TfrmDlgMenu(QStringLiteral("Tasks"), QStringLiteral("TASK"))
{
    setObjectName(QStringLiteral("frmDlgMenu_Tasks"));
    setToolbarKey(QStringLiteral("Tasks"));
    setPlacementSection(QStringLiteral("Edit Task"));
    resize(500, 600);
    // Each entry is a display field, an ID column and a lookup query. Both people resolve through
    // the individuals query, and the item and service log through the items query.
    addLookupDisplays({
        {"Item", "ItemID", &TdmLookup::qryItems},
        {"AssignedTo", "AssignedToID", &TdmLookup::qryIndividuals},
        {"AssignedBy", "AssignedByID", &TdmLookup::qryIndividuals},
        {"ServiceLog", "ServiceID", &TdmLookup::qryItems},
    });
    FormCreate();
}

TfrmDlgMenu_Tasks::~TfrmDlgMenu_Tasks() = default;

TTask* TfrmDlgMenu_Tasks::GetTemplate() const
{
    return dynamic_cast<TTask*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Tasks::Speaker() const
{
    // Null when the refresh module is absent.
    return dmRefresh ? &dmRefresh->FrsTasks : nullptr;
}

QString TfrmDlgMenu_Tasks::ReportName() const
{
    return QStringLiteral("TaskDetails");
}

int TfrmDlgMenu_Tasks::HelpContext() const
{
    return ty3::help::kTaskEditor;
}

QString TfrmDlgMenu_Tasks::NewItemCaption() const
{
    return QStringLiteral("New Task");
}

TfrmDetails* TfrmDlgMenu_Tasks::CreatePane(const QString& caption)
{
    // Any caption but Details returns nullptr.
    if (caption != QLatin1String("Details"))
        return nullptr;
    frmDetails_Tasks = new TfrmDetails_Tasks;
    frmDetails_Tasks->SetDataSource(qryItem);
    return frmDetails_Tasks;
}

void TfrmDlgMenu_Tasks::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    const auto* t = dynamic_cast<const TTask*>(&ATemplate);
    // A template of another type fails the cast and leaves the record as it is.
    if (!t)
        return;
    // Field names are Latin-1 literals converted on each call. Closed goes in as the template's
    // value, without toVariant.
    const auto set = [&ds](const char* field, const QVariant& value) {
        ds.setValue(QString::fromLatin1(field), value);
    };
    set("ActivationDate", ty3::toVariant(t->FActivationDate));
    set("ActualCost", ty3::toVariant(t->FActualCost));
    set("AssignedByID", ty3::toVariant(t->FAssignedByID));
    set("AssignedToID", ty3::toVariant(t->FAssignedToID));
    set("Closed", t->FClosed);
    set("DateClosed", ty3::toVariant(t->FDateClosed));
    set("DateDue", ty3::toVariant(t->FDateDue));
    set("EstimatedCost", ty3::toVariant(t->FEstimatedCost));
    set("EstimatedHours", ty3::toVariant(t->FEstimatedHours));
    set("Priority", ty3::toVariant(t->FPriority));
    set("ServiceID", ty3::toVariant(t->FServiceID));
    set("ItemID", ty3::toVariant(t->FItemID));
}

bool TfrmDlgMenu_Tasks::DeleteItem(int AID)
{
    return TY3_API_Tasks_Delete(AID, true);
}
