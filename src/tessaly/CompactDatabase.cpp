#include "tessaly/CompactDatabase.h"

#include "api/Connection.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kNames = 1000;
const QString kCheckConnection = QStringLiteral("ty3compactcheck");

QString candidate(const QDir& folder, const QString& prefix, int n)
{
    return folder.filePath(prefix + QString::number(n) + QStringLiteral(".mdb"));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/// Writes what the system still holds of a file or folder to the disk.
void flush(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ty3::FileError(QStringLiteral("\"%1\" could not be opened to be written to the "
                                            "disk: %2")
                                 .arg(path, systemError(errno)));
    const int failed = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    if (failed != 0)
        throw ty3::FileError(QStringLiteral("\"%1\" could not be written to the disk: %2")
                                 .arg(path, systemError(failed)));
}

/// Whether a fresh connection finds the file sound.
void checkIntegrity(const QString& file)
{
    QString problem;
    {
        const QSqlDatabase db = ty3::openSqlite(kCheckConnection, file, true);
        try {
            const QVariant result = ty3::sql::scalar(db, QStringLiteral("PRAGMA integrity_check"));
            if (result.toString() != QLatin1String("ok"))
                problem = result.toString();
        } catch (const ty3::DatabaseError& e) {
            problem = e.message();
        }
    }
    ty3::closeConnection(kCheckConnection);
    if (!problem.isEmpty()) {
        throw ty3::DatabaseError(
            QStringLiteral("The compacted copy of the database is damaged: %1").arg(problem));
    }
}

/// The files SQLite keeps beside a database while it is in use.
QStringList companionFiles(const QString& file)
{
    return {file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
            file + QStringLiteral("-journal")};
}

} // namespace

QString TY3_Compact_FreeFileName(const QString& AFolder, const QString& APrefix)
{
    const QDir folder(AFolder);
    for (int draw = 0; draw < kNames; ++draw) {
        const QString name =
            candidate(folder, APrefix, int(QRandomGenerator::global()->bounded(kNames)));
        if (!QFileInfo::exists(name))
            return name;
    }
    // Few names are left: the draw would take long to find them.
    for (int n = 0; n < kNames; ++n) {
        const QString name = candidate(folder, APrefix, n);
        if (!QFileInfo::exists(name))
            return name;
    }
    throw ty3::FileError(QStringLiteral("There is no free name for a file \"%1<number>.mdb\" in "
                                        "\"%2\": every number from 0 to 999 is taken.")
                             .arg(APrefix, QDir::toNativeSeparators(folder.absolutePath())));
}

void TY3_Compact_Backup(const QSqlDatabase& ADb, const QString& ABackup)
{
    // The engine refuses to write over a file that exists, so nobody's file is overwritten.
    ty3::sql::exec(ADb, QStringLiteral("VACUUM INTO ?"), {ABackup});
    flush(ABackup);
}

namespace {

/// Steps 1 to 3 of TY3_Compact_Replace, on a connection of its own scope: closing it later must
/// find no copy of it still held.
void compactInto(const QString& AConnectionName, const QString& AFile, const QString& ANewFile)
{
    const QSqlDatabase db = QSqlDatabase::database(AConnectionName, false);
    if (!db.isOpen())
        throw ty3::DatabaseError(QStringLiteral("The database is not open."));
    // Leaving the write-ahead log moves everything into the file and fails while another
    // connection has it open; a rename under such a connection would lose its work.
    QString mode;
    try {
        mode = ty3::sql::scalar(db, QStringLiteral("PRAGMA journal_mode=DELETE")).toString();
    } catch (const ty3::DatabaseError& e) {
        throw ty3::DatabaseError(QStringLiteral("The database is in use elsewhere (another "
                                                "program has it open): %1")
                                     .arg(e.message()));
    }
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        throw ty3::DatabaseError(
            QStringLiteral("The database is in use elsewhere (another program has it open)."));
    }
    // Nobody may open and change the file until the copy has taken its place.
    ty3::sql::scalar(db, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    ty3::sql::exec(db, QStringLiteral("BEGIN EXCLUSIVE"));
    ty3::sql::exec(db, QStringLiteral("COMMIT"));

    ty3::sql::exec(db, QStringLiteral("VACUUM INTO ?"), {ANewFile});
    flush(ANewFile);
    checkIntegrity(ANewFile);

    // Left from the old file (nothing should be, and nobody else can have it open): beside the
    // new one they would be taken for its own and damage it.
    for (const QString& companion : companionFiles(AFile))
        QFile::remove(companion);
    const QByteArray from = QFile::encodeName(ANewFile);
    const QByteArray to = QFile::encodeName(AFile);
    if (std::rename(from.constData(), to.constData()) != 0) {
        throw ty3::FileError(QStringLiteral("\"%1\" could not take the place of \"%2\": %3")
                                 .arg(ANewFile, AFile, systemError(errno)));
    }
}

} // namespace

void TY3_Compact_Replace(const QString& AConnectionName, const QString& AFile,
                         const QString& ANewFile)
{
    try {
        compactInto(AConnectionName, AFile, ANewFile);
    } catch (const std::exception& e) {
        QFile::remove(ANewFile);
        // Closing gives up the lock; the old file is opened again as it was.
        ty3::closeConnection(AConnectionName);
        try {
            // The old file left its write-ahead log for the copy; it goes back to it.
            ty3::useWriteAheadLog(ty3::openSqlite(AConnectionName, AFile));
        } catch (const ty3::Error& reopen) {
            throw ty3::DatabaseError(QString::fromUtf8(e.what()) +
                                     QStringLiteral(" The database could not be opened again: ") +
                                     reopen.message());
        }
        throw;
    }
    // The rename is done; a folder that cannot be flushed does not undo it.
    try {
        flush(QFileInfo(AFile).absolutePath());
    } catch (const ty3::FileError&) {
        // The system writes the folder out in its own time.
    }
    ty3::closeConnection(AConnectionName);
    ty3::useWriteAheadLog(ty3::openSqlite(AConnectionName, AFile));
}
