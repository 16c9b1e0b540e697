#pragma once

// The reading half of ty3sheetread: a workbook read from its records (.xls) or with libwps (Lotus
// 1-2-3, Quattro Pro) and written out as the frames of platform/fileio/SheetFrames.h. Plain C++:
// the helper does without Qt, and the fuzz targets run the same code in their own process.

#include "platform/fileio/SheetFrames.h"

#include <cstdint>
#include <string>

namespace ty3::sheetread {

/// Where the frames go.
class Output {
public:
    virtual ~Output() = default;
    /// False when nobody reads any more; the dump then stops.
    virtual bool write(const std::string& bytes) = 0;
};

/// The stream, passed on to the output in pieces of a reasonable size.
class StreamWriter {
public:
    explicit StreamWriter(Output& out) : m_out(out) { frames.magic(); }

    sheetframes::Writer frames;
    /// Sends what has gathered when it is enough, or always with `force`; false when the output
    /// is gone.
    bool flush(bool force = false);
    /// The failure frame, sent at once.
    void fail(sheetframes::FailureCode code, std::int32_t detail);

private:
    Output& m_out;
};

/// A text cell: invalid UTF-8 mended, too long a text marked as such.
void putText(sheetframes::Writer& to, std::uint32_t column, const std::string& value);
/// A date or time as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"; anything else (a
/// library's idea of a date that is none) goes as text.
void putDateOrText(sheetframes::Writer& to, std::uint32_t column, const std::string& value);
/// A number; one that is not finite is a cell that cannot be read.
void putNumber(sheetframes::Writer& to, std::uint32_t column, double value);

/// Text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string& bytes);
/// True for "YYYY-MM-DD" (a real day), "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS".
bool isDateText(const std::string& text);

/// Reads `path` as an Excel 97-2003 workbook and writes its first worksheet.
void dumpXls(const std::string& path, Output& out);
/// Reads `path` as a Lotus 1-2-3, Quattro Pro (or Works) spreadsheet and writes its first sheet.
void dumpWps(const std::string& path, Output& out);

} // namespace ty3::sheetread
