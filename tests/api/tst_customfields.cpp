/*
 * Checks the custom-field routines and their hyperlink twin on SQLite and PostgreSQL, through one
 * Twin value that holds the table names and routines of either kind. Each row opens a fresh
 * database, makes machines (live, template, archived) and sometimes a part, and seeds per-record
 * rows and per-type generic rows directly with SQL. It then calls a routine and counts rows per
 * record and per type. Data rows cover whole-type add and remove flags, quotes in names, renames,
 * failures midway that must leave the tables unchanged, listener refreshes, and building field
 * lists from query rows.
 */
#include "RecordFixtures.h"

#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_Hyperlinks.h"
#include "platform/core/Errors.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QTest>

#include <functional>

using namespace fixtures;

namespace {

/// The custom-field routines and their hyperlink twin behind one face, so every case runs on
/// both.
struct Twin {
    // Table holding one row per record and description, keyed by ItemID.
    QString table;
    // Table holding one row per type and description, keyed by ItemType; exists() is checked
    // against this state.
    QString generic;
    // Column holding a field's value; addRow fills it with 'x' and fromRecord with NULL or an
    // empty string.
    QString valueColumn;
    // Arguments are description, type, and the flags for all records and for records made later.
    std::function<void(const QString&, const QString&, bool, bool)> addToMany;
    std::function<void(const QString&, const QString&, bool, bool)> removeFromMany;
    // Arguments are type, old description, then new description.
    std::function<void(const QString&, const QString&, const QString&)> rename;
    std::function<bool(const QString&, const QString&)> exists;
    std::function<QStringList(int)> descriptionsOf; // of one record, by WithItemID
};

// "custom" selects the custom-field routines; any other name gives the hyperlink routines.
Twin twin(const QString& name)
{
    if (name == u"custom") {
        return {S("CustomFields"),
                S("GenericFields"),
                S("Value"),
                [](const QString& d, const QString& type, bool all, bool future) {
                    // Each added field carries the fixed value "v"; only its description varies
                    // between cases.
                    TCustomField f;
                    f.FDescription = d;
                    f.FValue = S("v");
                    TY3_API_CustomFields_New(f, type, all, future);
                },
                [](const QString& d, const QString& type, bool all, bool future) {
                    TY3_API_CustomFields_Delete(d, type, all, future);
                },
                TY3_API_CustomFields_Rename,
                TY3_API_CustomFields_Exists,
                [](int id) {
                    // Collects just the descriptions, so callers can compare against a plain
                    // string list.
                    QStringList out;
                    for (const auto& f : TY3_API_CustomFields_WithItemID(id))
                        out << f->FDescription.value();
                    return out;
                }};
    }
    return {S("Hyperlinks"),
            S("GenericLinks"),
            S("Hyperlink"),
            [](const QString& d, const QString& type, bool all, bool future) {
                THyperlink l;
                l.FDescription = d;
                l.FHyperlink = S("https://example.org/");
                TY3_API_Hyperlinks_New(l, type, all, future);
            },
            [](const QString& d, const QString& type, bool all, bool future) {
                TY3_API_Hyperlinks_Delete(d, type, all, future);
            },
            TY3_API_Hyperlinks_Rename,
            TY3_API_Hyperlinks_Exists,
            [](int id) {
                QStringList out;
                for (const auto& l : TY3_API_Hyperlinks_WithItemID(id))
                    out << l->FDescription.value();
                return out;
            }};
}

/// A live machine, a machine template and an archived machine.
struct Machines {
    // IDs returned by makeRecord; zero until makeMachines fills them.
    int live = 0;
    int templ = 0;
    int archived = 0;
};

// The fifth argument of makeRecord marks the template and the sixth the archived record; the live
// machine passes neither.
Machines makeMachines(const QSqlDatabase& db)
{
    return {makeRecord(db, S("MACHINE"), S("Machines"), S("live")),
            makeRecord(db, S("MACHINE"), S("Machines"), S("template"), true),
            makeRecord(db, S("MACHINE"), S("Machines"), S("archived"), false, true)};
}

// Writes a row directly with SQL, bypassing the routines under test. Table and column names are
// spliced into the text, while the ID and description are bound.
void addRow(const QSqlDatabase& db, const Twin& t, int itemId, const QString& description)
{
    ty3::sql::exec(db,
                   QStringLiteral("INSERT INTO %1 (ItemID, Description, %2) VALUES (?, ?, 'x')")
                       .arg(t.table, t.valueColumn),
                   {itemId, description});
}

// Number of rows with this description on one record: 1 when the record has the field, 0 when it
// lacks it.
int rowsOn(const QSqlDatabase& db, const Twin& t, int itemId, const QString& description)
{
    return count(db, t.table + S(" WHERE ItemID=? AND Description=?"), {itemId, description});
}

// Number of per-type rows with this description, telling whether records made later of that type
// would receive it.
int genericRows(const QSqlDatabase& db, const Twin& t, const QString& type,
                const QString& description)
{
    return count(db, t.generic + S(" WHERE ItemType=? AND Description=?"), {type, description});
}

// Four rows, one per engine and twin, each named like "sqlite/custom".
void addTwinEngineRows()
{
    ty3test::addEngineColumn();
    QTest::addColumn<QString>("twin");
    for (const char* engine : {"sqlite", "postgres"}) {
        for (const char* t : {"custom", "hyperlink"})
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + u'/' + S(t))) << S(t);
    }
}

} // namespace

class TestCustomFields : public QObject {
    Q_OBJECT

private slots:
    // Closes the main connection and clears the globals after every row, so no database or cached
    // state leaks into the next.
    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // Who receives a field added for a whole type, and whether records made later receive it.
    void addToMany_data()
    {
        // Sixteen rows: 2 engines × 2 twins × 4 flag pairs.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("twin");
        QTest::addColumn<bool>("toAll");
        QTest::addColumn<bool>("toFuture");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* t : {"custom", "hyperlink"}) {
                for (int flags = 0; flags < 4; ++flags) {
                    // Bit 1 of flags sets all and bit 2 sets future; for example, flags = 3 sets
                    // both and flags = 2 sets only future.
                    const bool all = flags & 1;
                    const bool future = flags & 2;
                    ty3test::newEngineRow(S(engine), qPrintable(QStringLiteral("%1/%2/all=%3/"
                                                                               "future=%4")
                                                                    .arg(S(engine), S(t))
                                                                    .arg(all)
                                                                    .arg(future)))
                        << S(t) << all << future;
                }
            }
        }
    }
    // Adds one field for the MACHINE type, then checks which records received it and whether a
    // generic row was made.
    void addToMany()
    {
        QFETCH(QString, engine);
        QFETCH(QString, twin);
        QFETCH(bool, toAll);
        QFETCH(bool, toFuture);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const Twin t = ::twin(twin);
        const Machines m = makeMachines(db);
        const int part = makeRecord(db, S("PART"), S("Parts"), S("part"));

        const QString name = S("Asset Tag");
        t.addToMany(name, S("MACHINE"), toAll, toFuture);

        // The live machine gets a row only with toAll. The template gets one only with toFuture,
        // since records made later take their fields from the template.
        QCOMPARE(rowsOn(db, t, m.live, name), toAll ? 1 : 0);
        QCOMPARE(rowsOn(db, t, m.templ, name), toFuture ? 1 : 0);
        // The archived machine never receives the field, whatever the flags.
        QCOMPARE(rowsOn(db, t, m.archived, name), 0);
        QCOMPARE(rowsOn(db, t, part, name), 0);
        // The generic row and exists() both follow toFuture alone, so exists reflects the per-type
        // list and not per-record rows.
        QCOMPARE(genericRows(db, t, S("MACHINE"), name), toFuture ? 1 : 0);
        QCOMPARE(t.exists(name, S("MACHINE")), toFuture);
        QVERIFY(!t.exists(name, S("PART")));

        // A record made later receives the field only when it was added for the future.
        TMachine later;
        // later is a newly constructed machine; its field list is counted to see what it
        // inherited.
        const int received =
            twin == u"custom" ? later.FCustomFields.Count() : later.FHyperlinks.Count();
        QCOMPARE(received, toFuture ? 1 : 0);
    }

    // Who loses a field removed for a whole type; archived records count like any others.
    void removeFromMany_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("twin");
        QTest::addColumn<bool>("fromAll");
        QTest::addColumn<bool>("fromFuture");
        // Letters name the machine records that must keep their row; the part always keeps its
        // row.
        QTest::addColumn<QString>("remaining"); // of live, template, archived: L T A
        // Each case pairs the two flags with the letters of the records that remain afterwards.
        const struct {
            bool all, future;
            const char* remaining;
        } cases[] = {
            {false, true, "LA"}, {true, false, "T"}, {true, true, ""}, {false, false, "LA"}};
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* t : {"custom", "hyperlink"}) {
                for (const auto& c : cases) {
                    ty3test::newEngineRow(S(engine), qPrintable(QStringLiteral("%1/%2/all=%3/"
                                                                               "future=%4")
                                                                    .arg(S(engine), S(t))
                                                                    .arg(c.all)
                                                                    .arg(c.future)))
                        << S(t) << c.all << c.future << S(c.remaining);
                }
            }
        }
    }
    // All four records and both types start with the field. Only MACHINE rows can be removed, so
    // anything under PART must survive.
    void removeFromMany()
    {
        QFETCH(QString, engine);
        QFETCH(QString, twin);
        QFETCH(bool, fromAll);
        QFETCH(bool, fromFuture);
        QFETCH(QString, remaining);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const Twin t = ::twin(twin);
        const Machines m = makeMachines(db);
        const int part = makeRecord(db, S("PART"), S("Parts"), S("part"));
        const QString name = S("Asset Tag");
        for (int id : {m.live, m.templ, m.archived, part})
            addRow(db, t, id, name);
        for (const char* type : {"MACHINE", "PART"}) {
            ty3::sql::exec(db,
                           QStringLiteral("INSERT INTO %1 (ItemType, Description) VALUES (?, ?)")
                               .arg(t.generic),
                           {S(type), name});
        }

        // Removes the field from the MACHINE type with this row's flags.
        t.removeFromMany(name, S("MACHINE"), fromAll, fromFuture);

        QCOMPARE(rowsOn(db, t, m.live, name), remaining.contains(u'L') ? 1 : 0);
        QCOMPARE(rowsOn(db, t, m.templ, name), remaining.contains(u'T') ? 1 : 0);
        QCOMPARE(rowsOn(db, t, m.archived, name), remaining.contains(u'A') ? 1 : 0);
        // The part is of another type and must keep its row in every case.
        QCOMPARE(rowsOn(db, t, part, name), 1);
        // The MACHINE generic row goes only when fromFuture is set; the PART one always stays.
        QCOMPARE(genericRows(db, t, S("MACHINE"), name), fromFuture ? 0 : 1);
        QCOMPARE(genericRows(db, t, S("PART"), name), 1);
    }

    // A description with a quote passes through every statement, on both engines.
    void quoteInDescription_data() { addTwinEngineRows(); }
    // Names with single quotes would break any statement that spliced them into SQL text instead
    // of binding them.
    void quoteInDescription()
    {
        QFETCH(QString, engine);
        QFETCH(QString, twin);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const Twin t = ::twin(twin);
        const Machines m = makeMachines(db);
        const QString name = S("O'Neil's tag");
        // With both flags set, the live machine and the template get rows and a generic row is
        // made.
        t.addToMany(name, S("MACHINE"), true, true);
        QVERIFY(t.exists(name, S("MACHINE")));
        QCOMPARE(t.descriptionsOf(m.live), QStringList{name});

        const QString renamed = S("Smith's 'tag'");
        // The rename must replace the old name everywhere, both in exists() and on the template's
        // own row.
        t.rename(S("MACHINE"), name, renamed);
        QVERIFY(t.exists(renamed, S("MACHINE")));
        QVERIFY(!t.exists(name, S("MACHINE")));
        QCOMPARE(t.descriptionsOf(m.templ), QStringList{renamed});

        // Removing with both flags clears every MACHINE row. Only machines were made here, so the
        // per-record table ends up empty.
        t.removeFromMany(renamed, S("MACHINE"), true, true);
        QVERIFY(!t.exists(renamed, S("MACHINE")));
        QCOMPARE(count(db, t.table), 0);
    }

    // Renaming reaches every record of the type, templates and archived ones too, and nothing
    // of another type; an empty name is refused and changes nothing.
    void rename_data() { addTwinEngineRows(); }
    // Every record and both types start with "Asset"; the live machine also has "Other", which the
    // rename must not touch.
    void rename()
    {
        QFETCH(QString, engine);
        QFETCH(QString, twin);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const Twin t = ::twin(twin);
        const Machines m = makeMachines(db);
        const int part = makeRecord(db, S("PART"), S("Parts"), S("part"));
        for (int id : {m.live, m.templ, m.archived, part})
            addRow(db, t, id, S("Asset"));
        addRow(db, t, m.live, S("Other"));
        for (const char* type : {"MACHINE", "PART"}) {
            ty3::sql::exec(db,
                           QStringLiteral("INSERT INTO %1 (ItemType, Description) VALUES (?, ?)")
                               .arg(t.generic),
                           {S(type), S("Asset")});
        }

        // A null, an empty and a blank-only name are each refused. The dump of both tables taken
        // before must match the one after, so nothing was partly written.
        for (const QString& empty : {QString(), S(""), S("   ")}) {
            const QString before = dump(db, {t.table, t.generic});
            QVERIFY_THROWS_EXCEPTION(ty3::Error, t.rename(S("MACHINE"), S("Asset"), empty));
            QCOMPARE(dump(db, {t.table, t.generic}), before);
        }

        // Renaming for MACHINE alone.
        t.rename(S("MACHINE"), S("Asset"), S("Tag"));
        // Templates and archived machines are renamed along with the live one.
        for (int id : {m.live, m.templ, m.archived})
            QCOMPARE(rowsOn(db, t, id, S("Tag")), 1);
        QCOMPARE(rowsOn(db, t, m.live, S("Other")), 1);
        // The part is of another type, so it keeps "Asset" both per record and per type.
        QCOMPARE(rowsOn(db, t, part, S("Asset")), 1);
        QCOMPARE(genericRows(db, t, S("MACHINE"), S("Tag")), 1);
        QCOMPARE(genericRows(db, t, S("MACHINE"), S("Asset")), 0);
        QCOMPARE(genericRows(db, t, S("PART"), S("Asset")), 1);
    }

    // A routine over many records that fails midway leaves nothing of its work behind.
    void manyRecordsAllOrNothing_data()
    {
        // Twelve rows: 2 engines × 2 twins × 3 routines.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("twin");
        QTest::addColumn<QString>("routine");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* t : {"custom", "hyperlink"}) {
                for (const char* r : {"add", "remove", "rename"}) {
                    ty3test::newEngineRow(S(engine),
                                          qPrintable(S(engine) + u'/' + S(t) + u'/' + S(r)))
                        << S(t) << S(r);
                }
            }
        }
    }
    // Each routine is made to fail on its last statement; the tables must then dump exactly as
    // before the call.
    void manyRecordsAllOrNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, twin);
        QFETCH(QString, routine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const Twin t = ::twin(twin);
        const Machines m = makeMachines(db);
        // A second live machine, so the add has work to do on the first machine before it fails on
        // this one.
        const int second = makeRecord(db, S("MACHINE"), S("Machines"), S("second"));
        for (int id : {m.live, second})
            addRow(db, t, id, S("Asset"));
        ty3::sql::exec(db, QStringLiteral("INSERT INTO %1 (ItemType, Description) VALUES "
                                          "('MACHINE', 'Asset')")
                               .arg(t.generic));
        // Snapshot of both tables, compared after the failed call.
        const QString before = dump(db, {t.table, t.generic});

        // The last statement of each routine fails, after the others have done their work.
        if (routine == u"add") {
            // failWhen makes the per-record table refuse inserts whose ItemID is the second
            // machine's.
            failWhen(db, t.table, S("INSERT"), QStringLiteral("NEW.ItemID = %1").arg(second));
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                     t.addToMany(S("New"), S("MACHINE"), true, true));
        } else if (routine == u"remove") {
            // Removal fails on deleting the generic row.
            failWhen(db, t.generic, S("DELETE"));
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                     t.removeFromMany(S("Asset"), S("MACHINE"), true, true));
        } else {
            // Rename fails on updating the generic row.
            failWhen(db, t.generic, S("UPDATE"));
            QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                     t.rename(S("MACHINE"), S("Asset"), S("Tag")));
        }
        // Equal dumps show that the statements that succeeded before the failure were undone as
        // well.
        QCOMPARE(dump(db, {t.table, t.generic}), before);
    }

    // Renaming tells the lists of its own table; the twin's lists are left alone.
    void renameRefreshesListeners_data() { addTwinEngineRows(); }
    // Opens one list on each table and checks that a rename refreshes only the list on its own
    // table.
    void renameRefreshesListeners()
    {
        QFETCH(QString, engine);
        QFETCH(QString, twin);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const Twin t = ::twin(twin);
        // The other kind, whose table the rename does not touch.
        const Twin other = ::twin(twin == u"custom" ? S("hyperlink") : S("custom"));
        const Machines m = makeMachines(db);
        addRow(db, t, m.live, S("Asset"));
        TdmRefresh bus;
        // Each data set reads the rows named 'Tag' when opened and is registered on the channel of
        // its table: Custom for CustomFields and Links for the rest.
        auto list = [&](const Twin& which) {
            auto ds = std::make_unique<ty3::DataSet>();
            ds->setDatabase(db);
            ds->setSql(
                QStringLiteral("SELECT ID FROM %1 WHERE Description='Tag'").arg(which.table));
            ds->open();
            (which.table == u"CustomFields" ? bus.Custom() : bus.Links())->AddListener(ds.get());
            return ds;
        };
        auto own = list(t);
        auto twins = list(other);
        // Written directly with SQL, so no listener is told. The twin's table now has a matching
        // row that its open list has not read.
        addRow(db, other, m.live, S("Tag"));
        // Both lists still show what they read when opened.
        QCOMPARE(own->recordCount(), 0);
        QCOMPARE(twins->recordCount(), 0);

        t.rename(S("MACHINE"), S("Asset"), S("Tag"));

        // The rename made the own list reread, so it now shows the renamed row.
        QCOMPARE(own->recordCount(), 1);
        // Still 0 although the twin's table has a 'Tag' row, which proves that list was not
        // reread.
        QCOMPARE(twins->recordCount(), 0);
        // Listeners are cleared because the data sets are destroyed before bus at scope end, and
        // the channels must not keep pointers to them.
        bus.Custom()->ClearListeners();
        bus.Links()->ClearListeners();
    }

    void fromRecord_data() { addTwinEngineRows(); }
    // Builds field lists from query rows and checks NULL against empty values, then deletes one
    // field by its ID.
    void fromRecord()
    {
        QFETCH(QString, engine);
        QFETCH(QString, twin);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const bool custom = twin == u"custom";
        const Twin t = ::twin(twin);
        const int machine = makeRecord(db, S("MACHINE"), S("Machines"), S("m"));
        // Row A has a NULL value and row B an empty string, on the same machine.
        ty3::sql::exec(db,
                       QStringLiteral("INSERT INTO %1 (ItemID, Description, %2) VALUES (?, 'A', "
                                      "NULL), (?, 'B', '')")
                           .arg(t.table, t.valueColumn),
                       {machine, machine});
        // Ordering by description puts A first and B second, which the index checks below rely on.
        const QList<QSqlRecord> rows = ty3::sql::rows(
            db, QStringLiteral("SELECT * FROM %1 ORDER BY Description").arg(t.table));

        // Null and empty values stay apart; an empty record (no row) gives nothing.
        if (custom) {
            // A record with no fields gives a null result, and an empty row list gives an empty
            // list.
            QVERIFY(!TY3_API_CustomFields_FromRecord(QSqlRecord()));
            QVERIFY(TY3_API_CustomFields_FromDataSet({}).isEmpty());
            const TCustomFields list = TY3_API_CustomFields_FromDataSet(rows);
            QCOMPARE(list.Count(), 2);
            // The first item carries the machine's ID and a database-assigned ID.
            QCOMPARE(list.Items(0)->FItemId, ty3::Value<int>(machine));
            QVERIFY(list.Items(0)->FId.hasValue());
            // A's NULL must stay null and not turn into an empty string.
            QVERIFY(list.Items(0)->FValue.isNull());
            // B's empty string must stay a value and not turn into null.
            QCOMPARE(list.Items(1)->FValue, ty3::Value<QString>(S("")));
        } else {
            QVERIFY(!TY3_API_Hyperlinks_FromRecord(QSqlRecord()));
            QVERIFY(TY3_API_Hyperlinks_FromDataSet({}).isEmpty());
            const THyperlinks list = TY3_API_Hyperlinks_FromDataSet(rows);
            QCOMPARE(list.Count(), 2);
            QCOMPARE(list.Items(0)->FItemId, ty3::Value<int>(machine));
            QVERIFY(list.Items(0)->FId.hasValue());
            QVERIFY(list.Items(0)->FHyperlink.isNull());
            QCOMPARE(list.Items(1)->FHyperlink, ty3::Value<QString>(S("")));
        }
        // Removing one field by its ID leaves the other.
        const int firstId = rows.first().value(QStringLiteral("ID")).toInt();
        if (custom)
            TY3_API_CustomFields_Delete(firstId);
        else
            TY3_API_Hyperlinks_Delete(firstId);
        QCOMPARE(t.descriptionsOf(machine), QStringList{S("B")});
    }
};

TY3_TEST_MAIN(TestCustomFields)
#include "tst_customfields.moc"
