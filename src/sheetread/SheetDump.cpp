/*
 * Helpers shared by the sheet dumpers. StreamWriter gathers frame bytes and hands them to the
 * Output in pieces of at least 64 KiB, except when forced. The put* functions turn one cell value
 * into a frame: they mend UTF-8, mark text over kMaxTextBytes as too long, send text as a date
 * only when it matches a fixed date or time pattern, and send non-finite numbers as unreadable
 * cells. isDateText rests on digits, isDay and isTime, which check characters at fixed positions.
 */
#include "sheetread/SheetDump.h"

#include <cmath>

namespace ty3::sheetread {

namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;

// Reads `n` decimal digits from `at`, so the caller must ensure the string is long enough. It
// stops with false at the first non-digit; for example, "07" gives 7.
bool digits(const std::string& s, std::size_t at, std::size_t n, int* value)
{
    *value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        *value = *value * 10 + (s[i] - '0');
    }
    return true;
}

bool isTime(const std::string& s, std::size_t at)
{
    int h = 0, m = 0, sec = 0;
    // Expects "HH:MM:SS" at `at`. "23:59:59" passes; "24:00:00" fails on h < 24.
    return s[at + 2] == ':' && s[at + 5] == ':' && digits(s, at, 2, &h) &&
           digits(s, at + 3, 2, &m) && digits(s, at + 6, 2, &sec) && h < 24 && m < 60 && sec < 60;
}

bool isDay(const std::string& s)
{
    int y = 0, m = 0, d = 0;
    // Expects a 10-character "YYYY-MM-DD" with month 1 to 12 and day 1 up to the month's length.
    // February has 29 days in leap years: 2000 is one, 1900 is not.
    if (s[4] != '-' || s[7] != '-' || !digits(s, 0, 4, &y) || !digits(s, 5, 2, &m) ||
        !digits(s, 8, 2, &d) || y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

bool StreamWriter::flush(bool force)
{
    // Below the threshold nothing is written, and the result is true.
    if (!force && frames.bytes.size() < kFlushBytes)
        return true;
    // An empty buffer counts as success without calling write. The buffer is cleared even when the
    // write fails.
    const bool ok = frames.bytes.empty() || m_out.write(frames.bytes);
    frames.bytes.clear();
    return ok;
}

void StreamWriter::fail(sheetframes::FailureCode code, std::int32_t detail)
{
    frames.failure(code, detail);
    flush(true);
}

void putText(sheetframes::Writer& to, std::uint32_t column, const std::string& value)
{
    if (value.size() > sheetframes::kMaxTextBytes)
        to.tooLong(column);
    else
        to.text(column, validUtf8(value));
}

void putDateOrText(sheetframes::Writer& to, std::uint32_t column, const std::string& value)
{
    if (isDateText(value))
        to.text(column, value, sheetframes::Date);
    else
        putText(to, column, value);
}

void putNumber(sheetframes::Writer& to, std::uint32_t column, double value)
{
    if (std::isfinite(value))
        to.number(column, value);
    else
        to.text(column, "its value is not a number", sheetframes::UnreadableCell);
}

std::string validUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // Continuation bytes, C0, C1 and F5 to FF leave len at 0, and a sequence running past the
        // end fails the bounds check.
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        ok = ok && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
             !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(bytes, i, len);
            i += len;
        } else {
            // Replaces only the offending lead byte and resumes at the next one. A truncated
            // "\xE2\x82" at the end therefore yields two U+FFFD.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

bool isDateText(const std::string& text)
{
    // The length picks the pattern: 10 for a date, 19 for a date, a space and a time, 8 for a time
    // alone.
    if (text.size() == 10)
        return isDay(text);
    if (text.size() == 19)
        return isDay(text.substr(0, 10)) && text[10] == ' ' && isTime(text, 11);
    if (text.size() == 8)
        return isTime(text, 0);
    return false;
}

} // namespace ty3::sheetread
