#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace ty3::transfer {

/// The rows of one source table, read forward once.
class SourceCursor {
public:
    virtual ~SourceCursor();
    /// Moves to the next row; false at the end.
    virtual bool next() = 0;
    /// A column of the current row, by its place in the list the cursor was opened with.
    virtual QVariant value(int column) const = 0;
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
/// is read by a forward-only statement, which streams by itself.
class SqlSourceReader final : public SourceReader {
public:
    explicit SqlSourceReader(QSqlDatabase db);
    ~SqlSourceReader() override;

    void begin() override;
    void end() override;
    qint64 count(const QString& table) override;
    std::unique_ptr<SourceCursor> read(const QString& table, const QStringList& columns,
                                       const QString& orderBy = {}, int limit = 0) override;

    /// Rows fetched from a server-side cursor at a time.
    static constexpr int kFetchSize = 2000;

private:
    QSqlDatabase m_db;
    bool m_inSnapshot = false;
};

} // namespace ty3::transfer
