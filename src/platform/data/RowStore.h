#pragma once

#include "platform/data/DataSetSupport.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ty3 {

/// The rows of a data set in compact form: each row is one small record of eight bytes per
/// column (whole numbers, flags, doubles, money and dates as plain numbers; where a text is) and
/// the texts' characters lie in blocks of their own. A list of 100,000 rows then costs a few
/// hundred blocks instead of a QVariant and a string per value, which is what makes reading,
/// re-reading and freeing a big list cheap.
///
/// Values go in and come out as the QVariants of the field's type (see FieldType), Null as the
/// typed Null; what comes out is what went in. A value the compact form cannot hold (a date with
/// a zone, a value of another type) turns its column into one QVariant per row, so nothing is
/// lost or changed. Columns of type Unknown and Blob are held that way from the start.
///
/// Dates read as text (SQLite) are kept as read and converted by DataSetSupport::fromDb() each
/// time they are asked for: the conversion to local time costs more than everything else a row
/// needs, and most dates of a long list are never looked at.
///
/// Memory comes in blocks of one size, and the blocks a store lets go of are kept for the next
/// store (up to 128 MiB in all, see releaseSpareBlocks()): a re-query then fills the blocks its
/// previous result used instead of asking the system for fresh pages, which can cost more than
/// reading the rows.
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
    /// No rows; the columns stay.
    void clear();

    // --- Reading a result: appendRaw() for the columns of a row, in order, then endRow() --------
    /// A value as the driver gave it, turned into the column's type (see DataSetSupport::fromDb).
    /// Columns left out are Null.
    void appendRaw(int column, const QVariant& raw, const DataSetSupport& support);
    void endRow();

    // --- Values ---------------------------------------------------------------------------------
    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant& value);
    /// The text of a Text column's value without a copy; false when it is Null or not held as
    /// text. Valid until the store changes.
    bool textAt(int row, int column, QStringView* text) const;
    /// The value of an Integer column as a number without a QVariant; false when it is Null or
    /// not held as a number.
    bool numberAt(int row, int column, qint64* number) const;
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

    /// Frees the blocks kept for later stores.
    static void releaseSpareBlocks();
    /// The memory the kept blocks hold.
    static std::size_t spareBytes();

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
        std::byte* at(std::size_t i) const
        {
            return m_blocks[i / m_perBlock] + (i % m_perBlock) * m_itemBytes;
        }
        /// Room for `n` items.
        void ensure(std::size_t n)
        {
            if (n > m_capacity)
                grow(n);
        }
        /// A copy of the first `n` items.
        Blocks copy(std::size_t n) const;
        void release();

    private:
        void grow(std::size_t n);
        std::byte* allocate(std::size_t items) const;
        void free(std::byte* block, std::size_t items) const;

        std::vector<std::byte*> m_blocks;
        std::size_t m_itemBytes = 1;
        std::size_t m_perBlock = 1;
        std::size_t m_firstCapacity = 0; // items the first block holds
        std::size_t m_capacity = 0;      // items all blocks hold
    };

    struct Column {
        FieldType type = FieldType::Unknown;
        QMetaType nullType; // the type of the column's Null
        bool compact = true;
        std::vector<QVariant> variants; // not compact: one value per row
    };

    static bool compactType(FieldType type);
    static std::size_t recordBytes(std::size_t columns);
    std::uint64_t* cellsOf(std::size_t row) const;
    std::uint8_t* statesOf(std::size_t row) const;
    QStringView textOf(std::uint64_t slot) const;
    QVariant get(std::size_t row, std::size_t column) const;
    /// Stores `value` in compact form, or turns the column into QVariants first.
    void put(std::size_t row, std::size_t column, const QVariant& value);
    void putText(std::uint64_t& slot, std::uint8_t& state, QStringView text);
    void spill(std::size_t column);
    void startRow();
    /// Rows held in records: the rows, and the row being read.
    std::size_t recordCount() const { return std::size_t(m_rowCount) + (m_reading ? 1 : 0); }

    std::vector<Column> m_columns;
    std::vector<std::size_t> m_variantColumns; // the columns that are not compact
    Blocks m_records;
    Blocks m_chars{sizeof(char16_t)};
    std::size_t m_charsUsed = 0;
    std::vector<QString> m_longTexts; // texts longer than a block of characters
    int m_rowCount = 0;
    // The row being read (at m_rowCount) while appendRaw() fills it.
    bool m_reading = false;
    std::uint64_t* m_readCells = nullptr;
    std::uint8_t* m_readStates = nullptr;
};

} // namespace ty3
