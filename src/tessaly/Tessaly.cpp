#include "tessaly/Tessaly.h"

#include "api/About.h"
#include "api/Data_Lookup.h"
#include "api/Data_Reports.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/data/DataSet.h"
#include "platform/data/RowStore.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"
#include "tessaly/TY3_API_Login.h"

#include <QApplication>
#include <QScopeGuard>

#include <memory>

using ty3::freeGlobal;

namespace {

bool loginRequired()
{
    return dmMain && dmMain->qryOptions->isOpen() && dmMain->qryOptions->recordCount() > 0 &&
           dmMain->qryOptions->value(QStringLiteral("Login_Required")).toBool();
}

QVariant nullID()
{
    return QVariant(QMetaType(QMetaType::Int));
}

} // namespace

TStartUpResult TY3_Tessaly_StartUp()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaly 3.0"));
    TY3_SetCurrentProgram(TY3_Program::Tessaly);
    dmAPI = new TdmAPI;
    if (!dmAPI->Connected())
        return TStartUpResult::NoConnection;

    TY3_About_ShowAbout(assStartUp);
    // The splash goes when the start-up ends, however it ends.
    const std::unique_ptr<TfrmAbout> splash(frmAbout.data());

    new TdmRefresh;
    (new TdmLookup)->dbLookupCreate();
    auto* explorer = new TdmExplorer;
    // The machine tree takes the machines from the main list, read next, instead of reading
    // every machine a second time; it is built on a thread of its own as soon as the list is
    // read, while the rest of the program opens, and is waited for where it is first shown.
    explorer->AwaitMachineList();
    explorer->DataModuleCreate();
    const auto finished = qScopeGuard([explorer] { explorer->FinishMachineTree(); });
    auto* mainModule = new TdmMain;
    const QMetaObject::Connection listRead = QObject::connect(
        mainModule->qryMachines, &ty3::DataSet::opened, explorer,
        [explorer, mainModule] { explorer->BuildMachineTreeAhead(mainModule->qryMachines); },
        Qt::SingleShotConnection);
    mainModule->dbMainCreate();
    QObject::disconnect(listRead);
    explorer->UseMachineList(dmMain->qryMachines);
    dmReports = new TdmReports;

    CurrentUser = new TCurrentUser;
    if (loginRequired()) {
        CurrentUser->setID(nullID());
        CurrentUser->setDescription(QStringLiteral("Anonymous"));
        // The splash stays on top of other windows: it would hide the login form.
        if (splash)
            splash->hide();
        // The form waits for the user: the tree is opened first, and the lists may change.
        explorer->MachineTree();
        {
            TfrmLogin login;
            login.exec();
        }
        if (splash) {
            splash->show();
            splash->repaint();
        }
    } else if (NotNull(CurrentUser->ID())) {
        // Someone archived, made a template of or removed since is no longer the user.
        if (!dmLookup->qryIndividuals->openForUse() ||
            !dmLookup->qryIndividuals->locate(QStringLiteral("ID"), CurrentUser->ID()))
            CurrentUser->setID(nullID());
    }

    if (loginRequired() && !NotNull(CurrentUser->ID()) && dmLookup->qryIndividuals->openForUse() &&
        dmLookup->qryIndividuals->recordCount() > 0) {
        freeGlobal(CurrentUser);
        return TStartUpResult::LoginRefused;
    }

    frmMain = new TfrmMain;
    frmMain->show();
    // Open by now where the area shows it; in any other area it is opened here.
    explorer->MachineTree();
    return TStartUpResult::Running;
}

void TY3_Tessaly_ShutDown() noexcept
{
    freeGlobal(frmMain);
    freeGlobal(CurrentUser);
    freeGlobal(dmReports);
    freeGlobal(dmMain);
    freeGlobal(dmExplorer);
    freeGlobal(dmLookup);
    freeGlobal(dmRefresh);
    freeGlobal(dmAPI);
}

int TY3_Tessaly_Run()
{
    QApplication::setQuitOnLastWindowClosed(false);
    const int code = ty3::runEventLoop([] {
        TY3_RegisterTessalyForms();
        if (TY3_Tessaly_StartUp() != TStartUpResult::Running)
            return false;
        // Closing the main window ends the program, whatever other windows are open.
        QObject::connect(frmMain, &TfrmMain::closed, qApp, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        return true;
    });
    // The process ends next: the lists' blocks are left to its end.
    ty3::RowStore::keepBlocksToTheEnd();
    TY3_Tessaly_ShutDown();
    return code;
}
