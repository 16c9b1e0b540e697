#pragma once

#include "api/TY3_Constants.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <chrono>

namespace ty3 {
class DatabaseError;
}

/// The deliverables that carry the connection module; each starts its messages with its own name.
enum class TY3_Program { Tessaly, Moldwell, Vellumar, Brimfeed, Report };

/// The program this copy of the data layer serves: Tessaly until the program says otherwise. A
/// report plug-in's copy is set to Report for the length of each call (ty3::ReportCall).
TY3_Program TY3_CurrentProgram();
void TY3_SetCurrentProgram(TY3_Program program);
/// "Tessaly", "Moldwell", "Vellumar", "Tessaly Importer" or "Tessaly Report".
QString TY3_ProgramMessageName(TY3_Program program);
QString TY3_ProgramMessageName();

/// The folder of the running program's file, where "TY3.mdb" and the report plug-ins lie. A
/// plug-in runs inside its host and takes the host's folder. Tests may point it elsewhere; an
/// empty folder goes back to the program's own.
QString TY3_ProgramFolder();
void TY3_SetProgramFolder(const QString& folder);

/// The settings of a file-open dialog, asked through the prompt interface when executed.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* parent = nullptr) : QObject(parent) {}

    QString Title;
    QString Filter;     // in Qt's form: "Tessaly 3.0 Databases (*.mdb)"
    QString InitialDir; // "." is the current folder
    QString DefaultExt; // added to a chosen name that has none and does not exist as it is

    /// The chosen file, or an empty string when the user cancelled.
    QString Execute() const;
};

/// The connection module of every program and of every report plug-in that opens a database of
/// its own. Creating it opens the database the settings name: the file engine (asking for a file
/// when the remembered one is gone) or the server engine (asking for a login), retrying until it
/// works or the user gives up; it then writes the choice back to the settings, brings an older
/// database up to the current format and, on the server, notes its date order. The program looks
/// at Connected() afterwards and ends when it is false. Nothing here ever ends the program.
///
/// A program: `TY3_SetCurrentProgram(TY3_Program::Moldwell); dmAPI = new TdmAPI;`. A report
/// plug-in stores the login values of its call in DBIntegratedSecurity, DBUserID and DBPassword
/// first (ty3::ReportCall does) and gives the module a connection name of its own, so that the
/// host's connection "adoMain" stays untouched.
class TdmAPI : public QObject {
    Q_OBJECT
public:
    /// Opens the database under the main connection name (ty3::mainConnectionName()).
    explicit TdmAPI(QObject* parent = nullptr);
    /// Opens the database under the given connection name.
    explicit TdmAPI(const QString& connectionName, QObject* parent = nullptr);
    /// Closes the connection; never reports an error.
    ~TdmAPI() override;
    TdmAPI(const TdmAPI&) = delete;
    TdmAPI& operator=(const TdmAPI&) = delete;

    /// The connection (invalid once closed).
    QSqlDatabase adoMain() const;
    QString connectionName() const { return m_connectionName; }
    bool Connected() const;
    /// The tidy-up after compacting: detaches what points at archived machines.
    void TidyUpDatabases();

    TOpenDialog* const dlgOpenData;

private:
    void DataModuleCreate();
    void DataModuleDestroy() noexcept;
    bool openFileDatabase();
    /// Clears what writers of ours that were killed left beside the database file.
    void removeLeftovers();
    bool openServerDatabase(bool askFirst);
    /// Closes the connection and throws when it reaches no Tessaly database.
    void refuseForeignDatabase();
    /// What the user reads when the login worked but the role may not use the tables.
    QString noPermissionMessage(const ty3::DatabaseError& e) const;

    QString m_connectionName;
    QString m_deniedRole; // the role a permission error was met with
    // The user was told why the database cannot be used: no second, other reason follows.
    bool m_refusalTold = false;
};

/// How long a program's window waits for the server on one statement before the statement is
/// cancelled (and the connection given up when the server does not answer that either), and
/// how long a report's own query may run on either engine: unless the settings say otherwise.
inline constexpr int kStatementWaitSeconds = 30;
/// The settings value with that limit in seconds.
inline const QString kStatementLimitSetting = QStringLiteral("Statement Limit");
/// The limit: the settings value when it is a whole number of seconds above 0, else
/// kStatementWaitSeconds.
std::chrono::seconds TY3_StatementLimit();

/// The connection module of this program (or of the running report call).
extern TdmAPI* dmAPI;

namespace ty3 {

/// Deletes one of the program's global objects as the program ends, the global cleared first;
/// errors while the program ends are not reported.
template <class T> void freeGlobal(T*& global) noexcept
{
    T* object = global;
    global = nullptr;
    try {
        delete object;
    } catch (...) {
        // Not reported: the program is ending.
    }
}

} // namespace ty3
