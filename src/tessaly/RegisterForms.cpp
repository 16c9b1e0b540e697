#include "tessaly/RegisterForms.h"

#include "common/ActivityForms.h"
#include "common/ContactForms.h"
#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "common/MiscellanyForms.h"
#include "common/NetworkForms.h"
#include "common/SoftwareForms.h"
#include "common/details/Details_Custom.h"
#include "common/dialogs/DlgGetContact.h"
#include "common/menus/Menu_Records.h"
#include "platform/data/DataSet.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Explorers.h"
#include "tessaly/Main.h"
#include "tessaly/TY3_API_Login.h"
#include "tessaly/TY3_Search.h"
#include "tessaly/grids/ListGrids.h"

void TY3_RegisterTessalyForms()
{
    ty3::setProgramProfile(ty3::ProgramProfile::mainClient());
    // The forms of each part of the program register here as they are added (list grids,
    // tabbed panes, explorers, editors and pages).
    TY3_RegisterListGrids();
    TY3_RegisterMachineAndPartForms();
    TY3_RegisterNetworkForms();
    TY3_RegisterContactForms();
    TY3_RegisterActivityForms();
    TY3_RegisterMiscellanyForms();
    TY3_RegisterSoftwareForms();
    // Pages that name other records reach them through the program's record routing.
    ty3::setRecordRouting({[](const QVariant& AID) { TY3_Search_Locate(AID); },
                           [](const QVariant& AID) { TY3_Search_Open(AID); }});
    // The login box picks its individual in the contact picker.
    TY3_SetLoginContactPicker([](QWidget* AOwner) { return TY3_GetContact(AOwner); });
    TY3_RegisterCustomPages();
    TY3_RegisterRecordPanes();
    TY3_RegisterExplorers();
    // The explorers reach records through the program's record routing.
    TY3_Explorer_SetRouting({[](int AID) {
                                 TY3_Search_Locate(AID);
                                 return true;
                             },
                             [](int AID) {
                                 TY3_Search_Open(AID);
                                 return true;
                             }});
}

void TY3_RegisterRecordPanes()
{
    for (const QString& section : TfrmMain::AreaSections()) {
        const QString paneClass = TfrmMain::AreaDetailsClass(section);
        if (!TfrmMenu_Records::MemberClasses().contains(paneClass))
            continue;
        ty3::AreaForms forms = ty3::areaForms(section);
        forms.pane = [paneClass]() -> TfrmMenu* {
            return TfrmMenu_Records::Create(paneClass, [](const QString& name) {
                return dmMain ? dmMain->findChild<ty3::DataSet*>(name, Qt::FindDirectChildrenOnly)
                              : nullptr;
            });
        };
        ty3::registerArea(section, forms);
    }
}
