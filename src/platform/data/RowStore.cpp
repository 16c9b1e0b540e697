#include "platform/data/RowStore.h"

#include "platform/core/HugePages.h"
#include "platform/core/Money.h"

#include <QDateTime>

#include <sys/mman.h>

#include <limits>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace ty3 {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kMaxSpareBlocks = (std::size_t(128) << 20) / kBlockBytes;

// Full blocks come from chunks of 2 MiB that the system may back with huge pages: every page a
// process touches for the first time costs it a fault, and a list of a million rows would
// otherwise take tens of thousands of them, a good part of the time it takes to read it. A block
// let go of gives its pages back to the system and is handed out again before a new chunk is
// taken.
constexpr std::size_t kChunkBytes = kHugePageBytes;
static_assert(kChunkBytes % kBlockBytes == 0);

struct Chunks {
    std::mutex mutex;
    std::byte* next = nullptr; // the rest of the newest chunk
    std::byte* end = nullptr;
    std::vector<void*> free; // blocks given back, their pages with them
    std::size_t taken = 0;   // blocks handed out and not given back
    std::size_t mostTaken = 0;

    void take()
    {
        ++taken;
        mostTaken = std::max(mostTaken, taken);
    }
};

Chunks& chunks()
{
    static Chunks* c = new Chunks; // never destroyed, as the spare blocks
    return *c;
}

void* newBlock()
{
    Chunks& c = chunks();
    const std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.free.empty()) {
        void* b = c.free.back();
        c.free.pop_back();
        c.take();
        return b;
    }
    if (c.next == c.end) {
        c.next = mapHugePages(kChunkBytes);
        c.end = c.next + kChunkBytes;
    }
    void* b = c.next;
    c.next += kBlockBytes;
    c.take();
    return b;
}

// Set at the program's end: the blocks let go of are no longer given back to the system.
std::atomic<bool> g_keepToTheEnd{false};

void deleteBlock(void* block)
{
    if (!g_keepToTheEnd.load(std::memory_order_relaxed))
        ::madvise(block, kBlockBytes, MADV_DONTNEED);
    Chunks& c = chunks();
    const std::lock_guard<std::mutex> lock(c.mutex);
    c.free.push_back(block);
    --c.taken;
}

/// deleteBlock() for many blocks, in the order of their addresses: one call to the system for
/// each run of neighbours. A block is part of a huge page, which giving back a block at a time
/// splits up, a call at a time (a list of a million rows has thousands of blocks).
void deleteBlocks(void* const* blocks, std::size_t n)
{
    if (n == 0)
        return;
    for (std::size_t i = 0; i < n && !g_keepToTheEnd.load(std::memory_order_relaxed);) {
        std::size_t j = i + 1;
        while (j < n && static_cast<std::byte*>(blocks[j]) ==
                            static_cast<std::byte*>(blocks[j - 1]) + kBlockBytes)
            ++j;
        ::madvise(blocks[i], (j - i) * kBlockBytes, MADV_DONTNEED);
        i = j;
    }
    Chunks& c = chunks();
    const std::lock_guard<std::mutex> lock(c.mutex);
    c.free.insert(c.free.end(), blocks, blocks + n);
    c.taken -= n;
}

// Blocks given back by stores, for the next store to fill. Never destroyed: a store held by a
// static object may give its blocks back after this file's statics are gone.
struct Spare {
    std::mutex mutex;
    std::vector<void*> blocks;
};

Spare& spare()
{
    static Spare* s = new Spare;
    return *s;
}

void* takeBlock()
{
    {
        Spare& s = spare();
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.blocks.empty()) {
            void* b = s.blocks.back();
            s.blocks.pop_back();
            return b;
        }
    }
    return newBlock();
}

constexpr std::size_t kKeptAfterRead = (std::size_t(8) << 20) / kBlockBytes;

// Blocks held by more than one store (a list read again holds the blocks of its previous rows
// that came out the same): how many stores hold each. Never destroyed, as the spare blocks.
struct Shares {
    std::mutex mutex;
    std::unordered_map<const void*, int> holders;
};

Shares& shares()
{
    static Shares* s = new Shares;
    return *s;
}

void joinShare(const void* block)
{
    Shares& s = shares();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const auto [it, added] = s.holders.try_emplace(block, 2);
    if (!added)
        ++it->second;
}

/// One holder of the block fewer; true when the caller was its last holder (the block is then
/// the caller's alone).
bool leaveShare(const void* block)
{
    Shares& s = shares();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.holders.find(block);
    if (it == s.holders.end())
        return true;
    if (--it->second <= 1)
        s.holders.erase(it);
    return false;
}

/// Whether the block is held by another store than the caller's.
bool isShared(const void* block)
{
    Shares& s = shares();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.holders.count(block) != 0;
}

/// While one lives on a thread, the blocks that thread gives back are gathered, and go back
/// together at its end: the spare ones first, the rest to the system in as few calls as their
/// addresses allow (a store let go of, a list closed, the program ending).
class BlockBatch {
public:
    BlockBatch() : m_outer(current) { current = this; }
    ~BlockBatch();
    BlockBatch(const BlockBatch&) = delete;
    BlockBatch& operator=(const BlockBatch&) = delete;

    static thread_local BlockBatch* current;
    std::vector<void*> blocks;

private:
    BlockBatch* m_outer;
};

thread_local BlockBatch* BlockBatch::current = nullptr;

void giveBlock(void* block)
{
    if (BlockBatch* batch = BlockBatch::current) {
        batch->blocks.push_back(block);
        return;
    }
    {
        Spare& s = spare();
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (s.blocks.size() < kMaxSpareBlocks) {
            s.blocks.push_back(block);
            return;
        }
    }
    deleteBlock(block);
}

BlockBatch::~BlockBatch()
{
    current = m_outer;
    if (m_outer) {
        m_outer->blocks.insert(m_outer->blocks.end(), blocks.begin(), blocks.end());
        return;
    }
    if (blocks.empty())
        return;
    // The spare ones from the start, the rest given back as runs of neighbours.
    std::sort(blocks.begin(), blocks.end());
    std::size_t kept = 0;
    {
        Spare& s = spare();
        const std::lock_guard<std::mutex> lock(s.mutex);
        kept =
            std::min(blocks.size(), kMaxSpareBlocks - std::min(kMaxSpareBlocks, s.blocks.size()));
        s.blocks.insert(s.blocks.end(), blocks.begin(), blocks.begin() + std::ptrdiff_t(kept));
    }
    deleteBlocks(blocks.data() + kept, blocks.size() - kept);
}

// What a column of a row holds: four bits in the record's states.
enum CellState : std::uint8_t {
    kNull = 0,   // the typed Null of the field type
    kValue,      // the value itself, in the cell
    kText,       // where the text is among the blocks of texts
    kLongText,   // the index of a long text
    kNullString, // nothing: the value is a null QString (not a Null value)
    kFalse,      // a flag's value (a flag has no cell)
    kTrue,
};

// A text in the blocks: its length in UTF-8 bytes (7 bits a byte, the high bit set while more
// follow), then the bytes. A text never crosses a block; longer ones are kept whole on their own.
constexpr std::size_t kMaxShortText = 48; // texts up to this length may be kept once per column

const char16_t kEmpty[] = u"";

std::size_t lengthBytes(std::size_t n)
{
    return n < 0x80 ? 1 : n < 0x4000 ? 2 : 3;
}

// A date and time of day, local time, as one number: the day (Julian) and the millisecond.
constexpr int kMsecBits = 27; // 86,400,000 < 2^27
constexpr std::int64_t kMaxJulianDay = std::int64_t(1) << 36;

bool packWallClock(QDate date, QTime time, std::int64_t* out)
{
    if (!date.isValid() || !time.isValid())
        return false;
    const qint64 jd = date.toJulianDay();
    if (jd < 0 || jd >= kMaxJulianDay)
        return false;
    *out = (jd << kMsecBits) | time.msecsSinceStartOfDay();
    return true;
}

QDateTime unpackWallClock(std::int64_t packed)
{
    return QDateTime(QDate::fromJulianDay(packed >> kMsecBits),
                     QTime::fromMSecsSinceStartOfDay(int(packed & ((1 << kMsecBits) - 1))),
                     Qt::LocalTime);
}

int digits(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

/// A date text in the file engine's own form, "yyyy-MM-ddTHH:mm:ss.zzz", as the date and time it
/// reads as (QDateTime::fromString() of it gives exactly that, local time); false for any other
/// text, and for a reading that is no day or time of day.
bool canonicalDateText(const char* p, std::size_t n, QDate* date, QTime* time)
{
    if (n != 23 || p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':' ||
        p[19] != '.')
        return false;
    const int y = digits(p, 4);
    const int mo = digits(p + 5, 2);
    const int d = digits(p + 8, 2);
    const int h = digits(p + 11, 2);
    const int mi = digits(p + 14, 2);
    const int sec = digits(p + 17, 2);
    const int ms = digits(p + 20, 3);
    // 24:00 is the end of a day to the parser: left to it.
    if (y < 1 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || sec < 0 || ms < 0)
        return false;
    *date = QDate(y, mo, d);
    *time = QTime(h, mi, sec, ms);
    return date->isValid() && time->isValid();
}

std::uint32_t hashBytes(const char* p, std::size_t n)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ std::uint8_t(p[i])) * 16777619u;
    return h;
}

template <typename T> T load(const std::byte* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T> void store(std::byte* at, T v)
{
    std::memcpy(at, &v, sizeof v);
}

static_assert(std::endian::native == std::endian::little, "cells hold the low bytes of a number");

/// A number in the low `width` bytes of a cell, its sign carried up.
std::int64_t loadNumber(const std::byte* at, std::size_t width)
{
    std::uint64_t v = 0;
    std::memcpy(&v, at, width);
    const auto shift = unsigned(64 - 8 * width);
    return width == 0 ? 0 : std::int64_t(v << shift) >> shift;
}

void storeNumber(std::byte* at, std::size_t width, std::int64_t v)
{
    std::memcpy(at, &v, width);
}

/// Whether a number is held by the low `width` bytes of a cell.
bool fitsIn(std::int64_t v, std::size_t width)
{
    if (width == 0)
        return false;
    const std::int64_t high = v >> (8 * width - 1); // width < 8 here
    return high == 0 || high == -1;
}

/// The bytes a number takes with its sign.
std::size_t bytesOf(std::int64_t v)
{
    if (v >= -128 && v < 128)
        return 1;
    std::size_t n = 2;
    while (n < 8 &&
           (v < -(std::int64_t(1) << (8 * n - 1)) || v >= (std::int64_t(1) << (8 * n - 1))))
        ++n;
    return n;
}

} // namespace

// --- Blocks
// ---------------------------------------------------------------------------------------

RowStore::Blocks::Blocks(std::size_t itemBytes)
    : m_itemBytes(std::max<std::size_t>(itemBytes, 1)),
      m_perBlock(std::max<std::size_t>(kBlockBytes / m_itemBytes, 1))
{}

RowStore::Blocks::Blocks(Blocks&& o) noexcept
    : m_blocks(std::move(o.m_blocks)), m_shared(std::move(o.m_shared)), m_itemBytes(o.m_itemBytes),
      m_perBlock(o.m_perBlock), m_firstCapacity(std::exchange(o.m_firstCapacity, 0)),
      m_capacity(std::exchange(o.m_capacity, 0))
{
    o.m_blocks.clear();
    o.m_shared.clear();
}

RowStore::Blocks& RowStore::Blocks::operator=(Blocks&& o) noexcept
{
    if (this != &o) {
        release();
        m_blocks = std::move(o.m_blocks);
        o.m_blocks.clear();
        m_shared = std::move(o.m_shared);
        o.m_shared.clear();
        m_itemBytes = o.m_itemBytes;
        m_perBlock = o.m_perBlock;
        m_firstCapacity = std::exchange(o.m_firstCapacity, 0);
        m_capacity = std::exchange(o.m_capacity, 0);
    }
    return *this;
}

RowStore::Blocks::~Blocks()
{
    release();
}

std::byte* RowStore::Blocks::allocate(std::size_t items) const
{
    if (items == m_perBlock && m_perBlock * m_itemBytes <= kBlockBytes)
        return static_cast<std::byte*>(takeBlock());
    return static_cast<std::byte*>(::operator new(items* m_itemBytes));
}

void RowStore::Blocks::free(std::byte* block, std::size_t items) const
{
    if (items == m_perBlock && m_perBlock * m_itemBytes <= kBlockBytes)
        giveBlock(block);
    else
        ::operator delete(block);
}

void RowStore::Blocks::grow(std::size_t n)
{
    while (m_capacity < n) {
        if (m_firstCapacity < m_perBlock) {
            const std::size_t grown = std::min(
                m_perBlock, std::bit_ceil(std::max({n, m_firstCapacity * 2, std::size_t(16)})));
            std::byte* block = allocate(grown);
            if (m_blocks.empty()) {
                m_blocks.push_back(block);
            } else {
                std::memcpy(block, m_blocks[0], m_firstCapacity * m_itemBytes);
                free(m_blocks[0], m_firstCapacity);
                m_blocks[0] = block;
            }
            m_firstCapacity = grown;
        } else {
            m_blocks.push_back(allocate(m_perBlock));
        }
        m_capacity = m_blocks.size() <= 1 ? m_firstCapacity : m_blocks.size() * m_perBlock;
    }
}

RowStore::Blocks RowStore::Blocks::copy(std::size_t n) const
{
    Blocks out(m_itemBytes);
    out.ensure(n);
    for (std::size_t done = 0, b = 0; done < n; ++b) {
        const std::size_t count = std::min(n - done, b == 0 ? m_firstCapacity : m_perBlock);
        std::memcpy(out.m_blocks[b], m_blocks[b], count * m_itemBytes);
        done += count;
    }
    return out;
}

void RowStore::Blocks::drop(std::size_t b)
{
    std::byte* block = m_blocks[b];
    if (!block)
        return;
    m_blocks[b] = nullptr;
    if (b < m_shared.size() && m_shared[b]) {
        m_shared[b] = 0;
        if (!leaveShare(block))
            return; // another store holds it still
    }
    free(block, b == 0 ? m_firstCapacity : m_perBlock);
}

void RowStore::Blocks::unshare(std::size_t b)
{
    m_shared[b] = 0;
    std::byte* block = m_blocks[b];
    if (!block || !isShared(block))
        return;
    std::byte* own = allocate(m_perBlock);
    std::memcpy(own, block, m_perBlock * m_itemBytes);
    m_blocks[b] = own;
    if (leaveShare(block))
        free(block, m_perBlock); // the other holder let go meanwhile
}

void RowStore::Blocks::unshareFrom(std::size_t i)
{
    for (std::size_t b = i / m_perBlock; b < m_shared.size(); ++b) {
        if (m_shared[b])
            unshare(b);
    }
}

bool RowStore::Blocks::adopt(std::size_t b, const Blocks& other)
{
    if (b >= m_blocks.size() || b >= other.m_blocks.size() || m_itemBytes != other.m_itemBytes ||
        m_perBlock != other.m_perBlock || !whole(b) || !other.whole(b))
        return false;
    std::byte* mine = m_blocks[b];
    std::byte* theirs = other.m_blocks[b];
    if (!mine || !theirs || mine == theirs ||
        std::memcmp(mine, theirs, m_perBlock * m_itemBytes) != 0)
        return false;
    drop(b);
    m_blocks[b] = theirs;
    joinShare(theirs);
    if (m_shared.size() < m_blocks.size())
        m_shared.resize(m_blocks.size(), 0);
    m_shared[b] = 1;
    if (other.m_shared.size() < other.m_blocks.size())
        other.m_shared.resize(other.m_blocks.size(), 0);
    other.m_shared[b] = 1;
    return true;
}

std::size_t RowStore::Blocks::share(const Blocks& other, std::size_t count)
{
    if (!m_blocks.empty() || m_itemBytes != other.m_itemBytes || m_perBlock != other.m_perBlock)
        return 0;
    std::size_t n = 0;
    while (n < count && n < other.m_blocks.size() && other.whole(n) && other.m_blocks[n])
        ++n;
    if (other.m_shared.size() < other.m_blocks.size())
        other.m_shared.resize(other.m_blocks.size(), 0);
    for (std::size_t b = 0; b < n; ++b) {
        m_blocks.push_back(other.m_blocks[b]);
        joinShare(m_blocks.back());
        other.m_shared[b] = 1;
    }
    m_shared.assign(n, 1);
    if (n > 0) {
        m_firstCapacity = m_perBlock;
        m_capacity = n * m_perBlock;
    }
    return n;
}

std::size_t RowStore::Blocks::allocated() const
{
    if (m_blocks.empty())
        return 0;
    return (m_firstCapacity + (m_blocks.size() - 1) * m_perBlock) * m_itemBytes;
}

void RowStore::Blocks::releaseBlock(std::size_t b)
{
    if (b < m_blocks.size())
        drop(b);
}

void RowStore::Blocks::release()
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b)
        drop(b);
    m_blocks.clear();
    m_shared.clear();
    m_firstCapacity = 0;
    m_capacity = 0;
}

// --- The store
// ------------------------------------------------------------------------------------

RowStore::RowStore() : m_records(4)
{}

RowStore::RowStore(const std::vector<FieldType>& types)
{
    m_columns.reserve(types.size());
    for (FieldType t : types)
        pushColumn(t, 0);
    layOut();
    m_records = Blocks(recordBytes());
}

RowStore::RowStore(const RowStore& o)
    : m_columns(o.m_columns), m_variantColumns(o.m_variantColumns), m_repeats(o.m_repeats),
      m_stateBase(o.m_stateBase), m_records(o.m_records.copy(o.recordCount())),
      m_chars(o.m_chars.copy(o.m_charsUsed)), m_charsUsed(o.m_charsUsed),
      m_longTexts(o.m_longTexts), m_rowCount(o.m_rowCount), m_narrowed(o.m_narrowed)
{}

RowStore& RowStore::operator=(const RowStore& other)
{
    if (this != &other)
        *this = RowStore(other);
    return *this;
}

RowStore::RowStore(RowStore&& o) noexcept
    : m_columns(std::move(o.m_columns)), m_variantColumns(std::move(o.m_variantColumns)),
      m_repeats(std::move(o.m_repeats)), m_stateBase(o.m_stateBase),
      m_records(std::move(o.m_records)), m_chars(std::move(o.m_chars)),
      m_charsUsed(std::exchange(o.m_charsUsed, 0)),
      m_charsShared(std::exchange(o.m_charsShared, 0)), m_longTexts(std::move(o.m_longTexts)),
      m_rowCount(std::exchange(o.m_rowCount, 0)), m_narrowed(o.m_narrowed),
      m_reading(std::exchange(o.m_reading, false)), m_readRecord(o.m_readRecord),
      m_previous(std::exchange(o.m_previous, nullptr)),
      m_charsChecked(std::exchange(o.m_charsChecked, 0))
{
    o.m_columns.clear();
    o.m_variantColumns.clear();
    o.m_repeats.clear();
    o.m_longTexts.clear();
}

RowStore& RowStore::operator=(RowStore&& o) noexcept
{
    if (this != &o) {
        const BlockBatch batch;
        m_columns = std::move(o.m_columns);
        o.m_columns.clear();
        m_variantColumns = std::move(o.m_variantColumns);
        o.m_variantColumns.clear();
        m_repeats = std::move(o.m_repeats);
        o.m_repeats.clear();
        m_stateBase = o.m_stateBase;
        m_records = std::move(o.m_records);
        m_chars = std::move(o.m_chars);
        m_charsUsed = std::exchange(o.m_charsUsed, 0);
        m_charsShared = std::exchange(o.m_charsShared, 0);
        m_longTexts = std::move(o.m_longTexts);
        o.m_longTexts.clear();
        m_rowCount = std::exchange(o.m_rowCount, 0);
        m_reading = std::exchange(o.m_reading, false);
        m_readRecord = o.m_readRecord;
        m_narrowed = o.m_narrowed;
        m_previous = std::exchange(o.m_previous, nullptr);
        m_charsChecked = std::exchange(o.m_charsChecked, 0);
    }
    return *this;
}

RowStore::~RowStore()
{
    const BlockBatch batch;
    m_records.release();
    m_chars.release();
}

bool RowStore::compactType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::DateTime:
    case FieldType::Text:
    case FieldType::Money:
    case FieldType::Double:
        return true;
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
    return false;
}

std::size_t RowStore::cellBytes(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Text:
        return 4;
    case FieldType::DateTime:
    case FieldType::Money:
    case FieldType::Double:
        return 8;
    case FieldType::Boolean:
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
    return 0;
}

// A record: the cells of the columns one after the other, then four bits of state per column.
void RowStore::layOut()
{
    std::size_t at = 0;
    for (Column& c : m_columns) {
        c.offset = std::uint32_t(at);
        at += cellBytes(c);
    }
    m_stateBase = at;
    m_repeats.resize(m_columns.size());
}

std::size_t RowStore::recordBytes() const
{
    return std::max<std::size_t>((m_stateBase + (m_columns.size() + 3) / 4 + 3) / 4 * 4, 4);
}

// A state in two bits: 0 is Null for every type; the other codes mean what a column of the type
// can hold.
std::uint8_t RowStore::stateIn(const std::byte* record, std::size_t stateBase,
                               std::size_t column) const
{
    const auto code =
        std::uint8_t((std::uint8_t(record[stateBase + column / 4]) >> (2 * (column % 4))) & 0x03);
    if (code == 0)
        return kNull;
    switch (m_columns[column].type) {
    case FieldType::Boolean:
        return code == 1 ? kFalse : kTrue;
    case FieldType::Text:
        return code == 1 ? kText : code == 2 ? kLongText : kNullString;
    case FieldType::DateTime:
        return code == 1 ? kValue : code == 2 ? kText : kLongText;
    default:
        return kValue;
    }
}

void RowStore::setStateIn(std::byte* record, std::size_t stateBase, std::size_t column,
                          std::uint8_t state) const
{
    std::uint8_t code = 0;
    switch (state) {
    case kNull:
        code = 0;
        break;
    case kValue:
    case kFalse:
        code = 1;
        break;
    case kTrue:
        code = 2;
        break;
    case kText:
        code = m_columns[column].type == FieldType::Text ? 1 : 2;
        break;
    case kLongText:
        code = m_columns[column].type == FieldType::Text ? 2 : 3;
        break;
    case kNullString:
        code = 3;
        break;
    default:
        Q_ASSERT(false);
        break;
    }
    auto& byte = reinterpret_cast<std::uint8_t&>(record[stateBase + column / 4]);
    const unsigned shift = 2 * (column % 4);
    byte = std::uint8_t((byte & ~(0x03u << shift)) | (unsigned(code) << shift));
}

void RowStore::pushColumn(FieldType type, std::size_t rows)
{
    Column c;
    c.type = type;
    c.nullType = nullValue(type).metaType();
    c.compact = compactType(type);
    c.width = std::uint8_t(cellBytes(type));
    if (!c.compact) {
        c.variants.assign(rows, nullValue(type));
        m_variantColumns.push_back(m_columns.size());
    }
    m_columns.push_back(std::move(c));
}

void RowStore::addColumn(FieldType type)
{
    const auto was = cells();
    const std::size_t stateBase = m_stateBase;
    pushColumn(type, recordCount());
    // Every record gets the new column's cell and state (Null: all zero).
    relayOut(was, stateBase);
}

void RowStore::shareTextsOf(const RowStore& source)
{
    if (m_rowCount != 0 || m_reading || m_charsUsed != 0 || &source == this)
        return;
    // The blocks the source has filled: it writes after them only.
    const std::size_t shared = m_chars.share(source.m_chars, source.m_charsUsed / kBlockBytes);
    m_charsUsed = shared * kBlockBytes;
    m_charsShared = m_charsUsed;
}

void RowStore::appendValueOf(int column, const RowStore& source, int row, int sourceColumn,
                             const DataSetSupport& support)
{
    const Column& mine = m_columns[std::size_t(column)];
    const Column& theirs = source.m_columns[std::size_t(sourceColumn)];
    if (mine.compact && mine.type == FieldType::Text && theirs.compact &&
        theirs.type == FieldType::Text &&
        source.state(std::size_t(row), std::size_t(sourceColumn)) == kText) {
        const auto at = std::uint32_t(source.cellValue(source.recordOf(std::size_t(row)), theirs));
        if (at < m_charsShared) {
            readRecord();
            putCell(std::size_t(m_rowCount), std::size_t(column), at, kText);
            return;
        }
        const QUtf8StringView text = source.textOf(at);
        appendUtf8(column, text.data(), text.size(), support);
        return;
    }
    const QVariant v = source.value(row, sourceColumn);
    if (v.isValid() && !v.isNull())
        appendRaw(column, v, support);
    else
        readRecord();
}

void RowStore::clear()
{
    const BlockBatch batch;
    m_records = Blocks(recordBytes());
    m_chars = Blocks(1);
    m_charsUsed = 0;
    m_charsShared = 0;
    m_longTexts.clear();
    m_variantColumns.clear();
    m_repeats.assign(m_columns.size(), Repeats());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        c.variants.clear();
        c.compact = compactType(c.type);
        if (!c.compact)
            m_variantColumns.push_back(i);
    }
    m_rowCount = 0;
    m_reading = false;
    m_narrowed = false;
    m_charsChecked = 0;
}

void RowStore::reuseBlocksOf(const RowStore* previous)
{
    m_previous = previous == this ? nullptr : previous;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> RowStore::cells() const
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    out.reserve(m_columns.size());
    for (const Column& c : m_columns)
        out.emplace_back(c.offset, std::uint32_t(cellBytes(c)));
    return out;
}

void RowStore::relayOut(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& was,
                        std::size_t stateBase)
{
    layOut();
    const std::size_t n = recordCount();
    // A column's state keeps its place after the cells; a column added last has none before.
    const std::size_t stateBytes = (was.size() + 3) / 4;
    Blocks records(recordBytes());
    for (std::size_t r = 0; r < n; ++r) {
        // A block at a time, so that the blocks the old records let go of fill the next ones.
        records.ensure(r + 1);
        std::byte* to = records.at(r);
        const std::byte* from = m_records.at(r);
        std::memset(to, 0, records.itemBytes());
        for (std::size_t i = 0; i < was.size(); ++i) {
            // What a cell holds fits its new width (narrow() and putCell() see to that).
            if (was[i].second > 0 && m_columns[i].width > 0)
                storeNumber(to + m_columns[i].offset, m_columns[i].width,
                            loadNumber(from + was[i].first, was[i].second));
        }
        std::memcpy(to + m_stateBase, from + stateBase, stateBytes);
        // The old records go as they are copied, so that a long list is not held twice.
        if ((r + 1) % m_records.perBlock() == 0)
            m_records.releaseBlock(r / m_records.perBlock());
        // While a list is read again, the previous rows were mostly laid out the same way: a
        // block of them that comes out the same is taken over again.
        if (m_previous && r + 1 < n && (r + 1) % records.perBlock() == 0)
            records.adopt(r / records.perBlock(), m_previous->m_records);
    }
    m_records = std::move(records);
    if (m_reading)
        m_readRecord = recordOf(std::size_t(m_rowCount));
}

void RowStore::narrow()
{
    m_narrowed = true;
    const std::size_t n = recordCount();
    std::vector<std::uint8_t> widths(m_columns.size());
    // A list read again mostly needs the widths its previous rows came to: taken from the start,
    // its records come out as theirs were (and are shared), and no column widens later on.
    const RowStore* previous =
        m_previous && m_previous->m_narrowed && m_previous->m_columns.size() == m_columns.size()
            ? m_previous
            : nullptr;
    bool any = false;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        widths[i] = c.width;
        if (!c.compact || c.width == 0)
            continue;
        // A text's place in the blocks grows with the list: a column with texts keeps its width.
        std::size_t need = 0;
        if (previous) {
            const Column& p = previous->m_columns[i];
            if (p.type == c.type)
                need = std::min<std::size_t>(p.width, c.width);
        }
        for (std::size_t r = 0; r < n && need < c.width; ++r) {
            const std::uint8_t s = state(r, i);
            if (s == kText || s == kLongText)
                need = c.width;
            else if (s == kValue)
                need = std::max(need, bytesOf(cellValue(recordOf(r), c)));
        }
        if (need < c.width) {
            widths[i] = std::uint8_t(need);
            any = true;
        }
    }
    if (!any)
        return;
    const auto was = cells();
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].width = widths[i];
    relayOut(was, m_stateBase);
}

std::int64_t RowStore::cellValue(const std::byte* record, const Column& c) const
{
    return loadNumber(record + c.offset, c.width);
}

void RowStore::putCell(std::size_t row, std::size_t column, std::int64_t value, std::uint8_t state)
{
    Column& c = m_columns[column];
    const std::size_t full = cellBytes(c.type);
    // A text's place needs the full width; a number the bytes it takes.
    const bool text = state == kText || state == kLongText;
    if (c.width < full && (text || !fitsIn(value, c.width))) {
        const auto was = cells();
        c.width = std::uint8_t(text ? full : std::min(bytesOf(value), full));
        relayOut(was, m_stateBase);
    }
    std::byte* record = writableRecord(row);
    storeNumber(record + c.offset, c.width, value);
    setStateIn(record, m_stateBase, column, state);
}

std::size_t RowStore::bytes() const
{
    std::size_t texts = 0;
    for (const QString& t : m_longTexts)
        texts += std::size_t(t.capacity()) * sizeof(QChar);
    return m_records.allocated() + m_chars.allocated() + texts;
}

void RowStore::releaseSpareBlocks()
{
    std::vector<void*> blocks;
    {
        Spare& s = spare();
        const std::lock_guard<std::mutex> lock(s.mutex);
        blocks.swap(s.blocks);
    }
    std::sort(blocks.begin(), blocks.end());
    deleteBlocks(blocks.data(), blocks.size());
}

void RowStore::keepBlocksToTheEnd()
{
    g_keepToTheEnd.store(true, std::memory_order_relaxed);
}

void RowStore::trimSpareBlocks()
{
    std::vector<void*> blocks;
    {
        Spare& s = spare();
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (s.blocks.size() <= kKeptAfterRead)
            return;
        blocks.assign(s.blocks.begin() + std::ptrdiff_t(kKeptAfterRead), s.blocks.end());
        s.blocks.resize(kKeptAfterRead);
    }
    std::sort(blocks.begin(), blocks.end());
    deleteBlocks(blocks.data(), blocks.size());
}

std::size_t RowStore::blockBytes()
{
    Chunks& c = chunks();
    const std::lock_guard<std::mutex> lock(c.mutex);
    return c.taken * kBlockBytes;
}

std::size_t RowStore::blockBytesPeak(bool restart)
{
    Chunks& c = chunks();
    const std::lock_guard<std::mutex> lock(c.mutex);
    const std::size_t peak = c.mostTaken * kBlockBytes;
    if (restart)
        c.mostTaken = c.taken;
    return peak;
}

std::size_t RowStore::spareBytes()
{
    Spare& s = spare();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.blocks.size() * kBlockBytes;
}

// --- Texts
// ----------------------------------------------------------------------------------------

QUtf8StringView RowStore::textOf(std::uint32_t at) const
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(m_chars.at(at));
    std::size_t n = p[0] & 0x7f;
    std::size_t used = 1;
    if (p[0] & 0x80) {
        n |= std::size_t(p[1] & 0x7f) << 7;
        used = 2;
        if (p[1] & 0x80) {
            n |= std::size_t(p[2]) << 14;
            used = 3;
        }
    }
    return QUtf8StringView(reinterpret_cast<const char*>(p + used), qsizetype(n));
}

bool RowStore::storeText(std::size_t column, const char* utf8, std::size_t bytes, std::uint32_t* at)
{
    const std::size_t prefix = lengthBytes(bytes);
    const std::size_t total = prefix + bytes;
    if (total > kBlockBytes)
        return false;
    Repeats* repeats = nullptr;
    std::uint32_t* slot = nullptr;
    if (bytes <= kMaxShortText && column < m_repeats.size() && m_repeats[column].on) {
        repeats = &m_repeats[column];
        slot = &repeats->at[hashBytes(utf8, bytes) % Repeats::kSlots];
        ++repeats->tries;
        if (*slot != 0) {
            const QUtf8StringView seen = textOf(*slot - 1);
            if (std::size_t(seen.size()) == bytes && std::memcmp(seen.data(), utf8, bytes) == 0) {
                ++repeats->hits;
                *at = *slot - 1;
                return true;
            }
        }
        // A column whose texts rarely repeat is not searched any more.
        if (repeats->tries >= 4096 && repeats->hits < repeats->tries / 8)
            repeats->on = false;
    }
    std::size_t pos = m_charsUsed;
    if (pos % kBlockBytes + total > kBlockBytes)
        pos += kBlockBytes - pos % kBlockBytes; // the next block
    if (pos + total >= std::numeric_limits<std::uint32_t>::max())
        return false;
    m_chars.ensure(pos + total);
    // The end of a block no text fills is zero, so that blocks that hold the same texts are the
    // same; the blocks left behind are full, and the previous rows may hold the same.
    if (pos > m_charsUsed)
        std::memset(m_chars.at(m_charsUsed), 0, pos - m_charsUsed);
    if (m_previous) {
        for (; m_charsChecked < pos / kBlockBytes; ++m_charsChecked)
            m_chars.adopt(m_charsChecked, m_previous->m_chars);
    }
    auto* p = reinterpret_cast<std::uint8_t*>(m_chars.at(pos));
    if (prefix == 1) {
        p[0] = std::uint8_t(bytes);
    } else if (prefix == 2) {
        p[0] = std::uint8_t(0x80 | (bytes & 0x7f));
        p[1] = std::uint8_t(bytes >> 7);
    } else {
        p[0] = std::uint8_t(0x80 | (bytes & 0x7f));
        p[1] = std::uint8_t(0x80 | ((bytes >> 7) & 0x7f));
        p[2] = std::uint8_t(bytes >> 14);
    }
    if (bytes > 0)
        std::memcpy(p + prefix, utf8, bytes);
    m_charsUsed = pos + total;
    *at = std::uint32_t(pos);
    if (slot)
        *slot = std::uint32_t(pos) + 1;
    return true;
}

void RowStore::putText(std::size_t row, std::size_t column, const char* utf8, std::size_t bytes)
{
    std::uint32_t at = 0;
    if (storeText(column, utf8, bytes, &at)) {
        putCell(row, column, at, kText);
        return;
    }
    m_longTexts.push_back(QString::fromUtf8(utf8, qsizetype(bytes)));
    putCell(row, column, std::int64_t(m_longTexts.size() - 1), kLongText);
}

// --- Reading
// --------------------------------------------------------------------------------------

void RowStore::startRow()
{
    const auto row = std::size_t(m_rowCount);
    if (!m_narrowed && row > 0 && row == m_records.perBlock())
        narrow();
    m_records.ensure(row + 1);
    // The block before is full: the previous rows may hold the same.
    const std::size_t perBlock = m_records.perBlock();
    if (m_previous && row > 0 && row % perBlock == 0)
        m_records.adopt(row / perBlock - 1, m_previous->m_records);
    m_readRecord = recordOf(row);
    std::memset(m_readRecord, 0, m_records.itemBytes());
    m_reading = true;
}

void RowStore::appendRaw(int column, const QVariant& raw, const DataSetSupport& support)
{
    readRecord();
    const auto col = std::size_t(column);
    Column& c = m_columns[col];
    if (!c.compact) {
        c.variants.push_back(support.fromDb(c.type, raw));
        return;
    }
    // The forms the drivers give for each type, taken without a QVariant in between; anything
    // else goes through the support's conversion.
    const int id = raw.typeId(); // 0 when unassigned
    if (id == QMetaType::UnknownType || raw.isNull())
        return; // Null
    const void* data = raw.constData();
    switch (c.type) {
    case FieldType::Integer:
        if (id == QMetaType::LongLong)
            return appendInteger(column, *static_cast<const qlonglong*>(data), support);
        if (id == QMetaType::Int)
            return appendInteger(column, *static_cast<const int*>(data), support);
        break;
    case FieldType::Boolean:
        if (id == QMetaType::LongLong)
            return appendBool(column, *static_cast<const qlonglong*>(data) != 0, support);
        if (id == QMetaType::Int)
            return appendBool(column, *static_cast<const int*>(data) != 0, support);
        if (id == QMetaType::Bool)
            return appendBool(column, *static_cast<const bool*>(data), support);
        break;
    case FieldType::Double:
        if (id == QMetaType::Double)
            return appendDouble(column, *static_cast<const double*>(data), support);
        break;
    case FieldType::Money:
        if (id == QMetaType::Double || id == QMetaType::LongLong || id == QMetaType::Int) {
            if (const std::optional<Money> m = Money::fromVariant(raw))
                putCell(std::size_t(m_rowCount), col, m->units(), kValue);
            return;
        }
        break;
    case FieldType::Text:
    case FieldType::DateTime:
        if (id == QMetaType::QString) {
            const QByteArray utf8 = static_cast<const QString*>(data)->toUtf8();
            return appendUtf8(column, utf8.constData(), utf8.size(), support);
        }
        break;
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
    put(std::size_t(m_rowCount), col, support.fromDb(c.type, raw));
}

void RowStore::appendInteger(int column, qint64 value, const DataSetSupport& support)
{
    const auto col = std::size_t(column);
    const Column& c = m_columns[col];
    if (c.compact) {
        std::byte* record = readRecord();
        const auto row = std::size_t(m_rowCount);
        switch (c.type) {
        case FieldType::Integer:
            putCell(row, col, std::int32_t(int(value)), kValue);
            return;
        case FieldType::Boolean:
            setStateIn(record, m_stateBase, col, value != 0 ? kTrue : kFalse);
            return;
        case FieldType::Double:
            putCell(row, col, std::bit_cast<std::int64_t>(double(value)), kValue);
            return;
        case FieldType::Money:
            if (const std::optional<Money> m = Money::fromWhole(value)) {
                putCell(row, col, m->units(), kValue);
                return;
            }
            break; // too large: the general conversion decides
        default:
            break;
        }
    }
    appendRaw(column, QVariant(qlonglong(value)), support);
}

void RowStore::appendBool(int column, bool value, const DataSetSupport& support)
{
    std::byte* record = readRecord();
    const auto col = std::size_t(column);
    const Column& c = m_columns[col];
    if (c.compact && c.type == FieldType::Boolean) {
        setStateIn(record, m_stateBase, col, value ? kTrue : kFalse);
        return;
    }
    appendRaw(column, QVariant(value), support);
}

void RowStore::appendDouble(int column, double value, const DataSetSupport& support)
{
    readRecord();
    const auto col = std::size_t(column);
    const Column& c = m_columns[col];
    if (c.compact && c.type == FieldType::Double) {
        putCell(std::size_t(m_rowCount), col, std::bit_cast<std::int64_t>(value), kValue);
        return;
    }
    if (c.compact && c.type == FieldType::Money) {
        putCell(std::size_t(m_rowCount), col, Money::fromDouble(value).units(), kValue);
        return;
    }
    appendRaw(column, QVariant(value), support);
}

void RowStore::appendUtf8(int column, const char* text, qsizetype bytes,
                          const DataSetSupport& support)
{
    readRecord();
    const auto col = std::size_t(column);
    const Column& c = m_columns[col];
    if (c.compact && c.type == FieldType::Text) {
        putText(std::size_t(m_rowCount), col, text, std::size_t(bytes));
        return;
    }
    if (c.compact && c.type == FieldType::DateTime) {
        QDate date;
        QTime time;
        std::int64_t packed = 0;
        if (canonicalDateText(text, std::size_t(bytes), &date, &time) &&
            packWallClock(date, time, &packed)) {
            putCell(std::size_t(m_rowCount), col, packed, kValue);
        } else {
            // Converted each time it is asked for, as any other date text.
            putText(std::size_t(m_rowCount), col, text, std::size_t(bytes));
        }
        return;
    }
    appendRaw(column, QVariant(QString::fromUtf8(text, bytes)), support);
}

void RowStore::appendWallClock(int column, QDate date, QTime time, const DataSetSupport& support)
{
    readRecord();
    const auto col = std::size_t(column);
    const Column& c = m_columns[col];
    std::int64_t packed = 0;
    if (c.compact && c.type == FieldType::DateTime && packWallClock(date, time, &packed)) {
        putCell(std::size_t(m_rowCount), col, packed, kValue);
        return;
    }
    appendRaw(column, QVariant(QDateTime(date, time, Qt::LocalTime)), support);
}

void RowStore::endRow()
{
    if (!m_reading)
        startRow();
    const std::size_t rows = std::size_t(m_rowCount) + 1;
    for (std::size_t i : m_variantColumns) {
        Column& c = m_columns[i];
        if (c.variants.size() < rows)
            c.variants.resize(rows, nullValue(c.type));
    }
    ++m_rowCount;
    m_reading = false;
}

// --- Values
// ---------------------------------------------------------------------------------------

QVariant RowStore::get(std::size_t row, std::size_t column) const
{
    const Column& c = m_columns[column];
    if (!c.compact)
        return c.variants[row];
    const std::byte* record = recordOf(row);
    switch (stateIn(record, m_stateBase, column)) {
    case kNull:
        return QVariant(c.nullType);
    case kNullString:
        return QVariant(QString());
    case kFalse:
        return QVariant(false);
    case kTrue:
        return QVariant(true);
    case kText:
    case kLongText: {
        const auto at = std::uint32_t(cellValue(record, c));
        const bool inBlocks = stateIn(record, m_stateBase, column) == kText;
        QVariant text;
        if (inBlocks) {
            const QUtf8StringView v = textOf(at);
            // Never a null string: an empty text read is an empty one.
            text =
                v.isEmpty() ? QVariant(QStringView(kEmpty, 0).toString()) : QVariant(v.toString());
        } else {
            text = QVariant(m_longTexts[at]);
        }
        if (c.type == FieldType::DateTime)
            return DataSetSupport::instance().fromDb(c.type, text);
        return text;
    }
    default:
        break;
    }
    switch (c.type) {
    case FieldType::Integer:
        return QVariant(int(cellValue(record, c)));
    case FieldType::Double:
        return QVariant(std::bit_cast<double>(cellValue(record, c)));
    case FieldType::Money:
        return QVariant::fromValue(Money::fromUnits(cellValue(record, c)));
    case FieldType::DateTime: {
        // A reading that is no time on this clock (it falls into a daylight-saving gap) reads
        // as Null, as the conversion of its text would.
        const QDateTime dt = unpackWallClock(cellValue(record, c));
        return dt.isValid() ? QVariant(dt) : QVariant(c.nullType);
    }
    case FieldType::Boolean:
    case FieldType::Text:
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
    return {};
}

void RowStore::put(std::size_t row, std::size_t column, const QVariant& value)
{
    Column& c = m_columns[column];
    if (c.compact) {
        if (value.isValid() && value.isNull() && value.metaType() == c.nullType) {
            setStateIn(writableRecord(row), m_stateBase, column, kNull);
            return;
        }
        std::byte* record = writableRecord(row);
        const int id = value.typeId();
        switch (c.type) {
        case FieldType::Integer:
            if (id == QMetaType::Int) {
                putCell(row, column, std::int32_t(value.toInt()), kValue);
                return;
            }
            break;
        case FieldType::Boolean:
            if (id == QMetaType::Bool) {
                setStateIn(record, m_stateBase, column, value.toBool() ? kTrue : kFalse);
                return;
            }
            break;
        case FieldType::Double:
            if (id == QMetaType::Double) {
                putCell(row, column, std::bit_cast<std::int64_t>(value.toDouble()), kValue);
                return;
            }
            break;
        case FieldType::Money:
            if (value.metaType() == QMetaType::fromType<Money>()) {
                putCell(row, column, value.value<Money>().units(), kValue);
                return;
            }
            break;
        case FieldType::DateTime:
            if (id == QMetaType::QDateTime) {
                // Held as its wall-clock reading; taken only when that gives back the very same
                // value (not a date with a zone or an offset, not the first of a repeated hour).
                const QDateTime dt = value.toDateTime();
                std::int64_t packed = 0;
                if (dt.isValid() && dt.timeSpec() == Qt::LocalTime &&
                    packWallClock(dt.date(), dt.time(), &packed) &&
                    unpackWallClock(packed).toMSecsSinceEpoch() == dt.toMSecsSinceEpoch()) {
                    putCell(row, column, packed, kValue);
                    return;
                }
            } else if (id == QMetaType::QString) {
                const QByteArray utf8 = static_cast<const QString*>(value.constData())->toUtf8();
                QDate date;
                QTime time;
                std::int64_t packed = 0;
                if (canonicalDateText(utf8.constData(), std::size_t(utf8.size()), &date, &time) &&
                    packWallClock(date, time, &packed)) {
                    putCell(row, column, packed, kValue);
                } else {
                    putText(row, column, utf8.constData(), std::size_t(utf8.size()));
                }
                return;
            }
            break;
        case FieldType::Text:
            if (id == QMetaType::QString) {
                const auto* text = static_cast<const QString*>(value.constData());
                if (text->isNull()) {
                    setStateIn(record, m_stateBase, column, kNullString);
                } else {
                    const QByteArray utf8 = text->toUtf8();
                    putText(row, column, utf8.constData(), std::size_t(utf8.size()));
                }
                return;
            }
            break;
        case FieldType::Blob:
        case FieldType::Unknown:
            break;
        }
        spill(column);
    }
    c.variants[row] = value;
}

void RowStore::spill(std::size_t column)
{
    Column& c = m_columns[column];
    if (!c.compact)
        return;
    const std::size_t n = recordCount();
    std::vector<QVariant> values;
    values.reserve(n);
    for (std::size_t r = 0; r < n; ++r)
        values.push_back(get(r, column));
    c.variants = std::move(values);
    c.compact = false;
    m_variantColumns.push_back(column);
}

QVariant RowStore::value(int row, int column) const
{
    return get(std::size_t(row), std::size_t(column));
}

void RowStore::setValue(int row, int column, const QVariant& value)
{
    put(std::size_t(row), std::size_t(column), value);
}

bool RowStore::compactCell(int row, int column, FieldType type, std::uint8_t wanted,
                           std::int64_t* cell) const
{
    const Column& c = m_columns[std::size_t(column)];
    if (!c.compact || c.type != type || state(std::size_t(row), std::size_t(column)) != wanted)
        return false;
    *cell = cellValue(recordOf(std::size_t(row)), c);
    return true;
}

bool RowStore::textAt(int row, int column, QUtf8StringView* text) const
{
    std::int64_t at = 0;
    if (!compactCell(row, column, FieldType::Text, kText, &at))
        return false;
    *text = textOf(std::uint32_t(at));
    return true;
}

bool RowStore::numberAt(int row, int column, qint64* number) const
{
    std::int64_t cell = 0;
    if (!compactCell(row, column, FieldType::Integer, kValue, &cell))
        return false;
    *number = int(cell);
    return true;
}

bool RowStore::moneyAt(int row, int column, Money* money) const
{
    std::int64_t cell = 0;
    if (!compactCell(row, column, FieldType::Money, kValue, &cell))
        return false;
    *money = Money::fromUnits(cell);
    return true;
}

bool RowStore::flagAt(int row, int column, bool* flag) const
{
    const Column& c = m_columns[std::size_t(column)];
    if (!c.compact || c.type != FieldType::Boolean)
        return false;
    const std::uint8_t s = state(std::size_t(row), std::size_t(column));
    if (s != kFalse && s != kTrue)
        return false;
    *flag = s == kTrue;
    return true;
}

bool RowStore::isNullAt(int row, int column) const
{
    const Column& c = m_columns[std::size_t(column)];
    if (!c.compact)
        return c.variants[std::size_t(row)].isNull();
    const std::uint8_t s = state(std::size_t(row), std::size_t(column));
    return s == kNull || (s == kNullString && get(std::size_t(row), std::size_t(column)).isNull());
}

std::vector<QVariant> RowStore::row(int row) const
{
    std::vector<QVariant> out;
    out.reserve(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        out.push_back(get(std::size_t(row), i));
    return out;
}

void RowStore::setRow(int row, const std::vector<QVariant>& values)
{
    const std::size_t n = std::min(values.size(), m_columns.size());
    for (std::size_t i = 0; i < n; ++i)
        put(std::size_t(row), i, values[i]);
}

void RowStore::insertRow(int row, const std::vector<QVariant>& values)
{
    const auto at = std::size_t(row);
    const auto n = std::size_t(m_rowCount);
    const std::size_t bytes = m_records.itemBytes();
    m_records.ensure(n + 1);
    m_records.unshareFrom(at);
    for (std::size_t r = n; r > at; --r)
        std::memcpy(m_records.at(r), m_records.at(r - 1), bytes);
    std::memset(m_records.at(at), 0, bytes);
    for (std::size_t i : m_variantColumns) {
        Column& c = m_columns[i];
        c.variants.insert(c.variants.begin() + std::ptrdiff_t(at), nullValue(c.type));
    }
    ++m_rowCount;
    setRow(row, values);
}

void RowStore::removeRow(int row)
{
    const auto at = std::size_t(row);
    const auto n = std::size_t(m_rowCount);
    const std::size_t bytes = m_records.itemBytes();
    m_records.unshareFrom(at);
    for (std::size_t r = at; r + 1 < n; ++r)
        std::memcpy(m_records.at(r), m_records.at(r + 1), bytes);
    for (std::size_t i : m_variantColumns) {
        Column& c = m_columns[i];
        c.variants.erase(c.variants.begin() + std::ptrdiff_t(at));
    }
    --m_rowCount;
}

void RowStore::appendRowOf(const RowStore& source, int row)
{
    const auto from = std::size_t(row);
    const auto at = std::size_t(m_rowCount);
    m_records.ensure(at + 1);
    std::byte* record = writableRecord(at);
    std::memset(record, 0, m_records.itemBytes());
    for (std::size_t i : m_variantColumns) {
        Column& c = m_columns[i];
        c.variants.push_back(nullValue(c.type));
    }
    ++m_rowCount;
    const std::byte* theirs = source.recordOf(from);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Column& mine = m_columns[c];
        const Column& their = source.m_columns[c];
        if (!mine.compact || !their.compact) {
            put(at, c, source.get(from, c));
            continue;
        }
        const std::uint8_t state = source.stateIn(theirs, source.m_stateBase, c);
        if (state == kText) {
            // Texts lie in the source's blocks: stored again in ours.
            const QUtf8StringView text =
                source.textOf(std::uint32_t(source.cellValue(theirs, their)));
            putText(at, c, text.data(), std::size_t(text.size()));
        } else if (state == kLongText) {
            m_longTexts.push_back(
                source.m_longTexts[std::uint32_t(source.cellValue(theirs, their))]);
            putCell(at, c, std::int64_t(m_longTexts.size() - 1), kLongText);
        } else if (state == kValue) {
            putCell(at, c, source.cellValue(theirs, their), kValue);
        } else {
            setStateIn(writableRecord(at), m_stateBase, c, state);
        }
    }
}

} // namespace ty3
