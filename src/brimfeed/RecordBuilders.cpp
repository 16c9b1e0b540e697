/*
 * Turns import rows (a QSqlRecord or a TImportRow) into records and writes them, one builder and
 * one writer per table, chosen by importRow. The builders resolve names of organisations, vendors
 * and users through TImportLookups, which finds or creates each one. The look-ups cache at two
 * levels: per-row maps in Names (pending, which becomes known on keep() and is dropped on
 * forget()), and Stored maps of each table, read once and keyed by the engine's lower case of the
 * name. While deferring, find() makes no record: it returns a negative number. settleDeferred,
 * setDeferredId and finishDeferred later turn those numbers into real IDs for TMachineBlocks.
 * writeRecord writes a record with a new ID, its custom fields, its links and its own INSERT as
 * one unit of work.
 */
#include "brimfeed/RecordBuilders.h"

#include "api/Connection.h"
#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_API_Hyperlinks.h"
#include "api/TY3_API_Records.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/PgCopy.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>

namespace {

// The cache key is the address of the name literal, not its text. A cached index is used only
// after its field's name is checked case-insensitively. On a miss the field is searched again and
// its index stored, -1 included. A column that is absent gives an invalid QVariant.
QVariant cell(const QSqlRecord& r, const char* name)
{
    // Every row of an import has the same fields in the same order: remember where each name
    // was found rather than searching the fields by name for every cell of every row.
    thread_local QHash<const char*, int> where;
    const QLatin1StringView wanted(name);
    if (const auto it = where.constFind(name); it != where.constEnd() && it.value() >= 0) {
        const QSqlField field = r.field(it.value());
        if (field.name().compare(wanted, Qt::CaseInsensitive) == 0)
            return field.value();
    }
    const int index = r.indexOf(wanted);
    where.insert(name, index);
    return index >= 0 ? r.value(index) : QVariant();
}

const QVariant& cell(const TImportRow& r, const char* name)
{
    return r.value(name);
}

bool isEmptyRow(const QSqlRecord& r)
{
    return r.isEmpty();
}

bool isEmptyRow(const TImportRow& r)
{
    return r.values.isEmpty();
}

// ty3::fromDb converts the cell into the field's value type, so the same call serves text, numbers
// and dates alike.
template <typename Row, typename T> void copy(const Row& r, const char* name, ty3::Value<T>& out)
{
    ty3::fromDb(cell(r, name), out);
}

/// Booleans read an empty cell as false.
template <typename Row> void copy(const Row& r, const char* name, bool& out)
{
    out = cell(r, name).toBool();
}

// An empty cell gives no lines. CRLF becomes LF before splitting, so "a\r\nb" gives ["a","b"],
// while a lone CR stays inside its line.
QStringList lines(const QVariant& v)
{
    QString text = v.toString();
    if (text.isEmpty())
        return {};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

// Whitespace is trimmed only when the name starts or ends with it, so " Acme " becomes "Acme" and
// "Acme" is returned untouched.
template <typename Row> QString name(const Row& r, const char* column)
{
    QString text = cell(r, column).toString();
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    return text;
}

/// The header every builder fills the same way.
template <typename T, typename Row> std::unique_ptr<T> startObject(const Row& r)
{
    // An empty row gives nullptr. Every builder passes that straight back to its caller.
    if (isEmptyRow(r))
        return nullptr;
    auto item = std::make_unique<T>();
    item->FSystem = false;
    item->FTemplate = false;
    copy(r, "Description", item->FDescription);
    item->FNotes = lines(cell(r, "Notes"));
    return item;
}

/// Collects the columns and bound values of a new row.
struct RowWriter {
    const ty3::Dialect& dialect;
    QStringList columns;
    QVariantList values;

    template <typename F> void operator()(const char* column, const F& field)
    {
        columns << dialect.quoteIdentifier(QLatin1String(column));
        values << ty3::toDb(field, dialect);
    }
    void text(const char* column, const QStringList& lines)
    {
        columns << dialect.quoteIdentifier(QLatin1String(column));
        // An empty list is written as a null string rather than an empty one. Otherwise the lines
        // are joined with LF.
        values << (lines.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                   : QVariant(lines.join(QLatin1Char('\n'))));
    }
};

/// Writes a record: a new ID, its custom fields and links with that ID, then its own row, in
/// one piece of work (a savepoint inside the caller's transaction, or the caller's own savepoint
/// while a write cache is in use), as the `New` routines of the api do.
template <typename T, typename Columns>
int writeRecord(T& item, const char* table, const char* itemType, Columns columns)
{
    const QSqlDatabase db = ty3::mainConnection();
    ty3::WriterWork tx(db);
    // The ID is taken first, because the custom fields and links must carry it before the row
    // itself is inserted.
    const int id = ty3::RecordWriteCache::newId(db, QLatin1String(itemType));
    item.FId = id;
    item.FCustomFields.SetItemIDs(id);
    TY3_API_CustomFields_New(item.FCustomFields);
    item.FHyperlinks.SetItemIDs(id);
    TY3_API_Hyperlinks_New(item.FHyperlinks);

    RowWriter w{ty3::Dialect::forDatabase(db), {}, {}};
    w("ID", ty3::Value<int>(id));
    w("Description", item.FDescription);
    w.text("Notes", item.FNotes);
    w("System", item.FSystem);
    w("Template", item.FTemplate);
    columns(w, item);
    // One ? per collected column: the five header columns plus those the table's lambda adds.
    QStringList marks;
    for (qsizetype i = 0; i < w.columns.size(); ++i)
        marks << QStringLiteral("?");
    ty3::RecordWriteCache::exec(db,
                                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(w.dialect.quoteIdentifier(QLatin1String(table)),
                                         w.columns.join(QLatin1Char(',')),
                                         marks.join(QLatin1Char(','))),
                                w.values);
    // commit() is reached only when every write above has succeeded.
    tx.commit();
    return id;
}

} // namespace

// Find-or-create

TImportLookups::TImportLookups() : m_db(ty3::mainConnection())
{}

TImportLookups::~TImportLookups() = default;

// Exact matches are tried first, in pending and then in known. Qt's lower case of the name is
// tried next. Only when both fail does findOrCreate run. For example, "ACME" misses and stores
// both "acme" and "ACME"; a later "Acme" finds "acme" and adds itself under the same ID.
ty3::Value<int> TImportLookups::lookup(Names& names, const QString& name,
                                       const std::function<int()>& findOrCreate)
{
    if (const auto it = names.pending.constFind(name); it != names.pending.constEnd())
        return it.value();
    if (const auto it = names.known.constFind(name); it != names.known.constEnd())
        return it.value();
    const QString lower = name.toLower();
    if (lower != name) {
        if (const auto it = names.pending.constFind(lower); it != names.pending.constEnd()) {
            const int id = it.value();
            names.pending.insert(name, id); // pending is not empty: already touched
            return id;
        }
        if (const auto it = names.known.constFind(lower); it != names.known.constEnd()) {
            const int id = it.value();
            names.known.insert(name, id);
            return id;
        }
    }
    const int id = findOrCreate();
    // A Names whose pending map is still empty has not yet been touched by this row. It is listed
    // once, so keep() and forget() can reach it.
    if (names.pending.isEmpty())
        m_touched.push_back(&names);
    names.pending.insert(lower, id);
    names.pending.insert(name, id);
    return id;
}

QString TImportLookups::lowered(const QString& name)
{
    // The engine's own lower(), so that names compare as the engine compares them (SQLite folds
    // only ASCII letters, PostgreSQL every letter its locale knows). Where the engine is seen to
    // fold A to Z alone, the same is done here: an import meets thousands of new names.
    const QString here = foldedHere(name);
    return here.isNull() ? engineLowered(name) : here;
}

QString TImportLookups::foldedHere(const QString& name)
{
    // The test is three-state: -1 is unknown, and the probe runs once, only for SQLite. Every
    // other engine gives 0 and is asked each time.
    if (m_foldsAsciiOnly < 0)
        m_foldsAsciiOnly = ty3::sqliteHandle(m_db) && foldsAsciiOnly() ? 1 : 0;
    if (m_foldsAsciiOnly == 1 && foldableHere(name))
        return asciiLowered(name);
    return QString();
}

bool TImportLookups::foldsAsciiOnly()
{
    // Letters of several scripts, with and without a case, and the one whose lower case is longer.
    const QString probe = QStringLiteral("AZaz@[`{ ÀÄÖÜßÉ ĞİIı ЁЖЯ ΣΑΩ ǅ Ⅻ Ａ ẞ ԱԲ Ⓐ 𐐀");
    // Equal results mean the engine changed only A–Z in a string that also holds letters outside
    // ASCII.
    return engineLowered(probe) == asciiLowered(probe);
}

bool TImportLookups::foldableHere(const QString& name)
{
    // A zero or a lone half of a surrogate pair may not come back from the engine as it went.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() == 0 || c.isLowSurrogate())
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 == name.size() || !name.at(i + 1).isLowSurrogate())
                return false;
            // The low half of a valid pair is skipped, so it is not taken for a lone surrogate.
            ++i;
        }
    }
    return true;
}

QString TImportLookups::asciiLowered(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        // Only A–Z move, by 32 code units. Other letters keep their case, so "ÄB" becomes "Äb".
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return out;
}

QString TImportLookups::engineLowered(const QString& name)
{
    // The query is prepared once and reused for every name. finish() after each use frees the
    // result, so the next exec can run.
    if (!m_lower) {
        m_lower = std::make_unique<QSqlQuery>(m_db);
        if (!m_lower->prepare(QStringLiteral("SELECT lower(?)")))
            throw ty3::sql::error(m_lower->lastError());
    }
    m_lower->addBindValue(name);
    if (!m_lower->exec() || !m_lower->next()) {
        // The error is taken before finish(), which would otherwise clear what lastError reports.
        const ty3::DatabaseError failure = ty3::sql::error(m_lower->lastError());
        m_lower->finish();
        throw failure;
    }
    const QString out = m_lower->value(0).toString();
    m_lower->finish();
    return out;
}

TImportLookups::Stored& TImportLookups::stored(Kind kind, int organisation)
{
    // Rows whose lower(Description) is NULL are skipped. place picks the map each row goes into.
    const auto readInto = [this](const QString& select, auto&& place) {
        const ty3::StatementWatch watch(m_db);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        bool ok = false;
        ty3::ServerWait::run(m_db, [&] { ok = q.exec(select); });
        if (!ok) {
            const ty3::DatabaseError failure = ty3::sql::error(q.lastError());
            q.finish();
            throw failure;
        }
        // By ID, so that the first record of a name is the one kept for it.
        while (q.next()) {
            if (!q.value(1).isNull())
                place(q).ids.insert(q.value(1).toString(), q.value(0).toInt());
        }
        ty3::sql::throwIfReadFailed(q);
        q.finish();
    };
    switch (kind) {
    case Kind::Organisation:
    case Kind::Vendor: {
        // Organisations and vendors each read the table once. Vendors are limited to SalesVendor
        // rows.
        Stored& s = kind == Kind::Vendor ? m_storedVendors : m_storedOrganisations;
        if (!s.read) {
            QString select = QStringLiteral("SELECT ID, lower(Description) FROM Organisations");
            if (kind == Kind::Vendor)
                select += QStringLiteral(" WHERE SalesVendor=%1").arg(SQL_TRUE());
            readInto(select + QStringLiteral(" ORDER BY ID DESC"),
                     [&s](const QSqlQuery&) -> Stored& { return s; });
            s.read = true;
        }
        return s;
    }
    case Kind::User:
        if (!m_usersRead) {
            const QString user =
                ty3::Dialect::forDatabase(m_db).quoteIdentifier(QStringLiteral("User"));
            // Users are read once for all organisations and grouped by OrganisationID, with NULL
            // under -1. Later calls only pick a group, and a missing group is created empty.
            readInto(QStringLiteral("SELECT ID, lower(Description), OrganisationID FROM Contacts "
                                    "WHERE %1=%2 ORDER BY ID DESC")
                         .arg(user, SQL_TRUE()),
                     [this](const QSqlQuery& q) -> Stored& {
                         return m_storedUsers[q.value(2).isNull() ? -1 : q.value(2).toInt()];
                     });
            m_usersRead = true;
        }
        return m_storedUsers[organisation];
    }
    return m_storedOrganisations;
}

void TImportLookups::store(Stored& into, const QString& key, int id)
{
    // An existing entry is never replaced, so the first ID for a key stays. Each new entry is
    // recorded so that forget() can take it out again.
    if (into.ids.contains(key))
        return;
    into.ids.insert(key, id);
    m_storedByRow.emplace_back(&into, key);
}

int TImportLookups::find(Kind kind, int organisation, const QString& name,
                         const std::function<int()>& create)
{
    // While deferring nothing is read or written, and the caller gets a negative number.
    if (m_deferring)
        return defer(kind, organisation, name);
    const QString key = lowered(name);
    Stored& s = stored(kind, organisation);
    if (const auto it = s.ids.constFind(key); it != s.ids.constEnd())
        return it.value();
    const int id = create();
    store(s, key, id);
    // A new sales vendor is an organisation of that name as well.
    if (kind == Kind::Vendor && m_storedOrganisations.read)
        store(m_storedOrganisations, key, id);
    return id;
}

ty3::Value<int> TImportLookups::OrganisationIDFor(const QString& AName)
{
    // An empty name is NULL: no look-up and no record.
    if (AName.isEmpty())
        return ty3::kNull;
    return lookup(m_organisations, AName, [&] {
        return find(Kind::Organisation, 0, AName, [&] {
            const int id = newRecordId(QStringLiteral("ORGANISATION"));
            ty3::RecordWriteCache::exec(
                m_db, QStringLiteral("INSERT INTO Organisations (ID, Description) VALUES (?, ?)"),
                {id, AName});
            return id;
        });
    });
}

ty3::Value<int> TImportLookups::VendorIDFor(const QString& AName)
{
    if (AName.isEmpty())
        return ty3::kNull;
    return lookup(m_vendors, AName, [&] {
        return find(Kind::Vendor, 0, AName, [&] {
            const int id = newRecordId(QStringLiteral("ORGANISATION"));
            ty3::RecordWriteCache::exec(
                m_db,
                QStringLiteral("INSERT INTO Organisations (ID, "
                               "Description, SalesVendor) VALUES (?, ?, ?)"),
                {id, AName, true});
            return id;
        });
    });
}

ty3::Value<int> TImportLookups::UserIDFor(const QString& AName,
                                          const ty3::Value<int>& AOrganisationID)
{
    if (AName.isEmpty())
        return ty3::kNull;
    // A user without an organisation is kept under -1. The same name under two organisations is
    // therefore two separate users.
    const int organisation = AOrganisationID.hasValue() ? AOrganisationID.value() : -1;
    return lookup(m_users[organisation], AName, [&] {
        return find(Kind::User, organisation, AName, [&] {
            const ty3::Dialect& d = ty3::Dialect::forDatabase(m_db);
            const int id = newRecordId(QStringLiteral("CONTACT"));
            ty3::RecordWriteCache::exec(
                m_db,
                QStringLiteral("INSERT INTO Contacts (ID, Description, OrganisationID, %1) "
                               "VALUES (?, ?, ?, ?)")
                    .arg(d.quoteIdentifier(QStringLiteral("User"))),
                {id, AName, ty3::toDb(AOrganisationID, d), true});
            return id;
        });
    });
}

int TImportLookups::newRecordId(const QString& itemType)
{
    // The optional m_beforeWrite callback runs before every new record's ID is taken.
    if (m_beforeWrite)
        m_beforeWrite();
    return ty3::RecordWriteCache::newId(m_db, itemType);
}

int TImportLookups::defer(Kind kind, int organisation, const QString& name)
{
    // The first deferred name gets -2, the next -3, and so on. -standIn-2 maps them back to slots
    // 0 and 1 of m_resolved. -1 is left free because it means "no organisation".
    m_resolved.push_back(0);
    const int standIn = -int(m_resolved.size()) - 1;
    m_deferred.push_back({kind, name, organisation, standIn});
    return standIn;
}

QStringList TImportLookups::loweredDeferred()
{
    QStringList out;
    out.reserve(qsizetype(m_deferred.size()));
    PGconn* conn = ty3::postgresHandle(m_db);
    // Without a PostgreSQL handle, each name goes through lowered() one at a time.
    if (!conn) {
        for (const Deferred& d : m_deferred)
            out << lowered(d.name);
        return out;
    }
    // Many names a statement: one round trip instead of one a name.
    constexpr std::size_t kNames = 1000;
    std::vector<QByteArray> names;
    std::vector<const char*> values;
    // Each statement returns one row with n columns. For example, 2500 names take three statements
    // of 1000, 1000 and 500 names.
    for (std::size_t from = 0; from < m_deferred.size(); from += kNames) {
        const std::size_t n = std::min(kNames, m_deferred.size() - from);
        QByteArray sql("SELECT ");
        names.clear();
        values.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                sql += ',';
            sql += "lower($" + QByteArray::number(qulonglong(i + 1)) + "::text)";
            names.push_back(m_deferred[from + i].name.toUtf8());
        }
        // values points into the buffers held by names, so those must stay alive until the
        // statement has run.
        for (const QByteArray& name : names)
            values.push_back(name.constData());
        const ty3::pg::PgResult res(PQexecParams(conn, sql.constData(), int(n), nullptr,
                                                 values.data(), nullptr, nullptr, 0));
        if (PQresultStatus(res.res) != PGRES_TUPLES_OK || PQntuples(res.res) != 1 ||
            PQnfields(res.res) != int(n))
            throw ty3::pg::resultFailure(res.res, conn);
        for (std::size_t i = 0; i < n; ++i)
            out << QString::fromUtf8(PQgetvalue(res.res, 0, int(i)));
    }
    return out;
}

int TImportLookups::settledOrganisation(int organisation) const
{
    // Numbers from -1 up are real IDs or "none", and are returned as given.
    if (organisation >= -1)
        return organisation;
    const int target = m_resolved[std::size_t(-organisation - 2)];
    // A slot of 0 has not been settled yet. machineFrom looks up the location before the user, so
    // an organisation deferred in the same row comes earlier and is settled first.
    if (target == 0)
        throw ty3::Error(QStringLiteral("The organisation of a new user was not found."));
    return target;
}

void TImportLookups::settleDeferred()
{
    if (m_deferred.empty())
        return;
    // Every kind read first: a vendor made here is then an organisation of its name as well,
    // whichever is met first, as when each is written at once.
    bool organisations = false;
    bool users = false;
    for (const Deferred& d : m_deferred)
        (d.kind == Kind::User ? users : organisations) = true;
    if (organisations) {
        stored(Kind::Organisation, 0);
        stored(Kind::Vendor, 0);
    }
    if (users)
        stored(Kind::User, -1);
    const QStringList keys = loweredDeferred();
    // In the order met: the first of a name is made, the later ones find it.
    for (std::size_t i = 0; i < m_deferred.size(); ++i) {
        Deferred& d = m_deferred[i];
        // keys.at(i) is the lowered name of m_deferred[i], in the same order.
        const QString& key = keys.at(qsizetype(i));
        Stored& s = d.kind == Kind::User ? stored(Kind::User, settledOrganisation(d.organisation))
                                         : stored(d.kind, 0);
        if (const auto it = s.ids.constFind(key); it != s.ids.constEnd()) {
            // The found target may itself be the negative number of a name made earlier in this
            // list. finishDeferred resolves it once the real IDs are known.
            d.target = it.value();
            d.made = false;
        } else {
            d.target = d.standIn;
            d.made = true;
            // The new name is stored under its own negative number, so a later entry with the same
            // name finds it and is not made twice.
            s.ids.insert(key, d.standIn);
            if (d.kind == Kind::Vendor && !m_storedOrganisations.ids.contains(key))
                m_storedOrganisations.ids.insert(key, d.standIn);
        }
        m_resolved[std::size_t(-d.standIn - 2)] = d.target;
    }
}

void TImportLookups::setDeferredId(int AIndex, int AId)
{
    // Slot of a made record: the negative number gives way to the Items ID that writeBlock handed
    // out.
    m_resolved[std::size_t(-m_deferred[std::size_t(AIndex)].standIn - 2)] = AId;
}

void TImportLookups::finishDeferred()
{
    for (const Deferred& d : m_deferred) {
        int& id = m_resolved[std::size_t(-d.standIn - 2)];
        if (!d.made)
            id = resolved(d.target);
        // The users stored under a new organisation, by its ID from now on.
        if (d.made && d.kind != Kind::User) {
            // Users grouped under a new organisation's negative number are moved to the
            // organisation's real ID, where later look-ups will seek them.
            if (const auto it = m_storedUsers.find(d.standIn); it != m_storedUsers.end()) {
                Stored users = std::move(it->second);
                m_storedUsers.erase(it);
                m_storedUsers[id] = std::move(users);
            }
        }
    }
    m_deferred.clear();
    m_deferredKept = 0;
}

void TImportLookups::keep()
{
    // Deferred entries up to this mark belong to rows already kept, so forget() keeps them.
    m_deferredKept = m_deferred.size();
    for (Names* n : m_touched) {
        // The row's names become permanent, and its stored records are no longer undone by
        // forget().
        n->known.insert(n->pending);
        n->pending.clear();
    }
    m_touched.clear();
    m_storedByRow.clear();
}

void TImportLookups::forget()
{
    ++m_generation;
    // Only the deferred records of the row being dropped are erased. Those of earlier kept rows
    // stay.
    m_deferred.erase(m_deferred.begin() + std::ptrdiff_t(m_deferredKept), m_deferred.end());
    for (Names* n : m_touched)
        n->pending.clear();
    m_touched.clear();
    // The records the row made are gone with it.
    for (const auto& [into, key] : m_storedByRow)
        into->ids.remove(key);
    m_storedByRow.clear();
}

void TImportLookups::clear()
{
    // Everything cached is dropped. The Stored maps come back with read false, so the tables are
    // read again when next needed.
    ++m_generation;
    m_organisations = {};
    m_vendors = {};
    m_users.clear();
    m_touched.clear();
    m_storedOrganisations = {};
    m_storedVendors = {};
    m_storedUsers.clear();
    m_usersRead = false;
    m_storedByRow.clear();
    m_deferred.clear();
    m_deferredKept = 0;
}

// Row builders: the same for a record and for a row of a run.

namespace {

template <typename Row>
std::unique_ptr<TContact> contactFrom(const Row& ARecord, TImportLookups& ALookups)
{
    auto c = startObject<TContact>(ARecord);
    if (!c)
        return c;
    copy(ARecord, "FaxNumber", c->FFaxNumber);
    copy(ARecord, "FirstName", c->FFirstName);
    copy(ARecord, "HomePhone", c->FHomePhone);
    copy(ARecord, "LastName", c->FLastName);
    copy(ARecord, "Manager", c->FManager);
    copy(ARecord, "MobilePhone", c->FMobilePhone);
    c->FOrganisationId = ALookups.OrganisationIDFor(name(ARecord, "Organisation"));
    copy(ARecord, "Technician", c->FTechnician);
    copy(ARecord, "Title", c->FTitle);
    copy(ARecord, "WorkPhone", c->FWorkPhone);
    copy(ARecord, "User", c->FUser);
    // Only the hash is ever stored.
    const QString password = cell(ARecord, "Password").toString();
    // An empty password is stored as NULL. Any other password is hashed before it reaches the
    // record.
    if (password.isEmpty())
        c->FPassword = ty3::Value<QString>(ty3::kNull);
    else
        c->FPassword = TY3_HashPassword(password);
    return c;
}

template <typename Row>
std::unique_ptr<TMachine> machineFrom(const Row& ARecord, TImportLookups& ALookups)
{
    auto m = startObject<TMachine>(ARecord);
    if (!m)
        return m;
    // An import never sets an attachment, so the field is NULL.
    m->FAttachmentID = ty3::Value<int>(ty3::kNull);
    copy(ARecord, "BarcodeNumber", m->FBarcodeNumber);
    copy(ARecord, "DateAcquired", m->FDateAcquired);
    copy(ARecord, "DateSold", m->FDateSold);
    copy(ARecord, "DepreciationRate", m->FDepreciationRate);
    copy(ARecord, "DepreciationMethod", m->FDepreciationMethod);
    m->FLocationID = ALookups.OrganisationIDFor(name(ARecord, "Location"));
    copy(ARecord, "Type", m->FMachineType);
    copy(ARecord, "Make", m->FMake);
    copy(ARecord, "Model", m->FModel);
    copy(ARecord, "ModelNumber", m->FModelNumber);
    copy(ARecord, "Name", m->FName);
    copy(ARecord, "PurchasePrice", m->FPurchasePrice);
    copy(ARecord, "SalePrice", m->FSalePrice);
    copy(ARecord, "SerialNumber", m->FSerialNumber);
    // The user is looked up among the users of the location's organisation, so the location must
    // be resolved first.
    m->FUserID = ALookups.UserIDFor(name(ARecord, "User"), m->FLocationID);
    m->FVendorID = ALookups.VendorIDFor(name(ARecord, "Vendor"));
    copy(ARecord, "WarrantyDetails", m->FWarrantyDetails);
    copy(ARecord, "WarrantyExpires", m->FWarrantyExpires);
    return m;
}

template <typename Row>
std::unique_ptr<TMiscellany> miscellanyFrom(const Row& ARecord, TImportLookups& ALookups)
{
    auto m = startObject<TMiscellany>(ARecord);
    if (!m)
        return m;
    // An empty count keeps the object's 0: the stock checks need a number.
    if (!cell(ARecord, "Total").isNull())
        copy(ARecord, "Total", m->FTotal);
    if (!cell(ARecord, "Minimum").isNull())
        copy(ARecord, "Minimum", m->FMinimum);
    m->FLocationID = ALookups.OrganisationIDFor(name(ARecord, "Location"));
    return m;
}

template <typename Row> std::unique_ptr<TNetwork> networkFrom(const Row& ARecord)
{
    // A network has no names to look up, so its builder takes no TImportLookups.
    auto n = startObject<TNetwork>(ARecord);
    if (n)
        copy(ARecord, "Type", n->FNetworkType);
    return n;
}

template <typename Row> std::unique_ptr<TOrganisation> organisationFrom(const Row& ARecord)
{
    auto o = startObject<TOrganisation>(ARecord);
    if (!o)
        return o;
    copy(ARecord, "Fax", o->FFax);
    copy(ARecord, "Phone", o->FPhone);
    o->FPhysicalAddress = lines(cell(ARecord, "PhysicalAddress"));
    o->FPostalAddress = lines(cell(ARecord, "PostalAddress"));
    copy(ARecord, "SalesVendor", o->FSalesVendor);
    copy(ARecord, "ServiceVendor", o->FServiceVendor);
    return o;
}

template <typename Row>
std::unique_ptr<TPart> partFrom(const Row& ARecord, TImportLookups& ALookups)
{
    auto p = startObject<TPart>(ARecord);
    if (!p)
        return p;
    copy(ARecord, "BarcodeNumber", p->FBarcodeNumber);
    copy(ARecord, "DateAcquired", p->FDateAcquired);
    copy(ARecord, "DateSold", p->FDateSold);
    copy(ARecord, "DepreciationRate", p->FDepreciationRate);
    copy(ARecord, "DepreciationMethod", p->FDepreciationMethod);
    copy(ARecord, "Make", p->FMake);
    copy(ARecord, "Model", p->FModel);
    copy(ARecord, "ModelNumber", p->FModelNumber);
    copy(ARecord, "Type", p->FPartType);
    copy(ARecord, "PurchasePrice", p->FPurchasePrice);
    copy(ARecord, "SalePrice", p->FSalePrice);
    copy(ARecord, "SerialNumber", p->FSerialNumber);
    copy(ARecord, "WarrantyDetails", p->FWarrantyDetails);
    copy(ARecord, "WarrantyExpires", p->FWarrantyExpires);
    p->FLocationID = ALookups.OrganisationIDFor(name(ARecord, "Location"));
    p->FVendorID = ALookups.VendorIDFor(name(ARecord, "Vendor"));
    p->FAttachmentID = ty3::Value<int>(ty3::kNull);
    return p;
}

template <typename Row>
std::unique_ptr<TSoftware> softwareFrom(const Row& ARecord, TImportLookups& ALookups)
{
    auto s = startObject<TSoftware>(ARecord);
    if (!s)
        return s;
    copy(ARecord, "ContractExpirey", s->FContractExpirey);
    copy(ARecord, "Platform", s->FPlatform);
    copy(ARecord, "Product", s->FProduct);
    copy(ARecord, "Version", s->FVersion);
    s->FPublisherID = ALookups.VendorIDFor(name(ARecord, "Publisher"));
    return s;
}

} // namespace

std::unique_ptr<TContact> ContactFromRecord(const QSqlRecord& ARecord, TImportLookups& ALookups)
{
    return contactFrom(ARecord, ALookups);
}

std::unique_ptr<TMachine> MachineFromRecord(const QSqlRecord& ARecord, TImportLookups& ALookups)
{
    return machineFrom(ARecord, ALookups);
}

std::unique_ptr<TMiscellany> MiscellanyFromRecord(const QSqlRecord& ARecord,
                                                  TImportLookups& ALookups)
{
    return miscellanyFrom(ARecord, ALookups);
}

std::unique_ptr<TNetwork> NetworkFromRecord(const QSqlRecord& ARecord)
{
    return networkFrom(ARecord);
}

std::unique_ptr<TOrganisation> OrganisationFromRecord(const QSqlRecord& ARecord)
{
    return organisationFrom(ARecord);
}

std::unique_ptr<TPart> PartFromRecord(const QSqlRecord& ARecord, TImportLookups& ALookups)
{
    return partFrom(ARecord, ALookups);
}

std::unique_ptr<TSoftware> SoftwareFromRecord(const QSqlRecord& ARecord, TImportLookups& ALookups)
{
    return softwareFrom(ARecord, ALookups);
}

// Record writers

int NewContact(TContact& AContact)
{
    return writeRecord(AContact, "Contacts", "CONTACT", [](RowWriter& w, TContact& c) {
        w("FaxNumber", c.FFaxNumber);
        w("FirstName", c.FFirstName);
        w("HomePhone", c.FHomePhone);
        w("LastName", c.FLastName);
        w("Manager", c.FManager);
        w("MobilePhone", c.FMobilePhone);
        w("OrganisationID", c.FOrganisationId);
        w("Technician", c.FTechnician);
        w("Title", c.FTitle);
        w("WorkPhone", c.FWorkPhone);
        w("User", c.FUser);
        // Only a hash is ever stored, whatever the object was given.
        const QVariant password = TY3_StoredPassword(ty3::toVariant(c.FPassword));
        w("Password", password.isNull() ? ty3::Value<QString>(ty3::kNull)
                                        : ty3::Value<QString>(password.toString()));
    });
}

int NewMachine(TMachine& AMachine)
{
    // The machine routine writes the same columns, with the custom fields and links, as one
    // piece of work.
    return TY3_API_Machines_New(AMachine);
}

int NewMiscellany(TMiscellany& AMiscellany)
{
    return writeRecord(AMiscellany, "Miscellany", "MISCELLANY", [](RowWriter& w, TMiscellany& m) {
        w("LocationID", m.FLocationID);
        w("Total", m.FTotal);
        w("Minimum", m.FMinimum);
    });
}

int NewNetwork(TNetwork& ANetwork)
{
    return writeRecord(ANetwork, "Networks", "NETWORK",
                       [](RowWriter& w, TNetwork& n) { w("Type", n.FNetworkType); });
}

int NewOrganisation(TOrganisation& AOrganisation)
{
    return writeRecord(AOrganisation, "Organisations", "ORGANISATION",
                       [](RowWriter& w, TOrganisation& o) {
                           w("Fax", o.FFax);
                           w("Phone", o.FPhone);
                           w.text("PhysicalAddress", o.FPhysicalAddress);
                           w.text("PostalAddress", o.FPostalAddress);
                           w("SalesVendor", o.FSalesVendor);
                           w("ServiceVendor", o.FServiceVendor);
                       });
}

int NewSoftware(TSoftware& ASoftware)
{
    return writeRecord(ASoftware, "Software", "SOFTWARE", [](RowWriter& w, TSoftware& s) {
        w("ContractExpirey", s.FContractExpirey);
        w("Platform", s.FPlatform);
        w("Product", s.FProduct);
        w("PublisherID", s.FPublisherID);
        w("Version", s.FVersion);
    });
}

namespace {

ty3::Error noRow()
{
    return ty3::Error(QStringLiteral("There is no row to import."));
}

// Builders return nullptr only for an empty row, and that is rejected first, so every pointer
// dereferenced here holds a record. A table not named here throws.
template <typename Row>
int importRow(const QString& ATable, const Row& ARecord, TImportLookups& ALookups)
{
    if (isEmptyRow(ARecord))
        throw noRow();
    // The row builder and the writer of each table.
    if (ATable == QLatin1String("Contacts"))
        return NewContact(*contactFrom(ARecord, ALookups));
    if (ATable == QLatin1String("Machines"))
        return NewMachine(*machineFrom(ARecord, ALookups));
    if (ATable == QLatin1String("Miscellany"))
        return NewMiscellany(*miscellanyFrom(ARecord, ALookups));
    if (ATable == QLatin1String("Networks"))
        return NewNetwork(*networkFrom(ARecord));
    if (ATable == QLatin1String("Organisations"))
        return NewOrganisation(*organisationFrom(ARecord));
    if (ATable == QLatin1String("Parts"))
        return TY3_API_Parts_New(*partFrom(ARecord, ALookups));
    if (ATable == QLatin1String("Software"))
        return NewSoftware(*softwareFrom(ARecord, ALookups));
    throw ty3::Error(QStringLiteral("Records cannot be imported into the table %1.").arg(ATable));
}

} // namespace

int TY3_ImportRecord(const QString& ATable, const QSqlRecord& ARecord, TImportLookups& ALookups)
{
    return importRow(ATable, ARecord, ALookups);
}

int TY3_ImportRecord(const QString& ATable, const TImportRow& ARow, TImportLookups& ALookups)
{
    return importRow(ATable, ARow, ALookups);
}

// The build without the write, used when the caller writes the machine itself. It applies the same
// empty-row rule as importRow.
std::unique_ptr<TMachine> TY3_ImportMachine(const TImportRow& ARow, TImportLookups& ALookups)
{
    if (isEmptyRow(ARow))
        throw noRow();
    return machineFrom(ARow, ALookups);
}
