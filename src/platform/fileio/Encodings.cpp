#include "platform/fileio/Encodings.h"

#include "platform/core/Errors.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <iconv.h>
#include <limits>
#include <optional>
#include <uchardet/uchardet.h>
#include <vector>

namespace ty3::fileio {

namespace {

struct Common {
    const char* name;
    const char* label;
};

// Offered first, in this order, where the converter has them.
const Common kCommon[] = {
    {"UTF-8", "UTF-8 (Unicode)"},
    {"WINDOWS-1252", "Windows-1252 (Western European)"},
    {"ISO-8859-1", "ISO-8859-1 (Latin-1, Western European)"},
    {"ISO-8859-15", "ISO-8859-15 (Latin-9, Western European with the euro sign)"},
    {"MACINTOSH", "Mac Roman (Western European, older Macintosh)"},
    {"UTF-16", "UTF-16 (Unicode, with byte order mark)"},
    {"UTF-16LE", "UTF-16LE (Unicode, little-endian)"},
    {"UTF-16BE", "UTF-16BE (Unicode, big-endian)"},
    {"IBM850", "IBM850 (DOS Western European)"},
    {"IBM437", "IBM437 (DOS United States)"},
    {"WINDOWS-1250", "Windows-1250 (Central European)"},
    {"ISO-8859-2", "ISO-8859-2 (Latin-2, Central European)"},
    {"WINDOWS-1251", "Windows-1251 (Cyrillic)"},
    {"KOI8-R", "KOI8-R (Russian)"},
    {"WINDOWS-1253", "Windows-1253 (Greek)"},
    {"WINDOWS-1254", "Windows-1254 (Turkish)"},
    {"CP932", "CP932 (Japanese, Windows: Shift_JIS with its additions)"},
    {"SHIFT_JIS", "Shift_JIS (Japanese)"},
    {"EUC-JP", "EUC-JP (Japanese)"},
    {"GB18030", "GB18030 (Simplified Chinese)"},
    {"BIG5", "Big5 (Traditional Chinese, with the Windows additions of CP950)"},
    {"CP949", "CP949 (Korean, Windows: EUC-KR with its additions)"},
    {"EUC-KR", "EUC-KR (Korean)"},
};

// Sets built into the C library itself, which its configuration files do not list.
const char* const kBuiltin[] = {"UTF-8",   "UTF-7",    "UTF-16",   "UTF-16LE", "UTF-16BE",
                                "UTF-32",  "UTF-32LE", "UTF-32BE", "UCS-2",    "UCS-2LE",
                                "UCS-2BE", "UCS-4",    "UCS-4LE",  "UCS-4BE",  "ANSI_X3.4-1968"};
const std::pair<const char*, const char*> kBuiltinAliases[] = {
    {"UTF8", "UTF-8"},
    {"ISO-10646/UTF8", "UTF-8"},
    {"ISO-10646/UTF-8", "UTF-8"},
    {"ASCII", "ANSI_X3.4-1968"},
    {"US-ASCII", "ANSI_X3.4-1968"},
    {"US", "ANSI_X3.4-1968"},
    {"UCS2", "UCS-2"},
    {"UCS4", "UCS-4"},
    {"UTF16", "UTF-16"},
    {"UTF32", "UTF-32"},
    {"UNICODEBIG", "UCS-2BE"},
    {"UNICODELITTLE", "UCS-2LE"},
};

QString key(QString name)
{
    // The configuration writes "NAME//"; the trailing slashes carry no meaning here.
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name.trimmed().toUpper();
}

bool opens(const QString& name)
{
    const QByteArray n = name.toLatin1();
    iconv_t cd = iconv_open("UTF-8", n.constData());
    if (cd == iconv_t(-1))
        return false;
    iconv_close(cd);
    return true;
}

/// The folders of the converter's configuration: those named in GCONV_PATH, then the one beside
/// the C library, then the usual places.
QStringList configFolders()
{
    QStringList dirs;
    for (const QByteArray& part : qgetenv("GCONV_PATH").split(':')) {
        if (!part.isEmpty())
            dirs << QString::fromLocal8Bit(part);
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&iconv_open), &info) && info.dli_fname)
        dirs << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
                    QStringLiteral("/gconv");
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& sub : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        dirs << lib.filePath(sub) + QStringLiteral("/gconv");
    dirs << QStringLiteral("/usr/lib/gconv") << QStringLiteral("/usr/lib64/gconv");
    QStringList found;
    QSet<QString> seen;
    for (const QString& d : std::as_const(dirs)) {
        const QString real = QFileInfo(d).canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real + QStringLiteral("/gconv-modules")).isFile() &&
            !seen.contains(real)) {
            seen.insert(real);
            found << real;
        }
    }
    return found;
}

struct Catalogue {
    QList<EncodingInfo> list;
    QHash<QString, QString> canonical; // any known name (key form) -> main name (key form)
};

Catalogue build()
{
    Catalogue c;
    QHash<QString, QString> spelling; // main name (key form) -> as written
    const auto addMain = [&](const QString& written) {
        QString name = written;
        while (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        const QString k = key(name);
        if (k.isEmpty() || k == QLatin1String("INTERNAL") || spelling.contains(k))
            return;
        spelling.insert(k, name);
        c.canonical.insert(k, k);
    };
    for (const char* b : kBuiltin)
        addMain(QString::fromLatin1(b));
    QHash<QString, QString> aliases;
    for (const auto& [alias, name] : kBuiltinAliases)
        aliases.insert(key(QString::fromLatin1(alias)), key(QString::fromLatin1(name)));

    for (const QString& dir : configFolders()) {
        QStringList files{dir + QStringLiteral("/gconv-modules")};
        const QDir extra(dir + QStringLiteral("/gconv-modules.d"));
        for (const QString& f :
             extra.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
            files << extra.filePath(f);
        for (const QString& path : std::as_const(files)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            while (!file.atEnd()) {
                QString line = QString::fromLatin1(file.readLine());
                line.truncate(line.indexOf(QLatin1Char('#')) < 0 ? line.size()
                                                                 : line.indexOf(QLatin1Char('#')));
                const QStringList t = line.simplified().split(QLatin1Char(' '));
                if (t.size() >= 3 && t.at(0) == QLatin1String("alias")) {
                    aliases.insert(key(t.at(1)), key(t.at(2)));
                } else if (t.size() >= 4 && t.at(0) == QLatin1String("module")) {
                    if (t.at(2) == QLatin1String("INTERNAL"))
                        addMain(t.at(1));
                    else if (t.at(1) == QLatin1String("INTERNAL"))
                        addMain(t.at(2));
                }
            }
        }
    }
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        if (c.canonical.contains(it.value()) && !c.canonical.contains(it.key()))
            c.canonical.insert(it.key(), it.value());
    }

    QSet<QString> listed;
    for (const Common& common : kCommon) {
        const QString name = QString::fromLatin1(common.name);
        const QString main = c.canonical.value(key(name));
        if (main.isEmpty() || listed.contains(main) || !opens(name))
            continue;
        listed.insert(main);
        c.list.append({name, QString::fromLatin1(common.label), true});
    }
    QStringList others;
    for (auto it = spelling.cbegin(); it != spelling.cend(); ++it) {
        if (!listed.contains(it.key()) && opens(it.value()))
            others << it.value();
    }
    QCollator order(QLocale::c());
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(others.begin(), others.end(), order);
    for (const QString& name : std::as_const(others))
        c.list.append({name, name, false});
    return c;
}

const Catalogue& catalogue()
{
    static const Catalogue c = build();
    return c;
}

} // namespace

const QList<EncodingInfo>& textEncodings()
{
    return catalogue().list;
}

QString canonicalEncoding(const QString& name)
{
    const QString k = key(name);
    if (k.isEmpty())
        return {};
    const QString main = catalogue().canonical.value(k);
    if (!main.isEmpty())
        return main;
    // A spelling of its own that the converter still reads ("utf8", "L1").
    return opens(name) ? k : QString();
}

bool isUtf8Encoding(const QString& name)
{
    QString plain;
    for (const QChar c : name.toUpper()) {
        if (c.isLetterOrNumber())
            plain += c;
    }
    return plain == QLatin1String("UTF8") || plain == QLatin1String("ISO10646UTF8");
}

bool isValidUtf8(const char* bytes, qsizetype n, bool allowCutEnd)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and code points above
        // U+10FFFF, none of which is a character.
        int more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= n)
                return allowCutEnd;
            const unsigned char c = p[i + k];
            if (k == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    return true;
}

namespace {

// UTF-16 in the order of this machine, for a view of the converted text.
const char* const kHostUtf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

/// What each byte of a single-byte set stands for (U+FFFF where the set has no character).
std::array<char16_t, 256> byteTable(const QString& encoding)
{
    std::array<char16_t, 256> table{};
    table.fill(0xFFFF);
    const QByteArray name = encoding.toLatin1();
    iconv_t cd = iconv_open(kHostUtf16, name.constData());
    if (cd == iconv_t(-1))
        return table;
    for (int b = 0; b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char out[8];
        char* from = &in;
        char* to = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        if (iconv(cd, &from, &inLeft, &to, &outLeft) != size_t(-1) && sizeof out - outLeft == 2)
            std::memcpy(&table[std::size_t(b)], out, 2);
    }
    iconv_close(cd);
    return table;
}

bool isAsciiLetter(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

/// True when most bytes above 127 stand next to an ASCII letter, as the accented letters of
/// Latin-script words do ("Müller", "café"); the letters of other scripts stand among their
/// own.
bool inLatinWords(const QByteArray& sample)
{
    const auto* p = reinterpret_cast<const unsigned char*>(sample.constData());
    const qsizetype n = sample.size();
    qsizetype high = 0;
    qsizetype amongLatin = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80)
            continue;
        ++high;
        if ((i > 0 && isAsciiLetter(p[i - 1])) || (i + 1 < n && isAsciiLetter(p[i + 1])))
            ++amongLatin;
    }
    return high > 0 && amongLatin * 2 >= high;
}

/// How much the sample reads like Latin-script words when its bytes above 127 are taken in a
/// single-byte set: a lower-case letter among letters counts for it; a byte the set lacks, a
/// control character, a capital inside a word, a letter of another script inside a word or a
/// sign between two letters (but a typographic apostrophe or dash) counts against it.
int wordScore(const QByteArray& sample, const std::array<char16_t, 256>& table)
{
    const auto* p = reinterpret_cast<const unsigned char*>(sample.constData());
    const qsizetype n = sample.size();
    // The neighbours of a byte as the set reads them (every set here writes ASCII as it is).
    const auto at = [&](qsizetype i) {
        if (i < 0 || i >= n)
            return QChar(u' ');
        return p[i] < 0x80 ? QChar(char16_t(p[i])) : QChar(table[p[i]]);
    };
    const auto word = [](QChar c) {
        return c.isLetter() && c.category() != QChar::Letter_Modifier;
    };
    int score = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80)
            continue;
        const QChar c(table[p[i]]);
        const QChar before = at(i - 1);
        const QChar after = at(i + 1);
        const bool among = word(before) || word(after);
        if (c.unicode() == 0xFFFF || c.category() == QChar::Other_Control) {
            score -= 5;
        } else if (!word(c)) {
            // A typographic apostrophe or dash joins the parts of a word ("O’Brien",
            // "Jean–Luc"); another sign between two letters is a letter read wrongly.
            if (word(before) && word(after))
                score += c == u'\u2019' ? 1 : c == u'\u2013' || c == u'\u2014' ? 0 : -2;
        } else if (among && c.script() != QChar::Script_Latin) {
            score -= 1;
        } else if (c.isLower()) {
            score += among ? 2 : 1;
        } else if (c.isUpper()) {
            score += word(before) && after.isLower() ? -1 : 1;
        }
    }
    return score;
}

/// Two bytes of UTF-16 or four of UTF-32 a character, without a byte order mark: the zero bytes
/// that plain characters (digits, delimiters, line breaks) have tell the width and the order,
/// and the whole sample must read as text in it. Empty when the sample is none of them.
QString wideUnicode(const QByteArray& sample)
{
    qsizetype zeros[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < sample.size(); ++i) {
        if (sample.at(i) == '\0')
            ++zeros[i % 4];
    }
    if (zeros[0] + zeros[1] + zeros[2] + zeros[3] == 0)
        return {};
    const QString candidates[] = {
        zeros[3] >= zeros[0] ? QStringLiteral("UTF-32LE") : QStringLiteral("UTF-32BE"),
        zeros[1] + zeros[3] >= zeros[0] + zeros[2] ? QStringLiteral("UTF-16LE")
                                                   : QStringLiteral("UTF-16BE")};
    for (const QString& candidate : candidates) {
        const qsizetype unit = candidate.startsWith(QLatin1String("UTF-32")) ? 4 : 2;
        // Whole characters only: the sample may end inside one.
        const qsizetype whole = sample.size() / unit * unit;
        const QByteArray name = candidate.toLatin1();
        iconv_t cd = iconv_open(kHostUtf16, name.constData());
        if (cd == iconv_t(-1))
            continue;
        QByteArray out(whole * 2 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(sample.constData());
        char* to = out.data();
        size_t inLeft = size_t(whole);
        size_t outLeft = size_t(out.size());
        const size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
        const int error = errno;
        iconv_close(cd);
        // A surrogate cut off at the end of the sample is no fault.
        if (r == size_t(-1) && !(error == EINVAL && inLeft < 4))
            continue;
        const QStringView decoded(reinterpret_cast<const char16_t*>(out.constData()),
                                  (out.size() - qsizetype(outLeft)) / 2);
        const bool readable =
            !decoded.isEmpty() && std::none_of(decoded.begin(), decoded.end(), [](QChar c) {
                return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') ||
                       c.category() == QChar::Other_NotAssigned;
            });
        if (readable)
            return candidate;
    }
    return {};
}

/// The guess of the character set detector, in the converter's main spelling; empty when it
/// has none the converter knows.
QString detectorGuess(const QByteArray& sample)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        return {};
    QString name;
    if (uchardet_handle_data(detector, sample.constData(), size_t(sample.size())) == 0) {
        uchardet_data_end(detector);
        name = QString::fromLatin1(uchardet_get_charset(detector));
    }
    uchardet_delete(detector);
    if (name.isEmpty())
        return {};
    // Plain ASCII says nothing about the bytes above 127.
    const QString main = canonicalEncoding(name);
    return main.isEmpty() || main == QLatin1String("ANSI_X3.4-1968") ? QString() : name.toUpper();
}

/// True when more of the bytes above 127 make valid UTF-8 sequences than not: a UTF-8 file with
/// a few stray bytes, not an older set in which one pair of bytes happens to be UTF-8.
bool mostlyUtf8(const QByteArray& sample)
{
    const char* p = sample.constData();
    const qsizetype n = sample.size();
    qsizetype valid = 0;
    qsizetype invalid = 0;
    for (qsizetype i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > 1 && i + length <= n && isValidUtf8(p + i, length, false)) {
            ++valid;
            i += length;
        } else {
            if (i + length <= n)
                ++invalid; // not one cut off by the end of the sample
            ++i;
        }
    }
    return valid > invalid;
}

/// The bytes of the sample that are not text in the set, each counted once (a character cut
/// off at the end of the sample aside), counted up to `enough`; -1 when the converter does not
/// know the set.
qsizetype badBytes(const QByteArray& sample, const QString& encoding,
                   qsizetype enough = std::numeric_limits<qsizetype>::max())
{
    const QByteArray name = encoding.toLatin1();
    iconv_t cd = iconv_open(kHostUtf16, name.constData());
    if (cd == iconv_t(-1))
        return -1;
    char* in = const_cast<char*>(sample.constData());
    size_t inLeft = size_t(sample.size());
    char out[4096];
    qsizetype bad = 0;
    while (inLeft > 0) {
        char* to = out;
        size_t outLeft = sizeof out;
        if (iconv(cd, &in, &inLeft, &to, &outLeft) != size_t(-1) || errno == E2BIG)
            continue;
        if (errno != EILSEQ)
            break;
        if (++bad >= enough)
            break; // as many as the caller needs to know of
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    return bad;
}

/// The Windows set that contains a set the detector names: what programs on Windows write when
/// they call it Shift-JIS, EUC-KR, Big5 or Latin-1. The narrower set stays only where the sample
/// proves it: text in it, but not in the Windows set.
QString windowsSetOf(const QString& guess, const QByteArray& sample)
{
    static const QHash<QString, QString> wider{
        {QStringLiteral("SHIFT_JIS"), QStringLiteral("CP932")},
        {QStringLiteral("SJIS"), QStringLiteral("CP932")},
        {QStringLiteral("EUC-KR"), QStringLiteral("CP949")},
        {QStringLiteral("UHC"), QStringLiteral("CP949")},
        {QStringLiteral("BIG5"), QStringLiteral("CP950")},
        {QStringLiteral("ISO-8859-1"), QStringLiteral("WINDOWS-1252")}};
    const QString wide = wider.value(guess);
    if (wide.isEmpty() || canonicalEncoding(wide).isEmpty())
        return guess;
    // Where a sample is taken in pieces, both may find a character cut at a seam.
    const qsizetype narrowBad = badBytes(sample, guess);
    return narrowBad >= 0 && narrowBad < badBytes(sample, wide) ? guess : wide;
}

/// The beginning of a sample that East Asian text is judged on.
constexpr qsizetype kEastAsianWindow = 64 * 1024;

/// How much the sample reads like East Asian text when taken in one of the Windows double-byte
/// sets; nothing when it is not text in that set, or when most of its bytes above 127 are not
/// parts of double-byte characters (a few signs of a Latin text read as half-width katakana).
/// Kana, hangul and ideographs count for it, more so from the part of the set that holds the
/// characters in daily use (a Shift-JIS kanji read as GBK is one of the rarely used ones of its
/// extension); private-use characters and control characters count against it, and so does a
/// character inside a word of Latin letters, which is how an accented letter followed by a
/// letter reads in these sets ("M\x9Fller" is "M", a kanji and "ler").
std::optional<int> eastAsianScore(const QByteArray& whole, const QString& encoding)
{
    // Text throughout, and judged on its beginning, a character at a time.
    if (badBytes(whole, encoding, 1) != 0)
        return std::nullopt;
    const QByteArray sample = QByteArray::fromRawData(
        whole.constData(), std::min<qsizetype>(whole.size(), kEastAsianWindow));
    const QByteArray name = encoding.toLatin1();
    iconv_t cd = iconv_open("UTF-32LE", name.constData());
    if (cd == iconv_t(-1))
        return std::nullopt;
    struct Char {
        char32_t code;
        qsizetype at;
        qsizetype size;
    };
    std::vector<Char> chars;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.constData());
    char* in = const_cast<char*>(sample.constData());
    size_t inLeft = size_t(sample.size());
    bool valid = true;
    while (inLeft > 0) {
        const qsizetype at = qsizetype(in - sample.constData());
        unsigned char out[4];
        char* to = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        // Room for one character: the converter takes one at a time.
        if (iconv(cd, &in, &inLeft, &to, &outLeft) == size_t(-1) && errno != E2BIG) {
            valid = errno == EINVAL; // a character cut off at the end of the sample
            break;
        }
        if (outLeft != 0)
            continue; // a shift sequence, no character
        chars.push_back({char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 |
                             char32_t(out[3]) << 24,
                         at, qsizetype(in - sample.constData()) - at});
    }
    iconv_close(cd);
    if (!valid)
        return std::nullopt;
    const auto latinLetter = [&chars](std::size_t i) {
        if (i >= chars.size())
            return false;
        const char32_t c = chars[i].code;
        return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    };
    int score = 0;
    qsizetype high = 0;   // bytes above 127
    qsizetype paired = 0; // of them, in characters of two bytes or more
    bool liked = false;   // a double-byte character that counts for the set
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const auto [c, at, used] = chars[k];
        for (qsizetype b = 0; b < used; ++b)
            high += bytes[at + b] >= 0x80 ? 1 : 0;
        if (c < 0x80)
            continue;
        if (used > 1)
            paired += used;
        int points = 0;
        if ((c >= 0xE000 && c <= 0xF8FF) || c == 0xFFFD || (c >= 0x80 && c < 0xA0)) {
            points = -4;
        } else if (c >= 0x3041 && c <= 0x30FF) {
            points = 3; // kana
        } else if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x4E00 && c <= 0x9FFF)) {
            points = 2; // hangul, ideographs
        } else if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF)) {
            points = -1; // ideographs rarely written
        } else if ((c >= 0xFF01 && c <= 0xFF9F) || (c >= 0x3000 && c <= 0x303F) ||
                   (c >= 0x2460 && c <= 0x24FF) || (c >= 0x3200 && c <= 0x33FF)) {
            points = 1; // full- and half-width forms, CJK signs, circled and squared signs
        }
        if (used == 2 && points > 0) {
            // The characters in daily use, by where the set keeps them.
            const unsigned char lead = bytes[at];
            const unsigned char trail = bytes[at + 1];
            if (encoding == QLatin1String("CP932"))
                points += (lead >= 0x81 && lead <= 0x84) || (lead >= 0x88 && lead <= 0x9F) ? 1 : 0;
            else if (encoding == QLatin1String("GB18030"))
                points += trail >= 0xA1 ? (lead >= 0xB0 && lead <= 0xF7 ? 1 : 0) : -1;
            else if (encoding == QLatin1String("CP949"))
                points += trail >= 0xA1 ? (lead >= 0xB0 && lead <= 0xC8 ? 1 : 0) : -1;
            else if (encoding == QLatin1String("CP950"))
                points += lead >= 0xA4 && lead <= 0xC6 ? 1 : 0;
        } else if (used > 2 && points > 0) {
            points = 0; // GB18030's four-byte characters: the rare ones
        }
        // Inside a word of Latin letters: an accented letter, read wrongly.
        const bool before = k > 0 && latinLetter(k - 1);
        const bool after = latinLetter(k + 1);
        if (used > 1 && before && after)
            points = -4;
        else if (used > 1 && (before || after))
            points = std::min(points, 0);
        liked = liked || (used == 2 && points > 0);
        score += points;
    }
    if (!liked || paired * 2 < high)
        return std::nullopt;
    return score;
}

/// The Windows double-byte set of East Asia in which the sample reads best, for a sample too
/// short for the detector; empty when it reads as none of them.
QString eastAsianSet(const QByteArray& sample)
{
    QString best;
    int bestScore = 0;
    for (const char* set : {"CP932", "GB18030", "CP949", "CP950"}) {
        const QString name = QLatin1String(set);
        const std::optional<int> score = eastAsianScore(sample, name);
        if (score && *score > bestScore) {
            best = name;
            bestScore = *score;
        }
    }
    return best;
}

/// True for the code pages of DOS, which programs have not written text files in for a long
/// time: taken only where the sample reads clearly better in one of them.
bool isDosSet(const QString& name)
{
    return name.startsWith(QLatin1String("IBM")) || name.startsWith(QLatin1String("CP8")) ||
           name.startsWith(QLatin1String("CP4"));
}

/// What a DOS code page must read better by than the sets of today, and another set better than
/// Mac Roman in a file with the line ends of older Macs: about three letters.
constexpr int kDosPrior = 6;

/// True for a single-byte set of the Latin script: most of its letters above 127 are Latin.
bool isLatinSet(const std::array<char16_t, 256>& table)
{
    int latin = 0;
    int letters = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        const QChar c(table[std::size_t(b)]);
        if (table[std::size_t(b)] == 0xFFFF || !c.isLetter())
            continue;
        ++letters;
        latin += c.script() == QChar::Script_Latin ? 1 : 0;
    }
    return letters > 0 && latin * 2 > letters;
}

/// True when the rows of the sample end in CR alone, as on older Macs.
bool macLineEnds(const QByteArray& sample)
{
    const qsizetype cr = sample.count('\r');
    return cr > 0 && sample.count('\n') * 4 < cr;
}

} // namespace

QString detectEncoding(const QByteArray& sample)
{
    // A byte order mark says it (UTF-32's begins as UTF-16's does).
    if (sample.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)) ||
        sample.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (sample.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (sample.startsWith("\xFF\xFE") || sample.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    if (const QString wide = wideUnicode(sample); !wide.isEmpty())
        return wide;
    if (isValidUtf8(sample.constData(), sample.size(), true))
        return QStringLiteral("UTF-8");
    // UTF-8 with a few stray bytes stays UTF-8: those rows are shown as faulty.
    if (mostlyUtf8(sample))
        return QStringLiteral("UTF-8");
    const QString guess = detectorGuess(sample);
    if (isUtf8Encoding(guess))
        return QStringLiteral("UTF-8");
    // The detector knows the sets of other scripts and the multi-byte sets well, but neither
    // Mac Roman nor, from a few letters, Windows-1252 from the ISO sets it resembles: for the
    // accented letters of Latin-script words the set in which the sample reads most like words
    // wins, and where the sample cannot tell the guess from Windows-1252, the more common one.
    const auto guessTable = guess.isEmpty() ? std::array<char16_t, 256>{} : byteTable(guess);
    const bool singleByte =
        !guess.isEmpty() && std::count(guessTable.begin() + 0x80, guessTable.end(), 0xFFFF) < 64;
    if (!guess.isEmpty() && !singleByte)
        return windowsSetOf(guess, sample);
    // A few words of Japanese, Chinese or Korean are too short for the detector, which then
    // names a Western set or none: the Windows set of East Asia they read as wins.
    if (guess.isEmpty() || isLatinSet(guessTable)) {
        const QString eastAsian = eastAsianSet(sample);
        if (!eastAsian.isEmpty())
            return eastAsian;
    }
    if (!guess.isEmpty() && !inLatinWords(sample))
        return windowsSetOf(guess, sample);
    const QString windows = QStringLiteral("WINDOWS-1252");
    const QString mac = QStringLiteral("MACINTOSH");
    // The common sets of Latin-script languages, in the order taken when the sample reads alike
    // in several: the Windows set of the guess's languages, the guess, Windows-1252, Mac Roman
    // (first where the rows end in CR alone, as older Macs wrote them), the Central European
    // sets; the rarer sets the detector names for a few letters (the other ISO ones) last. The
    // code pages of DOS come after all of them, and win only where the sample reads clearly
    // better in one.
    static const QHash<QString, QString> windowsOf{
        {QStringLiteral("ISO-8859-1"), windows},
        {QStringLiteral("ISO-8859-15"), windows},
        {QStringLiteral("ISO-8859-2"), QStringLiteral("WINDOWS-1250")},
        {QStringLiteral("ISO-8859-9"), QStringLiteral("WINDOWS-1254")},
        {QStringLiteral("ISO-8859-13"), QStringLiteral("WINDOWS-1257")},
        {QStringLiteral("ISO-8859-4"), QStringLiteral("WINDOWS-1257")}};
    QStringList common{windows, mac, QStringLiteral("WINDOWS-1250"), QStringLiteral("ISO-8859-2"),
                       QStringLiteral("IBM850")};
    const bool macRows = macLineEnds(sample);
    if (macRows)
        common.move(1, 0);
    QStringList candidates;
    const bool rare = !windowsOf.contains(guess) && !guess.startsWith(QLatin1String("WINDOWS-"));
    if (singleByte && !rare)
        candidates << windowsOf.value(guess) << guess;
    candidates << common;
    if (singleByte && rare)
        candidates << guess;
    const auto windowsTable = byteTable(windows);
    QString best;
    int bestScore = 0;
    std::array<char16_t, 256> bestTable{};
    for (const QString& candidate : std::as_const(candidates)) {
        if (candidate.isEmpty() || candidate == best)
            continue;
        const auto table = candidate == guess ? guessTable : byteTable(candidate);
        int score = wordScore(sample, table) - (isDosSet(candidate) ? kDosPrior : 0);
        // Rows that end in CR alone were written on an older Mac, in Mac Roman.
        if (candidate == mac && macRows)
            score += kDosPrior;
        if (best.isEmpty() || score > bestScore) {
            best = candidate;
            bestScore = score;
            bestTable = table;
        }
    }
    // Where the sample reads the same in Windows-1252, that is the set.
    for (const char c : sample) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && bestTable[b] != windowsTable[b])
            return best;
    }
    return windows;
}

TextDecoder::TextDecoder(const QString& encoding)
{
    const QByteArray name = encoding.toLatin1();
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == iconv_t(-1))
        throw FileError(
            QStringLiteral("The character set \u201C%1\u201D is not known here.").arg(encoding));
    m_cd = cd;
}

TextDecoder::~TextDecoder()
{
    iconv_close(iconv_t(m_cd));
}

void TextDecoder::decode(const char* bytes, qsizetype size, QByteArray& out, bool last)
{
    if (size == 0 && !last)
        return;
    QByteArray joined;
    if (!m_pending.isEmpty()) {
        joined = m_pending + QByteArray::fromRawData(bytes, size);
        m_pending.clear();
        bytes = joined.constData();
        size = joined.size();
    }
    auto cd = iconv_t(m_cd);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = size_t(size);
    qsizetype used = out.size();
    out.resize(used + size * 2 + 64);
    const auto room = [&](qsizetype n) {
        if (out.size() - used < n)
            out.resize(used + n + qsizetype(inLeft) * 2 + 64);
    };
    while (inLeft > 0) {
        char* to = out.data() + used;
        size_t toLeft = size_t(out.size() - used);
        const size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
        const int error = errno;
        used = out.size() - qsizetype(toLeft);
        if (r != size_t(-1))
            continue;
        if (error == E2BIG) {
            room(qsizetype(inLeft) * 4);
        } else if (error == EILSEQ) {
            // Not valid in the set: marked, and reading goes on with the next byte.
            room(1);
            out[used++] = char(0xFF);
            ++in;
            --inLeft;
        } else if (error == EINVAL) {
            // Cut off at the end of what was read.
            if (!last) {
                m_pending = QByteArray(in, qsizetype(inLeft));
                break;
            }
            room(1);
            out[used++] = char(0xFF);
            inLeft = 0;
        } else {
            throw FileError(QStringLiteral("The text cannot be converted from its character set."));
        }
    }
    if (last) {
        // Back to the initial shift state: the end of the text.
        for (;;) {
            room(16);
            char* to = out.data() + used;
            size_t toLeft = size_t(out.size() - used);
            const size_t r = iconv(cd, nullptr, nullptr, &to, &toLeft);
            used = out.size() - qsizetype(toLeft);
            if (r != size_t(-1) || errno != E2BIG)
                break;
            out.resize(out.size() + 64);
        }
    }
    out.resize(used);
}

} // namespace ty3::fileio
