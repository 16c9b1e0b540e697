/*
 * Specialises the shared item editor for service logs. Besides the Details page bound to the item
 * dataset, it registers display fields that show names for the log's ID columns. Each name is
 * resolved through one of the lookup module's queries. When a log is made from a template,
 * CopyFromTemplate copies costs, dates, hours, the linked records and the closed flag. It fills
 * the serviced-by person from the template or from the current user.
 */
#include "common/DlgMenu_Servicing.h"

#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "common/details/DetailsSupport.h"
#include "common/details/Details_Servicing.h"

TfrmDlgMenu_Servicing::TfrmDlgMenu_Servicing()
    : TfrmDlgMenu(QStringLiteral("Service"), QStringLiteral("SERVICE"))
{
    setObjectName(QStringLiteral("frmDlgMenu_Servicing"));
    setToolbarKey(QStringLiteral("Servicing"));
    setPlacementSection(QStringLiteral("Edit Service Log"));
    resize(500, 600);
    // The names of the records a log refers to.
    addLookupDisplays({
        {"Technician", "TechnicianID", &TdmLookup::qryTechnicians},
        // The vendor is a service vendor or a technician's employer, any organisation.
        {"Vendor", "VendorID", &TdmLookup::qryLocations},
        {"Software", "SoftwareID", &TdmLookup::qryItems},
        {"Part", "PartID", &TdmLookup::qryItems},
        {"Machine", "MachineID", &TdmLookup::qryItems},
        {"Network", "NetworkID", &TdmLookup::qryItems},
        {"Task", "TaskID", &TdmLookup::qryItems},
    });
    // Called last, after the lookups and window settings above are in place.
    FormCreate();
}

TfrmDlgMenu_Servicing::~TfrmDlgMenu_Servicing() = default;

TServiceLog* TfrmDlgMenu_Servicing::GetTemplate() const
{
    return dynamic_cast<TServiceLog*>(TfrmDlgMenu::GetTemplate());
}

TRefreshSpeaker* TfrmDlgMenu_Servicing::Speaker() const
{
    return dmRefresh ? &dmRefresh->FrsService : nullptr;
}

QString TfrmDlgMenu_Servicing::ReportName() const
{
    return QStringLiteral("ServiceDetails");
}

int TfrmDlgMenu_Servicing::HelpContext() const
{
    return ty3::help::kServiceLogEditor;
}

QString TfrmDlgMenu_Servicing::NewItemCaption() const
{
    return QStringLiteral("New Service Entry");
}

TfrmDetails* TfrmDlgMenu_Servicing::CreatePane(const QString& caption)
{
    if (caption != QLatin1String("Details"))
        return nullptr;
    // Kept in a QPointer, so the field reads null once the page is destroyed.
    frmDetails_Servicing = new TfrmDetails_Servicing;
    frmDetails_Servicing->SetDataSource(qryItem);
    return frmDetails_Servicing;
}

void TfrmDlgMenu_Servicing::CopyFromTemplate(ty3::DataSet& ds, const TInventoryItem& ATemplate)
{
    // A template of another type fails the cast and leaves the record untouched.
    const auto* t = dynamic_cast<const TServiceLog*>(&ATemplate);
    if (!t)
        return;
    // The lambda turns Latin-1 names into QStrings. ServicedByID takes the template's value when
    // it has one, else the current user's ID, so a template with none records whoever creates the
    // log.
    const auto set = [&ds](const char* field, const QVariant& value) {
        ds.setValue(QString::fromLatin1(field), value);
    };
    set("ActualCost", ty3::toVariant(t->FActualCost));
    set("Closed", t->FClosed);
    set("DateCompleted", ty3::toVariant(t->FDateCompleted));
    set("DateDelivered", ty3::toVariant(t->FDateDelivered));
    set("DatePromised", ty3::toVariant(t->FDatePromised));
    set("EstimatedCost", ty3::toVariant(t->FEstimatedCost));
    set("LaborHours", ty3::toVariant(t->FLabourHours));
    set("MachineID", ty3::toVariant(t->FMachineID));
    set("NetworkID", ty3::toVariant(t->FNetworkID));
    set("PartID", ty3::toVariant(t->FPartID));
    set("ServiceDate", ty3::toVariant(t->FServiceDate));
    set("SoftwareID", ty3::toVariant(t->FSoftwareID));
    set("TaskID", ty3::toVariant(t->FTaskID));
    set("TechnicianID", ty3::toVariant(t->FTechnicianID));
    set("VendorID", ty3::toVariant(t->FVendorID));
    // Serviced by whoever the template names, else by the current user.
    set("ServicedByID", t->FServicedByID.hasValue() ? QVariant(t->FServicedByID.value())
                                                    : ty3::details::currentUserID());
}

bool TfrmDlgMenu_Servicing::DeleteItem(int AID)
{
    // The API's bool result is passed back as the outcome of the delete.
    return TY3_API_Service_Delete(AID, true);
}
