#pragma once

#include "platform/core/Money.h"
#include "platform/data/DataSetSupport.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QUtf8StringView>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ty3 {

/// The rows of a data set in compact form: each row is one small record holding every column in
/// as few bytes as its type needs (a flag none beyond its state, a whole number four, a date,
/// money or a double eight, a text four: where its characters are; fewer in a long list whose
/// values need fewer, see narrow()), with a state of two bits per column; the texts lie in blocks
/// of their own as UTF-8, the form both engines hand them over in, and short texts that repeat in a
/// column (a type, a make) are kept once. A list of a million rows then costs a few thousand blocks
/// instead of a QVariant and a string per value, which is what makes reading, re-reading and
/// freeing a big list cheap.
///
/// Values go in and come out as the QVariants of the field's type (see FieldType), Null as the
/// typed Null; what comes out is what went in. A value the compact form cannot hold (a date with
/// a zone, a value of another type) turns its column into one QVariant per row, so nothing is
/// lost or changed. Columns of type Unknown and Blob are held that way from the start.
///
/// Dates are held as the wall-clock reading the database keeps (local time, no zone): the time
/// zone is looked at only when a date is asked for, never while a list is read. A date text in
/// the file engine's own form ("2023-01-02T03:04:05.000") is held that way too; any other date
/// text is kept as read and converted by DataSetSupport::fromDb() each time it is asked for.
///
/// Memory comes in blocks of one size. A list read again mostly comes out as it was: while its
/// new rows are read (see reuseBlocksOf()), every block of records or texts that comes out byte
/// for byte as the one the previous rows hold at that place is taken from them instead of kept
/// twice, so a re-read holds little more than one list and asks the system for no fresh pages
/// where nothing changed (a block held by two stores is copied before either changes it). The
/// blocks a store lets go of otherwise are kept for the next store while lists are read (a list
/// closed and opened again fills the blocks it had), and given back down to a few once one is
/// read (trimSpareBlocks()).
class RowStore {
public:
    RowStore();
    /// No rows, one column per type.
    explicit RowStore(const std::vector<FieldType>& types);
    RowStore(const RowStore& other);
    RowStore& operator=(const RowStore& other);
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(RowStore&& other) noexcept;
    ~RowStore();

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    FieldType columnType(int column) const { return m_columns[std::size_t(column)].type; }
    /// Adds a column at the end, Null in every row.
    void addColumn(FieldType type);
    /// While rows are read into this store, a block that comes out the same as the block at the
    /// same place in `previous` is taken from it (see the class comment); `previous` must not
    /// change nor go until this is called again with nullptr, once the rows are read.
    void reuseBlocksOf(const RowStore* previous);
    /// No rows; the columns stay.
    void clear();
    /// Lets this store, still empty, read the texts `source` holds so far in blocks it has
    /// filled, without a copy: both hold those blocks (as a re-read holds the blocks it has in
    /// common with the rows before), and appendTextOf() takes a text from them. For a store that
    /// orders or picks the rows of another.
    void shareTextsOf(const RowStore& source);

    // --- Reading a result: an append for the columns of a row, in order, then endRow() ---------
    // Columns left out are Null. Each append gives the column the value a Qt driver's value of
    // that kind gives through appendRaw(), without the QVariant.
    /// A value as the driver gave it, turned into the column's type (see DataSetSupport::fromDb).
    void appendRaw(int column, const QVariant& raw, const DataSetSupport& support);
    /// A whole number as an engine hands it over (a driver's qlonglong).
    void appendInteger(int column, qint64 value, const DataSetSupport& support);
    /// A flag (a driver's bool).
    void appendBool(int column, bool value, const DataSetSupport& support);
    /// A floating-point number (a driver's double).
    void appendDouble(int column, double value, const DataSetSupport& support);
    /// A text as UTF-8 (a driver's QString).
    void appendUtf8(int column, const char* text, qsizetype bytes, const DataSetSupport& support);
    /// A date and time of day as the database holds it, local time (a driver's local QDateTime
    /// of this reading; one that does not exist on this clock reads as Null, as from a driver).
    void appendWallClock(int column, QDate date, QTime time, const DataSetSupport& support);
    /// The value of `sourceColumn` of `row` of `source`, as appendRaw() of that value would
    /// append it; a text in the blocks shareTextsOf() shared is not copied.
    void appendValueOf(int column, const RowStore& source, int row, int sourceColumn,
                       const DataSetSupport& support);
    void endRow();

    // --- Values ---------------------------------------------------------------------------------
    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant& value);
    /// The UTF-8 text of a Text column's value without a copy; false when it is Null, a null
    /// string or not held in the blocks of texts. Valid until the store changes.
    bool textAt(int row, int column, QUtf8StringView* text) const;
    /// Asks the processor to bring a row's values near, for a reader about to take rows in
    /// another order than they are held (many rows; a hint only).
    void prefetchRow(int row) const
    {
        if (row < 0 || row >= m_rowCount)
            return;
        const std::byte* record = recordOf(std::size_t(row));
        __builtin_prefetch(record);
        __builtin_prefetch(record + 64);
    }
    /// The value of an Integer column as a number without a QVariant; false when it is Null or
    /// not held as a number.
    bool numberAt(int row, int column, qint64* number) const;
    /// The value of a Money column without a QVariant; false when it is Null or not held as an
    /// amount.
    bool moneyAt(int row, int column, Money* money) const;
    /// The value of a Boolean column as a flag without a QVariant; false when it is Null or not
    /// held as a flag.
    bool flagAt(int row, int column, bool* flag) const;
    /// Whether the value is Null (as value().isNull() says), without a QVariant where it can.
    bool isNullAt(int row, int column) const;
    std::vector<QVariant> row(int row) const;
    /// Sets the first columns of `row` from `values` (extra values are ignored).
    void setRow(int row, const std::vector<QVariant>& values);
    /// Inserts a row before `row` (rowCount() appends) with `values` as setRow() takes them;
    /// columns without a value are Null.
    void insertRow(int row, const std::vector<QVariant>& values);
    void removeRow(int row);
    /// Appends a copy of row `row` of `source`, a store with the same column types, each value
    /// as it is held there (a date text that was never read is copied unread).
    void appendRowOf(const RowStore& source, int row);

    /// The memory the rows take (records and texts; values held as QVariants are not counted;
    /// blocks held with another store count in both).
    std::size_t bytes() const;

    /// Frees the blocks kept for later stores.
    static void releaseSpareBlocks();
    /// From now on the blocks stores let go of stay with the process instead of going back to the
    /// system, a call for each: for a program's end, where a million rows' lists hold thousands of
    /// blocks, stores of several lists lie between each other's, and the process's end frees them
    /// all at once anyway.
    static void keepBlocksToTheEnd();
    /// Frees the blocks kept for later stores beyond a few (8 MiB): for when a list has been read
    /// and its previous rows are gone, so that no list leaves much behind.
    static void trimSpareBlocks();
    /// The memory the kept blocks hold.
    static std::size_t spareBytes();
    /// The memory of the full blocks in use, by stores or kept for later ones (they are not
    /// taken from the heap: see the chunks in RowStore.cpp).
    static std::size_t blockBytes();
    /// The most blockBytes() has been since the peak was last restarted (`restart`: from now).
    static std::size_t blockBytesPeak(bool restart = false);

private:
    /// Items of one size in blocks of one size. The first block starts small and doubles until
    /// it has the full size, so that a store of a few rows stays small; after that every block
    /// is a full one, and nothing is moved again.
    class Blocks {
    public:
        explicit Blocks(std::size_t itemBytes = 1);
        Blocks(const Blocks&) = delete;
        Blocks& operator=(const Blocks&) = delete;
        Blocks(Blocks&& other) noexcept;
        Blocks& operator=(Blocks&& other) noexcept;
        ~Blocks();

        std::size_t itemBytes() const { return m_itemBytes; }
        std::size_t perBlock() const { return m_perBlock; }
        /// Item `i`, for reading.
        std::byte* at(std::size_t i) const
        {
            return m_blocks[i / m_perBlock] + (i % m_perBlock) * m_itemBytes;
        }
        /// Item `i`, for writing: its block is this store's alone first.
        std::byte* writableAt(std::size_t i)
        {
            const std::size_t b = i / m_perBlock;
            if (b < m_shared.size() && m_shared[b])
                unshare(b);
            return at(i);
        }
        /// Makes every block from the one of item `i` on this store's alone.
        void unshareFrom(std::size_t i);
        /// Holds block `b` of `other` instead of its own when both are whole blocks of the same
        /// items and hold the same bytes; true when it does.
        bool adopt(std::size_t b, const Blocks& other);
        /// For blocks still empty: holds the first whole blocks of `other`, at most `count`, as
        /// its own first ones; the blocks held.
        std::size_t share(const Blocks& other, std::size_t count);
        /// Room for `n` items.
        void ensure(std::size_t n)
        {
            if (n > m_capacity)
                grow(n);
        }
        /// A copy of the first `n` items.
        Blocks copy(std::size_t n) const;
        std::size_t allocated() const;
        void release();
        /// Gives back block `b` while the others stay (its items are not used again).
        void releaseBlock(std::size_t b);

    private:
        void grow(std::size_t n);
        std::byte* allocate(std::size_t items) const;
        void free(std::byte* block, std::size_t items) const;
        /// Frees block `b` unless another store holds it too.
        void drop(std::size_t b);
        void unshare(std::size_t b);
        bool whole(std::size_t b) const { return b > 0 || m_firstCapacity == m_perBlock; }

        std::vector<std::byte*> m_blocks;
        // By block: 1 when another store may hold it too (then the count of its holders says).
        mutable std::vector<std::uint8_t> m_shared;
        std::size_t m_itemBytes = 1;
        std::size_t m_perBlock = 1;
        std::size_t m_firstCapacity = 0; // items the first block holds
        std::size_t m_capacity = 0;      // items all blocks hold
    };

    struct Column {
        FieldType type = FieldType::Unknown;
        QMetaType nullType; // the type of the column's Null
        bool compact = true;
        std::uint8_t width = 0;         // bytes of its cell in a record (see narrow())
        std::uint32_t offset = 0;       // of its cell in a record
        std::vector<QVariant> variants; // not compact: one value per row
    };
    /// Short texts of a column met lately, so that a text that repeats is kept once; given up
    /// for a column whose texts rarely repeat.
    struct Repeats {
        static constexpr std::size_t kSlots = 64;
        std::uint32_t at[kSlots] = {}; // where a text is, plus one; 0 for none
        std::uint32_t tries = 0;
        std::uint32_t hits = 0;
        bool on = true;
    };

    static bool compactType(FieldType type);
    static std::size_t cellBytes(FieldType type);
    static std::size_t cellBytes(const Column& c) { return c.width; }
    void layOut();
    /// A new column at the end, Null in `rows` rows (the records are laid out by the caller).
    void pushColumn(FieldType type, std::size_t rows);
    /// Lays the records out anew after cells changed their widths or a column was added last;
    /// `was` is each column's cell before (offset and bytes, 0 bytes for none) and `stateBase`
    /// where the states began.
    void relayOut(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& was,
                  std::size_t stateBase);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells() const;
    /// Cells as narrow as the values so far need: a column that held Null in every row gives
    /// up its cells (in a long list a column the list filters on, or one never filled, costs
    /// nothing a row), a number column keeps the bytes its values take (small keys, prices,
    /// dates). Done once, when the first block of records is full; a value that does not fit
    /// later widens the column's cells (putCell()).
    void narrow();
    /// Puts a number, or where a text is, in the cell of `column` of `row` (the row being read
    /// included) with its state, widening the column's cells first when it does not fit.
    void putCell(std::size_t row, std::size_t column, std::int64_t value, std::uint8_t state);
    std::int64_t cellValue(const std::byte* record, const Column& c) const;
    /// The cell of a row's value held in place in a compact column of that type, in that state.
    bool compactCell(int row, int column, FieldType type, std::uint8_t wanted,
                     std::int64_t* cell) const;
    std::size_t recordBytes() const;
    std::byte* recordOf(std::size_t row) const { return m_records.at(row); }
    std::byte* writableRecord(std::size_t row) { return m_records.writableAt(row); }
    /// The state of a column in a record: two bits, read as the column's type has them.
    std::uint8_t stateIn(const std::byte* record, std::size_t stateBase, std::size_t column) const;
    void setStateIn(std::byte* record, std::size_t stateBase, std::size_t column,
                    std::uint8_t state) const;
    std::uint8_t state(std::size_t row, std::size_t column) const
    {
        return stateIn(recordOf(row), m_stateBase, column);
    }
    QUtf8StringView textOf(std::uint32_t at) const;
    QVariant get(std::size_t row, std::size_t column) const;
    /// Stores `value` in compact form, or turns the column into QVariants first.
    void put(std::size_t row, std::size_t column, const QVariant& value);
    /// Where a text is among the blocks of texts after storing it (or a repeat of it); false
    /// when it has to be kept whole on its own.
    bool storeText(std::size_t column, const char* utf8, std::size_t bytes, std::uint32_t* at);
    /// Stores a text in the cell of a Text or DateTime column (a long one on its own).
    void putText(std::size_t row, std::size_t column, const char* utf8, std::size_t bytes);
    void spill(std::size_t column);
    void startRow();
    std::byte* readRecord()
    {
        if (!m_reading)
            startRow();
        return m_readRecord;
    }
    /// Rows held in records: the rows, and the row being read.
    std::size_t recordCount() const { return std::size_t(m_rowCount) + (m_reading ? 1 : 0); }

    std::vector<Column> m_columns;
    std::vector<std::size_t> m_variantColumns; // the columns that are not compact
    std::vector<Repeats> m_repeats;            // by column
    std::size_t m_stateBase = 0;               // where the states begin in a record
    Blocks m_records;
    Blocks m_chars{1};
    std::size_t m_charsUsed = 0;
    std::size_t m_charsShared = 0;    // the texts before this are another store's too
    std::vector<QString> m_longTexts; // texts longer than a block of characters
    int m_rowCount = 0;
    bool m_narrowed = false; // narrow() was done
    // The row being read (at m_rowCount) while the appends fill it.
    bool m_reading = false;
    std::byte* m_readRecord = nullptr;
    // The rows read before, whose blocks a re-read takes where they come out the same, and the
    // blocks of texts looked at so far.
    const RowStore* m_previous = nullptr;
    std::size_t m_charsChecked = 0;
};

} // namespace ty3
