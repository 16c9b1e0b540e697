#include "api/ReportPluginEntry.h"

#include "api/Connection.h"
#include "api/TdmAPI.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QStringList>

namespace ty3 {

namespace {

// Closes every connection that this plug-in opened under its own prefix.
void closeOwnConnections(const QString& prefix)
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString& name : names) {
        if (name.startsWith(prefix))
            closeConnection(name);
    }
}

void resetDataLayer()
{
    delete dmAPI; // a report that left its connection module behind
    dmAPI = nullptr;
    TY3_ClearConnectionGlobals();
}

} // namespace

ReportCall::ReportCall(const char* reportName, unsigned char AReportType,
                       unsigned char ADBIntegratedSecurity, const char* ADBType,
                       const char* ADBLocation, const char* ADBServer, const char* ADBName,
                       const char* ADBUserID, const char* ADBPassword, const char* ACriterion)
    : m_prefix(QStringLiteral("VR3_%1.").arg(QString::fromUtf8(reportName))),
      m_method(static_cast<TReportMethod>(AReportType)), m_criterion(QString::fromUtf8(ACriterion))
{
    closeOwnConnections(m_prefix);
    resetDataLayer();
    TY3_SetCurrentProgram(TY3_Program::Report);
    DBIntegratedSecurity = ADBIntegratedSecurity != 0;
    DBType = QString::fromUtf8(ADBType);
    DBLocation = QString::fromUtf8(ADBLocation);
    DBServer = QString::fromUtf8(ADBServer);
    DBName = QString::fromUtf8(ADBName);
    DBUserID = QString::fromUtf8(ADBUserID);
    DBPassword = QString::fromUtf8(ADBPassword);
}

ReportCall::~ReportCall()
{
    try {
        resetDataLayer();
        closeOwnConnections(m_prefix);
    } catch (...) {
        // Nothing more can be done while the call unwinds.
    }
}

QString ReportCall::connectionName(const QString& suffix) const
{
    return m_prefix + suffix;
}

void reportCallFailed(const char* reportName, const QString& why) noexcept
{
    // Never shown to the user (the caller beeps); the line on standard error tells why.
    try {
        qWarning().noquote()
            << QStringLiteral("TY3_Report_%1: %2").arg(QString::fromUtf8(reportName), why);
    } catch (...) {
        // Out of memory while telling of a failure: the status still says it.
    }
}

} // namespace ty3
