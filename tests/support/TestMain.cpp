/*
 * Gives each test process a private temporary folder and points the XDG folders at it, so the
 * settings and files a test writes stay inside it. tempRoot() uses the system temporary folder
 * until prepareProcess() has run. clearSettings() empties the program's settings between tests,
 * and finishProcess() drops the server databases the process made.
 */
#include "support/TestMain.h"

#include "platform/settings/Settings.h"
#include "support/TestDb.h"

#include <QDir>
#include <QStandardPaths>

namespace ty3test {

namespace {
QTemporaryDir* g_root = nullptr;
}

QString tempRoot()
{
    return g_root ? g_root->path() : QDir::tempPath();
}

void prepareProcess()
{
    // One folder per process: parallel test processes never share settings or databases.
    g_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/ty3test-XXXXXX"));
    // The folder is deleted at process exit; deleting the QTemporaryDir removes the folder
    // together with its contents.
    std::atexit([] {
        delete g_root;
        g_root = nullptr;
    });
    const QByteArray root = g_root->path().toLocal8Bit();
    QDir().mkpath(g_root->path() + QStringLiteral("/config"));
    QDir().mkpath(g_root->path() + QStringLiteral("/runtime"));
    // Qt expects XDG_RUNTIME_DIR to be owner-only (0700) and warns when it is not.
    QFile::setPermissions(g_root->path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    // Both are set only when the caller has not chosen already: offscreen means windows need no
    // display, and 120000 ms gives each test function two minutes.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "120000");
}

QString shotDir()
{
    const QString dir = qEnvironmentVariable("TY3_SHOT_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

void clearSettings()
{
    ty3::Settings reg;
    for (const QString& key : reg.subKeys())
        reg.deleteKey(key);
    for (const QString& name : reg.valueNames())
        reg.deleteValue(name);
    reg.sync();
}

void finishProcess()
{
    dropServerDatabases();
}

} // namespace ty3test
