#include "sheetread/SheetDump.h"

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwps/libwps.h>

#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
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

/// What the library does not give of a Lotus file, read from its records: the text results of
/// formulas (.wks, .wk1 and the DOS Quattro files keep them in a record of their own after the
/// formula) and the labels of .wk3, .wk4 and .123 files whose LMBCS text holds escapes (a line
/// break is the control escape 0x0F and its character plus 0x20), which the library drops
/// together with the character after them.
struct LotusExtras {
    std::map<CellKey, std::string> formulaTexts;
    std::map<CellKey, std::string> labels;
};

/// Bytes of a code page as UTF-8, U+FFFD for what the set does not have.
void decodeInto(std::string& out, const char* codePage, const unsigned char* bytes, std::size_t n)
{
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == iconv_t(-1)) {
        out += "\xEF\xBF\xBD";
        return;
    }
    char buffer[16];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t inLeft = n;
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    if (iconv(cd, &in, &inLeft, &to, &toLeft) == std::size_t(-1) || inLeft > 0)
        out += "\xEF\xBF\xBD";
    else
        out.append(buffer, sizeof buffer - toLeft);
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

/// Reads the records of a Lotus (or DOS Quattro) file for what the library leaves out; other
/// files give nothing. What it keeps is limited as a sheet's texts are.
LotusExtras lotusExtras(const std::string& path)
{
    LotusExtras extras;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return extras;
    std::vector<unsigned char> data;
    unsigned char head[4];
    bool first = true;
    bool modern = false; // .wk3 on: three-dimensional sheets, LMBCS labels
    std::size_t kept = 0;
    const std::size_t limit = std::size_t(frames::kMaxSheetTextMiB) * 1024 * 1024;
    while (std::fread(head, 1, 4, file) == 4) {
        const unsigned type = head[0] | head[1] << 8;
        const std::size_t length = head[2] | head[3] << 8;
        data.resize(length);
        if (std::fread(data.data(), 1, length, file) != length)
            break;
        if (first) {
            if (type != 0)
                break;
            modern = length == 26;
            first = false;
            continue;
        }
        const auto text = [&](std::size_t at) {
            std::size_t end = at;
            while (end < length && data[end] != 0)
                ++end;
            return std::pair(at, end);
        };
        if (!modern && type == 0x33 && length >= 5) {
            // STRING: format, column, row, the formula's text result.
            const CellKey key{std::uint32_t(data[3] | data[4] << 8),
                              std::uint32_t(data[1] | data[2] << 8)};
            const auto [from, to] = text(5);
            std::string value;
            for (std::size_t i = from; i < to; ++i)
                decodeInto(value, "CP437", data.data() + i, 1);
            kept += value.size();
            extras.formulaTexts[key] = std::move(value);
        } else if (modern && type == 0x16 && length >= 5 && data[2] == 0) {
            // LABEL: row, sheet, column, an alignment mark and the text.
            const auto [from, to] = text(5);
            bool escaped = false;
            for (std::size_t i = from; i < to && !escaped; ++i)
                escaped = data[i] < 0x20;
            if (!escaped)
                continue;
            std::string value = lmbcs(data.data() + from, to - from);
            kept += value.size();
            extras.labels[{std::uint32_t(data[0] | data[1] << 8), data[3]}] = std::move(value);
        } else if (type == 0x0001) {
            break; // the end
        }
        if (kept > limit)
            break;
    }
    std::fclose(file);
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
    // The text results of formulas and the labels the library misreads, from the records.
    const LotusExtras extras = lotusExtras(path);
    for (auto& [key, cell] : sheet.cells) {
        // Only a formula's value is ever not a number; the library does not always say that a
        // cell holds one.
        if (cell.kind == CellValue::Number && std::isnan(cell.number)) {
            const auto it = extras.formulaTexts.find(key);
            if (it != extras.formulaTexts.end()) {
                cell.kind = CellValue::Text;
                cell.text = it->second;
            }
        } else if (cell.kind == CellValue::Text) {
            const auto it = extras.labels.find(key);
            if (it != extras.labels.end())
                cell.text = it->second;
        }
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
