/*
 * A DataSet runs one SQL statement with :name parameters, keeps the result rows in a RowStore, and
 * holds a cursor and a state (Inactive, Browse, Edit, Insert) over them. doOpen fetches through
 * fetchStatement, which tries EngineReader and falls back to the Qt driver, and then lays the rows
 * out in applyResult; column types come from DataSetSupport's table descriptions, declared types
 * and the driver. An edit lives in the row store, with m_original and m_changed beside it, until
 * post() writes it to the base table through writeInsert or writeUpdate, each in a write
 * transaction; remove() goes through writeDelete. Lookup and calculated fields follow the result's
 * columns, a master source drives re-reads through the parameters, and view signals held back
 * while controls are disabled come out later as one reset.
 */
#include "platform/data/DataSet.h"

#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/DataSource.h"
#include "platform/data/EngineReader.h"
#include "platform/data/ServerWait.h"
#include "platform/data/Sql.h"
#include "platform/data/StatementWatch.h"

#include <QDateTime>
#include <QMetaType>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>

#include <algorithm>

namespace ty3 {

namespace {

// kMsgChanged is thrown when a changed column holds something else in the table than was read,
// kMsgRemoved when the row (or its master row) is gone or newly marked deleted, kMsgAmbiguous when
// the row's WHERE matches more than one row.
const QString kMsgChanged = QStringLiteral(
    "Another user changed this record after it was read, so your changes were not saved. To see "
    "the other user's changes, discard yours and open the record again.");
const QString kMsgRemoved = QStringLiteral(
    "Another user deleted this record after it was read, so your changes were not saved.");
const QString kMsgAmbiguous = QStringLiteral(
    "The record could not be saved: several rows of the table hold the same values.");

// Lets a QVariant holding Money convert to QString and double through Qt's converters. The
// function-local static runs the lambda once per copy of this code, and the has-registered checks
// stop a second copy from registering the same pair again. Called from every constructor.
void registerConverters()
{
    // A report plug-in carries a copy of this code: the first copy in the process registers.
    static const bool done = [] {
        if (!QMetaType::hasRegisteredConverterFunction<Money, QString>())
            QMetaType::registerConverter<Money, QString>(&Money::toString);
        if (!QMetaType::hasRegisteredConverterFunction<Money, double>())
            QMetaType::registerConverter<Money, double>(&Money::toDouble);
        return true;
    }();
    Q_UNUSED(done);
}

// Letters and digits of any script, as QChar classifies them, and '_': the characters read as part
// of a parameter, keyword or table name here.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

/// The text with every ":name" outside quotes and comments replaced by '?' (and by $1, $2 ... in
/// `numbered`), and the names in order. "::" (a cast) is left alone.
struct ParsedSql {
    QString text;
    QString numbered;
    QStringList params;
};

// Example: "a = :id AND b::text = :Id" gives text "a = ? AND b::text = ?", numbered "a = $1 AND
// b::text = $2" and params ["id", "Id"]; a name used twice is listed twice, one bind each. Quoted
// stretches found by sql::skipQuoted are copied untouched.
ParsedSql parseParams(const QString& sql)
{
    ParsedSql out;
    QList<qsizetype> marks; // where the '?' put in for parameters are
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (const qsizetype skipped = sql::skipQuoted(sql, i); skipped > i) {
            out.text += QStringView(sql).mid(i, skipped - i);
            i = skipped;
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                out.text += QStringLiteral("::");
                i += 2;
            } else if (i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_')) &&
                       (i == 0 || !isIdentChar(sql[i - 1]))) {
                qsizetype j = i + 1;
                while (j < n && isIdentChar(sql[j]))
                    ++j;
                out.params.append(sql.mid(i + 1, j - i - 1));
                out.text += QLatin1Char('?');
                // The position of the '?' just written, so that the second pass numbers only these
                // and leaves a '?' written inside a literal alone.
                marks.append(out.text.size() - 1);
                i = j;
            } else {
                out.text += c;
                ++i;
            }
        } else {
            out.text += c;
            ++i;
        }
    }
    // The reserve is an estimate: each "$N" takes more room than the '?' it replaces once N has
    // several digits, and the string grows as needed.
    out.numbered.reserve(out.text.size() + marks.size() * 2);
    qsizetype from = 0;
    for (qsizetype k = 0; k < marks.size(); ++k) {
        out.numbered += QStringView(out.text).mid(from, marks[k] - from);
        out.numbered += QLatin1Char('$') + QString::number(k + 1);
        from = marks[k] + 1;
    }
    out.numbered += QStringView(out.text).mid(from);
    return out;
}

/// The text with literals and comments blanked and brackets kept, for finding keywords.
QString blankLiterals(const QString& sql)
{
    // Only single-quoted strings and "--" comments are blanked; the quotes themselves stay, so do
    // double-quoted names. A quote with no closing one blanks to the end. A doubled quote inside a
    // literal ends one stretch and opens the next, which blanks the same characters.
    QString out = sql;
    const qsizetype n = out.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = out[i];
        if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && out[j] != c)
                out[j++] = QLatin1Char(' ');
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && out[i + 1] == QLatin1Char('-')) {
            while (i < n && out[i] != QLatin1Char('\n'))
                out[i++] = QLatin1Char(' ');
        } else {
            ++i;
        }
    }
    return out;
}

struct TableRefs {
    QString base;       // the one table of a plain select, empty otherwise
    QStringList tables; // every table named after FROM or JOIN, the first FROM's first
};

// Skips spaces, takes one optional opening '"' or '[', reads letters, digits and '_' only, then
// consumes the matching closing mark if it comes next. Empty when no such character follows, as
// before "(SELECT"; `i` is left after what was read.
QString readName(const QString& s, qsizetype& i)
{
    const qsizetype n = s.size();
    while (i < n && s[i].isSpace())
        ++i;
    QChar close;
    if (i < n && (s[i] == QLatin1Char('"') || s[i] == QLatin1Char('['))) {
        close = s[i] == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
        ++i;
    }
    const qsizetype start = i;
    while (i < n && isIdentChar(s[i]))
        ++i;
    QString name = s.mid(start, i - start);
    if (!close.isNull() && i < n && s[i] == close)
        ++i;
    return name;
}

// Depth counts parentheses so that only a top-level FROM can give the base. A select stops being
// plain with a top-level UNION, JOIN, INTERSECT or EXCEPT, a parenthesised join, a comma after the
// first FROM's table or its alias, or a second top-level FROM. "SELECT * FROM t WHERE id IN
// (SELECT id FROM u)" gives base "t" and tables [t, u]; "SELECT * FROM a JOIN b ON ..." gives no
// base and tables [a, b].
TableRefs tableRefs(const QString& sql)
{
    TableRefs out;
    const QString s = blankLiterals(sql);
    const qsizetype n = s.size();
    int depth = 0;
    int topFroms = 0;
    bool plain = true;
    QString firstTop;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            ++i;
            continue;
        }
        // A word starts only at a letter not preceded by a letter, digit or '_', so "x_from" holds
        // no FROM.
        if (!c.isLetter() || (i > 0 && isIdentChar(s[i - 1]))) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && isIdentChar(s[j]))
            ++j;
        const QString word = s.mid(i, j - i).toUpper();
        i = j;
        if (word == QLatin1String("UNION") || word == QLatin1String("JOIN") ||
            word == QLatin1String("INTERSECT") || word == QLatin1String("EXCEPT")) {
            if (depth == 0)
                plain = false;
        }
        if (word == QLatin1String("FROM") || word == QLatin1String("JOIN")) {
            const int fromDepth = depth;
            // Joins written in parentheses, "FROM (a LEFT JOIN b ON ...)": the first table is
            // inside them (a sub-select is not a table).
            qsizetype k = i;
            int opened = 0;
            while (k < n && (s[k].isSpace() || s[k] == QLatin1Char('('))) {
                opened += s[k] == QLatin1Char('(') ? 1 : 0;
                ++k;
            }
            if (opened > 0) {
                qsizetype e = k;
                while (e < n && isIdentChar(s[e]))
                    ++e;
                // Parentheses not opening a sub-select are a join group: depth takes them over so
                // that their closing ')' balances, and reading goes on at the first table inside
                // them. Before a sub-select `i` is not moved, readName finds nothing, and the '('
                // is counted on the next pass.
                if (s.mid(k, e - k).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0) {
                    depth += opened;
                    i = k;
                    if (fromDepth == 0)
                        plain = false;
                }
            }
            const QString name = readName(s, i);
            if (name.isEmpty())
                continue;
            if (!out.tables.contains(name, Qt::CaseInsensitive))
                out.tables.append(name);
            // Only a top-level FROM counts toward the base; a comma right after its name, or after
            // one alias word, means a second table.
            if (fromDepth == 0 && word == QLatin1String("FROM")) {
                if (++topFroms == 1)
                    firstTop = name;
                qsizetype k = i;
                while (k < n && s[k].isSpace())
                    ++k;
                if (k < n && s[k] == QLatin1Char(','))
                    plain = false;
                // "FROM t alias, u" also names a second table
                while (k < n && isIdentChar(s[k]))
                    ++k;
                while (k < n && s[k].isSpace())
                    ++k;
                if (k < n && s[k] == QLatin1Char(','))
                    plain = false;
            }
        }
    }
    // The first top-level table goes to the front, so fetchStatement looks up a column there
    // before any joined table.
    if (!firstTop.isEmpty()) {
        out.tables.removeAll(firstTop);
        out.tables.prepend(firstTop);
    }
    if (plain && topFroms == 1)
        out.base = firstTop;
    return out;
}

// Any type not listed, an invalid QMetaType included, is Unknown.
FieldType typeFromMeta(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Double;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return FieldType::DateTime;
    case QMetaType::QString:
        return FieldType::Text;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::Unknown;
    }
}

// Money values have a type of their own; a QDate value is given Unknown here, although
// typeFromMeta would call it DateTime. The result picks how toDb converts a parameter value.
FieldType typeOfValue(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return FieldType::Money;
    if (v.metaType() == QMetaType::fromType<QDate>())
        return FieldType::Unknown;
    return typeFromMeta(v.metaType());
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

/// Two stored values of one field hold the same thing (Null only equals Null).
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two Nulls are equal and Null equals nothing else; two strings compare as text, any other
    // pair by QVariant's own operator==.
    const bool an = isNullValue(a);
    const bool bn = isNullValue(b);
    if (an || bn)
        return an && bn;
    if (a.metaType() == QMetaType::fromType<QString>() &&
        b.metaType() == QMetaType::fromType<QString>())
        return a.toString() == b.toString();
    return a == b;
}

/// A whole-number key, so that 7, 7LL and 7.0 find the same lookup row; false for other keys.
bool numericKey(const QVariant& v, qint64* out)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        *out = v.toLongLong();
        return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // 7.0 is taken as 7, while 7.5 or NaN returns false and the key is then matched as text.
        if (d != double(qint64(d)))
            return false;
        *out = qint64(d);
        return true;
    }
    default:
        return false;
    }
}

// Forward-only with high-precision numerics, so numeric columns arrive as strings that
// Money::fromVariant parses. On failure the error is taken from lastError() before finish()
// releases the statement, then thrown.
QSqlQuery runQuery(const QSqlDatabase& db, const QString& text, const QVariantList& binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = false;
    ServerWait::run(db, [&] {
        ok = q.prepare(text);
        if (ok) {
            for (const QVariant& v : binds)
                q.addBindValue(v);
            ok = q.exec();
        }
    });
    if (!ok) {
        DatabaseError failure = sql::error(q.lastError());
        q.finish();
        throw failure;
    }
    return q;
}

/// Runs `f`, then restores `var` to its old value whatever happens.
template <typename T> class Restore {
public:
    // The old value is saved before the new one is set; the destructor puts it back, so nested
    // Restores of one variable unwind in reverse order.
    Restore(T& var, T value) : m_var(var), m_old(var) { m_var = value; }
    ~Restore() { m_var = m_old; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& m_var;
    T m_old;
};

} // namespace

// ---------------------------------------------------------------------------------------------

DataSet::DataSet(QObject* parent) : QObject(parent)
{
    // Every construction registers the Money converters once per copy of the code.
    registerConverters();
}

DataSet::DataSet(const QString& objectName, QObject* parent) : DataSet(parent)
{
    setObjectName(objectName);
}

DataSet::~DataSet()
{
    // The master and lookup connections run lambdas that use this object's members; they are cut
    // here, before those members are destroyed.
    for (const auto& c : std::as_const(m_masterConnections))
        disconnect(c);
    for (const auto& c : std::as_const(m_lookupConnections))
        disconnect(c);
}

QString DataSet::displayName() const
{
    // The prefix of the error messages this class throws.
    return objectName().isEmpty() ? QStringLiteral("Data set") : objectName();
}

void DataSet::setDatabase(const QSqlDatabase& db)
{
    // Closes first, so rows never come from another connection than the one named. Only the name
    // is kept; database() looks the connection up on each call without opening it.
    close();
    m_connectionName = db.connectionName();
    m_connectionSet = true;
}

QSqlDatabase DataSet::database() const
{
    if (m_connectionSet)
        return QSqlDatabase::database(m_connectionName, false);
    // With no connection set, DataSetSupport's default database.
    return DataSetSupport::instance().defaultDatabase();
}

void DataSet::setSql(const QString& sql)
{
    // Closing first keeps rows from an old statement off screen; rebuildParams keeps the values of
    // names the new statement still uses.
    close();
    m_sql = sql;
    rebuildParams();
}

void DataSet::setUpdateTable(const QString& table)
{
    m_updateTable = table;
    m_updateTableSet = true;
}

QString DataSet::updateTable() const
{
    // The base table of the last fetch when it had one, else the table set explicitly, else the
    // plain base tableRefs finds in the statement.
    if (m_base.isValid())
        return m_base.name;
    if (m_updateTableSet)
        return m_updateTable;
    return tableRefs(m_sql).base;
}

bool DataSet::isReadOnly() const
{
    // canWrite needs a base table from the last fetch, so a statement with joins, unions or
    // several tables stays read-only unless an update table was set before it was fetched.
    return m_readOnly || m_guarded || !canWrite();
}

void DataSet::setGuarded(bool guarded)
{
    // Closed, so the next open reads through EngineReader::readGuarded, which also leaves the data
    // set without a base table.
    close();
    m_guarded = guarded;
}

void DataSet::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

QString DataSet::keyField() const
{
    // The base table's key column when the result holds it, else a field called ID in any case,
    // else empty; bookmarks and pending edits find their row by it.
    if (!m_base.keyColumn.isEmpty()) {
        const int i = fieldIndex(m_base.keyColumn);
        if (i >= 0)
            return m_fields[std::size_t(i)].name;
    }
    const int id = fieldIndex(QStringLiteral("ID"));
    return id >= 0 ? m_fields[std::size_t(id)].name : QString();
}

// --- Parameters ---------------------------------------------------------------------------------

void DataSet::rebuildParams()
{
    // The old list is moved aside so values survive a new statement. Names compare
    // case-insensitively and the first spelling is kept: ":Id ... :ID" gives one parameter "Id".
    // SQLTRUE and SQLFALSE are never listed as parameters.
    std::vector<Param> old = std::move(m_params);
    m_params.clear();
    const ParsedSql parsed = parseParams(m_sql);
    for (const QString& name : parsed.params) {
        if (name.compare(QLatin1String("SQLTRUE"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("SQLFALSE"), Qt::CaseInsensitive) == 0)
            continue;
        const bool known = std::any_of(m_params.begin(), m_params.end(), [&](const Param& p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (known)
            continue;
        Param p{name, QVariant()};
        for (const Param& o : old) {
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                p.value = o.value;
        }
        m_params.push_back(p);
    }
}

QStringList DataSet::paramNames() const
{
    QStringList out;
    for (const Param& p : m_params)
        out.append(p.name);
    return out;
}

void DataSet::setParam(const QString& name, const QVariant& value)
{
    for (Param& p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    }
    // Only names that appear in the statement can be set; param() instead returns an invalid
    // QVariant for an unknown name.
    throw DatabaseError(QStringLiteral("%1: Parameter '%2' not found").arg(displayName(), name));
}

QVariant DataSet::param(const QString& name) const
{
    for (const Param& p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    }
    return {};
}

// --- Field declarations -------------------------------------------------------------------------

void DataSet::setFieldType(const QString& field, FieldType type)
{
    // Keyed in lower case; setUp lets this type win over a table's or the driver's, and a declared
    // type also lets a column the engine reader cannot type be read.
    m_declaredTypes.insert(field.toLower(), type);
}

void DataSet::addLookupField(const QString& name, const QString& keyField, DataSet* lookup,
                             const QString& lookupKeyField, const QString& resultField)
{
    // Fields are laid out by applyResult at the next open, so extra fields can only be declared
    // while closed.
    if (isOpen())
        throw DatabaseError(
            QStringLiteral("%1: fields cannot be added while it is open").arg(displayName()));
    Field f;
    f.name = name;
    f.kind = FieldKind::Lookup;
    f.keyField = keyField;
    f.lookupDataSet = lookup;
    f.lookupKeyField = lookupKeyField;
    f.lookupResultField = resultField;
    m_extraFields.push_back(f);
    if (!lookup)
        return;
    // Any change in the lookup list drops this field's cached map and, when rows are shown, tells
    // views that every row changed (-1). The field is found by name on each call, as its index is
    // fixed only at open.
    auto drop = [this, name] {
        const int fi = fieldIndex(name);
        // The cache is sized at applyResult; before the first open there is nothing to drop.
        if (fi >= 0 && std::size_t(fi) < m_lookupCache.size())
            m_lookupCache[std::size_t(fi)] = LookupMap();
        if (isOpen() && m_rowCount > 0)
            emitRowChanged(-1);
    };
    // Adapts the row signals, which pass a row number, to drop.
    auto dropRow = [drop](int) { drop(); };
    m_lookupConnections << connect(lookup, &DataSet::reset, this, drop)
                        << connect(lookup, &DataSet::closed, this, drop)
                        << connect(lookup, &DataSet::opened, this, drop)
                        << connect(lookup, &DataSet::rowChanged, this, dropRow)
                        << connect(lookup, &DataSet::rowInserted, this, dropRow)
                        << connect(lookup, &DataSet::rowRemoved, this, dropRow)
                        << connect(lookup, &DataSet::posted, this, drop);
}

void DataSet::addCalculatedField(const QString& name, FieldType type)
{
    if (isOpen())
        throw DatabaseError(
            QStringLiteral("%1: fields cannot be added while it is open").arg(displayName()));
    Field f;
    f.name = name;
    f.type = type;
    f.kind = FieldKind::Calculated;
    // A calculated field gets a stored column of its own at open; its value is Null until
    // onCalcFields sets it through setValue.
    m_extraFields.push_back(f);
}

int DataSet::fieldIndex(const QString& name) const
{
    // Linear and case-insensitive; the first field with the name wins.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const Field& f : m_fields)
        out.append(f.name);
    return out;
}

std::vector<const DataSet::Field*> DataSet::storedFields() const
{
    // One entry per stored column in column order: data and calculated fields, never lookup
    // fields. append() builds its empty row from these types.
    std::vector<const Field*> out(std::size_t(m_stride), nullptr);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_storeIndex[i] >= 0)
            out[std::size_t(m_storeIndex[i])] = &m_fields[i];
    }
    return out;
}

int DataSet::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(displayName(), name));
    return i;
}

// --- Fetching -----------------------------------------------------------------------------------

DataSet::Result DataSet::fetch()
{
    return fetchStatement(m_sql);
}

DataSet::Result DataSet::fetchStatement(const QString& statement)
{
    // Every check and failure here comes before the data set's rows are touched, so a throw leaves
    // them as they were.
    const QSqlDatabase db = database();
    if (!db.isOpen())
        throw sql::notOpen(db);
    if (statement.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("%1: no SQL statement").arg(displayName()));
    const DataSetSupport& sup = DataSetSupport::instance();
    const StatementWatch watch(db);
    // Placeholders are applied before parameters are parsed. Each bind takes the value's own type
    // for toDb; a name used twice is bound twice, and a name never set binds an invalid QVariant.
    const QString text = sup.applyPlaceholders(db, statement);
    const ParsedSql parsed = parseParams(text);
    QVariantList binds;
    for (const QString& name : parsed.params) {
        const QVariant v = param(name);
        binds.append(sup.toDb(db, typeOfValue(v), v));
    }

    const TableRefs refs = tableRefs(text);
    QList<TableInfo> infos;
    for (const QString& t : refs.tables) {
        TableInfo info = sup.table(t);
        if (info.isValid())
            infos.append(info);
    }
    // An explicit update table wins over the plain base tableRefs finds.
    const QString baseName = m_updateTableSet ? m_updateTable : refs.base;
    const TableInfo base = baseName.isEmpty() ? TableInfo() : sup.table(baseName);

    Result r;
    // The fields of the result's columns, typed from the declared tables, then from what the
    // data set was told, then from the driver; false (engine reading only) when a column's type
    // is known to nobody but the driver.
    bool fromDriver = false;
    // For each column the first table description holding it gives name spelling, type, width,
    // required, caption and range. It returns false when no table knows the column, the driver
    // gave no valid type and none was declared, so the engine reader can turn the statement down.
    // A base column is writable unless it is an auto-number key.
    const auto setUp = [&](const std::vector<EngineReader::Column>& columns) {
        r.fields.clear();
        r.fields.reserve(columns.size());
        for (const EngineReader::Column& column : columns) {
            Field f;
            f.name = column.name;
            const ColumnInfo* info = nullptr;
            for (const TableInfo& t : std::as_const(infos)) {
                if ((info = t.column(f.name)))
                    break;
            }
            const auto declared = m_declaredTypes.constFind(f.name.toLower());
            if (info) {
                f.name = info->name;
                f.type = info->type;
                f.width = info->width;
                f.required = info->required;
                f.caption = info->caption;
                f.range = info->range;
            } else if (column.driverType.isValid() || fromDriver) {
                f.type = typeFromMeta(column.driverType);
            } else if (declared == m_declaredTypes.cend()) {
                return false;
            }
            if (declared != m_declaredTypes.cend())
                f.type = *declared;
            if (base.isValid() && base.baseColumns.contains(f.name, Qt::CaseInsensitive)) {
                const bool autoKey = base.key == TableInfo::Key::AutoNumber &&
                                     base.keyColumn.compare(f.name, Qt::CaseInsensitive) == 0;
                f.writable = !autoKey;
            }
            r.fields.push_back(f);
        }
        std::vector<FieldType> types;
        for (const Field& f : r.fields)
            types.push_back(f.type);
        // The calculated fields' columns come with the rows (Null until calculated), so that
        // none has to be added to every row afterwards.
        for (const Field& f : m_extraFields) {
            if (f.kind == FieldKind::Calculated)
                types.push_back(f.type);
        }
        // Data columns first, then one column per calculated field; lookup fields hold nothing.
        r.rows = RowStore(types);
        // Read again, a list mostly comes out as it was: the blocks that do are not kept twice.
        r.rows.reuseBlocksOf(&m_rows);
        return true;
    };

    // readGuarded gets the parsed text with '?' and '$N' marks only when there are parameters, so
    // a ':' inside a literal of a statement without any is never rewritten; m_base is cleared, so
    // a guarded set can never write.
    if (m_guarded) {
        // Typed by someone: straight from the engine, under its rules, or not at all.
        EngineReader::readGuarded(
            db, parsed.params.isEmpty() ? text : parsed.text,
            parsed.params.isEmpty() ? text : parsed.numbered, binds,
            [&](const std::vector<EngineReader::Column>& columns) {
                fromDriver = true;
                return setUp(columns);
            },
            r.rows, sup);
        m_base = TableInfo();
        return r;
    }

    // Straight from the engine where it can be read so; through the driver otherwise.
    if (EngineReader::read(db, parsed.params.isEmpty() ? text : parsed.text,
                           parsed.params.isEmpty() ? text : parsed.numbered, binds, setUp, r.rows,
                           sup)) {
        r.rows.reuseBlocksOf(nullptr);
        m_base = base;
        return r;
    }
    // Read again through the driver, unless the wait for the server was cut short: that would
    // only wait once more.
    if (!db.isOpen())
        throw sql::notOpen(db);
    if (watch.fired() || ServerWait::cancelledByUser()) {
        // Reported as PostgreSQL reports a cancelled statement (SQLSTATE 57014).
        throw sql::postgresError(QStringLiteral("57014"),
                                 QStringLiteral("canceling statement due to user request"));
    }

    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = false;
    ServerWait::run(db, [&] {
        if (parsed.params.isEmpty()) {
            // As it stands, so that a ':' inside a literal is never taken for a parameter.
            ok = q.exec(text);
        } else {
            ok = q.prepare(parsed.text);
            if (ok) {
                for (const QVariant& v : std::as_const(binds))
                    q.addBindValue(v);
                ok = q.exec();
            }
        }
    });
    if (!ok) {
        DatabaseError failure = sql::error(q.lastError());
        q.finish();
        throw failure;
    }
    // The base table is taken only once the statement has run.
    m_base = base;
    fromDriver = true;
    const QSqlRecord rec = q.record();
    const int cols = rec.count();
    std::vector<EngineReader::Column> columns(static_cast<std::size_t>(cols));
    for (int i = 0; i < cols; ++i)
        columns[std::size_t(i)] = {rec.fieldName(i), rec.field(i).metaType()};
    // With fromDriver set, setUp cannot return false, so its result is not needed.
    setUp(columns);
    while (q.next()) {
        for (int i = 0; i < cols; ++i)
            r.rows.appendRaw(i, q.value(i), sup);
        r.rows.endRow();
    }
    // A failure while stepping through rows raises here instead of passing for the end of the
    // result.
    sql::throwIfReadFailed(q);
    q.finish();
    r.rows.reuseBlocksOf(nullptr);
    return r;
}

void DataSet::applyResult(Result result)
{
    // Layout: each result column keeps its index as stored column; then the extra fields in the
    // order declared, a calculated one taking the next stored column and a lookup one -1. Three
    // result columns plus [lookup L, calculated C] give m_storeIndex [0, 1, 2, -1, 3] and a stride
    // of 4.
    const std::size_t dataCount = result.fields.size();
    m_fields = std::move(result.fields);
    m_storeIndex.assign(dataCount, 0);
    for (std::size_t i = 0; i < dataCount; ++i)
        m_storeIndex[i] = int(i);
    int stored = int(dataCount);
    // A copy, so the type and writable flag set here never change the declarations.
    for (Field f : m_extraFields) {
        if (f.kind == FieldKind::Lookup) {
            if (const DataSet* src = f.lookupDataSet.data()) {
                // A list never opened yet (opened on use) tells the type it was declared with.
                const int ri = src->fieldIndex(f.lookupResultField);
                const auto declared = src->m_declaredTypes.constFind(f.lookupResultField.toLower());
                if (ri >= 0)
                    f.type = src->field(ri).type;
                else if (declared != src->m_declaredTypes.cend())
                    f.type = *declared;
            }
            m_storeIndex.push_back(-1);
        } else {
            m_storeIndex.push_back(stored++);
        }
        f.writable = false;
        m_fields.push_back(f);
    }
    m_stride = stored;
    // Adds any calculated column the row store does not hold yet.
    for (std::size_t i = dataCount; i < m_fields.size(); ++i) {
        if (m_storeIndex[i] >= result.rows.columnCount())
            result.rows.addColumn(m_fields[i].type);
    }
    m_rows = std::move(result.rows);
    m_rowCount = m_rows.rowCount();
    // Bumped whenever the rows are replaced; restoreEdit uses it to tell whether an old row number
    // still names the same row.
    ++m_generation;
    // Lookup caches start empty and are built on first use; each lookup field's key field is
    // resolved by name once here.
    m_lookupCache.assign(m_fields.size(), LookupMap());
    m_lookupKeyIndex.assign(m_fields.size(), -1);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].kind == FieldKind::Lookup)
            m_lookupKeyIndex[i] = fieldIndex(m_fields[i].keyField);
    }
}

// --- Open and close -----------------------------------------------------------------------------

void DataSet::open()
{
    if (isOpen())
        return;
    // An explicit open retries a list whose open-on-use failed.
    m_useFailed = false;
    doOpen(nullptr);
}

void DataSet::setOpenOnUse(bool onUse)
{
    m_openOnUse = onUse;
    m_useFailed = false;
}

bool DataSet::openForUse()
{
    if (!isOpen() && m_openOnUse)
        open();
    return isOpen();
}

void DataSet::doOpen(const Bookmark* keep)
{
    // Fetched before anything changes: on failure the rows, the cursor and any edit stay as they
    // were.
    Result r = fetch(); // throws with nothing changed
    // Discarded without signals of its own, since the reset that follows replaces every row
    // anyway.
    if (isEditing())
        discardEdit();
    emitAboutToReset();
    applyResult(std::move(r));
    // The previous rows are gone: no list leaves many blocks behind for later.
    RowStore::trimSpareBlocks();
    // The first row, or the bookmarked one when it is found again.
    int row = m_rowCount > 0 ? 0 : -1;
    if (keep) {
        const int at = findBookmark(*keep);
        if (at >= 0)
            row = at;
    }
    m_current = row;
    m_bof = true;
    m_eof = m_rowCount == 0;
    // The state is Browse before onCalcFields runs, and stateChanged goes out only when the state
    // was something else.
    const State before = m_state;
    m_state = State::Browse;
    // onCalcFields runs once for every row at each open, refresh and requery.
    for (int i = 0; i < m_rowCount; ++i)
        calcRow(i);
    if (before != State::Browse)
        emitStateChanged();
    emitReset();
    if (m_hooks.afterOpen)
        m_hooks.afterOpen(*this);
    emit opened();
    if (m_hooks.afterScroll)
        m_hooks.afterScroll(*this);
}

void DataSet::close()
{
    // Cleared even when already closed, so an open-on-use list that failed is tried again.
    m_useFailed = false;
    if (!isOpen())
        return;
    if (isEditing())
        discardEdit();
    emitAboutToReset();
    m_rows = RowStore();
    m_rowCount = 0;
    ++m_generation;
    m_current = -1;
    m_bof = m_eof = true;
    // The fields and the base table stay; only rows, cursor and lookup caches go.
    m_lookupCache.assign(m_fields.size(), LookupMap());
    m_state = State::Inactive;
    emitStateChanged();
    emitReset();
    emit closed();
}

void DataSet::requery()
{
    if (!isOpen()) {
        open();
        return;
    }
    // A pending edit is posted (when modified) or cancelled first; a post that throws stops the
    // re-read.
    checkBrowseMode();
    doOpen(nullptr);
}

void DataSet::refresh()
{
    if (!isOpen()) {
        open();
        return;
    }
    checkBrowseMode();
    // The current row is kept by key where the data set has one, else by row number.
    const Bookmark at = bookmark();
    doOpen(&at);
}

void DataSet::ensureOpen(const char* what) const
{
    if (!isOpen())
        throw DatabaseError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset (%2)")
                .arg(displayName(), QLatin1String(what)));
}

// --- Cursor -------------------------------------------------------------------------------------

void DataSet::setCurrent(int row, bool force)
{
    // `force` announces a row that did not change. afterScroll runs even while controls are
    // disabled.
    if (row == m_current && !force)
        return;
    m_current = row;
    if (!quiet())
        emit currentRowChanged(row);
    if (m_hooks.afterScroll)
        m_hooks.afterScroll(*this);
}

void DataSet::first()
{
    ensureOpen("first");
    checkBrowseMode();
    // first() and last() set both flags; bof and eof both stay true on an empty data set.
    m_bof = true;
    m_eof = m_rowCount == 0;
    if (m_rowCount > 0)
        setCurrent(0);
}

void DataSet::last()
{
    ensureOpen("last");
    checkBrowseMode();
    m_eof = true;
    m_bof = m_rowCount == 0;
    if (m_rowCount > 0)
        setCurrent(m_rowCount - 1);
}

void DataSet::next()
{
    ensureOpen("next");
    checkBrowseMode();
    // From no current row (-1) with rows, this moves to row 0; on the last row only eof is set and
    // the cursor stays.
    if (m_current + 1 < m_rowCount) {
        m_bof = false;
        m_eof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    ensureOpen("prior");
    checkBrowseMode();
    if (m_current > 0) {
        m_bof = false;
        m_eof = false;
        setCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

void DataSet::moveTo(int row)
{
    ensureOpen("move");
    // An invalid or unchanged row returns before checkBrowseMode, so it posts or cancels no
    // pending edit.
    if (row < 0 || row >= m_rowCount)
        return;
    if (row == m_current)
        return;
    checkBrowseMode();
    m_bof = m_eof = false;
    setCurrent(row);
}

int DataSet::find(const QString& field, const QVariant& value, LocateOptions options) const
{
    // Returns the first matching row from the top, -1 for an unknown field or a closed data set.
    const int fi = fieldIndex(field);
    if (fi < 0 || !isOpen())
        return -1;
    const Field& f = m_fields[std::size_t(fi)];
    // The wanted value is made ready once; texts are compared where they are stored.
    const bool wantNull = isNullValue(value);
    // Text and Unknown fields compare as text; every other value is first coerced to the field's
    // type, and one that cannot be, such as "abc" for an Integer field, finds nothing.
    const bool asText = f.type == FieldType::Text || f.type == FieldType::Unknown;
    const bool partial = options.testFlag(PartialKey);
    const Qt::CaseSensitivity cs =
        options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString wantedText;
    QVariant wanted;
    if (!wantNull) {
        if (asText) {
            wantedText = value.toString();
        } else {
            bool ok = false;
            wanted = coerce(f, value, &ok);
            if (!ok)
                return -1;
        }
    }
    const auto textMatches = [&](QStringView text) {
        return partial ? text.startsWith(wantedText, cs) : text.compare(wantedText, cs) == 0;
    };
    // Built only for an exact, case-sensitive search, where comparing UTF-8 bytes gives the same
    // answer as comparing texts.
    const QByteArray wantedUtf8 =
        asText && !partial && cs == Qt::CaseSensitive ? wantedText.toUtf8() : QByteArray();
    // A stored text is compared as the UTF-8 it is kept in wherever that gives the same answer.
    const auto utf8Matches = [&](QUtf8StringView text) {
        // A prefix is checked on a QString so that startsWith can honour the case setting.
        if (partial)
            return textMatches(text.toString());
        if (cs == Qt::CaseSensitive)
            return QByteArrayView(text.data(), text.size()) == QByteArrayView(wantedUtf8);
        return QAnyStringView::compare(text, wantedText, cs) == 0;
    };
    const int col = m_storeIndex[std::size_t(fi)];
    // Only Integer fields coerce to an Int; then rows whose stored column gives a number compare
    // as numbers, and any other row falls through to the slower checks.
    const bool asNumber = col >= 0 && !wantNull && wanted.typeId() == QMetaType::Int;
    const qint64 wantedNumber = asNumber ? wanted.toInt() : 0;
    for (int r = 0; r < m_rowCount; ++r) {
        // The row being inserted is not data yet and is never found.
        if (r == m_current && m_state == State::Insert)
            continue;
        qint64 number = 0;
        if (asNumber && m_rows.numberAt(r, col, &number)) {
            if (number == wantedNumber)
                return r;
            continue;
        }
        QUtf8StringView text;
        if (asText && !wantNull && col >= 0 && m_rows.textAt(r, col, &text)) {
            if (utf8Matches(text))
                return r;
            continue;
        }
        // Lookup fields (stored column -1) and rows the fast paths could not read come through
        // valueAt.
        const QVariant stored = valueAt(r, fi);
        if (wantNull || isNullValue(stored)) {
            if (wantNull && isNullValue(stored))
                return r;
            continue;
        }
        if (asText ? textMatches(stored.toString()) : sameValue(stored, wanted))
            return r;
    }
    return -1;
}

bool DataSet::locate(const QString& field, const QVariant& value, LocateOptions options)
{
    ensureOpen("locate");
    // Unlike find, an unknown field throws here. A pending edit is posted or cancelled before the
    // search, found or not.
    requireField(field);
    checkBrowseMode();
    const int r = find(field, value, options);
    if (r < 0)
        return false;
    m_bof = m_eof = false;
    setCurrent(r);
    return true;
}

QVariant DataSet::lookup(const QString& keyField, const QVariant& key,
                         const QString& resultField) const
{
    // Searched with find's default options; the cursor does not move.
    const int r = find(keyField, key);
    if (r < 0)
        return {};
    return valueAt(r, requireField(resultField));
}

DataSet::Bookmark DataSet::bookmark() const
{
    Bookmark b;
    b.row = m_current;
    const QString key = keyField();
    if (m_current >= 0 && !key.isEmpty())
        b.key = valueAt(m_current, fieldIndex(key));
    return b;
}

int DataSet::findBookmark(const Bookmark& b) const
{
    // The key is tried first, so the row is found after a re-read moves it. With a key field and a
    // non-Null key, a key no longer present gives -1, not the old row number: {row 5, key 42} with
    // 42 now at row 3 gives 3.
    if (!b.isValid())
        return -1;
    const QString key = keyField();
    if (!key.isEmpty() && !isNullValue(b.key))
        return find(key, b.key);
    return b.row < m_rowCount ? b.row : -1;
}

bool DataSet::gotoBookmark(const Bookmark& b)
{
    ensureOpen("bookmark");
    checkBrowseMode();
    const int r = findBookmark(b);
    if (r < 0)
        return false;
    m_bof = m_eof = false;
    setCurrent(r);
    return true;
}

// --- Values -------------------------------------------------------------------------------------

int DataSet::storedColumnAt(int row, int fieldIndex) const
{
    // -1 for an invalid row or field and for a lookup field, which has no stored column.
    if (row < 0 || row >= m_rowCount || fieldIndex < 0 || fieldIndex >= fieldCount())
        return -1;
    return m_storeIndex[std::size_t(fieldIndex)];
}

bool DataSet::textAt(int row, int fieldIndex, QUtf8StringView* text) const
{
    const int col = storedColumnAt(row, fieldIndex);
    return col >= 0 && m_rows.textAt(row, col, text);
}

int DataSet::heldColumn(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return -1;
    const int col = m_storeIndex[std::size_t(fieldIndex)];
    // No row check; -1 also when the column is past those the row store holds, as while it is
    // closed.
    return col < m_rows.columnCount() ? col : -1;
}

bool DataSet::numberAt(int row, int fieldIndex, qint64* number) const
{
    const int col = storedColumnAt(row, fieldIndex);
    return col >= 0 && m_rows.numberAt(row, col, number);
}

bool DataSet::moneyAt(int row, int fieldIndex, Money* money) const
{
    const int col = storedColumnAt(row, fieldIndex);
    return col >= 0 && m_rows.moneyAt(row, col, money);
}

QVariant DataSet::storedAt(int row, int fieldIndex) const
{
    // No bounds checks: callers pass a valid row and a field with a stored column.
    return m_rows.value(row, m_storeIndex[std::size_t(fieldIndex)]);
}

QVariant DataSet::lookupValue(int row, int fieldIndex) const
{
    const Field& f = m_fields[std::size_t(fieldIndex)];
    DataSet* src = f.lookupDataSet.data();
    const int ki = m_lookupKeyIndex[std::size_t(fieldIndex)];
    // No list or no key field in the result: the field shows Null of its type.
    if (!src || ki < 0)
        return nullValue(f.type);
    // A whole-number key is read as a number, without a QVariant in between.
    qint64 n = 0;
    const int kc = m_storeIndex[std::size_t(ki)];
    bool numeric = kc >= 0 && m_rows.numberAt(row, kc, &n);
    QVariant key;
    if (!numeric) {
        key = valueAt(row, ki);
        if (isNullValue(key))
            return nullValue(f.type);
        // A key read through valueAt may itself be a lookup value; a double that is whole still
        // goes by number.
        numeric = numericKey(key, &n);
    }
    // A list opened on use is read when the first key is looked up in it.
    if (!src->isOpen() && src->m_openOnUse && !src->m_useFailed) {
        try {
            src->open();
        } catch (const Error&) {
            // Shown as Null, as with any list that is not open.
            src->m_useFailed = true;
        }
    }
    if (!src->isOpen())
        return nullValue(f.type);
    LookupMap& map = m_lookupCache[std::size_t(fieldIndex)];
    // Built once per field, until the list changes and drop clears it. Numeric keys go in one map
    // and every other key, as text, in the other.
    if (!map.built) {
        map.built = true;
        const int sk = src->fieldIndex(f.lookupKeyField);
        const int sr = src->fieldIndex(f.lookupResultField);
        if (sk >= 0 && sr >= 0) {
            // From the bottom up, so that the first row with a key wins, as a search would.
            for (int r = src->recordCount() - 1; r >= 0; --r) {
                const QVariant k = src->valueAt(r, sk);
                if (isNullValue(k))
                    continue;
                qint64 n = 0;
                if (numericKey(k, &n))
                    map.numbers.insert(n, src->valueAt(r, sr));
                else
                    map.texts.insert(k.toString(), src->valueAt(r, sr));
            }
        }
    }
    if (numeric) {
        const auto found = map.numbers.constFind(n);
        if (found != map.numbers.cend())
            return *found;
        return nullValue(f.type);
    }
    const auto found = map.texts.constFind(key.toString());
    return found == map.texts.cend() ? nullValue(f.type) : *found;
}

QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    // Out of range gives an invalid QVariant rather than a Null of the field's type.
    if (row < 0 || row >= m_rowCount || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    const Field& f = m_fields[std::size_t(fieldIndex)];
    if (f.kind == FieldKind::Lookup)
        return lookupValue(row, fieldIndex);
    return storedAt(row, fieldIndex);
}

QVariant DataSet::value(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        throw DatabaseError(
            QStringLiteral("%1: Field index %2 out of range").arg(displayName()).arg(fieldIndex));
    // While onCalcFields runs, values come from the row being calculated, which need not be the
    // current one.
    const int row = m_calcRow >= 0 ? m_calcRow : m_current;
    if (row < 0)
        return nullValue(m_fields[std::size_t(fieldIndex)].type);
    return valueAt(row, fieldIndex);
}

QVariant DataSet::value(const QString& field) const
{
    return value(requireField(field));
}

bool DataSet::isNull(const QString& field) const
{
    return isNullValue(value(field));
}

// *ok false means no conversion; Null always converts to the type's Null. Integer takes Money only
// when whole (5.0000 gives 5, 5.5000 fails), bool as 1 or 0, a double only when whole, a trimmed
// string, and nothing outside int's range. Boolean strings are "true", "false", "1" or "0" in any
// case. DateTime takes an invalid QDateTime as Null, a QDate as the start of its day and other
// text only in ISO form. Money text goes through Money::parse.
QVariant DataSet::coerce(const Field& f, const QVariant& v, bool* ok)
{
    *ok = true;
    if (isNullValue(v))
        return nullValue(f.type);
    switch (f.type) {
    case FieldType::Integer: {
        if (v.metaType() == QMetaType::fromType<Money>()) {
            const Money m = v.value<Money>();
            if (m.units() % Money::Scale != 0)
                break;
            return QVariant(int(m.units() / Money::Scale));
        }
        if (v.metaType() == QMetaType::fromType<bool>())
            return QVariant(v.toBool() ? 1 : 0);
        if (v.metaType() == QMetaType::fromType<double>()) {
            const double d = v.toDouble();
            if (d != double(qint64(d)))
                break;
        }
        bool good = false;
        const qlonglong n = v.metaType() == QMetaType::fromType<QString>()
                                ? v.toString().trimmed().toLongLong(&good)
                                : v.toLongLong(&good);
        if (!good || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            break;
        return QVariant(int(n));
    }
    case FieldType::Boolean: {
        if (v.metaType() == QMetaType::fromType<QString>()) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("1"))
                return QVariant(true);
            if (s == QLatin1String("false") || s == QLatin1String("0"))
                return QVariant(false);
            break;
        }
        return QVariant(v.toBool());
    }
    case FieldType::DateTime: {
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            return v.toDateTime().isValid() ? v : nullValue(f.type);
        if (v.metaType() == QMetaType::fromType<QDate>())
            return QVariant(v.toDate().startOfDay());
        const QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!dt.isValid())
            break;
        return QVariant(dt);
    }
    case FieldType::Text:
        return QVariant(v.toString());
    case FieldType::Money: {
        if (v.metaType() == QMetaType::fromType<Money>())
            return v;
        if (v.metaType() == QMetaType::fromType<QString>()) {
            const auto m = Money::parse(v.toString().trimmed());
            if (!m)
                break;
            return QVariant::fromValue(*m);
        }
        const auto m = Money::fromVariant(v);
        if (!m)
            break;
        return QVariant::fromValue(*m);
    }
    case FieldType::Double: {
        if (v.metaType() == QMetaType::fromType<Money>())
            return QVariant(v.value<Money>().toDouble());
        bool good = false;
        const double d = v.toDouble(&good);
        if (!good)
            break;
        return QVariant(d);
    }
    case FieldType::Blob:
        return QVariant(v.toByteArray());
    case FieldType::Unknown:
        return v;
    }
    *ok = false;
    return {};
}

void DataSet::setValue(const QString& field, const QVariant& value)
{
    setValue(requireField(field), value);
}

void DataSet::setValue(int fieldIndex, const QVariant& value)
{
    ensureOpen("set value");
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        throw DatabaseError(
            QStringLiteral("%1: Field index %2 out of range").arg(displayName()).arg(fieldIndex));
    const Field& f = m_fields[std::size_t(fieldIndex)];
    if (f.kind == FieldKind::Lookup)
        throw DatabaseError(
            QStringLiteral("%1: Field '%2' cannot be modified").arg(displayName(), f.name));
    bool ok = false;
    const QVariant v = coerce(f, value, &ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("'%1' is not a valid value for field '%2'")
                                .arg(value.toString(), f.name));
    // -1 only for lookup fields, which were refused above.
    const int col = m_storeIndex[std::size_t(fieldIndex)];

    // A calculated field is set only from onCalcFields, on the row being calculated, and marks
    // nothing as changed.
    if (f.kind == FieldKind::Calculated) {
        if (!m_inCalc)
            throw DatabaseError(
                QStringLiteral("%1: Field '%2' cannot be modified").arg(displayName(), f.name));
        const int row = m_calcRow >= 0 ? m_calcRow : m_current;
        if (row >= 0)
            m_rows.setValue(row, col, v);
        return;
    }

    // Setting a data field in Browse starts an edit, which throws on a read-only set or with no
    // current row.
    if (m_state == State::Browse)
        edit();
    if (m_current < 0)
        throw DatabaseError(QStringLiteral("%1: No current record").arg(displayName()));
    m_rows.setValue(m_current, col, v);
    // In an insert every field set is written, even one set to Null; in an edit a field set back
    // to its old value is no longer changed, while m_modified stays true.
    if (m_state == State::Insert)
        m_changed[std::size_t(col)] = true;
    else
        m_changed[std::size_t(col)] = !sameValue(v, m_original[std::size_t(col)]);
    m_modified = true;
    // Calculated fields are recalculated after every value set.
    calcRow(m_current);
    if (!quiet()) {
        emit fieldChanged(fieldIndex);
        emit rowChanged(m_current);
    }
}

QVariant DataSet::oldValue(const QString& field) const
{
    const int fi = requireField(field);
    const int col = m_storeIndex[std::size_t(fi)];
    // During an edit the value as read (a lookup field, with no stored column, gives its value
    // now); during an insert Null; otherwise the current value.
    if (m_state == State::Edit && col >= 0)
        return m_original[std::size_t(col)];
    if (m_state == State::Insert)
        return nullValue(m_fields[std::size_t(fi)].type);
    return value(fi);
}

bool DataSet::isModified() const
{
    // Text an editor could not take counts as a change, so checkBrowseMode posts and post()
    // reports the problem rather than cancel dropping it unseen.
    return isEditing() && (m_modified || !entryProblems().isEmpty());
}

QStringList DataSet::entryProblems() const
{
    QStringList out;
    // Only enabled sources still bound to this data set are asked.
    for (const QPointer<DataSource>& src : m_sources) {
        if (src && src->isEnabled() && src->boundDataSet() == this)
            out += src->entryProblems();
    }
    return out;
}

void DataSet::calculateFields()
{
    if (m_current >= 0)
        calcRow(m_current);
}

void DataSet::calcRow(int row)
{
    if (!m_hooks.onCalcFields || row < 0)
        return;
    // Both are put back when the handler returns or throws, so a nested calcRow leaves the outer
    // one's row in place.
    Restore<int> r(m_calcRow, row);
    Restore<bool> c(m_inCalc, true);
    m_hooks.onCalcFields(*this);
}

// --- States -------------------------------------------------------------------------------------

void DataSet::checkWritable() const
{
    if (isReadOnly())
        throw DatabaseError(
            QStringLiteral("%1: Cannot modify a read-only dataset").arg(displayName()));
}

void DataSet::edit()
{
    ensureOpen("edit");
    // Already editing, an insert included, this does nothing.
    if (isEditing())
        return;
    checkWritable();
    // A query that returned no row has nothing to change: turning the edit into an insert would
    // write a row nobody asked for (without the rows that belong with it).
    if (m_current < 0)
        throw DatabaseError(QStringLiteral("%1: There is no record to change; nothing was written.")
                                .arg(displayName()));
    // The row as it was read, for cancel(), oldValue() and the write's checks.
    m_original = m_rows.row(m_current);
    m_changed.assign(std::size_t(m_stride), false);
    m_modified = false;
    m_state = State::Edit;
    emitStateChanged();
}

void DataSet::append()
{
    ensureOpen("append");
    checkBrowseMode();
    checkWritable();
    // A new row always goes at the end; the row left is remembered so cancel() can go back to it.
    const int row = m_rowCount;
    m_insertReturnRow = m_current;
    if (!quiet())
        emit aboutToInsertRow(row);
    m_original.clear();
    for (const Field* f : storedFields())
        m_original.push_back(nullValue(f->type));
    m_rows.insertRow(row, m_original);
    ++m_rowCount;
    m_changed.assign(std::size_t(m_stride), false);
    m_modified = false;
    m_current = row;
    m_bof = m_eof = false;
    m_state = State::Insert;
    if (!quiet())
        emit rowInserted(row);
    emitStateChanged();
    if (!quiet())
        emit currentRowChanged(row);
    // A handler that throws ends the insert, and the error goes on to the caller.
    if (m_hooks.onNewRecord) {
        try {
            m_hooks.onNewRecord(*this);
        } catch (...) {
            if (m_state == State::Insert)
                cancel();
            throw;
        }
    }
    if (m_state != State::Insert)
        return; // the handler refused the insert
    // Values the new-record handler gave are defaults: an insert nobody typed into is dropped.
    m_modified = false;
    calcRow(m_current);
    if (m_hooks.afterScroll)
        m_hooks.afterScroll(*this);
}

void DataSet::post()
{
    ensureOpen("post");
    // What an editor showing the row still keeps to itself (a grid cell being typed into) goes
    // into the row first, as leaving the editor would put it there.
    if (!m_committingEntries) {
        const Restore<bool> committing(m_committingEntries, true);
        const QList<QPointer<DataSource>> editors = m_sources;
        for (const QPointer<DataSource>& src : editors) {
            if (src && src->isEnabled() && src->boundDataSet() == this)
                src->commitEntries();
        }
    }
    // Committing entries may have started an edit, so the state is checked only afterwards.
    if (!isEditing())
        return;
    // Text in an editor that is no value of its field: the row is not written as if it were.
    if (const QStringList problems = entryProblems(); !problems.isEmpty())
        throw InputError(problems.join(QLatin1Char('\n')));
    // The forms showing the row first (their editors' texts, journal entries to come), then the
    // data set's own handler. A copy: a handler may rebind a source.
    const QList<QPointer<DataSource>> sources = m_sources;
    for (const QPointer<DataSource>& src : sources) {
        if (src && src->isEnabled() && src->onUpdateData && isEditing())
            src->onUpdateData(*this);
    }
    if (!isEditing())
        return; // a handler cancelled
    if (m_hooks.beforePost)
        m_hooks.beforePost(*this);
    if (!isEditing())
        return; // the handler cancelled
    // A write that throws leaves the state, values, flags and the original untouched, so the edit
    // can be fixed or cancelled.
    const int row = m_current;
    std::vector<QVariant> values = m_rows.row(row);
    if (m_state == State::Insert) {
        // writeInsert fills `values` with what the table stored (keys, defaults), which then
        // replace the row.
        writeInsert(row, values, m_changed);
        m_rows.setRow(row, values);
    } else if (std::find(m_changed.begin(), m_changed.end(), true) != m_changed.end()) {
        writeUpdate(row, values, m_original, m_changed);
    }
    m_original.clear();
    m_changed.clear();
    m_modified = false;
    m_state = State::Browse;
    calcRow(row);
    emitStateChanged();
    if (!quiet())
        emit rowChanged(row);
    for (const QPointer<DataSource>& src : sources) {
        if (src && src->isEnabled() && src->onAfterPost && src->boundDataSet() == this)
            src->onAfterPost(*this);
    }
    if (m_hooks.afterPost)
        m_hooks.afterPost(*this);
    emit posted();
    // A master move met during the edit is followed now.
    catchUpWithMaster();
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    const int row = m_current;
    if (m_state == State::Insert) {
        // Out of the insert before anyone hears of the removal: a view that moves to another row
        // meanwhile must not cancel this row a second time (and with it a stored one).
        m_state = State::Browse;
        if (!quiet())
            emit aboutToRemoveRow(row);
        m_rows.removeRow(row);
        --m_rowCount;
        // Back to the row left for the insert, clamped to the last row; -1 when no row was current
        // or none is left.
        int back = m_insertReturnRow;
        if (back >= m_rowCount)
            back = m_rowCount - 1;
        m_current = back;
        m_state = State::Browse;
        m_original.clear();
        m_changed.clear();
        m_modified = false;
        if (!quiet())
            emit rowRemoved(row);
        emitStateChanged();
        if (!quiet())
            emit currentRowChanged(m_current);
    } else {
        // The row as read comes back and calculated fields are recalculated.
        m_rows.setRow(row, m_original);
        m_original.clear();
        m_changed.clear();
        m_modified = false;
        m_state = State::Browse;
        calcRow(row);
        emitStateChanged();
        if (!quiet())
            emit rowChanged(row);
    }
    if (m_hooks.afterCancel)
        m_hooks.afterCancel(*this);
    emit cancelled();
    catchUpWithMaster();
}

void DataSet::discardEdit()
{
    // Used where every row is replaced next: no view signal of its own.
    if (m_state == State::Insert) {
        m_rows.removeRow(m_current);
        --m_rowCount;
        // The row left for the insert, or the last one when fewer rows remain.
        m_current = std::min(m_insertReturnRow, m_rowCount - 1);
    } else if (m_state == State::Edit) {
        m_rows.setRow(m_current, m_original);
    }
    m_original.clear();
    m_changed.clear();
    m_modified = false;
    m_state = State::Browse;
}

void DataSet::remove()
{
    ensureOpen("delete");
    // Removing the row being inserted only drops it; an edit is cancelled first, so the stored row
    // is deleted as it was read.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_rowCount == 0)
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                                .arg(displayName()));
    checkWritable();
    // beforeDelete may throw to stop the delete; nothing has been written yet.
    if (m_hooks.beforeDelete)
        m_hooks.beforeDelete(*this);
    const int row = m_current;
    // The row leaves the list only after the database delete succeeded.
    writeDelete(row, m_rows.row(row));
    if (!quiet())
        emit aboutToRemoveRow(row);
    m_rows.removeRow(row);
    --m_rowCount;
    // The cursor stays at the same index, now the next row, or moves to the last one: deleting row
    // 4 of 5 leaves row 3 current.
    m_current = std::min(row, m_rowCount - 1);
    m_eof = m_rowCount == 0;
    m_bof = m_rowCount == 0;
    if (!quiet()) {
        emit rowRemoved(row);
        emit currentRowChanged(m_current);
    }
    if (m_hooks.afterDelete)
        m_hooks.afterDelete(*this);
    emit deleted();
    if (m_hooks.afterScroll)
        m_hooks.afterScroll(*this);
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // A modified edit is posted (and may throw), an unmodified one cancelled.
    if (isModified())
        post();
    else
        cancel();
}

DataSet::PendingEdit DataSet::pendingEdit() const
{
    PendingEdit e;
    // A snapshot of the edit, with the generation of the rows it was made on, so restoreEdit can
    // put it back after a failed post.
    if (!isEditing() || m_current < 0)
        return e;
    e.state = m_state;
    e.row = m_current;
    e.generation = m_generation;
    if (const QString key = keyField(); !key.isEmpty())
        e.key = value(key);
    e.values = m_rows.row(m_current);
    e.original = m_original;
    e.changed = m_changed;
    e.modified = m_modified;
    e.insertReturnRow = m_insertReturnRow;
    return e;
}

bool DataSet::restoreEdit(const PendingEdit& e)
{
    if (!e.isValid())
        return true;
    // Still editing: only the same state on the same row with the same layout gets the snapshot's
    // values and flags back.
    if (isEditing()) {
        // The post did not happen; what was set on the row for it (a new key) goes again.
        if (m_state == e.state && m_current == e.row && e.values.size() == std::size_t(m_stride)) {
            m_rows.setRow(m_current, e.values);
            m_changed = e.changed;
            m_modified = e.modified;
            calcRow(m_current);
            if (!quiet())
                emit rowChanged(m_current);
        }
        return true;
    }
    // Closed, or a snapshot taken with another field layout: nothing can be restored.
    if (!isOpen() || e.values.size() != std::size_t(m_stride))
        return false;
    int row = -1;
    if (e.generation == m_generation) {
        // The rows are those the edit was made on (a post leaves every row where it was).
        if (e.row >= 0 && e.row < m_rowCount)
            row = e.row;
    } else if (const QString key = keyField(); !key.isEmpty() && !isNullValue(e.key)) {
        // Read again meanwhile (a refresh inside the transaction): the row by its key.
        row = find(key, e.key);
    }
    // A lost new row is inserted again at the end.
    if (row < 0 && e.state == State::Insert) {
        // The new row as a new row again.
        row = m_rowCount;
        if (!quiet())
            emit aboutToInsertRow(row);
        m_rows.insertRow(row, e.values);
        ++m_rowCount;
        if (!quiet())
            emit rowInserted(row);
    }
    if (row < 0)
        return false;
    m_rows.setRow(row, e.values);
    m_original = e.original;
    m_changed = e.changed;
    m_modified = e.modified;
    // Clamped, as rows may have been removed since the snapshot.
    m_insertReturnRow = std::min(e.insertReturnRow, m_rowCount - 1);
    const bool moved = m_current != row;
    m_current = row;
    m_bof = m_eof = false;
    m_state = e.state;
    calcRow(row);
    emitStateChanged();
    if (!quiet()) {
        emit rowChanged(row);
        if (moved)
            emit currentRowChanged(row);
    }
    return true;
}

// --- Writing ------------------------------------------------------------------------------------

bool DataSet::canWrite() const
{
    return m_base.isValid();
}

QString DataSet::whereForRow(const std::vector<QVariant>& original, QVariantList& binds) const
{
    const QSqlDatabase db = database();
    const DataSetSupport& sup = DataSetSupport::instance();
    // A key gives "key = ?" with the key as read; a single-row table needs no WHERE; otherwise
    // every base column in the result must equal its value as read, through the null-safe
    // comparison so that Null matches Null.
    if (m_base.key != TableInfo::Key::None) {
        const int ki = fieldIndex(m_base.keyColumn);
        if (ki < 0 || m_storeIndex[std::size_t(ki)] < 0)
            throw DatabaseError(QStringLiteral("%1: the key field '%2' is not in the result")
                                    .arg(displayName(), m_base.keyColumn));
        const QVariant key = original[std::size_t(m_storeIndex[std::size_t(ki)])];
        // Without a key value the row cannot be named, so nothing is written.
        if (isNullValue(key))
            throw DatabaseError(
                QStringLiteral("%1: the record has no '%2'").arg(displayName(), m_base.keyColumn));
        binds.append(sup.toDb(db, m_fields[std::size_t(ki)].type, key));
        return sup.quoteIdentifier(db, m_base.keyColumn) + QStringLiteral(" = ?");
    }
    if (m_base.singleRow)
        return {};
    QStringList parts;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        if (f.kind != FieldKind::Data || !m_base.baseColumns.contains(f.name, Qt::CaseInsensitive))
            continue;
        parts.append(sup.quoteIdentifier(db, f.name) + QLatin1Char(' ') + sup.nullSafeEquals(db) +
                     QStringLiteral(" ?"));
        binds.append(sup.toDb(db, f.type, original[std::size_t(m_storeIndex[i])]));
    }
    return parts.join(QStringLiteral(" AND "));
}

bool DataSet::markWasSet(int row) const
{
    const QString& flag = m_base.deletedFlag;
    const int fi = flag.isEmpty() ? -1 : fieldIndex(flag);
    if (fi < 0 || row < 0 || row >= m_rowCount)
        return false;
    const int col = m_storeIndex[std::size_t(fi)];
    if (col < 0)
        return false;
    // During an edit of this row the flag as read counts, not a value set in the edit.
    if (row == m_current && m_state == State::Edit)
        return m_original[std::size_t(col)].toBool();
    return m_rows.value(row, col).toBool();
}

void DataSet::checkLive(const QVariant& key, bool markSet) const
{
    const QSqlDatabase db = database();
    const DataSetSupport& sup = DataSetSupport::instance();
    const int ki = fieldIndex(m_base.keyColumn);
    const FieldType keyType = ki >= 0 ? m_fields[std::size_t(ki)].type : FieldType::Integer;
    const QString keyColumn = sup.quoteIdentifier(db, m_base.keyColumn);
    // A row read with its mark set is only checked to exist; otherwise its mark is read too, and a
    // row another client marked counts as gone.
    const bool readMark = !markSet && !m_base.deletedFlag.isEmpty();
    const QString column = readMark ? sup.quoteIdentifier(db, m_base.deletedFlag) : keyColumn;
    // Reads with lockRowsSuffix, so under a write transaction the row is checked with its lock
    // held.
    QSqlQuery q = runQuery(db,
                           QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") +
                               sup.quoteIdentifier(db, m_base.name) + QStringLiteral(" WHERE ") +
                               keyColumn + QStringLiteral(" = ?") + sup.lockRowsSuffix(db),
                           {sup.toDb(db, keyType, key)});
    const bool found = q.next();
    const bool marked = found && readMark && q.value(0).toBool();
    q.finish();
    if (!found || marked)
        throw DatabaseError(kMsgRemoved);
}

void DataSet::checkRowLive() const
{
    // A memory data set has no table, so no key either.
    if (m_state == State::Insert || m_current < 0 || m_base.key == TableInfo::Key::None ||
        m_base.keyColumn.isEmpty())
        return;
    const int ki = fieldIndex(m_base.keyColumn);
    if (ki < 0 || m_storeIndex[std::size_t(ki)] < 0)
        return;
    const int col = m_storeIndex[std::size_t(ki)];
    // During an edit the key as read, so that an edited key still names the stored row.
    const QVariant key =
        m_state == State::Edit ? m_original[std::size_t(col)] : m_rows.value(m_current, col);
    if (isNullValue(key))
        return;
    const StatementWatch watch(database());
    checkLive(key, markWasSet(m_current));
}

void DataSet::checkMasterLive() const
{
    const DataSet* master = m_master ? m_master->dataSet() : nullptr;
    // Only a master on the same connection is checked, since the check belongs to this write's
    // transaction.
    if (!master || !master->isOpen() || master->m_base.key == TableInfo::Key::None ||
        master->m_base.keyColumn.isEmpty() ||
        master->database().connectionName() != database().connectionName())
        return;
    // The master row these rows were read for: the master may have moved on meanwhile.
    QVariant key;
    // The value of the parameter named as the master's key column is the master row these rows
    // were read for.
    for (const Param& p : m_params) {
        if (p.name.compare(master->m_base.keyColumn, Qt::CaseInsensitive) == 0) {
            key = p.value;
            break;
        }
    }
    if (isNullValue(key))
        return;
    // Mostly the master's current row; the whole list is searched only when it is not.
    const int current = master->currentRow();
    const int row = current >= 0 && master->value(master->m_base.keyColumn) == key
                        ? current
                        : master->find(master->m_base.keyColumn, key);
    // The master row's mark as read decides whether a mark now counts as gone.
    master->checkLive(key, row >= 0 && master->markWasSet(row));
}

void DataSet::writeInsert(int, std::vector<QVariant>& values, const std::vector<bool>& changed)
{
    const QSqlDatabase db = database();
    const StatementWatch watch(db);
    const DataSetSupport& sup = DataSetSupport::instance();
    QStringList cols;
    QVariantList binds;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        const int c = m_storeIndex[i];
        // The kind test comes first, so a lookup field's -1 column is never indexed; only writable
        // data fields set in the insert are named.
        if (f.kind != FieldKind::Data || !f.writable || !changed[std::size_t(c)])
            continue;
        cols.append(sup.quoteIdentifier(db, f.name));
        binds.append(sup.toDb(db, f.type, values[std::size_t(c)]));
    }
    QString text = QStringLiteral("INSERT INTO ") + sup.quoteIdentifier(db, m_base.name);
    // With no column set, the table's defaults fill the row.
    if (cols.isEmpty()) {
        text += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i)
            marks.append(QStringLiteral("?"));
        text += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    text += QStringLiteral(" RETURNING *");

    const auto tx = sup.beginWrite(db);
    // The master row is checked inside the transaction, before anything is written.
    checkMasterLive();
    {
        QSqlQuery q = runQuery(db, text, binds);
        // The stored row, so that the key and every default show as the table holds them.
        if (q.next()) {
            const QSqlRecord rec = q.record();
            for (int j = 0; j < rec.count(); ++j) {
                const int fi = fieldIndex(rec.fieldName(j));
                if (fi < 0 || m_fields[std::size_t(fi)].kind != FieldKind::Data)
                    continue;
                values[std::size_t(m_storeIndex[std::size_t(fi)])] =
                    sup.fromDb(m_fields[std::size_t(fi)].type, q.value(j));
            }
        }
        q.finish(); // RETURNING holds the write lock until the statement is finished
    }
    // Commits only once the insert and the reading of its RETURNING row succeeded.
    tx->commit();
}

void DataSet::writeUpdate(int, const std::vector<QVariant>& values,
                          const std::vector<QVariant>& original, const std::vector<bool>& changed)
{
    const QSqlDatabase db = database();
    const StatementWatch watch(db);
    const DataSetSupport& sup = DataSetSupport::instance();
    QStringList cols;
    QList<int> fieldsChanged;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        const int c = m_storeIndex[i];
        if (f.kind != FieldKind::Data || !f.writable || !changed[std::size_t(c)])
            continue;
        cols.append(sup.quoteIdentifier(db, f.name));
        fieldsChanged.append(int(i));
    }
    // Nothing writable changed: no statement, no transaction.
    if (cols.isEmpty())
        return;
    const QString table = sup.quoteIdentifier(db, m_base.name);
    QVariantList whereBinds;
    const QString where = whereForRow(original, whereBinds);
    const QString whereText = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;

    // A row marked deleted (archived) by another client counts as gone: its flag is read with
    // the changed columns. A row this data set read with the mark set may still be written.
    const QString& flag = m_base.deletedFlag;
    bool flagWasSet = false;
    if (!flag.isEmpty()) {
        const int fi = fieldIndex(flag);
        if (fi >= 0 && m_storeIndex[std::size_t(fi)] >= 0)
            flagWasSet = original[std::size_t(m_storeIndex[std::size_t(fi)])].toBool();
    }
    // The deleted flag, when read, goes after the changed columns, at index cols.size().
    QStringList readCols = cols;
    if (!flag.isEmpty() && !flagWasSet)
        readCols.append(sup.quoteIdentifier(db, flag));

    const auto tx = sup.beginWrite(db);
    // A row of a record another client deleted or archived is not written either.
    checkMasterLive();
    // Read what the table holds now, inside the write transaction, and compare it with what
    // this data set read: a difference means another client wrote the row meanwhile.
    {
        // Only the changed columns are compared: a column another client changed that this edit
        // leaves alone is neither checked nor overwritten.
        QSqlQuery q =
            runQuery(db,
                     QStringLiteral("SELECT ") + readCols.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + table + whereText + sup.lockRowsSuffix(db),
                     whereBinds);
        if (!q.next()) {
            q.finish();
            throw DatabaseError(kMsgRemoved);
        }
        if (readCols.size() > cols.size() && q.value(int(cols.size())).toBool()) {
            q.finish();
            throw DatabaseError(kMsgRemoved);
        }
        // Read back through fromDb with each field's type, so the comparison with the original
        // sees the same representation.
        for (qsizetype j = 0; j < fieldsChanged.size(); ++j) {
            const Field& f = m_fields[std::size_t(fieldsChanged[j])];
            const QVariant now = sup.fromDb(f.type, q.value(int(j)));
            const QVariant& before =
                original[std::size_t(m_storeIndex[std::size_t(fieldsChanged[j])])];
            if (!sameValue(now, before)) {
                q.finish();
                throw DatabaseError(kMsgChanged);
            }
        }
        // A second row means the WHERE does not name a single row, so nothing is written.
        const bool more = q.next();
        q.finish();
        if (more)
            throw DatabaseError(kMsgAmbiguous);
    }
    QStringList sets;
    QVariantList binds;
    for (qsizetype j = 0; j < fieldsChanged.size(); ++j) {
        const int fi = fieldsChanged[j];
        const Field& f = m_fields[std::size_t(fi)];
        sets.append(cols[j] + QStringLiteral(" = ?"));
        binds.append(sup.toDb(db, f.type, values[std::size_t(m_storeIndex[std::size_t(fi)])]));
    }
    // SET binds first, then the WHERE's, as the marks follow in the statement.
    binds += whereBinds;
    QSqlQuery u = runQuery(db,
                           QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                               sets.join(QStringLiteral(", ")) + whereText,
                           binds);
    const int n = u.numRowsAffected();
    u.finish();
    // Exactly one row must change, or the transaction is not committed.
    if (n != 1)
        throw DatabaseError(n == 0 ? kMsgRemoved : kMsgAmbiguous);
    tx->commit();
}

void DataSet::writeDelete(int, const std::vector<QVariant>& values)
{
    // A single-row table has no WHERE to delete by, so its one row is kept.
    if (m_base.singleRow)
        throw DatabaseError(QStringLiteral("%1: the one row of %2 cannot be deleted")
                                .arg(displayName(), m_base.name));
    const QSqlDatabase db = database();
    const StatementWatch watch(db);
    const DataSetSupport& sup = DataSetSupport::instance();
    QVariantList binds;
    // With a key only the key is matched; without one the row must still hold every value as read.
    const QString where = whereForRow(values, binds);
    const auto tx = sup.beginWrite(db);
    QSqlQuery q = runQuery(db,
                           QStringLiteral("DELETE FROM ") + sup.quoteIdentifier(db, m_base.name) +
                               QStringLiteral(" WHERE ") + where,
                           binds);
    const int n = q.numRowsAffected();
    q.finish();
    if (n == 0)
        throw DatabaseError(QStringLiteral(
            "Another user deleted this record after it was read; nothing was deleted."));
    if (n > 1)
        throw DatabaseError(kMsgAmbiguous);
    tx->commit();
}

// --- Master/detail ------------------------------------------------------------------------------

void DataSet::setMasterSource(DataSource* master)
{
    // The old master's connections go first; a null master leaves the rows and parameters as they
    // are.
    for (const auto& c : std::as_const(m_masterConnections))
        disconnect(c);
    m_masterConnections.clear();
    m_master = master;
    if (!master) {
        // Let go: the rows stay as they are, and nothing runs again.
        return;
    }
    auto moved = [this](int) { onMasterChanged(false); };
    auto reopened = [this] { onMasterChanged(true); };
    // A moved row, a posted edit or a change of a field used as parameter re-reads only when a
    // parameter changed; a reset or a new data set behind the source always re-reads.
    m_masterConnections << connect(master, &DataSource::currentRowChanged, this, moved)
                        << connect(master, &DataSource::reset, this, reopened)
                        << connect(master, &DataSource::dataSetChanged, this, reopened)
                        << connect(master, &DataSource::fieldChanged, this,
                                   [this](int fi) { masterFieldChanged(fi); })
                        << connect(master, &DataSource::posted, this,
                                   [this] { onMasterChanged(false); });
    // Takes the master's current values at once and re-reads when open.
    onMasterChanged(true);
}

DataSource* DataSet::masterSource() const
{
    return m_master.data();
}

void DataSet::updateParamsFromMaster(bool* changed)
{
    *changed = false;
    // Each parameter takes the current value of the master's field of the same name; parameters
    // with no such field keep theirs. A source with no data set makes every parameter an invalid
    // QVariant.
    DataSet* master = m_master ? m_master->dataSet() : nullptr;
    for (Param& p : m_params) {
        QVariant v;
        if (master) {
            const int fi = master->fieldIndex(p.name);
            if (fi < 0)
                continue;
            v = master->value(fi);
        } else if (!m_master) {
            continue;
        }
        // A change of type alone counts: sameValue may hold an int 7 and a qlonglong 7 equal, yet
        // the parameter still changes.
        if (!sameValue(v, p.value) || v.metaType() != p.value.metaType()) {
            p.value = v;
            *changed = true;
        }
    }
}

void DataSet::onMasterChanged(bool reopened)
{
    // A master that closed has no row to follow: the detail keeps what it has.
    const DataSet* masterSet = m_master ? m_master->dataSet() : nullptr;
    if (masterSet && !masterSet->isOpen())
        return;
    bool changed = false;
    updateParamsFromMaster(&changed);
    // A closed detail only takes the new values, used at its next open.
    if (!isOpen() || (!changed && !reopened))
        return;
    if (isEditing()) {
        // A re-read would throw the edit away.
        m_masterStale = true; // catches up after its post or cancel
        return;
    }
    requeryForMaster();
}

void DataSet::masterFieldChanged(int fieldIndex)
{
    DataSet* master = m_master ? m_master->dataSet() : nullptr;
    if (!master || fieldIndex < 0 || fieldIndex >= master->fieldCount())
        return;
    const QString name = master->field(fieldIndex).name;
    const bool isParam = std::any_of(m_params.begin(), m_params.end(), [&](const Param& p) {
        return p.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (isParam)
        onMasterChanged(false);
}

void DataSet::requeryForMaster()
{
    m_masterStale = false;
    try {
        doOpen(nullptr);
    } catch (const Error& e) {
        // Called from the master's notification: nothing above could handle it. The detail
        // keeps its rows and says why.
        qWarning("%s: %s", qPrintable(displayName()), e.what());
        emit requeryFailed(e.message());
    }
}

void DataSet::catchUpWithMaster()
{
    if (m_masterStale && isOpen() && !isEditing())
        requeryForMaster();
}

// --- Controls and notification ------------------------------------------------------------------

bool DataSet::quiet()
{
    // Each signal held back marks a reset to come, since views would miss a change otherwise.
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return true;
    }
    return false;
}

void DataSet::emitAboutToReset()
{
    if (!quiet())
        emit aboutToReset();
}

void DataSet::emitReset()
{
    if (quiet())
        return;
    emit reset();
    emit currentRowChanged(m_current);
}

void DataSet::emitStateChanged()
{
    if (!quiet())
        emit stateChanged(m_state);
}

void DataSet::emitRowChanged(int row)
{
    if (!quiet())
        emit rowChanged(row);
}

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    // Nested disables need as many enables; only the last one replays the held signals, as one
    // reset with the state and current row.
    if (--m_disableCount > 0 || !m_pendingReset)
        return;
    m_pendingReset = false;
    emit aboutToReset();
    emit stateChanged(m_state);
    emit reset();
    emit currentRowChanged(m_current);
}

} // namespace ty3
