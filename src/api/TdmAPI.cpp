#include "api/TdmAPI.h"

#include "api/Check_DB.h"
#include "api/Connection.h"
#include "api/ConnectionWatch.h"
#include "api/DataSetSchemaSupport.h"
#include "api/TY3_API_Records.h"
#include "api/TfrmDlgDBLogin.h"
#include "api/TfrmDlgReconnect.h"
#include "api/TfrmDlgServerWait.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Prompter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

TdmAPI* dmAPI = nullptr;

namespace {

TY3_Program g_program = TY3_Program::Tessaly;
QString g_programFolder;

const QString kDatabaseType = QStringLiteral("Database Type");
const QString kDatabaseLocation = QStringLiteral("Database Location");
const QString kDatabaseServer = QStringLiteral("Database Server");
const QString kDatabaseName = QStringLiteral("Database Name");
const QString kIntegratedSecurity = QStringLiteral("Integrated Seurity"); // spelled so

QString driverMissingMessage(ty3::Engine engine)
{
    const bool server = engine == ty3::Engine::Postgres;
    const QString driver = server ? QStringLiteral("the PostgreSQL database driver (QPSQL)")
                                  : QStringLiteral("the SQLite database driver (QSQLITE)");
    const QString package =
        server ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite");
    return QStringLiteral("%1 has detected that you do not have %2 installed on this machine. "
                          "The driver is an operating system component that is required for "
                          "this software to function properly. It comes with the package %3, "
                          "which your system's package manager installs.")
        .arg(TY3_ProgramMessageName(), driver, package);
}

void showError(const QString& text)
{
    ty3::prompter().message(text, {}, ty3::Prompter::Icon::Critical);
}

} // namespace

TY3_Program TY3_CurrentProgram()
{
    return g_program;
}

void TY3_SetCurrentProgram(TY3_Program program)
{
    g_program = program;
}

QString TY3_ProgramMessageName(TY3_Program program)
{
    switch (program) {
    case TY3_Program::Tessaly:
        return QStringLiteral("Tessaly");
    case TY3_Program::Moldwell:
        return QStringLiteral("Moldwell");
    case TY3_Program::Vellumar:
        return QStringLiteral("Vellumar");
    case TY3_Program::Brimfeed:
        return QStringLiteral("Tessaly Importer");
    case TY3_Program::Report:
        return QStringLiteral("Tessaly Report");
    }
    return QStringLiteral("Tessaly");
}

QString TY3_ProgramMessageName()
{
    return TY3_ProgramMessageName(g_program);
}

std::chrono::seconds TY3_StatementLimit()
{
    bool number = false;
    const int seconds = ty3::Settings().readString(kStatementLimitSetting).trimmed().toInt(&number);
    return std::chrono::seconds(number && seconds > 0 ? seconds : kStatementWaitSeconds);
}

QString TY3_ProgramFolder()
{
    return g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder;
}

void TY3_SetProgramFolder(const QString& folder)
{
    g_programFolder = folder;
}

QString TOpenDialog::Execute() const
{
    QString file = ty3::prompter().openFileName(Title, InitialDir, Filter);
    if (!file.isEmpty() && !DefaultExt.isEmpty() && QFileInfo(file).suffix().isEmpty() &&
        !QFileInfo::exists(file)) {
        file += QLatin1Char('.') + DefaultExt;
    }
    return file;
}

TdmAPI::TdmAPI(QObject* parent) : TdmAPI(ty3::mainConnectionName(), parent)
{}

TdmAPI::TdmAPI(const QString& connectionName, QObject* parent)
    : QObject(parent), dlgOpenData(new TOpenDialog(this)), m_connectionName(connectionName)
{
    setObjectName(QStringLiteral("dmAPI"));
    dlgOpenData->setObjectName(QStringLiteral("dlgOpenData"));
    dlgOpenData->DefaultExt = QStringLiteral("mdb");
    dlgOpenData->Filter = QStringLiteral("Tessaly 3.0 Databases (*.mdb)");
    dlgOpenData->InitialDir = QStringLiteral(".");
    dlgOpenData->Title = QStringLiteral("Please specify the location of your Tessaly database");
    // Every program creates this module first: the data sets it and the others open need the
    // schema's column types and the placeholder rule from here on.
    ty3::installDataSetSupport();
    DataModuleCreate();
}

TdmAPI::~TdmAPI()
{
    DataModuleDestroy();
    if (dmAPI == this)
        dmAPI = nullptr;
}

QSqlDatabase TdmAPI::adoMain() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TdmAPI::Connected() const
{
    return QSqlDatabase::contains(m_connectionName) && adoMain().isOpen();
}

void TdmAPI::DataModuleCreate()
{
    try {
        ty3::Settings reg;
        DBType = reg.readString(kDatabaseType);
        DBLocation = reg.readString(kDatabaseLocation);
        DBServer = reg.readString(kDatabaseServer);
        DBName = reg.readString(kDatabaseName);

        // Nothing can work without the Qt driver of the engine the settings name.
        const ty3::Engine engine = TY3_Dialect().engine();
        if (!ty3::driverAvailable(engine)) {
            showError(driverMissingMessage(engine));
            return;
        }

        bool connected;
        if (TY3_IsServerEngine()) {
            // A report takes the login of its caller and tries it before asking anything.
            const bool report = TY3_CurrentProgram() == TY3_Program::Report;
            if (!report)
                DBIntegratedSecurity = reg.readBool(kIntegratedSecurity, false);
            connected = openServerDatabase(!report && !DBIntegratedSecurity);
        } else {
            connected = openFileDatabase();
        }
        if (!connected) {
            if (m_refusalTold)
                return;
            ty3::prompter().message(
                TY3_ProgramMessageName() +
                    QStringLiteral(" will now close because you did not specify a valid Tessaly "
                                   "database."),
                QStringLiteral("Database error"), ty3::Prompter::Icon::Critical);
            return;
        }

        // Never the user name or the password.
        reg.writeString(kDatabaseType, DBType);
        reg.writeString(kDatabaseLocation, DBLocation);
        reg.writeString(kDatabaseServer, DBServer);
        reg.writeString(kDatabaseName, DBName);
        reg.writeBool(kIntegratedSecurity, DBIntegratedSecurity);
        reg.sync();

        bool current = false;
        try {
            current = EnsureLatestDataFormat(adoMain());
        } catch (const ty3::Error& e) {
            // Not a database of ours: the program must not go on with it.
            showError(e.message());
        }
        if (!current) {
            ty3::closeConnection(m_connectionName);
            return;
        }
        // Only now that it is known to be ours and current may the file be changed.
        if (!TY3_IsServerEngine())
            removeLeftovers();
        try {
            ty3::useWriteAheadLog(adoMain());
        } catch (const ty3::DatabaseError& e) {
            // The file still works without it, with one writer at a time.
            qWarning().noquote() << QStringLiteral("\"%1\" stays without its write-ahead log: %2")
                                        .arg(DBLocation, e.message());
        }
        // Indexes declared after the database was made (those of the alarm check, run every half
        // minute) are added now that it is known to be ours and current.
        try {
            const QStringList made = TY3_CreateMissingIndexes(adoMain());
            if (!made.isEmpty())
                qInfo().noquote() << QStringLiteral("Indexes added to the database: %1")
                                         .arg(made.join(QStringLiteral(", ")));
        } catch (const ty3::Error& e) {
            // The database works without them, only slower.
            qWarning().noquote() << QStringLiteral(
                                        "The database stays without its newer indexes: %1")
                                        .arg(e.message());
        }
        if (TY3_IsServerEngine()) {
            CheckSQLDateFormat(adoMain());
            if (TY3_CurrentProgram() != TY3_Program::Report &&
                m_connectionName == ty3::mainConnectionName()) {
                // A program's windows wait for the server on one thread: a paused or unreachable
                // server gives them back after a bounded wait, and a lost connection is noticed
                // once and connected again.
                ty3::StatementWatch::setLimit(TY3_StatementLimit());
                ty3::ServerWait::setIndicator(m_connectionName, &TY3_ServerWaitPrompt);
                TConnectionWatch::instance().watch(m_connectionName, &TY3_ReconnectPrompt);
            }
        }
    } catch (const ty3::Error& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
}

void TdmAPI::removeLeftovers()
{
    // A copy that a program of ours was killed while writing (a compaction's, an export's) lies
    // beside the database under a hidden temporary name until someone clears it. Only files of
    // exactly that naming that no live writer holds go; anything else in the folder stays.
    try {
        ty3::AtomicFile::removeLeftovers(QFileInfo(DBLocation).absolutePath());
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Leftover temporary files beside \"%1\" were "
                                               "not cleared: %2")
                                    .arg(DBLocation, QString::fromLocal8Bit(e.what()));
    }
}

bool TdmAPI::openFileDatabase()
{
    const QString besideProgram = QDir(TY3_ProgramFolder()).filePath(QStringLiteral("TY3.mdb"));
    for (;;) {
        if (DBLocation.isEmpty() || !QFileInfo(DBLocation).isFile()) {
            DBLocation = besideProgram;
            if (!QFileInfo(DBLocation).isFile()) {
                const QString chosen = dlgOpenData->Execute();
                if (chosen.isEmpty())
                    return false;
                DBLocation = chosen;
            }
        }
        try {
            ty3::openSqlite(m_connectionName, DBLocation);
            // Another program's file is refused before anything is written to it, and is not
            // remembered.
            refuseForeignDatabase();
            return true;
        } catch (const ty3::DatabaseError& e) {
            ty3::prompter().message(e.message(), {}, ty3::Prompter::Icon::Warning);
            const QString chosen = dlgOpenData->Execute();
            if (chosen.isEmpty())
                return false;
            DBLocation = chosen;
        }
    }
}

bool TdmAPI::openServerDatabase(bool askFirst)
{
    if (askFirst &&
        !DlgDBLogin_GetLogon(DBServer, DBName, DBUserID, DBIntegratedSecurity, DBPassword)) {
        return false;
    }
    for (;;) {
        try {
            ty3::ServerLogin login;
            login.server = DBServer;
            login.database = DBName;
            login.integratedSecurity = DBIntegratedSecurity;
            if (!DBIntegratedSecurity) {
                login.user = DBUserID;
                login.password = DBPassword;
            }
            ty3::openPostgres(m_connectionName, login);
            refuseForeignDatabase();
            return true;
        } catch (const ty3::DatabaseError& e) {
            if (e.failure() == ty3::DbFailure::NoPermission) {
                // The login worked: another password would not help, the role's rights would.
                ty3::prompter().message(noPermissionMessage(e), {}, ty3::Prompter::Icon::Critical);
                m_refusalTold = true;
                return false;
            }
            ty3::prompter().message(e.message(), {}, ty3::Prompter::Icon::Warning);
            if (!DlgDBLogin_GetLogon(DBServer, DBName, DBUserID, DBIntegratedSecurity, DBPassword))
                return false;
        }
    }
}

void TdmAPI::refuseForeignDatabase()
{
    try {
        TY3_CheckTessalyDatabase(adoMain());
    } catch (const ty3::DatabaseError& e) {
        if (e.failure() == ty3::DbFailure::NoPermission) {
            // The role the server took the login for, asked while the session is still there.
            try {
                m_deniedRole =
                    ty3::sql::scalar(adoMain(), QStringLiteral("SELECT current_user")).toString();
            } catch (const ty3::DatabaseError&) {
                m_deniedRole.clear();
            }
        }
        ty3::closeConnection(m_connectionName);
        throw;
    }
}

QString TdmAPI::noPermissionMessage(const ty3::DatabaseError& e) const
{
    const QString role = m_deniedRole.isEmpty() ? DBUserID : m_deniedRole;
    return QStringLiteral("%1 could log in to the server \"%2\" as \"%3\", but the database "
                          "\"%4\" refused that role the rights Tessaly's users need (a "
                          "permission error: %5). Ask the database's owner to give them to the "
                          "role, for example with \"ty3initdb grant --server %2 --database %4 "
                          "--role %3\" (or to a group role of which it is a member).")
        .arg(TY3_ProgramMessageName(), DBServer, role, DBName,
             e.engineText().isEmpty() ? e.message() : e.engineText());
}

void TdmAPI::DataModuleDestroy() noexcept
{
    try {
        if (TConnectionWatch::instance().connectionName() == m_connectionName) {
            TConnectionWatch::instance().unwatch();
            ty3::StatementWatch::setLimit(std::chrono::milliseconds(0));
            ty3::ServerWait::setIndicator(m_connectionName, nullptr);
        }
        ty3::closeConnection(m_connectionName);
    } catch (...) {
        // Closing at the end never troubles the user.
    }
}

void TdmAPI::TidyUpDatabases()
{
    TY3_API_Data_TidyUpDatabases();
}
