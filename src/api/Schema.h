#pragma once

#include "api/Dialect.h"
#include "platform/data/DataSetSupport.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The database schema, declared once: every table with its columns in physical order, the views,
// the indexes and the rows a new database starts with. The DDL of both engines, the upgrade, the
// test fixtures and the column types that grids and reports need are all taken from here.
namespace ty3::schema {

/// Logical column types; each engine renders them in its own way.
enum class Type {
    Integer,
    SmallInteger,
    AutoNumber,
    Boolean,
    DateTime,
    Text, // with a width
    Memo,
    Currency,
    Double,
    Blob,
};

/// The format step that brought a table or column into the schema, oldest first. `Core` is
/// everything a database of the oldest supported format already has.
enum class Step {
    Core,
    V30f,    // MiscUses.UsageCount in place of MiscUses.Using
    V30i,    // Aliases
    Monitor, // MonitorAlerts, MonitorItems, MonitorMachines
    Types,   // MachineTypes, PartTypes
    Loanees, // MiscUses.Description as wide as an individual's name
};
inline constexpr Step kLatestStep = Step::Loanees;

struct Column {
    QString name; // as the system spells it
    Type type = Type::Integer;
    int width = 0;        // characters, for Text only
    bool notNull = false; // every Boolean but MonitorAlerts.Notified is NOT NULL, default false
    Step addedIn = Step::Core;
    QString replaces; // the column of the same type it took the place of in older formats
    Step widenedIn = Step::Core; // the step that gave a text column its width, when it had another
    int oldWidth = 0;            // the width before that step
    QString caption; // how lists and headings name the column, where its words are not enough
    /// The values a number column takes where they are fewer than its type holds; the boxes
    /// that edit it refuse others (the database itself is not asked to).
    std::optional<ty3::NumberRange> range;

    /// The name users read: `caption`, else the name's words ("DateInstalled" -> "Date
    /// Installed"). Only for showing: SQL and settings keep `name`.
    QString displayName() const;

    /// The text width a database of the given format has (`width` from `widenedIn` on).
    int widthIn(Step format) const { return format < widenedIn ? oldWidth : width; }

    bool isText() const { return type == Type::Text || type == Type::Memo; }
};

/// How a table's rows are identified when they are written back.
enum class KeyKind {
    None,       // no key: rows are found by their original values (Options: its one row)
    RecordId,   // "ID", a plain integer taken from Items
    AutoNumber, // the table's autonumber column, assigned by the engine
};

struct Index {
    QString name;
    QStringList columns; // in key order
    /// For an index of some rows only: the condition they meet, rendered for an engine; unset
    /// for an index of every row.
    std::function<QString(Engine)> where = {};
};

/// Rows a new table starts with, in order; each row holds one value per listed column.
struct SeedRows {
    QStringList columns;
    QList<QVariantList> rows;
};

struct Table {
    QString name;
    QList<Column> columns;
    KeyKind key = KeyKind::None;
    Step addedIn = Step::Core;
    QString itemType; // the item-type word of a record table, empty for the others
    QList<Index> indexes;
    SeedRows seed;
    bool singleRow = false; // Options: exactly one row, read and written as such

    /// The key column, or an empty string when the table has no key.
    QString keyColumn() const;
    /// Case-insensitive look-up; nullptr when absent.
    const Column* column(const QString& name) const;
    int columnIndex(const QString& name) const;
    /// The column names in physical order.
    QStringList columnNames() const;
};

/// A display column of a view: the Description of the record a reference column names.
struct Lookup {
    QString reference; // column of the base table
    QString name;      // display column, placed right after the reference
    QString table;     // the table the reference points into (by its ID)
};

struct View {
    QString name;
    QString baseTable;
    QList<Lookup> lookups;
    QList<Column> computed;        // FullName, InUse, Available
    QString filterColumn;          // a Boolean column that must be true, or empty
    bool filterUnattached = false; // SpareParts: AttachmentID is Null
    QList<Column> columns;         // the output columns in order, with their types

    const Column* column(const QString& name) const;
    QStringList columnNames() const;
};

const QList<Table>& tables();
const QList<View>& views();
/// Case-insensitive look-ups; nullptr when absent.
const Table* findTable(const QString& name);
const View* findView(const QString& name);
/// A column of a table or view, found without regard to case; nullptr when absent.
const Column* findColumn(const QString& tableOrView, const QString& column);

/// A column name as words: a space before each word that begins with a capital, underscores as
/// spaces, the first letter a capital ("InUse" -> "In Use", "MachineUNC" -> "Machine UNC").
QString wordsOf(const QString& name);

// Rendering. `format` gives a database as an older format had it (for upgrade tests): tables and
// columns added by a later step are left out and the columns they replaced put back.

/// One column definition for CREATE TABLE; `recordKey` for the plain integer key of a record table.
QString columnDefinition(Engine engine, const Column& column, bool recordKey = false);
QString createTableStatement(Engine engine, const Table& table, Step format = kLatestStep);
QStringList createIndexStatements(Engine engine, const Table& table, Step format = kLatestStep);
/// The names of the table's columns as a database of the given format has them, in order.
QStringList columnNamesIn(const Table& table, Step format = kLatestStep);
QString createViewStatement(Engine engine, const View& view, Step format = kLatestStep);
QString dropViewStatement(Engine engine, const View& view);
/// INSERT with one '?' per listed column.
QString insertStatement(Engine engine, const Table& table, const QStringList& columns);

/// Every DDL statement of a new database in order: extensions, tables, indexes, views. Seed rows
/// are not statements of their own: they are bound (see insertSeedRows).
QStringList createStatements(Engine engine, Step format = kLatestStep);

/// Inserts the table's seed rows with bound values.
void insertSeedRows(const QSqlDatabase& db, const Table& table);

/// Creates the full schema with its seed rows and the Options row in an empty database, in one
/// transaction. Throws DatabaseError, leaving the database as it was, when it already holds a
/// table or a view or when a statement fails.
void createDatabase(const QSqlDatabase& db, Step format = kLatestStep);

/// Whether the database holds any table or view of its own (system objects aside).
bool hasUserObjects(const QSqlDatabase& db);

} // namespace ty3::schema
