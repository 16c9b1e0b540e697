#include "brimfeed/ImportCheck.h"

#include "brimfeed/DirectImport.h"
#include "brimfeed/RowFeed.h"
#include "platform/fileio/Encodings.h"
#include "platform/fileio/TextReader.h"

#include <QElapsedTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kReported = 20;
constexpr qint64 kProgressMs = 100;
/// Rows handed to a judging thread at a time.
constexpr int kChunkRows = 2048;

/// Rows of a delimited file handed to a judging thread, and what it found.
struct RowChunk {
    TRowChunk rows;
    /// A row each: refused by the judge (0), accepted (1), accepted with a number cell that the
    /// decimal marks' look must see (2).
    std::vector<char> accepted;
    /// What the rows judged alike showed the decimal marks' look; taken as it stands when the
    /// judge refused none of the chunk's rows.
    std::optional<TDecimalMarkCheck> marks;
    bool refusedAny = false;
    std::exception_ptr failure;
    bool judged = false;

    void clear()
    {
        rows.clear();
        accepted.clear();
        marks.reset();
        refusedAny = false;
        failure = nullptr;
        judged = false;
    }
};

/// Judges chunks of rows on threads of their own, each with a converter and a judge of its own
/// (made here, on the caller's thread), whose caches of dates and values stay warm from chunk to
/// chunk. The caller takes the chunks back in the order it handed them over.
class JudgingThreads {
public:
    JudgingThreads(const QString& ATable, const TImportProfile& AProfile,
                   const QStringList& AColumns, const TDecimalMarkCheck& AMarks, int AThreads)
        : m_marks(AMarks)
    {
        for (int i = 0; i < AThreads; ++i) {
            auto converter =
                std::make_unique<TImportConverter>(importFields(ATable), AProfile, AColumns);
            std::unique_ptr<TDirectImport> judge = TDirectImport::judgeFor(ATable, *converter);
            m_converters.push_back(std::move(converter));
            m_judges.push_back(std::move(judge));
        }
        for (int i = 0; i < AThreads; ++i)
            m_threads.emplace_back([this, i] { work(*m_judges[std::size_t(i)]); });
    }
    ~JudgingThreads()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_todo.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    JudgingThreads(const JudgingThreads&) = delete;
    JudgingThreads& operator=(const JudgingThreads&) = delete;

    void submit(RowChunk* AChunk)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            AChunk->judged = false;
            m_queue.push_back(AChunk);
        }
        m_todo.notify_one();
    }
    /// Waits until the chunk is judged; throws what judging it threw.
    void wait(RowChunk* AChunk)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [AChunk] { return AChunk->judged; });
        if (AChunk->failure)
            std::rethrow_exception(AChunk->failure);
    }

private:
    void work(TDirectImport& AJudge)
    {
        ty3::fileio::RawRow raw;
        for (;;) {
            RowChunk* chunk = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_todo.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                chunk = m_queue.front();
                m_queue.pop_front();
            }
            try {
                chunk->accepted.assign(chunk->rows.rows.size(), 0);
                chunk->marks.emplace(m_marks);
                for (std::size_t i = 0; i < chunk->rows.rows.size(); ++i) {
                    chunk->rows.rawRow(i, raw);
                    // A row judged alike has the file's width and is valid in its set.
                    if (!AJudge.accepts(raw)) {
                        chunk->refusedAny = true;
                        continue;
                    }
                    chunk->accepted[i] = m_marks.mattersIn(raw) ? 2 : 1;
                    // Looked at here as well, for a chunk whose rows all go alike.
                    if (chunk->accepted[i] == 2 && !chunk->refusedAny)
                        chunk->marks->addBytes(raw);
                }
            } catch (...) {
                chunk->failure = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                chunk->judged = true;
            }
            m_done.notify_all();
        }
    }

    const TDecimalMarkCheck m_marks; // as it was before anything was added
    std::vector<std::unique_ptr<TImportConverter>> m_converters;
    std::vector<std::unique_ptr<TDirectImport>> m_judges;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_todo;
    std::condition_variable m_done;
    std::deque<RowChunk*> m_queue;
    bool m_stopping = false;
};

} // namespace

TImportCheck TY3_CheckImport(const QString& ATable, const TImportProfile& AProfile,
                             ty3::fileio::TableReader& AReader,
                             const std::function<bool(double)>& AProgress)
{
    const TImportConverter converter(importFields(ATable), AProfile, AReader.columnNames());
    TDecimalMarkCheck marks(converter, AReader.columnNames(), AReader.numbersAsWritten());
    TImportCheck check;
    ty3::fileio::ReadRow row;
    TImportRow values;
    QElapsedTimer clock;
    clock.start();
    // A row converted to be sure: it fails as the import would fail it.
    auto convert = [&] {
        try {
            converter.convert(row, values);
        } catch (const TImportRowError& e) {
            check.failures << TImportFailure{row.line, e.message()};
        }
        if (!marks.columns().isEmpty() && row.cells.size() == converter.fileColumns())
            marks.add(row);
    };
    auto goOn = [&] {
        if (!AProgress || clock.elapsed() < kProgressMs)
            return true;
        clock.restart();
        return AProgress(AReader.progress());
    };
    // Delimited text is judged from its bytes where the import's direct way can judge a row (it
    // takes only rows that convert without a fault); the other rows are converted to be sure.
    auto* text = dynamic_cast<ty3::fileio::TextReader*>(&AReader);
    if (!text || !text->isDelimited() || !TDirectImport::appliesTo(ATable)) {
        while (AReader.next(row)) {
            ++check.rows;
            convert();
            if (!goOn())
                break;
        }
        check.refusal = marks.refusal();
        return check;
    }
    // The rows are read here and judged on other threads, a chunk at a time; a chunk's rows
    // are then taken in the order of the file: those judged alike have their number cells looked
    // at from their bytes (they are valid in their character set), the others are converted.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 4);
    JudgingThreads judges(ATable, AProfile, AReader.columnNames(), marks, threads);
    std::vector<RowChunk> chunks(std::size_t(2 * threads));
    std::deque<RowChunk*> judging;
    ty3::fileio::RawRow raw;
    auto takeBack = [&] {
        RowChunk* chunk = judging.front();
        judging.pop_front();
        judges.wait(chunk);
        if (!chunk->refusedAny) {
            marks.merge(*chunk->marks);
            return chunk;
        }
        for (std::size_t r = 0; r < chunk->rows.rows.size(); ++r) {
            if (chunk->accepted[r] == 1)
                continue; // nothing of it to look at here
            chunk->rows.rawRow(r, raw);
            if (chunk->accepted[r] == 2) {
                marks.addBytes(raw);
            } else {
                text->toReadRow(raw, row);
                convert();
            }
        }
        return chunk;
    };
    std::size_t unused = 0;
    bool more = true;
    while (more) {
        RowChunk* chunk = unused < chunks.size() ? &chunks[unused++] : takeBack();
        chunk->clear();
        while (int(chunk->rows.rows.size()) < kChunkRows) {
            if (!text->nextRaw(raw)) {
                more = false;
                break;
            }
            ++check.rows;
            chunk->rows.add(raw);
            if (!goOn()) {
                more = false;
                break;
            }
        }
        judges.submit(chunk);
        judging.push_back(chunk);
    }
    while (!judging.empty())
        takeBack();
    check.refusal = marks.refusal();
    return check;
}

bool TY3_CheckDecimalMarks(ty3::fileio::TableReader& AReader, TDecimalMarkCheck& ACheck,
                           const std::function<bool(double)>& AProgress)
{
    if (ACheck.columns().isEmpty())
        return true;
    const qsizetype width = AReader.columnNames().size();
    QElapsedTimer clock;
    clock.start();
    const auto goOn = [&] {
        if (!AProgress || clock.elapsed() < kProgressMs)
            return true;
        clock.restart();
        return AProgress(AReader.progress());
    };
    auto* text = dynamic_cast<ty3::fileio::TextReader*>(&AReader);
    if (text && text->isDelimited()) {
        ty3::fileio::RawRow raw;
        const auto valid = [&raw] {
            return std::all_of(raw.cells.cbegin(), raw.cells.cend(), [](const auto& c) {
                return ty3::fileio::isValidUtf8(c.data, c.size, false);
            });
        };
        while (text->nextRaw(raw)) {
            // A row with bytes its set lacks is no row the import reads, as above.
            if (raw.error.isEmpty() && raw.cells.size() == width && ACheck.mattersIn(raw) &&
                valid())
                ACheck.addBytes(raw);
            if (!goOn())
                return false;
        }
        return true;
    }
    ty3::fileio::ReadRow row;
    while (AReader.next(row)) {
        if (row.cells.size() == width)
            ACheck.add(row);
        if (!goOn())
            return false;
    }
    return true;
}

QString TY3_ImportCheckReport(const TImportCheck& ACheck)
{
    const int bad = int(ACheck.failures.size());
    QString text = bad == 1 ? QStringLiteral("1 of the %1 rows of the file cannot be imported as "
                                             "it stands:")
                                  .arg(ACheck.rows)
                            : QStringLiteral("%1 of the %2 rows of the file cannot be imported as "
                                             "they stand:")
                                  .arg(bad)
                                  .arg(ACheck.rows);
    for (int i = 0; i < bad && i < kReported; ++i) {
        const TImportFailure& f = ACheck.failures.at(i);
        text += QStringLiteral("\nLine %1: %2").arg(f.line).arg(f.reason);
    }
    if (bad > kReported)
        text += QStringLiteral("\n... and %1 more.").arg(bad - kReported);
    return text;
}
