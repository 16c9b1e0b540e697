/*
 * Reads rows of a delimited file on a worker thread and judges each one there, so the importing
 * thread takes finished rows in file order while later ones are still being read. TRowChunk copies
 * each row's cells into one byte string, and TJudgedRows cycles a fixed set of chunks between two
 * queues under one mutex and condition variable: read() takes a free chunk, fills and judges up to
 * kChunkRows rows, and queues it as full; next() hands out its rows one by one and gives a chunk
 * back only once the consumer has moved two chunks past it.
 */
#include "brimfeed/RowFeed.h"

namespace {

/// Rows read and judged ahead at a time.
constexpr std::size_t kChunkRows = 2048;
/// Chunks in all: one being read, one being written, and room between.
constexpr int kChunks = 4;

} // namespace

void TRowChunk::clear()
{
    bytes.clear();
    offsets.clear();
    sizes.clear();
    rows.clear();
}

void TRowChunk::add(const ty3::fileio::RawRow& ARaw)
{
    // The row records only where its cells start in `offsets` and how many there are, so the cells
    // of a row are entries firstCell to firstCell + cells - 1 of `offsets` and `sizes`.
    rows.push_back({ARaw.line, offsets.size(), int(ARaw.cells.size()), ARaw.error});
    for (const ty3::fileio::RawCell& c : ARaw.cells) {
        offsets.push_back(bytes.size());
        sizes.push_back(c.size);
        bytes.append(c.data, std::size_t(c.size));
        bytes.push_back('\0');
    }
}

void TRowChunk::rawRow(std::size_t AIndex, ty3::fileio::RawRow& AOut) const
{
    const Row& r = rows[AIndex];
    AOut.line = r.line;
    AOut.error = r.error;
    AOut.cells.clear();
    for (int k = 0; k < r.cells; ++k) {
        const std::size_t cell = r.firstCell + std::size_t(k);
        // The cells point straight into `bytes`, so they stay valid only while `bytes` is left
        // unchanged; clear() or a later add() can invalidate them.
        AOut.cells.append(ty3::fileio::RawCell{bytes.data() + offsets[cell], sizes[cell]});
    }
}

TJudgedRows::TJudgedRows(ty3::fileio::TextReader& AReader,
                         std::unique_ptr<TImportConverter> AConverter,
                         std::unique_ptr<TDirectImport> AJudge)
    : m_reader(AReader), m_converter(std::move(AConverter)), m_judge(std::move(AJudge))
{
    // All chunks start free; `m_chunks` owns them and the two queues hold only plain pointers, so
    // a chunk is in at most one queue at a time, or held by one side.
    for (int i = 0; i < kChunks; ++i) {
        m_chunks.push_back(std::make_unique<Chunk>());
        m_free.push_back(m_chunks.back().get());
    }
    // The thread is started last, once the chunks and queues it reads are built.
    m_thread = std::thread([this] { read(); });
}

TJudgedRows::~TJudgedRows()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TJudgedRows::read()
{
    ty3::fileio::RawRow raw;
    ty3::fileio::RawRow copied;
    for (;;) {
        Chunk* chunk = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Blocks until the consumer returns a chunk or the destructor asks to stop; a stop
            // request wins even when a free chunk is waiting.
            m_changed.wait(lock, [this] { return m_stopping || !m_free.empty(); });
            if (m_stopping)
                return;
            chunk = m_free.front();
            m_free.pop_front();
        }
        chunk->rows.clear();
        chunk->accepted.clear();
        chunk->refusals.clear();
        chunk->progress.clear();
        chunk->last = false;
        chunk->failure = nullptr;
        // `judged` only ever grows, so its Judged objects are reused from one fill to the next and
        // acceptsInto() writes over the old contents at the same index.
        if (chunk->judged.size() < kChunkRows)
            chunk->judged.resize(kChunkRows);
        try {
            while (chunk->rows.rows.size() < kChunkRows) {
                if (!m_reader.nextRaw(raw)) {
                    chunk->last = true;
                    break;
                }
                const std::size_t at = chunk->rows.rows.size();
                chunk->rows.add(raw);
                // Judged on the copy, so that its texts point into bytes that stay.
                chunk->rows.rawRow(at, copied);
                const bool accepted = m_judge->acceptsInto(copied, chunk->judged[at]);
                chunk->accepted.push_back(accepted ? 1 : 0);
                if (!accepted)
                    chunk->refusals.push_back(m_judge->refusal());
                chunk->progress.push_back(m_reader.progress());
            }
        } catch (...) {
            // The failure is kept with the rows read before it and the chunk is marked last, so
            // the consumer gets those rows first and then the exception.
            chunk->failure = std::current_exception();
            chunk->last = true;
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_full.push_back(chunk);
        }
        m_changed.notify_all();
        // After the last chunk the thread ends on its own; the destructor's join() then returns at
        // once.
        if (chunk->last)
            return;
    }
}

TJudgedRows::Chunk* TJudgedRows::filled()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_full.empty(); });
    Chunk* chunk = m_full.front();
    m_full.pop_front();
    return chunk;
}

bool TJudgedRows::next(ty3::fileio::RawRow& ARaw, const TDirectImport::Judged*& AJudged)
{
    // A loop rather than a single check, so that a chunk with no rows (a file ending right at a
    // chunk boundary) is passed over or ends the feed.
    while (!m_current || m_next >= m_current->rows.rows.size()) {
        if (m_current && m_current->last) {
            if (m_current->failure)
                std::rethrow_exception(std::exchange(m_current->failure, nullptr));
            return false;
        }
        // The chunk before the one finished last is given back: nothing points into it now.
        if (m_previous) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_free.push_back(m_previous);
            }
            m_changed.notify_all();
        }
        m_previous = m_current;
        m_current = filled();
        m_next = 0;
        // Refusals are counted from the start of each chunk: with `accepted` 1,0,1,0 the second
        // row takes refusals[0] and the fourth refusals[1].
        m_refusals = 0;
    }
    const std::size_t at = m_next++;
    m_current->rows.rawRow(at, ARaw);
    m_progress = m_current->progress[at];
    if (m_current->accepted[at]) {
        AJudged = &m_current->judged[at];
        m_refusal.clear();
    } else {
        AJudged = nullptr;
        m_refusal = m_current->refusals[m_refusals++];
    }
    return true;
}

QString TJudgedRows::refusal() const
{
    return m_refusal;
}

double TJudgedRows::progress() const
{
    return m_progress;
}
