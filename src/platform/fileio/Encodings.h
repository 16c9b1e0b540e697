#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ty3::fileio {

/// A character set a text file can be read in.
struct EncodingInfo {
    QString name;  // as the converter spells it: "UTF-8", "WINDOWS-1252", "MACINTOSH"
    QString label; // what the user is shown
    bool common = false;
};

/// Every character set the C library's converter (iconv) knows, each once: the common ones first
/// (UTF-8, the Windows and ISO Western sets, Mac Roman, ...), then the others by name. Read from
/// the converter's own configuration once per process; only names it opens are listed.
const QList<EncodingInfo>& textEncodings();

/// The converter's main name of a character set, in upper case ("windows-1252" and "CP1252"
/// both give "CP1252"); empty when the converter does not know it.
QString canonicalEncoding(const QString& name);
/// True for UTF-8 under any of its names.
bool isUtf8Encoding(const QString& name);

/// True when the bytes are valid UTF-8 throughout: no overlong form, no surrogate, nothing above
/// U+10FFFF (a sequence cut off at the end is allowed when `allowCutEnd`).
bool isValidUtf8(const char* bytes, qsizetype size, bool allowCutEnd);
/// The character set a sample of a file suggests, in this order: what a byte order mark says;
/// UTF-16 or UTF-32 without one, told by the zero bytes of plain characters; UTF-8 when the
/// sample is valid UTF-8, or when most of its bytes above 127 make UTF-8 sequences (a file that
/// is UTF-8 apart from a few stray bytes stays UTF-8, and those rows are shown as faulty);
/// otherwise what the character set detector (uchardet) makes of it, except that:
/// - Shift-JIS, EUC-KR, Big5 and ISO-8859-1 are taken as the Windows sets that contain them
///   (CP932, CP949, CP950, Windows-1252), which is what programs on Windows write under those
///   names, unless the sample holds bytes only the narrower set reads;
/// - a few words of East Asian text, too short for the detector, are taken in the Windows set of
///   East Asia they read best in;
/// - where the bytes above 127 are the accented letters of Latin-script words, the set among the
///   detector's guess, Windows-1252, Mac Roman (first where rows end in CR alone) and the Central
///   European sets in which the sample reads most like words is taken (Windows-1252 where the
///   sample cannot tell the guess from it), a DOS code page only where it reads clearly better.
QString detectEncoding(const QByteArray& sample);

/// Turns the bytes of a text in a character set into UTF-8, in pieces as they are read.
///
/// A byte that is not valid in the character set becomes the byte 0xFF, which no UTF-8 text
/// holds, so the row it stands in is found and shown with a replacement character there.
class TextDecoder {
public:
    /// Throws ty3::FileError when the converter does not know the character set.
    explicit TextDecoder(const QString& encoding);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    /// Appends the UTF-8 form of the bytes to `out`. A sequence cut off at the end waits for the
    /// next call; with `last` it is marked as invalid instead.
    void decode(const char* bytes, qsizetype size, QByteArray& out, bool last = false);

private:
    void* m_cd;
    QByteArray m_pending;
};

} // namespace ty3::fileio
