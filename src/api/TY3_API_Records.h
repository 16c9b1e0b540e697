#pragma once

#include "api/TY3_API_InventoryObjects.h"

#include "api/Connection.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <memory>
#include <optional>

namespace ty3 {
class DataSet;

/// The current row of a data set as a record: what the `FromRecord` routines read. An empty
/// record when the data set has no current row.
QSqlRecord currentRecord(const DataSet& ADataSet);

/// Keeps the statements of the `New` routines prepared while it lives, for a caller that writes
/// many records one after another on one connection (an import): the new ID, the custom-field and
/// link inserts and each table's row insert are prepared once and bound per record. A statement is
/// finished after each use (an unfinished one holds locks on SQLite) and freed with the cache.
///
/// Its owner holds a savepoint around each record and rolls it back when a `New` fails, so while
/// the cache lives the `New` routines on its connection take no savepoint of their own.
class RecordWriteCache {
public:
    explicit RecordWriteCache(const QSqlDatabase& db);
    ~RecordWriteCache();
    RecordWriteCache(const RecordWriteCache&) = delete;
    RecordWriteCache& operator=(const RecordWriteCache&) = delete;

    /// Whether a cache is in use on the connection.
    static bool inUse(const QSqlDatabase& db);
    /// Runs a writer's statement (or a savepoint command) with the values bound by position: on
    /// the statement kept for that text while a cache is in use on the connection, else prepared
    /// for this once.
    static void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
    /// A new record ID, as TY3_API_Data_NewID gives it, on a kept statement while a cache is in
    /// use on the connection.
    static int newId(const QSqlDatabase& db, const QString& itemType);

    /// The kept statements (the writers' own business).
    struct Statements;
    /// Those of the cache in use on the connection; nullptr when there is none.
    static Statements* statementsFor(const QSqlDatabase& db);

private:
    static RecordWriteCache* forConnection(const QSqlDatabase& db);

    QString m_connection;
    std::unique_ptr<Statements> m_statements;
    RecordWriteCache* m_outer;
};

/// The piece of work of one `New` routine: a transaction (a savepoint when nested), except while
/// a RecordWriteCache is in use, whose owner holds a savepoint around each record.
class WriterWork {
public:
    explicit WriterWork(const QSqlDatabase& db);
    void commit();

private:
    std::optional<Transaction> m_tx;
};
} // namespace ty3

// Moving records between the database and the object model: a new row (with a fresh ID) from
// an object, an object from a row, the live dependants of a record. All work on the main
// connection; database errors propagate as ty3::DatabaseError.
//
// `New` writes the record with its custom fields, hyperlinks and (for a machine) its whole tree in
// one transaction (a savepoint when the caller has one open): on failure nothing of it remains.
// It returns the new ID and changes the object handed to it: the item IDs of its custom fields
// and links, the owner references of its sub-items and their Template and System flags.
//
// `FromRecord` takes one row (an empty record means "no current row" and gives nullptr);
// `FromDataSet` takes every row, in order. Attachment walks keep a set of the machines already
// seen, so a cycle made outside the attach dialog ends instead of recursing.

// Machines

int TY3_API_Machines_New(TMachine& AMachine);
/// Each element, from the last to the first.
void TY3_API_Machines_New(TMachines& AMachines);
/// The columns of a machine's own row and the values TY3_API_Machines_New binds to them for that
/// ID (the custom fields, links and sub-lists aside), for a caller that writes many such rows in
/// one statement.
QVariantList TY3_API_Machines_OwnRow(TMachine& AMachine, int AId, QStringList* AColumns = nullptr);
TMachines TY3_API_Machines_FromDataSet(const QList<QSqlRecord>& ADataSet);
/// The machine with its live installations, network memberships, parts and peripherals (each
/// with its own tree).
std::unique_ptr<TMachine> TY3_API_Machines_FromRecord(const QSqlRecord& ARecord);
/// The live peripherals of a machine (templates included).
TMachines TY3_API_Machines_WithAttachmentID(const ty3::Value<int>& AValue);
/// The machine of that ID, archived or not; nullptr when there is none.
std::unique_ptr<TMachine> TY3_API_Machines_WithID(int AID);
/// The machine's ID and those of everything attached below it, archived machines included,
/// comma-separated ("5,7,9,12").
QString TY3_API_Machines_PeripheralsOf(int AID);

// Parts

int TY3_API_Parts_New(TPart& APart);
void TY3_API_Parts_New(TParts& AParts);
TParts TY3_API_Parts_FromDataSet(const QList<QSqlRecord>& ADataSet);
std::unique_ptr<TPart> TY3_API_Parts_FromRecord(const QSqlRecord& ARecord);
/// The live parts installed in a machine.
TParts TY3_API_Parts_WithAttachmentID(const ty3::Value<int>& AValue);

// Software installations

int TY3_API_SoftwareInstalls_New(TSoftwareInstallation& AInstallation);
void TY3_API_SoftwareInstalls_New(TSoftwareInstallations& AInstallations);
TSoftwareInstallations TY3_API_SoftwareInstalls_FromDataSet(const QList<QSqlRecord>& ADataSet);
std::unique_ptr<TSoftwareInstallation>
TY3_API_SoftwareInstalls_FromRecord(const QSqlRecord& ARecord);
/// The live installations of a machine or package.
TSoftwareInstallations TY3_API_SoftwareInstalls_WithContainerID(const ty3::Value<int>& AValue);

// Network installations

int TY3_API_NetworkInstalls_New(TNetworkInstallation& AInstallation);
void TY3_API_NetworkInstalls_New(TNetworkInstallations& AInstallations);
TNetworkInstallations TY3_API_NetworkInstalls_FromDataSet(const QList<QSqlRecord>& ADataSet);
std::unique_ptr<TNetworkInstallation> TY3_API_NetworkInstalls_FromRecord(const QSqlRecord& ARecord);
/// The live network memberships of a machine.
TNetworkInstallations TY3_API_NetworkInstalls_WithMachineID(const ty3::Value<int>& AValue);

// Read-only kinds

std::unique_ptr<TTask> TY3_API_Tasks_FromRecord(const QSqlRecord& ARecord);
std::unique_ptr<TMedium> TY3_API_Media_FromRecord(const QSqlRecord& ARecord);
/// A software package (a row of `SoftwarePackages`): the header only.
std::unique_ptr<TInventoryItem> TY3_API_Packages_FromRecord(const QSqlRecord& ARecord);

// The same over a data set: `FromRecord` reads its current row (nullptr when it has none),
// `FromDataSet` goes to its first row and reads every row to the end.

TMachines TY3_API_Machines_FromDataSet(ty3::DataSet& ADataSet);
std::unique_ptr<TMachine> TY3_API_Machines_FromRecord(const ty3::DataSet& ADataSet);
TParts TY3_API_Parts_FromDataSet(ty3::DataSet& ADataSet);
std::unique_ptr<TPart> TY3_API_Parts_FromRecord(const ty3::DataSet& ADataSet);
TSoftwareInstallations TY3_API_SoftwareInstalls_FromDataSet(ty3::DataSet& ADataSet);
std::unique_ptr<TSoftwareInstallation>
TY3_API_SoftwareInstalls_FromRecord(const ty3::DataSet& ADataSet);
TNetworkInstallations TY3_API_NetworkInstalls_FromDataSet(ty3::DataSet& ADataSet);
std::unique_ptr<TNetworkInstallation>
TY3_API_NetworkInstalls_FromRecord(const ty3::DataSet& ADataSet);
std::unique_ptr<TTask> TY3_API_Tasks_FromRecord(const ty3::DataSet& ADataSet);
std::unique_ptr<TMedium> TY3_API_Media_FromRecord(const ty3::DataSet& ADataSet);
std::unique_ptr<TInventoryItem> TY3_API_Packages_FromRecord(const ty3::DataSet& ADataSet);

// Monitor rows and the tidy-up

/// Removes the monitor rows of an item (a part that is uninstalled).
void TY3_API_Data_DeleteMonitorItem(int AItemID);
/// Moves the monitor rows of an item to another machine (a part that moves).
void TY3_API_Data_MoveMonitorItem(int AItemID, int ATargetMachine);

/// The tidy-up after compacting: live parts and machines attached to no live machine become
/// free-standing; installations on no live machine (or package) are archived. The connection
/// module's TidyUpDatabases calls it.
void TY3_API_Data_TidyUpDatabases();
