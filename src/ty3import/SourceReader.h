#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace ty3::transfer {

/// A value as the engine holds it: Null, a whole number, a real, a text (UTF-8) or bytes. Text
/// and bytes point into the engine's row and stay valid until the cursor moves on.
struct Cell {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr;
    qsizetype size = 0;
};

/// The rows of one source table, read forward once.
class SourceCursor {
public:
    virtual ~SourceCursor();
    /// Moves to the next row; false at the end.
    virtual bool next() = 0;
    /// A column of the current row, by its place in the list the cursor was opened with, as the
    /// Qt driver of the engine hands it over.
    virtual QVariant value(int column) const = 0;
    /// The same column as the engine holds it, where the cursor reads the engine directly (an
    /// SQLite source); false when only value() can tell it.
    virtual bool cell(int column, Cell* out) const;
};

/// Where the transfer reads from. The source is only read, within one consistent snapshot
/// between begin() and end(), so that counts and rows agree while others write to it.
class SourceReader {
public:
    virtual ~SourceReader();
    virtual void begin() = 0;
    virtual void end() = 0;
    /// The number of rows of a table.
    virtual qint64 count(const QString& table) = 0;
    /// Reads the named columns of a table; `orderBy` (a column) and `limit` (0: all) are optional.
    virtual std::unique_ptr<SourceCursor> read(const QString& table, const QStringList& columns,
                                               const QString& orderBy = {}, int limit = 0) = 0;
};

/// A source database opened through Qt SQL, either engine. A PostgreSQL source is read through a
/// server-side cursor in blocks, so a large table never sits in memory at once; an SQLite source
/// is read by a statement on the connection's own handle, which streams by itself and hands each
/// value over as the engine holds it (see SourceCursor::cell()).
///
/// With a `schema`, the tables are those of a file attached to `db` under that name; its snapshot
/// is then the transaction of `db` itself, and begin() and end() leave it alone.
class SqlSourceReader final : public SourceReader {
public:
    explicit SqlSourceReader(QSqlDatabase db, QString schema = {});
    ~SqlSourceReader() override;

    void begin() override;
    void end() override;
    qint64 count(const QString& table) override;
    std::unique_ptr<SourceCursor> read(const QString& table, const QStringList& columns,
                                       const QString& orderBy = {}, int limit = 0) override;

    /// Rows fetched from a server-side cursor at a time.
    static constexpr int kFetchSize = 2000;

private:
    /// The table's name for a statement, with its schema where there is one.
    QString qualified(const QString& table) const;

    QSqlDatabase m_db;
    QString m_schema;
    bool m_inSnapshot = false;
};

} // namespace ty3::transfer
