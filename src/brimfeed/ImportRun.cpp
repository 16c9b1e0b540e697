#include "brimfeed/ImportRun.h"

#include "api/Connection.h"
#include "api/TY3_API_Records.h"
#include "brimfeed/DirectImport.h"
#include "brimfeed/ImportCheck.h"
#include "brimfeed/MachineBlocks.h"
#include "brimfeed/RecordBuilders.h"
#include "brimfeed/RowFeed.h"
#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/Sql.h"
#include "platform/fileio/TextReader.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr qint64 kProgressMs = 50;
// A batch is committed after this long even when it has fewer rows, so that other clients are
// never kept waiting for long.
constexpr qint64 kBatchMs = 1000;
constexpr int kReportedFailures = 50;
// How often (in rows) a batch's changed pages are compared with the cache's room, and its time
// with its limit.
constexpr int kPagesEvery = 64;
constexpr int kClockEvery = 16;

/// The savepoint of one row, on the statements kept for the run: rolled back unless released.
class RowSavepoint {
public:
    explicit RowSavepoint(const QSqlDatabase& db) : m_db(db)
    {
        ty3::RecordWriteCache::exec(m_db, QStringLiteral("SAVEPOINT ty3_row"));
    }
    ~RowSavepoint()
    {
        if (m_done)
            return;
        try {
            ty3::RecordWriteCache::exec(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT ty3_row"));
            ty3::RecordWriteCache::exec(m_db, QStringLiteral("RELEASE SAVEPOINT ty3_row"));
        } catch (...) {
            // Nothing more can be done while unwinding (as with ty3::Transaction).
        }
    }
    RowSavepoint(const RowSavepoint&) = delete;
    RowSavepoint& operator=(const RowSavepoint&) = delete;

    void release()
    {
        ty3::RecordWriteCache::exec(m_db, QStringLiteral("RELEASE SAVEPOINT ty3_row"));
        m_done = true;
    }

private:
    const QSqlDatabase& m_db;
    bool m_done = false;
};

/// On SQLite, room in the connection's page cache for the pages of a whole batch while the run
/// lasts: a smaller cache writes changed pages to the log before the commit, and again when the
/// batch changes them once more. A large table's indexes take new entries all over, so the room
/// is for them as well. Statements that write many rows keep what they change in memory, in case
/// they are undone, instead of in a temporary file. The connection's own settings come back
/// afterwards.
class BatchCache {
public:
    explicit BatchCache(const QSqlDatabase& db) : m_db(db), m_handle(ty3::sqliteHandle(db))
    {
        if (!m_handle)
            return;
        m_oldCache = ty3::sql::scalar(db, QStringLiteral("PRAGMA cache_size"));
        // Negative sizes are in KiB, positive ones in pages (of 4 KiB unless set otherwise).
        const qint64 old = m_oldCache.toLongLong();
        if (old < 0 ? -old >= kCacheKiB : old * 4 >= kCacheKiB)
            m_oldCache = QVariant();
        else
            ty3::sql::exec(db, QStringLiteral("PRAGMA cache_size=-%1").arg(kCacheKiB));
        // The log is copied into the file when it holds a batch's pages rather than after every
        // commit: a batch of a large table changes its indexes all over, and each copy writes
        // them again and waits for the disk twice.
        m_oldCheckpoint = ty3::sql::scalar(db, QStringLiteral("PRAGMA wal_autocheckpoint"));
        if (m_oldCheckpoint.toLongLong() > 0 && m_oldCheckpoint.toLongLong() < kCheckpointPages)
            ty3::sql::scalar(db,
                             QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kCheckpointPages));
        else
            m_oldCheckpoint = QVariant();
        // 2 is "memory". Changing it drops the connection's temporary tables: where there are
        // any, it is left as it is.
        m_oldTempStore = ty3::sql::scalar(db, QStringLiteral("PRAGMA temp_store"));
        if (m_oldTempStore.toInt() == 2 ||
            ty3::sql::scalar(db, QStringLiteral("SELECT count(*) FROM temp.sqlite_master"))
                    .toInt() > 0)
            m_oldTempStore = QVariant();
        else
            ty3::sql::exec(db, QStringLiteral("PRAGMA temp_store=2"));
    }
    ~BatchCache()
    {
        try {
            if (m_oldCache.isValid())
                ty3::sql::exec(m_db,
                               QStringLiteral("PRAGMA cache_size=%1").arg(m_oldCache.toLongLong()));
            if (m_oldTempStore.isValid())
                ty3::sql::exec(m_db,
                               QStringLiteral("PRAGMA temp_store=%1").arg(m_oldTempStore.toInt()));
            if (m_oldCheckpoint.isValid())
                ty3::sql::scalar(m_db, QStringLiteral("PRAGMA wal_autocheckpoint=%1")
                                           .arg(m_oldCheckpoint.toLongLong()));
        } catch (...) {
            // The connection keeps the run's settings; nothing is lost by them.
        }
    }
    BatchCache(const BatchCache&) = delete;
    BatchCache& operator=(const BatchCache&) = delete;

    /// A new batch begins.
    void begin() const { filled(); }
    /// True once the open batch has changed more pages than the cache holds, so that they began
    /// to go to the log before the commit: the batch is then as large as it should be.
    bool filled() const
    {
        if (!m_handle)
            return false;
        int spilled = 0;
        int highest = 0;
        // Counted since it was asked last.
        sqlite3_db_status(m_handle, SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 1);
        return spilled > 0;
    }

private:
    static constexpr qint64 kCacheKiB = 65536;
    static constexpr qint64 kCheckpointPages = kCacheKiB / 4; // pages of 4 KiB
    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    QVariant m_oldCache;
    QVariant m_oldTempStore;
    QVariant m_oldCheckpoint;
};

/// The look through the whole file for numbers that the way of writing them chosen would read as
/// other numbers (TDecimalMarkCheck), on a reader of its own. A delimited text file is looked
/// through on a thread of its own while the first batch is written: no batch is committed before
/// the look has found nothing, and a refusal undoes the open batch, so that nothing is written
/// either way. Other files are looked through first.
class MarksLook {
public:
    MarksLook(const TImportConverter& AConverter, ty3::fileio::TableReader& AReader)
        : m_marks(AConverter, AReader.columnNames(), AReader.numbersAsWritten())
    {
        if (!m_marks.columns().isEmpty())
            m_again = AReader.reopen();
        m_done = m_again == nullptr;
        m_concurrent = !m_done && dynamic_cast<ty3::fileio::TextReader*>(&AReader) != nullptr;
    }
    ~MarksLook()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    MarksLook(const MarksLook&) = delete;
    MarksLook& operator=(const MarksLook&) = delete;

    /// Begins the look: alongside the import, or here and now, told `AGoOn` (false stops it).
    /// False when the look here was stopped; throws what settle() throws.
    bool begin(const std::function<bool()>& AGoOn)
    {
        if (m_done)
            return true;
        if (m_concurrent) {
            m_thread = std::thread([this] { look(); });
            return true;
        }
        if (!TY3_CheckDecimalMarks(*m_again, m_marks, [&AGoOn](double) { return AGoOn(); }))
            return false;
        m_done = true;
        settle();
        return true;
    }
    /// True once the look is over (found nothing, or settle() throws).
    bool finished() const { return m_done || m_finished.load(); }
    /// Waits for the look to end. Throws ty3::Error with the refusal, or what reading the file
    /// threw.
    void settle()
    {
        if (m_thread.joinable())
            m_thread.join();
        m_done = true;
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (const QString refusal = m_marks.refusal(); !refusal.isEmpty())
            throw ty3::Error(refusal);
    }

private:
    void look()
    {
        try {
            TY3_CheckDecimalMarks(*m_again, m_marks, [this](double) { return !m_stop.load(); });
        } catch (...) {
            m_failure = std::current_exception();
        }
        m_finished = true;
    }

    TDecimalMarkCheck m_marks;
    std::unique_ptr<ty3::fileio::TableReader> m_again;
    bool m_done = false;
    bool m_concurrent = false;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::exception_ptr m_failure;
};

/// The look found numbers read two ways, or could not read the file: nothing is written.
struct MarksRefused {
    std::exception_ptr cause;
};

/// The result with its failures in the order of their lines: rows held back to be written
/// together are refused by the engine after later rows were refused on reading.
TImportResult inFileOrder(TImportResult result)
{
    std::stable_sort(
        result.failures.begin(), result.failures.end(),
        [](const TImportFailure& a, const TImportFailure& b) { return a.line < b.line; });
    return result;
}

} // namespace

TImportRun::TImportRun(QString ATable, TImportProfile AProfile)
    : m_table(std::move(ATable)), m_profile(std::move(AProfile))
{}

TImportResult TImportRun::run(ty3::fileio::TableReader& AReader, TImportResult* partial)
{
    const TImportConverter converter(importFields(m_table), m_profile, AReader.columnNames());
    // Numbers that the way of writing them chosen would read as other numbers than the file
    // means: the whole file is looked through, and refused before anything is written.
    MarksLook marks(converter, AReader);
    {
        const TImportResult nothing;
        if (!marks.begin([&] { return !m_progress || m_progress(0.0, nothing); })) {
            TImportResult stopped;
            stopped.cancelled = true;
            return stopped;
        }
    }
    const QSqlDatabase db = ty3::mainConnection();
    // For the whole run: the generic lists read once, the writers' statements prepared once.
    // Each row has a savepoint of its own below, so the writers need none.
    const TGenericListsCache genericLists;
    const ty3::RecordWriteCache statements(db);
    const BatchCache cache(db);
    TImportLookups lookups;
    // Machines from delimited text into SQLite go the direct way where a row allows it.
    auto* text = dynamic_cast<ty3::fileio::TextReader*>(&AReader);
    const std::unique_ptr<TDirectImport> lane =
        text && text->isDelimited() ? TDirectImport::forTable(m_table, converter, db) : nullptr;
    // The machines it holds back take their IDs before a look-up makes a record, so that every
    // record takes the ID it would take when written one by one.
    if (lane)
        lookups.setBeforeWrite([&lane] { lane->reserveIds(); });
    // Into PostgreSQL, the converted machines go a block at a time, with the records their
    // look-ups make.
    const std::unique_ptr<TMachineBlocks> blocks =
        lane ? nullptr : TMachineBlocks::forTable(m_table, db, m_rowsPerStatement, lookups);
    TImportResult result;
    std::optional<ty3::Transaction> batch;
    QList<qint64> batchLines; // rows of the open batch that were written
    int rowsBeforeBatch = 0;  // file rows handled before the open batch began
    int rowsSeen = 0;

    // A failure of the surroundings: the import ends here, and says so once. What the open
    // batch wrote is kept only when the engine still holds it and can commit it.
    auto stop = [&](const ty3::DatabaseError& e, int lastRowKept) {
        bool kept = false;
        bool marksFine = true;
        try {
            marks.settle();
        } catch (...) {
            marksFine = false; // the batch is not kept; the failure is what is said
        }
        if (batch && batch->isOpen() && marksFine) {
            try {
                batch->commit();
                kept = true;
            } catch (const ty3::Error&) {
                // Nothing of the batch is kept after all.
            }
        }
        batch.reset();
        if (!kept) {
            result.imported -= int(batchLines.size());
            lastRowKept = rowsBeforeBatch;
        }
        batchLines.clear();
        lookups.clear();
        result.stoppedBy =
            e.failure() == ty3::DbFailure::Other ? ty3::DbFailure::WorkUndone : e.failure();
        result.stoppedAfterRow = lastRowKept;
    };

    // No batch is committed before the look through the numbers has found nothing.
    auto settleMarks = [&] {
        try {
            marks.settle();
        } catch (...) {
            throw MarksRefused{std::current_exception()};
        }
    };
    // False when the batch could not be committed for a reason that stops the import.
    auto commitBatch = [&] {
        if (!batch)
            return true;
        settleMarks();
        try {
            batch->commit();
        } catch (const ty3::DatabaseError& e) {
            if (e.environmental()) {
                stop(e, rowsBeforeBatch);
                return false;
            }
            // The whole batch is gone: its rows were not imported after all.
            result.imported -= int(batchLines.size());
            for (qint64 line : std::as_const(batchLines))
                result.failures << TImportFailure{line, e.message()};
            lookups.clear();
        } catch (const ty3::Error& e) {
            result.imported -= int(batchLines.size());
            for (qint64 line : std::as_const(batchLines))
                result.failures << TImportFailure{line, e.message()};
            lookups.clear();
        }
        batch.reset();
        batchLines.clear();
        rowsBeforeBatch = rowsSeen;
        return true;
    };

    QElapsedTimer clock;
    clock.start();
    QElapsedTimer batchClock;
    int inBatch = 0;
    // The rows written to the open batch without a savepoint of their own, as converted: written
    // again one by one, each in a savepoint, when one of them fails. A savepoint per row costs
    // the engine a copy of every page the row changes, so rows go without one until one fails.
    // Rows written the direct way keep their cells as the file gave them instead.
    struct Written {
        qint64 line;
        int seen; // file rows handled before it
        TImportRow values;
        std::size_t firstCell = 0; // in writtenCells
        int cells = 0;
    };
    std::vector<Written> written;
    // The cells of the rows written the direct way, one after another, each followed by a zero
    // byte, and the size of each.
    std::string writtenBytes;
    std::vector<int> writtenCells;
    // The converter's reason for refusing the row; empty when it is converted.
    auto convert = [&converter](const ty3::fileio::ReadRow& readRow, TImportRow& out) {
        try {
            converter.convert(readRow, out);
        } catch (const TImportRowError& e) {
            return e.message();
        }
        return QString();
    };
    auto openBatch = [&] {
        if (!batch) {
            rowsBeforeBatch = rowsSeen - 1;
            batch.emplace(db);
            batchClock.start();
            cache.begin();
            written.clear();
            writtenBytes.clear();
            writtenCells.clear();
        }
    };
    // One row in a savepoint of its own; false when the import stops.
    auto writeCarefully = [&](qint64 line, int seen, const TImportRow& rowValues) {
        try {
            RowSavepoint one(db);
            TY3_ImportRecord(m_table, rowValues, lookups);
            one.release();
            lookups.keep();
            ++result.imported;
            batchLines << line;
            // Written again should another row of the batch fail later.
            written.push_back({line, seen, rowValues});
        } catch (const ty3::DatabaseError& e) {
            lookups.forget();
            // No row's fault, or the engine has undone the batch: another row would meet the
            // same, or be written outside the batch.
            if (e.environmental() || !batch->isOpen()) {
                stop(e, seen);
                return false;
            }
            result.failures << TImportFailure{line, e.message()};
        } catch (const ty3::Error& e) {
            lookups.forget();
            if (!batch->isOpen()) {
                stop(ty3::DatabaseError(e.message(), ty3::DbFailure::WorkUndone), seen);
                return false;
            }
            result.failures << TImportFailure{line, e.message()};
        }
        return true;
    };
    // A row of the batch failed without its savepoint: the batch is undone and written again
    // row by row, the failed row last; false when the import stops.
    auto writeBatchAgain = [&](qint64 line, int seen, const TImportRow* rowValues) {
        // Written again below with the rest of the batch.
        if (lane)
            lane->discard();
        if (blocks)
            blocks->discard();
        lookups.forget();
        std::vector<Written> again = std::move(written);
        const std::string againBytes = std::move(writtenBytes);
        const std::vector<int> againCells = std::move(writtenCells);
        written.clear();
        writtenBytes.clear();
        writtenCells.clear();
        std::size_t nextByte = 0;
        batch.reset();
        result.imported -= int(batchLines.size());
        batchLines.clear();
        // What the look-ups remember of the batch is gone with it.
        lookups.clear();
        batch.emplace(db);
        for (const Written& w : again) {
            if (w.values.layout) {
                if (!writeCarefully(w.line, w.seen, w.values))
                    return false;
                continue;
            }
            // A row of the direct way, converted now as the general path converts it.
            ty3::fileio::RawRow raw;
            raw.line = w.line;
            for (int c = 0; c < w.cells; ++c) {
                const int size = againCells[w.firstCell + std::size_t(c)];
                raw.cells.append(ty3::fileio::RawCell{againBytes.data() + nextByte, size});
                nextByte += std::size_t(size) + 1;
            }
            ty3::fileio::ReadRow readRow;
            text->toReadRow(raw, readRow);
            TImportRow converted;
            if (const QString refusal = convert(readRow, converted); !refusal.isEmpty()) {
                result.failures << TImportFailure{w.line, refusal};
                continue;
            }
            if (!writeCarefully(w.line, w.seen, converted))
                return false;
        }
        return rowValues ? writeCarefully(line, seen, *rowValues) : true;
    };
    // Writes the machines held back (the direct way's before anything else is written, either
    // way's before a commit); when the engine refuses one of them, the batch is written again
    // row by row. False when the import stops.
    auto flushLane = [&] {
        if (!lane && !blocks)
            return true;
        try {
            if (lane)
                lane->flush();
            else
                blocks->flush();
            return true;
        } catch (const ty3::Error&) {
            return writeBatchAgain(0, 0, nullptr);
        }
    };
    // The look through the numbers refused the file, could not read it, or was cancelled:
    // the open batch is undone and nothing is counted.
    auto abandon = [&](const MarksRefused& refused) {
        if (blocks)
            blocks->discard();
        if (lane)
            lane->discard();
        batch.reset();
        if (partial)
            *partial = TImportResult();
        if (refused.cause)
            std::rethrow_exception(refused.cause);
        TImportResult stopped;
        stopped.cancelled = true;
        return stopped;
    };
    // The rows the direct way may take are read and judged on a thread of their own, while the
    // rows before them are written here.
    std::unique_ptr<TJudgedRows> judged;
    if (lane) {
        auto own = std::make_unique<TImportConverter>(importFields(m_table), m_profile,
                                                      AReader.columnNames());
        std::unique_ptr<TDirectImport> judge = TDirectImport::judgeFor(m_table, *own);
        judged = std::make_unique<TJudgedRows>(*text, std::move(own), std::move(judge));
    }
    const TDirectImport::Judged* judgedRow = nullptr;
    const auto progress = [&] { return judged ? judged->progress() : AReader.progress(); };
    // The reader is asked once the thread reading ahead has stopped.
    const auto keepIgnored = [&] {
        judged.reset();
        result.ignoredCells = AReader.ignoredCells();
        result.ignoredRows = AReader.ignoredRows();
    };
    // One file row and one converted row for the whole run: their lists keep their storage.
    ty3::fileio::ReadRow row;
    ty3::fileio::RawRow raw;
    TImportRow values;
    try {
        while (lane ? judged->next(raw, judgedRow) : AReader.next(row)) {
            ++rowsSeen;
            const bool direct = lane && judgedRow;
            if (direct) {
                lane->adopt(raw, *judgedRow);
                ++result.directRows;
            } else if (lane) {
                ++result.generalReasons[judged->refusal()];
                text->toReadRow(raw, row);
            }
            const qint64 line = lane ? raw.line : row.line;
            bool converted = direct;
            if (!direct) {
                const QString refusal = convert(row, values);
                converted = refusal.isEmpty();
                if (!converted)
                    result.failures << TImportFailure{line, refusal};
            }
            if (converted && !direct && lane && !flushLane())
                break;
            if (converted) {
                openBatch();
                bool failed = false;
                try {
                    if (direct)
                        lane->write(lookups);
                    else if (blocks)
                        blocks->write(values);
                    else
                        TY3_ImportRecord(m_table, values, lookups);
                } catch (const ty3::Error&) {
                    failed = true;
                }
                if (failed) {
                    QString refusal;
                    if (direct) {
                        text->toReadRow(raw, row);
                        refusal = convert(row, values);
                    }
                    if (!writeBatchAgain(line, rowsSeen - 1, refusal.isEmpty() ? &values : nullptr))
                        break;
                    if (!refusal.isEmpty())
                        result.failures << TImportFailure{line, refusal};
                    // What was written again is committed at once, so that another refusal
                    // does not write it all once more.
                    inBatch = 0;
                    if (!flushLane() || !commitBatch())
                        break;
                } else {
                    lookups.keep();
                    ++result.imported;
                    batchLines << line;
                    if (direct) {
                        written.push_back(
                            {line, rowsSeen - 1, {}, writtenCells.size(), int(raw.cells.size())});
                        // The feed keeps a row's cells one after another, each with its zero
                        // byte, as they are kept here: copied at once.
                        const char* from = raw.cells.front().data;
                        const ty3::fileio::RawCell& last = raw.cells.back();
                        writtenBytes.append(from, std::size_t(last.data + last.size + 1 - from));
                        for (qsizetype k = 0; k < raw.cells.size(); ++k) {
                            Q_ASSERT(k == 0 || raw.cells[k].data == raw.cells[k - 1].data +
                                                                        raw.cells[k - 1].size + 1);
                            writtenCells.push_back(int(raw.cells[k].size));
                        }
                    } else {
                        written.push_back({line, rowsSeen - 1, values});
                    }
                }
                // By its rows, by the pages it changed (looked at now and then), and by time.
                ++inBatch;
                if (inBatch >= m_batchSize ||
                    (inBatch % kClockEvery == 0 && batchClock.elapsed() >= kBatchMs) ||
                    (inBatch % kPagesEvery == 0 && cache.filled())) {
                    inBatch = 0;
                    if (!flushLane() || !commitBatch())
                        break;
                }
            }
            if (m_progress && clock.elapsed() >= kProgressMs) {
                clock.restart();
                if (!m_progress(progress(), result)) {
                    result.cancelled = true;
                    break;
                }
            }
        }
        // Cancelled before the look through the numbers ended: nothing is written, as when
        // it is cancelled before the import begins.
        if (result.cancelled && !marks.finished())
            throw MarksRefused{};
        if (!result.stopped() && flushLane())
            commitBatch();
        settleMarks();
        keepIgnored();
    } catch (const MarksRefused& refused) {
        return abandon(refused);
    } catch (const ty3::FileError&) {
        // The rows read so far are whole: keep them and say how far the import came.
        try {
            if (flushLane())
                commitBatch();
        } catch (const MarksRefused& refused) {
            return abandon(refused);
        }
        keepIgnored();
        if (partial)
            *partial = inFileOrder(result);
        throw;
    } catch (...) {
        // The server's answer to the machines sent last is read before the batch is undone.
        if (blocks)
            blocks->discard();
        batch.reset();
        result.imported -= int(batchLines.size());
        if (partial)
            *partial = inFileOrder(result);
        throw;
    }
    result = inFileOrder(std::move(result));
    if (m_progress)
        m_progress(1.0, result);
    return result;
}

QString TY3_ImportReport(const TImportResult& AResult)
{
    // Values the file holds that no column took: said, never passed over in silence.
    const QString ignored =
        AResult.ignoredCells == 0
            ? QString()
            : QStringLiteral("\n\n%1 %2 to the right of the file's last column (in %3 %4) %5 "
                             "not imported: no column of the file has a name for %6.")
                  .arg(AResult.ignoredCells)
                  .arg(AResult.ignoredCells == 1 ? QStringLiteral("value")
                                                 : QStringLiteral("values"))
                  .arg(AResult.ignoredRows)
                  .arg(AResult.ignoredRows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                  .arg(AResult.ignoredCells == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                  .arg(AResult.ignoredCells == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    if (AResult.failures.isEmpty() && !AResult.cancelled && !AResult.stopped() && ignored.isEmpty())
        return QStringLiteral("Import completed Successfully!\n\n%1 %2 imported.")
            .arg(AResult.imported)
            .arg(AResult.imported == 1 ? QStringLiteral("row was") : QStringLiteral("rows were"));
    QString text;
    if (AResult.failures.isEmpty() && !AResult.cancelled && !AResult.stopped()) {
        text = QStringLiteral("%1 %2 imported.")
                   .arg(AResult.imported)
                   .arg(AResult.imported == 1 ? QStringLiteral("row was")
                                              : QStringLiteral("rows were"));
    } else if (AResult.stopped()) {
        // The cause once, not as the failure of every row after it.
        text = QStringLiteral("%1 %2 imported. The import stopped: %3 after row %4, and no row "
                              "after it was imported.")
                   .arg(AResult.imported)
                   .arg(AResult.imported == 1 ? QStringLiteral("row was")
                                              : QStringLiteral("rows were"))
                   .arg(ty3::sql::failureSummary(AResult.stoppedBy))
                   .arg(AResult.stoppedAfterRow);
    } else {
        text = QStringLiteral("%1 of %2 rows were imported.")
                   .arg(AResult.imported)
                   .arg(AResult.rows());
    }
    if (AResult.cancelled)
        text += QStringLiteral(" The import was stopped before the end of the file.");
    if (!AResult.failures.isEmpty()) {
        text += QStringLiteral("\n\nThese rows were not imported:");
        const qsizetype shown = qMin<qsizetype>(AResult.failures.size(), kReportedFailures);
        for (qsizetype i = 0; i < shown; ++i) {
            const TImportFailure& f = AResult.failures.at(i);
            text += QStringLiteral("\nLine %1: %2").arg(f.line).arg(f.reason);
        }
        if (AResult.failures.size() > shown)
            text += QStringLiteral("\n... and %1 more.").arg(AResult.failures.size() - shown);
    }
    return text + ignored;
}
