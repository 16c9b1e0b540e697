#include "tessaly/ExportRun.h"

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/Sql.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

using ty3::FieldType;
using ty3::fileio::ExportCell;
using ty3::fileio::ExportDate;

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

const QString kJournal = QStringLiteral("Journal");

FieldType typeOf(ty3::schema::Type t)
{
    using ty3::schema::Type;
    switch (t) {
    case Type::Integer:
    case Type::SmallInteger:
    case Type::AutoNumber:
        return FieldType::Integer;
    case Type::Boolean:
        return FieldType::Boolean;
    case Type::DateTime:
        return FieldType::DateTime;
    case Type::Text:
    case Type::Memo:
        return FieldType::Text;
    case Type::Currency:
        return FieldType::Money;
    case Type::Double:
        return FieldType::Double;
    case Type::Blob:
        return FieldType::Blob;
    }
    return FieldType::Unknown;
}

// Reads "yyyy-MM-ddTHH:mm:ss[.zzz]" (or with a space), as the file engine keeps dates, without
// building a QDateTime for every value.
bool parseIsoDate(QStringView s, ExportDate& d)
{
    if (s.size() < 10)
        return false;
    const auto num = [&](qsizetype at, int n, int& out) {
        if (at + n > s.size())
            return false;
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const char16_t c = s[at + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        out = v;
        return true;
    };
    d = ExportDate();
    if (!num(0, 4, d.year) || s[4] != u'-' || !num(5, 2, d.month) || s[7] != u'-' ||
        !num(8, 2, d.day))
        return false;
    if (s.size() == 10)
        return true;
    return (s[10] == u'T' || s[10] == u' ') && num(11, 2, d.hour) && s.size() >= 16 &&
           s[13] == u':' && num(14, 2, d.minute) &&
           (s.size() == 16 || (s[16] == u':' && num(17, 2, d.second)));
}

void toCell(FieldType type, const QVariant& raw, ExportCell& cell)
{
    if (raw.isNull()) {
        cell.setNull();
        return;
    }
    switch (type) {
    case FieldType::Integer:
        cell.kind = ExportCell::Kind::Integer;
        cell.integer = raw.toLongLong();
        return;
    case FieldType::Boolean:
        cell.kind = ExportCell::Kind::Boolean;
        cell.integer = raw.toBool() ? 1 : 0;
        return;
    case FieldType::DateTime: {
        if (raw.userType() == QMetaType::QString && parseIsoDate(raw.toString(), cell.date)) {
            cell.kind = ExportCell::Kind::Date;
            return;
        }
        const QDateTime dt = ty3::dateTimeFromDb(raw);
        if (!dt.isValid()) {
            cell.kind = ExportCell::Kind::Text;
            cell.text = raw.toString();
            return;
        }
        const QDate date = dt.date();
        const QTime time = dt.time();
        cell.kind = ExportCell::Kind::Date;
        cell.date = {date.year(), date.month(),  date.day(),
                     time.hour(), time.minute(), time.second()};
        return;
    }
    case FieldType::Money:
        if (const std::optional<ty3::Money> m = ty3::Money::fromVariant(raw)) {
            cell.kind = ExportCell::Kind::Money;
            cell.integer = m->units();
        } else {
            cell.setNull();
        }
        return;
    case FieldType::Double:
        cell.kind = ExportCell::Kind::Number;
        cell.number = raw.toDouble();
        return;
    default:
        cell.kind = ExportCell::Kind::Text;
        cell.text = raw.toString();
        return;
    }
}

/// The run's own connection, closed however the run ends.
class ReadConnection {
public:
    ReadConnection()
        : m_name(QStringLiteral("ty3export%1").arg(s_count.fetchAndAddRelaxed(1))),
          m_db(ty3::openCopy(m_name, ty3::mainConnection()))
    {}
    ~ReadConnection()
    {
        m_db = QSqlDatabase();
        ty3::closeConnection(m_name);
    }
    const QSqlDatabase& db() const { return m_db; }

private:
    static inline QAtomicInt s_count;
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

const QStringList& TY3_ExportTables()
{
    static const QStringList tables = {S("ContactDetails"),      S("Journal"),
                                       S("MachineDetails"),      S("MiscellanyDetails"),
                                       S("NetworkDetails"),      S("NetworkInstallDetails"),
                                       S("OrganisationDetails"), S("PartDetails"),
                                       S("ServiceDetails"),      S("SoftwareInstallDetails"),
                                       S("MediaDetails"),        S("SoftwareDetails"),
                                       S("TaskDetails")};
    return tables;
}

ty3::fileio::ExportSettings TY3_ExportSettings(const QString& ATable)
{
    ty3::fileio::ExportSettings s;
    s.title = ATable;
    s.generator = QStringLiteral("Tessaly 3.0 Export");
    s.captions = true;
    s.zeroAsBlank = true;
    return s;
}

TExportRun::TExportRun(const QString& ATable)
{
    // Only the names of the list: a typed name never reaches the SQL text.
    const QStringList& tables = TY3_ExportTables();
    const auto it = std::find_if(tables.cbegin(), tables.cend(), [&](const QString& t) {
        return t.compare(ATable, Qt::CaseInsensitive) == 0;
    });
    if (it == tables.cend())
        throw ty3::Error(QStringLiteral("\"%1\" cannot be exported. Choose one of the tables "
                                        "in the list.")
                             .arg(ATable));
    FTable = *it;
    QList<ty3::schema::Column> columns;
    if (const ty3::schema::View* view = ty3::schema::findView(FTable))
        columns = view->columns;
    else if (const ty3::schema::Table* table = ty3::schema::findTable(FTable))
        columns = table->columns;
    for (const ty3::schema::Column& c : columns) {
        const FieldType type = typeOf(c.type);
        // A password is never exported, not even its hash; pictures are no table values.
        if (type == FieldType::Blob || c.name.compare(S("Password"), Qt::CaseInsensitive) == 0)
            continue;
        FAll.append({c.name, type});
    }
    FColumns = FAll;
}

void TExportRun::SetColumns(const QStringList& ANames)
{
    QList<TExportColumn> chosen;
    for (const QString& name : ANames) {
        auto it = std::find_if(FAll.cbegin(), FAll.cend(), [&](const TExportColumn& c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == FAll.cend())
            throw ty3::Error(QStringLiteral("%1 has no column \"%2\".").arg(FTable, name));
        chosen.append(*it);
    }
    if (chosen.isEmpty())
        throw ty3::Error(QStringLiteral("Choose at least one column to export."));
    FColumns = chosen;
}

QString TExportRun::whereClause(const QSqlDatabase& ADb) const
{
    // The journal is the one table in the list: its archived entries stay out.
    if (FTable == kJournal)
        return QStringLiteral(" WHERE %1 = %2")
            .arg(ty3::Dialect::forDatabase(ADb).quoteIdentifier(S("Archive")),
                 ty3::Dialect::forDatabase(ADb).falseLiteral());
    return QString();
}

QString TExportRun::SelectSql(const QSqlDatabase& ADb) const
{
    const ty3::Dialect& dialect = ty3::Dialect::forDatabase(ADb);
    QStringList names;
    for (const TExportColumn& c : FColumns)
        names << dialect.quoteIdentifier(c.name);
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
        .arg(names.join(QStringLiteral(", ")), dialect.quoteIdentifier(FTable), whereClause(ADb),
             dialect.quoteIdentifier(S("ID")));
}

QString TExportRun::CountSql(const QSqlDatabase& ADb) const
{
    return QStringLiteral("SELECT COUNT(*) FROM %1%2")
        .arg(ty3::Dialect::forDatabase(ADb).quoteIdentifier(FTable), whereClause(ADb));
}

void TExportRun::Check() const
{
    const QSqlDatabase db = ty3::mainConnection();
    ty3::sql::rows(db, SelectSql(db) + ty3::Dialect::forDatabase(db).limit(0));
}

TExportResult TExportRun::Run(ty3::fileio::TableWriter& AWriter, const Progress& AProgress) const
{
    TExportResult result;
    const ReadConnection connection;
    const QSqlDatabase& db = connection.db();
    const long long total = ty3::sql::scalar(db, CountSql(db)).toLongLong();

    QStringList captions;
    for (const TExportColumn& c : FColumns)
        captions << c.name;
    AWriter.begin(captions, total);

    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(SelectSql(db)))
        throw ty3::DatabaseError(QStringLiteral("%1 cannot be read: %2")
                                     .arg(FTable, ty3::sql::errorText(query.lastError())));
    const qsizetype n = FColumns.size();
    ty3::fileio::ExportRow row(static_cast<std::size_t>(n));
    while (query.next()) {
        for (qsizetype i = 0; i < n; ++i)
            toCell(FColumns.at(i).type, query.value(int(i)), row[std::size_t(i)]);
        AWriter.writeRow(row);
        ++result.rows;
        // Now and then: the user may stop the run.
        if (AProgress && (result.rows & 0xFF) == 0 &&
            !AProgress(result.rows, std::max(total, result.rows))) {
            result.cancelled = true;
            break;
        }
    }
    if (!result.cancelled && query.lastError().isValid())
        throw ty3::DatabaseError(QStringLiteral("%1 cannot be read: %2")
                                     .arg(FTable, ty3::sql::errorText(query.lastError())));
    query.finish();
    if (result.cancelled)
        return result;
    if (AProgress)
        AProgress(result.rows, std::max(total, result.rows));
    AWriter.commit();
    result.warnings = AWriter.warnings();
    return result;
}
