/*
 * Builds places to write that fail for tests. SmallDisk mounts a size-limited tmpfs inside a mount
 * namespace private to the process. ReadOnlyPath removes write bits for as long as it lives, and
 * under root it also drops the thread's capabilities that bypass those bits. killWhileWriting
 * forks a child that signals over a pipe once it is ready, then kills it with SIGKILL. SmallDisk
 * and ReadOnlyPath undo their changes in their destructors, so each must outlive the checks made
 * against it.
 */
#include "support/FileSystems.h"

#include "support/TestMain.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ty3test {

namespace {

QString systemError()
{
    // strerror reads errno, so this must run straight after the failing call, before anything else
    // can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Once per process: the main thread gets a mount namespace of its own whose mounts reach no one
// else, and vanish with the process even when a test dies.
bool privateMounts(QString& why)
{
    static QString failure;
    // The lambda runs only on the first call; later calls get the same result, and the reason the
    // first call failed.
    static const bool done = [] {
        if (::unshare(CLONE_NEWNS) != 0) {
            failure = QStringLiteral("unshare: ") + systemError();
            return false;
        }
        // Making every mount under / private keeps the tmpfs mounts from propagating back to the
        // namespace the process came from.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure = QStringLiteral("private mounts: ") + systemError();
            return false;
        }
        return true;
    }();
    why = failure;
    return done;
}

} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
    static int n = 0;
    // A per-process counter keeps paths distinct: the first disk is smalldisk-1, the second
    // smalldisk-2. The folder is made even when mounting later fails.
    m_path = tempRoot() + QStringLiteral("/smalldisk-%1").arg(++n);
    QDir().mkpath(m_path);
    if (!privateMounts(m_why))
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("ty3test", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_why = QStringLiteral("mount: ") + systemError();
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts even while files on the disk are still open; rmdir then removes the
    // folder only when it is empty.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    QDir().rmdir(m_path);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(m_path).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

void SmallDisk::fill(qint64 leave)
{
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'x');
    // Each write is capped at the gap still to fill: with 1000 bytes free and leave 200, it writes
    // 800. The loop ends when free space falls to leave, when a write fails as on a full disk, or
    // when statvfs fails and gives -1.
    while (freeBytes() > leave) {
        const qint64 room = freeBytes() - leave;
        if (filler.write(block.constData(), std::min<qint64>(room, block.size())) <= 0)
            break;
    }
}

QStringList SmallDisk::files() const
{
    return QDir(m_path).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// --- ReadOnlyPath -----------------------------------------------------------------------------

ReadOnlyPath::ReadOnlyPath(const QString& path) : m_path(path)
{
    struct stat st {};
    const QByteArray encoded = QFile::encodeName(path);
    // When stat fails nothing is changed and m_mode stays 0, so the destructor restores nothing.
    if (::stat(encoded.constData(), &st) != 0)
        return;
    m_folder = S_ISDIR(st.st_mode);
    m_mode = st.st_mode & 07777;
    ::chmod(encoded.constData(), m_folder ? 0555 : 0444);
    // Only root needs its capabilities dropped; any other user is held back by the bits alone.
    if (::geteuid() != 0)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    if (syscall(SYS_capget, &header, saved) != 0)
        return;
    static_assert(sizeof saved == sizeof m_saved);
    std::memcpy(m_saved, saved, sizeof saved);
    // Version 3 splits the sets across two structs of 32 capabilities each; all three dropped ones
    // are below 32, so only reduced[0] changes.
    __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
    reduced[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    // capset affects only the calling thread; m_dropped is set only on success, so the destructor
    // puts back only what was taken.
    m_dropped = syscall(SYS_capset, &header, reduced) == 0;
}

ReadOnlyPath::~ReadOnlyPath()
{
    // Capabilities come back before chmod, so root has CAP_FOWNER again for it. Folders get 0700
    // and files their saved mode.
    if (m_dropped) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct saved[2]{};
        std::memcpy(saved, m_saved, sizeof saved);
        syscall(SYS_capset, &header, saved);
    }
    if (m_mode != 0)
        ::chmod(QFile::encodeName(m_path).constData(), m_folder ? 0700 : m_mode);
}

bool ReadOnlyPath::holds() const
{
    if (!m_folder) {
        QFile file(m_path);
        return !file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    QFile probe(m_path + QStringLiteral("/probe"));
    // The folder holds when no probe file can be created; a probe that was created is removed
    // again.
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.close();
    probe.remove();
    return false;
}

void killWhileWriting(const std::function<void(const std::function<void()>& ready)>& work)
{
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    // Flushing stdio before fork keeps buffered output from being written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        try {
            work([&] {
                const char one = 'x';
                (void)!::write(pipeFds[1], &one, 1);
            });
        } catch (...) {
        }
        ::_exit(3); // only reached when the work ended before it was killed
    }
    ::close(pipeFds[1]);
    char got = 0;
    // The parent has closed its write end, so read returns 0 when the child exits without calling
    // ready, and the QCOMPARE below then fails.
    const ssize_t n = ::read(pipeFds[0], &got, 1);
    ::close(pipeFds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(n, ssize_t(1));
    // A child that ended on its own, through _exit(3) or otherwise, was not signaled and fails
    // this check.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

} // namespace ty3test
