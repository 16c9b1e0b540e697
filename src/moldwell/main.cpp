/*
 * Starts the template editor: local zone, application and help first, then the whole run.
 */
#include "api/HelpTopics.h"
#include "moldwell/Moldwell.h"
#include "platform/core/LocalZone.h"
#include "platform/ui/Handler.h"

int main(int argc, char** argv)
{
    ty3::settleLocalZone();
    ty3::Application app(argc, argv);
    TY3_InstallHelp();
    return TY3_Moldwell_Run();
}
