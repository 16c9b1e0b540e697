#pragma once

// The stream in which ty3sheetread hands a worksheet to the import: plain C++ so that the helper,
// which must not need Qt, and the reader in the programs share one definition.
//
// The stream starts with kMagic. Then come frames: a type byte, the payload's length as four
// bytes (little-endian) and the payload. All numbers are little-endian.
//
//   'W' workbook  u32 sheet count, then per sheet u32 name length and the name (UTF-8)
//   'S' sheet     u32 index of the sheet that follows, u32 its number of rows (last row + 1)
//   'R' row       u32 row number (0-based, rising), u32 number of cell frames that follow (>= 1)
//   'C' cell      u32 column (rising within the row), u8 cell type, the value:
//                   Text     UTF-8 text (the rest of the payload)
//                   Number   8-byte IEEE double, finite
//                   Date     "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"
//                   Boolean  one byte, 0 or 1
//                   Error    an error value such as "#N/A" (printable ASCII, 1 to 32 bytes)
//                   TooLong  nothing: the text was longer than a cell may be
//                   UnreadableCell  why the file's cell cannot be read (printable ASCII, 1 to
//                            200 bytes), e.g. a formula whose result the file does not keep
//   'E' end       nothing; the stream is complete
//   'X' failure   u8 FailureCode, i32 a detail (the library's error number)
//
// A well-formed stream is: magic, W, S, rows, E; or magic, [W, [S, rows,]] X. Nothing follows E
// or X.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ty3::sheetframes {

inline constexpr char kMagic[8] = {'T', 'Y', '3', 'S', 'H', 'T', '\x01', '\n'};

enum FrameType : char {
    Workbook = 'W',
    Sheet = 'S',
    Row = 'R',
    Cell = 'C',
    End = 'E',
    Failure = 'X',
};

enum CellType : std::uint8_t {
    Text = 1,
    Number = 2,
    Date = 3,
    Boolean = 4,
    ErrorValue = 5,
    TooLong = 6,
    UnreadableCell = 7,
};

enum FailureCode : std::uint8_t {
    CannotOpen = 1,    // the file cannot be opened
    NotThisFormat = 2, // the library does not know the file
    Protected = 3,     // protected with a password
    Damaged = 4,       // the library found the file damaged
    NoSheet = 5,       // no worksheet at all
    OutOfMemory = 6,   // the file needs more memory than the reader may take
    NotASheet = 7,     // a word-processor or other document the library knows, not a spreadsheet
    Unreadable = 8,    // the library gave up on it without saying why
    TooManyCells = 9,  // the first sheet holds more cells than the reader keeps (detail: the limit)
    TooMuchText = 10,  // its texts take more than the reader keeps (detail: the limit in MiB)
};

/// The longest payload of any frame: a text cell of the most characters a cell may hold, each
/// four bytes in UTF-8, and its header.
inline constexpr std::uint32_t kMaxTextBytes = 64u * 1024 * 1024;
inline constexpr std::uint32_t kMaxPayload = kMaxTextBytes + 5;
inline constexpr std::uint32_t kMaxSheets = 65535;
inline constexpr std::uint32_t kMaxSheetNameBytes = 1024;
/// What a reader that must hold a whole sheet before it can send it keeps at most: cells (an .xls
/// sheet has at most 65,536 rows of 256), and their texts in MiB.
inline constexpr std::uint32_t kMaxSheetCells = 16u * 1024 * 1024;
inline constexpr std::int32_t kMaxSheetTextMiB = 128;
/// The longest reason of an unreadable cell.
inline constexpr std::uint32_t kMaxReasonBytes = 200;
/// Cells of one row; no spreadsheet has more columns than this.
inline constexpr std::uint32_t kMaxCellsPerRow = 65536;

/// Appends frames to a byte string.
class Writer {
public:
    std::string bytes;

    void magic() { bytes.append(kMagic, sizeof kMagic); }

    void workbook(const std::string* names, std::uint32_t count)
    {
        std::string p;
        put32(p, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            put32(p, std::uint32_t(names[i].size()));
            p += names[i];
        }
        frame(Workbook, p);
    }
    void sheet(std::uint32_t index, std::uint32_t rows)
    {
        std::string p;
        put32(p, index);
        put32(p, rows);
        frame(Sheet, p);
    }
    void row(std::uint32_t number, std::uint32_t cells)
    {
        std::string p;
        put32(p, number);
        put32(p, cells);
        frame(Row, p);
    }
    void text(std::uint32_t column, std::string_view value, CellType type = Text)
    {
        std::string p = cellHead(column, type);
        p += value;
        frame(Cell, p);
    }
    void number(std::uint32_t column, double value)
    {
        std::string p = cellHead(column, Number);
        std::uint64_t bits = 0;
        static_assert(sizeof bits == sizeof value);
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            p += char((bits >> (8 * i)) & 0xFF);
        frame(Cell, p);
    }
    void boolean(std::uint32_t column, bool value)
    {
        std::string p = cellHead(column, Boolean);
        p += char(value ? 1 : 0);
        frame(Cell, p);
    }
    void tooLong(std::uint32_t column) { frame(Cell, cellHead(column, TooLong)); }
    void end() { frame(End, {}); }
    void failure(FailureCode code, std::int32_t detail)
    {
        std::string p(1, char(code));
        put32(p, std::uint32_t(detail));
        frame(Failure, p);
    }

    /// A frame of any type and payload (the tests build broken streams with it).
    void frame(char type, std::string_view payload)
    {
        bytes += type;
        put32(bytes, std::uint32_t(payload.size()));
        bytes += payload;
    }

    static void put32(std::string& to, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            to += char((v >> (8 * i)) & 0xFF);
    }

private:
    static std::string cellHead(std::uint32_t column, CellType type)
    {
        std::string p;
        put32(p, column);
        p += char(type);
        return p;
    }
};

} // namespace ty3::sheetframes
