#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace ty3 {

/// The kinds of value a field holds. Values come back as: Integer int, Boolean bool, DateTime
/// QDateTime (local time), Text QString, Money ty3::Money, Double double, Blob QByteArray. A Null
/// value is a valid QVariant of that type for which isNull() is true.
enum class FieldType { Unknown, Integer, Boolean, DateTime, Text, Money, Double, Blob };

/// The values a number column takes where they are fewer than its type holds (a rate from 0 to
/// 100 per cent).
struct NumberRange {
    double least = 0;
    double most = 0;
};

/// A column as the data layer needs to know it.
struct ColumnInfo {
    QString name; // the column's own spelling
    FieldType type = FieldType::Unknown;
    int width = 0; // characters for text, 0 when unlimited
    bool required = false;
    QString caption; // how lists head the column; empty: its name
    std::optional<NumberRange> range; // a number column's values, where it has bounds of its own
};

/// How posted rows are written back to a table.
struct TableInfo {
    enum class Key {
        None,       // no key: rows are found by their original values
        Plain,      // a key column the caller fills in before posting
        AutoNumber, // a key the engine assigns; read back after the insert
    };
    QString name; // the table written to (the base table when asked about a view)
    Key key = Key::None;
    QString keyColumn;
    bool singleRow = false;    // exactly one row: updated without a key
    QList<ColumnInfo> columns; // the columns of the table or view asked about, for typing
    QStringList baseColumns;   // the columns of `name` a post may write
    /// A Boolean column of `name` that marks a row as deleted while it stays in the table (empty
    /// when rows are deleted for real): a post into a row another client marked so fails as it
    /// does for a row that is gone.
    QString deletedFlag;

    bool isValid() const { return !name.isEmpty(); }
    const ColumnInfo* column(const QString& name) const;
};

/// What the data layer needs from the system above it: the placeholder rule of query texts, the
/// declared tables and their column types, value conversion for each engine and the way a write
/// transaction begins. The application's library installs one at start-up; without one, texts
/// are used as they stand, types come from the driver and no table is writable.
/// The Null value of a field type (a valid QVariant whose isNull() is true; invalid for Unknown).
QVariant nullValue(FieldType type);

class DataSetSupport {
public:
    virtual ~DataSetSupport() = default;

    /// The connection a data set uses when none was given (the program's main connection).
    virtual QSqlDatabase defaultDatabase() const;
    /// The query text to prepare on this connection.
    virtual QString applyPlaceholders(const QSqlDatabase& db, const QString& sql) const;
    /// The declared table or view, or an invalid TableInfo when it is not known.
    virtual TableInfo table(const QString& name) const;
    /// A quoted identifier for this connection's engine.
    virtual QString quoteIdentifier(const QSqlDatabase& db, const QString& name) const;
    /// Operator for a comparison that treats two Nulls as equal ("IS" / "IS NOT DISTINCT FROM").
    virtual QString nullSafeEquals(const QSqlDatabase& db) const;
    /// Ending of a SELECT that locks the rows it reads until the transaction ends (the server
    /// engine); empty where the write transaction already excludes other writers.
    virtual QString lockRowsSuffix(const QSqlDatabase& db) const;
    /// A value as read from the driver, turned into the field's type. The row store takes the
    /// drivers' plain forms itself (Null; a whole number for Integer and Boolean; a double for
    /// Double; a number for Money as Money::fromVariant() reads it; a text for Text), and keeps
    /// date texts as read, asking here each time such a date is read.
    virtual QVariant fromDb(FieldType type, const QVariant& raw) const;
    /// A field value as it must be bound for this connection's engine.
    virtual QVariant toDb(const QSqlDatabase& db, FieldType type, const QVariant& value) const;

    /// A guard around one write; committed by commit(), rolled back when destroyed otherwise.
    class WriteTransaction {
    public:
        virtual ~WriteTransaction() = default;
        virtual void commit() = 0;
    };
    /// Begins a write (on SQLite: BEGIN IMMEDIATE, or a savepoint inside an open transaction).
    virtual std::unique_ptr<WriteTransaction> beginWrite(const QSqlDatabase& db) const;

    /// The installed support (a default one when none was installed). Not owned by the caller.
    static const DataSetSupport& instance();
    /// Installs `support` for the whole process (nullptr: back to the default); not owned.
    static void install(const DataSetSupport* support);
};

} // namespace ty3
