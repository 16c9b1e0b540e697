/*
 * Settles the local zone, then builds the application with its help, shows the import window and
 * runs the event loop until it ends.
 */
#include "TfrmMain.h"

#include "api/HelpTopics.h"

#include "platform/core/LocalZone.h"
#include "platform/ui/Handler.h"

int main(int argc, char** argv)
{
    ty3::settleLocalZone();
    ty3::Application app(argc, argv);
    TY3_InstallHelp();
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaly Import"));
    TfrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
