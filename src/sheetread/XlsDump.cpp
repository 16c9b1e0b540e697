#include "sheetread/SheetDump.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ty3::sheetread {

namespace {

namespace frames = ty3::sheetframes;

frames::FailureCode failureOf(int rc)
{
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return frames::CannotOpen;
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return frames::NotThisFormat;
    case FREEXL_INSUFFICIENT_MEMORY:
        return frames::OutOfMemory;
    default:
        return frames::Damaged;
    }
}

/// Closes the workbook on every way out.
struct Workbook {
    const void* handle = nullptr;
    ~Workbook()
    {
        if (handle)
            freexl_close(handle);
    }
};

/// Whether the file begins as a compound file does (every .xls FreeXL reads is one).
bool isCompoundFile(const std::string& path)
{
    static const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char head[8] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return n == sizeof head && std::memcmp(head, magic, sizeof head) == 0;
}

} // namespace

void dumpXls(const std::string& path, Output& out)
{
    StreamWriter w(out);
    if (!isCompoundFile(path))
        return w.fail(frames::NotThisFormat, 0);
    Workbook book;
    errno = 0;
    int rc = freexl_open(path.c_str(), &book.handle);
    if (rc != FREEXL_OK)
        return w.fail(failureOf(rc), rc);
    // FreeXL may say all went well and give no workbook: when memory ran out, and on some files
    // it cannot read (one text spread over more than two records, some 16,400 characters).
    if (!book.handle)
        return w.fail(errno == ENOMEM ? frames::OutOfMemory : frames::Unreadable, 0);
    unsigned int info = 0;
    if (freexl_get_info(book.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        return w.fail(frames::Protected, 0);
    unsigned int sheets = 0;
    rc = freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    if (rc != FREEXL_OK)
        return w.fail(frames::Damaged, rc);
    if (sheets == 0)
        return w.fail(frames::NoSheet, 0);
    sheets = std::min<unsigned int>(sheets, frames::kMaxSheets);
    std::vector<std::string> names(sheets);
    for (unsigned int i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(book.handle, (unsigned short)i, &name) == FREEXL_OK && name)
            names[i] = validUtf8(name);
        if (names[i].size() > frames::kMaxSheetNameBytes)
            names[i].clear();
    }
    w.frames.workbook(names.data(), sheets);

    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_select_active_worksheet(book.handle, 0);
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(book.handle, &rows, &columns);
    if (rc != FREEXL_OK)
        return w.fail(failureOf(rc), rc);
    w.frames.sheet(0, rows);
    if (!w.flush())
        return;

    frames::Writer cells; // the cells of a row, gathered to count them first
    for (unsigned int r = 0; r < rows; ++r) {
        cells.bytes.clear();
        std::uint32_t count = 0;
        for (unsigned int c = 0; c < columns; ++c) {
            FreeXL_CellValue v{};
            rc = freexl_get_cell_value(book.handle, r, (unsigned short)c, &v);
            if (rc != FREEXL_OK)
                return w.fail(failureOf(rc), rc);
            switch (v.type) {
            case FREEXL_CELL_INT:
                putNumber(cells, c, double(v.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                putNumber(cells, c, v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (!v.value.text_value || !*v.value.text_value)
                    continue;
                putText(cells, c, v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (!v.value.text_value)
                    continue;
                putDateOrText(cells, c, v.value.text_value);
                break;
            default:
                continue; // empty
            }
            ++count;
        }
        if (count == 0)
            continue;
        w.frames.row(r, count);
        w.frames.bytes += cells.bytes;
        if (!w.flush())
            return;
    }
    w.frames.end();
    w.flush(true);
}

} // namespace ty3::sheetread
