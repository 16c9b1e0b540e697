/*
 * Writes imported machines to PostgreSQL a block at a time instead of row by row. forTable decides
 * whether batching applies, then prepares the COPY statements and finds which Machines columns
 * hold references. write builds each row while the look-ups defer new names, and holds the row's
 * values with the count of deferred records so far. writeBlock then settles the deferred names,
 * takes every new Items ID in one statement, COPYs the new organisations, vendors and users, and
 * sends the machines' COPY without waiting. m_sent links one block to the next: the server's
 * answer is read by waitForMachines at the next block, at flush, at discard or in the destructor.
 */
#include "brimfeed/MachineBlocks.h"

#include "api/Dialect.h"
#include "api/TY3_API_Records.h"
#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/PgCopy.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// The message for a refused Items INSERT that is not environmental, and for an ID list of the
// wrong length.
QString itemsFailure(const QString& reason)
{
    return QStringLiteral("Tessaly could not create a new record (MACHINE): %1").arg(reason);
}

// Builds "COPY <table> (<col>,<col>) FROM STDIN" as UTF-8, with the table and every column quoted
// by the dialect; each COPY line in writeBlock must give its fields in this column order.
QByteArray copyStatement(const ty3::Dialect& d, const char* table, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << d.quoteIdentifier(c);
    return QStringLiteral("COPY %1 (%2) FROM STDIN")
        .arg(d.quoteIdentifier(QLatin1String(table)), quoted.join(QLatin1Char(',')))
        .toUtf8();
}

/// Deferring look-ups while one row is built.
class Deferring {
public:
    // Scoped guard: setDeferring(false) also runs when the builder throws, so look-ups made
    // outside a row's build write at once again.
    explicit Deferring(TImportLookups& lookups) : m_lookups(lookups)
    {
        m_lookups.setDeferring(true);
    }
    ~Deferring() { m_lookups.setDeferring(false); }
    Deferring(const Deferring&) = delete;
    Deferring& operator=(const Deferring&) = delete;

private:
    TImportLookups& m_lookups;
};

} // namespace

// A block of one row gains nothing over the row-by-row writer, so ARows <= 1 and any table other
// than Machines give nullptr.
std::unique_ptr<TMachineBlocks> TMachineBlocks::forTable(const QString& ATable,
                                                         const QSqlDatabase& ADb, int ARows,
                                                         TImportLookups& ALookups)
{
    if (ATable != QLatin1String("Machines") || ARows <= 1)
        return nullptr;
    // A null handle means there is no PostgreSQL connection, so there is no COPY to use.
    PGconn* conn = ty3::postgresHandle(ADb);
    // COPY carries UTF-8 text; the driver sets the connection so, checked all the same.
    if (!conn || std::strcmp(pg_encoding_to_char(PQclientEncoding(conn)), "UTF8") != 0)
        return nullptr;
    // Machines that take generic custom fields or links are written with them by the writer.
    TMachine probe;
    if (probe.FCustomFields.Count() > 0 || probe.FHyperlinks.Count() > 0)
        return nullptr;
    std::unique_ptr<TMachineBlocks> blocks(new TMachineBlocks(conn, ARows, ALookups));
    // The column list comes from the same routine that gives each held row its values at write(),
    // so column c and values.at(c) always line up.
    TY3_API_Machines_OwnRow(probe, 0, &blocks->m_columns);
    for (const char* reference : {"LocationID", "UserID", "VendorID"}) {
        // Only positions above 0 count: 0 is the ID column, and -1 means the column is absent.
        const qsizetype at = blocks->m_columns.indexOf(QLatin1String(reference), 0);
        if (at > 0)
            blocks->m_references.push_back(int(at));
    }
    // Sorted so that writeBlock can walk each row's columns with a single cursor into this list.
    std::sort(blocks->m_references.begin(), blocks->m_references.end());
    const ty3::Dialect& d = ty3::Dialect::forDatabase(ADb);
    blocks->m_copyMachines = copyStatement(d, "Machines", blocks->m_columns);
    blocks->m_copyOrganisations =
        copyStatement(d, "Organisations", {QStringLiteral("ID"), QStringLiteral("Description")});
    blocks->m_copyVendors = copyStatement(
        d, "Organisations",
        {QStringLiteral("ID"), QStringLiteral("Description"), QStringLiteral("SalesVendor")});
    blocks->m_copyUsers = copyStatement(d, "Contacts",
                                        {QStringLiteral("ID"), QStringLiteral("Description"),
                                         QStringLiteral("OrganisationID"), QStringLiteral("User")});
    blocks->m_held.reserve(std::size_t(ARows));
    return blocks;
}

// Each row records deferredTo, the deferred count after its build. For example, if row 1 defers
// two names, row 2 none and row 3 one, the values are 2, 2 and 3, so row r owns deferred entries
// [previous deferredTo, its own).
void TMachineBlocks::write(const TImportRow& ARow)
{
    std::unique_ptr<TMachine> machine;
    {
        // The look-ups run here, in the builder's order; the records they would make are
        // held back with the row.
        const Deferring deferring(m_lookups);
        // When the builder throws, nothing is held: the Deferring guard has already ended
        // deferring, and the caller undoes the batch.
        machine = TY3_ImportMachine(ARow, m_lookups);
    }
    m_held.push_back({TY3_API_Machines_OwnRow(*machine, 0), m_lookups.deferredCount()});
    if (int(m_held.size()) >= m_rows)
        writeBlock(false);
}

TMachineBlocks::~TMachineBlocks()
{
    // Waits for any COPY still in flight, so the connection is free again before the object goes.
    discard();
}

void TMachineBlocks::discard()
{
    // The held rows are dropped without writing. An error read from the last COPY is swallowed
    // here.
    m_held.clear();
    try {
        waitForMachines();
    } catch (const ty3::Error&) {
        // Undone with the rest of the batch.
    }
}

void TMachineBlocks::waitForMachines()
{
    // m_sent is cleared before copyDone, so a throw from copyDone cannot cause a second wait on
    // the same COPY.
    if (!m_sent)
        return;
    m_sent = false;
    ty3::pg::copyDone(m_conn);
}

// A single INSERT with unnest makes one Items row per element of an array literal such as
// "{CONTACT,MACHINE,MACHINE}" and returns all their IDs in one round trip.
std::vector<int> TMachineBlocks::newItems(const QByteArray& types, int count)
{
    const char* values[] = {types.constData()};
    const ty3::pg::PgResult res(
        PQexecParams(m_conn, "INSERT INTO Items (ItemType) SELECT unnest($1::text[]) RETURNING ID",
                     1, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(res.res) != PGRES_TUPLES_OK) {
        const ty3::DatabaseError e = ty3::pg::resultFailure(res.res, m_conn);
        // Environmental failures are rethrown unchanged. Any other refusal is reworded with
        // itemsFailure.
        if (e.environmental())
            throw e;
        throw ty3::DatabaseError(itemsFailure(e.message()));
    }
    std::vector<int> ids;
    ids.reserve(std::size_t(count));
    for (int i = 0; i < PQntuples(res.res); ++i) {
        const char* text = PQgetvalue(res.res, i, 0);
        long long id = 0;
        const auto r = std::from_chars(text, text + std::strlen(text), id);
        // Reading stops at the first value that is not a whole number from 1 to INT_MAX. The
        // length check below then turns that into an error.
        if (r.ec != std::errc() || id <= 0 || id > std::numeric_limits<int>::max())
            break;
        ids.push_back(int(id));
    }
    if (int(ids.size()) != count)
        throw ty3::DatabaseError(itemsFailure(QStringLiteral("the database returned no ID")));
    // The sequence gives them in the order of the rows; ascending, as one by one.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void TMachineBlocks::writeBlock(bool wait)
{
    // The previous block's COPY result must be read before any new statement uses the connection.
    waitForMachines();
    if (m_held.empty())
        return;
    // Dropped should the engine refuse any of it: the batch is written again row by row.
    const std::vector<Held> held = std::move(m_held);
    // After the move, the moved-from vector is valid but its state is unspecified, so it is
    // cleared explicitly.
    m_held.clear();
    using Deferred = TImportLookups::Deferred;
    // Decides which deferred names already exist and which must be made (made = true). That flag
    // drives both walks below.
    m_lookups.settleDeferred();
    const std::vector<Deferred>& deferred = m_lookups.deferred();

    // The Items rows in the order one by one writes them: each row's new records, then its
    // machine.
    QByteArray types("{");
    int count = 0;
    int from = 0;
    for (const Held& h : held) {
        // Only the entries this row owns are visited. For example, if deferred[0] is a new user
        // and deferred[1] was found, rows with deferredTo 2 and 2 give "{CONTACT,MACHINE,MACHINE}"
        // and a count of 3.
        for (int d = from; d < h.deferredTo; ++d) {
            if (deferred[std::size_t(d)].made) {
                types += deferred[std::size_t(d)].kind == Deferred::Kind::User ? "CONTACT,"
                                                                               : "ORGANISATION,";
                ++count;
            }
        }
        types += "MACHINE,";
        ++count;
        from = h.deferredTo;
    }
    // At least one "MACHINE," was appended, because held is not empty, so the last character is
    // always a comma and becomes the closing brace.
    types.back() = '}';
    const std::vector<int> ids = newItems(types, count);
    std::vector<int> machineIds;
    machineIds.reserve(held.size());
    std::size_t next = 0;
    from = 0;
    // This walk repeats the first one exactly, so ids[next] falls to the same record the type was
    // written for.
    for (const Held& h : held) {
        for (int d = from; d < h.deferredTo; ++d) {
            if (deferred[std::size_t(d)].made)
                m_lookups.setDeferredId(d, ids[next++]);
        }
        machineIds.push_back(ids[next++]);
        from = h.deferredTo;
    }

    // The records made, before the machines that name them.
    std::vector<Deferred> made;
    // These are copied out because finishDeferred clears the list that deferred refers to.
    for (const Deferred& d : deferred) {
        if (d.made)
            made.push_back(d);
    }
    m_lookups.finishDeferred();
    // Organisations and vendors are written before users, because a user's OrganisationID may name
    // one made in this same block. The trailing "t" fills SalesVendor for vendors and the User
    // column for users.
    for (const Deferred::Kind kind :
         {Deferred::Kind::Organisation, Deferred::Kind::Vendor, Deferred::Kind::User}) {
        m_buffer.resize(0);
        for (const Deferred& d : made) {
            if (d.kind != kind)
                continue;
            ty3::pg::appendNumber(m_buffer, m_lookups.resolved(d.standIn));
            m_buffer += '\t';
            ty3::pg::appendCopyText(m_buffer, d.name);
            if (kind == Deferred::Kind::Vendor) {
                m_buffer += "\tt";
            } else if (kind == Deferred::Kind::User) {
                m_buffer += '\t';
                // An organisation of -1 means the user has none, so \N writes NULL.
                if (d.organisation == -1)
                    m_buffer += "\\N";
                else
                    ty3::pg::appendNumber(m_buffer, m_lookups.resolved(d.organisation));
                m_buffer += "\tt";
            }
            m_buffer += '\n';
        }
        if (m_buffer.isEmpty())
            continue;
        ty3::pg::copyIn(m_conn,
                        kind == Deferred::Kind::Organisation ? m_copyOrganisations
                        : kind == Deferred::Kind::Vendor     ? m_copyVendors
                                                             : m_copyUsers,
                        m_buffer);
    }

    m_buffer.resize(0); // keeps its room for the next block
    const int columns = int(m_columns.size());
    for (std::size_t r = 0; r < held.size(); ++r) {
        const QVariantList& values = held[r].values;
        ty3::pg::appendNumber(m_buffer, machineIds[r]);
        // Column 0 was written as the new ID just above, so the loop starts at column 1.
        // nextReference advances only when a reference column is passed.
        for (int c = 1, nextReference = 0; c < columns; ++c) {
            m_buffer += '\t';
            const QVariant& v = values.at(c);
            // The stand-ins of records held back, by the IDs they took.
            if (nextReference < int(m_references.size()) &&
                m_references[std::size_t(nextReference)] == c) {
                ++nextReference;
                // Negative numbers below -1 come from deferred look-ups. They are replaced by the
                // IDs resolved for them, while nulls, -1 and real IDs are written as they stand.
                if (!ty3::pg::isSqlNull(v) && v.toInt() < -1) {
                    ty3::pg::appendNumber(m_buffer, m_lookups.resolved(v.toInt()));
                    continue;
                }
            }
            ty3::pg::appendCopyValue(m_buffer, v);
        }
        m_buffer += '\n';
    }
    // The data is sent without waiting. m_sent marks the answer as still to be read, by the next
    // waitForMachines.
    ty3::pg::sendCopy(m_conn, m_copyMachines, m_buffer);
    m_sent = true;
    if (wait)
        waitForMachines();
}
