#include "moldwell/Moldwell.h"

#include "api/Data_Lookup.h"
#include "api/Data_Reports.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TdmAPI.h"
#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "common/NetworkForms.h"
#include "common/PackageForms.h"
#include "common/SoftwareForms.h"
#include "common/details/Details_Custom.h"
#include "moldwell/Data_Main.h"
#include "moldwell/Main.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowStore.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QApplication>

namespace {

template <class T> void freeGlobal(T*& global) noexcept
{
    T* object = global;
    global = nullptr;
    try {
        delete object;
    } catch (...) {
        // Errors while the program ends are not reported.
    }
}

} // namespace

void TY3_RegisterMoldwellForms()
{
    ty3::setProgramProfile(ty3::ProgramProfile::templateEditor());
    TY3_RegisterMachineAndPartForms();
    TY3_RegisterNetworkForms();
    TY3_RegisterSoftwareForms();
    TY3_RegisterPackageForms();
    TY3_RegisterCustomPages();
}

bool TY3_Moldwell_StartUp()
{
    TY3_SetCurrentProgram(TY3_Program::Moldwell);
    dmAPI = new TdmAPI;
    if (!dmAPI->Connected())
        return false;

    new TdmRefresh;
    (new TdmLookup)->dbLookupCreate();
    // Templates name the organisations, individuals, software and networks Tessaly keeps; only
    // the machine and part types are kept here too (the type manager).
    for (ty3::DataSet* ds : dmLookup->dataSets()) {
        if (ds != dmLookup->qryMachineTypes && ds != dmLookup->qryPartTypes)
            ds->setReadOnly(true);
    }
    (new moldwell::TdmMain)->dbMainCreate();
    dmReports = new TdmReports;

    moldwell::frmMain = new moldwell::TfrmMain;
    moldwell::frmMain->show();
    return true;
}

void TY3_Moldwell_ShutDown() noexcept
{
    freeGlobal(moldwell::frmMain);
    freeGlobal(dmReports);
    freeGlobal(moldwell::dmMain);
    freeGlobal(dmLookup);
    freeGlobal(dmRefresh);
    freeGlobal(dmAPI);
}

int TY3_Moldwell_Run()
{
    QApplication::setQuitOnLastWindowClosed(false);
    int code = 0;
    try {
        TY3_RegisterMoldwellForms();
        if (TY3_Moldwell_StartUp()) {
            // Closing the main window ends the program, whatever other windows are open.
            QObject::connect(moldwell::frmMain, &moldwell::TfrmMain::closed, qApp,
                             &QCoreApplication::quit, Qt::QueuedConnection);
            try {
                code = QApplication::exec();
            } catch (...) {
                ty3::prompter().beep();
            }
        }
    } catch (const std::exception& e) {
        ty3::showError(e);
        code = 1;
    } catch (...) {
        ty3::showUnknownError();
        code = 1;
    }
    // The process ends next: the lists' blocks are left to its end.
    ty3::RowStore::keepBlocksToTheEnd();
    TY3_Moldwell_ShutDown();
    return code;
}
