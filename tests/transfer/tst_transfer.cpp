// The renumbering copy without a window: copies between the engines in both methods, the copy
// lists against the schema, failures and cancels that leave the target as it was.
#include "api/Connection.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/PgCopy.h"
#include "platform/data/Sql.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "transfer/TransferFixture.h"
#include "ty3import/AttachedSource.h"
#include "ty3import/CopyLists.h"
#include "ty3import/TargetWriter.h"
#include "ty3import/Transfer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPasswordDigestor>
#include <QSet>
#include <QTest>
#include <QThread>

#include <thread>

#include <unistd.h>

using namespace transferfixture;
using ty3::transfer::Method;
using ty3::transfer::Transfer;

// Registers Method as a metatype, so it can serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(ty3::transfer::Method)

namespace {

// Connection names for the source and the target; cleanup closes them after every test row, so the
// next freshDatabase can open them again.
const QString kSource = QStringLiteral("src");
const QString kTarget = QStringLiteral("tgt");

void addPairColumns()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Method>("method");
}

// Adds a row for each of the four engine pairs with Append and, when bothMethods holds, also with
// Replace. That gives eight rows or four, named like "sqlite->postgres append".
void addPairRows(bool bothMethods = true)
{
    const QList<QPair<const char*, const char*>> pairs{{"sqlite", "sqlite"},
                                                       {"sqlite", "postgres"},
                                                       {"postgres", "sqlite"},
                                                       {"postgres", "postgres"}};
    for (const auto& [from, to] : pairs) {
        QTest::addRow("%s->%s append", from, to)
            << QString::fromLatin1(from) << QString::fromLatin1(to) << Method::Append;
        if (bothMethods) {
            QTest::addRow("%s->%s replace", from, to)
                << QString::fromLatin1(from) << QString::fromLatin1(to) << Method::Replace;
        }
    }
}

// Takes the first two columns of each row, joined with '|' and lowercased, so two definitions
// differing only in letter case count once in the set. fillTarget's "machine"/"asset TAG" thus
// equals the source's "MACHINE"/"Asset tag".
QSet<QString> genericRows(const QSqlDatabase& db, const QString& table)
{
    QSet<QString> out;
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    for (const QSqlRecord& r :
         ty3::sql::rows(db, QStringLiteral("SELECT * FROM ") + d.quoteIdentifier(table)))
        out.insert((r.value(0).toString() + QLatin1Char('|') + r.value(1).toString()).toLower());
    return out;
}

// Options holds a single row, so scalar yields that row's value.
QVariant optionValue(const QSqlDatabase& db, const QString& column)
{
    return ty3::sql::scalar(db, QStringLiteral("SELECT %1 FROM Options")
                                    .arg(ty3::Dialect::forDatabase(db).quoteIdentifier(column)));
}

// When no machine has the description, scalar gives an invalid QVariant; copiesAndRenumbers uses
// this to see that a machine is gone.
QVariant machineColumn(const QSqlDatabase& db, const QString& description, const QString& column)
{
    const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
    return ty3::sql::scalar(db,
                            QStringLiteral("SELECT %1 FROM Machines WHERE Description = ?")
                                .arg(d.quoteIdentifier(column)),
                            {description});
}

// `n` networks named N1..Nn, in that order of IDs.
void addNetworks(const QSqlDatabase& db, int n)
{
    // Makes the Items rows in one statement, with generate_series on PostgreSQL and a recursive
    // query on SQLite. Each Items row above the former highest ID then gets a network named after
    // its distance from that ID, and COALESCE gives 0 when Items is empty. For example, with IDs
    // up to 30 and n = 3, IDs 31, 32 and 33 become N1, N2 and N3.
    const QString first =
        ty3::sql::scalar(db, QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM Items")).toString();
    if (ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Postgres) {
        ty3::sql::exec(db,
                       QStringLiteral("INSERT INTO Items (ItemType) SELECT 'NETWORK' FROM "
                                      "generate_series(1, ?)"),
                       {n});
    } else {
        ty3::sql::exec(db,
                       QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM s WHERE i < ?) INSERT INTO Items (ItemType) SELECT "
                                      "'NETWORK' FROM s"),
                       {n});
    }
    ty3::sql::exec(db, QStringLiteral("INSERT INTO Networks (ID, Description) SELECT ID, 'N' || "
                                      "CAST(ID - %1 AS varchar(12)) FROM Items WHERE ID > %1 ORDER "
                                      "BY ID")
                           .arg(first));
}

// Makes the target refuse a network with this description. PostgreSQL gets a CHECK constraint,
// written with unquoted names that fold to lower case; SQLite gets a trigger raising ABORT. The
// description goes into the statement text between quotes, so it must hold no quote; callers pass
// names of the form N<number>.
void refuseNetwork(const QSqlDatabase& db, bool postgres, const QString& description)
{
    if (postgres) {
        ty3::sql::exec(db, QStringLiteral("ALTER TABLE networks ADD CONSTRAINT refuse_test "
                                          "CHECK (description <> '%1')")
                               .arg(description));
    } else {
        ty3::sql::exec(db, QStringLiteral("CREATE TRIGGER refuse_test BEFORE INSERT ON Networks "
                                          "WHEN NEW.Description = '%1' BEGIN SELECT "
                                          "RAISE(ABORT, 'refused by the test'); END")
                               .arg(description));
    }
}

// The schema as the file holds it (every statement, by kind and name) and its statistics.
QStringList schemaOf(const QSqlDatabase& db)
{
    // Works on SQLite only. It lists every object of the file as type|name|table|SQL in order,
    // then the rows of sqlite_stat1 when ANALYZE has made that table. Comparing two such lists
    // shows whether indexes, triggers or statistics changed across a run.
    QStringList out;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                           "ORDER BY type, name")))
        out.append(QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                               r.value(3).toString()}
                       .join(QLatin1Char('|')));
    if (ty3::sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                            "'sqlite_stat1'"))
            .toInt() > 0) {
        for (const QSqlRecord& r : ty3::sql::rows(
                 db, QStringLiteral("SELECT tbl, idx, stat FROM sqlite_stat1 ORDER BY tbl, idx")))
            out.append(
                QStringLiteral("stat|%1|%2|%3")
                    .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString()));
    }
    return out;
}

// What a run leaves of its own on the target connection: attached files, settings, functions.
QStringList connectionState(const QSqlDatabase& db)
{
    QStringList out;
    // Files attached besides the connection's own (the check of a Tessaly database may have made
    // the temporary one).
    for (const QSqlRecord& r : ty3::sql::rows(db, QStringLiteral("PRAGMA database_list"))) {
        if (r.value(1).toString() != QLatin1String("temp"))
            out.append(QStringLiteral("database ") + r.value(1).toString());
    }
    // The cache size and the ignore_check_constraints setting are recorded, so a run that changes
    // either and leaves it changed shows up.
    out.append(QStringLiteral("cache ") +
               ty3::sql::scalar(db, QStringLiteral("PRAGMA cache_size")).toString());
    out.append(QStringLiteral("checks ignored ") +
               ty3::sql::scalar(db, QStringLiteral("PRAGMA ignore_check_constraints")).toString());
    // The query fails once ty3_transfer_id is no longer registered on the connection, which gives
    // "gone".
    QSqlQuery q(db);
    out.append(QStringLiteral("map function ") +
               (q.exec(QStringLiteral("SELECT ty3_transfer_id(1)")) ? QStringLiteral("there")
                                                                    : QStringLiteral("gone")));
    return out;
}

QByteArray fileHash(const QString& file)
{
    // A file that cannot be opened gives an empty hash; otherwise the result is the SHA-256 of its
    // contents, used to show that a source file was not written to.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

} // namespace

// Each private slot is a test function run by QTest; a slot with a _data companion runs once per
// data row.
class TestTransfer : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and every data row. It also closes "same", the third
    // connection that sameDatabaseRefused opens.
    void cleanup()
    {
        ty3::closeConnection(kSource);
        ty3::closeConnection(kTarget);
        ty3::closeConnection(QStringLiteral("same"));
    }

    // The lists name only columns the schema has, and every column a record table has.
    void copyListsMatchSchema()
    {
        // The run visits 22 tables, with Items first.
        const QStringList run = ty3::transfer::runTables();
        QCOMPARE(run.size(), 22);
        QCOMPARE(run.first(), QStringLiteral("Items"));
        for (const ty3::transfer::CopyList& list : ty3::transfer::copyLists()) {
            const ty3::schema::Table* t = ty3::schema::findTable(list.table);
            QVERIFY2(t, qPrintable(list.table));
            // Every translated column must also be one of the copied columns.
            for (const QString& c : list.translated)
                QVERIFY2(list.columns.contains(c), qPrintable(list.table + QLatin1Char('.') + c));
            QStringList expected;
            // The list's columns must equal the schema's non-AutoNumber columns, in schema order.
            for (const ty3::schema::Column& c : t->columns) {
                if (c.type != ty3::schema::Type::AutoNumber)
                    expected.append(c.name);
            }
            // The single-row list, Options, leaves out the two refresh settings and copies the
            // other 68 columns; copiesAndRenumbers shows that the target keeps its own
            // Refresh_Interval.
            if (list.singleRow) {
                expected.removeAll(QStringLiteral("Refresh_Enabled"));
                expected.removeAll(QStringLiteral("Refresh_Interval"));
                QCOMPARE(list.columns.size(), 68);
            }
            QCOMPARE(list.columns, expected);
            // Exactly the record references are renumbered, a record table's own ID among them.
            for (const ty3::schema::Column& c : t->columns) {
                // A column is renumbered exactly when isReference says it holds a record ID.
                if (list.columns.contains(c.name))
                    QCOMPARE(list.isTranslated(c.name), isReference(c));
            }
        }
        QCOMPARE(ty3::transfer::findCopyList(QStringLiteral("Service"))->translated.size(), 9);
        // These are the twenty tables Replace empties: the 22 run tables without Alarms and
        // Options. This matches copiesAndRenumbers, which expects alarms to be added in both
        // methods and Options to stay one row.
        QCOMPARE(ty3::transfer::emptiedTables(),
                 QString::fromLatin1(
                     "Contacts CustomFields GenericFields GenericLinks Hyperlinks Items Journal "
                     "Machines Media Miscellany MiscUses NetworkInstalls Networks Organisations "
                     "Parts Service Software SoftwareInstalls SoftwarePackages Tasks")
                     .split(QLatin1Char(' ')));
    }

    void copiesAndRenumbers_data()
    {
        addPairColumns();
        addPairRows();
    }
    void copiesAndRenumbers()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        const Source s = fillSource(src);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        fillTarget(tgt);

        // The target's row counts and Items IDs before the run, used for the expected counts and
        // by verifyCopy.
        QHash<QString, qint64> before;
        for (const QString& t : ty3::transfer::runTables())
            before.insert(t, count(tgt, t));
        const QSet<qint64> idsBefore = itemIds(tgt);
        // Generic definitions are counted as case-insensitive sets: Replace expects the source's
        // set and Append its union with the target's. With these fixtures GenericLinks ends with 2
        // rows after Append (Manual and Diagram) and 1 after Replace. GenericFields ends with 2
        // either way, because "asset TAG" matches the source's "Asset tag".
        QSet<QString> fieldsExpected = genericRows(src, QStringLiteral("GenericFields"));
        QSet<QString> linksExpected = genericRows(src, QStringLiteral("GenericLinks"));
        if (method == Method::Append) {
            fieldsExpected.unite(genericRows(tgt, QStringLiteral("GenericFields")));
            linksExpected.unite(genericRows(tgt, QStringLiteral("GenericLinks")));
        }
        // The target's own organisation ID, taken before the run, to show that Append leaves
        // T-Machine's reference to it untouched.
        const QVariant targetOrg = ty3::sql::scalar(
            tgt, QStringLiteral("SELECT ID FROM Organisations WHERE Description = 'T-Org'"));

        Transfer transfer(src, tgt);
        transfer.run(method);

        QHash<qint64, qint64> map;
        const QString wrong = verifyCopy(src, tgt, idsBefore, &map);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        // Counts: Append adds the source's rows, Replace leaves only them; alarms are always
        // added, Options stays one row, generic definitions are not doubled.
        for (const QString& t : ty3::transfer::runTables()) {
            // With these fixtures Alarms ends with the target's one row plus the source's one, 2
            // rows, in both methods.
            qint64 expected = 0;
            if (t == QLatin1String("Options"))
                expected = 1;
            else if (t == QLatin1String("GenericFields"))
                expected = fieldsExpected.size();
            else if (t == QLatin1String("GenericLinks"))
                expected = linksExpected.size();
            else if (method == Method::Append || t == QLatin1String("Alarms"))
                expected = before.value(t) + count(src, t);
            else
                expected = count(src, t);
            QVERIFY2(count(tgt, t) == expected,
                     qPrintable(QStringLiteral("%1: %2 rows, expected %3")
                                    .arg(t)
                                    .arg(count(tgt, t))
                                    .arg(expected)));
        }

        // The map: negative, Null and unknown IDs map to Null; an Items row without a record
        // still has its new row, which no record uses.
        QVERIFY(transfer.MapID(-5).isNull());
        // The target was filled too, so the check on the map's handling of 0 also covers a run
        // whose target already had rows.
        QVERIFY(transfer.MapID(0).isNull());
        QVERIFY(transfer.MapID(999999).isNull());
        // MapID agrees with the map verifyCopy found by matching descriptions.
        QCOMPARE(transfer.MapID(s.machine).toLongLong(), map.value(s.machine));
        // orphanItem has no record yet still gets its own new Items row, of its source type
        // MACHINE.
        const QVariant orphan = transfer.MapID(s.orphanItem);
        QVERIFY(!orphan.isNull());
        QCOMPARE(ty3::sql::scalar(tgt, QStringLiteral("SELECT ItemType FROM Items WHERE ID = ?"),
                                  {orphan})
                     .toString(),
                 QStringLiteral("MACHINE"));
        // The ID map holds one entry per source Items row, the orphan included.
        QCOMPARE(count(src, QStringLiteral("Items")), qint64(transfer.idMap().size()));

        // The peripheral's negative and dangling references arrived as Null, and the
        // self-referencing machine points at its own new ID.
        QVERIFY(
            machineColumn(tgt, QStringLiteral("S-Peripheral"), QStringLiteral("UserID")).isNull());
        QVERIFY(machineColumn(tgt, QStringLiteral("S-Peripheral"), QStringLiteral("VendorID"))
                    .isNull());
        QCOMPARE(machineColumn(tgt, QStringLiteral("S-Self"), QStringLiteral("AttachmentID"))
                     .toLongLong(),
                 map.value(s.selfRef));

        // Options: the source's settings and user, the target's own refresh settings.
        QCOMPARE(optionValue(tgt, QStringLiteral("UserID")).toLongLong(), map.value(s.contact));
        // UserID was renumbered to the contact's new ID, and BarCodes_Type and the Journal flag
        // come from the source. Refresh_Interval keeps the target's 77 instead of the source's 5.
        QCOMPARE(optionValue(tgt, QStringLiteral("BarCodes_Type")).toString(),
                 QStringLiteral("Code 39"));
        QCOMPARE(optionValue(tgt, QStringLiteral("Journal_Machines_Create")).toBool(), false);
        QCOMPARE(optionValue(tgt, QStringLiteral("Refresh_Interval")).toInt(), 77);

        // The target's own records stay as they were in Append, and its alarms in both methods.
        QCOMPARE(count(tgt, QStringLiteral("Alarms")) > count(src, QStringLiteral("Alarms")), true);
        // The target's alarm stays, so the target has more alarms than the source in either
        // method. In Append the target's machine still points at the organisation ID it had; in
        // Replace the machine is gone and the query finds no row.
        if (method == Method::Append) {
            QCOMPARE(machineColumn(tgt, QStringLiteral("T-Machine"), QStringLiteral("VendorID")),
                     targetOrg);
        } else {
            QVERIFY(
                !machineColumn(tgt, QStringLiteral("T-Machine"), QStringLiteral("ID")).isValid());
        }
    }

    // Appending the same source twice gives two copies with different IDs.
    void appendTwice()
    {
        // The target has no records of its own, so the doubled machine count comes only from the
        // two runs.
        QSqlDatabase src = ty3test::freshDatabase(ty3::Engine::Sqlite, kSource);
        fillSource(src);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kTarget);
        Transfer transfer(src, tgt);
        transfer.run(Method::Append);
        // The first run's map is copied here, before the second run replaces it.
        const auto first = transfer.idMap();
        transfer.run(Method::Append);
        QCOMPARE(count(tgt, QStringLiteral("Machines")),
                 2 * count(src, QStringLiteral("Machines")));
        // The second run maps the same number of source IDs, and each of its new IDs lies above
        // the first run's last new ID, so the two copies share no IDs.
        QCOMPARE(transfer.idMap().size(), first.size());
        for (size_t i = 0; i < first.size(); ++i)
            QVERIFY(transfer.idMap()[i].second > first.back().second);
        // Definitions and the Options row are not doubled.
        QCOMPARE(count(tgt, QStringLiteral("GenericFields")),
                 count(src, QStringLiteral("GenericFields")));
        // The Options row is not added a second time.
        QCOMPARE(count(tgt, QStringLiteral("Options")), qint64(1));
    }

    // A row the target refuses midway: the target is exactly as before and the error names the
    // table and the row.
    void refusedRowRollsBack_data()
    {
        addPairColumns();
        addPairRows();
    }
    void refusedRowRollsBack()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        const Source s = fillSource(src);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        fillTarget(tgt);
        // The target refuses S-Peripheral, by a CHECK constraint on PostgreSQL and by a trigger
        // raising ABORT on SQLite.
        if (to == QLatin1String("postgres")) {
            ty3::sql::exec(tgt, QStringLiteral("ALTER TABLE machines ADD CONSTRAINT refuse_test "
                                               "CHECK (description <> 'S-Peripheral')"));
        } else {
            ty3::sql::exec(
                tgt, QStringLiteral("CREATE TRIGGER refuse_test BEFORE INSERT ON Machines WHEN "
                                    "NEW.Description = 'S-Peripheral' BEGIN SELECT "
                                    "RAISE(ABORT, 'refused by the test'); END"));
        }
        // A picture of the target taken before the run, compared after the failure.
        const QStringList before = dump(tgt);

        Transfer transfer(src, tgt);
        try {
            transfer.run(method);
            QFAIL("the refused row went unnoticed");
        } catch (const ty3::transfer::TransferError& e) {
            // S-Peripheral is the second Machines row fillSource makes, after S-Machine, so the
            // error names Machines, row 2 and the peripheral's source ID.
            QCOMPARE(e.table(), QStringLiteral("Machines"));
            QCOMPARE(e.sourceId().toLongLong(), qint64(s.peripheral));
            QCOMPARE(e.row(), qint64(2));
            QVERIFY2(e.message().contains(QStringLiteral("\"Machines\" at row 2 (ID %1 in the "
                                                         "source)")
                                              .arg(s.peripheral)),
                     qPrintable(e.message()));
        }
        QCOMPARE(dump(tgt), before);
        // The connection is usable afterwards: a second run without the obstacle succeeds.
        ty3::sql::exec(tgt, to == QLatin1String("postgres")
                                ? QStringLiteral("ALTER TABLE machines DROP CONSTRAINT refuse_test")
                                : QStringLiteral("DROP TRIGGER refuse_test"));
        transfer.run(method);
        // Replace leaves as many machines as the source has, and Append one more for T-Machine,
        // hence "at least".
        QVERIFY(count(tgt, QStringLiteral("Machines")) >= count(src, QStringLiteral("Machines")));
    }

    // Texts that the bulk paths must carry as they are: the characters COPY's text form escapes,
    // quotes, a literal \N, non-ASCII letters, an empty text beside a Null, a full column whose
    // last character lies outside the Basic Multilingual Plane.
    void awkwardTextsArrive_data()
    {
        addPairColumns();
        addPairRows(false);
    }
    void awkwardTextsArrive()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        fillSource(src);
        // A lone \N is COPY's mark for Null and a lone \. its end-of-data mark, so each must
        // arrive as ordinary text. The other texts mix backslashes, tabs, three kinds of line
        // break, quotes, separators and letters beyond ASCII.
        const QStringList texts{
            QStringLiteral("back\\slash \\N \\. \\\\t"),
            QStringLiteral("tab\there\tand\tthere"),
            QStringLiteral("line\nbreak\r\nand\rreturn\n"),
            QStringLiteral("quotes ' \" '' \"\" , ; |"),
            QStringLiteral("Grüße aus Köln – ß € 東京 ñ"),
            QStringLiteral("\\N"),
            QStringLiteral("\\."),
            QStringLiteral("trailing backslash \\"),
        };
        QStringList descriptions;
        for (int i = 0; i < texts.size(); ++i) {
            // The "A<i> " prefix keeps descriptions unique even where texts share their first 30
            // characters.
            const QString description = QStringLiteral("A%1 ").arg(i) + texts[i].left(30);
            descriptions.append(description);
            // Name is cut to 20 characters, Make is an empty text and Model is left out, so both
            // an empty text and a Null must keep their kind. Notes joins every text with this one,
            // putting each awkward sequence next to the others.
            const int id = record(src, QStringLiteral("Machines"),
                                  {{QStringLiteral("Description"), description},
                                   {QStringLiteral("Name"), texts[i].left(20)},
                                   {QStringLiteral("Make"), QString(QLatin1String(""))},
                                   {QStringLiteral("Notes"), texts.join(texts[i])}});
            // The custom field carries the text whole, under the same description, so the same
            // texts are checked in a table whose rows are not records.
            insertRow(src, QStringLiteral("CustomFields"),
                      {{QStringLiteral("Description"), description},
                       {QStringLiteral("ItemID"), id},
                       {QStringLiteral("Value"), texts[i]}});
        }
        // A full Name whose last character is an emoji: 50 characters, as the column takes, in
        // 51 UTF-16 units.
        const QString fullName = QString(49, QLatin1Char('x')) + QStringLiteral("\U0001F600");
        record(src, QStringLiteral("Machines"),
               {{QStringLiteral("Description"), QStringLiteral("A full name")},
                {QStringLiteral("Name"), fullName}});
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        fillTarget(tgt);
        const QSet<qint64> idsBefore = itemIds(tgt);

        // A temporary Transfer is enough, since neither its map nor a second run is needed.
        Transfer(src, tgt).run(method);

        const QString wrong = verifyCopy(src, tgt, idsBefore);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The 50-character name arrives whole, not cut inside its surrogate pair.
        QCOMPARE(
            machineColumn(tgt, QStringLiteral("A full name"), QStringLiteral("Name")).toString(),
            fullName);
        // Exactly as written, checked apart from the comparison above.
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(machineColumn(tgt, descriptions[i], QStringLiteral("Notes")).toString(),
                     texts.join(texts[i]));
            QCOMPARE(machineColumn(tgt, descriptions[i], QStringLiteral("Name")).toString(),
                     texts[i].left(20));
            const QVariant empty = machineColumn(tgt, descriptions[i], QStringLiteral("Make"));
            // Make was written as an empty text, so it must not come back as Null; Model was never
            // set, so it must.
            QVERIFY(!empty.isNull());
            QCOMPARE(empty.toString(), QString());
            QVERIFY(machineColumn(tgt, descriptions[i], QStringLiteral("Model")).isNull());
            QCOMPARE(ty3::sql::scalar(tgt,
                                      QStringLiteral("SELECT Value FROM CustomFields WHERE "
                                                     "Description = ?"),
                                      {descriptions[i]})
                         .toString(),
                     texts[i]);
        }
    }

    // COPY's text form, byte for byte.
    void copyTextEscaping()
    {
        QByteArray out;
        // Backslash, tab, newline and carriage return come out as backslash escapes, so the text
        // "\N" becomes "\\N" and cannot be read as Null. Non-ASCII letters come out as their UTF-8
        // bytes.
        ty3::pg::appendCopyText(out, QStringLiteral("a\\b\tc\nd\re\\N ä€"));
        QCOMPARE(out, QByteArray("a\\\\b\\tc\\nd\\re\\\\N \xc3\xa4\xe2\x82\xac"));
        out.clear();
        // A null QString adds nothing at all.
        ty3::pg::appendCopyText(out, QString());
        QCOMPARE(out, QByteArray());
    }

    // A row refused far into a large table, after whole blocks of rows and IDs were sent: the
    // target is exactly as it was, and the error names the row and its source ID.
    void refusedRowInLaterBlockRollsBack_data()
    {
        addPairColumns();
        addPairRows(false);
    }
    void refusedRowInLaterBlockRollsBack()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        // The table is one block and 50 rows long, and the refused row lies 7 rows into the second
        // block, so a whole block has already been sent when the refusal comes.
        const int rows = ty3::transfer::TargetWriter::kCopyBlockRows + 50;
        const int refusedAt = ty3::transfer::TargetWriter::kCopyBlockRows + 7;
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        addNetworks(src, rows);
        // On a fresh source addNetworks names the networks from N1 onwards, so N<refusedAt> is the
        // refusedAt-th network; its source ID is looked up by that name.
        const QString refused = QStringLiteral("N%1").arg(refusedAt);
        const qint64 refusedId =
            ty3::sql::scalar(src, QStringLiteral("SELECT ID FROM Networks WHERE Description = ?"),
                             {refused})
                .toLongLong();
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        fillTarget(tgt);
        refuseNetwork(tgt, to == QLatin1String("postgres"), refused);
        const QStringList before = dump(tgt);
        // The Items count is checked on its own as well as within the dump.
        const qint64 itemsBefore = count(tgt, QStringLiteral("Items"));

        Transfer transfer(src, tgt);
        try {
            transfer.run(method);
            QFAIL("the refused row went unnoticed");
        } catch (const ty3::transfer::TransferError& e) {
            QCOMPARE(e.table(), QStringLiteral("Networks"));
            // The row number counts the table's source rows from one, so it equals refusedAt.
            QCOMPARE(e.row(), qint64(refusedAt));
            QCOMPARE(e.sourceId().toLongLong(), refusedId);
            QVERIFY2(e.message().contains(QStringLiteral("left as it was")),
                     qPrintable(e.message()));
        }
        // The Items rows sent for new IDs are gone as well.
        QCOMPARE(count(tgt, QStringLiteral("Items")), itemsBefore);
        QCOMPARE(dump(tgt), before);
        // The connection is usable afterwards.
        ty3::sql::exec(tgt, to == QLatin1String("postgres")
                                ? QStringLiteral("ALTER TABLE networks DROP CONSTRAINT refuse_test")
                                : QStringLiteral("DROP TRIGGER refuse_test"));
        transfer.run(method);
        // fillTarget makes no networks, so the target ends with exactly the source's rows.
        QCOMPARE(count(tgt, QStringLiteral("Networks")), qint64(rows));
    }

    // An Items row refused in a later block of new IDs: nothing stays, the row is named.
    void refusedItemRollsBack_data()
    {
        addPairColumns();
        addPairRows(false);
    }
    void refusedItemRollsBack()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        // kItemBlock plus 40 networks, with the refused one 3 rows into the second block of new
        // IDs.
        const int rows = Transfer::kItemBlock + 40;
        const int refusedAt = Transfer::kItemBlock + 3;
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        addNetworks(src, rows);
        const qint64 refusedId =
            ty3::sql::scalar(src, QStringLiteral("SELECT ID FROM Networks WHERE Description = ?"),
                             {QStringLiteral("N%1").arg(refusedAt)})
                .toLongLong();
        // The source's Items row for that network gets a type the target will refuse, so the
        // failure comes while new Items rows are written.
        ty3::sql::exec(src, QStringLiteral("UPDATE Items SET ItemType = 'REFUSED' WHERE ID = ?"),
                       {refusedId});
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        fillTarget(tgt);
        if (to == QLatin1String("postgres")) {
            ty3::sql::exec(tgt, QStringLiteral("ALTER TABLE items ADD CONSTRAINT refuse_test "
                                               "CHECK (itemtype <> 'REFUSED')"));
        } else {
            ty3::sql::exec(tgt,
                           QStringLiteral("CREATE TRIGGER refuse_test BEFORE INSERT ON Items WHEN "
                                          "NEW.ItemType = 'REFUSED' BEGIN SELECT RAISE(ABORT, "
                                          "'refused by the test'); END"));
        }
        const QStringList before = dump(tgt);

        Transfer transfer(src, tgt);
        try {
            transfer.run(method);
            QFAIL("the refused row went unnoticed");
        } catch (const ty3::transfer::TransferError& e) {
            QCOMPARE(e.table(), QStringLiteral("Items"));
            // The source holds only these networks' Items rows, so the refused Items row's place
            // equals the network's place, refusedAt.
            QCOMPARE(e.row(), qint64(refusedAt));
            QCOMPARE(e.sourceId().toLongLong(), refusedId);
            QVERIFY2(e.message().contains(QStringLiteral("REFUSED")), qPrintable(e.message()));
        }
        QCOMPARE(dump(tgt), before);
    }

    // A cancel while a block of rows is still on its way: nothing of the run stays, and the
    // connection takes the next run.
    void cancelInBlockRollsBack_data()
    {
        addPairColumns();
        addPairRows(false);
    }
    void cancelInBlockRollsBack()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        // 3000 networks, with the cancel asked for when Networks has advanced to 1500.
        const int rows = 3000;
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        addNetworks(src, rows);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        fillTarget(tgt);
        const QStringList before = dump(tgt);

        QString table;
        qint64 tableDone = 0;
        ty3::transfer::Observer observer;
        // tableStarted and advanced record where the run is, and cancelRequested asks to stop only
        // at exactly 1500 rows into Networks.
        observer.tableStarted = [&](const QString& t, qint64) { table = t; };
        observer.advanced = [&](qint64 done, qint64) { tableDone = done; };
        observer.cancelRequested = [&] {
            return table == QLatin1String("Networks") && tableDone == rows / 2;
        };
        Transfer transfer(src, tgt);
        transfer.setObserver(observer);
        // The cancel comes out of run as ty3::UserCancelled.
        QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, transfer.run(method));
        // Progress stopped exactly where the cancel was asked for.
        QCOMPARE(tableDone, qint64(rows / 2));
        QCOMPARE(dump(tgt), before);

        // An empty observer removes the cancel, and the same Transfer on the same connections then
        // completes the run.
        transfer.setObserver({});
        transfer.run(method);
        QCOMPARE(count(tgt, QStringLiteral("Networks")), qint64(rows));
    }

    // The target itself as the source is refused before anything is written, however the
    // second connection reaches it: another spelling of the path, a symbolic or a hard link
    // (which Append would otherwise copy into itself), another spelling of the server.
    void sameDatabaseRefused_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("how");
        // The SQLite rows reach the target file by another spelling of its path, by a symbolic
        // link and by a hard link. The PostgreSQL row reaches the same database through another
        // form of the server name.
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite, another spelling") << "spelling";
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite, symbolic link") << "symlink";
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite, hard link") << "hardlink";
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres, another spelling")
            << "spelling";
    }
    void sameDatabaseRefused()
    {
        QFETCH(QString, engine);
        QFETCH(QString, how);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(engine), kTarget);
        fillTarget(tgt);
        QSqlDatabase same;
        if (engine == QLatin1String("sqlite")) {
            const QFileInfo file(tgt.databaseName());
            // The "/./" spelling names the same file with a different text.
            QString path = file.absolutePath() + QStringLiteral("/./") + file.fileName();
            if (how == QLatin1String("symlink")) {
                path = file.absolutePath() + QStringLiteral("/symbolic.mdb");
                QVERIFY(QFile::link(file.absoluteFilePath(), path));
            } else if (how == QLatin1String("hardlink")) {
                path = file.absolutePath() + QStringLiteral("/hard.mdb");
                // POSIX link() makes a second directory entry for the same file and returns 0 on
                // success.
                QCOMPARE(::link(QFile::encodeName(file.absoluteFilePath()).constData(),
                                QFile::encodeName(path).constData()),
                         0);
                // The hard link's canonical path differs from the file's, so comparing canonical
                // paths alone would not find them the same; sameFile still must.
                QVERIFY(QFileInfo(path).canonicalFilePath() != file.canonicalFilePath());
            }
            QVERIFY(ty3::transfer::sameFile(path, file.absoluteFilePath()));
            same = ty3::openSqlite(QStringLiteral("same"), path, true);
        } else {
            const ty3test::PgServer server = ty3test::pgServer();
            ty3::ServerLogin login;
            // The target's database, reached with the server written as localhost:<port> and the
            // test server's login.
            login.server = QStringLiteral("localhost:%1").arg(server.port);
            login.database = tgt.databaseName();
            login.user = server.user;
            login.password = server.password;
            same = ty3::openPostgres(QStringLiteral("same"), login);
        }
        const QStringList before = dump(tgt);
        Transfer transfer(same, tgt);
        try {
            transfer.run(Method::Append);
            QFAIL("copying a database onto itself was not refused");
        } catch (const ty3::Error& e) {
            // The refusal comes before any write, so the dump below is unchanged.
            QVERIFY2(e.message().contains(QStringLiteral("target database itself")),
                     qPrintable(e.message()));
        }
        QCOMPARE(dump(tgt), before);
        // A different database of the same engine is accepted.
        QSqlDatabase other = ty3test::freshDatabase(ty3test::engineFromName(engine), kSource);
        // A fresh database of the same engine is not taken for the target, while the connection to
        // the target itself is.
        QVERIFY(!ty3::transfer::sameDatabase(other, tgt));
        QVERIFY(ty3::transfer::sameDatabase(same, tgt));
        if (engine == QLatin1String("sqlite"))
            QVERIFY(!ty3::transfer::sameFile(other.databaseName(), tgt.databaseName()));
    }

    // A target that runs out of room midway (a full disk): the run stops at the first sign of
    // it, without trying the rows one by one outside the undone transaction; the message says
    // the disk is full, and the target is exactly as before. SQLite: a capped page count; the
    // server: its own disk-full code, raised by a trigger.
    void diskFullLeavesTargetAsItWas_data()
    {
        // Four rows: two SQLite-to-SQLite rows, one per method, and one row from a server and one
        // to a server.
        addPairColumns();
        QTest::newRow("sqlite->sqlite") << "sqlite"
                                        << "sqlite" << Method::Append;
        QTest::newRow("sqlite->sqlite replace") << "sqlite"
                                                << "sqlite" << Method::Replace;
        QTest::newRow("postgres->sqlite") << "postgres"
                                          << "sqlite" << Method::Append;
        QTest::newRow("sqlite->postgres") << "sqlite"
                                          << "postgres" << Method::Append;
    }
    void diskFullLeavesTargetAsItWas()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        fillSource(src);
        // 6000 extra networks, so the copy outgrows the room that is left.
        addNetworks(src, 6000);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        fillTarget(tgt);
        int pages = 0;
        if (to == QLatin1String("sqlite")) {
            pages = ty3::sql::scalar(tgt, QStringLiteral("PRAGMA page_count")).toInt();
            // Room for a part of the copy only.
            ty3::sql::scalar(tgt, QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 40));
        } else {
            // On PostgreSQL a trigger raises the server's disk_full error at N3000, with a message
            // shaped like the server's own.
            ty3::sql::exec(
                tgt, QStringLiteral("CREATE FUNCTION full_disk() RETURNS trigger AS $$ BEGIN IF "
                                    "NEW.description = 'N3000' THEN RAISE EXCEPTION 'could not "
                                    "extend file \"base/1/2\": No space left on device' USING "
                                    "ERRCODE = 'disk_full'; END IF; RETURN NEW; END $$ LANGUAGE "
                                    "plpgsql"));
            ty3::sql::exec(tgt, QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON networks "
                                               "FOR EACH ROW EXECUTE FUNCTION full_disk()"));
        }
        const QStringList before = dump(tgt);

        Transfer transfer(src, tgt);
        try {
            transfer.run(method);
            QFAIL("the full disk went unnoticed");
        } catch (const ty3::transfer::TransferError& e) {
            // A full disk must not be reported as a refused row.
            QFAIL(qPrintable(QStringLiteral("told as a refused row: ") + e.message()));
        } catch (const ty3::DatabaseError& e) {
            // The message is the program's own wording: it names the full disk and the untouched
            // target, and it carries neither engine's raw text.
            QCOMPARE(e.failure(), ty3::DbFailure::DiskFull);
            QVERIFY2(e.message().contains(QStringLiteral("The disk is full")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("left as it was")),
                     qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QStringLiteral("database or disk is full")) &&
                         !e.message().contains(QStringLiteral("No space left")),
                     qPrintable(e.message()));
        }
        QCOMPARE(dump(tgt), before);
        if (to == QLatin1String("sqlite"))
            QVERIFY(!ty3::transactionOpen(tgt)); // nothing left open either

        // With room again, the same run goes through on the same connections.
        if (to == QLatin1String("sqlite"))
            ty3::sql::scalar(tgt, QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 100000));
        else
            ty3::sql::exec(tgt, QStringLiteral("DROP TRIGGER full_disk ON networks"));
        // With the cap raised by 100000 pages, or the trigger dropped, the same Transfer runs
        // again on the same connections.
        transfer.run(method);
        // The target had no networks, so the two counts are equal.
        QCOMPARE(count(tgt, QStringLiteral("Networks")), count(src, QStringLiteral("Networks")));
    }

    // A row whose refusal makes SQLite end the whole transaction (as a full disk can): nothing is
    // tried again outside it, so no row of the run lands in the target on its own.
    void transactionEndedByTheEngineWritesNothing_data()
    {
        addPairColumns();
        QTest::newRow("sqlite->sqlite") << "sqlite"
                                        << "sqlite" << Method::Append;
        QTest::newRow("postgres->sqlite") << "postgres"
                                          << "sqlite" << Method::Replace;
    }
    void transactionEndedByTheEngineWritesNothing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        fillSource(src);
        addNetworks(src, 300);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        fillTarget(tgt);
        // RAISE(ROLLBACK) ends SQLite's whole transaction, not only the statement, at N150 of the
        // 300 added networks.
        ty3::sql::exec(tgt, QStringLiteral("CREATE TRIGGER undo_all BEFORE INSERT ON Networks "
                                           "WHEN NEW.Description = 'N150' BEGIN SELECT "
                                           "RAISE(ROLLBACK, 'undone by the test'); END"));
        const QStringList before = dump(tgt);

        Transfer transfer(src, tgt);
        try {
            transfer.run(method);
            QFAIL("the undone transaction went unnoticed");
        } catch (const ty3::Error& e) {
            // The engine's text is carried into the message, together with the statement that the
            // target was left as it was.
            QVERIFY2(e.message().contains(QStringLiteral("undone by the test")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("left as it was")),
                     qPrintable(e.message()));
        }
        QCOMPARE(dump(tgt), before);
        // The transaction the engine ended is not left open.
        QVERIFY(!ty3::transactionOpen(tgt));
    }

    // The connection to a server target breaks while the server runs the final COMMIT (its
    // session ended by another): the run asks the server, once connected again, how the import
    // ended, and says the target was left as it was only once the server has said so.
    void commitCutShortIsAskedAbout()
    {
        // Needs both engines: a SQLite source and a server target.
        TY3_REQUIRE_ENGINE(QStringLiteral("sqlite"));
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        QSqlDatabase src = ty3test::freshDatabase(ty3::Engine::Sqlite, kSource);
        fillSource(src);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Postgres, kTarget);
        fillTarget(tgt);
        // The COMMIT takes seconds.
        ty3::sql::exec(
            tgt, QStringLiteral("CREATE FUNCTION slow_commit() RETURNS trigger LANGUAGE plpgsql "
                                "AS $$ BEGIN PERFORM pg_sleep(4); RETURN NULL; END $$"));
        // The constraint trigger is deferred, so it runs at COMMIT and sleeps 4 seconds for each
        // network inserted. fillSource adds one network, so the COMMIT lasts at least 4 seconds.
        ty3::sql::exec(tgt, QStringLiteral("CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON "
                                           "Networks DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                                           "EXECUTE FUNCTION slow_commit()"));
        const QStringList before = dump(tgt);
        // The server process of the target's session, which the other client looks for.
        const qint64 backend =
            ty3::sql::scalar(tgt, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        const QString database = tgt.databaseName();
        // Another client ends the target's session once it is committing.
        bool ended = false;
        // The other client runs on its own thread with its own connection, since a Qt SQL
        // connection is used only from the thread that made it. Every 50 ms it ends the target's
        // session once that session is running COMMIT.
        std::thread other([&] {
            const QString name = QStringLiteral("tgt_ender");
            {
                // The host, port and login come from the test environment's PostgreSQL variables.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
                db.setHostName(qEnvironmentVariable("TY3_TEST_PGHOST"));
                db.setPort(qEnvironmentVariableIntValue("TY3_TEST_PGPORT"));
                db.setUserName(qEnvironmentVariable("TY3_TEST_PGUSER"));
                db.setPassword(qEnvironmentVariable("TY3_TEST_PGPASSWORD"));
                db.setDatabaseName(database);
                QElapsedTimer waited;
                waited.start();
                // Loops while the connection opens, until the session has been ended or 60 seconds
                // have passed.
                while (db.open() && !ended && waited.elapsed() < 60000) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM "
                                          "pg_stat_activity WHERE pid = %1 AND query = 'COMMIT' "
                                          "AND state = 'active'")
                               .arg(backend));
                    // pg_terminate_backend returns true when it ended the session. No row, as
                    // before the COMMIT starts, or a false value keeps the loop going.
                    ended = q.next() && q.value(0).toBool();
                    QThread::msleep(50);
                }
            }
            // The connection object went out of scope in the block above, so the name can be
            // removed with no connection still in use.
            QSqlDatabase::removeDatabase(name);
        });
        QString told;
        Transfer transfer(src, tgt);
        try {
            transfer.run(Method::Append);
        } catch (const ty3::Error& e) {
            // The message is kept and checked only after the other thread has finished.
            told = e.message();
        }
        other.join();
        // The session was indeed ended during COMMIT, so the message comes from that case.
        QVERIFY(ended);
        QVERIFY2(told.contains(QStringLiteral("lost while the import was being committed")) &&
                     told.contains(QStringLiteral("confirmed that it kept nothing")) &&
                     told.contains(QStringLiteral("left as it was")),
                 qPrintable(told));
        // The server kept nothing of the import.
        QCOMPARE(dump(tgt), before);
    }

    // A source that is not a Tessaly database is refused before anything is read or written.
    void foreignSourceRefused()
    {
        // A plain SQLite file whose only table is an Items table of another shape.
        const QString file = ty3test::tempRoot() + QStringLiteral("/recipes.db");
        {
            QSqlDatabase raw =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(file);
            QVERIFY(raw.open());
            ty3::sql::exec(raw, QStringLiteral("CREATE TABLE Items (ID INTEGER, Name TEXT)"));
            raw.close();
        }
        // The "raw" connection is closed and removed before the file is opened as the source.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        QSqlDatabase src = ty3::openSqlite(kSource, file, true);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kTarget);
        fillTarget(tgt);
        const QStringList before = dump(tgt);
        Transfer transfer(src, tgt);
        try {
            transfer.run(Method::Replace);
            QFAIL("a foreign source was read");
        } catch (const ty3::Error& e) {
            // The message names the foreign file.
            QVERIFY2(
                e.message().contains(QStringLiteral("\"%1\" is not a Tessaly database").arg(file)),
                qPrintable(e.message()));
        }
        QCOMPARE(dump(tgt), before);
    }

    // Cancel between rows: nothing of the run stays; progress reports every table in order.
    void cancelAndProgress()
    {
        QSqlDatabase src = ty3test::freshDatabase(ty3::Engine::Sqlite, kSource);
        fillSource(src);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kTarget);
        fillTarget(tgt);
        const QStringList before = dump(tgt);

        qint64 total = -1;
        qint64 lastDone = 0;
        QStringList tables;
        QStringList statuses;
        QHash<QString, qint64> rows;
        int stopAfter = -1;
        ty3::transfer::Observer observer;
        // The callbacks record the statuses, the announced total and each table's announced row
        // count. advanced checks that the overall count grows by exactly one per call.
        observer.status = [&](const QString& text) { statuses.append(text); };
        observer.totals = [&](qint64 n) { total = n; };
        observer.tableStarted = [&](const QString& t, qint64 n) {
            tables.append(t);
            rows.insert(t, n);
        };
        observer.advanced = [&](qint64, qint64 done) {
            QCOMPARE(done, lastDone + 1);
            lastDone = done;
        };
        // Cancel is asked for once five rows are done.
        observer.cancelRequested = [&] { return stopAfter >= 0 && lastDone >= stopAfter; };

        Transfer transfer(src, tgt);
        transfer.setObserver(observer);
        stopAfter = 5;
        QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, transfer.run(Method::Replace));
        // The run stopped right after the fifth row.
        QCOMPARE(lastDone, qint64(5));
        QCOMPARE(dump(tgt), before);

        stopAfter = -1;
        lastDone = 0;
        tables.clear();
        statuses.clear();
        transfer.run(Method::Replace);
        // The second run reports every run table in run order, and the three steps in order.
        QCOMPARE(tables, ty3::transfer::runTables());
        QCOMPARE(statuses, QStringList({QStringLiteral("Calculating totals"),
                                        QStringLiteral("Emptying target database"),
                                        QStringLiteral("Importing data")}));
        qint64 expected = 0;
        for (const QString& t : tables) {
            const qint64 n = count(src, t);
            // Each table's announced count equals the source's rows, with Options at most one.
            QCOMPARE(rows.value(t), t == QLatin1String("Options") ? qMin<qint64>(n, 1) : n);
            expected += rows.value(t);
        }
        // The total is the sum of the announced counts, and the last progress reaches it.
        QCOMPARE(total, expected);
        QCOMPARE(lastDone, total);
    }

    // Between two SQLite files the rows go inside the engine, with the source attached read-only
    // under a name that must be escaped, and tables emptied for the run get their indexes made
    // again after their rows: the target's schema and statistics end as they were, its indexes
    // agree with its rows, the connection has nothing of the run left, and the source file is
    // untouched. Also when a row is refused in a later block of rows.
    void engineCopyKeepsTheSchema_data()
    {
        QTest::addColumn<Method>("method");
        QTest::addColumn<bool>("refused");
        QTest::newRow("append") << Method::Append << false;
        QTest::newRow("replace") << Method::Replace << false;
        QTest::newRow("replace, refused in a later block") << Method::Replace << true;
    }
    void engineCopyKeepsTheSchema()
    {
        QFETCH(Method, method);
        QFETCH(bool, refused);
        // Two whole chunks and ten rows, with the refusal 5 rows into the second chunk.
        const int networks = 2 * Transfer::kEngineChunk + 10;
        const int refusedAt = Transfer::kEngineChunk + 5;
        QString file;
        {
            // The source is built under the usual connection, then closed so its file can be
            // copied.
            QSqlDatabase made = ty3test::freshDatabase(ty3::Engine::Sqlite, kSource);
            fillSource(made);
            addNetworks(made, networks);
            file = made.databaseName();
        }
        ty3::closeConnection(kSource);
        // The copy's name holds '?', '#' and '%', which carry meaning in a SQLite file: URI, and
        // letters beyond ASCII, so attaching it needs escaping.
        const QString awkward =
            QFileInfo(file).absolutePath() + QStringLiteral("/so?urce #1 %41 Gr\u00fc\u00dfe.mdb");
        QFile::remove(awkward);
        QVERIFY(QFile::copy(file, awkward));
        QSqlDatabase src = ty3::openSqlite(kSource, awkward, true);
        // The hash of the source file before the run, to show that the run does not write to it.
        const QByteArray sourceBefore = fileHash(awkward);

        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kTarget);
        fillTarget(tgt);
        // ANALYZE gives the target statistics in sqlite_stat1, which the run must leave as they
        // were.
        ty3::sql::exec(tgt, QStringLiteral("ANALYZE"));
        if (refused)
            refuseNetwork(tgt, false, QStringLiteral("N%1").arg(refusedAt));
        const QStringList schemaBefore = schemaOf(tgt);
        QVERIFY(!schemaBefore.filter(QStringLiteral("stat|")).isEmpty());
        const QStringList stateBefore = connectionState(tgt);
        const QStringList rowsBefore = dump(tgt);
        const QSet<qint64> idsBefore = itemIds(tgt);

        Transfer transfer(src, tgt);
        if (refused) {
            try {
                transfer.run(method);
                QFAIL("the refused row went unnoticed");
            } catch (const ty3::transfer::TransferError& e) {
                QCOMPARE(e.table(), QStringLiteral("Networks"));
                // Its place among the source's networks, in the order of their IDs.
                const qint64 place =
                    ty3::sql::scalar(src,
                                     QStringLiteral("SELECT COUNT(*) FROM Networks WHERE ID <= "
                                                    "(SELECT ID FROM Networks WHERE Description "
                                                    "= ?)"),
                                     {QStringLiteral("N%1").arg(refusedAt)})
                        .toLongLong();
                // fillSource's S-Network was made before the added networks, so N<refusedAt> sits
                // at place refusedAt + 1, that is kEngineChunk + 6, past the first chunk.
                QVERIFY(place > Transfer::kEngineChunk);
                QCOMPARE(e.row(), place);
            }
            QCOMPARE(dump(tgt), rowsBefore);
        } else {
            transfer.run(method);
            const QString wrong = verifyCopy(src, tgt, idsBefore);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        // Whether the row was refused or not, the schema, statistics, index integrity, connection
        // state and source file must all be as before.
        QCOMPARE(schemaOf(tgt), schemaBefore);
        QCOMPARE(ty3::sql::scalar(tgt, QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(connectionState(tgt).join(QLatin1Char(',')), stateBefore.join(QLatin1Char(',')));
        QCOMPARE(fileHash(awkward), sourceBefore);
    }

    // The pieces of the copy inside the engine: the attachment is read-only and refused inside a
    // transaction; the functions give what MapID() and the row way give; a long statement stops
    // when the poll says so; and nothing of it stays on the connection.
    void attachedSource()
    {
        using ty3::transfer::AttachedSource;
        using ty3::transfer::EngineStatement;
        QSqlDatabase src = ty3test::freshDatabase(ty3::Engine::Sqlite, kSource);
        fillSource(src);
        const QString file = src.databaseName();
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kTarget);
        const QStringList stateBefore = connectionState(tgt);
        // An ID map whose old IDs have gaps: 3, 4 and 9.
        ty3::transfer::IdMap map{{3, 103}, {4, 104}, {9, 109}};
        {
            ty3::Transaction work(tgt);
            // Attaching inside an open transaction is refused with a null result.
            QVERIFY(!AttachedSource::attach(tgt, file, &map));
        }
        {
            std::unique_ptr<AttachedSource> attached = AttachedSource::attach(tgt, file, &map);
            QVERIFY(attached);
            // While attached, the connection shows the extra database and the functions.
            QVERIFY(connectionState(tgt) != stateBefore);
            // The source is attached read-only, so a delete through it fails and its rows stay.
            QVERIFY_THROWS_EXCEPTION(
                ty3::DatabaseError,
                ty3::sql::exec(tgt, QStringLiteral("DELETE FROM ty3source.Machines")));
            QVERIFY(count(src, QStringLiteral("Machines")) > 0);

            const auto value = [&](const QString& expression) {
                return ty3::sql::scalar(tgt, QStringLiteral("SELECT ") + expression);
            };
            // IDs with a gap, then without.
            for (int round = 0; round < 2; ++round) {
                // The attachment was given the address of map, so assigning a new map between
                // rounds changes the function's answers without attaching again.
                for (const auto& [old, now] : map)
                    QCOMPARE(value(QStringLiteral("ty3_transfer_id(%1)").arg(old)).toLongLong(),
                             qint64(now));
                // Null reads as 0; a text is no ID; 5 falls into the gap of the first map.
                for (const char* none : {"NULL", "-3", "0", "2", round ? "8" : "5", "10", "'4'"})
                    QVERIFY2(value(QStringLiteral("ty3_transfer_id(%1)").arg(QLatin1String(none)))
                                 .isNull(),
                             none);
                // The second map is contiguous from 4 to 7, so 5 now maps, and 8, just past it,
                // takes 5's place among the IDs without a mapping.
                map = {{4, 20}, {5, 21}, {6, 22}, {7, 23}};
            }
            // ty3_transfer_money rounds to four decimals: 1.23456 gives 1.2346 and -2.00005 gives
            // -2.0001. Its result is typed real, a Null stays Null, and a value this large raises
            // an error.
            QCOMPARE(value(QStringLiteral("ty3_transfer_money(1.23456)")).toDouble(), 1.2346);
            QCOMPARE(value(QStringLiteral("ty3_transfer_money(-2.00005)")).toDouble(), -2.0001);
            QCOMPARE(value(QStringLiteral("typeof(ty3_transfer_money(7))")).toString(),
                     QStringLiteral("real"));
            QVERIFY(value(QStringLiteral("ty3_transfer_money(NULL)")).isNull());
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                     value(QStringLiteral("ty3_transfer_money(922337203685478)")));

            int polls = 0;
            // The poll answers yes on its third call.
            attached->setPoll([&] { return ++polls >= 3; });
            // A recursive query without an end, which only the poll can stop.
            EngineStatement endless(
                ty3::sqliteHandle(tgt),
                QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                               "SELECT COUNT(*) FROM c"));
            QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, attached->run(endless));
            // The statement stopped on the third poll, not later.
            QCOMPARE(polls, 3);
        }
        // Once the attachment is destroyed, the connection shows none of the attached database or
        // the functions.
        QCOMPARE(connectionState(tgt), stateBefore);
    }

    // Between two SQLite files a block of rows is one statement: the window is called on while
    // it runs, and a cancel asked for then stops the statement itself; nothing of the run stays.
    void cancelInsideAStatement()
    {
        QSqlDatabase src = ty3test::freshDatabase(ty3::Engine::Sqlite, kSource);
        // Four whole chunks of networks.
        addNetworks(src, 4 * Transfer::kEngineChunk);
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kTarget);
        fillTarget(tgt);
        const QStringList before = dump(tgt);
        const QStringList schemaBefore = schemaOf(tgt);

        int waits = 0;
        qint64 lastDone = 0;
        ty3::transfer::Observer observer;
        observer.advanced = [&](qint64, qint64 done) { lastDone = done; };
        // waiting is called while a statement runs. The cancel answers yes only after that call,
        // so the stop lands inside a statement.
        observer.waiting = [&] { ++waits; };
        // True only once the window has been called on, which happens inside a statement only.
        observer.cancelRequested = [&] { return waits > 0; };
        Transfer transfer(src, tgt);
        transfer.setObserver(observer);
        QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, transfer.run(Method::Replace));
        // Exactly one call, since the cancel then ends the statement.
        QCOMPARE(waits, 1);
        // Stopped inside a block: none of its rows was counted.
        QCOMPARE(lastDone % Transfer::kEngineChunk, qint64(0));
        QCOMPARE(dump(tgt), before);
        QCOMPARE(schemaOf(tgt), schemaBefore);
        QVERIFY(!ty3::transactionOpen(tgt));

        transfer.setObserver({});
        transfer.run(Method::Replace);
        QCOMPARE(count(tgt, QStringLiteral("Networks")), qint64(4 * Transfer::kEngineChunk));
    }

    // A table declared otherwise in the source than in the target goes the row way within the
    // same run; the others still inside the engine.
    void differentlyDeclaredTable()
    {
        QSqlDatabase src = ty3test::freshDatabase(ty3::Engine::Sqlite, kSource);
        fillSource(src);
        addNetworks(src, 50);
        // The source's Networks gains a column the target lacks, so the two declare the table
        // differently.
        ty3::sql::exec(src, QStringLiteral("ALTER TABLE Networks ADD COLUMN Remark TEXT"));
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kTarget);
        fillTarget(tgt);
        const QSet<qint64> idsBefore = itemIds(tgt);
        const QStringList schemaBefore = schemaOf(tgt);
        Transfer(src, tgt).run(Method::Replace);
        const QString wrong = verifyCopy(src, tgt, idsBefore);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(count(tgt, QStringLiteral("Networks")), count(src, QStringLiteral("Networks")));
        // The target's schema gains no Remark column.
        QCOMPARE(schemaOf(tgt), schemaBefore);
    }

    // A PostgreSQL source is read in blocks; rows at and across a block's end all arrive.
    void serverSourceInBlocks_data()
    {
        QTest::addColumn<int>("items");
        // The source is read kFetchSize rows at a time. The rows give exactly two blocks, and then
        // one row into a third.
        const int block = ty3::transfer::SqlSourceReader::kFetchSize;
        QTest::newRow("two blocks exactly") << 2 * block;
        QTest::newRow("one more") << 2 * block + 1;
    }
    void serverSourceInBlocks()
    {
        QFETCH(int, items);
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        QSqlDatabase src = ty3test::freshDatabase(ty3::Engine::Postgres, kSource);
        ty3::sql::exec(src,
                       QStringLiteral("INSERT INTO Items (ItemType) SELECT 'NETWORK' FROM "
                                      "generate_series(1, ?)"),
                       {items});
        // Each Items row gets a network named N followed by its ID.
        ty3::sql::exec(src, QStringLiteral("INSERT INTO Networks (ID, Description) SELECT ID, "
                                           "'N' || ID FROM Items"));
        QSqlDatabase tgt = ty3test::freshDatabase(ty3::Engine::Sqlite, kTarget);
        Transfer transfer(src, tgt);
        transfer.run(Method::Append);
        QCOMPARE(count(tgt, QStringLiteral("Items")), qint64(items));
        QCOMPARE(count(tgt, QStringLiteral("Networks")), qint64(items));
        // The target started empty, so no IDs were taken before the run.
        const QString wrong = verifyCopy(src, tgt, {});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A password in the clear in the source arrives as its salted hash, as every other way into
    // the database stores it; a hash arrives as it is; an empty one as Null. By each way of
    // copying: inside the engine between two files, and row by row to and from a server.
    void clearPasswordsArriveHashed_data()
    {
        addPairColumns();
        addPairRows(false);
    }
    void clearPasswordsArriveHashed()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        const auto S = [](const char* s) { return QString::fromUtf8(s); };
        // A hash in the stored form, which must arrive unchanged.
        const QString hash = S("pbkdf2-sha256$1000$c2FsdA==$aGFzaA==");
        // Six contacts: plain clear text, clear text beyond ASCII, a text with the hash scheme's
        // prefix but not its shape, a real hash, an empty text and a Null.
        const QList<QPair<QString, QVariant>> passwords{
            {S("P-Clear"), S("secret word")},
            {S("P-Accents"), S("pässwörd ✓")},
            {S("P-Almost"), S("pbkdf2-sha256$abc")},
            {S("P-Hash"), hash},
            {S("P-Empty"), S("")},
            {S("P-Null"), QVariant()},
        };
        for (const auto& [description, password] : passwords) {
            record(src, S("Contacts"),
                   QVariantMap{{S("Description"), description}, {S("Password"), password}});
        }
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        Transfer(src, tgt).run(method);

        const auto stored = [&](const char* description) {
            return ty3::sql::scalar(tgt, S("SELECT Password FROM Contacts WHERE Description = ?"),
                                    {S(description)});
        };
        // The hash of the clear text, found again from the stored salt and iterations.
        const auto hashes = [&](const QString& clear, const QVariant& value) {
            // A stored hash has four '$'-separated parts: scheme name, iterations, Base64 salt and
            // Base64 key. It counts as a hash of the clear text only with a 16-byte salt, a
            // 32-byte key and a key that derives again from that salt and iteration count.
            const QStringList parts = value.toString().split(u'$');
            if (parts.size() != 4 || parts.at(0) != S("pbkdf2-sha256"))
                return false;
            const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
            const QByteArray want = QByteArray::fromBase64(parts.at(3).toLatin1());
            return salt.size() == 16 && want.size() == 32 &&
                   QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, clear.toUtf8(),
                                                      salt, parts.at(1).toInt(), 32) == want;
        };
        QVERIFY2(hashes(S("secret word"), stored("P-Clear")),
                 qPrintable(stored("P-Clear").toString()));
        QVERIFY2(hashes(S("pässwörd ✓"), stored("P-Accents")),
                 qPrintable(stored("P-Accents").toString()));
        // The look-alike is not taken for a hash, so it is hashed as clear text.
        QVERIFY2(hashes(S("pbkdf2-sha256$abc"), stored("P-Almost")),
                 qPrintable(stored("P-Almost").toString()));
        QCOMPARE(stored("P-Hash").toString(), hash);
        // An empty text and a Null both arrive as Null.
        QVERIFY(stored("P-Empty").isNull());
        QVERIFY(stored("P-Null").isNull());
        // No clear text remains in the target; '_' in LIKE stands for any one character.
        QVERIFY(!ty3::sql::scalar(tgt, S("SELECT COUNT(*) FROM Contacts WHERE Password LIKE "
                                         "'%secret%' OR Password LIKE 'p_sswörd%'"))
                     .toBool());
    }

    // The passwords in the clear are hashed ahead of the copy, with the run's progress counting
    // each: every row still gets a hash of its own salt (also rows with the same password) with
    // the strength of every other way in (100,000 rounds of PBKDF2-SHA256, 16 bytes of salt),
    // found again from the clear text. A stop while they are hashed leaves the target as it was.
    void passwordsHashedAheadOfTheCopy_data()
    {
        addPairColumns();
        addPairRows(false);
    }
    void passwordsHashedAheadOfTheCopy()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(Method, method);
        TY3_REQUIRE_ENGINE(from);
        TY3_REQUIRE_ENGINE(to);
        const auto S = [](const char* s) { return QString::fromUtf8(s); };
        QSqlDatabase src = ty3test::freshDatabase(ty3test::engineFromName(from), kSource);
        // Eight in the clear, four of them the same; a hash and an empty one are not hashed.
        QHash<QString, QString> clear;
        // P0 to P3 share one password, while P4 to P7 each have their own.
        for (int i = 0; i < 8; ++i) {
            const QString description = S("P%1").arg(i);
            clear.insert(description, i < 4 ? S("the same wörd") : S("secret %1").arg(i));
            record(
                src, S("Contacts"),
                QVariantMap{{S("Description"), description}, {S("Password"), clear[description]}});
        }
        // A hash and an empty password, which are neither hashed nor counted as passwords to hash.
        record(src, S("Contacts"),
               QVariantMap{{S("Description"), S("P-Hash")},
                           {S("Password"), S("pbkdf2-sha256$1000$c2FsdA==$aGFzaA==")}});
        record(src, S("Contacts"),
               QVariantMap{{S("Description"), S("P-Empty")}, {S("Password"), S("")}});
        QSqlDatabase tgt = ty3test::freshDatabase(ty3test::engineFromName(to), kTarget);
        const QStringList before = dump(tgt);

        QStringList statuses;
        QHash<QString, qint64> rows;
        QString table;
        qint64 total = -1;
        qint64 lastDone = 0;
        qint64 hashed = 0;
        bool stop = false;
        ty3::transfer::Observer observer;
        observer.status = [&](const QString& text) { statuses.append(text); };
        observer.totals = [&](qint64 n) { total = n; };
        // Hashing is announced as a table named Passwords, and hashed records how many of them are
        // done.
        observer.tableStarted = [&](const QString& t, qint64 n) {
            table = t;
            rows.insert(t, n);
        };
        observer.advanced = [&](qint64 tableDone, qint64 done) {
            QCOMPARE(done, lastDone + 1);
            lastDone = done;
            if (table == QLatin1String("Passwords"))
                hashed = tableDone;
        };
        // Cancel is asked for once two passwords are hashed, during the hashing step.
        observer.cancelRequested = [&] { return stop && hashed >= 2; };
        Transfer transfer(src, tgt);
        transfer.setObserver(observer);

        stop = true;
        QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, transfer.run(method));
        // The run stopped while hashing, and the target was not touched.
        QCOMPARE(table, S("Passwords"));
        QCOMPARE(dump(tgt), before);

        stop = false;
        statuses.clear();
        rows.clear();
        lastDone = 0;
        transfer.run(method);
        // Hashing comes right after the totals and before the copy.
        QCOMPARE(statuses.mid(0, 2),
                 QStringList({S("Calculating totals"), S("Hashing passwords")}));
        // Only the eight clear passwords are counted for hashing.
        QCOMPARE(rows.value(S("Passwords")), qint64(8));
        QCOMPARE(hashed, qint64(8));
        QCOMPARE(lastDone, total);
        qint64 copied = 0;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            copied += it.value();
        // The announced total covers the hashed passwords as well as the copied rows.
        QCOMPARE(total, copied);

        QSet<QByteArray> salts;
        for (auto it = clear.cbegin(); it != clear.cend(); ++it) {
            const QString stored =
                ty3::sql::scalar(tgt, S("SELECT Password FROM Contacts WHERE Description = ?"),
                                 {it.key()})
                    .toString();
            const QStringList parts = stored.split(u'$');
            QCOMPARE(parts.size(), 4);
            QCOMPARE(parts.at(0), S("pbkdf2-sha256"));
            // Each stored hash uses 100000 iterations and a 16-byte salt, and no salt appears
            // twice, even for the four equal passwords. Each key derives again from its clear
            // text.
            QCOMPARE(parts.at(1), S("100000"));
            const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
            QCOMPARE(salt.size(), 16);
            QVERIFY2(!salts.contains(salt), qPrintable(it.key()));
            salts.insert(salt);
            QCOMPARE(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                        it.value().toUtf8(), salt, 100000, 32),
                     QByteArray::fromBase64(parts.at(3).toLatin1()));
        }
        QCOMPARE(ty3::sql::scalar(tgt, S("SELECT Password FROM Contacts WHERE Description = ?"),
                                  {S("P-Hash")})
                     .toString(),
                 S("pbkdf2-sha256$1000$c2FsdA==$aGFzaA=="));
        QVERIFY(ty3::sql::scalar(tgt, S("SELECT Password FROM Contacts WHERE Description = ?"),
                                 {S("P-Empty")})
                    .isNull());
    }
};

TY3_TEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
