#include "Transfer.h"

#include "AttachedSource.h"
#include "api/Check_DB.h"
#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "api/TY3_API_Passwords.h"
#include "platform/core/Money.h"
#include "platform/core/TextLength.h"
#include "platform/data/Sql.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <limits>
#include <optional>

#include <sys/stat.h>

namespace ty3::transfer {

namespace {

const QString kItems = QStringLiteral("Items");
const QString kUnchanged = QStringLiteral("\n\nThe target database has been left as it was.");

QVariant nullId()
{
    return QVariant(QMetaType::fromType<int>());
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

const schema::Table& declared(const QString& table)
{
    const schema::Table* t = schema::findTable(table);
    if (!t)
        throw DatabaseError(
            QStringLiteral("The table \"%1\" is not part of the schema.").arg(table));
    return *t;
}

QString sqliteFile(const QSqlDatabase& db)
{
    for (const QSqlRecord& r : sql::rows(db, QStringLiteral("PRAGMA database_list"))) {
        if (r.value(1).toString() == QLatin1String("main"))
            return r.value(2).toString();
    }
    return {};
}

// Whether every wall-clock time of the day exists exactly once in the local zone: no change of
// the offset from the end of the day before to the end of this one. Remembered per day.
bool steadyDay(const QDate& day, QHash<qint64, bool>& known)
{
    const auto it = known.constFind(day.toJulianDay());
    if (it != known.cend())
        return *it;
    const QTime last(23, 59, 59, 999);
    const bool steady =
        QDateTime(day.addDays(-1), last).offsetFromUtc() == QDateTime(day, last).offsetFromUtc();
    known.insert(day.toJulianDay(), steady);
    return steady;
}

// A date in the stored text form "yyyy-MM-ddTHH:mm:ss.zzz" of a day without a change of offset
// reads back as itself: it is taken as it is rather than through the zone (which costs a time
// zone look-up per value). Empty when the text is not in that form.
std::optional<QString> canonicalLocalText(const QVariant& value, const Dialect& target,
                                          QHash<qint64, bool>& steadyDays)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString& text = *static_cast<const QString*>(value.constData());
    if (text.size() != 23)
        return std::nullopt;
    int parts[7] = {};
    int part = 0;
    for (int i = 0; i < 23; ++i) {
        const char16_t c = text.at(i).unicode();
        const char16_t separator = i == 4 || i == 7     ? u'-'
                                   : i == 10            ? u'T'
                                   : i == 13 || i == 16 ? u':'
                                   : i == 19            ? u'.'
                                                        : 0;
        if (separator) {
            if (c != separator)
                return std::nullopt;
            ++part;
        } else if (c >= u'0' && c <= u'9') {
            parts[part] = parts[part] * 10 + (c - u'0');
        } else {
            return std::nullopt;
        }
    }
    if (!QDate::isValid(parts[0], parts[1], parts[2]) ||
        !QTime::isValid(parts[3], parts[4], parts[5], parts[6]) ||
        !steadyDay(QDate(parts[0], parts[1], parts[2]), steadyDays))
        return std::nullopt;
    if (target.engine() == Engine::Sqlite)
        return text;
    QString wallClock = text;
    wallClock[10] = QLatin1Char(' ');
    return wallClock;
}

// The same test on a text as the engine holds it (UTF-8): whether it is in the stored form, of a
// day without a change of offset, and so goes into an SQLite target as it is.
bool canonicalLocalBytes(const char* p, qsizetype n, QHash<qint64, bool>& steadyDays)
{
    if (n != 23)
        return false;
    int parts[7] = {};
    int part = 0;
    for (int i = 0; i < 23; ++i) {
        const char c = p[i];
        const char separator = i == 4 || i == 7     ? '-'
                               : i == 10            ? 'T'
                               : i == 13 || i == 16 ? ':'
                               : i == 19            ? '.'
                                                    : 0;
        if (separator) {
            if (c != separator)
                return false;
            ++part;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return QDate::isValid(parts[0], parts[1], parts[2]) &&
           QTime::isValid(parts[3], parts[4], parts[5], parts[6]) &&
           steadyDay(QDate(parts[0], parts[1], parts[2]), steadyDays);
}

// The number of UTF-16 units of a UTF-8 text: what QString::size() says of it.
qsizetype utf16Length(const char* p, qsizetype n)
{
    qsizetype units = 0;
    bool plain = true;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80)
            plain = false;
        units += (c & 0xc0) != 0x80;
    }
    // Beyond ASCII, what the decoder makes of it (four-byte letters are two units; a broken
    // sequence is one replacement character or more).
    return plain ? units : QString::fromUtf8(p, n).size();
}

// The value of a source column in the form the target column takes, as the schema declares it.
QVariant toTargetType(const QVariant& value, const schema::Column& column, const Dialect& target,
                      QHash<qint64, bool>& steadyDays)
{
    if (isNull(value))
        return QVariant();
    bool ok = true;
    QVariant out;
    switch (column.type) {
    case schema::Type::Integer:
    case schema::Type::SmallInteger:
    case schema::Type::AutoNumber:
        out = value.toLongLong(&ok);
        if (!ok) {
            // Some engines hand whole numbers over as 12.0.
            const double d = value.toDouble(&ok);
            ok = ok && d == double(qint64(d));
            out = qint64(d);
        }
        break;
    case schema::Type::Boolean: {
        const bool b = value.toBool();
        out = target.engine() == Engine::Postgres ? QVariant(b) : QVariant(b ? 1 : 0);
        break;
    }
    case schema::Type::DateTime: {
        if (std::optional<QString> text = canonicalLocalText(value, target, steadyDays)) {
            out = *text;
            break;
        }
        const QDateTime dt = dateTimeFromDb(value);
        ok = dt.isValid();
        out = target.dateTimeValue(dt);
        break;
    }
    case schema::Type::Text: {
        const QString text = value.toString();
        // Characters as the engines count them, not UTF-16 units.
        if (text.size() > column.width && ty3::charCount(text) > column.width) {
            throw Error(QStringLiteral("the text of the column \"%1\" has %2 characters; the "
                                       "target holds at most %3")
                            .arg(column.name)
                            .arg(ty3::charCount(text))
                            .arg(column.width));
        }
        out = text;
        break;
    }
    case schema::Type::Memo:
        out = value.toString();
        break;
    case schema::Type::Currency: {
        const std::optional<Money> m = Money::fromVariant(value);
        ok = m.has_value();
        if (ok)
            out = target.moneyValue(*m);
        break;
    }
    case schema::Type::Double:
        out = value.toDouble(&ok);
        break;
    case schema::Type::Blob:
        out = value.toByteArray();
        break;
    }
    if (!ok) {
        throw Error(QStringLiteral("the value \"%1\" of the column \"%2\" does not fit its type")
                        .arg(value.toString(), column.name));
    }
    return out;
}

bool isPasswordColumn(const QString& table, const QString& column)
{
    return table.compare(QLatin1String("Contacts"), Qt::CaseInsensitive) == 0 &&
           column.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// A target table that refuses the copy's statement for a reason of its own (not the disk or the
// connection, which go on as they are).
DatabaseError cannotTakeRows(const QString& table, const DatabaseError& e)
{
    return DatabaseError(QStringLiteral("The table \"%1\" of the target database cannot take "
                                        "rows: %2")
                             .arg(table, e.message()));
}

} // namespace

TransferError::TransferError(QString table, qint64 row, QVariant sourceId, const QString& reason)
    : DatabaseError(
          QStringLiteral("The import stopped in the table \"%1\" at row %2%3: %4")
              .arg(table)
              .arg(row)
              .arg(isNull(sourceId)
                       ? QString()
                       : QStringLiteral(" (ID %1 in the source)").arg(sourceId.toString()),
                   reason) +
          kUnchanged),
      m_table(std::move(table)), m_row(row), m_sourceId(std::move(sourceId))
{}

bool sameFile(const QString& a, const QString& b)
{
    // By the file itself, not its name: another spelling, a symbolic or a hard link all lead to
    // the same device and inode.
    struct stat sa {};
    struct stat sb {};
    if (a.isEmpty() || b.isEmpty() || ::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// A row the target refused; a failure of the surroundings (a full disk...) is no row's fault and
// goes on as it is.
[[noreturn]] void throwRefused(const QString& table, qint64 row, const DatabaseError& failure)
{
    if (failure.environmental())
        throw failure;
    throw TransferError(table, row, QVariant(), failure.message());
}

} // namespace

bool sameDatabase(const QSqlDatabase& a, const QSqlDatabase& b)
{
    const Engine engine = Dialect::forDatabase(a).engine();
    if (engine != Dialect::forDatabase(b).engine())
        return false;
    if (engine == Engine::Sqlite)
        return sameFile(sqliteFile(a), sqliteFile(b));
    // The same database of the same running server, however each connection reached it.
    const QString identity =
        QStringLiteral("SELECT current_database() || '|' || current_setting('port') || '|' || "
                       "CAST(pg_postmaster_start_time() AS text)");
    return sql::scalar(a, identity).toString() == sql::scalar(b, identity).toString();
}

Transfer::Transfer(QSqlDatabase source, QSqlDatabase target)
    : m_source(std::move(source)), m_target(std::move(target)), m_reader(m_source),
      m_targetDialect(&Dialect::forDatabase(m_target))
{}

Transfer::~Transfer() = default;

SourceReader& Transfer::reader()
{
    if (m_attachedReader)
        return *m_attachedReader;
    return m_reader;
}

qint64 Transfer::RecordCount(const QString& table)
{
    return reader().count(table);
}

qint64 Transfer::TotalRecordCount()
{
    qint64 total = 0;
    for (const QString& table : runTables()) {
        const qint64 n = RecordCount(table);
        const CopyList* list = findCopyList(table);
        total += list && list->singleRow ? std::min<qint64>(n, 1) : n;
    }
    return total;
}

void Transfer::EmptyTarget()
{
    if (m_observer.status)
        m_observer.status(QStringLiteral("Emptying target database"));
    const Dialect& d = Dialect::forDatabase(m_target);
    for (const QString& table : emptiedTables())
        sql::exec(m_target, QStringLiteral("DELETE FROM ") + d.quoteIdentifier(table));
}

qint64 Transfer::TargetRecordCount()
{
    const Dialect& d = Dialect::forDatabase(m_target);
    qint64 total = 0;
    for (const QString& table : emptiedTables()) {
        if (table.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0)
            continue;
        const QVariant n = sql::scalar(m_target, QStringLiteral("SELECT COUNT(*) FROM ") +
                                                     d.quoteIdentifier(table));
        total += n.toLongLong();
    }
    return total;
}

int Transfer::NewItemID(const QString& itemType)
{
    if (!m_newIdPrepared) {
        m_newId = QSqlQuery(m_target);
        if (!m_newId.prepare(
                QStringLiteral("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID")))
            throw DatabaseError(sql::errorText(m_newId.lastError()));
        m_newIdPrepared = true;
    }
    // On PostgreSQL a refused statement ends the transaction, so trying again is useless there.
    const int attempts =
        Dialect::forDatabase(m_target).engine() == Engine::Sqlite ? kNewItemIdAttempts : 1;
    QString failure;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        m_newId.bindValue(0, itemType);
        if (m_newId.exec() && m_newId.next()) {
            bool ok = false;
            const int id = m_newId.value(0).toInt(&ok);
            m_newId.finish(); // RETURNING keeps the statement busy until it is finished
            if (ok && id > 0)
                return id;
            failure = QStringLiteral("the database returned no ID");
        } else {
            failure = m_newId.lastError().isValid() ? sql::errorText(m_newId.lastError())
                                                    : QStringLiteral("the database returned no ID");
            m_newId.finish();
        }
    }
    throw DatabaseError(QStringLiteral("no new record ID of the type \"%1\" could be made: %2")
                            .arg(itemType, failure));
}

QVariant Transfer::MapID(qint64 oldId) const
{
    if (const std::optional<int> id = mappedId(m_map, oldId))
        return *id;
    return nullId();
}

void Transfer::startTable(const QString& table, qint64 rows)
{
    m_table = table;
    m_tableDone = 0;
    if (m_observer.tableStarted)
        m_observer.tableStarted(table, rows);
}

void Transfer::advance()
{
    ++m_tableDone;
    ++m_totalDone;
    if (m_observer.advanced)
        m_observer.advanced(m_tableDone, m_totalDone);
    if (m_observer.cancelRequested && m_observer.cancelRequested())
        throw UserCancelled();
}

QStringList Transfer::ClearPasswords()
{
    QStringList out;
    auto cursor = reader().read(QStringLiteral("Contacts"), {QStringLiteral("Password")});
    while (cursor->next()) {
        const QVariant value = cursor->value(0);
        if (TY3_IsClearPassword(value))
            out.append(value.toString());
    }
    return out;
}

void Transfer::hashPasswords(const QStringList& clear)
{
    m_passwords.clear();
    if (clear.isEmpty())
        return;
    if (m_observer.status)
        m_observer.status(QStringLiteral("Hashing passwords"));
    startTable(QStringLiteral("Passwords"), clear.size());
    // Each hash costs a good part of a second of a processor: all of them at once, with the
    // window told of every one as it is done. A stop is asked for without throwing through the
    // workers, who then begin no other.
    qsizetype told = 0;
    const QStringList hashes = TY3_HashPasswords(clear, [&](qsizetype done) {
        for (; told < done; ++told) {
            ++m_tableDone;
            ++m_totalDone;
            if (m_observer.advanced)
                m_observer.advanced(m_tableDone, m_totalDone);
        }
        if (m_observer.waiting)
            m_observer.waiting();
        return !(m_observer.cancelRequested && m_observer.cancelRequested());
    });
    if (hashes.size() != clear.size())
        throw UserCancelled();
    m_passwords.add(clear, hashes);
}

TargetWriter& Transfer::writer()
{
    // Made inside the run's transaction, on first use.
    if (!m_writer)
        m_writer = TargetWriter::create(m_target);
    return *m_writer;
}

void Transfer::CopyItems()
{
    if (m_attached && m_attached->sameDefinition(kItems)) {
        copyItemsInEngine();
        return;
    }
    const qint64 items = RecordCount(kItems);
    startTable(kItems, items);
    m_map.clear();
    // The one structure that grows with the source: sized once, not doubled on the way.
    m_map.reserve(size_t(std::max<qint64>(items, 0)));
    // Read in ID order, so the map is filled sorted and new IDs keep the records' order.
    auto cursor = reader().read(kItems, {QStringLiteral("ID"), QStringLiteral("ItemType")},
                                QStringLiteral("ID"));
    TargetWriter& target = writer();
    qint64 row = 0;
    std::vector<QVariant> sourceIds;
    QStringList types;
    // A block at a time: on a server the IDs of a block come in one request and its rows in one
    // COPY.
    const auto flush = [&] {
        std::vector<int> ids;
        try {
            ids = target.newItems(types);
        } catch (const RowRefused& e) {
            const qint64 at = std::clamp<qint64>(e.row(), 1, qint64(sourceIds.size()));
            throw TransferError(kItems, row + at, sourceIds[size_t(at - 1)], e.message());
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            m_map.emplace_back(sourceIds[i].toLongLong(), ids[i]);
            ++row;
            advance();
        }
        sourceIds.clear();
        types.clear();
    };
    while (cursor->next()) {
        sourceIds.push_back(cursor->value(0));
        types.append(cursor->value(1).toString());
        if (types.size() >= kItemBlock)
            flush();
    }
    if (!types.isEmpty())
        flush();
    if (!std::is_sorted(m_map.begin(), m_map.end()))
        std::sort(m_map.begin(), m_map.end());
}

QVariant Transfer::converted(const ColumnPlan& plan, const QVariant& value) const
{
    // A password in the clear in the source is stored as its hash, as every way into the
    // database stores it; a hash stays as it is.
    if (plan.password)
        return toTargetType(m_passwords.stored(value), *plan.column, *m_targetDialect,
                            m_steadyDays);
    if (plan.translated) {
        // A Null reads as 0, which is no record's ID.
        bool ok = true;
        const qint64 old = isNull(value) ? 0 : value.toLongLong(&ok);
        return ok ? MapID(old) : nullId();
    }
    return toTargetType(value, *plan.column, *m_targetDialect, m_steadyDays);
}

bool Transfer::convertedCell(const ColumnPlan& plan, const Cell& value, Cell* out,
                             std::vector<QByteArray>& held) const
{
    // Each case gives what converted() gives for the QVariant the driver would hand over, as the
    // writers store it: a flag as 0 or 1 and a date in its stored form are read alike by both
    // engines.
    using Kind = Cell::Kind;
    if (plan.translated) {
        if (value.kind != Kind::Integer && value.kind != Kind::Null)
            return false;
        const QVariant id = MapID(value.kind == Kind::Null ? 0 : value.integer);
        *out = isNull(id) ? Cell{} : Cell{Kind::Integer, id.toLongLong(), 0, nullptr, 0};
        return true;
    }
    if (value.kind == Kind::Null) {
        *out = Cell{};
        return true;
    }
    // Only a hash goes on as it is; anything else is hashed the long way.
    if (plan.password && (value.kind != Kind::Text ||
                          !TY3_IsPasswordHash(QString::fromUtf8(value.data, value.size))))
        return false;
    switch (plan.column->type) {
    case schema::Type::Integer:
    case schema::Type::SmallInteger:
    case schema::Type::AutoNumber:
        if (value.kind != Kind::Integer)
            return false;
        *out = value;
        return true;
    case schema::Type::Boolean:
        if (value.kind != Kind::Integer)
            return false;
        *out = {Kind::Integer, value.integer != 0 ? 1 : 0, 0, nullptr, 0};
        return true;
    case schema::Type::DateTime:
        if (value.kind != Kind::Text || !canonicalLocalBytes(value.data, value.size, m_steadyDays))
            return false;
        *out = value;
        return true;
    case schema::Type::Text:
        if (value.kind != Kind::Text || utf16Length(value.data, value.size) > plan.column->width)
            return false;
        *out = value;
        return true;
    case schema::Type::Memo:
        if (value.kind != Kind::Text)
            return false;
        *out = value;
        return true;
    case schema::Type::Currency: {
        Money m;
        if (value.kind == Kind::Real)
            m = Money::fromDouble(value.real);
        else if (const auto whole =
                     value.kind == Kind::Integer ? Money::fromWhole(value.integer) : std::nullopt)
            m = *whole;
        else
            return false; // the general conversion says why
        if (m_targetDialect->engine() == Engine::Sqlite) {
            *out = {Kind::Real, 0, m.toDouble(), nullptr, 0};
        } else {
            // The exact decimal text the server's numeric takes.
            held.push_back(m.toString().toLatin1());
            *out = {Kind::Text, 0, 0, held.back().constData(), held.back().size()};
        }
        return true;
    }
    case schema::Type::Double:
        if (value.kind == Kind::Real)
            *out = value;
        else if (value.kind == Kind::Integer)
            *out = {Kind::Real, 0, double(value.integer), nullptr, 0};
        else
            return false;
        return true;
    case schema::Type::Blob:
        if (value.kind != Kind::Blob)
            return false;
        *out = value;
        return true;
    }
    return false;
}

std::vector<Transfer::ColumnPlan> Transfer::plan(const CopyList& list) const
{
    // Looked up once per table, not once per value.
    const schema::Table& table = declared(list.table);
    std::vector<ColumnPlan> out;
    for (const QString& name : list.columns) {
        const schema::Column* c = table.column(name);
        if (!c) {
            throw DatabaseError(QStringLiteral("The column \"%1\" is not part of the table \"%2\".")
                                    .arg(name, list.table));
        }
        out.push_back({c, list.isTranslated(name), isPasswordColumn(list.table, name)});
    }
    return out;
}

void Transfer::CopyTable(const CopyList& list)
{
    if (list.singleRow) {
        copyOptions(list);
        return;
    }
    if (list.skipExisting) {
        copyDistinct(list);
        return;
    }
    if (m_attached && m_attached->sameDefinition(list.table)) {
        copyTableInEngine(list);
        return;
    }
    startTable(list.table, RecordCount(list.table));
    const std::vector<ColumnPlan> columns = plan(list);
    std::unique_ptr<TableWriter> rows;
    try {
        rows = writer().table(declared(list.table), list.columns);
    } catch (const DatabaseError& e) {
        if (e.environmental())
            throw;
        throw cannotTakeRows(list.table, e);
    }
    const auto refused = [&](const RowRefused& e) {
        return TransferError(list.table, e.row(), e.sourceId(), e.message());
    };

    const int idColumn = list.columns.indexOf(QStringLiteral("ID"));
    auto cursor = reader().read(list.table, list.columns);
    // The values go on as the engine holds them wherever that gives the same; a row with a value
    // that needs more is converted whole the long way.
    qint64 row = 0;
    QVariantList values;
    values.reserve(list.columns.size());
    std::vector<Cell> cells(columns.size());
    std::vector<QByteArray> held; // texts made for cells
    while (cursor->next()) {
        ++row;
        const QVariant sourceId = idColumn >= 0 ? cursor->value(idColumn) : QVariant();
        values.clear();
        held.clear();
        bool asCells = true;
        try {
            for (size_t i = 0; i < columns.size() && asCells; ++i) {
                Cell c;
                asCells = cursor->cell(int(i), &c) && convertedCell(columns[i], c, &cells[i], held);
            }
            if (!asCells) {
                for (size_t i = 0; i < columns.size(); ++i)
                    values.append(converted(columns[i], cursor->value(int(i))));
            }
        } catch (const Error& e) {
            // A row held back and refused by the target comes first.
            try {
                rows->finish();
            } catch (const RowRefused& earlier) {
                throw refused(earlier);
            }
            throw TransferError(list.table, row, sourceId, e.message());
        }
        try {
            if (asCells)
                rows->addCells(cells, sourceId);
            else
                rows->add(values, sourceId);
        } catch (const RowRefused& e) {
            throw refused(e);
        }
        advance();
    }
    try {
        rows->finish();
    } catch (const RowRefused& e) {
        throw refused(e);
    }
}

namespace {

QString sourceTable(const QString& table)
{
    const Dialect& d = Dialect::forEngine(Engine::Sqlite);
    return d.quoteIdentifier(AttachedSource::kSchema) + QLatin1Char('.') + d.quoteIdentifier(table);
}

} // namespace

void Transfer::copyItemsInEngine()
{
    const qint64 items = RecordCount(kItems);
    startTable(kItems, items);
    sqlite3* db = m_attached->handle();
    m_map.clear();
    m_map.reserve(size_t(std::max<qint64>(items, 0)));
    {
        EngineStatement ids(
            db, QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(sourceTable(kItems)));
        while (ids.step())
            m_map.emplace_back(ids.integer(0), 0);
    }
    if (m_map.empty())
        return;
    const auto typeOf = [&](size_t at) {
        EngineStatement type(
            db, QStringLiteral("SELECT ItemType FROM %1 WHERE ID = ?1").arg(sourceTable(kItems)));
        type.bind(1, m_map[at].first);
        return type.step() ? type.text(0) : QString();
    };
    const auto refused = [&](size_t at, const QString& reason) {
        return TransferError(kItems, qint64(at) + 1, QVariant(qlonglong(m_map[at].first)),
                             itemsFailure(typeOf(at), reason));
    };

    // The IDs AUTOINCREMENT would give one by one, in the source's order: after the largest ever
    // given. The run's transaction holds the file's write lock, so nobody else takes them
    // meanwhile; the engine moves its counter past them as the rows go in.
    qint64 last = 0;
    {
        EngineStatement largest(
            db, QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM main.sqlite_sequence WHERE "
                               "name = 'Items'), 0), COALESCE((SELECT MAX(ID) FROM main.Items), "
                               "0))"));
        if (largest.step())
            last = largest.integer(0);
    }
    for (size_t i = 0; i < m_map.size(); ++i) {
        if (last + 1 + qint64(i) > std::numeric_limits<int>::max())
            throw refused(i, QStringLiteral("the record IDs are used up"));
        m_map[i].second = int(last + 1 + qint64(i));
    }

    std::optional<IndexesSetAside> indexes;
    if (m_attached->targetEmpty(kItems))
        indexes.emplace(*m_attached, kItems);
    std::optional<ChecksTrusted> checks;
    if (!m_attached->hasTriggers(kItems))
        checks.emplace(db);
    EngineStatement insert(db, QStringLiteral("INSERT INTO main.Items (ID, ItemType) SELECT "
                                              "ty3_transfer_id(ID), ItemType FROM %1 WHERE ID "
                                              "BETWEEN ?1 AND ?2 ORDER BY ID")
                                   .arg(sourceTable(kItems)));
    for (size_t from = 0; from < m_map.size(); from += kEngineChunk) {
        const size_t to = std::min(m_map.size(), from + kEngineChunk);
        insert.bind(1, m_map[from].first);
        insert.bind(2, m_map[to - 1].first);
        try {
            m_attached->run(insert);
        } catch (const DatabaseError& e) {
            // Undone whole; the rows one by one name the one refused.
            stopUnlessRowsAtFault(db, e);
            for (size_t k = from; k < to; ++k) {
                insert.bind(1, m_map[k].first);
                insert.bind(2, m_map[k].first);
                try {
                    m_attached->run(insert);
                } catch (const DatabaseError& one) {
                    stopUnlessRowsAtFault(db, one);
                    throw refused(k, one.message());
                }
            }
        }
        for (size_t k = from; k < to; ++k)
            advance();
    }
    checks.reset();
    if (indexes)
        indexes->restore();
}

void Transfer::copyTableInEngine(const CopyList& list)
{
    const qint64 rows = RecordCount(list.table);
    startTable(list.table, rows);
    if (rows <= 0)
        return;
    sqlite3* db = m_attached->handle();
    const Dialect& d = Dialect::forEngine(Engine::Sqlite);
    // Each value as the row path converts it: references through the map, amounts rounded as
    // the program stores them; the rest is the same in both files, declared alike.
    QStringList names;
    QStringList values;
    for (const ColumnPlan& c : plan(list)) {
        const QString name = d.quoteIdentifier(c.column->name);
        names.append(name);
        if (c.translated)
            values.append(QStringLiteral("ty3_transfer_id(%1)").arg(name));
        else if (c.password)
            values.append(QStringLiteral("ty3_transfer_password(%1)").arg(name));
        else if (c.column->type == schema::Type::Currency)
            values.append(QStringLiteral("ty3_transfer_money(%1)").arg(name));
        else
            values.append(name);
    }
    const bool hasId = list.columns.contains(QStringLiteral("ID"));

    std::optional<IndexesSetAside> indexes;
    if (m_attached->targetEmpty(list.table))
        indexes.emplace(*m_attached, list.table);
    std::optional<ChecksTrusted> checks;
    if (!m_attached->hasTriggers(list.table))
        checks.emplace(db);
    // In the source's order of rows, a block at a time: the window lives between blocks.
    std::unique_ptr<EngineStatement> insert;
    try {
        insert = std::make_unique<EngineStatement>(
            db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4 WHERE rowid BETWEEN ?1 "
                               "AND ?2 ORDER BY rowid")
                    .arg(d.quoteIdentifier(list.table), names.join(QStringLiteral(", ")),
                         values.join(QStringLiteral(", ")), sourceTable(list.table)));
    } catch (const DatabaseError& e) {
        if (e.environmental())
            throw;
        throw cannotTakeRows(list.table, e);
    }
    EngineStatement blockEnd(db, QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ?1 ORDER BY "
                                                "rowid LIMIT 1 OFFSET ?2")
                                     .arg(sourceTable(list.table)));
    qint64 first = std::numeric_limits<qint64>::min();
    qint64 done = 0;
    while (done < rows) {
        const qint64 block = std::min<qint64>(kEngineChunk, rows - done);
        qint64 last = std::numeric_limits<qint64>::max();
        if (done + block < rows) {
            blockEnd.bind(1, first);
            blockEnd.bind(2, block - 1);
            if (blockEnd.step())
                last = blockEnd.integer(0);
            blockEnd.reset();
        }
        insert->bind(1, first);
        insert->bind(2, last);
        try {
            m_attached->run(*insert);
        } catch (const DatabaseError& e) {
            // Undone whole; the rows one by one name the one refused.
            stopUnlessRowsAtFault(db, e);
            std::vector<qint64> ids;
            {
                EngineStatement inBlock(db, QStringLiteral("SELECT rowid FROM %1 WHERE rowid "
                                                           "BETWEEN ?1 AND ?2 ORDER BY rowid")
                                                .arg(sourceTable(list.table)));
                inBlock.bind(1, first);
                inBlock.bind(2, last);
                while (inBlock.step())
                    ids.push_back(inBlock.integer(0));
            }
            for (size_t k = 0; k < ids.size(); ++k) {
                insert->bind(1, ids[k]);
                insert->bind(2, ids[k]);
                try {
                    m_attached->run(*insert);
                } catch (const DatabaseError& one) {
                    stopUnlessRowsAtFault(db, one);
                    // The row's own ID is its place in the table where it has one.
                    throw TransferError(list.table, done + qint64(k) + 1,
                                        hasId ? QVariant(qlonglong(ids[k])) : QVariant(),
                                        one.message());
                }
            }
        }
        for (qint64 k = 0; k < block; ++k)
            advance();
        done += block;
        if (last == std::numeric_limits<qint64>::max())
            break;
        first = last + 1;
    }
    insert.reset();
    checks.reset();
    if (indexes)
        indexes->restore();
}

// Generic field and link definitions, row by row: each row must see the ones added before it.
void Transfer::copyDistinct(const CopyList& list)
{
    startTable(list.table, RecordCount(list.table));
    const schema::Table& table = declared(list.table);
    const Dialect& d = Dialect::forDatabase(m_target);

    // Members, so that they are released after a failed run has been rolled back (a server will not
    // free a statement inside an aborted transaction).
    QSqlQuery& insert = m_insert;
    QSqlQuery& existing = m_existing;
    insert = QSqlQuery(m_target);
    existing = QSqlQuery(m_target);
    if (!insert.prepare(schema::insertStatement(d.engine(), table, list.columns))) {
        const DatabaseError e = sql::error(insert.lastError());
        if (e.environmental())
            throw e;
        throw cannotTakeRows(list.table, e);
    }
    QStringList where;
    for (const QString& c : list.columns)
        where.append(d.quoteIdentifier(c) + QStringLiteral(" IS NOT DISTINCT FROM ?"));
    existing.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                         .arg(d.quoteIdentifier(list.table), where.join(QStringLiteral(" AND "))));

    const std::vector<ColumnPlan> columns = plan(list);
    auto cursor = reader().read(list.table, list.columns);
    qint64 row = 0;
    while (cursor->next()) {
        ++row;
        QVariantList values;
        values.reserve(list.columns.size());
        try {
            for (size_t i = 0; i < columns.size(); ++i)
                values.append(converted(columns[i], cursor->value(int(i))));
        } catch (const Error& e) {
            throw TransferError(list.table, row, QVariant(), e.message());
        }
        for (int i = 0; i < values.size(); ++i)
            existing.bindValue(i, values.at(i));
        if (!existing.exec() || !existing.next())
            throwRefused(list.table, row, sql::error(existing.lastError()));
        const bool skip = existing.value(0).toLongLong() > 0;
        existing.finish();
        if (!skip) {
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values.at(i));
            if (!insert.exec())
                throwRefused(list.table, row, sql::error(insert.lastError()));
            insert.finish();
        }
        advance();
    }
}

void Transfer::copyOptions(const CopyList& list)
{
    const qint64 rows = RecordCount(list.table);
    startTable(list.table, std::min<qint64>(rows, 1));
    // Only the first row counts: the table holds the settings of the one database.
    auto cursor = reader().read(list.table, list.columns, {}, 1);
    if (!cursor->next())
        return;
    const std::vector<ColumnPlan> columns = plan(list);
    QVariantList values;
    try {
        for (size_t i = 0; i < columns.size(); ++i)
            values.append(converted(columns[i], cursor->value(int(i))));
    } catch (const Error& e) {
        throw TransferError(list.table, 1, QVariant(), e.message());
    }

    const Dialect& d = Dialect::forDatabase(m_target);
    const QString table = d.quoteIdentifier(list.table);
    const bool hasRow =
        sql::scalar(m_target, QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong() > 0;
    QString text;
    if (hasRow) {
        QStringList set;
        for (const QString& c : list.columns)
            set.append(d.quoteIdentifier(c) + QStringLiteral(" = ?"));
        const QString firstRow =
            d.engine() == Engine::Postgres
                ? QStringLiteral("ctid = (SELECT ctid FROM %1 LIMIT 1)").arg(table)
                : QStringLiteral("rowid = (SELECT MIN(rowid) FROM %1)").arg(table);
        text = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(table, set.join(QStringLiteral(", ")), firstRow);
    } else {
        text = schema::insertStatement(d.engine(), declared(list.table), list.columns);
    }
    try {
        sql::exec(m_target, text, values);
    } catch (const DatabaseError& e) {
        throwRefused(list.table, 1, e);
    }
    advance();
}

void Transfer::releaseStatements()
{
    m_writer.reset();
    m_newId = QSqlQuery();
    m_newIdPrepared = false;
    m_insert = QSqlQuery();
    m_existing = QSqlQuery();
}

void Transfer::run(Method method)
{
    if (sameDatabase(m_source, m_target)) {
        throw Error(QStringLiteral("The source database is the target database itself. Choose "
                                   "another database to import from."));
    }
    // Neither is read nor written unless it is a Tessaly database.
    TY3_CheckTessalyDatabase(m_source);
    TY3_CheckTessalyDatabase(m_target);
    m_map.clear();
    m_table.clear();
    m_tableDone = 0;
    m_totalDone = 0;
    struct Cleanup {
        Transfer* self;
        ~Cleanup()
        {
            self->releaseStatements();
            self->m_passwords.clear();
            // After the run's transaction has ended: the attachment goes with its settings.
            self->m_attachedReader.reset();
            self->m_attached.reset();
            try {
                self->m_reader.end();
            } catch (const Error&) {
                // Only read: the snapshot ends with the connection anyway.
            }
        }
    } cleanup{this};
    // Between two SQLite files the source is attached to the target's connection, and the rows
    // go from file to file inside the engine; otherwise it is read through its own connection.
    if (m_targetDialect->engine() == Engine::Sqlite &&
        Dialect::forDatabase(m_source).engine() == Engine::Sqlite) {
        m_attached = AttachedSource::attach(m_target, sqliteFile(m_source), &m_map, &m_passwords);
        if (m_attached) {
            m_attachedReader = std::make_unique<SqlSourceReader>(m_target, AttachedSource::kSchema);
            m_attached->setPoll([this] {
                if (m_observer.waiting)
                    m_observer.waiting();
                return m_observer.cancelRequested && m_observer.cancelRequested();
            });
        }
    }
    if (!m_attached)
        m_reader.begin();

    try {
        // Through the attachment, the counts and the rows are read in the run's one transaction.
        std::optional<Transaction> work;
        if (m_attached)
            work.emplace(m_target);
        if (m_observer.status)
            m_observer.status(QStringLiteral("Calculating totals"));
        const QStringList clear = ClearPasswords();
        const qint64 total = TotalRecordCount() + clear.size();
        if (m_observer.totals)
            m_observer.totals(total);
        // Before anything is written, and on a server before the target's transaction begins.
        hashPasswords(clear);

        if (!work)
            work.emplace(m_target);
        if (method == Method::Replace)
            EmptyTarget();
        if (m_observer.status)
            m_observer.status(QStringLiteral("Importing data"));
        CopyItems();
        for (const CopyList& list : copyLists())
            CopyTable(list);
        releaseStatements();
        work->commit();
    } catch (const CommitUnknown& e) {
        settleCommit(e);
    } catch (const UserCancelled&) {
        throw;
    } catch (const TransferError&) {
        throw;
    } catch (const DatabaseError& e) {
        // A full disk, a lost connection...: said as what it is, not as a fault of some row.
        if (e.environmental()) {
            const QString where =
                m_table.isEmpty()
                    ? QStringLiteral("The import stopped.")
                    : QStringLiteral("The import stopped while copying the table \"%1\".")
                          .arg(m_table);
            throw DatabaseError(where + QStringLiteral("\n\n") + e.message() + kUnchanged, e);
        }
        throw DatabaseError(e.message() + kUnchanged, e);
    } catch (const Error& e) {
        throw DatabaseError(e.message() + kUnchanged);
    }
}

void Transfer::settleCommit(const CommitUnknown& cut)
{
    // Only the server can tell whether it kept the import: never said to be undone unasked, as
    // importing again into a target that kept it would copy every record twice.
    CommitOutcome outcome = CommitOutcome::Unknown;
    try {
        reopenConnection(m_target.connectionName());
        outcome = commitOutcome(m_target, cut.ticket());
    } catch (const Error&) {
        // The server cannot be asked: the outcome stays unknown.
    }
    const QString lost = QStringLiteral("The connection to the target database was lost while "
                                        "the import was being committed.");
    switch (outcome) {
    case CommitOutcome::Kept:
        for (const auto& after : cut.ticket().afterCommit)
            after();
        return;
    case CommitOutcome::Undone:
        throw DatabaseError(lost +
                                QStringLiteral(" The server has since confirmed that it kept "
                                               "nothing of it.") +
                                kUnchanged,
                            cut);
    case CommitOutcome::StillRunning:
    case CommitOutcome::Unknown:
        break;
    }
    throw CommitUnknown(cut.ticket(),
                        DatabaseError(lost + QStringLiteral(" Whether the server kept it is not "
                                                            "known: look at the target database "
                                                            "before importing into it again, as "
                                                            "every record could be copied twice."),
                                      cut));
}

} // namespace ty3::transfer
