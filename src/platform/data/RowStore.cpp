#include "platform/data/RowStore.h"

#include "platform/core/Money.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <utility>

namespace ty3 {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kMaxSpareBlocks = (std::size_t(128) << 20) / kBlockBytes;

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
    return ::operator new(kBlockBytes);
}

void giveBlock(void* block)
{
    {
        Spare& s = spare();
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (s.blocks.size() < kMaxSpareBlocks) {
            s.blocks.push_back(block);
            return;
        }
    }
    ::operator delete(block);
}

// What a cell holds.
enum CellState : std::uint8_t {
    kNull = 0,   // the typed Null of the field type
    kValue,      // the value itself
    kText,       // where the characters are
    kLongText,   // the index of a long text
    kNullString, // nothing: the value is a null QString (not a Null value)
};

// Where a text is: its first character's position among the characters (upper 48 bits) and its
// length (lower 16 bits). Texts never cross a block; longer ones are kept whole on their own.
constexpr int kLengthBits = 16;
constexpr std::uint64_t kLengthMask = (std::uint64_t(1) << kLengthBits) - 1;
constexpr std::size_t kCharsPerBlock = kBlockBytes / sizeof(char16_t);
static_assert(kCharsPerBlock <= kLengthMask);

const char16_t kEmpty[] = u"";

} // namespace

// --- Blocks
// ---------------------------------------------------------------------------------------

RowStore::Blocks::Blocks(std::size_t itemBytes)
    : m_itemBytes(std::max<std::size_t>(itemBytes, 1)),
      m_perBlock(std::max<std::size_t>(kBlockBytes / m_itemBytes, 1))
{}

RowStore::Blocks::Blocks(Blocks&& o) noexcept
    : m_blocks(std::move(o.m_blocks)), m_itemBytes(o.m_itemBytes), m_perBlock(o.m_perBlock),
      m_firstCapacity(std::exchange(o.m_firstCapacity, 0)),
      m_capacity(std::exchange(o.m_capacity, 0))
{
    o.m_blocks.clear();
}

RowStore::Blocks& RowStore::Blocks::operator=(Blocks&& o) noexcept
{
    if (this != &o) {
        release();
        m_blocks = std::move(o.m_blocks);
        o.m_blocks.clear();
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

void RowStore::Blocks::release()
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b)
        free(m_blocks[b], b == 0 ? m_firstCapacity : m_perBlock);
    m_blocks.clear();
    m_firstCapacity = 0;
    m_capacity = 0;
}

// --- The store
// ------------------------------------------------------------------------------------

RowStore::RowStore() : m_records(recordBytes(0))
{}

RowStore::RowStore(const std::vector<FieldType>& types) : m_records(recordBytes(types.size()))
{
    m_columns.reserve(types.size());
    for (FieldType t : types) {
        Column c;
        c.type = t;
        c.nullType = nullValue(t).metaType();
        c.compact = compactType(t);
        if (!c.compact)
            m_variantColumns.push_back(m_columns.size());
        m_columns.push_back(std::move(c));
    }
}

RowStore::RowStore(const RowStore& o)
    : m_columns(o.m_columns), m_variantColumns(o.m_variantColumns),
      m_records(o.m_records.copy(o.recordCount())), m_chars(o.m_chars.copy(o.m_charsUsed)),
      m_charsUsed(o.m_charsUsed), m_longTexts(o.m_longTexts), m_rowCount(o.m_rowCount)
{}

RowStore& RowStore::operator=(const RowStore& other)
{
    if (this != &other)
        *this = RowStore(other);
    return *this;
}

RowStore::RowStore(RowStore&& o) noexcept
    : m_columns(std::move(o.m_columns)), m_variantColumns(std::move(o.m_variantColumns)),
      m_records(std::move(o.m_records)), m_chars(std::move(o.m_chars)),
      m_charsUsed(std::exchange(o.m_charsUsed, 0)), m_longTexts(std::move(o.m_longTexts)),
      m_rowCount(std::exchange(o.m_rowCount, 0)), m_reading(std::exchange(o.m_reading, false)),
      m_readCells(o.m_readCells), m_readStates(o.m_readStates)
{
    o.m_columns.clear();
    o.m_variantColumns.clear();
    o.m_longTexts.clear();
}

RowStore& RowStore::operator=(RowStore&& o) noexcept
{
    if (this != &o) {
        m_columns = std::move(o.m_columns);
        o.m_columns.clear();
        m_variantColumns = std::move(o.m_variantColumns);
        o.m_variantColumns.clear();
        m_records = std::move(o.m_records);
        m_chars = std::move(o.m_chars);
        m_charsUsed = std::exchange(o.m_charsUsed, 0);
        m_longTexts = std::move(o.m_longTexts);
        o.m_longTexts.clear();
        m_rowCount = std::exchange(o.m_rowCount, 0);
        m_reading = std::exchange(o.m_reading, false);
        m_readCells = o.m_readCells;
        m_readStates = o.m_readStates;
    }
    return *this;
}

RowStore::~RowStore() = default;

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

// A record: one cell of eight bytes per column, then one state byte per column.
std::size_t RowStore::recordBytes(std::size_t columns)
{
    return (columns * (sizeof(std::uint64_t) + 1) + 7) / 8 * 8;
}

std::uint64_t* RowStore::cellsOf(std::size_t row) const
{
    return reinterpret_cast<std::uint64_t*>(m_records.at(row));
}

std::uint8_t* RowStore::statesOf(std::size_t row) const
{
    return reinterpret_cast<std::uint8_t*>(m_records.at(row)) +
           m_columns.size() * sizeof(std::uint64_t);
}

void RowStore::addColumn(FieldType type)
{
    const std::size_t old = m_columns.size();
    Column c;
    c.type = type;
    c.nullType = nullValue(type).metaType();
    c.compact = compactType(type);
    if (!c.compact) {
        c.variants.assign(recordCount(), nullValue(type));
        m_variantColumns.push_back(old);
    }
    // Every record gets the new column's cell and state (Null: all zero).
    Blocks records(recordBytes(old + 1));
    const std::size_t n = recordCount();
    records.ensure(n);
    for (std::size_t r = 0; r < n; ++r) {
        std::byte* to = records.at(r);
        const std::byte* from = m_records.at(r);
        std::memset(to, 0, records.itemBytes());
        std::memcpy(to, from, old * sizeof(std::uint64_t));
        std::memcpy(to + (old + 1) * sizeof(std::uint64_t), from + old * sizeof(std::uint64_t),
                    old);
    }
    m_records = std::move(records);
    m_columns.push_back(std::move(c));
    if (m_reading) {
        m_readCells = cellsOf(std::size_t(m_rowCount));
        m_readStates = statesOf(std::size_t(m_rowCount));
    }
}

void RowStore::clear()
{
    m_records = Blocks(recordBytes(m_columns.size()));
    m_chars = Blocks(sizeof(char16_t));
    m_charsUsed = 0;
    m_longTexts.clear();
    m_variantColumns.clear();
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        c.variants.clear();
        c.compact = compactType(c.type);
        if (!c.compact)
            m_variantColumns.push_back(i);
    }
    m_rowCount = 0;
    m_reading = false;
}

void RowStore::releaseSpareBlocks()
{
    std::vector<void*> blocks;
    {
        Spare& s = spare();
        const std::lock_guard<std::mutex> lock(s.mutex);
        blocks.swap(s.blocks);
    }
    for (void* b : blocks)
        ::operator delete(b);
}

std::size_t RowStore::spareBytes()
{
    Spare& s = spare();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.blocks.size() * kBlockBytes;
}

// --- Reading
// --------------------------------------------------------------------------------------

void RowStore::startRow()
{
    const auto row = std::size_t(m_rowCount);
    m_records.ensure(row + 1);
    std::memset(m_records.at(row), 0, m_records.itemBytes());
    m_readCells = cellsOf(row);
    m_readStates = statesOf(row);
    m_reading = true;
}

void RowStore::appendRaw(int column, const QVariant& raw, const DataSetSupport& support)
{
    if (!m_reading)
        startRow();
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
    std::uint64_t& cell = m_readCells[col];
    std::uint8_t& state = m_readStates[col];
    const void* data = raw.constData();
    switch (c.type) {
    case FieldType::Integer:
        if (id == QMetaType::LongLong)
            cell = std::uint64_t(std::int64_t(int(*static_cast<const qlonglong*>(data))));
        else if (id == QMetaType::Int)
            cell = std::uint64_t(std::int64_t(*static_cast<const int*>(data)));
        else
            break;
        state = kValue;
        return;
    case FieldType::Boolean:
        if (id == QMetaType::LongLong)
            cell = *static_cast<const qlonglong*>(data) != 0;
        else if (id == QMetaType::Int)
            cell = *static_cast<const int*>(data) != 0;
        else if (id == QMetaType::Bool)
            cell = *static_cast<const bool*>(data);
        else
            break;
        state = kValue;
        return;
    case FieldType::Double:
        if (id != QMetaType::Double)
            break;
        cell = std::bit_cast<std::uint64_t>(*static_cast<const double*>(data));
        state = kValue;
        return;
    case FieldType::Money:
        if (id == QMetaType::Double || id == QMetaType::LongLong || id == QMetaType::Int) {
            if (const std::optional<Money> m = Money::fromVariant(raw)) {
                cell = std::uint64_t(m->units());
                state = kValue;
            }
            return;
        }
        break;
    case FieldType::Text:
    case FieldType::DateTime:
        // A date text stays as read until it is asked for.
        if (id == QMetaType::QString) {
            putText(cell, state, *static_cast<const QString*>(data));
            return;
        }
        break;
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
    put(std::size_t(m_rowCount), col, support.fromDb(c.type, raw));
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

QStringView RowStore::textOf(std::uint64_t cell) const
{
    const auto length = qsizetype(cell & kLengthMask);
    if (length == 0)
        return QStringView(kEmpty, 0);
    return QStringView(reinterpret_cast<const char16_t*>(m_chars.at(cell >> kLengthBits)), length);
}

QVariant RowStore::get(std::size_t row, std::size_t column) const
{
    const Column& c = m_columns[column];
    if (!c.compact)
        return c.variants[row];
    const std::uint64_t cell = cellsOf(row)[column];
    switch (statesOf(row)[column]) {
    case kNull:
        return QVariant(c.nullType);
    case kNullString:
        return QVariant(QString());
    case kText:
    case kLongText: {
        QVariant text(statesOf(row)[column] == kText ? textOf(cell).toString()
                                                     : m_longTexts[std::size_t(cell)]);
        if (c.type == FieldType::DateTime)
            return DataSetSupport::instance().fromDb(c.type, text);
        return text;
    }
    default:
        break;
    }
    switch (c.type) {
    case FieldType::Integer:
        return QVariant(int(std::int64_t(cell)));
    case FieldType::Boolean:
        return QVariant(cell != 0);
    case FieldType::Double:
        return QVariant(std::bit_cast<double>(cell));
    case FieldType::Money:
        return QVariant::fromValue(Money::fromUnits(std::int64_t(cell)));
    case FieldType::DateTime:
        return QVariant(QDateTime::fromMSecsSinceEpoch(qint64(cell)));
    case FieldType::Text:
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
    return {};
}

void RowStore::putText(std::uint64_t& cell, std::uint8_t& state, QStringView text)
{
    const auto length = std::size_t(text.size());
    if (length > kCharsPerBlock) {
        m_longTexts.push_back(text.toString());
        cell = m_longTexts.size() - 1;
        state = kLongText;
        return;
    }
    std::size_t at = m_charsUsed;
    if (at % kCharsPerBlock + length > kCharsPerBlock)
        at += kCharsPerBlock - at % kCharsPerBlock; // the next block
    if (length > 0) {
        m_chars.ensure(at + length);
        std::memcpy(m_chars.at(at), text.data(), length * sizeof(char16_t));
        m_charsUsed = at + length;
    }
    cell = (std::uint64_t(at) << kLengthBits) | length;
    state = kText;
}

void RowStore::put(std::size_t row, std::size_t column, const QVariant& value)
{
    Column& c = m_columns[column];
    if (c.compact) {
        std::uint64_t& cell = cellsOf(row)[column];
        std::uint8_t& state = statesOf(row)[column];
        if (value.isValid() && value.isNull() && value.metaType() == c.nullType) {
            cell = 0;
            state = kNull;
            return;
        }
        const int id = value.typeId();
        std::uint64_t number = 0;
        bool fits = false;
        switch (c.type) {
        case FieldType::Integer:
            if ((fits = id == QMetaType::Int))
                number = std::uint64_t(std::int64_t(value.toInt()));
            break;
        case FieldType::Boolean:
            if ((fits = id == QMetaType::Bool))
                number = value.toBool() ? 1 : 0;
            break;
        case FieldType::Double:
            if ((fits = id == QMetaType::Double))
                number = std::bit_cast<std::uint64_t>(value.toDouble());
            break;
        case FieldType::Money:
            if ((fits = value.metaType() == QMetaType::fromType<Money>()))
                number = std::uint64_t(value.value<Money>().units());
            break;
        case FieldType::DateTime:
            if (id == QMetaType::QDateTime) {
                // Held as the instant; taken only when that gives back the very same value.
                const QDateTime dt = value.toDateTime();
                if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) {
                    const qint64 ms = dt.toMSecsSinceEpoch();
                    const QDateTime back = QDateTime::fromMSecsSinceEpoch(ms);
                    fits = back.date() == dt.date() && back.time() == dt.time();
                    number = std::uint64_t(ms);
                }
            } else if (id == QMetaType::QString) {
                putText(cell, state, *static_cast<const QString*>(value.constData()));
                return;
            }
            break;
        case FieldType::Text:
            if (id == QMetaType::QString) {
                const auto* text = static_cast<const QString*>(value.constData());
                if (text->isNull()) {
                    cell = 0;
                    state = kNullString;
                } else {
                    putText(cell, state, *text);
                }
                return;
            }
            break;
        case FieldType::Blob:
        case FieldType::Unknown:
            break;
        }
        if (fits) {
            cell = number;
            state = kValue;
            return;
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

bool RowStore::textAt(int row, int column, QStringView* text) const
{
    const Column& c = m_columns[std::size_t(column)];
    if (!c.compact || c.type != FieldType::Text)
        return false;
    const std::uint64_t cell = cellsOf(std::size_t(row))[column];
    switch (statesOf(std::size_t(row))[column]) {
    case kText:
        *text = textOf(cell);
        return true;
    case kLongText:
        *text = m_longTexts[std::size_t(cell)];
        return true;
    default:
        return false;
    }
}

bool RowStore::numberAt(int row, int column, qint64* number) const
{
    const Column& c = m_columns[std::size_t(column)];
    if (!c.compact || c.type != FieldType::Integer || statesOf(std::size_t(row))[column] != kValue)
        return false;
    *number = int(std::int64_t(cellsOf(std::size_t(row))[column]));
    return true;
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
    std::memset(m_records.at(at), 0, m_records.itemBytes());
    for (std::size_t i : m_variantColumns) {
        Column& c = m_columns[i];
        c.variants.push_back(nullValue(c.type));
    }
    ++m_rowCount;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Column& theirs = source.m_columns[c];
        if (!theirs.compact || !m_columns[c].compact) {
            put(at, c, source.get(from, c));
            continue;
        }
        const std::uint64_t cell = source.cellsOf(from)[c];
        const std::uint8_t state = source.statesOf(from)[c];
        if (state == kText)
            putText(cellsOf(at)[c], statesOf(at)[c], source.textOf(cell));
        else if (state == kLongText)
            putText(cellsOf(at)[c], statesOf(at)[c], source.m_longTexts[std::size_t(cell)]);
        else {
            cellsOf(at)[c] = cell;
            statesOf(at)[c] = state;
        }
    }
}

} // namespace ty3
