#include "platform/ui/Handler.h"
#include "tessaly/Tessaly.h"

int main(int argc, char** argv)
{
    ty3::Application app(argc, argv);
    return TY3_Tessaly_Run();
}
