#include "common/TY3_Lib.h"

#include "platform/settings/Settings.h"

bool TY3_Lib_FirstExecution(const QString& ARegKey)
{
    ty3::Settings reg(ARegKey);
    const bool runBefore = reg.readBool(QStringLiteral("RunBefore"), false);
    reg.writeBool(QStringLiteral("RunBefore"), true);
    reg.sync();
    return !runBefore;
}
