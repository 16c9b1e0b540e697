#include "vellumar/Vellumar.h"

#include "api/About.h"
#include "api/Data_Reports.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TdmAPI.h"
#include "platform/data/RowStore.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "reports/Data_Main.h"
#include "vellumar/ReportExplorerForm.h"

#include <QApplication>

#include <memory>

using ty3::freeGlobal;

bool TY3_Vellumar_StartUp()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Vellumar 3.0"));
    TY3_SetCurrentProgram(TY3_Program::Vellumar);
    dmAPI = new TdmAPI;
    dmReports = new TdmReports;
    new TdmRefresh; // no data set of this program listens to it
    if (!dmAPI->Connected())
        return false;

    TY3_About_ShowAbout(assStartUp);
    // The splash goes when the start-up ends, however it ends.
    const std::unique_ptr<TfrmAbout> splash(frmAbout.data());

    reporting::dmMain = new reporting::TdmMain(QStringLiteral("Vellumar.dmMain"));
    auto* window = new TrbReportExplorerForm;
    frmReportExplorer = window;
    window->show();
    return true;
}

void TY3_Vellumar_ShutDown() noexcept
{
    freeGlobal(frmReportExplorer);
    freeGlobal(reporting::dmMain);
    freeGlobal(dmRefresh);
    freeGlobal(dmReports);
    freeGlobal(dmAPI);
}

int TY3_Vellumar_Run()
{
    QApplication::setQuitOnLastWindowClosed(false);
    const int code = ty3::runEventLoop([] {
        if (!TY3_Vellumar_StartUp())
            return false;
        // Closing the window ends the program.
        QObject::connect(frmReportExplorer, &TrbReportExplorerForm::closed, qApp,
                         &QCoreApplication::quit, Qt::QueuedConnection);
        return true;
    });
    // The process ends next: the lists' blocks are left to its end.
    ty3::RowStore::keepBlocksToTheEnd();
    TY3_Vellumar_ShutDown();
    return code;
}
