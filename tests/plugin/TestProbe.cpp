// A report plug-in for the tests of the plug-in call: it records what it received and what it
// found, in an application property the test reads, and misbehaves on request.
#include "api/ReportPluginEntry.h"
#include "api/TdmAPI.h"
#include "platform/core/Errors.h"
#include "platform/ui/Prompter.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QVariantMap>

#include <stdexcept>

namespace {

// Report name handed to both runReportCall and ReportCall, so both see the same name for this
// plug-in.
const char kReport[] = "TestProbe";

// Snapshots the global connection settings, and whether dmAPI is set, as a map. It is taken once
// before ReportCall is built and once after, so the test can compare "before" with "stored" and
// see what the constructor wrote into the globals.
QVariantMap globalsNow()
{
    return {{QStringLiteral("DBType"), DBType},
            {QStringLiteral("DBLocation"), DBLocation},
            {QStringLiteral("DBServer"), DBServer},
            {QStringLiteral("DBName"), DBName},
            {QStringLiteral("DBUserID"), DBUserID},
            {QStringLiteral("DBPassword"), DBPassword},
            {QStringLiteral("DBIntegratedSecurity"), DBIntegratedSecurity},
            {QStringLiteral("dmAPI"), dmAPI != nullptr}};
}

// Lists the Qt SQL connections whose names start with the probe's prefix. It is recorded at entry
// and, in mode:connect, while connected, so the test can see which connections the call opened.
QStringList ownConnections()
{
    QStringList out;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QStringLiteral("VR3_TestProbe.")))
            out.append(name);
    }
    return out;
}

// Stores the record as a dynamic property of the application object, where the test reads it; each
// publish replaces the record published before.
void publish(const QVariantMap& record)
{
    qApp->setProperty("ty3test.probe", record);
}

} // namespace

TY3_REPORT_EXPORT int TY3_Report_TestProbe(TY3_REPORT_ENTRY_PARAMS) noexcept
{
    // All of the probe's work, including its deliberate throws, runs inside the lambda given to
    // runReportCall, and the entry returns whatever that call returns.
    return ty3::runReportCall(kReport, [&] {
        QVariantMap rec;
        rec[QStringLiteral("before")] = globalsNow();
        rec[QStringLiteral("ownConnectionsBefore")] = ownConnections();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // The shape of the override cursor at entry, or -1 when no override cursor is set.
        rec[QStringLiteral("cursorAtEntry")] = cursor ? int(cursor->shape()) : -1;

        ty3::ReportCall call(kReport, AReportType, ADBIntegratedSecurity, ADBType, ADBLocation,
                             ADBServer, ADBName, ADBUserID, ADBPassword, ACriterion);
        rec[QStringLiteral("reportType")] = int(AReportType);
        rec[QStringLiteral("integrated")] = int(ADBIntegratedSecurity);
        rec[QStringLiteral("type")] = QString::fromUtf8(ADBType);
        rec[QStringLiteral("location")] = QString::fromUtf8(ADBLocation);
        rec[QStringLiteral("server")] = QString::fromUtf8(ADBServer);
        rec[QStringLiteral("name")] = QString::fromUtf8(ADBName);
        rec[QStringLiteral("user")] = QString::fromUtf8(ADBUserID);
        rec[QStringLiteral("password")] = QString::fromUtf8(ADBPassword);
        rec[QStringLiteral("criterion")] = QString::fromUtf8(ACriterion);
        rec[QStringLiteral("method")] = int(call.method());
        rec[QStringLiteral("stored")] = globalsNow();
        rec[QStringLiteral("program")] = TY3_ProgramMessageName();
        // Published before any mode acts, so the test has the record even when the probe then
        // throws.
        publish(rec);

        const QString mode = call.criterion();
        // The two throwing modes use different exception types: ty3::Error and std::runtime_error.
        if (mode == QLatin1String("mode:fail"))
            throw ty3::Error(QStringLiteral("the probe was asked to fail"));
        if (mode == QLatin1String("mode:throw"))
            throw std::runtime_error("the probe threw");
        if (mode == QLatin1String("mode:cursor")) {
            // Left on the stack on purpose: the caller puts its own cursor back.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            QGuiApplication::setOverrideCursor(Qt::CrossCursor);
        }
        if (mode == QLatin1String("mode:connect")) {
            // Left open on purpose: the call must not leave it behind.
            dmAPI = new TdmAPI(call.connectionName());
            rec[QStringLiteral("connected")] = dmAPI->Connected();
            rec[QStringLiteral("ownConnectionsDuring")] = ownConnections();
            ty3::prompter().message(QStringLiteral("probe connected"));
            // Published again so the record also holds the connection state and the connections
            // open during the call.
            publish(rec);
        }
    });
}
