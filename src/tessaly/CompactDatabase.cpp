#include "tessaly/CompactDatabase.h"

#include "api/Connection.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlDatabase>

#include <cerrno>

#include <sys/statvfs.h>

namespace {

constexpr int kNames = 1000;
const QString kCheckConnection = QStringLiteral("ty3compactcheck");

QString candidate(const QDir& folder, const QString& prefix, int n)
{
    return folder.filePath(prefix + QString::number(n) + QStringLiteral(".mdb"));
}

QString size(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

/// Writes the open database into the file, by the engine's own compacting copy. A disk that
/// fills up is told as what it is: the room the copy itself took.
void vacuumInto(const QSqlDatabase& db, ty3::AtomicFile& file, const char* what)
{
    try {
        ty3::sql::exec(db, QStringLiteral("VACUUM INTO ?"), {file.temporaryName()});
    } catch (const ty3::DatabaseError& e) {
        if (e.failure() != ty3::DbFailure::DiskFull)
            throw;
        throw ty3::FileError(
            QStringLiteral("The disk is full: %1 that Compact and Repair writes beside the "
                           "database did not fit (it needs about %2 free for its two copies). "
                           "The space it took has been freed again; the database file has "
                           "not been replaced.")
                .arg(QLatin1String(what), size(TY3_Compact_SpaceNeeded(db))));
    }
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

qint64 TY3_Compact_SpaceNeeded(const QSqlDatabase& ADb)
{
    const qint64 pageSize = ty3::sql::scalar(ADb, QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 pages = ty3::sql::scalar(ADb, QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 unused =
        ty3::sql::scalar(ADb, QStringLiteral("PRAGMA freelist_count")).toLongLong();
    const qint64 copy = pageSize * std::max<qint64>(pages - unused, 1);
    // Two copies, and for each a journal and a few pages more that the engine may take.
    return 2 * copy + copy / 50 + 2 * 1024 * 1024;
}

void TY3_Compact_CheckSpace(const QSqlDatabase& ADb, const QString& AFolder)
{
    ty3::AtomicFile::removeLeftovers(AFolder);
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(AFolder).constData(), &disk) != 0)
        return; // the copies themselves will tell
    const qint64 available = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    const qint64 needed = TY3_Compact_SpaceNeeded(ADb);
    if (available >= needed)
        return;
    throw ty3::FileError(
        QStringLiteral("There is not enough free space on the disk: Compact and Repair writes a "
                       "backup and a compacted copy of the database beside it, about %1 "
                       "together, and the disk has %2 free. Free at least %3 more and try "
                       "again; nothing has been changed.")
            .arg(size(needed), size(available), size(needed - available)));
}

void TY3_Compact_Backup(const QSqlDatabase& ADb, const QString& ABackup)
{
    ty3::AtomicFile backup(ABackup);
    vacuumInto(ADb, backup, "the backup copy");
    // Under its name only when whole; a file that took the name meanwhile is left alone.
    backup.commitNew();
}

namespace {

/// Steps 1 to 3 of TY3_Compact_Replace, on a connection of its own scope: closing it later must
/// find no copy of it still held.
void compactInto(const QString& AConnectionName, const QString& AFile, bool* AReplaced)
{
    const QSqlDatabase db = QSqlDatabase::database(AConnectionName, false);
    if (!db.isOpen())
        throw ty3::DatabaseError(QStringLiteral("The database is not open."));
    // The place of the copy first: a folder that takes no files fails here, before the file
    // is touched.
    ty3::AtomicFile copy(AFile);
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

    vacuumInto(db, copy, "the compacted copy");
    checkIntegrity(copy.temporaryName());

    // Left from the old file (nothing should be, and nobody else can have it open): beside the
    // new one they would be taken for its own and damage it.
    for (const QString& companion : companionFiles(AFile))
        QFile::remove(companion);
    copy.commit();
    if (AReplaced)
        *AReplaced = true;
}

} // namespace

void TY3_Compact_Replace(const QString& AConnectionName, const QString& AFile, bool* AReplaced)
{
    try {
        compactInto(AConnectionName, AFile, AReplaced);
    } catch (const std::exception& e) {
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
    ty3::closeConnection(AConnectionName);
    ty3::useWriteAheadLog(ty3::openSqlite(AConnectionName, AFile));
}
