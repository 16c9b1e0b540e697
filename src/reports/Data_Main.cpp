/*
 * The report host data module owns five data sets and two sources built in its initializer list,
 * gives them their SQL, then DataModuleCreate() opens a copy of dmAPI's connection under its own
 * name and attaches every data set to it. The destructor undoes this in reverse order: explorer
 * first, then the data sets, then the connection, and it clears the global dmMain only when it
 * points at this module.
 */
#include "reports/Data_Main.h"

#include "api/Connection.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/ReportExplorer.h"

using ty3::DataSet;
using ty3::DataSource;

namespace reporting {

// Starts null; a module's destructor resets it only if it still names that module.
TdmMain* dmMain = nullptr;

TdmMain::TdmMain(const QString& connectionName, QObject* parent)
    : QObject(parent), qryFolders(new DataSet(QStringLiteral("qryFolders"), this)),
      srcFolders(new DataSource(QStringLiteral("srcFolders"), qryFolders, this)),
      qryItems(new DataSet(QStringLiteral("qryItems"), this)),
      srcItems(new DataSource(QStringLiteral("srcItems"), qryItems, this)),
      tblTable(new DataSet(QStringLiteral("tblTable"), this)),
      tblField(new DataSet(QStringLiteral("tblField"), this)),
      tblJoin(new DataSet(QStringLiteral("tblJoin"), this)), rbExplorer(new ReportExplorer(*this)),
      m_connectionName(connectionName)
{
    setObjectName(QStringLiteral("dmMain"));
    qryFolders->setSql(QStringLiteral("Select * From rbFolder"));
    qryItems->setSql(QStringLiteral("Select * from rbItem Where FolderID = 0"));
    tblTable->setSql(QStringLiteral("Select * From rbTable"));
    tblField->setSql(QStringLiteral("Select * From rbField"));
    tblJoin->setSql(QStringLiteral("Select * From rbJoin"));
    // Runs after every member exists, so a throw here leaves no data set attached to a database.
    DataModuleCreate();
}

TdmMain::~TdmMain()
{
    delete rbExplorer; // its data sets run on the connection closed below
    // Closed before the connection so none still reads through it.
    for (ty3::DataSet* ds : {qryFolders, qryItems, tblTable, tblField, tblJoin})
        ds->close();
    // A destructor must not throw, so any failure to close is swallowed.
    try {
        ty3::closeConnection(m_connectionName);
    } catch (...) {
        // Closing at the end never troubles the user.
    }
    if (dmMain == this)
        dmMain = nullptr;
}

QSqlDatabase TdmMain::adoMain() const
{
    // Passing false returns the named handle without trying to open it.
    return QSqlDatabase::database(m_connectionName, false);
}

void TdmMain::DataModuleCreate()
{
    m_databaseType =
        TY3_IsServerEngine() ? QStringLiteral("MS SQL Server") : QStringLiteral("MS Access");
    // Checked before the copy, since the copy is made from dmAPI's connection.
    if (!dmAPI || !dmAPI->Connected())
        throw ty3::DatabaseError(
            QStringLiteral("The report host data module needs an open connection module."));
    const QSqlDatabase db = ty3::openCopy(m_connectionName, dmAPI->adoMain());
    // The folders and items are opened by the report explorer when it shows them.
    for (ty3::DataSet* ds : {qryFolders, qryItems, tblTable, tblField, tblJoin})
        ds->setDatabase(db);
}

void TdmMain::RefreshDictionary()
{
    // Only the dictionary tables: closed ones are opened, open ones refreshed in place; folders
    // and items are left to the explorer.
    for (ty3::DataSet* ds : {tblTable, tblField, tblJoin}) {
        if (!ds->isOpen())
            ds->open();
        else
            TY3_API_DataRefresh_Refresh(ds);
    }
}

} // namespace reporting
