/*
 * Supplies the default behaviour of the data layer's support hooks and the process-wide switch
 * between an installed support object and a built-in one. instance() reads an atomic pointer that
 * install() sets, and falls back to a function-local static, so a caller never gets a null
 * reference. fromDb() and toDb() convert values between the driver and the field types. Nulls are
 * built from the field type's QMetaType, so an empty value still carries its type. beginWrite()
 * returns a guard that sends BEGIN when it is made and ROLLBACK when it is destroyed unless
 * commit() ran first.
 */
#include "platform/data/DataSetSupport.h"

#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/Sql.h"

#include <QDateTime>

#include <atomic>

namespace ty3 {

namespace {

const DataSetSupport& defaultSupport()
{
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static const DataSetSupport support;
    return support;
}

// Holds a borrowed pointer: install() stores it and instance() loads it, and nullptr selects the
// built-in default.
std::atomic<const DataSetSupport*> g_support{nullptr};

QMetaType metaTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return QMetaType::fromType<int>();
    case FieldType::Boolean:
        return QMetaType::fromType<bool>();
    case FieldType::DateTime:
        return QMetaType::fromType<QDateTime>();
    case FieldType::Text:
        return QMetaType::fromType<QString>();
    case FieldType::Money:
        return QMetaType::fromType<Money>();
    case FieldType::Double:
        return QMetaType::fromType<double>();
    case FieldType::Blob:
        return QMetaType::fromType<QByteArray>();
    case FieldType::Unknown:
        break;
    }
    // FieldType::Unknown gives a default QMetaType, so a QVariant built from it is invalid rather
    // than a typed Null.
    return {};
}

} // namespace

QVariant nullValue(FieldType type)
{
    return QVariant(metaTypeOf(type));
}

namespace {

// A plain transaction for programs that installed nothing; BEGIN IMMEDIATE on SQLite so that a
// write never meets a stale snapshot.
class PlainWrite : public DataSetSupport::WriteTransaction {
public:
    explicit PlainWrite(const QSqlDatabase& db) : m_db(db)
    {
        // The transaction starts in the constructor, so the guard's lifetime is the transaction's
        // lifetime.
        sql::exec(m_db, m_db.driverName() == QLatin1String("QSQLITE")
                            ? QStringLiteral("BEGIN IMMEDIATE")
                            : QStringLiteral("BEGIN"));
    }
    ~PlainWrite() override
    {
        // m_done is set only after COMMIT returns, so if COMMIT throws, the destructor still sends
        // ROLLBACK.
        if (!m_done) {
            // Exceptions are swallowed because a destructor is noexcept by default, and one
            // escaping it would terminate the program.
            try {
                sql::exec(m_db, QStringLiteral("ROLLBACK"));
            } catch (...) {
                // The engine ends the transaction when the connection closes.
            }
        }
    }
    void commit() override
    {
        sql::exec(m_db, QStringLiteral("COMMIT"));
        m_done = true;
    }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

} // namespace

const ColumnInfo* TableInfo::column(const QString& name) const
{
    // Names match case-insensitively and the first match wins: "amount" finds a column spelled
    // "AMOUNT". The pointer stays valid only while columns is not changed.
    for (const ColumnInfo& c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QSqlDatabase DataSetSupport::defaultDatabase() const
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

QString DataSetSupport::applyPlaceholders(const QSqlDatabase&, const QString& sql) const
{
    return sql;
}

TableInfo DataSetSupport::table(const QString&) const
{
    return {};
}

QString DataSetSupport::quoteIdentifier(const QSqlDatabase&, const QString& name) const
{
    // Embedded double quotes are doubled, so a"b becomes "a""b".
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString DataSetSupport::nullSafeEquals(const QSqlDatabase& db) const
{
    return db.driverName() == QLatin1String("QSQLITE") ? QStringLiteral("IS")
                                                       : QStringLiteral("IS NOT DISTINCT FROM");
}

QString DataSetSupport::lockRowsSuffix(const QSqlDatabase& db) const
{
    return db.driverName() == QLatin1String("QSQLITE") ? QString() : QStringLiteral(" FOR UPDATE");
}

QVariant DataSetSupport::fromDb(FieldType type, const QVariant& raw) const
{
    // Unknown fields get the raw value back untouched, Null included.
    if (type == FieldType::Unknown)
        return raw;
    if (!raw.isValid() || raw.isNull())
        return QVariant(metaTypeOf(type));
    switch (type) {
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong v = raw.toLongLong(&ok);
        // Text that does not read as a number, such as "abc", becomes a typed Null rather than 0.
        return ok ? QVariant(int(v)) : QVariant(metaTypeOf(type));
    }
    case FieldType::Boolean:
        return QVariant(raw.toBool());
    case FieldType::DateTime: {
        if (raw.metaType() == QMetaType::fromType<QDateTime>())
            return raw;
        // Any value that is not already a QDateTime is read as ISO 8601 text with optional
        // milliseconds. Text that does not parse becomes a typed Null.
        QDateTime dt = QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(dt) : QVariant(metaTypeOf(type));
    }
    case FieldType::Text:
        return raw.metaType() == QMetaType::fromType<QString>() ? raw : QVariant(raw.toString());
    case FieldType::Money: {
        const auto m = Money::fromVariant(raw);
        // An empty result from Money::fromVariant() means the raw value was not a readable amount,
        // so the field gets a typed Null.
        return m ? QVariant::fromValue(*m) : QVariant(metaTypeOf(type));
    }
    case FieldType::Double:
        return QVariant(raw.toDouble());
    case FieldType::Blob:
        return QVariant(raw.toByteArray());
    case FieldType::Unknown:
        break;
    }
    return raw;
}

QVariant DataSetSupport::toDb(const QSqlDatabase&, FieldType type, const QVariant& value) const
{
    // Only values that actually hold Money are converted, and a Null Money is bound as a Null
    // double. All other values are bound as given.
    if (type == FieldType::Money && value.metaType() == QMetaType::fromType<Money>())
        return value.isNull() ? QVariant(QMetaType::fromType<double>())
                              : QVariant(value.value<Money>().toDouble());
    return value;
}

std::unique_ptr<DataSetSupport::WriteTransaction>
DataSetSupport::beginWrite(const QSqlDatabase& db) const
{
    return std::make_unique<PlainWrite>(db);
}

const DataSetSupport& DataSetSupport::instance()
{
    const DataSetSupport* s = g_support.load();
    // Nothing installed, or install(nullptr), falls back to the built-in default.
    return s ? *s : defaultSupport();
}

void DataSetSupport::install(const DataSetSupport* support)
{
    // Only the pointer is stored, so the installed object must outlive every later instance()
    // call.
    g_support.store(support);
}

} // namespace ty3
