#pragma once

#include "IdMap.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ty3::transfer {

class PasswordHashes;

/// A prepared statement on an SQLite handle, for the copy inside the engine.
class EngineStatement {
public:
    /// Throws the engine's DatabaseError when it will not prepare the text.
    EngineStatement(sqlite3* db, const QString& text);
    ~EngineStatement();
    EngineStatement(const EngineStatement&) = delete;
    EngineStatement& operator=(const EngineStatement&) = delete;

    void bind(int index, qint64 value);
    void bind(int index, const QString& value);
    /// One step; true with a row. A failure is thrown as the engine's DatabaseError, the
    /// statement reset.
    bool step();
    /// Steps to the end and resets; throws like step().
    void run();
    void reset();
    qint64 integer(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

/// The source of a run between two SQLite files, attached read-only to the target's connection
/// under kSchema, so that rows go from table to table inside the engine. While attached, the
/// connection has the functions the copy needs (ty3_transfer_id: a record ID through the run's
/// map; ty3_transfer_money: an amount rounded as the program stores it; ty3_transfer_password:
/// a password as the program stores it), a larger page cache, and
/// a progress handler that lets the window live and stop a long statement. All of it goes when
/// the object does; the target must then no longer be in a transaction.
class AttachedSource {
public:
    /// The attachment's schema name.
    static const QString kSchema;

    /// Attaches `sourceFile` to the target connection; nullptr where the engine cannot attach it
    /// read-only (the target inside a transaction, file names not read as URIs, a file it cannot
    /// open), and the caller then reads the source through its own connection. `map` is read by
    /// ty3_transfer_id, and `passwords` (may be null) gives ty3_transfer_password its hashes,
    /// while the object lives.
    static std::unique_ptr<AttachedSource> attach(const QSqlDatabase& target,
                                                  const QString& sourceFile, const IdMap* map,
                                                  PasswordHashes* passwords = nullptr);
    ~AttachedSource();
    AttachedSource(const AttachedSource&) = delete;
    AttachedSource& operator=(const AttachedSource&) = delete;

    sqlite3* handle() const { return m_db; }

    /// Whether the table is declared in the source exactly as in the target: then every source
    /// row already holds to the target's column types and checks.
    bool sameDefinition(const QString& table);
    /// Whether any trigger fires on the target table.
    bool hasTriggers(const QString& table);
    /// Whether the target table holds no row.
    bool targetEmpty(const QString& table);

    /// Called during long statements: may let the window handle its messages; true stops the
    /// statement, which then throws UserCancelled.
    void setPoll(std::function<bool()> poll) { m_poll = std::move(poll); }
    /// Runs the statement to its end where it may be stopped by the poll; throws UserCancelled
    /// when it was, else like EngineStatement::run().
    void run(EngineStatement& statement);

    /// Engine steps between two calls of the poll.
    static constexpr int kPollSteps = 20000;
    /// The page cache of the target during the run, in KiB (at least; a larger one is kept).
    static constexpr int kCacheKiB = 64 * 1024;

private:
    explicit AttachedSource(sqlite3* db);
    static int progress(void* self);

    sqlite3* m_db;
    std::function<bool()> m_poll;
    bool m_interruptible = false;
    bool m_interrupted = false;
    QString m_cacheBefore; // the target's cache_size before the run; empty: unchanged
};

/// The secondary indexes of a target table, dropped while the table's rows go in and made again
/// once after (by their own statements, in their order, with their statistics), instead of being
/// kept up row by row. Undone with the run's transaction if it fails before restore().
class IndexesSetAside {
public:
    IndexesSetAside(AttachedSource& engine, const QString& table);
    /// Makes the indexes again; a long step the poll may stop.
    void restore();

private:
    struct Kept {
        QString name;
        QString sql;
        std::vector<std::pair<QString, QString>> stats; // sqlite_stat1: tbl, stat
    };
    AttachedSource& m_engine;
    std::vector<Kept> m_kept;
};

/// The target's CHECK constraints left to the source for as long as the object lives: for a
/// table declared alike in both files without triggers, whose rows met the same checks when they
/// were written (as the engine itself assumes when it copies between tables of one shape). Types
/// and NOT NULL are still enforced. Statements must be prepared while it lives.
class ChecksTrusted {
public:
    explicit ChecksTrusted(sqlite3* db);
    ~ChecksTrusted();
    ChecksTrusted(const ChecksTrusted&) = delete;
    ChecksTrusted& operator=(const ChecksTrusted&) = delete;

private:
    sqlite3* m_db;
    bool m_before = false;
};

} // namespace ty3::transfer
