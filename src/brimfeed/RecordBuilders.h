#pragma once

#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Passwords.h"
#include "api/Value.h"
#include "brimfeed/ImportTable.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// Turning a row of the import table into a new record: a row builder `<Type>FromRecord` reads
// the row into an object, turning the names of organisations, vendors, publishers, locations and
// users into IDs; a writer `New<Type>` adds the object as a new record with its generic custom
// fields and hyperlinks. Everything works on the main connection; failures propagate as
// ty3::Error. The caller gives each row a savepoint of its own, so a row is written whole or not
// at all.

/// Finds organisations, sales vendors and user contacts by name, creating the missing ones.
/// Names match without regard to case, as the engine's lower() makes them alike; the first
/// record (by ID) of a name is the one found. What was found or made is remembered for later
/// rows, but only once the row that made it is kept: a row that is rolled back takes its new
/// records with it, so the caller says which with keep() or forget().
///
/// The names of each kind are read from the database once, when that kind is first looked up,
/// and the records made since are added to them: a name is then found without a query, however
/// many rows the import has. Records another program adds meanwhile are not seen.
class TImportLookups {
public:
    TImportLookups();
    ~TImportLookups();

    /// The organisation of that name, created when there is none; Null for an empty name.
    ty3::Value<int> OrganisationIDFor(const QString& AName);
    /// The sales vendor of that name, created when there is none: an organisation of that name
    /// that is not a sales vendor does not count, so a second one is made.
    ty3::Value<int> VendorIDFor(const QString& AName);
    /// The user contact of that name within the organisation (or within none when it is Null),
    /// created when there is none.
    ty3::Value<int> UserIDFor(const QString& AName, const ty3::Value<int>& AOrganisationID);

    /// Called before a record is made, for a caller that holds back writes of its own which must
    /// come first (and take their IDs first).
    void setBeforeWrite(std::function<void()> ACall) { m_beforeWrite = std::move(ACall); }

    // Held back: for a caller that writes the rows of a block together. While deferring, a name
    // not met before is neither looked up nor made at once: it is given a stand-in ID (below
    // -1) and held back in the order met. When the block is written, settleDeferred() finds
    // which of them are stored already (their names lowered by the engine in one statement)
    // and which are to be made, in that order, exactly as one by one; the caller gives each new
    // one its ID (setDeferredId), writes them (deferred()), and then calls
    // finishDeferred(): every stand-in ID has its record's ID from then on (resolved()).

    /// A record held back.
    struct Deferred {
        enum class Kind { Organisation, Vendor, User } kind;
        QString name;
        int organisation = -1; // of a user, as given (-1 for none)
        int standIn = 0;
        int target = 0;    // its record's ID, or the stand-in of the new one it names
        bool made = false; // a new record
    };
    void setDeferring(bool AOn) { m_deferring = AOn; }
    int deferredCount() const { return int(m_deferred.size()); }
    const std::vector<Deferred>& deferred() const { return m_deferred; }
    /// Finds or marks as new each record held back. Throws ty3::Error as the look-ups do.
    void settleDeferred();
    /// The ID of a new record held back (settled).
    void setDeferredId(int AIndex, int AId);
    /// Gives every stand-in ID held back its record's ID, and lets go of them.
    void finishDeferred();
    /// The ID a stand-in ID stands for (finished); any other ID as it is.
    int resolved(int AId) const { return AId < -1 ? m_resolved[std::size_t(-AId - 2)] : AId; }

    /// The current row was committed: remember what it found and made.
    void keep();
    /// The current row was rolled back: forget what it found and made.
    void forget();
    /// Forget everything (a whole batch was rolled back).
    void clear();
    /// Changes whenever forget() or clear() is called: an ID a name gave before may no longer be
    /// the one it gives, for a caller that remembers them itself.
    quint64 generation() const { return m_generation; }

private:
    /// What one kind of look-up found or made, by name: every spelling met maps to the ID of the
    /// name in lower case, so a name read before is found without changing its case again.
    struct Names {
        QHash<QString, int> known;
        QHash<QString, int> pending; // found or made by the current row
    };
    /// The records of one kind in the database, by their names as the engine's lower() gives
    /// them (the first ID of each), read when first needed.
    struct Stored {
        bool read = false;
        QHash<QString, int> ids;
    };
    using Kind = Deferred::Kind;
    /// The ID remembered for the name, else the one findOrCreate gives (then remembered for the
    /// current row).
    ty3::Value<int> lookup(Names& names, const QString& name,
                           const std::function<int()>& findOrCreate);
    /// The first ID of the name among the stored records of a kind (users: of the organisation,
    /// -1 for none), else the one create makes, which is then stored under the name.
    int find(Kind kind, int organisation, const QString& name, const std::function<int()>& create);
    Stored& stored(Kind kind, int organisation);
    /// The ID of a record to be made, its Items row written.
    int newRecordId(const QString& itemType);
    /// A stand-in ID for the record of the name, held back.
    int defer(Kind kind, int organisation, const QString& name);
    /// The name as the engine's lower() gives it.
    QString lowered(const QString& name);
    /// The name as the engine's lower() gives it, where that is known without asking the engine;
    /// else a null text.
    QString foldedHere(const QString& name);
    /// The name as the engine's lower() gives it, asked of the engine.
    QString engineLowered(const QString& name);
    /// True when the engine's lower() changes A to Z alone.
    bool foldsAsciiOnly();
    /// False for a name the engine may not give back whole (a zero, a lone surrogate).
    static bool foldableHere(const QString& name);
    /// A to Z in lower case, every other character as it is.
    static QString asciiLowered(const QString& name);
    /// The names of the records held back, each as the engine's lower() gives it.
    QStringList loweredDeferred();
    /// The organisation a user held back belongs to: its record's ID, or the stand-in of the
    /// new one it is (settled before the user).
    int settledOrganisation(int organisation) const;
    /// Adds a record made by the current row to the stored ones (taken out again by forget()).
    void store(Stored& into, const QString& key, int id);

    QSqlDatabase m_db;
    std::unique_ptr<class QSqlQuery> m_lower;
    int m_foldsAsciiOnly = -1; // not known yet; 1 when lower() is done here
    Names m_organisations;
    Names m_vendors;
    std::unordered_map<int, Names> m_users; // by organisation ID, -1 for none
    std::vector<Names*> m_touched;          // those with entries for the current row
    Stored m_storedOrganisations;
    Stored m_storedVendors;
    std::unordered_map<int, Stored> m_storedUsers; // by organisation ID, -1 for none
    bool m_usersRead = false;
    std::vector<std::pair<Stored*, QString>> m_storedByRow; // added by the current row
    std::function<void()> m_beforeWrite;
    bool m_deferring = false;
    std::vector<Deferred> m_deferred;
    std::size_t m_deferredKept = 0; // before the current row's
    // By stand-in: the ID of its record once finished; settled, the target until then.
    std::vector<int> m_resolved;
    quint64 m_generation = 0;
};

// Row builders: nullptr for an empty record (no row), else a new object with the generic
// custom fields and links of its kind.

std::unique_ptr<TContact> ContactFromRecord(const QSqlRecord& ARecord, TImportLookups& ALookups);
std::unique_ptr<TMachine> MachineFromRecord(const QSqlRecord& ARecord, TImportLookups& ALookups);
std::unique_ptr<TMiscellany> MiscellanyFromRecord(const QSqlRecord& ARecord,
                                                  TImportLookups& ALookups);
std::unique_ptr<TNetwork> NetworkFromRecord(const QSqlRecord& ARecord);
std::unique_ptr<TOrganisation> OrganisationFromRecord(const QSqlRecord& ARecord);
std::unique_ptr<TPart> PartFromRecord(const QSqlRecord& ARecord, TImportLookups& ALookups);
std::unique_ptr<TSoftware> SoftwareFromRecord(const QSqlRecord& ARecord, TImportLookups& ALookups);

// Record writers: each returns the new ID. Parts are written by TY3_API_Parts_New.

int NewContact(TContact& AContact);
int NewMachine(TMachine& AMachine);
int NewMiscellany(TMiscellany& AMiscellany);
int NewNetwork(TNetwork& ANetwork);
int NewOrganisation(TOrganisation& AOrganisation);
int NewSoftware(TSoftware& ASoftware);

/// Builds and writes one row of the import table into the table (one of TY3_ImportTables());
/// returns the new ID.
int TY3_ImportRecord(const QString& ATable, const QSqlRecord& ARecord, TImportLookups& ALookups);
/// The same for a row as the converter gives it during a run.
int TY3_ImportRecord(const QString& ATable, const TImportRow& ARow, TImportLookups& ALookups);
/// Builds the machine of a row as the run converts it (its references found or made), without
/// writing it.
std::unique_ptr<TMachine> TY3_ImportMachine(const TImportRow& ARow, TImportLookups& ALookups);
