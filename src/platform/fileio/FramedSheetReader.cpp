/*
 * Reads the first worksheet of a spreadsheet as a stream of framed binary messages, checks every
 * frame strictly, and turns each row into text cells. The bytes come from a Source: HelperProcess
 * runs the helper program under resource limits and reads its stdout through a pipe with an idle
 * timeout, while BufferSource serves bytes already in memory. The constructor reads, in this
 * order, the magic bytes, the workbook frame (sheet names) and the sheet frame (row count). Each
 * readRow call then takes one Row frame and its Cell frames, until an End frame. Faults in the
 * stream are thrown as FileError through fail, garbage, endedEarly or failed, while faults of a
 * single row go into that row's error instead.
 */
#include "platform/fileio/FramedSheetReader.h"

#include "platform/core/Errors.h"
#include "platform/fileio/SheetFrames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStringDecoder>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ty3::fileio {

namespace frames = ty3::sheetframes;

namespace {

// Empty means the program ty3sheetread beside the application; set through setSheetHelperProgram.
QString g_helperProgram;
// Each HelperProcess copies these when it is built, so a change affects only helpers started
// later; failed() still reads the memory limit from here for its message.
HelperLimits g_limits;

// The bytes asked of a source per read, and also the largest step by which a frame's payload
// grows.
constexpr qint64 kChunk = 64 * 1024;

// Reads four bytes from `at` as a little-endian number, so the byte at at+3 ends up highest: the
// bytes 08 00 00 00 give 8. Callers check first that the four bytes are there.
quint32 get32(const QByteArray& p, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(p.at(at + i));
    return v;
}

/// A frame's type for a message: the letter, or its number when it is none.
QString typeName(char type)
{
    // Only printable ASCII other than space is shown as a letter. Bytes above 0x7F go to the hex
    // branch and print through quint8, so a Row frame shows as 'R' and the byte 0x01 as 0x01.
    return type > 0x20 && type < 0x7F
               ? QStringLiteral("'%1'").arg(QLatin1Char(type))
               : QStringLiteral("0x%1").arg(quint8(type), 2, 16, QLatin1Char('0'));
}

/// Strict UTF-8: a helper that sends anything else is not to be trusted with the rest.
bool decodeUtf8(QByteArrayView bytes, QString* out)
{
    // The whole view is decoded in one call, and hasError reports any invalid sequence in it;
    // callers turn that into garbage.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *out = decoder.decode(bytes);
    return !decoder.hasError();
}

// Serves a held byte array in order. Once m_pos reaches the end, n is 0 on every call, which
// readExact takes as the end of the stream.
class BufferSource final : public FramedSheetReader::Source {
public:
    explicit BufferSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 read(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_bytes.size() - m_pos);
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

/// The helper process. Its output comes through a pipe of our own rather than QProcess's: QProcess
/// would read everything the helper writes into memory whenever events are processed (the import
/// does, for its progress dialog), while a pipe read only when a row is wanted holds the helper
/// back to the import's pace.
class HelperProcess final : public FramedSheetReader::Source {
public:
    // Starts the helper with the mode and the file name, and keeps the read end of a pipe that
    // becomes the helper's stdout. Throws FileError when no pipe can be made or when the helper
    // has not started within idleSeconds.
    HelperProcess(const QString& fileName, const QString& mode) : m_limits(g_limits)
    {
        int fds[2];
        // O_CLOEXEC keeps both ends out of any program this process runs; only the helper gets the
        // write end, through the modifier below.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw FileError(QStringLiteral("no pipe to the spreadsheet reader (%1)")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_read = fds[0];
        const int out = fds[1];
        // Copied so that the lambda, which runs in the child between fork and exec, needs nothing
        // from this object.
        const HelperLimits limits = m_limits;
        m_process.setProgram(sheetHelperProgram());
        // No shell: the file name is one argument, whatever it holds.
        m_process.setArguments({mode, fileName});
        m_process.setStandardInputFile(QProcess::nullDevice());
        // The helper's rows never reach QProcess: the modifier below puts the pipe on the helper's
        // stdout.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // dup2 leaves close-on-exec off on the copy it makes. When the pipe already is descriptor
        // 1, dup2 would change nothing and leave the flag set, so the flag is cleared directly
        // instead.
        m_process.setChildProcessModifier([out, limits] {
            // Between fork and exec: system calls only.
            if (out == STDOUT_FILENO)
                ::fcntl(out, F_SETFD, 0);
            else
                ::dup2(out, STDOUT_FILENO);
            // Address space is capped at memoryBytes. For CPU, the soft limit sends SIGXCPU at
            // cpuSeconds and the hard limit kills one second later, which failure() reports as
            // taking too long. No core files and no file writes are allowed. The helper is killed
            // when this process dies, and it cannot gain privileges by exec.
            rlimit r{};
            r.rlim_cur = r.rlim_max = rlim_t(limits.memoryBytes);
            ::setrlimit(RLIMIT_AS, &r);
            r.rlim_cur = rlim_t(limits.cpuSeconds);
            r.rlim_max = rlim_t(limits.cpuSeconds + 1);
            ::setrlimit(RLIMIT_CPU, &r);
            r.rlim_cur = r.rlim_max = 0;
            ::setrlimit(RLIMIT_CORE, &r);
            ::setrlimit(RLIMIT_FSIZE, &r);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
        });
        // Closing the parent's copy of the write end is what makes read return 0 once the helper
        // exits; with it open, the pipe would never end.
        m_process.start();
        ::close(out);
        // A throwing constructor runs no destructor, so the read end is closed here by hand.
        if (!m_process.waitForStarted(m_limits.idleSeconds * 1000)) {
            ::close(m_read);
            m_read = -1;
            throw FileError(QStringLiteral("the spreadsheet reader %1 cannot be started (%2)")
                                .arg(m_process.program(), m_process.errorString()));
        }
    }

    // The read end is closed first, so a helper blocked writing sees the pipe broken; one still
    // running is then killed and waited for up to five seconds.
    ~HelperProcess() override
    {
        if (m_read >= 0)
            ::close(m_read);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits up to idleSeconds for the pipe, then makes one read; it returns the bytes got, or 0
    // once the helper's output has ended. The deadline is set once per call, so retries after
    // EINTR do not extend it. On a timeout the helper is killed and a FileError thrown.
    qint64 read(char* data, qint64 max) override
    {
        const QDeadlineTimer deadline(std::chrono::seconds(m_limits.idleSeconds));
        for (;;) {
            pollfd p{m_read, POLLIN, 0};
            // remainingTime is in milliseconds; it is clamped at zero so that poll returns at once
            // after the deadline.
            const int ready = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                throw FileError(QStringLiteral("the spreadsheet reader cannot be followed (%1)")
                                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
            if (ready == 0) {
                m_process.kill();
                throw FileError(QStringLiteral("the spreadsheet reader gave no answer for %1 "
                                               "seconds")
                                    .arg(m_limits.idleSeconds));
            }
            // A hung-up pipe also makes poll report ready; read then returns 0, which is the
            // normal end.
            const ssize_t n = ::read(m_read, data, size_t(max));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n < 0)
                throw FileError(QStringLiteral("the spreadsheet reader's answer cannot be read "
                                               "(%1)")
                                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return qint64(n);
        }
    }

    // Empty when the helper ended normally with code 0; otherwise the reason to show. A helper
    // still running gets up to idleSeconds to end before it is killed.
    QString failure() override
    {
        // QProcess may have seen the end already, in an event loop the import ran meanwhile.
        if (m_process.state() != QProcess::NotRunning &&
            !m_process.waitForFinished(m_limits.idleSeconds * 1000)) {
            m_process.kill();
            return QStringLiteral("the spreadsheet reader did not end");
        }
        // For example, a helper stopped by the CPU soft limit arrives here with SIGXCPU as its
        // code.
        if (m_process.exitStatus() == QProcess::CrashExit) {
            // On Unix QProcess keeps the signal's number as the exit code of a crash.
            const int signal = m_process.exitCode();
            if (signal == SIGXCPU)
                return QStringLiteral("the spreadsheet reader took more than %1 seconds")
                    .arg(m_limits.cpuSeconds);
            return QStringLiteral("the spreadsheet reader stopped on it (signal %1); the file is "
                                  "probably damaged")
                .arg(signal);
        }
        if (m_process.exitCode() != 0)
            return QStringLiteral("the spreadsheet reader ended with code %1")
                .arg(m_process.exitCode());
        return {};
    }

private:
    HelperLimits m_limits;
    QProcess m_process;
    int m_read = -1;
};

} // namespace

QString sheetHelperProgram()
{
    // A path set by setSheetHelperProgram wins; otherwise the program is looked for beside the
    // application.
    if (!g_helperProgram.isEmpty())
        return g_helperProgram;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ty3sheetread");
}

void setSheetHelperProgram(const QString& path)
{
    g_helperProgram = path;
}

HelperLimits sheetHelperLimits()
{
    return g_limits;
}

void setSheetHelperLimits(const HelperLimits& limits)
{
    g_limits = limits;
}

FramedSheetReader::Source::~Source() = default;

// Opening the file and reading one byte here gives plain messages for unreadable or empty files
// before any helper is started. Errors from starting the helper are wrapped with the file's name.
// The reader's constructor then reads the header, so it can throw too.
std::unique_ptr<FramedSheetReader> FramedSheetReader::open(const QString& fileName,
                                                           const QString& mode,
                                                           const QString& formatName,
                                                           bool headerRow, qint64 headerLine)
{
    const QString shown = QFileInfo(fileName).fileName();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1 cannot be opened: %2").arg(shown, file.errorString()));
    if (file.read(1).isEmpty())
        throw FileError(QStringLiteral("%1 is empty.").arg(shown));
    file.close();
    std::unique_ptr<Source> source;
    try {
        source = std::make_unique<HelperProcess>(fileName, mode);
    } catch (const FileError& e) {
        throw FileError(QStringLiteral("%1 could not be read: %2.").arg(shown, e.message()));
    }
    return std::make_unique<FramedSheetReader>(fileName, headerRow, formatName, std::move(source),
                                               headerLine);
}

// Reads a stream already in memory through the same checks as one from the helper.
std::unique_ptr<FramedSheetReader>
FramedSheetReader::fromBytes(const QString& fileName, const QByteArray& stream, bool headerRow,
                             const QString& formatName, qint64 headerLine)
{
    return std::make_unique<FramedSheetReader>(fileName, headerRow, formatName,
                                               std::make_unique<BufferSource>(stream), headerLine);
}

// Reads the header in a fixed order: the magic, then the workbook frame (a count, then
// length-prefixed UTF-8 names), then an 8-byte sheet frame (sheet index, row count). A Failure
// frame in place of either ends the import with its reason.
FramedSheetReader::FramedSheetReader(const QString& fileName, bool headerRow,
                                     const QString& formatName, std::unique_ptr<Source> source,
                                     qint64 headerLine)
    : SheetReader(fileName, headerRow, headerLine), m_formatName(formatName),
      m_source(std::move(source))
{
    char magic[sizeof frames::kMagic];
    // When nothing at all came, the helper's own failure is the best message; when a few bytes
    // came, the stream was cut short.
    if (!readExact(magic, sizeof magic)) {
        if (m_offset > 0)
            endedEarly(QStringLiteral("it ends in its first bytes"));
        const QString why = m_source->failure();
        fail(!why.isEmpty() ? why : QStringLiteral("the spreadsheet reader sent nothing"));
    }
    if (std::memcmp(magic, frames::kMagic, sizeof magic) != 0)
        garbage(QStringLiteral("it does not begin as it should"));

    Frame frame;
    if (!nextFrame(frame))
        endedEarly(QStringLiteral("it ends before the workbook"));
    if (frame.type == frames::Failure)
        failed(frame);
    if (frame.type != frames::Workbook)
        garbage(QStringLiteral("a frame %1 where the workbook belongs").arg(typeName(frame.type)));
    const QByteArray& w = frame.payload;
    if (w.size() < 4)
        garbage(QStringLiteral("a workbook frame too short"));
    // For example, two sheets named "Sheet" and "Data2" take 4 + (4+5) + (4+5) = 22 bytes, and
    // `at` must end at exactly 22.
    const quint32 count = get32(w, 0);
    if (count == 0 || count > frames::kMaxSheets)
        garbage(QStringLiteral("a workbook of %1 sheets").arg(count));
    qsizetype at = 4;
    for (quint32 i = 0; i < count; ++i) {
        // The checks compare against w.size() - at, so adding to `at` can never run past the
        // payload before slicing.
        if (w.size() - at < 4)
            garbage(QStringLiteral("a workbook frame too short"));
        const quint32 length = get32(w, at);
        at += 4;
        // The length is checked before sliced, so the slice always lies inside the payload.
        if (length > frames::kMaxSheetNameBytes || w.size() - at < qsizetype(length))
            garbage(QStringLiteral("a sheet name too long"));
        QString name;
        if (!decodeUtf8(QByteArrayView(w).sliced(at, length), &name))
            garbage(QStringLiteral("a sheet name that is not UTF-8"));
        at += length;
        m_sheetNames << name;
    }
    if (at != w.size())
        garbage(QStringLiteral("bytes left over in the workbook frame"));

    if (!nextFrame(frame))
        endedEarly(QStringLiteral("it ends before the sheet"));
    if (frame.type == frames::Failure)
        failed(frame);
    // Only the first sheet, index 0, is accepted.
    if (frame.type != frames::Sheet || frame.payload.size() != 8)
        garbage(QStringLiteral("a frame %1 where the sheet belongs").arg(typeName(frame.type)));
    if (get32(frame.payload, 0) != 0)
        garbage(QStringLiteral("a sheet other than the first"));
    // The bound for row numbers in readRow and the divisor in progress.
    m_rowCount = get32(frame.payload, 4);

    start(QStringLiteral("The first worksheet of %1 holds no rows to import.")
              .arg(QFileInfo(fileName).fileName()));
}

FramedSheetReader::~FramedSheetReader() = default;

void FramedSheetReader::fail(const QString& why) const
{
    throw FileError(
        QStringLiteral("%1 could not be read: %2.").arg(QFileInfo(m_fileName).fileName(), why));
}

// m_offset is the number of bytes consumed so far, except that nextFrame moves it back to the
// frame's start for an oversized frame.
void FramedSheetReader::garbage(const QString& what) const
{
    fail(QStringLiteral("the spreadsheet reader's answer makes no sense (%1, at byte %2)")
             .arg(what)
             .arg(m_offset));
}

// Checks the helper's exit before blaming the stream.
void FramedSheetReader::endedEarly(const QString& what) const
{
    // A helper that stops early has usually crashed: say so rather than what is missing.
    const QString why = m_source->failure();
    if (!why.isEmpty())
        fail(why);
    garbage(what);
}

// The payload is one reason byte and a signed 32-bit detail. Each case throws, so none falls
// through. The C locale keeps the cell count's digits the same under any user locale.
void FramedSheetReader::failed(const Frame& frame) const
{
    if (frame.payload.size() != 5)
        garbage(QStringLiteral("a failure frame of the wrong size"));
    const auto detail = qint32(get32(frame.payload, 1));
    switch (quint8(frame.payload.at(0))) {
    case frames::CannotOpen:
        fail(QStringLiteral("it cannot be opened"));
    case frames::NotThisFormat:
        fail(QStringLiteral("it is not %1").arg(m_formatName));
    case frames::Protected:
        fail(QStringLiteral("it is protected with a password; save a copy without one and "
                            "import that"));
    case frames::Damaged:
        fail(QStringLiteral("it is damaged (error %1)").arg(detail));
    case frames::NoSheet:
        fail(QStringLiteral("it has no worksheet"));
    case frames::OutOfMemory:
        fail(QStringLiteral("it needs more memory than an import may take (%1 MiB)")
                 .arg(g_limits.memoryBytes / (1024 * 1024)));
    case frames::NotASheet:
        fail(QStringLiteral("it is a document of another kind, not a spreadsheet"));
    case frames::Unreadable:
        fail(QStringLiteral("the spreadsheet reader cannot take it apart; save it as .xlsx and "
                            "import that"));
    case frames::TooManyCells:
        fail(QStringLiteral("its first worksheet holds more than %1 cells, the most an import "
                            "reads")
                 .arg(QLocale::c().toString(detail)));
    case frames::TooMuchText:
        fail(QStringLiteral("the texts of its first worksheet take more than %1 MiB, the most an "
                            "import reads")
                 .arg(detail));
    default:
        garbage(QStringLiteral("an unknown failure"));
    }
}

// Copies exactly n bytes out of a buffer refilled kChunk at a time; it is empty when m_pos equals
// its size. Returns false when the source ends first, possibly after copying part; m_offset counts
// that part, which the constructor uses to tell "nothing" from "cut off". Source errors go out
// through fail.
bool FramedSheetReader::readExact(char* to, qint64 n)
{
    while (n > 0) {
        if (m_pos == m_buffer.size()) {
            m_buffer.resize(kChunk);
            m_pos = 0;
            qint64 got = 0;
            try {
                got = m_source->read(m_buffer.data(), kChunk);
            } catch (const FileError& e) {
                m_buffer.clear();
                fail(e.message());
            }
            // A negative count is treated like 0, that is, as the end.
            m_buffer.resize(qsizetype(std::max<qint64>(0, got)));
            if (got <= 0)
                return false;
        }
        const qint64 take = std::min<qint64>(n, m_buffer.size() - m_pos);
        std::memcpy(to, m_buffer.constData() + m_pos, size_t(take));
        m_pos += qsizetype(take);
        m_offset += take;
        to += take;
        n -= take;
    }
    return true;
}

// A frame is one type byte, a 4-byte little-endian length and the payload, e.g. 'R', 08 00 00 00
// and then 8 bytes. Returns false only when the stream ends exactly between frames; an end inside
// a frame throws.
bool FramedSheetReader::nextFrame(Frame& frame)
{
    char head[5];
    const qint64 before = m_offset;
    if (!readExact(head, 1))
        return false;
    if (!readExact(head + 1, 4))
        endedEarly(QStringLiteral("it is cut off in a frame"));
    const quint32 length = get32(QByteArray::fromRawData(head, 5), 1);
    if (length > frames::kMaxPayload) {
        m_offset = before;
        garbage(QStringLiteral("a frame of %1 bytes").arg(length));
    }
    frame.type = head[0];
    frame.payload.clear();
    // Grown as the bytes come, not set aside as the length claims.
    for (qint64 left = length; left > 0;) {
        const qsizetype at = frame.payload.size();
        const qint64 step = std::min<qint64>(left, kChunk);
        frame.payload.resize(at + qsizetype(step));
        if (!readExact(frame.payload.data() + at, step))
            endedEarly(QStringLiteral("it is cut off in a frame"));
        left -= step;
    }
    return true;
}

// After the End frame nothing more may follow, and the helper must also have ended cleanly.
void FramedSheetReader::expectEnd()
{
    char extra;
    if (readExact(&extra, 1))
        garbage(QStringLiteral("bytes after its end"));
    const QString why = m_source->failure();
    if (!why.isEmpty())
        fail(why);
}

// p is a cell payload: a 4-byte column, a type byte at 4 and the value from 5 on; the caller has
// checked there are at least five bytes. Returns the cell's text. A cell that fails its row sets
// *rowError, and an unreadable one sets *unreadable; both return empty. Malformed values throw.
QString FramedSheetReader::cellText(const QByteArray& p, QString* rowError,
                                    QString* unreadable) const
{
    const QByteArrayView value = QByteArrayView(p).sliced(5);
    switch (quint8(p.at(4))) {
    case frames::UnreadableCell:
        if (value.isEmpty() || value.size() > qsizetype(frames::kMaxReasonBytes))
            garbage(QStringLiteral("an unreadable cell's reason of the wrong size"));
        // Printable ASCII only, so fromLatin1 keeps every character as sent.
        for (char c : value) {
            if (c < 0x20 || c > 0x7E)
                garbage(QStringLiteral("an unreadable cell's reason that is not plain text"));
        }
        *unreadable = QString::fromLatin1(value);
        return {};
    case frames::Text: {
        QString text;
        if (!decodeUtf8(value, &text))
            garbage(QStringLiteral("a text that is not UTF-8"));
        if (text.size() > kMaxCellChars) {
            *rowError = QStringLiteral("A cell is longer than %1 characters").arg(kMaxCellChars);
            return {};
        }
        return text;
    }
    case frames::TooLong:
        if (!value.isEmpty())
            garbage(QStringLiteral("a cell of the wrong size"));
        *rowError = QStringLiteral("A cell is longer than %1 characters").arg(kMaxCellChars);
        return {};
    case frames::Number: {
        if (value.size() != 8)
            garbage(QStringLiteral("a number of the wrong size"));
        // The eight bytes are a little-endian IEEE double: 00 00 00 00 00 00 F0 3F is 1.0.
        // Infinities and NaN are rejected.
        quint64 bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | quint8(value.at(i));
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        if (!std::isfinite(number))
            garbage(QStringLiteral("a number that is none"));
        return numberText(number);
    }
    case frames::Boolean:
        if (value.size() != 1 || quint8(value.at(0)) > 1)
            garbage(QStringLiteral("a yes/no cell that is neither"));
        return value.at(0) ? QStringLiteral("True") : QStringLiteral("False");
    // The form is told by its length: 10 for a date (taken at midnight), 19 for a date and time, 8
    // for a time alone. Anything else, or a value that does not parse, throws.
    case frames::Date: {
        const QString text = QString::fromLatin1(value);
        if (value.size() == 10) {
            const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (date.isValid())
                return dateTimeText(QDateTime(date, QTime(0, 0)));
        } else if (value.size() == 19) {
            const QDateTime when =
                QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (when.isValid())
                return dateTimeText(when);
        } else if (value.size() == 8) {
            const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
            if (time.isValid())
                return time.toString(QStringLiteral("HH:mm:ss"));
        }
        garbage(QStringLiteral("a date that is none"));
    }
    case frames::ErrorValue:
        // Up to 32 printable ASCII bytes, shown as sent.
        if (value.isEmpty() || value.size() > 32)
            garbage(QStringLiteral("an error value of the wrong size"));
        for (char c : value) {
            if (c < 0x20 || c > 0x7E)
                garbage(QStringLiteral("an error value that is not plain text"));
        }
        return QString::fromLatin1(value);
    default:
        garbage(QStringLiteral("a cell of unknown type %1").arg(quint8(p.at(4))));
    }
}

// Returns false from the End frame on, and otherwise fills `row`. Each row number must be above
// the last one read and below m_rowCount, and columns must rise within a row. Gaps are filled with
// empty cells, so cells at columns 0 and 3 give "a", "", "", "d". row.line counts from 1.
bool FramedSheetReader::readRow(ReadRow& row)
{
    if (m_done)
        return false;
    Frame frame;
    if (!nextFrame(frame))
        endedEarly(QStringLiteral("it ends early"));
    if (frame.type == frames::Failure)
        failed(frame);
    if (frame.type == frames::End) {
        if (!frame.payload.isEmpty())
            garbage(QStringLiteral("an end frame that is not empty"));
        expectEnd();
        m_done = true;
        return false;
    }
    if (frame.type != frames::Row || frame.payload.size() != 8)
        garbage(QStringLiteral("a frame %1 where a row belongs").arg(typeName(frame.type)));
    const quint32 number = get32(frame.payload, 0);
    const quint32 cells = get32(frame.payload, 4);
    // Row numbers that repeat, go back or pass the announced count make the whole stream garbage.
    if (qint64(number) <= m_lastRow || number >= m_rowCount)
        garbage(QStringLiteral("row %1 out of order").arg(qint64(number) + 1));
    if (cells == 0 || cells > frames::kMaxCellsPerRow)
        garbage(QStringLiteral("a row of %1 cells").arg(cells));
    m_lastRow = number;

    // Reset so that nothing from the previous row survives.
    row = ReadRow();
    row.line = qint64(number) + 1;
    QString error;
    qsizetype rowChars = 0;
    qint64 lastColumn = -1;
    for (quint32 i = 0; i < cells; ++i) {
        if (!nextFrame(frame))
            endedEarly(QStringLiteral("it ends in a row"));
        if (frame.type != frames::Cell || frame.payload.size() < 5)
            garbage(QStringLiteral("a frame %1 where a cell belongs").arg(typeName(frame.type)));
        const quint32 column = get32(frame.payload, 0);
        if (qint64(column) <= lastColumn)
            garbage(QStringLiteral("cells out of order"));
        lastColumn = column;
        QString cellError;
        QString unreadable;
        const QString text = cellText(frame.payload, &cellError, &unreadable);
        // After a row has failed, its remaining cell frames are still read and checked so that the
        // stream stays in step.
        if (!error.isEmpty())
            continue; // the row has failed; its other cells are only checked
        if (!cellError.isEmpty()) {
            error = cellError;
        } else if (column >= quint32(kMaxColumns)) {
            error = QStringLiteral("A cell is past the last column");
        } else {
            while (row.cells.size() < qsizetype(column))
                row.cells << QString();
            rowChars += text.size();
            // Only the text of kept cells counts, not the empty cells filling gaps.
            if (rowChars > kMaxRowChars) {
                error = rowTooLong();
                continue;
            }
            row.cells << text;
            if (!unreadable.isEmpty())
                row.unreadable << ReadRow::Unreadable{int(column), unreadable};
            // A date cell of a time alone ("HH:MM:SS"): a time of day without a date.
            if (quint8(frame.payload.at(4)) == frames::Date && frame.payload.size() == 5 + 8)
                row.timed << ReadRow::Timed{int(column), false};
        }
    }
    // A failed row keeps only its line and its error.
    if (!error.isEmpty()) {
        row.cells.clear();
        row.unreadable.clear();
        row.timed.clear();
        row.error = error;
    }
    return true;
}

// The share of rows passed, by row number: with row 49 last read of 200, (49+1)/200 gives 0.25. It
// is 1 when done or when the sheet announced no rows.
double FramedSheetReader::progress() const
{
    if (m_done || m_rowCount == 0)
        return 1.0;
    return std::min(1.0, double(m_lastRow + 1) / double(m_rowCount));
}

} // namespace ty3::fileio
