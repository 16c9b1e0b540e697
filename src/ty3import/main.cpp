#include "TfrmMain.h"

#include "platform/ui/Handler.h"

int main(int argc, char** argv)
{
    ty3::Application app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaly Import"));
    TfrmMain frmMain;
    frmMain.show();
    return QApplication::exec();
}
