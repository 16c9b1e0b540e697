#include "sheetread/SheetDump.h"

#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>
#include <libwps/libwps.h>

#include <cstdio>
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
};

/// Collects the names of every sheet and the cells of the first; everything else the library
/// reports (styles, charts, headers, comments) is passed over.
class SheetCollector final : public librevenge::RVNGSpreadsheetInterface {
public:
    std::vector<std::string> names;
    std::map<std::pair<std::uint32_t, std::uint32_t>, CellValue> cells; // (row, column)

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
        if (!m_inFirstSheet || m_skip > 0)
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
        if (kind == "date" || kind == "time") {
            m_hasValue = dateOf(p, kind == "date");
        } else if (value && kind != "text" && kind != "string") {
            // "boolean" too: the library calls Lotus's +/- format so, over a plain number.
            m_cell.kind = CellValue::Number;
            m_cell.number = value->getDouble();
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
