/*
 * Starts Brimfeed: sets up the application and help, names the program, connects to the database
 * and, only when that succeeds, builds the refresh module and runs the main window until it
 * closes, then tears the modules down in reverse order.
 */
#include "api/HelpTopics.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TdmAPI.h"
#include "brimfeed/TfrmMain.h"
#include "platform/core/LocalZone.h"
#include "platform/ui/Handler.h"

int main(int argc, char** argv)
{
    ty3::settleLocalZone();
    ty3::Application app(argc, argv);
    TY3_InstallHelp();
    QApplication::setApplicationDisplayName(TY3_BrimfeedProgramName());
    TY3_SetCurrentProgram(TY3_Program::Brimfeed);
    dmAPI = new TdmAPI;
    if (!dmAPI->Connected()) {
        delete dmAPI;
        dmAPI = nullptr;
        // Without a connection the program ends with code 0 and no window is shown.
        return 0;
    }
    // The refresh bus exists before anything that could register with it.
    dmRefresh = new TdmRefresh;
    int code = 0;
    {
        // Scoped so the window is destroyed before the refresh and API modules it may use are
        // deleted.
        TfrmMain frmMain;
        frmMain.show();
        code = QApplication::exec();
    }
    delete dmRefresh;
    dmRefresh = nullptr;
    delete dmAPI;
    dmAPI = nullptr;
    return code;
}
