#pragma once

#include <QString>

class QSqlDatabase;

/// The file work of "Compact and Repair" on the file engine. Each step throws ty3::Error naming
/// what failed, and leaves nothing it made behind: its copies are written as temporary files
/// beside the database (ty3::AtomicFile), which a failure removes and a killed run's next
/// compaction does.

/// A file name in the folder that no file has: the prefix, a number from 0 to 999 drawn at
/// random (drawn again while the name is taken) and ".mdb". When a thousand draws find nothing
/// the numbers are tried in order; when every one is taken it fails.
QString TY3_Compact_FreeFileName(const QString& AFolder, const QString& APrefix);

/// The room a compaction of the open database takes beside it: its backup and the compacted
/// copy, each about as large as the pages in use, and a little for the engine's journals.
qint64 TY3_Compact_SpaceNeeded(const QSqlDatabase& ADb);

/// Before a compaction: removes what killed runs left in the folder, then checks that the disk
/// has the room TY3_Compact_SpaceNeeded() gives; throws ty3::FileError saying how much is
/// missing when it has not.
void TY3_Compact_CheckSpace(const QSqlDatabase& ADb, const QString& AFolder);

/// Writes a copy of the open database to ABackup, which must not exist yet: the state of the
/// database as this connection sees it, changes still in the write-ahead log included, which a
/// copy of the file would miss. The copy is synced to the disk and appears under its name only
/// when it is complete; a failure leaves nothing.
void TY3_Compact_Backup(const QSqlDatabase& ADb, const QString& ABackup);

/// Puts a compact copy of the database in place of its file. The connection of that name must
/// be open on AFile:
///  1. leave the write-ahead log, which fails while any other connection has the file open
///     (the database is in use elsewhere), and hold the file locked;
///  2. write the compact copy to a temporary file beside AFile, sync it and check its integrity;
///  3. rename it over AFile (atomic: AFile is always either the old or the new database), and
///     set `*AReplaced` when given;
///  4. open the connection again on AFile, with the write-ahead log.
/// When a step before the rename fails, the temporary file is removed, AFile is left as it was
/// and the connection is opened on it again before the error is thrown; the connection is then
/// open unless it cannot be reopened at all.
void TY3_Compact_Replace(const QString& AConnectionName, const QString& AFile,
                         bool* AReplaced = nullptr);
