#include "brimfeed/MachineBlocks.h"

#include "api/Dialect.h"
#include "api/TY3_API_Records.h"
#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/Sql.h"

#include <QSqlError>

#include <algorithm>
#include <limits>

namespace {

QString itemsFailure(const QString& reason)
{
    return QStringLiteral("Tessaly could not create a new record (MACHINE): %1").arg(reason);
}

} // namespace

std::unique_ptr<TMachineBlocks> TMachineBlocks::forTable(const QString& ATable,
                                                         const QSqlDatabase& ADb, int ARows)
{
    if (ATable != QLatin1String("Machines") || ARows <= 1 || ty3::sqliteHandle(ADb))
        return nullptr;
    // Machines that take generic custom fields or links are written with them by the writer.
    TMachine probe;
    if (probe.FCustomFields.Count() > 0 || probe.FHyperlinks.Count() > 0)
        return nullptr;
    std::unique_ptr<TMachineBlocks> blocks(new TMachineBlocks(ADb, ARows));
    TY3_API_Machines_OwnRow(probe, 0, &blocks->m_columns);
    blocks->m_held.reserve(std::size_t(ARows));
    blocks->m_ids.reserve(std::size_t(ARows));
    return blocks;
}

QSqlQuery& TMachineBlocks::statement(int ARows, Rows AKind)
{
    std::map<int, QSqlQuery>& made = AKind == Rows::Items         ? m_items
                                     : AKind == Rows::ItemsAndOne ? m_itemsAndOne
                                                                  : m_inserts;
    if (const auto it = made.find(ARows); it != made.end())
        return it->second;
    // The full block's statement is kept; of the shorter ones (ends of batches) only a few.
    if (made.size() > 4) {
        for (auto it = made.begin(); it != made.end();)
            it = it->first == m_rows ? std::next(it) : made.erase(it);
    }
    QString sql;
    if (AKind != Rows::Machines) {
        sql = QStringLiteral("INSERT INTO Items (ItemType) VALUES ");
        for (int r = 0; r < ARows; ++r)
            sql += r > 0 ? QStringLiteral(",('MACHINE')") : QStringLiteral("('MACHINE')");
        if (AKind == Rows::ItemsAndOne)
            sql += QStringLiteral(",(?)");
        sql += QStringLiteral(" RETURNING ID");
    } else {
        const ty3::Dialect& d = ty3::Dialect::forDatabase(m_db);
        QStringList quoted;
        QStringList marks;
        for (const QString& c : std::as_const(m_columns)) {
            quoted << d.quoteIdentifier(c);
            marks << QStringLiteral("?");
        }
        const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                .arg(d.quoteIdentifier(QStringLiteral("Machines")), quoted.join(QLatin1Char(',')));
        for (int r = 0; r < ARows; ++r) {
            if (r > 0)
                sql += QLatin1Char(',');
            sql += row;
        }
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ty3::sql::error(q.lastError());
    return made.emplace(ARows, std::move(q)).first->second;
}

void TMachineBlocks::write(const TImportRow& ARow, TImportLookups& ALookups)
{
    // The look-ups run here, in the builder's order; one that makes a record reserves the IDs of
    // the rows held before it.
    const std::unique_ptr<TMachine> machine = TY3_ImportMachine(ARow, ALookups);
    m_held.push_back(TY3_API_Machines_OwnRow(*machine, 0));
    if (int(m_held.size()) >= m_rows)
        flush();
}

int TMachineBlocks::newRecordId(const QString& AItemType)
{
    return reserve(&AItemType);
}

int TMachineBlocks::reserve(const QString* AItemType)
{
    const int from = int(m_ids.size());
    const int rows = int(m_held.size()) - from;
    if (rows <= 0)
        return AItemType ? ty3::RecordWriteCache::newId(m_db, *AItemType) : 0;
    // Dropped with the rows should the insert fail.
    std::vector<QVariantList> held = std::move(m_held);
    std::vector<int> reserved = std::move(m_ids);
    discard();
    QSqlQuery& q = statement(rows, AItemType ? Rows::ItemsAndOne : Rows::Items);
    if (AItemType)
        q.bindValue(0, *AItemType);
    if (!q.exec()) {
        const ty3::DatabaseError e = ty3::sql::error(q.lastError());
        q.finish();
        if (e.environmental())
            throw e;
        throw ty3::DatabaseError(itemsFailure(e.message()));
    }
    const int expected = rows + (AItemType ? 1 : 0);
    std::vector<int> ids;
    ids.reserve(std::size_t(expected));
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (id <= 0 || id > std::numeric_limits<int>::max())
            break;
        ids.push_back(int(id));
    }
    q.finish();
    if (int(ids.size()) != expected)
        throw ty3::DatabaseError(itemsFailure(QStringLiteral("the database returned no ID")));
    // The sequence gives them in the order of the rows; ascending, as one by one.
    std::sort(ids.begin(), ids.end());
    m_held = std::move(held);
    m_ids = std::move(reserved);
    m_ids.insert(m_ids.end(), ids.begin(), ids.begin() + rows);
    return AItemType ? ids.back() : 0;
}

void TMachineBlocks::flush()
{
    reserveIds();
    const int rows = int(m_held.size());
    if (rows == 0)
        return;
    std::vector<QVariantList> held = std::move(m_held);
    std::vector<int> ids = std::move(m_ids);
    discard();
    QSqlQuery& q = statement(rows, Rows::Machines);
    const int columns = int(m_columns.size());
    for (int r = 0; r < rows; ++r) {
        const QVariantList& values = held[std::size_t(r)];
        const int base = r * columns;
        q.bindValue(base, ids[std::size_t(r)]);
        for (int c = 1; c < columns; ++c)
            q.bindValue(base + c, values.at(c));
    }
    if (!q.exec()) {
        const ty3::DatabaseError e = ty3::sql::error(q.lastError());
        q.finish();
        throw e;
    }
    q.finish();
}
