/*
 * Two helpers over persistent settings. One reports the first run under a key by reading a flag
 * and then setting it. The other finds and launches a companion program, preferring a remembered
 * path over the program beside the running one, and remembers that path only after a successful
 * launch.
 */
#include "common/TY3_Lib.h"

#include "common/FormRegistry.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"

#include <QFileInfo>
#include <QProcess>

bool TY3_Lib_FirstExecution(const QString& ARegKey)
{
    ty3::Settings reg(ARegKey);
    const bool runBefore = reg.readBool(QStringLiteral("RunBefore"), false);
    reg.writeBool(QStringLiteral("RunBefore"), true);
    // Written and synced before returning, so the run counts even if the program stops right
    // afterwards.
    reg.sync();
    return !runBefore;
}

bool TY3_Lib_RunModule(const QString& AModuleName, const QString& AParamString)
{
    ty3::Settings reg(QString::fromLatin1(ty3::kProductKey));
    QString path = reg.readString(AModuleName);
    // A remembered path that is empty or no longer names a file falls through to the sibling
    // lookup.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        path = ty3::Desktop::siblingProgram(AModuleName);
        if (!QFileInfo(path).isFile()) {
            ty3::prompter().message(QStringLiteral("Cannot find ") + AModuleName, QString(),
                                    ty3::Prompter::Icon::Warning);
            return false;
        }
    }
    if (!ty3::desktop().startProgram(path, QProcess::splitCommand(AParamString))) {
        ty3::prompter().message(QStringLiteral("%1 could not be started.").arg(path), QString(),
                                ty3::Prompter::Icon::Warning);
        return false;
    }
    reg.writeString(AModuleName, path);
    reg.sync();
    return true;
}
