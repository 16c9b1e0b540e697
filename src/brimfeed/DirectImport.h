#pragma once

#include "brimfeed/ImportProfile.h"
#include "brimfeed/RecordBuilders.h"
#include "platform/fileio/TextReader.h"

#include <QSqlDatabase>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// Writes the machines of a delimited file into an SQLite database straight from the file's
/// bytes: the texts are bound as the UTF-8 they are in the file, on statements prepared once,
/// without a text object, a value or a machine object for each cell and row. It writes what the
/// machine builder and writer write (the same columns, references found or made in the same
/// order, the same new ID), and only rows it can judge alike: a row with anything unusual (a
/// text too long for its column, bytes that are not clean UTF-8, a date or number the file
/// format refuses) is left to the general path, which then converts, checks and reports it as
/// always.
class TDirectImport {
public:
    /// The lane for the table on the connection; nullptr where it does not apply (another table,
    /// PostgreSQL, machines that take generic custom fields or links). Call while the generic
    /// lists cache and the write cache of the run are in use.
    static std::unique_ptr<TDirectImport>
    forTable(const QString& ATable, const TImportConverter& AConverter, const QSqlDatabase& ADb);
    /// The lane's judging of rows alone, without a database, for a look through a whole file
    /// before its import: a row it accepts converts as the general path converts it, without a
    /// fault, so only the rows it refuses need converting to be sure. nullptr where the lane
    /// does not apply. Nothing but accepts(), acceptsInto() and refusal() may be called on it.
    static std::unique_ptr<TDirectImport> judgeFor(const QString& ATable,
                                                   const TImportConverter& AConverter);
    /// False for a table the lane never writes (judgeFor() and forTable() give nullptr).
    static bool appliesTo(const QString& ATable);
    ~TDirectImport();
    TDirectImport(const TDirectImport&) = delete;
    TDirectImport& operator=(const TDirectImport&) = delete;

    /// Judges the row's cells (a judging lane); false when the row is one for the general path,
    /// and refusal() says why.
    bool accepts(const ty3::fileio::RawRow& ARow);
    /// Why the row given last to accepts() was left to the general path: the cell and what is
    /// unusual in it ("Make: spaces around the text"), or what of the row.
    QString refusal() const;
    /// Finds or makes the adopted row's references, and holds the row back to be written with
    /// the next ones in one statement. Throws ty3::Error as the writers do; the caller undoes
    /// what the batch began (the rows held back are then dropped).
    void write(TImportLookups& ALookups);
    /// Takes the IDs of the rows held back that have none yet: their Items rows, in one
    /// statement, with the IDs they would have taken one by one. To be called before anything
    /// else takes an ID on the connection. Throws ty3::Error when the engine refuses; the rows
    /// held back are dropped then.
    void reserveIds();
    /// Writes the rows held back (their IDs taken first), in one statement. To be called before
    /// anything else writes a machine and before a commit. Throws ty3::Error when the engine
    /// refuses any of them; none of them is held back any more then.
    void flush();
    /// Drops the rows held back (their batch is undone).
    void discard()
    {
        m_held = 0;
        m_reserved = 0;
    }

private:
    TDirectImport(const TImportConverter& AConverter, sqlite3* ADb);
    void prepare();

    /// A value to bind, as read from a cell.
    struct Bound {
        enum class Kind { Null, Text, Double, Int } kind = Kind::Null;
        const char* text = nullptr; // UTF-8; terminated unless `size` >= 0
        int size = -1;              // as bound: -1 for a terminated text without a zero inside
        int length = 0;             // bytes of a text
        std::size_t offset = 0;     // of a held row's text in its bytes
        double number = 0;
        qint64 integer = 0;

        static Bound integerValue(qint64 AValue)
        {
            Bound b;
            b.kind = Kind::Int;
            b.integer = AValue;
            return b;
        }
    };

public:
    /// A row judged alike by a judging lane (judgeFor) on another thread, for adopt(): its values
    /// as accepts() read them, the texts of its dates copied, its other texts in the bytes of the
    /// row it was given.
    class Judged {
        friend class TDirectImport;
        std::vector<Bound> m_values;
        std::string m_dates;
    };
    /// accepts(), keeping what it read in `AOut` (a judging lane).
    bool acceptsInto(const ty3::fileio::RawRow& ARow, Judged& AOut);
    /// Takes a row another lane judged alike as if accepts() had read it, for write(): `ARow`
    /// with the bytes that lane was given, which stay until then.
    void adopt(const ty3::fileio::RawRow& ARow, const Judged& AJudged);

private:
    /// The kind of each import column, for the lane.
    enum class Role { Text, Memo, DateTime, Other, Location, User, Vendor };
    /// Why a row is left to the general path.
    enum class Unusual {
        None,
        RowError,
        FieldCount,
        NotUtf8,
        TooLong,
        CarriageReturn,
        Date,
        Value
    };
    struct Column {
        int source; // the file column, -1 for none
        Role role;
        int width;     // characters, for texts; 0 for none
        int parameter; // of the insert, 0 for references (bound from the look-ups)
    };
    /// Sets m_unusual when the text is left to the general path.
    bool readText(const ty3::fileio::RawCell& ACell, qsizetype AChars, const Column& AColumn,
                  Bound& AOut);
    bool readDate(int AField, const ty3::fileio::RawCell& ACell, Bound& AOut);
    bool readOther(int AField, const ty3::fileio::RawCell& ACell, Bound& AOut);
    void bind(sqlite3_stmt* AStatement, int AParameter, const Bound& AValue);
    void step(sqlite3_stmt* AStatement);
    /// The statement that writes `ARows` rows (an insert of as many Items or machine rows).
    sqlite3_stmt* statement(std::vector<sqlite3_stmt*>& AMade, int ARows, bool AItems);

    const TImportConverter& m_converter;
    sqlite3* m_db;
    Unusual m_unusual = Unusual::None;
    bool m_padded = false;                // the text read last has spaces around it
    int m_unusualColumn = -1;             // the import column, or the file column for NotUtf8
    QByteArray m_insertHead;              // INSERT INTO Machines (...) VALUES
    QByteArray m_insertRow;               // (?,?,...)
    std::vector<sqlite3_stmt*> m_items;   // by the number of rows
    std::vector<sqlite3_stmt*> m_inserts; // by the number of rows
    std::vector<Column> m_columns;
    std::vector<Bound> m_values; // per import column, for the row accepted last
    int m_rc = 0;
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const
        {
            return std::hash<std::string_view>()(v);
        }
    };
    /// The name of a reference of the row adopted last, as its cell holds it.
    struct NameCell {
        std::string bytes;
        bool null = true;    // no name
        bool padded = false; // spaces around it, taken off for the look-up
    };
    NameCell m_location;
    NameCell m_user;
    NameCell m_vendor;
    /// The IDs the look-ups gave for the cells of names (a user's keyed by its location's ID
    /// as well), so that a name met again is neither converted nor looked up again; emptied
    /// whenever the look-ups forget anything. Open addressing with a cache line a slot and the
    /// bytes inside it where they fit: a name met again costs one read of memory, where a map's
    /// bucket, node and text cost three.
    class NameIds {
    public:
        /// The ID kept for the bytes; nullptr for none.
        const int* find(std::string_view AKey) const;
        /// Asks the processor for the slot where find() begins, ahead of it.
        void prefetch(std::string_view AKey) const;
        void insert(std::string_view AKey, int AId);
        void clear();
        std::size_t size() const { return m_size; }

    private:
        static constexpr std::size_t kInside = 44;
        struct alignas(64) Slot {
            std::uint64_t hash = 0; // 0 for an empty slot
            std::uint32_t size = 0;
            std::int32_t id = 0;
            std::uint32_t far = 0; // where the bytes are in m_far, when not inside
            char inside[kInside];
        };
        static std::uint64_t hashOf(std::string_view AKey);
        static std::string_view keyOf(const Slot& ASlot, const std::string& AFar);
        void place(std::uint64_t AHash, std::string_view AKey, int AId);
        std::vector<Slot> m_slots;
        std::string m_far;
        std::size_t m_size = 0;
    };
    NameIds m_locationIds;
    NameIds m_userIds;
    NameIds m_vendorIds;
    const TImportLookups* m_namesOf = nullptr;
    quint64 m_namesGeneration = 0;
    std::string m_userKey;
    template <typename LookUp>
    ty3::Value<int> idFor(const NameCell& AName, std::string_view AKey, NameIds& AIds,
                          const LookUp& ALookUp);
    /// The rows held back: the parameters of each (the ID left out), texts as offsets into its
    /// own bytes.
    struct Held {
        std::string bytes;
        std::vector<Bound> parameters;
        qint64 id = 0; // once reserved
    };
    std::vector<Held> m_heldRows;
    int m_held = 0;
    int m_reserved = 0;   // of the rows held, those with their ID
    int m_parameters = 0; // of one row

    /// Date cells as written in the file, and what they are stored as: a file repeats its dates.
    /// Short ones (as dates are) in a table of their own, longer ones in a map; both are emptied
    /// between rows when they have grown large.
    struct DateText {
        bool accepted;
        bool null;
        std::array<char, 32> stored; // terminated
    };
    struct DateSlot {
        std::uint64_t low = 0;
        std::uint64_t mid = 0;
        std::uint64_t high = 0;
        std::uint32_t size = 0;
        std::int32_t entry = -1;
    };
    const DateText& dateFor(int AField, const ty3::fileio::RawCell& ACell);
    DateText makeDate(int AField, const ty3::fileio::RawCell& ACell) const;
    std::vector<DateSlot> m_dateSlots;
    std::vector<DateText> m_dateTexts;
    std::unordered_map<std::string, DateText, ViewHash, std::equal_to<>> m_longDates;
    /// Other cells as written in the file, and their values (Null for one refused), per import
    /// column: most such columns hold a few values over and over.
    struct Known {
        bool accepted;
        Bound value;
    };
    std::vector<std::unordered_map<std::string, Known, ViewHash, std::equal_to<>>> m_known;
    /// Amounts in the file's own format, read without a text object when they are plain.
    bool m_plainAmounts = false;
    char m_thousands = 0;           // 0 for none
    std::vector<qsizetype> m_chars; // characters of each cell of the row
    bool readAmount(const ty3::fileio::RawCell& ACell, Bound& AOut) const;
};
