#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace ty3 {
class DataSet;
class DataSource;
} // namespace ty3

namespace reporting {

class ReportExplorer;

/// The report host data module: a connection of its own to the database of the connection
/// module (same login, no questions) and the folders and items of the user's own reports. Vellumar
/// keeps it for its whole run; a report plug-in makes one for the length of a call, where it only
/// opens and closes its connection. (Tessaly and Moldwell have main data modules of the same name
/// that are other classes.)
class TdmMain : public QObject {
    Q_OBJECT
public:
    /// Opens the module's connection under `connectionName` as a copy of dmAPI's; throws
    /// ty3::DatabaseError when it does not open.
    explicit TdmMain(const QString& connectionName, QObject* parent = nullptr);
    ~TdmMain() override;
    TdmMain(const TdmMain&) = delete;
    TdmMain& operator=(const TdmMain&) = delete;

    QSqlDatabase adoMain() const;
    /// "MS SQL Server" or "MS Access", as the module found the database.
    QString DatabaseType() const { return m_databaseType; }

    ty3::DataSet* const qryFolders;
    ty3::DataSource* const srcFolders;
    ty3::DataSet* const qryItems;
    ty3::DataSource* const srcItems;
    /// The data dictionary: aliases of tables and fields, and joins, for the query tools.
    ty3::DataSet* const tblTable;
    ty3::DataSet* const tblField;
    ty3::DataSet* const tblJoin;
    /// The user's own reports: folders and reports, their designer, printing and preview.
    ReportExplorer* const rbExplorer;

    /// Re-reads the dictionary tables through the refresh routine (opening them when closed).
    void RefreshDictionary();

private:
    void DataModuleCreate();

    QString m_connectionName;
    QString m_databaseType;
};

/// The report host data module of this program or plug-in call.
extern TdmMain* dmMain;

} // namespace reporting
