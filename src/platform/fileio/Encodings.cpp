#include "platform/fileio/Encodings.h"

#include "platform/core/Errors.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <iconv.h>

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
    {"SHIFT_JIS", "Shift_JIS (Japanese)"},
    {"EUC-JP", "EUC-JP (Japanese)"},
    {"GB18030", "GB18030 (Simplified Chinese)"},
    {"BIG5", "Big5 (Traditional Chinese)"},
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
        int more = 0;
        if (b < 0x80)
            more = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            more = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            more = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            more = 3;
        else
            return false;
        if (i + more >= n && more > 0) {
            if (!allowCutEnd)
                return false;
            for (qsizetype k = i + 1; k < n; ++k) {
                if ((p[k] & 0xC0) != 0x80)
                    return false;
            }
            return true;
        }
        for (int k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    return true;
}

QString detectEncoding(const QByteArray& sample)
{
    if (sample.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (sample.startsWith("\xFF\xFE") || sample.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    if (isValidUtf8(sample.constData(), sample.size(), true))
        return QStringLiteral("UTF-8");
    // One sequence of several bytes that is valid UTF-8 is next to impossible by chance in an
    // older 8-bit set ("Ã©" is not a word anyone writes).
    const auto* p = reinterpret_cast<const unsigned char*>(sample.constData());
    const qsizetype n = sample.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0xC2 || p[i] > 0xF4)
            continue;
        const int more = p[i] <= 0xDF ? 1 : p[i] <= 0xEF ? 2 : 3;
        if (i + more < n && isValidUtf8(sample.constData() + i, more + 1, false))
            return QStringLiteral("UTF-8");
    }
    return QStringLiteral("WINDOWS-1252");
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
