/*
 * Writes a file through a temporary file in the target's folder and then renames it over the
 * target. The constructor follows a symbolic link, checks the target, clears what dead writers
 * left behind, then opens an unnamed O_TMPFILE file or, failing that, a randomly named one, which
 * it locks with flock. Writes are gathered in a 64 KiB buffer. commit or commitNew flushes and
 * fsyncs the file, applies the old permissions, names the file if it has no name yet, closes it,
 * renames it and fsyncs the folder. The first failure is kept in m_error and thrown again by later
 * calls, and a destructor that runs before finish removes the temporary file and its companions.
 */
#include "platform/core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ty3 {

namespace {

// Smaller writes are gathered in m_buffer; once the buffer would reach this size it is flushed
// (see write).
constexpr qsizetype kBufferBytes = 64 * 1024;
// Room for the marker, the random part and the names an engine makes beside the file.
constexpr qsizetype kNameBytes = 200;
const char kMarker[] = ".ty3tmp";

// "." + the target's name + the marker + six letters or digits; files named after it follow it
// with "-" and a word of their own ("-journal").
const QRegularExpression& temporaryPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\..*\\.ty3tmp[A-Za-z0-9]{6}$"));
    return pattern;
}

const QRegularExpression& companionPattern()
{
    // Capture group 1 is the temporary name the companion belongs to; removeLeftovers compares it
    // with the names of live writers.
    static const QRegularExpression pattern(QStringLiteral("^(\\..*\\.ty3tmp[A-Za-z0-9]{6})-.+$"));
    return pattern;
}

QByteArray randomName(const QByteArray& targetName)
{
    // Cut at a character's start so that the name stays valid UTF-8.
    qsizetype keep = std::min(targetName.size(), kNameBytes);
    // With kNameBytes at 200, if byte 200 of a 250-byte name is a continuation byte (10xxxxxx),
    // keep steps back to that character's lead byte, which drops the whole character. Names are
    // then at most 1 + 200 + 7 + 6 bytes long.
    while (keep > 0 && keep < targetName.size() && (uchar(targetName.at(keep)) & 0xC0) == 0x80)
        --keep;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = '.' + targetName.left(keep) + kMarker;
    for (int i = 0; i < 6; ++i)
        name.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

QByteArray procPath(int fd)
{
    // The path through which an open descriptor's file can be reached. It lets linkat name an
    // unnamed file and gives libraryPath a path to hand out.
    return "/proc/self/fd/" + QByteArray::number(fd);
}

bool writeAll(int fd, const char* data, qsizetype size, int& error)
{
    // write may store fewer bytes than asked, so the loop goes on from where it stopped. EINTR is
    // retried, and a zero return is reported as ENOSPC so that the loop cannot spin forever.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Removes the files named after a temporary one (an engine's journal beside it).
void removeCompanions(const QString& folder, const QString& temporary)
{
    // For example, ".a.pdf.ty3tmpAb12Cd" matches the companion ".a.pdf.ty3tmpAb12Cd-journal".
    const QString prefix = temporary + QLatin1Char('-');
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name.startsWith(prefix))
            QFile::remove(dir.filePath(name));
    }
}

/// The file as a device: what QPdfWriter and the like write to.
class Device final : public QIODevice {
public:
    // Opens itself at once, so device() hands out a device that is ready for writing.
    explicit Device(AtomicFile& file) : m_file(file) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        try {
            // Reports the whole size as written once AtomicFile::write accepts it. A FileError
            // becomes -1, as QIODevice expects; a failure raised through fail stays in m_error, so
            // the next check or commit throws it.
            m_file.write(data, qsizetype(size));
            return size;
        } catch (const FileError&) {
            return -1;
        }
    }

private:
    AtomicFile& m_file;
};

} // namespace

AtomicFile::AtomicFile(const QString& target)
{
    QFileInfo info(target);
    // Through a symbolic link to its file, as an editor writes: the link stays a link.
    if (info.isSymLink() && !info.symLinkTarget().isEmpty())
        info = QFileInfo(info.symLinkTarget());
    m_target = info.absoluteFilePath();
    m_folder = info.absolutePath();
    m_targetName = QFile::encodeName(info.fileName());
    try {
        const QByteArray path = QFile::encodeName(m_target);
        struct stat st {};
        // When stat fails the target counts as new: m_targetExisted stays false and no mode is
        // kept.
        if (::stat(path.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                fail(EISDIR);
            m_targetExisted = true;
            // A file its owner made read-only is not replaced behind their back.
            if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
                fail(errno);
            // The permission bits, including setuid, setgid and sticky. finish applies them with
            // fchmod, so the new file keeps them rather than 0666 less the umask.
            m_mode = unsigned(st.st_mode & 07777);
        }
        // Clears files left by dead writers before this object adds its own.
        removeLeftovers(m_folder);
        // Every later open, link and rename uses names relative to this descriptor.
        m_dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_dir < 0)
            fail(errno);
        // Without a name where the system allows it (and can give it one at the end): a program
        // killed meanwhile leaves nothing behind.
        if (::access("/proc/self/fd", X_OK) == 0) {
            m_fd = ::openat(m_dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
                errno != ENOENT)
                fail(errno);
        }
        // Draws new random names while a name is taken (EEXIST): 101 attempts at most. Any other
        // error fails at once.
        for (int attempt = 0; m_fd < 0; ++attempt) {
            const QByteArray name = randomName(m_targetName);
            m_fd = ::openat(m_dir, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                m_temporary = name;
            else if (errno != EEXIST || attempt >= 100)
                fail(errno);
        }
        // Held while the file lives: the mark that its writer is still there.
        ::flock(m_fd, LOCK_EX | LOCK_NB);
    } catch (...) {
        discard();
        throw;
    }
}

AtomicFile::~AtomicFile()
{
    // m_done is set by discard and by finish; only a file that was never finished is discarded
    // here.
    if (!m_done)
        discard();
    if (m_dir >= 0)
        ::close(m_dir);
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlinkat(m_dir, m_temporary.constData(), 0);
        removeCompanions(m_folder, QFile::decodeName(m_temporary));
        m_temporary.clear();
    }
    m_done = true;
}

// Keeps the failure for check and for later calls, then throws a copy of it.
void AtomicFile::fail(int error)
{
    m_error = failure(error);
    throw *m_error;
}

FileError AtomicFile::failure(const QString& cause) const
{
    QString text = QStringLiteral("\"%1\" cannot be written: %2.")
                       .arg(QDir::toNativeSeparators(m_target), cause);
    // The target is touched only by the final rename, so a failure up to that point leaves it
    // unchanged.
    if (m_targetExisted)
        text += QStringLiteral(" The file that was there before has been left as it was.");
    return FileError(text);
}

void AtomicFile::check() const
{
    if (m_error)
        throw *m_error;
}

void AtomicFile::write(const char* data, qsizetype size)
{
    check();
    // After finish or discard the descriptor is closed and writing is refused.
    if (m_fd < 0)
        throw FileError(QStringLiteral("\"%1\" is no longer open for writing.")
                            .arg(QDir::toNativeSeparators(m_target)));
    // With 60000 bytes buffered, a write of 10000 reaches 70000, which is at least 65536. The
    // 60000 are flushed and the 10000 are buffered. A write of 100000 flushes the buffer and goes
    // straight to the file.
    if (m_buffer.size() + size < kBufferBytes) {
        m_buffer.append(data, size);
        return;
    }
    flushBuffer();
    if (size >= kBufferBytes) {
        int error = 0;
        if (!writeAll(m_fd, data, size, error))
            fail(error);
        return;
    }
    m_buffer.append(data, size);
}

void AtomicFile::flushBuffer()
{
    if (m_buffer.isEmpty())
        return;
    int error = 0;
    const bool written = writeAll(m_fd, m_buffer.constData(), m_buffer.size(), error);
    // The buffer is emptied even on failure, so those bytes are not tried again; the kept error
    // reports the failure.
    m_buffer.resize(0);
    if (!written)
        fail(error);
}

QIODevice* AtomicFile::device()
{
    // Created on first use and owned by m_device, so repeated calls return the same device.
    if (!m_device)
        m_device = std::make_unique<Device>(*this);
    return m_device.get();
}

QString AtomicFile::libraryPath()
{
    check();
    flushBuffer();
    // The buffer is flushed first, so the library sees every byte written so far. An unnamed file
    // is reached through its /proc path.
    if (m_temporary.isEmpty())
        return QFile::decodeName(procPath(m_fd));
    return QDir(m_folder).filePath(QFile::decodeName(m_temporary));
}

QString AtomicFile::temporaryName()
{
    check();
    flushBuffer();
    // A library that puts files of its own beside the one it writes needs a real name in the
    // folder, so an unnamed file is given one here.
    materialize();
    return QDir(m_folder).filePath(QFile::decodeName(m_temporary));
}

void AtomicFile::materialize()
{
    if (!m_temporary.isEmpty())
        return;
    for (int attempt = 0;; ++attempt) {
        const QByteArray name = randomName(m_targetName);
        // AT_SYMLINK_FOLLOW makes linkat link the file behind the /proc entry, giving the unnamed
        // file a name in the folder. EEXIST is retried as in the constructor.
        if (::linkat(AT_FDCWD, procPath(m_fd).constData(), m_dir, name.constData(),
                     AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = name;
            return;
        }
        if (errno != EEXIST || attempt >= 100)
            fail(errno);
    }
}

void AtomicFile::commit()
{
    finish(true);
}

void AtomicFile::commitNew()
{
    finish(false);
}

void AtomicFile::finish(bool replace)
{
    check();
    // A file can be finished only once.
    if (m_fd < 0 || m_done)
        throw FileError(QStringLiteral("\"%1\" is no longer open for writing.")
                            .arg(QDir::toNativeSeparators(m_target)));
    flushBuffer();
    // The data reaches the disk before the rename, so the target's name never points at data that
    // was not synced.
    if (::fsync(m_fd) != 0)
        fail(errno);
    // m_mode is set only when the target existed; a new target keeps the mode from creation.
    if (m_mode)
        ::fchmod(m_fd, mode_t(*m_mode));
    // A rename needs a name, so an unnamed file is linked into the folder here.
    materialize();
    const int closed = ::close(m_fd);
    // errno is read right after close, before any other call can change it.
    const int closeError = errno;
    m_fd = -1;
    // Linux releases the descriptor even when close is interrupted; the data is synced.
    if (closed != 0 && closeError != EINTR)
        fail(closeError);
    // renameat replaces the target in one step. For commitNew, renameat2 with RENAME_NOREPLACE
    // fails with EEXIST when the name is taken; EINVAL or ENOSYS means that rename is not
    // available, so a link followed by an unlink is used instead.
    if (replace) {
        if (::renameat(m_dir, m_temporary.constData(), m_dir, m_targetName.constData()) != 0)
            fail(errno);
    } else if (::syscall(SYS_renameat2, m_dir, m_temporary.constData(), m_dir,
                         m_targetName.constData(), 1u /* RENAME_NOREPLACE */) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            fail(errno);
        // A file system without that rename: a new link fails all the same when the name is
        // taken.
        if (::linkat(m_dir, m_temporary.constData(), m_dir, m_targetName.constData(), 0) != 0)
            fail(errno);
        ::unlinkat(m_dir, m_temporary.constData(), 0);
    }
    const QString temporary = QFile::decodeName(m_temporary);
    // After the rename the temporary name is gone, so the name is cleared and m_done is set; the
    // destructor then removes nothing.
    m_temporary.clear();
    m_done = true;
    removeCompanions(m_folder, temporary);
    // The rename itself to the disk; a folder that cannot be synced does not undo it.
    ::fsync(m_dir);
}

// Known errno values get short wording that fits the message built by failure: "\"a.pdf\" cannot
// be written: the disk is full."
QString AtomicFile::describeError(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case EROFS:
        return QStringLiteral("the disk can only be read");
    case EFBIG:
        return QStringLiteral("the file is larger than the disk allows");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the folder does not exist");
    case EISDIR:
        return QStringLiteral("it is a folder");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    case EIO:
        return QStringLiteral("the disk could not be written (input/output error)");
    case EEXIST:
        return QStringLiteral("a file of that name exists already");
    default: {
        // Any other number uses strerror with its first letter lowered to fit inside the sentence.
        QString text = QString::fromLocal8Bit(std::strerror(error));
        if (!text.isEmpty())
            text[0] = text.at(0).toLower();
        return text;
    }
    }
}

bool AtomicFile::isTemporaryName(const QString& fileName)
{
    return temporaryPattern().match(fileName).hasMatch() ||
           companionPattern().match(fileName).hasMatch();
}

// The first pass deletes temporary files whose lock can be taken, because their writer is gone,
// and keeps the names of locked ones as live. The second pass deletes companions unless their
// temporary file is live, including companions of files removed earlier.
void AtomicFile::removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList live;
    for (const QString& name : names) {
        if (!temporaryPattern().match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // O_NOFOLLOW keeps a symbolic link that matches the pattern from being followed, and
        // O_NONBLOCK keeps a FIFO from blocking the open. Files that cannot be opened are left
        // alone.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Its writer holds the lock for as long as it is there.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        else
            live << name;
        ::close(fd);
    }
    for (const QString& name : names) {
        const QRegularExpressionMatch m = companionPattern().match(name);
        if (m.hasMatch() && !live.contains(m.captured(1)))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace ty3
