/*
 * Adapts the schema declaration and the engine dialects to the data-set layer's DataSetSupport
 * interface. The installed SchemaSupport gives the data-set layer several things: a table's or
 * view's columns and key, placeholder and identifier text in the dialect of a given connection,
 * value conversions both ways, and a write transaction backed by ty3::Transaction.
 * installDataSetSupport() builds the one SchemaSupport and installs it.
 */
#include "api/DataSetSchemaSupport.h"

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSetSupport.h"

#include <QDateTime>

namespace ty3 {

namespace {

// Maps a declared column type to a data-set field type, and several declared types share one field
// type. For example, SmallInteger and AutoNumber both become Integer, and Memo becomes Text. A
// value outside the listed cases falls through to Unknown.
FieldType fieldType(schema::Type t)
{
    switch (t) {
    case schema::Type::Integer:
    case schema::Type::SmallInteger:
    case schema::Type::AutoNumber:
        return FieldType::Integer;
    case schema::Type::Boolean:
        return FieldType::Boolean;
    case schema::Type::DateTime:
        return FieldType::DateTime;
    case schema::Type::Text:
    case schema::Type::Memo:
        return FieldType::Text;
    case schema::Type::Currency:
        return FieldType::Money;
    case schema::Type::Double:
        return FieldType::Double;
    case schema::Type::Blob:
        return FieldType::Blob;
    }
    return FieldType::Unknown;
}

ColumnInfo columnInfo(const schema::Column& c)
{
    ColumnInfo info;
    info.name = c.name;
    info.type = fieldType(c.type);
    // Only Text keeps its declared width; a Memo column, though also read as Text, gets width 0.
    info.width = c.type == schema::Type::Text ? c.width : 0;
    info.required = c.notNull;
    info.caption = c.displayName();
    info.range = c.range;
    return info;
}

// Fills the name, key kind, key column, single-row flag and base column names of a table. A view
// calls this with its base table, so its writes go to that table.
void describeBase(const schema::Table& t, TableInfo& info)
{
    info.name = t.name;
    info.keyColumn = t.keyColumn();
    switch (t.key) {
    case schema::KeyKind::None:
        info.key = TableInfo::Key::None;
        break;
    case schema::KeyKind::RecordId:
        info.key = TableInfo::Key::Plain;
        break;
    case schema::KeyKind::AutoNumber:
        info.key = TableInfo::Key::AutoNumber;
        break;
    }
    info.singleRow = t.singleRow;
    info.baseColumns = t.columnNames();
    // "Delete" archives a record: to another client the row is gone from then on.
    if (const schema::Column* archive = t.column(QStringLiteral("Archive"));
        archive && archive->type == schema::Type::Boolean)
        info.deletedFlag = archive->name;
}

class SchemaSupport final : public DataSetSupport {
public:
    QSqlDatabase defaultDatabase() const override { return mainConnection(); }

    QString applyPlaceholders(const QSqlDatabase& db, const QString& sql) const override
    {
        if (!db.isValid())
            return TY3_ApplyPlaceholders(sql);
        return TY3_ApplyPlaceholders(sql, Dialect::forDatabase(db));
    }

    // Looks the name up as a table first and then as a view; a name that is neither gives a
    // default TableInfo. A view whose base table is not declared gets its columns but no name or
    // key.
    TableInfo table(const QString& name) const override
    {
        TableInfo info;
        if (const schema::Table* t = schema::findTable(name)) {
            describeBase(*t, info);
            for (const schema::Column& c : t->columns)
                info.columns.append(columnInfo(c));
        } else if (const schema::View* v = schema::findView(name)) {
            // A view writes to its base table; its display and computed columns are not written.
            if (const schema::Table* base = schema::findTable(v->baseTable))
                describeBase(*base, info);
            for (const schema::Column& c : v->columns)
                info.columns.append(columnInfo(c));
        }
        return info;
    }

    QString quoteIdentifier(const QSqlDatabase& db, const QString& name) const override
    {
        return Dialect::forDatabase(db).quoteIdentifier(name);
    }

    QVariant fromDb(FieldType type, const QVariant& raw) const override
    {
        if (type == FieldType::DateTime) {
            const QDateTime dt = dateTimeFromDb(raw);
            // A value that dateTimeFromDb cannot read comes back as the field type's null value
            // rather than as an invalid date.
            return dt.isValid() ? QVariant(dt) : nullValue(type);
        }
        return DataSetSupport::fromDb(type, raw);
    }

    QVariant toDb(const QSqlDatabase& db, FieldType type, const QVariant& value) const override
    {
        // An invalid QVariant and a null one are both treated as null; the nulls returned below
        // are typed, so the bound value keeps the column's type even without a value.
        const bool null = !value.isValid() || value.isNull();
        const Dialect& d = Dialect::forDatabase(db);
        switch (type) {
        case FieldType::DateTime:
            return d.dateTimeValue(null ? QDateTime() : value.toDateTime());
        case FieldType::Money:
            // A null Money is bound as a null of the same metatype the dialect uses for money
            // values, e.g. the type that moneyValue(Money()) returns.
            if (null)
                return QVariant(d.moneyValue(Money()).metaType());
            return d.moneyValue(value.value<Money>());
        case FieldType::Boolean:
            return null ? QVariant(QMetaType::fromType<bool>()) : QVariant(value.toBool());
        default:
            return DataSetSupport::toDb(db, type, value);
        }
    }

    class Write final : public WriteTransaction {
    public:
        // The Transaction begins in this constructor; a Write destroyed without commit() leaves
        // the Transaction to roll the work back.
        explicit Write(const QSqlDatabase& db) : m_tx(db) {}
        void commit() override { m_tx.commit(); }

    private:
        Transaction m_tx;
    };

    std::unique_ptr<WriteTransaction> beginWrite(const QSqlDatabase& db) const override
    {
        return std::make_unique<Write>(db);
    }
};

} // namespace

void installDataSetSupport()
{
    // Built on the first call and kept for the program's life; every call installs this same
    // object.
    static const SchemaSupport support;
    DataSetSupport::install(&support);
}

} // namespace ty3
