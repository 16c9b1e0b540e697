#include "sheetread/SheetDump.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// The cells of an Excel workbook's first worksheet, read from its records (BIFF2 to BIFF8: Excel
// 2.x to Excel 2003). The compound file around a BIFF5 or BIFF8 workbook is taken apart by
// libgsf; the records are read here, because no library at hand gives the results that formula
// cells keep. Every length the file gives is checked against what is there, and what the
// reader holds is limited: a damaged file is refused, never read past its end.

namespace ty3::sheetread {

namespace {

namespace frames = ty3::sheetframes;

/// What the reader keeps of a sheet at most: cells (16 bytes each) and their texts. An .xls
/// sheet has at most 65,536 rows of 256 cells.
constexpr std::size_t kMaxCells = frames::kMaxSheetCells;
constexpr std::size_t kMaxTextPool = std::size_t(frames::kMaxSheetTextMiB) * 1024 * 1024;

/// The failure details of a damaged file, for the message.
enum Damage : std::int32_t {
    CutOff = 1,        // the stream ends inside a record or before the sheet's end
    NoBeginning = 2,   // no beginning-of-file record where the workbook must begin
    BadContainer = 3,  // the compound file cannot be taken apart
    SheetCutOff = 4,   // the worksheet has no end
    BadSharedTexts = 5 // the shared texts do not hold together
};

// Record types.
enum : std::uint16_t {
    rBof2 = 0x0009,
    rBof3 = 0x0209,
    rBof4 = 0x0409,
    rBof = 0x0809,
    rEof = 0x000A,
    rContinue = 0x003C,
    rFilePass = 0x002F,
    rCodePage = 0x0042,
    rDateMode = 0x0022,
    rFormat2 = 0x001E, // BIFF2, BIFF3
    rFormat = 0x041E,  // BIFF4 to BIFF8
    rXf2 = 0x0043,
    rXf3 = 0x0243,
    rXf4 = 0x0443,
    rXf = 0x00E0,
    rBoundSheet = 0x0085,
    rSst = 0x00FC,
    rInteger2 = 0x0002,
    rNumber2 = 0x0003,
    rLabel2 = 0x0004,
    rBoolErr2 = 0x0005,
    rFormula = 0x0006, // BIFF2 and BIFF5 to BIFF8
    rString2 = 0x0007,
    rNumber = 0x0203,
    rLabel = 0x0204,
    rBoolErr = 0x0205,
    rFormula3 = 0x0206,
    rString = 0x0207,
    rFormula4 = 0x0406,
    rRk = 0x027E,
    rMulRk = 0x00BD,
    rLabelSst = 0x00FD,
    rRString = 0x00D6,
    rShrFmla = 0x04BC,
    rShrFmla2 = 0x00BC,
    rArray = 0x0221,
    rArray2 = 0x0021,
    rTable = 0x0236,
    rTable2 = 0x0036,
};

/// The workbook stream, a piece at a time.
class Stream {
public:
    virtual ~Stream() = default;
    /// Up to `n` bytes; fewer only at the end.
    virtual std::size_t read(unsigned char* to, std::size_t n) = 0;
};

class FileStream final : public Stream {
public:
    explicit FileStream(std::FILE* file) : m_file(file) {}
    ~FileStream() override { std::fclose(m_file); }
    std::size_t read(unsigned char* to, std::size_t n) override
    {
        return std::fread(to, 1, n, m_file);
    }

private:
    std::FILE* m_file;
};

/// A stream of a compound file, through libgsf.
class GsfStream final : public Stream {
public:
    GsfStream(GsfInput* file, GsfInfile* container, GsfInput* stream)
        : m_file(file), m_container(container), m_stream(stream)
    {}
    ~GsfStream() override
    {
        g_object_unref(m_stream);
        g_object_unref(m_container);
        g_object_unref(m_file);
    }
    std::size_t read(unsigned char* to, std::size_t n) override
    {
        const gsf_off_t left = gsf_input_remaining(m_stream);
        const std::size_t take = left <= 0 ? 0 : std::min<std::size_t>(n, std::size_t(left));
        if (take == 0 || !gsf_input_read(m_stream, take, to))
            return 0;
        return take;
    }

private:
    GsfInput* m_file;
    GsfInfile* m_container;
    GsfInput* m_stream;
};

/// A record with the CONTINUE records after it joined on; `breaks` holds where each began.
struct Record {
    std::uint16_t type = 0;
    std::vector<unsigned char> data;
    std::vector<std::size_t> breaks;
};

class RecordReader {
public:
    explicit RecordReader(Stream& stream) : m_stream(stream) {}

    /// The next record; false at the end of the stream. `cut` is set when the stream ends
    /// inside a record.
    bool next(Record& r, bool* cut)
    {
        *cut = false;
        std::uint16_t type = 0, length = 0;
        if (!header(&type, &length))
            return false;
        r.type = type;
        r.breaks.clear();
        r.data.resize(length);
        if (m_stream.read(r.data.data(), length) != length) {
            *cut = true;
            return false;
        }
        while (header(&type, &length)) {
            if (type != rContinue) {
                m_pending = true;
                m_pendingType = type;
                m_pendingLength = length;
                break;
            }
            const std::size_t at = r.data.size();
            // A record and its continuations are limited as the texts are.
            if (at + length > kMaxTextPool) {
                *cut = true;
                return false;
            }
            r.breaks.push_back(at);
            r.data.resize(at + length);
            if (m_stream.read(r.data.data() + at, length) != length) {
                *cut = true;
                return false;
            }
        }
        return true;
    }

private:
    bool header(std::uint16_t* type, std::uint16_t* length)
    {
        if (m_pending) {
            m_pending = false;
            *type = m_pendingType;
            *length = m_pendingLength;
            return true;
        }
        unsigned char h[4];
        const std::size_t n = m_stream.read(h, 4);
        if (n < 4)
            return false;
        *type = std::uint16_t(h[0] | h[1] << 8);
        *length = std::uint16_t(h[2] | h[3] << 8);
        return true;
    }

    Stream& m_stream;
    bool m_pending = false;
    std::uint16_t m_pendingType = 0;
    std::uint16_t m_pendingLength = 0;
};

/// Reads a record's fields; any read past its end sets `bad` and gives zeros.
class Cursor {
public:
    explicit Cursor(const Record& r, std::size_t at = 0) : m_r(r), m_pos(at) {}

    bool bad = false;

    std::size_t pos() const { return m_pos; }
    std::size_t left() const { return m_pos < m_r.data.size() ? m_r.data.size() - m_pos : 0; }
    bool atBreak() const { return std::binary_search(m_r.breaks.begin(), m_r.breaks.end(), m_pos); }
    /// The next break after the current position, or the end.
    std::size_t nextBreak() const
    {
        const auto it = std::upper_bound(m_r.breaks.begin(), m_r.breaks.end(), m_pos);
        return it == m_r.breaks.end() ? m_r.data.size() : *it;
    }
    std::uint8_t u8()
    {
        if (left() < 1) {
            bad = true;
            return 0;
        }
        return m_r.data[m_pos++];
    }
    std::uint16_t u16()
    {
        const std::uint16_t lo = u8();
        return std::uint16_t(lo | u8() << 8);
    }
    std::uint32_t u32()
    {
        const std::uint32_t lo = u16();
        return lo | std::uint32_t(u16()) << 16;
    }
    double f64()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t(u8()) << (8 * i);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    const unsigned char* take(std::size_t n)
    {
        if (left() < n) {
            bad = true;
            m_pos = m_r.data.size();
            return nullptr;
        }
        const unsigned char* p = m_r.data.data() + m_pos;
        m_pos += n;
        return p;
    }
    void skip(std::size_t n) { m_pos = std::min(m_r.data.size(), m_pos + n); }

private:
    const Record& m_r;
    std::size_t m_pos;
};

void appendUtf8(std::string& to, std::uint32_t cp)
{
    if (cp < 0x80) {
        to += char(cp);
    } else if (cp < 0x800) {
        to += char(0xC0 | cp >> 6);
        to += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        to += char(0xE0 | cp >> 12);
        to += char(0x80 | (cp >> 6 & 0x3F));
        to += char(0x80 | (cp & 0x3F));
    } else {
        to += char(0xF0 | cp >> 18);
        to += char(0x80 | (cp >> 12 & 0x3F));
        to += char(0x80 | (cp >> 6 & 0x3F));
        to += char(0x80 | (cp & 0x3F));
    }
}

/// Text in the workbook's code page (BIFF2 to BIFF5) as UTF-8.
class CodePage {
public:
    ~CodePage() { close(); }

    void set(std::uint16_t page)
    {
        close();
        m_page = page;
        const char* name = nameOf(page);
        m_cd = name ? iconv_open("UTF-8", name) : iconv_t(-1);
    }

    std::string decode(const unsigned char* bytes, std::size_t n)
    {
        if (m_cd == iconv_t(-1)) {
            if (m_page == 0)
                set(1252); // a workbook that names none was written in the Western set
            if (m_cd == iconv_t(-1))
                return latin1(bytes, n);
        }
        std::string out;
        out.resize(n * 4 + 4);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
        std::size_t inLeft = n;
        char* to = out.data();
        std::size_t toLeft = out.size();
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            if (iconv(m_cd, &in, &inLeft, &to, &toLeft) != std::size_t(-1))
                break;
            if (errno == E2BIG || toLeft < 3)
                break;
            // A byte the set does not have: U+FFFD, and on.
            std::memcpy(to, "\xEF\xBF\xBD", 3);
            to += 3;
            toLeft -= 3;
            ++in;
            --inLeft;
        }
        out.resize(out.size() - toLeft);
        return out;
    }

    static std::string latin1(const unsigned char* bytes, std::size_t n)
    {
        std::string out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            appendUtf8(out, bytes[i]);
        return out;
    }

private:
    void close()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
        m_cd = iconv_t(-1);
    }

    static const char* nameOf(std::uint16_t page)
    {
        static const std::map<std::uint16_t, const char*> names = {
            {367, "ASCII"},       {437, "CP437"},
            {720, "CP720"},       {737, "CP737"},
            {775, "CP775"},       {850, "CP850"},
            {852, "CP852"},       {855, "CP855"},
            {857, "CP857"},       {858, "CP858"},
            {860, "CP860"},       {861, "CP861"},
            {862, "CP862"},       {863, "CP863"},
            {864, "CP864"},       {865, "CP865"},
            {866, "CP866"},       {869, "CP869"},
            {874, "CP874"},       {932, "CP932"},
            {936, "CP936"},       {949, "CP949"},
            {950, "CP950"},       {1250, "CP1250"},
            {1251, "CP1251"},     {1252, "CP1252"},
            {1253, "CP1253"},     {1254, "CP1254"},
            {1255, "CP1255"},     {1256, "CP1256"},
            {1257, "CP1257"},     {1258, "CP1258"},
            {1361, "JOHAB"},      {10000, "MACINTOSH"},
            {32768, "MACINTOSH"}, {32769, "CP1252"}, // Excel 2.x to 4.0 say 1252 so
        };
        const auto it = names.find(page);
        return it == names.end() ? nullptr : it->second;
    }

    std::uint16_t m_page = 0;
    iconv_t m_cd = iconv_t(-1);
};

/// Whether a number format shows a date or a time, and whether only a time.
struct DateKind {
    bool date = false;
    bool timeOnly = false;
};

DateKind dateKindOfCode(const std::string& code)
{
    // Letters inside quotes, after a backslash or in brackets (colours, elapsed times) are shown
    // as they stand; any other d, m, y, h or s makes it a date or a time.
    bool quoted = false;
    bool day = false, time = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i);
            if (close == std::string::npos)
                break;
            std::string inside = code.substr(i + 1, close - i - 1);
            for (char& ch : inside)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // [h], [mm], [ss]: a count of hours, not a moment.
            if (!inside.empty() && inside.find_first_not_of(inside[0]) == std::string::npos &&
                (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's'))
                return {};
            i = close;
        } else if (c == ';') {
            break; // the first section decides
        } else {
            const char l = char(std::tolower(static_cast<unsigned char>(c)));
            if (l == 'd' || l == 'y')
                day = true;
            else if (l == 'h' || l == 's')
                time = true;
            else if (l == 'm')
                day = day || !time; // months, unless after hours (then minutes)
        }
    }
    return {day || time, time && !day};
}

DateKind builtInDateKind(std::uint16_t id)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return {true, id == 32 || id == 33};
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33)
        return {true, true};
    return {};
}

/// "YYYY-MM-DD" of a count of days since 1970-01-01.
void civil(std::int64_t z, int* y, unsigned* m, unsigned* d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(yy + (*m <= 2));
}

/// A serial day number as the date (and time) text of the frames; empty when out of range.
std::string serialText(double serial, bool from1904, bool timeOnly)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return {};
    std::int64_t days = std::int64_t(std::floor(serial));
    std::int64_t seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    char text[32];
    const int h = int(seconds / 3600), mi = int(seconds / 60 % 60), s = int(seconds % 60);
    if (timeOnly && days == 0) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, mi, s);
        return text;
    }
    // Days from 1970-01-01: the 1904 system counts from 1904-01-01; the 1900 system from
    // 1899-12-31, with a 29th of February 1900 that never was (day 60) after which it counts
    // from 1899-12-30.
    const std::int64_t epoch = from1904 ? -24107 : days < 61 ? -25568 : -25569;
    int y = 0;
    unsigned m = 0, d = 0;
    civil(epoch + days, &y, &m, &d);
    if (seconds == 0)
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
    else
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, h, mi, s);
    return text;
}

double rkValue(std::uint32_t rk)
{
    double v = 0;
    if (rk & 2) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

const char* errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return "#N/A";
    }
}

/// A cell as kept until the sheet is read: 16 bytes, its text (if any) in the pool.
struct Cell {
    enum Kind : std::uint8_t { Number, Date, Time, Text, Shared, Bool, Error, Unreadable };
    std::uint32_t row;
    std::uint16_t column;
    Kind kind;
    std::uint8_t small; // the boolean, the error code, why unreadable
    union {
        double number;
        struct {
            std::uint32_t offset; // in the pool; the shared text's index for Shared
            std::uint32_t length;
        } text;
    };
};
static_assert(sizeof(Cell) == 16);

/// Why a cell cannot be read; the texts go to the import as they stand.
enum Unread : std::uint8_t { FormulaTextMissing = 1, SharedTextMissing = 2, CellDamaged = 3 };

const char* unreadText(std::uint8_t why)
{
    switch (why) {
    case FormulaTextMissing:
        return "a formula whose text result the file does not keep";
    case SharedTextMissing:
        return "it refers to a shared text that the file does not have";
    default:
        return "its record is damaged";
    }
}

class BiffReader {
public:
    BiffReader(Stream& stream, StreamWriter& out) : m_records(stream), m_out(out) {}

    void run();

private:
    bool failed() const { return m_failure != 0; }
    void fail(frames::FailureCode code, std::int32_t detail)
    {
        if (!m_failure) {
            m_failure = code;
            m_detail = detail;
        }
    }
    void global(const Record& r);
    void cell(const Record& r);
    void put(Cell c);
    /// The number (or date) cell of a value in the XF's format.
    Cell numberCell(std::uint32_t row, std::uint16_t column, std::uint32_t xf, double value) const;
    Cell textCell(std::uint32_t row, std::uint16_t column, const std::string& utf8);
    /// A text of BIFF8 (UTF-16 or Latin-1, rich and phonetic parts passed over) that may run on
    /// into CONTINUE records.
    bool unicode(Cursor& c, std::size_t count, std::string* out);
    /// A text with its length in one (`lengthBytes` 1) or two bytes, as the version writes it.
    bool text(Cursor& c, int lengthBytes, std::string* out);
    void readSharedTexts(const Record& r);
    void readBoundSheet(const Record& r);
    void settleFormula(const Cell* text);
    void emit();

    RecordReader m_records;
    StreamWriter& m_out;
    int m_biff = 0; // 2, 3, 4, 5 or 8
    CodePage m_codePage;
    bool m_1904 = false;
    std::vector<std::string> m_formatCodes;      // BIFF2 to BIFF4: by their order
    std::map<std::uint16_t, DateKind> m_formats; // BIFF5, BIFF8: by index
    std::vector<DateKind> m_xfDates;
    std::vector<std::string> m_sheetNames;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_shared; // offset, length in the pool
    std::string m_pool;
    std::vector<Cell> m_cells;
    int m_depth = 0;        // of the substreams open
    bool m_inSheet = false; // in the first worksheet
    bool m_sheetDone = false;
    bool m_pendingFormula = false; // a formula waits for its text result
    Cell m_formula{};
    std::uint8_t m_failure = 0;
    std::int32_t m_detail = 0;
};

bool BiffReader::unicode(Cursor& c, std::size_t count, std::string* out)
{
    const std::uint8_t flags = c.u8();
    bool wide = flags & 0x01;
    const std::uint16_t runs = (flags & 0x08) ? c.u16() : 0;
    const std::uint32_t phonetic = (flags & 0x04) ? c.u32() : 0;
    if (c.bad)
        return false;
    std::size_t left = count;
    std::uint32_t high = 0; // a lead surrogate waiting for its partner
    while (left > 0) {
        // The characters go on in the next CONTINUE, which begins with their width anew.
        if (c.atBreak())
            wide = c.u8() & 0x01;
        const std::size_t room = c.nextBreak() - c.pos();
        const std::size_t n = std::min(left, wide ? room / 2 : room);
        if (n == 0)
            return false;
        const unsigned char* p = c.take(wide ? n * 2 : n);
        if (!p)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t u = wide ? std::uint32_t(p[2 * i] | p[2 * i + 1] << 8) : p[i];
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (high)
                    appendUtf8(*out, 0xFFFD);
                high = u;
                continue;
            }
            if (u >= 0xDC00 && u <= 0xDFFF) {
                appendUtf8(*out, high ? 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00) : 0xFFFD);
                high = 0;
                continue;
            }
            if (high)
                appendUtf8(*out, 0xFFFD);
            high = 0;
            appendUtf8(*out, u);
        }
        left -= n;
        if (out->size() > frames::kMaxTextBytes)
            return false;
    }
    if (high)
        appendUtf8(*out, 0xFFFD);
    c.skip(std::size_t(runs) * 4);
    c.skip(phonetic);
    return true;
}

bool BiffReader::text(Cursor& c, int lengthBytes, std::string* out)
{
    const std::size_t count = lengthBytes == 1 ? c.u8() : c.u16();
    if (c.bad)
        return false;
    if (m_biff == 8)
        return unicode(c, count, out);
    const unsigned char* p = c.take(count);
    if (!p)
        return false;
    *out = m_codePage.decode(p, count);
    return true;
}

void BiffReader::readSharedTexts(const Record& r)
{
    Cursor c(r);
    c.u32(); // references in all
    const std::uint32_t unique = c.u32();
    for (std::uint32_t i = 0; i < unique && !c.bad && c.left() > 0; ++i) {
        std::string s;
        const std::uint16_t count = c.u16();
        if (c.bad || !unicode(c, count, &s)) {
            // The texts read so far stand; cells that want the others are unreadable.
            return;
        }
        if (m_pool.size() + s.size() > kMaxTextPool)
            return fail(frames::TooMuchText, frames::kMaxSheetTextMiB);
        m_shared.emplace_back(std::uint32_t(m_pool.size()), std::uint32_t(s.size()));
        m_pool += s;
    }
}

void BiffReader::readBoundSheet(const Record& r)
{
    Cursor c(r);
    std::string name;
    if (m_biff >= 5) {
        c.u32(); // where the sheet's substream begins: it is found by reading on
        c.u16(); // visibility and type
        const std::uint8_t length = c.u8();
        if (m_biff == 8) {
            if (!unicode(c, length, &name))
                name.clear();
        } else if (const unsigned char* p = c.take(length)) {
            name = m_codePage.decode(p, length);
        }
    } else {
        const std::uint8_t length = c.u8();
        if (const unsigned char* p = c.take(length))
            name = m_codePage.decode(p, length);
    }
    if (m_sheetNames.size() < frames::kMaxSheets)
        m_sheetNames.push_back(name.size() > frames::kMaxSheetNameBytes ? std::string()
                                                                        : validUtf8(name));
}

void BiffReader::global(const Record& r)
{
    Cursor c(r);
    switch (r.type) {
    case rFilePass:
        return fail(frames::Protected, 0);
    case rCodePage:
        m_codePage.set(c.u16());
        break;
    case rDateMode:
        m_1904 = c.u16() == 1;
        break;
    case rFormat2:
    case rFormat: {
        std::string code;
        if (m_biff >= 5) {
            const std::uint16_t index = c.u16();
            if (m_biff == 8) {
                const std::uint16_t count = c.u16();
                if (!unicode(c, count, &code))
                    break;
            } else if (!text(c, 1, &code)) {
                break;
            }
            m_formats[index] = dateKindOfCode(code);
        } else {
            if (m_biff == 4)
                c.u16();
            if (text(c, 1, &code))
                m_formatCodes.push_back(code);
        }
        break;
    }
    case rXf2:
    case rXf3:
    case rXf4:
    case rXf: {
        // The number format's index: a byte from BIFF3 on (the second), two from BIFF5 on.
        std::uint16_t format = 0;
        if (m_biff >= 5) {
            c.u16();
            format = c.u16();
        } else if (m_biff >= 3) {
            c.u8();
            format = c.u8();
        } else {
            c.u8();
            c.u8();
            format = c.u8() & 0x3F;
        }
        DateKind kind;
        if (m_biff >= 5) {
            const auto it = m_formats.find(format);
            kind = it != m_formats.end() ? it->second : builtInDateKind(format);
        } else if (format < m_formatCodes.size()) {
            kind = dateKindOfCode(m_formatCodes[format]);
        }
        if (m_xfDates.size() < 65536)
            m_xfDates.push_back(kind);
        break;
    }
    case rBoundSheet:
        readBoundSheet(r);
        break;
    case rSst:
        if (m_biff == 8 && m_shared.empty())
            readSharedTexts(r);
        break;
    default:
        break;
    }
}

Cell BiffReader::numberCell(std::uint32_t row, std::uint16_t column, std::uint32_t xf,
                            double value) const
{
    Cell c{};
    c.row = row;
    c.column = column;
    c.kind = Cell::Number;
    c.number = value;
    DateKind kind;
    if (m_biff == 2) {
        // BIFF2 cells name their number format themselves (`xf` holds it here).
        if (xf < m_formatCodes.size())
            kind = dateKindOfCode(m_formatCodes[xf]);
    } else if (xf < m_xfDates.size()) {
        kind = m_xfDates[xf];
    }
    if (kind.date && std::isfinite(value) && value >= 0 && value <= 2958466)
        c.kind = kind.timeOnly && value < 1 ? Cell::Time : Cell::Date;
    return c;
}

Cell BiffReader::textCell(std::uint32_t row, std::uint16_t column, const std::string& utf8)
{
    Cell c{};
    c.row = row;
    c.column = column;
    c.kind = Cell::Text;
    if (m_pool.size() + utf8.size() > kMaxTextPool) {
        fail(frames::TooMuchText, frames::kMaxSheetTextMiB);
        return c;
    }
    c.text.offset = std::uint32_t(m_pool.size());
    c.text.length = std::uint32_t(utf8.size());
    m_pool += utf8;
    return c;
}

void BiffReader::put(Cell c)
{
    if (failed())
        return;
    if (m_cells.size() >= kMaxCells)
        return fail(frames::TooManyCells, std::int32_t(kMaxCells));
    m_cells.push_back(c);
}

void BiffReader::settleFormula(const Cell* text)
{
    if (!m_pendingFormula)
        return;
    m_pendingFormula = false;
    if (text) {
        Cell c = *text;
        c.row = m_formula.row;
        c.column = m_formula.column;
        put(c);
        return;
    }
    m_formula.kind = Cell::Unreadable;
    m_formula.small = FormulaTextMissing;
    put(m_formula);
}

void BiffReader::cell(const Record& r)
{
    Cursor c(r);
    const std::uint32_t row = c.u16();
    const std::uint16_t column = c.u16();
    // The XF of the cell; BIFF2 cells carry three bytes of attributes instead, whose second
    // names the number format.
    auto xfOf = [&]() -> std::uint32_t {
        if (m_biff != 2)
            return c.u16();
        c.u8();
        const std::uint32_t format = c.u8() & 0x3F;
        c.u8();
        return format;
    };
    auto damaged = [&] {
        Cell bad{};
        bad.row = row;
        bad.column = column;
        bad.kind = Cell::Unreadable;
        bad.small = CellDamaged;
        put(bad);
    };
    switch (r.type) {
    case rNumber2:
    case rNumber: {
        const std::uint32_t xf = xfOf();
        const double v = c.f64();
        return c.bad ? damaged() : put(numberCell(row, column, xf, v));
    }
    case rInteger2: {
        const std::uint32_t xf = xfOf();
        const std::uint16_t v = c.u16();
        return c.bad ? damaged() : put(numberCell(row, column, xf, double(v)));
    }
    case rRk: {
        const std::uint32_t xf = xfOf();
        const std::uint32_t rk = c.u32();
        return c.bad ? damaged() : put(numberCell(row, column, xf, rkValue(rk)));
    }
    case rMulRk: {
        // Pairs of XF and value, then the last column.
        const std::size_t pairs = c.left() >= 2 ? (c.left() - 2) / 6 : 0;
        for (std::size_t i = 0; i < pairs && column + i <= 0xFFFF; ++i) {
            const std::uint32_t xf = c.u16();
            const std::uint32_t rk = c.u32();
            put(numberCell(row, std::uint16_t(column + i), xf, rkValue(rk)));
        }
        return;
    }
    case rLabel2:
    case rLabel:
    case rRString: {
        xfOf();
        std::string s;
        if (!text(c, r.type == rLabel2 ? 1 : 2, &s))
            return damaged();
        return put(textCell(row, column, s));
    }
    case rLabelSst: {
        xfOf();
        const std::uint32_t index = c.u32();
        if (c.bad)
            return damaged();
        Cell cell{};
        cell.row = row;
        cell.column = column;
        if (index >= m_shared.size()) {
            cell.kind = Cell::Unreadable;
            cell.small = SharedTextMissing;
        } else {
            cell.kind = Cell::Shared;
            cell.text.offset = index;
        }
        return put(cell);
    }
    case rBoolErr2:
    case rBoolErr: {
        xfOf();
        const std::uint8_t value = c.u8();
        const std::uint8_t isError = c.u8();
        if (c.bad)
            return damaged();
        Cell cell{};
        cell.row = row;
        cell.column = column;
        cell.kind = isError ? Cell::Error : Cell::Bool;
        cell.small = value;
        return put(cell);
    }
    case rFormula:
    case rFormula3:
    case rFormula4: {
        const std::uint32_t xf = xfOf();
        const unsigned char* result = c.take(8);
        if (!result)
            return damaged();
        if (result[6] != 0xFF || result[7] != 0xFF) {
            double v = 0;
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits |= std::uint64_t(result[i]) << (8 * i);
            std::memcpy(&v, &bits, sizeof v);
            return put(numberCell(row, column, xf, v));
        }
        Cell cell{};
        cell.row = row;
        cell.column = column;
        switch (result[0]) {
        case 0: // a text, in the STRING record that follows
            m_formula = cell;
            m_pendingFormula = true;
            return;
        case 1:
            cell.kind = Cell::Bool;
            cell.small = result[2] ? 1 : 0;
            return put(cell);
        case 2:
            cell.kind = Cell::Error;
            cell.small = result[2];
            return put(cell);
        case 3: // an empty text
            return;
        default:
            return damaged();
        }
    }
    default:
        return;
    }
}

void BiffReader::run()
{
    Record r;
    bool cut = false;
    bool first = true;
    while (!failed() && !m_sheetDone) {
        if (!m_records.next(r, &cut)) {
            if (cut || first || m_inSheet)
                fail(frames::Damaged, cut ? CutOff : first ? NoBeginning : SheetCutOff);
            break;
        }
        if (r.type == rBof2 || r.type == rBof3 || r.type == rBof4 || r.type == rBof) {
            Cursor c(r);
            const std::uint16_t version = c.u16();
            const std::uint16_t kind = c.u16();
            if (first) {
                m_biff = r.type == rBof2     ? 2
                         : r.type == rBof3   ? 3
                         : r.type == rBof4   ? 4
                         : version >= 0x0600 ? 8
                                             : 5;
                first = false;
            }
            ++m_depth;
            // The first worksheet, not one inside another substream (a chart in a sheet).
            if (m_depth == 1 && kind == 0x0010 && !m_inSheet) {
                m_inSheet = true;
                if (m_biff < 5 && m_sheetNames.empty())
                    m_sheetNames.push_back("Sheet1");
            }
            continue;
        }
        if (first) {
            fail(frames::NotThisFormat, 0);
            break;
        }
        if (r.type == rEof) {
            if (m_depth == 1 && m_inSheet) {
                settleFormula(nullptr);
                m_sheetDone = true;
            }
            m_depth = std::max(0, m_depth - 1);
            continue;
        }
        if (m_depth != 1)
            continue;
        global(r);
        if (!m_inSheet)
            continue;
        const bool string =
            (m_biff == 2 && r.type == rString2) || (m_biff > 2 && r.type == rString);
        if (string) {
            if (!m_pendingFormula)
                continue;
            Cursor c(r);
            std::string s;
            if (text(c, m_biff == 2 ? 1 : 2, &s)) {
                const Cell t = textCell(0, 0, s);
                settleFormula(&t);
            } else {
                m_pendingFormula = false;
                m_formula.kind = Cell::Unreadable;
                m_formula.small = CellDamaged;
                put(m_formula);
            }
            continue;
        }
        // Shared and array formulas stand between a formula and its text.
        const bool formulaPart = r.type == rShrFmla || r.type == rShrFmla2 || r.type == rArray ||
                                 r.type == rArray2 || r.type == rTable || r.type == rTable2;
        if (formulaPart)
            continue;
        const bool isCell = r.type == rNumber2 || r.type == rInteger2 || r.type == rLabel2 ||
                            r.type == rBoolErr2 || r.type == rFormula || r.type == rNumber ||
                            r.type == rLabel || r.type == rBoolErr || r.type == rFormula3 ||
                            r.type == rFormula4 || r.type == rRk || r.type == rMulRk ||
                            r.type == rLabelSst || r.type == rRString || r.type == 0x0201 ||
                            r.type == 0x00BE || r.type == 0x0001;
        if (!isCell)
            continue;
        settleFormula(nullptr);
        cell(r);
    }
    if (failed())
        return m_out.fail(frames::FailureCode(m_failure), m_detail);
    if (!m_sheetDone)
        return m_out.fail(frames::NoSheet, 0);
    emit();
}

void BiffReader::emit()
{
    // The last of two cells in one place stands, as it would in the program that wrote them.
    std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    m_out.frames.workbook(m_sheetNames.data(), std::uint32_t(m_sheetNames.size()));
    const std::uint32_t rows = m_cells.empty() ? 0 : m_cells.back().row + 1;
    m_out.frames.sheet(0, rows);
    if (!m_out.flush())
        return;
    frames::Writer cells;
    std::size_t i = 0;
    while (i < m_cells.size()) {
        const std::uint32_t row = m_cells[i].row;
        cells.bytes.clear();
        std::uint32_t count = 0;
        for (; i < m_cells.size() && m_cells[i].row == row; ++i) {
            if (i + 1 < m_cells.size() && m_cells[i + 1].row == row &&
                m_cells[i + 1].column == m_cells[i].column)
                continue;
            const Cell& c = m_cells[i];
            switch (c.kind) {
            case Cell::Number:
                putNumber(cells, c.column, c.number);
                break;
            case Cell::Date:
            case Cell::Time: {
                const std::string text = serialText(c.number, m_1904, c.kind == Cell::Time);
                if (text.empty())
                    putNumber(cells, c.column, c.number);
                else
                    cells.text(c.column, text, frames::Date);
                break;
            }
            case Cell::Text:
            case Cell::Shared: {
                const auto [offset, length] = c.kind == Cell::Text
                                                  ? std::pair(c.text.offset, c.text.length)
                                                  : m_shared[c.text.offset];
                if (length == 0)
                    continue; // an empty text is an empty cell
                putText(cells, c.column, m_pool.substr(offset, length));
                break;
            }
            case Cell::Bool:
                cells.boolean(c.column, c.small != 0);
                break;
            case Cell::Error:
                cells.text(c.column, errorText(c.small), frames::ErrorValue);
                break;
            case Cell::Unreadable:
                cells.text(c.column, unreadText(c.small), frames::UnreadableCell);
                break;
            }
            ++count;
        }
        if (count == 0)
            continue;
        m_out.frames.row(row, count);
        m_out.frames.bytes += cells.bytes;
        if (!m_out.flush())
            return;
    }
    m_out.frames.end();
    m_out.flush(true);
}

/// The workbook stream of the file: a compound file's "Workbook" (BIFF8) or "Book" (BIFF5)
/// stream, or the file itself when it is a worksheet of Excel 2.x to 4.0.
std::unique_ptr<Stream> openWorkbook(const std::string& path, frames::FailureCode* failure,
                                     std::int32_t* detail)
{
    static const unsigned char compound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *failure = frames::CannotOpen;
        return nullptr;
    }
    unsigned char head[8] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    if (n == sizeof head && std::memcmp(head, compound, sizeof head) != 0) {
        // Excel 2.x to 4.0 wrote the records as the file, beginning with their BOF record.
        const unsigned type = head[0] | head[1] << 8;
        if ((type == rBof2 || type == rBof3 || type == rBof4) && head[3] == 0) {
            std::rewind(file);
            return std::make_unique<FileStream>(file);
        }
    }
    std::fclose(file);
    if (n != sizeof head || std::memcmp(head, compound, sizeof head) != 0) {
        *failure = frames::NotThisFormat;
        return nullptr;
    }
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
    if (!input) {
        g_clear_error(&error);
        *failure = frames::CannotOpen;
        return nullptr;
    }
    GsfInfile* container = gsf_infile_msole_new(input, &error);
    if (!container) {
        g_clear_error(&error);
        g_object_unref(input);
        *failure = frames::Damaged;
        *detail = BadContainer;
        return nullptr;
    }
    GsfInput* stream = nullptr;
    bool encrypted = false;
    const int children = gsf_infile_num_children(container);
    for (const char* wanted : {"Workbook", "Book"}) {
        for (int i = 0; i < children && !stream; ++i) {
            const char* name = gsf_infile_name_by_index(container, i);
            if (name && g_ascii_strcasecmp(name, wanted) == 0)
                stream = gsf_infile_child_by_index(container, i);
        }
    }
    for (int i = 0; i < children; ++i) {
        const char* name = gsf_infile_name_by_index(container, i);
        encrypted = encrypted || (name && std::strcmp(name, "EncryptedPackage") == 0);
    }
    if (!stream) {
        g_object_unref(container);
        g_object_unref(input);
        // A workbook of today with a password lives in a compound file of its own.
        *failure = encrypted ? frames::Protected : frames::NotThisFormat;
        return nullptr;
    }
    return std::make_unique<GsfStream>(input, container, stream);
}

} // namespace

void dumpXls(const std::string& path, Output& out)
{
    StreamWriter w(out);
    // The beginning goes at once: should memory run out, the failure frame follows it.
    if (!w.flush(true))
        return;
    frames::FailureCode failure = frames::Damaged;
    std::int32_t detail = 0;
    const std::unique_ptr<Stream> stream = openWorkbook(path, &failure, &detail);
    if (!stream)
        return w.fail(failure, detail);
    BiffReader reader(*stream, w);
    reader.run();
}

} // namespace ty3::sheetread
