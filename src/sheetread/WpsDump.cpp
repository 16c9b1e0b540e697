#include "sheetread/SheetDump.h"

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwps/libwps.h>

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace ty3::sheetread {

namespace {

namespace frames = ty3::sheetframes;
using librevenge::RVNGPropertyList;
using librevenge::RVNGString;

struct CellValue {
    enum Kind { Text, Number, Date, TooLong } kind = Text;
    std::string text;
    double number = 0;
    bool formula = false;
};

using CellKey = std::pair<std::uint32_t, std::uint32_t>; // (row, column)

/// Why a formula cell whose value is no number cannot be read.
constexpr const char* kNoFormulaResult =
    "a formula whose result is no number and whose text the file does not keep";

/// What the library does not give, read from the file's records: the text results of formulas,
/// which every Lotus and Quattro file keeps in a record of its own after the formula, and the
/// labels of .wk3, .wk4 and .123 files whose LMBCS text holds escapes (a line break is the control
/// escape 0x0F and its character plus 0x20), which the library drops together with the character
/// after them. Only the first sheet's.
struct RecordExtras {
    std::map<CellKey, std::string> formulaTexts;
    std::map<CellKey, std::string> labels;
    /// Their texts took more than a sheet's texts may.
    bool tooMuchText = false;
};

/// One character's bytes through `cd` as UTF-8, U+FFFD for what the set does not have.
void convertInto(std::string& out, iconv_t cd, const unsigned char* bytes, std::size_t n)
{
    char buffer[16];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t inLeft = n;
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &to, &toLeft) == std::size_t(-1) || inLeft > 0)
        out += "\xEF\xBF\xBD";
    else
        out.append(buffer, sizeof buffer - toLeft);
}

/// Bytes of a code page as UTF-8, U+FFFD for what the set does not have.
void decodeInto(std::string& out, const char* codePage, const unsigned char* bytes, std::size_t n)
{
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == iconv_t(-1)) {
        out += "\xEF\xBF\xBD";
        return;
    }
    convertInto(out, cd, bytes, n);
    iconv_close(cd);
}

void appendCodePoint(std::string& to, std::uint32_t cp)
{
    if (cp < 0x80) {
        to += char(cp);
    } else if (cp < 0x800) {
        to += char(0xC0 | cp >> 6);
        to += char(0x80 | (cp & 0x3F));
    } else {
        to += char(0xE0 | cp >> 12);
        to += char(0x80 | (cp >> 6 & 0x3F));
        to += char(0x80 | (cp & 0x3F));
    }
}

/// A label of LMBCS text: a group byte gives the character after it from that group's code
/// page (two bytes for the East Asian groups, UTF-16 for group 0x14, a control character for
/// 0x0F); other bytes are Windows-1252, as the library reads them.
std::string lmbcs(const unsigned char* p, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x80) {
            out += char(c);
            continue;
        }
        if (c >= 0x80) {
            decodeInto(out, "CP1252", p + i, 1);
            continue;
        }
        const char* single = nullptr;
        const char* dual = nullptr;
        switch (c) {
        case 0x01:
            single = "CP850";
            break;
        case 0x02:
            single = "CP851";
            break;
        case 0x03:
            single = "CP1255";
            break;
        case 0x04:
            single = "CP1256";
            break;
        case 0x05:
            single = "CP1251";
            break;
        case 0x06:
            single = "CP852";
            break;
        case 0x08:
            single = "CP1254";
            break;
        case 0x0B:
            single = "CP874";
            break;
        case 0x10:
            dual = "CP932";
            break;
        case 0x11:
            dual = "CP949";
            break;
        case 0x12:
            dual = "CP950";
            break;
        case 0x13:
            dual = "CP936";
            break;
        default:
            break;
        }
        if (c == 0x0F && i + 1 < n) {
            // C0 controls as their value plus 0x20; C1 controls as they are.
            const unsigned char k = p[++i];
            appendCodePoint(out, k >= 0x20 && k < 0x40 ? k - 0x20u : k);
        } else if (c == 0x14 && i + 2 < n) {
            appendCodePoint(out, std::uint32_t(p[i + 1]) << 8 | p[i + 2]);
            i += 2;
        } else if (single && i + 1 < n) {
            decodeInto(out, single, p + i + 1, 1);
            ++i;
        } else if (dual && i + 2 < n) {
            decodeInto(out, dual, p + i + 1, 2);
            i += 2;
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

/// Bytes of a single-byte code page as UTF-8, U+FFFD for what the set does not have.
std::string decodeBytes(const char* codePage, const unsigned char* p, std::size_t n)
{
    std::string out;
    iconv_t cd = iconv_t(-1);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] < 0x80) {
            out += char(p[i]);
            continue;
        }
        if (cd == iconv_t(-1))
            cd = iconv_open("UTF-8", codePage);
        if (cd == iconv_t(-1))
            out += "\xEF\xBF\xBD";
        else
            convertInto(out, cd, p + i, 1);
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
    return out;
}

/// How a file keeps its records, as far as the text results of formulas go.
enum class Layout {
    None,
    Lotus2,     // .wks, .wk1: STRING 0x33 after the formula
    Lotus3,     // .wk3, .wk4, .123: formula string 0x1A after the formula, LMBCS labels
    QuattroDos, // .wq1: 0x33 as DOS Quattro keeps it
    QuattroWq2, // .wq2: the same, laid out as its cells
    QuattroWin, // .wb1, .wb2, .wb3: 0x33 as Quattro for Windows keeps it
    Quattro9,   // .qpw: cell results 0xC02 in a sheet's columns
};

std::uint16_t le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

/// The record stream that holds the cells, and how its records are laid out. A compound file
/// holds it in a stream of its own; the other files are the stream.
std::pair<librevenge::RVNGInputStream*, Layout> recordStream(librevenge::RVNGInputStream& file)
{
    if (file.isStructured()) {
        if (librevenge::RVNGInputStream* s = file.getSubStreamByName("NativeContent_MAIN"))
            return {s, Layout::Quattro9};
        if (librevenge::RVNGInputStream* s = file.getSubStreamByName("PerfectOffice_MAIN"))
            return {s, Layout::QuattroWin};
        return {nullptr, Layout::None};
    }
    // The first record, BOF: type 0, the length, the version.
    unsigned long got = 0;
    file.seek(0, librevenge::RVNG_SEEK_SET);
    const unsigned char* head = file.read(6, got);
    if (!head || got != 6 || le16(head) != 0)
        return {nullptr, Layout::None};
    const std::uint16_t length = le16(head + 2);
    const std::uint16_t version = le16(head + 4);
    Layout layout = Layout::None;
    if (length == 26)
        layout = Layout::Lotus3;
    else if (length == 2 && version >= 0x0404 && version <= 0x0406)
        layout = Layout::Lotus2;
    else if (length == 2 && version == 0x5120)
        layout = Layout::QuattroDos;
    else if (length == 2 && version == 0x5121)
        layout = Layout::QuattroWq2;
    else if (length == 2 && (version == 0x1001 || version == 0x1002))
        layout = Layout::QuattroWin;
    file.seek(0, librevenge::RVNG_SEEK_SET);
    return {layout == Layout::None ? nullptr : &file, layout};
}

/// Where a zero byte (or the end) closes the text from `at`.
std::size_t textEnd(const unsigned char* data, std::size_t at, std::size_t length)
{
    std::size_t end = at;
    while (end < length && data[end] != 0)
        ++end;
    return end;
}

/// Reads the records of a Lotus or Quattro file for what the library leaves out; other files
/// give nothing. Every record is read within its length, and the walk stops where the stream
/// does.
RecordExtras recordExtras(const std::string& path)
{
    RecordExtras extras;
    librevenge::RVNGFileStream file(path.c_str());
    const auto [opened, layout] = recordStream(file);
    if (!opened)
        return extras;
    const std::unique_ptr<librevenge::RVNGInputStream> owned(opened == &file ? nullptr : opened);
    librevenge::RVNGInputStream& in = *opened;
    in.seek(0, librevenge::RVNG_SEEK_SET);

    std::size_t kept = 0;
    const std::size_t limit = std::size_t(frames::kMaxSheetTextMiB) * 1024 * 1024;
    const auto keep = [&](std::map<CellKey, std::string>& to, CellKey key, std::string value) {
        kept += value.size();
        to[key] = std::move(value);
    };
    long sheet = 0; // .qpw: the sheet whose records these are (-1 between sheets)
    bool first = true;
    while (!in.isEnd()) {
        unsigned long got = 0;
        const unsigned char* head = in.read(4, got);
        if (!head || got != 4)
            break;
        std::uint16_t type = le16(head);
        std::size_t length = le16(head + 2);
        if (layout == Layout::Quattro9 && (type & 0x8000)) {
            // A big record: its length in four bytes. Never one this reads.
            const unsigned char* more = in.read(2, got);
            if (!more || got != 2)
                break;
            length = length | std::size_t(le16(more)) << 16;
            if (in.seek(long(length), librevenge::RVNG_SEEK_CUR) != 0)
                break;
            continue;
        }
        if (layout == Layout::Quattro9 || layout == Layout::QuattroWin)
            type &= 0x7FFF;
        const unsigned char* data = nullptr;
        if (length > 0) {
            data = in.read(length, got);
            if (!data || got != length)
                break; // cut off in a record
        }
        if (first) {
            first = false;
            continue; // the beginning: the layout is known already
        }
        if (layout != Layout::Quattro9 && type == 0x0001)
            break; // the end

        switch (layout) {
        case Layout::Lotus2:
            // STRING: format, column, row, the text ending in a zero byte (code page 437).
            if (type == 0x33 && length >= 5)
                keep(extras.formulaTexts, {le16(data + 3), le16(data + 1)},
                     decodeBytes("CP437", data + 5, textEnd(data, 5, length) - 5));
            break;
        case Layout::Lotus3:
            // LABEL (0x16) and formula string (0x1A): row, sheet, column, then the LMBCS text
            // ending in a zero byte; a label's first character is its alignment mark.
            if ((type == 0x16 || type == 0x1A) && length >= 4 && data[2] == 0) {
                const CellKey key{le16(data), data[3]};
                if (type == 0x1A) {
                    keep(extras.formulaTexts, key, lmbcs(data + 4, textEnd(data, 4, length) - 4));
                } else if (length >= 5) {
                    const std::size_t end = textEnd(data, 5, length);
                    bool escaped = false;
                    for (std::size_t i = 5; i < end && !escaped; ++i)
                        escaped = data[i] < 0x20;
                    if (escaped)
                        keep(extras.labels, key, lmbcs(data + 5, end - 5));
                }
            }
            break;
        case Layout::QuattroDos:
            // 0x33: format, column, sheet, row, then as a label keeps its text: a length byte
            // and the bytes (code page 437).
            if (type == 0x33 && length >= 6 && data[2] == 0) {
                const std::size_t n = std::min<std::size_t>(data[5], length - 6);
                keep(extras.formulaTexts, {le16(data + 3), data[1]},
                     decodeBytes("CP437", data + 6, n));
            }
            break;
        case Layout::QuattroWq2:
            // 0x33: column, sheet, row, style, a length byte and the bytes (code page 437).
            if (type == 0x33 && length >= 7 && data[1] == 0) {
                const std::size_t n = std::min<std::size_t>(data[6], length - 7);
                keep(extras.formulaTexts, {le16(data + 2), data[0]},
                     decodeBytes("CP437", data + 7, n));
            }
            break;
        case Layout::QuattroWin:
            // 0x33: column, sheet, row, style, an alignment mark, then the text ending in a
            // zero byte (Windows-1252).
            if (type == 0x33 && length >= 7 && data[1] == 0)
                keep(extras.formulaTexts, {le16(data + 2), data[0]},
                     decodeBytes("CP1252", data + 7, textEnd(data, 7, length) - 7));
            break;
        case Layout::Quattro9:
            if (type == 0x601 && length >= 2) {
                sheet = le16(data); // a sheet begins
            } else if (type == 0x602) {
                sheet = -1;
            } else if (type == 0xC02 && length >= 9 && sheet == 0) {
                // A cell's result: column, row, then a string as the file keeps them: its
                // length in two bytes, a flag byte and the bytes (Windows-1252).
                const std::size_t n = std::min<std::size_t>(le16(data + 6), length - 9);
                keep(extras.formulaTexts, {le32(data + 2), le16(data)},
                     decodeBytes("CP1252", data + 9, n));
            }
            break;
        case Layout::None:
            break;
        }
        if (kept > limit) {
            extras.tooMuchText = true;
            break;
        }
    }
    return extras;
}

/// Collects the names of every sheet and the cells of the first; everything else the library
/// reports (styles, charts, headers, comments) is passed over.
class SheetCollector final : public librevenge::RVNGSpreadsheetInterface {
public:
    std::vector<std::string> names;
    std::map<CellKey, CellValue> cells;
    bool tooMany = false;
    bool tooMuchText = false;

    void openSheet(const RVNGPropertyList& p) override
    {
        const librevenge::RVNGProperty* name = p["librevenge:sheet-name"];
        names.push_back(name ? name->getStr().cstr() : "");
        m_inFirstSheet = names.size() == 1;
    }
    void closeSheet() override { m_inFirstSheet = false; }

    void openSheetCell(const RVNGPropertyList& p) override
    {
        m_inCell = false;
        if (!m_inFirstSheet || m_skip > 0 || tooMany || tooMuchText)
            return;
        const librevenge::RVNGProperty* row = p["librevenge:row"];
        const librevenge::RVNGProperty* column = p["librevenge:column"];
        if (!row || !column || row->getInt() < 0 || column->getInt() < 0)
            return;
        m_inCell = true;
        m_row = std::uint32_t(row->getInt());
        m_column = std::uint32_t(column->getInt());
        m_cell = CellValue();
        m_hasValue = false;
        m_paragraphs = 0;
        const librevenge::RVNGProperty* type = p["librevenge:value-type"];
        const std::string kind = type ? type->getStr().cstr() : "";
        const librevenge::RVNGProperty* value = p["librevenge:value"];
        m_cell.formula = p.child("librevenge:formula") != nullptr;
        if (kind == "date" || kind == "time") {
            m_hasValue = dateOf(p, kind == "date");
        } else if ((value || m_cell.formula) && !kind.empty() && kind != "text" &&
                   kind != "string") {
            // "boolean" too: the library calls Lotus's +/- format so, over a plain number. A
            // formula whose result is 0 comes without a value.
            m_cell.kind = CellValue::Number;
            m_cell.number = value ? value->getDouble() : 0.0;
            m_hasValue = true;
        }
    }
    void closeSheetCell() override
    {
        if (!m_inCell)
            return;
        m_inCell = false;
        if (!m_hasValue && m_cell.text.empty())
            return;
        if (cells.size() >= frames::kMaxSheetCells)
            tooMany = true;
        m_textBytes += m_cell.text.size();
        if (tooMany || m_textBytes > std::size_t(frames::kMaxSheetTextMiB) * 1024 * 1024) {
            tooMuchText = !tooMany;
            return;
        }
        cells[{m_row, m_column}] = std::move(m_cell);
    }

    void openParagraph(const RVNGPropertyList&) override { newLine(); }
    void openListElement(const RVNGPropertyList&) override { newLine(); }
    void insertText(const RVNGString& text) override { add(text.cstr()); }
    void insertTab() override { add("\t"); }
    void insertSpace() override { add(" "); }
    void insertLineBreak() override { add("\n"); }

    // Text in these is no part of a cell's value.
    void openChart(const RVNGPropertyList&) override { ++m_skip; }
    void closeChart() override { --m_skip; }
    void openHeader(const RVNGPropertyList&) override { ++m_skip; }
    void closeHeader() override { --m_skip; }
    void openFooter(const RVNGPropertyList&) override { ++m_skip; }
    void closeFooter() override { --m_skip; }
    void openComment(const RVNGPropertyList&) override { ++m_skip; }
    void closeComment() override { --m_skip; }
    void openFootnote(const RVNGPropertyList&) override { ++m_skip; }
    void closeFootnote() override { --m_skip; }
    void openFrame(const RVNGPropertyList&) override { ++m_skip; }
    void closeFrame() override { --m_skip; }
    void openTextBox(const RVNGPropertyList&) override { ++m_skip; }
    void closeTextBox() override { --m_skip; }
    void openTable(const RVNGPropertyList&) override { ++m_skip; }
    void closeTable() override { --m_skip; }

    void setDocumentMetaData(const RVNGPropertyList&) override {}
    void startDocument(const RVNGPropertyList&) override {}
    void endDocument() override {}
    void definePageStyle(const RVNGPropertyList&) override {}
    void defineEmbeddedFont(const RVNGPropertyList&) override {}
    void openPageSpan(const RVNGPropertyList&) override {}
    void closePageSpan() override {}
    void defineSheetNumberingStyle(const RVNGPropertyList&) override {}
    void openSheetRow(const RVNGPropertyList&) override {}
    void closeSheetRow() override {}
    void defineChartStyle(const RVNGPropertyList&) override {}
    void openChartTextObject(const RVNGPropertyList&) override {}
    void closeChartTextObject() override {}
    void openChartPlotArea(const RVNGPropertyList&) override {}
    void closeChartPlotArea() override {}
    void insertChartAxis(const RVNGPropertyList&) override {}
    void openChartSerie(const RVNGPropertyList&) override {}
    void closeChartSerie() override {}
    void defineParagraphStyle(const RVNGPropertyList&) override {}
    void closeParagraph() override {}
    void defineCharacterStyle(const RVNGPropertyList&) override {}
    void openSpan(const RVNGPropertyList&) override {}
    void closeSpan() override {}
    void openLink(const RVNGPropertyList&) override {}
    void closeLink() override {}
    void defineSectionStyle(const RVNGPropertyList&) override {}
    void openSection(const RVNGPropertyList&) override {}
    void closeSection() override {}
    void insertField(const RVNGPropertyList&) override {}
    void openOrderedListLevel(const RVNGPropertyList&) override {}
    void openUnorderedListLevel(const RVNGPropertyList&) override {}
    void closeOrderedListLevel() override {}
    void closeUnorderedListLevel() override {}
    void closeListElement() override {}
    void insertBinaryObject(const RVNGPropertyList&) override {}
    void openTableRow(const RVNGPropertyList&) override {}
    void closeTableRow() override {}
    void openTableCell(const RVNGPropertyList&) override {}
    void closeTableCell() override {}
    void insertCoveredTableCell(const RVNGPropertyList&) override {}
    void openGroup(const RVNGPropertyList&) override {}
    void closeGroup() override {}
    void defineGraphicStyle(const RVNGPropertyList&) override {}
    void drawRectangle(const RVNGPropertyList&) override {}
    void drawEllipse(const RVNGPropertyList&) override {}
    void drawPolygon(const RVNGPropertyList&) override {}
    void drawPolyline(const RVNGPropertyList&) override {}
    void drawPath(const RVNGPropertyList&) override {}
    void drawConnector(const RVNGPropertyList&) override {}
    void insertEquation(const RVNGPropertyList&) override {}

private:
    bool collecting() const { return m_inCell && m_skip == 0 && !m_hasValue; }

    void newLine()
    {
        if (collecting() && m_paragraphs++ > 0)
            add("\n");
    }

    void add(const char* text)
    {
        if (!collecting() || m_cell.kind == CellValue::TooLong)
            return;
        m_cell.text += text;
        if (m_cell.text.size() > frames::kMaxTextBytes) {
            m_cell.kind = CellValue::TooLong;
            m_cell.text.clear();
            m_hasValue = true;
        }
    }

    /// "YYYY-MM-DD", with " HH:MM:SS" when the time is given, or the time alone.
    bool dateOf(const RVNGPropertyList& p, bool isDate)
    {
        const auto part = [&p](const char* key, int* to) {
            const librevenge::RVNGProperty* v = p[key];
            if (v)
                *to = v->getInt();
            return v != nullptr;
        };
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        const bool day = part("librevenge:year", &y) && part("librevenge:month", &mo) &&
                         part("librevenge:day", &d);
        bool time = part("librevenge:hours", &h);
        time = part("librevenge:minutes", &mi) || time;
        time = part("librevenge:seconds", &s) || time;
        if ((isDate && !day) || (!isDate && !time))
            return false; // the library keeps no value to give
        char text[32];
        if (!isDate)
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, mi, s);
        else if (time && (h || mi || s))
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        else
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, mo, d);
        m_cell.kind = CellValue::Date;
        m_cell.text = text;
        return true;
    }

    std::size_t m_textBytes = 0;
    bool m_inFirstSheet = false;
    bool m_inCell = false;
    bool m_hasValue = false;
    int m_skip = 0;
    int m_paragraphs = 0;
    std::uint32_t m_row = 0;
    std::uint32_t m_column = 0;
    CellValue m_cell;
};

} // namespace

void dumpWps(const std::string& path, Output& out)
{
    StreamWriter w(out);
    SheetCollector sheet;
    try {
        librevenge::RVNGFileStream input(path.c_str());
        libwps::WPSKind kind = libwps::WPS_TEXT;
        libwps::WPSCreator creator = libwps::WPS_MSWORKS;
        bool needsEncoding = false;
        const libwps::WPSConfidence confidence =
            libwps::WPSDocument::isFileFormatSupported(&input, kind, creator, needsEncoding);
        if (confidence == libwps::WPS_CONFIDENCE_NONE)
            return w.fail(frames::NotThisFormat, 0);
        if (confidence == libwps::WPS_CONFIDENCE_SUPPORTED_ENCRYPTION)
            return w.fail(frames::Protected, 0);
        if (kind == libwps::WPS_TEXT)
            return w.fail(frames::NotASheet, int(creator));
        const libwps::WPSResult result = libwps::WPSDocument::parse(&input, &sheet);
        if (result == libwps::WPS_ENCRYPTION_ERROR)
            return w.fail(frames::Protected, 0);
        if (result != libwps::WPS_OK)
            return w.fail(frames::Damaged, int(result));
    } catch (const std::bad_alloc&) {
        return w.fail(frames::OutOfMemory, 0);
    }
    if (sheet.names.empty())
        return w.fail(frames::NoSheet, 0);
    if (sheet.tooMany)
        return w.fail(frames::TooManyCells, std::int32_t(frames::kMaxSheetCells));
    if (sheet.tooMuchText)
        return w.fail(frames::TooMuchText, frames::kMaxSheetTextMiB);
    // The text results of formulas and the labels the library misreads, from the records. A
    // formula's value is a number to the library whatever its result, or no cell at all.
    RecordExtras extras;
    try {
        extras = recordExtras(path);
    } catch (const std::bad_alloc&) {
        return w.fail(frames::OutOfMemory, 0);
    }
    if (extras.tooMuchText)
        return w.fail(frames::TooMuchText, frames::kMaxSheetTextMiB);
    for (auto& [key, text] : extras.formulaTexts) {
        const auto [it, added] = sheet.cells.try_emplace(key);
        if (added || it->second.kind == CellValue::Number) {
            it->second.kind = CellValue::Text;
            it->second.text = std::move(text);
        }
    }
    if (sheet.cells.size() > frames::kMaxSheetCells)
        return w.fail(frames::TooManyCells, std::int32_t(frames::kMaxSheetCells));
    for (auto& [key, cell] : sheet.cells) {
        const auto it = extras.labels.find(key);
        if (cell.kind == CellValue::Text && it != extras.labels.end())
            cell.text = it->second;
    }

    const auto count = std::uint32_t(std::min<std::size_t>(sheet.names.size(), frames::kMaxSheets));
    for (std::string& name : sheet.names)
        name = name.size() > frames::kMaxSheetNameBytes ? std::string() : validUtf8(name);
    w.frames.workbook(sheet.names.data(), count);
    const std::uint32_t rows = sheet.cells.empty() ? 0 : sheet.cells.rbegin()->first.first + 1;
    w.frames.sheet(0, rows);

    frames::Writer cells;
    std::uint32_t inRow = 0;
    const auto endRow = [&](std::uint32_t row) {
        if (inRow == 0)
            return true;
        w.frames.row(row, inRow);
        w.frames.bytes += cells.bytes;
        cells.bytes.clear();
        inRow = 0;
        return w.flush();
    };
    std::uint32_t current = 0;
    for (const auto& [at, cell] : sheet.cells) {
        if (at.first != current && !endRow(current))
            return;
        current = at.first;
        // A row of the sheet holds at most as many cells as a row frame may.
        if (inRow == frames::kMaxCellsPerRow)
            continue;
        ++inRow;
        switch (cell.kind) {
        case CellValue::Number:
            // Only a formula's value is ever not a number: one whose text the file does not
            // keep, or an error that cannot be told from it.
            if (std::isnan(cell.number))
                cells.text(at.second, kNoFormulaResult, frames::UnreadableCell);
            else
                putNumber(cells, at.second, cell.number);
            break;
        case CellValue::Date:
            putDateOrText(cells, at.second, cell.text);
            break;
        case CellValue::TooLong:
            cells.tooLong(at.second);
            break;
        case CellValue::Text:
            putText(cells, at.second, cell.text);
            break;
        }
    }
    if (!endRow(current))
        return;
    w.frames.end();
    w.flush(true);
}

} // namespace ty3::sheetread
