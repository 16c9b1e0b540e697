#pragma once

// Places to write to that fail as a user's disk can: a disk that is full, a folder that cannot
// be written to, a writer killed midway.

#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

namespace ty3test {

/// A new empty folder below the test's temporary folder, its name starting with `prefix`.
inline QString newFolder(const QString& prefix)
{
    static int n = 0;
    const QString path =
        tempRoot() + QLatin1Char('/') + prefix + QLatin1Char('-') + QString::number(++n);
    QDir().mkpath(path);
    return path;
}

/// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

/// The names of a folder's files, hidden ones included, sorted.
inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

/// A child process that runs `work`, which calls `ready()` once it is where it is to be killed
/// (in the middle of its writing) and then goes on; the parent kills it there outright, as a user
/// ending the program would. Returns once the child is gone; the test function has failed when
/// the child ended before it was ready or was not killed.
void killWhileWriting(const std::function<void(const std::function<void()>& ready)>& work);

/// A disk of its own of a few kilobytes: a tmpfs of that size mounted below the process's
/// temporary folder, in a mount namespace of the calling thread alone, so that nothing outside
/// the test sees it and it goes when the process does. Mounting needs the right to (root);
/// without it ok() is false and why() says why.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_mounted; }
    const QString& why() const { return m_why; }
    /// The folder at the top of the disk.
    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    /// Bytes a file can still take.
    qint64 freeBytes() const;
    /// Takes all the room that is left but `leave` bytes, with a file of its own ("filler").
    void fill(qint64 leave = 0);
    /// The names of the files on the disk, hidden ones included, sorted.
    QStringList files() const;

private:
    QString m_path;
    QString m_why;
    bool m_mounted = false;
};

/// While alive, a folder or a file cannot be written to by this thread: its permission bits
/// say so, and a process running as root sets aside its power to pass over them (in this thread).
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString& path);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    /// Whether a file really cannot be made in the folder, or the file written to.
    bool holds() const;

private:
    QString m_path;
    bool m_folder = false;
    unsigned m_mode = 0;
    bool m_dropped = false;
    unsigned m_saved[6] = {}; // the thread's capability sets, as they were
};

} // namespace ty3test

/// Fails when the small disk could not be made (the tests run as root under scripts/test.sh);
/// skips only when small disks were left out on purpose (scripts/test.sh --skip small-disk).
#define TY3_REQUIRE_SMALL_DISK(disk)                                                               \
    TY3_REQUIRE("small-disk", (disk).ok(),                                                         \
                QStringLiteral("No small disk could be mounted (it needs root): ") + (disk).why())
