// Compact and repair of the file database: the names drawn for the backup, a compaction of a
// 100,000-machine file (every row kept, the file sound and smaller, the backup a full copy),
// failures at each step before the compacted copy takes the old file's place (the old file as
// it was, the connection working, nothing the compaction made left behind, a full disk told as
// such), the room it needs checked first, the files of a killed compaction cleared by the next,
// and the command of the main window, which ends the program after a compaction and goes on
// working after a failure.

#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/Schema.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TdmAPI.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/FileSystems.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/CompactDatabase.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QStatusBar>
#include <QTimer>

#include <sqlite3.h>

#include <sys/file.h>
#include <unistd.h>

#include <memory>

using fixtures::S;

namespace {

const QString kMain = S("adoMain");
const QString kOther = S("compactOther");

/// A folder of its own below the test's temporary folder.
QString newFolder(const QString& name)
{
    static int n = 0;
    const QString path = ty3test::tempRoot() + QStringLiteral("/%1-%2").arg(name).arg(++n);
    QDir().mkpath(path);
    return path;
}

/// A new database file with the full schema, open as the main connection.
QSqlDatabase newDatabase(const QString& file)
{
    TY3_ClearConnectionGlobals();
    DBType = S("Access");
    DBLocation = file;
    const QSqlDatabase db = ty3::openSqlite(kMain, file, false, false);
    ty3::schema::createDatabase(db);
    ty3::setMainConnectionName(kMain);
    ty3::installDataSetSupport();
    return db;
}

QStringList tables(const QSqlDatabase& db)
{
    QStringList out;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, S("SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                              "LIKE 'sqlite%' ORDER BY name")))
        out << r.value(0).toString();
    return out;
}

QMap<QString, int> counts(const QSqlDatabase& db)
{
    QMap<QString, int> out;
    for (const QString& t : tables(db))
        out.insert(t, fixtures::count(db, QLatin1Char('"') + t + QLatin1Char('"')));
    return out;
}

QString integrity(const QSqlDatabase& db)
{
    return ty3::sql::scalar(db, S("PRAGMA integrity_check")).toString();
}

/// Opens a file on a connection of its own for a look, and closes it again.
template <typename F> auto look(const QString& file, F f)
{
    const QString name = S("compactLook");
    auto result = [&] {
        const QSqlDatabase db = ty3::openSqlite(name, file, true);
        return f(db);
    }();
    ty3::closeConnection(name);
    return result;
}

/// The database files of a folder besides the database itself (backups, unfinished copies).
QStringList otherDatabases(const QString& folder, const QString& database)
{
    QStringList out;
    for (const QString& f : QDir(folder).entryList({S("*.mdb")}, QDir::Files)) {
        if (f != QFileInfo(database).fileName())
            out << f;
    }
    return out;
}

/// A few records of several kinds; with `orphan`, a part attached to an archived machine, which
/// the tidy-up before a compaction makes a spare part.
void seedFew(const QSqlDatabase& db, bool orphan = false)
{
    fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("LAN"));
    const int pc = fixtures::makeRecord(db, S("MACHINE"), S("Machines"), S("Desk 7"));
    const int gone = fixtures::makeRecord(db, S("MACHINE"), S("Machines"), S("Old"), false, true);
    const int card = fixtures::makeRecord(db, S("PART"), S("Parts"), S("Card"));
    fixtures::setColumns(db, S("Parts"), card, {S("AttachmentID")}, {pc});
    const int disk = fixtures::makeRecord(db, S("PART"), S("Parts"), S("Disk"));
    fixtures::setColumns(db, S("Parts"), disk, {S("AttachmentID")}, {orphan ? gone : pc});
    fixtures::makeRecord(db, S("CONTACT"), S("Contacts"), S("Ann Über"));
}

/// Every file of a folder but the database and the engine's own files beside it: backups,
/// copies and temporary files, hidden ones included.
QStringList leftBeside(const QString& folder, const QString& database)
{
    const QString name = QFileInfo(database).fileName();
    QStringList out;
    for (const QString& f : QDir(folder).entryList(
             QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (f != name && f != name + S("-wal") && f != name + S("-shm"))
            out << f;
    }
    return out;
}

/// Forks a child that backs the database up and kills it well into the copy (as a user ending
/// the program would): what it was writing stays beside the database under temporary names,
/// the copy and the engine's journal beside it, never under the backup's name.
void killMidBackup(const QSqlDatabase& db, const QString& file, const QString& backup)
{
    {
        ty3::Transaction t(db);
        ty3::sql::exec(db, S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 20000) INSERT INTO Items (ItemType) SELECT "
                             "'NETWORK' FROM n"));
        ty3::sql::exec(db, S("INSERT INTO Networks (ID, Description, Notes) SELECT ID, "
                             "'Network ' || ID, hex(randomblob(300)) FROM Items WHERE "
                             "ItemType = 'NETWORK' AND ID NOT IN (SELECT ID FROM Networks)"));
        t.commit();
    }
    ty3test::killWhileWriting([&](const std::function<void()>& ready) {
        const QSqlDatabase own = ty3::openSqlite(S("killedChild"), file);
        const QVariant handle = own.driver()->handle();
        sqlite3* raw = *static_cast<sqlite3* const*>(handle.constData());
        // Well into the copy: tell the parent, and wait to be killed.
        sqlite3_progress_handler(
            raw, 1000,
            [](void* ready) -> int {
                static int calls = 0;
                if (++calls == 50) {
                    (*static_cast<const std::function<void()>*>(ready))();
                    for (;;)
                        ::pause();
                }
                return 0;
            },
            const_cast<std::function<void()>*>(&ready));
        TY3_Compact_Backup(own, backup);
    });
    if (QTest::currentTestFailed())
        return;

    QVERIFY(!QFileInfo::exists(backup));
    const QString folder = QFileInfo(file).absolutePath();
    const QStringList left = leftBeside(folder, file);
    QVERIFY2(left.size() == 2, qPrintable(left.join(u' ')));
    for (const QString& name : left)
        QVERIFY2(name.startsWith(u'.' + QFileInfo(backup).fileName() + S(".ty3tmp")),
                 qPrintable(name));
    QVERIFY(left.last().endsWith(S("-journal")));
}

} // namespace

class TestCompact : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;

    /// The program on a file of its own, as it starts: settings, connection module, data
    /// modules and main window, both timers running.
    QString startProgram(bool orphan, QString folder = {})
    {
        if (folder.isEmpty())
            folder = newFolder(S("program"));
        const QString file = folder + S("/TY3.mdb");
        seedFew(newDatabase(file), orphan);
        ty3::closeConnection(kMain);
        {
            ty3::Settings reg;
            reg.writeString(S("Database Type"), S("Access"));
            reg.writeString(S("Database Location"), file);
        }
        dmAPI = new TdmAPI;
        if (!dmAPI->Connected())
            return {};
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        QCoreApplication::processEvents();
        m_refresh->SetRefreshOptions(true, 60);
        m_window->tmAlarms->start();
        return file;
    }

private slots:
    void init() { startWindows(); }

    void cleanup()
    {
        finishWindows();
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        delete dmAPI;
        ty3::closeConnection(kOther);
        ty3::closeConnection(kMain);
    }

    // Names are drawn among those no file has; when all thousand are taken it ends with an error.
    void freeFileNames()
    {
        const QString folder = newFolder(S("names"));
        for (int n = 0; n < 1000; ++n) {
            if (n != 417)
                QFile(folder + QStringLiteral("/Backup%1.mdb").arg(n)).open(QIODevice::WriteOnly);
        }
        QCOMPARE(TY3_Compact_FreeFileName(folder, S("Backup")), folder + S("/Backup417.mdb"));
        const QString other = TY3_Compact_FreeFileName(folder, S("TY3"));
        QVERIFY(QFileInfo(other).fileName().startsWith(S("TY3")));
        QVERIFY(!QFileInfo::exists(other));

        QFile(folder + S("/Backup417.mdb")).open(QIODevice::WriteOnly);
        try {
            TY3_Compact_FreeFileName(folder, S("Backup"));
            QFAIL("a name was found where none is free");
        } catch (const ty3::FileError& e) {
            QVERIFY2(e.message().contains(S("every number from 0 to 999 is taken")),
                     qPrintable(e.message()));
        }
    }

    // A 100,000-machine file with half its machines deleted: every remaining row is kept, the
    // new file is sound, smaller, back in WAL mode and open; the backup holds the same rows.
    void compactLargeFile()
    {
        const QString folder = newFolder(S("large"));
        const QString file = folder + S("/TY3.mdb");
        QSqlDatabase db = newDatabase(file);
        {
            ty3::Transaction t(db);
            ty3::sql::exec(db, S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 100000) INSERT INTO Items (ItemType) SELECT "
                                 "'MACHINE' FROM n"));
            ty3::sql::exec(
                db, S("INSERT INTO Machines (ID, Description, Name, Type, Make, Model, "
                      "SerialNumber, DateAcquired, PurchasePrice, Notes) SELECT ID, 'Machine ' "
                      "|| ID, 'M' || ID, 'Desktop', 'Maker ' || (ID % 97), 'Model ' || (ID % "
                      "13), 'SN-' || hex(ID * 7919), '2023-04-05T10:11:12.000', ID % 5000 + "
                      "0.5, 'Bought for ' || ID || char(10) || 'Räume — 機器 ' || (ID % 31) "
                      "FROM Items WHERE ItemType='MACHINE'"));
            ty3::sql::exec(db, S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 20000) INSERT INTO Items (ItemType) SELECT 'PART' "
                                 "FROM n"));
            ty3::sql::exec(db, S("INSERT INTO Parts (ID, Description, AttachmentID) SELECT ID, "
                                 "'Part ' || ID, ID - 100000 FROM Items WHERE ItemType='PART'"));
            ty3::sql::exec(db, S("DELETE FROM Machines WHERE ID % 2 = 0"));
            ty3::sql::exec(db, S("DELETE FROM Items WHERE ItemType='MACHINE' AND ID % 2 = 0"));
            t.commit();
        }
        ty3::sql::scalar(db, S("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QMap<QString, int> before = counts(db);
        QCOMPARE(before.value(S("Machines")), 50000);
        const qint64 sizeBefore = QFileInfo(file).size();

        const QString backup = TY3_Compact_FreeFileName(folder, S("Backup"));
        TY3_Compact_Backup(db, backup);
        db = QSqlDatabase();
        bool replaced = false;
        TY3_Compact_Replace(kMain, file, &replaced);
        QVERIFY(replaced);

        db = ty3::mainConnection();
        QVERIFY(db.isOpen());
        QCOMPARE(db.databaseName(), file);
        QCOMPARE(counts(db), before);
        QCOMPARE(integrity(db), S("ok"));
        QCOMPARE(ty3::sql::scalar(db, S("PRAGMA journal_mode")).toString(), S("wal"));
        QCOMPARE(fixtures::columnOf(db, S("Machines"), 99999, S("Notes")).toString(),
                 S("Bought for 99999\nRäume — 機器 ") + QString::number(99999 % 31));
        QVERIFY2(
            QFileInfo(file).size() < sizeBefore * 3 / 4,
            qPrintable(QStringLiteral("%1 -> %2").arg(sizeBefore).arg(QFileInfo(file).size())));
        QCOMPARE(leftBeside(folder, file), QStringList{QFileInfo(backup).fileName()});
        QCOMPARE(look(backup, [](const QSqlDatabase& b) { return counts(b); }), before);
        QCOMPARE(look(backup, [](const QSqlDatabase& b) { return integrity(b); }), S("ok"));

        // Other clients can use the file again.
        const QSqlDatabase other = ty3::openSqlite(kOther, file);
        fixtures::makeRecord(other, S("NETWORK"), S("Networks"), S("After"));
        QCOMPARE(fixtures::count(db, S("Networks")), 1);
    }

    // Rows committed but still only in the write-ahead log, while another program has the file
    // open (so closing a connection folds nothing back into the file): the backup holds them by
    // itself, a compaction refused for the other program loses none, and once it has gone the
    // compacted file holds them by itself.
    void rowsOnlyInTheLog()
    {
        const QString folder = newFolder(S("log"));
        const QString file = folder + S("/TY3.mdb");
        QSqlDatabase db = newDatabase(file);
        seedFew(db);
        ty3::sql::scalar(db, S("PRAGMA wal_checkpoint(TRUNCATE)"));
        // The rows stay in the log: no connection copies it into the file by itself.
        ty3::sql::scalar(db, S("PRAGMA wal_autocheckpoint = 0"));
        QSqlDatabase other = ty3::openSqlite(kOther, file);
        ty3::sql::scalar(other, S("PRAGMA wal_autocheckpoint = 0"));
        QCOMPARE(fixtures::count(other, S("Networks")), 1);
        {
            ty3::Transaction t(db);
            for (int i = 0; i < 300; ++i)
                fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("Logged %1").arg(i));
            t.commit();
        }
        const auto logged = [](const QSqlDatabase& d) {
            return ty3::sql::scalar(d, S("SELECT COUNT(*) FROM Networks WHERE Description LIKE "
                                         "'Logged %'"))
                .toInt();
        };
        // What the file alone holds: a copy of it without the log beside it.
        const auto fileAlone = [](const QString& of) {
            const QString copy = TY3_Compact_FreeFileName(newFolder(S("alone")), S("Copy"));
            QFile::copy(of, copy);
            const int n = look(copy, [](const QSqlDatabase& d) {
                return ty3::sql::scalar(d, S("SELECT COUNT(*) FROM Networks WHERE Description "
                                             "LIKE 'Logged %'"))
                    .toInt();
            });
            return n;
        };
        QCOMPARE(logged(db), 300);
        QCOMPARE(logged(other), 300);
        QVERIFY(QFileInfo(file + S("-wal")).size() > 0);
        QCOMPARE(fileAlone(file), 0);

        // The backup, with the other program still there, holds them in its own file.
        const QString backup = TY3_Compact_FreeFileName(folder, S("Backup"));
        TY3_Compact_Backup(db, backup);
        QCOMPARE(fileAlone(backup), 300);
        QCOMPARE(look(backup, [](const QSqlDatabase& b) { return integrity(b); }), S("ok"));
        QCOMPARE(look(backup, [](const QSqlDatabase& b) { return counts(b); }), counts(db));

        // The compaction waits for the file to itself, and loses nothing meanwhile.
        db = QSqlDatabase();
        try {
            TY3_Compact_Replace(kMain, file);
            QFAIL("the compaction went ahead beside another program");
        } catch (const ty3::Error& e) {
            QVERIFY2(e.message().contains(S("in use elsewhere")), qPrintable(e.message()));
        }
        db = ty3::mainConnection();
        QCOMPARE(logged(db), 300);
        QCOMPARE(logged(other), 300);
        // Nothing of the refused compaction is left beside the database: only the backup.
        for (const QString& f : leftBeside(folder, file))
            QVERIFY2(f.startsWith(QFileInfo(backup).fileName()), qPrintable(f));

        // The other program goes; the rows are still only in the log when the compaction runs.
        other = QSqlDatabase();
        ty3::closeConnection(kOther);
        ty3::sql::scalar(db, S("PRAGMA wal_autocheckpoint = 0"));
        QCOMPARE(fileAlone(file), 0);
        const QMap<QString, int> before = counts(db);
        db = QSqlDatabase();
        TY3_Compact_Replace(kMain, file);
        db = ty3::mainConnection();
        QCOMPARE(counts(db), before);
        QCOMPARE(logged(db), 300);
        QCOMPARE(integrity(db), S("ok"));
        QCOMPARE(fileAlone(file), 300);
    }

    // A failure at any step before the rename leaves the file as it was, removes what the
    // compaction wrote, and leaves the connection open, in WAL mode and unlocked.
    void failureLeavesFileAsItWas_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("words"); // of the error
        QTest::newRow("in use elsewhere") << S("in use elsewhere") << S("in use elsewhere");
        QTest::newRow("disk full") << S("disk full")
                                   << S("The disk is full: the compacted copy that Compact and "
                                        "Repair writes beside the database did not fit");
        QTest::newRow("read-only folder")
            << S("read-only folder") << S("cannot be written: permission denied.");
    }
    void failureLeavesFileAsItWas()
    {
        QFETCH(QString, failure);
        QFETCH(QString, words);
        std::unique_ptr<ty3test::SmallDisk> disk;
        QString folder;
        if (failure == QLatin1String("disk full")) {
            disk = std::make_unique<ty3test::SmallDisk>(3 * 1024 * 1024);
            TY3_REQUIRE_SMALL_DISK(*disk);
            folder = disk->path();
        } else {
            folder = newFolder(S("failing"));
        }
        const QString file = folder + S("/TY3.mdb");
        QSqlDatabase db = newDatabase(file);
        seedFew(db);
        const QStringList all = tables(db);
        const QString dumpBefore = fixtures::dump(db, all);

        std::unique_ptr<ty3test::ReadOnlyPath> readOnly;
        if (failure == QLatin1String("in use elsewhere")) {
            ty3::openSqlite(kOther, file);
        } else if (disk) {
            ty3::sql::scalar(db, S("PRAGMA wal_checkpoint(TRUNCATE)"));
            // Room for the engine's own work, not for a copy of the database.
            disk->fill(QFileInfo(file).size() / 4);
        } else {
            readOnly = std::make_unique<ty3test::ReadOnlyPath>(folder);
            QVERIFY2(readOnly->holds(), "a folder that cannot be written to could not be made");
        }
        QStringList before = leftBeside(folder, file);

        db = QSqlDatabase();
        bool replaced = false;
        try {
            TY3_Compact_Replace(kMain, file, &replaced);
            QFAIL("the compaction did not fail");
        } catch (const ty3::Error& e) {
            QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        }
        readOnly.reset();
        QVERIFY(!replaced);
        db = ty3::mainConnection();
        QVERIFY(db.isOpen());
        QCOMPARE(db.databaseName(), file);
        QCOMPARE(fixtures::dump(db, all), dumpBefore);
        QCOMPARE(ty3::sql::scalar(db, S("PRAGMA journal_mode")).toString(), S("wal"));
        QCOMPARE(leftBeside(folder, file), before);

        // Both this connection and another one can write: no lock is left behind.
        if (disk)
            QFile::remove(disk->filePath(S("filler")));
        fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("Mine"));
        const QSqlDatabase other = QSqlDatabase::contains(kOther)
                                       ? QSqlDatabase::database(kOther, false)
                                       : ty3::openSqlite(kOther, file);
        fixtures::makeRecord(other, S("NETWORK"), S("Networks"), S("Theirs"));
        QCOMPARE(fixtures::count(db, S("Networks")), 3);
    }

    // The backup on a full disk: nothing of it is left (no part of a copy, no journal that
    // would later roll it back), and the message says that the backup took the room.
    void backupOnAFullDiskLeavesNothing()
    {
        ty3test::SmallDisk disk(3 * 1024 * 1024);
        TY3_REQUIRE_SMALL_DISK(disk);
        const QString file = disk.filePath(S("TY3.mdb"));
        QSqlDatabase db = newDatabase(file);
        seedFew(db);
        ty3::sql::scalar(db, S("PRAGMA wal_checkpoint(TRUNCATE)"));
        disk.fill(QFileInfo(file).size() / 4);
        const QStringList before = leftBeside(disk.path(), file);
        const QString backup = TY3_Compact_FreeFileName(disk.path(), S("Backup"));
        try {
            TY3_Compact_Backup(db, backup);
            QFAIL("the backup was written on a full disk");
        } catch (const ty3::Error& e) {
            QVERIFY2(e.message().startsWith(S("The disk is full: the backup copy that Compact "
                                              "and Repair writes beside the database did not "
                                              "fit (it needs about ")),
                     qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo::exists(backup));
        QCOMPARE(leftBeside(disk.path(), file), before);
    }

    // The room for both copies is checked before anything is done, and the message says how
    // much is missing.
    void notEnoughRoomIsToldFirst()
    {
        ty3test::SmallDisk disk(3 * 1024 * 1024);
        TY3_REQUIRE_SMALL_DISK(disk);
        const QString file = disk.filePath(S("TY3.mdb"));
        QSqlDatabase db = newDatabase(file);
        seedFew(db);
        ty3::sql::scalar(db, S("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 needed = TY3_Compact_SpaceNeeded(db);
        // Two copies of the pages in use, and a little more.
        const qint64 pages = ty3::sql::scalar(db, S("PRAGMA page_count")).toLongLong() *
                             ty3::sql::scalar(db, S("PRAGMA page_size")).toLongLong();
        QVERIFY2(needed >= 2 * pages && needed < 2 * pages + 4 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 for %2").arg(needed).arg(pages)));
        disk.fill(needed - 512 * 1024);
        try {
            TY3_Compact_CheckSpace(db, disk.path());
            QFAIL("the check let a compaction start without room");
        } catch (const ty3::FileError& e) {
            const QRegularExpressionMatch m =
                QRegularExpression(S("^There is not enough free space on the disk: Compact and "
                                     "Repair writes a backup and a compacted copy of the "
                                     "database beside it, about (.+) together, and the disk has "
                                     "(.+) free\\. Free at least (.+) more and try again; "
                                     "nothing has been changed\\.$"))
                    .match(e.message());
            QVERIFY2(m.hasMatch(), qPrintable(e.message()));
            QCOMPARE(m.captured(3),
                     QLocale().formattedDataSize(needed - disk.freeBytes(), 1,
                                                 QLocale::DataSizeTraditionalFormat));
        }
        QFile::remove(disk.filePath(S("filler")));
        TY3_Compact_CheckSpace(db, disk.path());
    }

    // A compaction killed while it writes its copy leaves it (and the engine's journal) under
    // a temporary name, never under the backup's name; the next compaction clears them away.
    void killedCompactionIsClearedNextTime()
    {
        const QString folder = newFolder(S("killed"));
        const QString file = folder + S("/TY3.mdb");
        QSqlDatabase db = newDatabase(file);
        const QString backup = TY3_Compact_FreeFileName(folder, S("Backup"));
        killMidBackup(db, file, backup);
        if (QTest::currentTestFailed())
            return;

        TY3_Compact_CheckSpace(db, folder);
        QCOMPARE(leftBeside(folder, file), QStringList());
        TY3_Compact_Backup(db, backup);
        QCOMPARE(leftBeside(folder, file), QStringList{QFileInfo(backup).fileName()});
        QCOMPARE(
            look(backup, [](const QSqlDatabase& b) { return fixtures::count(b, S("Networks")); }),
            20000);
    }

    // The leftovers of a killed compaction go when a program next opens the database, without a
    // compaction or any other file written there. Only they go: a copy being written right now
    // (held by its writer), and files of other programs or names that only look alike, stay.
    void killedCompactionIsClearedAtTheNextStart()
    {
        const QString folder = newFolder(S("restart"));
        const QString file = folder + S("/TY3.mdb");
        const QString backup = TY3_Compact_FreeFileName(folder, S("Backup"));
        {
            QSqlDatabase db = newDatabase(file);
            seedFew(db);
            killMidBackup(db, file, backup);
            if (QTest::currentTestFailed())
                return;
        }
        ty3::closeConnection(kMain);
        // A copy another program is writing this moment, beside the database: named as the
        // writers name them, and held by its writer (a writer made here would clear the folder
        // itself).
        const QString liveName = S(".Export.txt.ty3tmpQx7Za2");
        QFile live(folder + u'/' + liveName);
        QVERIFY(live.open(QIODevice::WriteOnly));
        live.write("being written");
        live.flush();
        QCOMPARE(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);
        const QStringList others{
            S(".TY3.mdb.tmp"),                // another program's
            S("TY3.mdb.ty3tmpABCDEF"),        // not hidden
            S(".Backup7.mdb.ty3tmpABCDE"),    // five letters, not six
            S(".Backup7.mdb.ty3tmpABCDEF.x"), // something after the letters
            S("Backup12.mdb"),                // a backup kept by the user
        };
        for (const QString& name : others) {
            QFile f(folder + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }
        QStringList kept = others;
        kept << liveName;
        kept.sort();
        QVERIFY(leftBeside(folder, file).size() > kept.size());

        {
            ty3::Settings reg;
            reg.writeString(S("Database Type"), S("Access"));
            reg.writeString(S("Database Location"), file);
        }
        dmAPI = new TdmAPI;
        QVERIFY(dmAPI->Connected());
        QCOMPARE(leftBeside(folder, file), kept);
        QCOMPARE(QFileInfo(live.fileName()).size(), qint64(13));
    }

    // The command: tidy-up, backup and compaction, the message naming the backup, and the end
    // of the program.
    void commandCompactsAndEnds()
    {
        const QString file = startProgram(true);
        QVERIFY(!file.isEmpty());
        const QString folder = QFileInfo(file).absolutePath();
        const int detached = ty3::sql::scalar(ty3::mainConnection(),
                                              S("SELECT ID FROM Parts WHERE Description='Disk'"))
                                 .toInt();
        const QMap<QString, int> before = counts(ty3::mainConnection());
        QSignalSpy closed(m_window.get(), &TfrmMain::closed);
        auto* compact = m_window->findChild<QAction*>(S("dxBarButtonCompactAndRepair"));
        QVERIFY(compact->isEnabled());
        compact->trigger();

        const QStringList backups = otherDatabases(folder, file);
        QCOMPARE(backups.size(), 1);
        // Nothing else: no copy, no temporary file, no journal.
        QCOMPARE(leftBeside(folder, file), backups);
        QVERIFY2(QRegularExpression(S("^Backup\\d{1,3}\\.mdb$")).match(backups[0]).hasMatch(),
                 qPrintable(backups[0]));
        const QString backup = folder + QLatin1Char('/') + backups[0];
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks()[0].text,
                 S("Database successfully compacted and repaired. \n\nA backup of your old "
                   "database has been kept in: ") +
                     backup + S(".\n\nYou will now have to restart Tessaly."));
        QCOMPARE(m_window->statMain->currentMessage(), S("Finished."));
        QCOMPARE(closed.count(), 1);
        QVERIFY(!m_window->isVisible());

        const QSqlDatabase db = ty3::mainConnection();
        QVERIFY(db.isOpen());
        QCOMPARE(counts(db), before);
        QCOMPARE(integrity(db), S("ok"));
        // The tidy-up ran first: the part of the archived machine is spare, in both files.
        QVERIFY(fixtures::columnOf(db, S("Parts"), detached, S("AttachmentID")).isNull());
        QVERIFY(look(backup, [detached](const QSqlDatabase& b) {
                    return fixtures::columnOf(b, S("Parts"), detached, S("AttachmentID"));
                }).isNull());
    }

    // A compaction that fails (the folder is read-only, the file is in use elsewhere, the disk
    // has not the room for it): the message, the file as it was, nothing the compaction made
    // left behind (the backup neither), both timers running again and the session working.
    void commandFailsAndGoesOn_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("words"); // of the error, in the message
        QTest::newRow("read-only folder")
            << S("read-only folder") << S("cannot be written: permission denied.");
        QTest::newRow("in use elsewhere") << S("in use elsewhere") << S("in use elsewhere");
        QTest::newRow("no room") << S("no room")
                                 << S("There is not enough free space on the disk: Compact and "
                                      "Repair writes a backup and a compacted copy");
    }
    void commandFailsAndGoesOn()
    {
        QFETCH(QString, failure);
        QFETCH(QString, words);
        std::unique_ptr<ty3test::SmallDisk> disk;
        if (failure == QLatin1String("no room")) {
            disk = std::make_unique<ty3test::SmallDisk>(8 * 1024 * 1024);
            TY3_REQUIRE_SMALL_DISK(*disk);
        }
        // With a part of an archived machine: a tidy-up would change the file.
        const QString file = startProgram(disk != nullptr, disk ? disk->path() : QString());
        QVERIFY(!file.isEmpty());
        const QString folder = QFileInfo(file).absolutePath();
        const QStringList all = tables(ty3::mainConnection());
        const QString dumpBefore = fixtures::dump(ty3::mainConnection(), all);
        QSignalSpy closed(m_window.get(), &TfrmMain::closed);

        std::unique_ptr<ty3test::ReadOnlyPath> readOnly;
        if (failure == QLatin1String("read-only folder")) {
            readOnly = std::make_unique<ty3test::ReadOnlyPath>(folder);
            QVERIFY2(readOnly->holds(), "a folder that cannot be written to could not be made");
        } else if (disk) {
            disk->fill(TY3_Compact_SpaceNeeded(ty3::mainConnection()) - 1024 * 1024);
        } else {
            ty3::openSqlite(kOther, file);
        }
        const QStringList before = leftBeside(folder, file);
        m_window->findChild<QAction*>(S("dxBarButtonCompactAndRepair"))->trigger();

        QCOMPARE(m_prompter->asks().size(), 1);
        const QString text = m_prompter->asks()[0].text;
        QVERIFY2(text.startsWith(S("Tessaly encountered problems trying to repair your "
                                   "database: ")),
                 qPrintable(text));
        QVERIFY2(text.contains(words), qPrintable(text));
        QCOMPARE(m_window->statMain->currentMessage(), S("Error repairing database."));
        QCOMPARE(closed.count(), 0);
        QVERIFY(m_window->isVisible());
        QVERIFY(m_window->tmAlarms->isActive());
        QVERIFY(m_refresh->tmRefresh()->isActive());
        QVERIFY(dmAPI->Connected());
        QCOMPARE(fixtures::dump(ty3::mainConnection(), all), dumpBefore);
        QCOMPARE(leftBeside(folder, file), before);
        if (disk)
            QFile::remove(disk->filePath(S("filler")));

        // The user goes on working: a changed option is saved, and the lists re-query.
        ty3::DataSet* options = m_main->qryOptions;
        const bool was = options->value(S("Login_Required")).toBool();
        options->setValue(S("Login_Required"), !was);
        options->post();
        QCOMPARE(ty3::sql::scalar(ty3::mainConnection(), S("SELECT Login_Required FROM Options"))
                     .toBool(),
                 !was);
        readOnly.reset();
        fixtures::makeRecord(ty3::mainConnection(), S("NETWORK"), S("Networks"), S("WAN"));
        m_refresh->Networks()->Refresh();
        QCOMPARE(m_main->qryNetworks->recordCount(), 2);
    }
};

TY3_TEST_MAIN(TestCompact)
#include "tst_compact.moc"
