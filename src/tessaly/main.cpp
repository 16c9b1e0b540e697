/*
 * Starts Tessaly: settles the local zone, makes the application, installs help and runs the
 * program.
 */
#include "api/HelpTopics.h"
#include "platform/core/LocalZone.h"
#include "platform/ui/Handler.h"
#include "tessaly/Tessaly.h"

int main(int argc, char** argv)
{
    ty3::settleLocalZone();
    ty3::Application app(argc, argv);
    TY3_InstallHelp();
    return TY3_Tessaly_Run();
}
