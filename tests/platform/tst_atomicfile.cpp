// The one way files are written: the target is either the file that was there or the whole new
// one; a full disk, a folder or file that cannot be written and a stop leave the old file and a
// message naming the cause; a writer killed while it writes leaves nothing behind, or, where it
// had to name its temporary file, something the next writer in that folder removes.

#include "platform/core/AtomicFile.h"
#include "support/FileSystems.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ty3::AtomicFile;

namespace {

using ty3test::filesIn;
using ty3test::killWhileWriting;
using ty3test::newFolder;
using ty3test::readFile;
using ty3test::writeFile;

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

unsigned modeOf(const QString& name)
{
    struct stat st {};
    ::stat(QFile::encodeName(name).constData(), &st);
    return st.st_mode & 07777;
}

/// Whether the folder's file system makes files without a name (then a killed writer leaves
/// nothing at all): asked of the system directly.
bool unnamedFiles(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

/// Writes for ever, a little at a time, once a megabyte is written.
void keepWriting(AtomicFile& file, const std::function<void()>& ready)
{
    const QByteArray block(64 * 1024, 'n');
    for (int i = 0; i < 16; ++i)
        file.write(block);
    ready();
    for (;;) {
        file.write(block);
        ::usleep(2000);
    }
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    // Committed, the new bytes take the place of the old file (which keeps its permissions);
    // not committed, the old file stays; nothing else is left in the folder either way.
    void replacesWholeOrNotAtAll()
    {
        const QString folder = newFolder(QStringLiteral("atomic"));
        const QString target = folder + S("/report.pdf");
        writeFile(target, "old contents");
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup);
        {
            AtomicFile file(target);
            file.write(QByteArray(100000, 'a'));
            file.write("end");
            QCOMPARE(readFile(target), QByteArray("old contents"));
        }
        QCOMPARE(readFile(target), QByteArray("old contents"));
        QCOMPARE(filesIn(folder), QStringList{S("report.pdf")});

        {
            AtomicFile file(target);
            file.write(QByteArray(100000, 'a'));
            file.write("end");
            file.commit();
        }
        QCOMPARE(readFile(target), QByteArray(100000, 'a') + "end");
        QCOMPARE(modeOf(target), 0640u);
        QCOMPARE(filesIn(folder), QStringList{S("report.pdf")});

        // A new file gets what a new file gets.
        const QString fresh = folder + S("/fresh.txt");
        const mode_t mask = ::umask(022);
        {
            AtomicFile file(fresh);
            file.device()->write("through the device");
            file.commit();
        }
        ::umask(mask);
        QCOMPARE(readFile(fresh), QByteArray("through the device"));
        QCOMPARE(modeOf(fresh), 0644u);
    }

    // A library that opens the file by a path, and one that keeps files of its own beside it.
    void librariesWriteByName()
    {
        const QString folder = newFolder(QStringLiteral("atomic"));
        const QString target = folder + S("/book.xlsx");
        writeFile(target, "old");
        {
            AtomicFile file(target);
            FILE* f = std::fopen(QFile::encodeName(file.libraryPath()).constData(), "wb");
            QVERIFY(f);
            std::fputs("written by the library", f);
            QCOMPARE(std::fclose(f), 0);
            QCOMPARE(readFile(target), QByteArray("old"));
            file.commit();
        }
        QCOMPARE(readFile(target), QByteArray("written by the library"));

        const QString database = folder + S("/TY3.mdb");
        QString temporary;
        {
            AtomicFile file(database);
            temporary = file.temporaryName();
            QCOMPARE(QFileInfo(temporary).absolutePath(), QFileInfo(folder).absoluteFilePath());
            QVERIFY(AtomicFile::isTemporaryName(QFileInfo(temporary).fileName()));
            writeFile(temporary, "engine data");
            writeFile(temporary + S("-journal"), "engine journal");
            QVERIFY(!QFileInfo::exists(database));
        }
        // Not committed: the file and what was named after it are gone.
        QCOMPARE(filesIn(folder), QStringList{S("book.xlsx")});
        {
            AtomicFile file(database);
            writeFile(file.temporaryName(), "engine data");
            file.commitNew();
        }
        QCOMPARE(readFile(database), QByteArray("engine data"));

        // A name that was taken meanwhile is not written over by commitNew().
        const QString taken = folder + S("/Backup7.mdb");
        {
            AtomicFile file(taken);
            file.write("the copy");
            writeFile(taken, "someone else's");
            QVERIFY_THROWS_EXCEPTION(ty3::FileError, file.commitNew());
        }
        QCOMPARE(readFile(taken), QByteArray("someone else's"));
        QCOMPARE(filesIn(folder), (QStringList{S("Backup7.mdb"), S("TY3.mdb"), S("book.xlsx")}));
    }

    // A full disk, at any size of the file: the old file as it was, no file where there was
    // none, nothing else left, and the message says the disk is full.
    void fullDiskLeavesTheOldFile_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("device");
        QTest::newRow("small writes") << 300 * 1024 << false;
        QTest::newRow("one large write") << 2 * 1024 * 1024 << false;
        QTest::newRow("through the device") << 300 * 1024 << true;
    }
    void fullDiskLeavesTheOldFile()
    {
        QFETCH(int, bytes);
        QFETCH(bool, device);
        ty3test::SmallDisk disk(256 * 1024);
        TY3_REQUIRE_SMALL_DISK(disk);
        const QString target = disk.filePath(S("export.txt"));
        writeFile(target, "old contents");
        const QString fresh = disk.filePath(S("new.txt"));
        for (const QString& name : {target, fresh}) {
            QString message;
            try {
                AtomicFile file(name);
                const QByteArray chunk = QByteArray(bytes < 1024 * 1024 ? 1000 : bytes, 'z');
                for (int done = 0; done < bytes; done += int(chunk.size())) {
                    if (device) {
                        if (file.device()->write(chunk) < 0)
                            break;
                    } else {
                        file.write(chunk);
                    }
                }
                file.commit();
                QFAIL("the file was written on a full disk");
            } catch (const ty3::FileError& e) {
                message = e.message();
            }
            QVERIFY2(message.startsWith(u'"' + name + S("\" cannot be written: the disk is full.")),
                     qPrintable(message));
            QCOMPARE(message.contains(S("The file that was there before has been left as it was.")),
                     name == target);
        }
        QCOMPARE(readFile(target), QByteArray("old contents"));
        QCOMPARE(disk.files(), QStringList{S("export.txt")});
    }

    // Folders and files that cannot be written to: the cause in the message, the file as it was.
    void permissionDenied()
    {
        const QString folder = newFolder(QStringLiteral("atomic"));
        const QString target = folder + S("/kept.txt");
        writeFile(target, "mine");
        {
            ty3test::ReadOnlyPath readOnly(target);
            QVERIFY2(readOnly.holds(), "a file that cannot be written to could not be made");
            try {
                AtomicFile file(target);
                QFAIL("a read-only file was opened to be replaced");
            } catch (const ty3::FileError& e) {
                QVERIFY2(e.message().contains(S("cannot be written: permission denied.")),
                         qPrintable(e.message()));
            }
        }
        QCOMPARE(readFile(target), QByteArray("mine"));
        {
            ty3test::ReadOnlyPath readOnly(folder);
            QVERIFY2(readOnly.holds(), "a folder that cannot be written to could not be made");
            try {
                AtomicFile file(folder + S("/new.txt"));
                QFAIL("a file was made in a read-only folder");
            } catch (const ty3::FileError& e) {
                QVERIFY2(e.message().contains(S("cannot be written: permission denied.")),
                         qPrintable(e.message()));
            }
        }
        try {
            AtomicFile file(folder + S("/no such folder/new.txt"));
            QFAIL("a file was made in a folder that does not exist");
        } catch (const ty3::FileError& e) {
            QVERIFY2(e.message().contains(S("cannot be written: the folder does not exist.")),
                     qPrintable(e.message()));
        }
        QCOMPARE(filesIn(folder), QStringList{S("kept.txt")});
    }

    // Killed while it writes: the old file as it was, and no temporary file beside it, at once
    // where the system makes files without a name; a named temporary file is removed by the
    // next writer in the folder, but only once its writer is gone.
    void killedWriterLeavesNoLitter()
    {
        const QString folder = newFolder(QStringLiteral("atomic"));
        const QString target = folder + S("/machines.txt");
        writeFile(target, "old contents");

        killWhileWriting([&](const std::function<void()>& ready) {
            AtomicFile file(target);
            keepWriting(file, ready);
        });
        QCOMPARE(readFile(target), QByteArray("old contents"));
        if (unnamedFiles(folder))
            QCOMPARE(filesIn(folder), QStringList{S("machines.txt")});

        killWhileWriting([&](const std::function<void()>& ready) {
            AtomicFile file(target);
            const QString name = file.temporaryName();
            writeFile(name + S("-journal"), "journal");
            keepWriting(file, ready);
        });
        QCOMPARE(readFile(target), QByteArray("old contents"));
        const QStringList left = filesIn(folder);
        QCOMPARE(left.size(), 3); // the target, the named file and its journal
        for (const QString& name : left)
            QVERIFY2(name == S("machines.txt") || AtomicFile::isTemporaryName(name),
                     qPrintable(name));

        // A writer of another file in that folder clears them up.
        {
            AtomicFile other(folder + S("/other.txt"));
        }
        QCOMPARE(filesIn(folder), QStringList{S("machines.txt")});

        // One whose writer is still at work stays.
        int pipeFds[2];
        QVERIFY(::pipe(pipeFds) == 0);
        int stopFds[2];
        QVERIFY(::pipe(stopFds) == 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            ::close(stopFds[1]);
            {
                AtomicFile file(target);
                file.temporaryName();
                const char one = 'x';
                (void)!::write(pipeFds[1], &one, 1);
                char stop = 0;
                (void)!::read(stopFds[0], &stop, 1);
            }
            ::_exit(0);
        }
        char got = 0;
        QCOMPARE(::read(pipeFds[0], &got, 1), ssize_t(1));
        AtomicFile::removeLeftovers(folder);
        const int withLive = int(filesIn(folder).size());
        ::close(stopFds[1]); // the child goes on, removes its file and ends
        int status = 0;
        ::waitpid(child, &status, 0);
        for (int fd : {pipeFds[0], pipeFds[1], stopFds[0]})
            ::close(fd);
        QCOMPARE(withLive, 2);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(filesIn(folder), QStringList{S("machines.txt")});
        QCOMPARE(readFile(target), QByteArray("old contents"));
    }

    // Files of other programs that only look a little like ours are not touched.
    void leftoversAreOnlyOurs()
    {
        const QString folder = newFolder(QStringLiteral("atomic"));
        const QStringList others{S(".machines.txt.tmp"),
                                 S("machines.txt.ty3tmpABCDEF"),
                                 S(".machines.txt.ty3tmpABC"),
                                 S(".x.ty3tmpABCDEF.bak"),
                                 S("TY3123.mdb"),
                                 S("Backup5.mdb")};
        for (const QString& name : others)
            writeFile(folder + u'/' + name, "theirs");
        writeFile(folder + S("/.machines.txt.ty3tmpAbC123"), "ours");
        writeFile(folder + S("/.machines.txt.ty3tmpAbC123-journal"), "ours");
        writeFile(folder + S("/.TY3.mdb.ty3tmpZZZZZZ-wal"), "ours, its file gone");
        AtomicFile::removeLeftovers(folder);
        QStringList expected = others;
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
    }
};

TY3_TEST_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
