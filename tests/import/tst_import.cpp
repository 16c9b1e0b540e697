// The import core on both engines: the import table of each target, the find-or-create rules, and
// whole files imported row by row, each row whole or not at all.
#include "api/Connection.h"
#include "brimfeed/ImportCheck.h"
#include "brimfeed/ImportPreview.h"
#include "brimfeed/ImportProfile.h"
#include "brimfeed/ImportRun.h"
#include "brimfeed/ImportTable.h"
#include "brimfeed/RecordBuilders.h"
#include "import/RefuseTrigger.h"
#include "platform/data/Sql.h"
#include "platform/fileio/TextReader.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSqlRecord>
#include <QTest>

#include <ctime>

namespace {

// Turns a UTF-8 literal into a QString, so the curly quotes of the expected messages compare
// exactly.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Path of a file in the source tree's tests/import/data folder, where the fixtures the imports
// read are kept.
QString fixture(const QString& name)
{
    return QStringLiteral(TY3_SOURCE_DIR "/tests/import/data/") + name;
}

// Runs a query on the main connection and reads its one value as an int; a Null or missing value
// gives 0, as QVariant::toInt does.
int count(const QString& sql, const QVariantList& binds = {})
{
    return ty3::sql::scalar(ty3::mainConnection(), sql, binds).toInt();
}

/// A profile that fills every import column from the file column of the same name.
TImportProfile profileFor(const QString& table, const QStringList& fileColumns)
{
    // Each import field whose name is among the file's columns, compared without case, is mapped
    // under the field's own spelling and not the file's: a header "description" yields the entry
    // Description → "Description". Fields the file lacks stay unmapped.
    TImportProfile profile;
    profile.table = table;
    for (const TImportField& f : importFields(table)) {
        if (fileColumns.contains(f.name, Qt::CaseInsensitive))
            profile.columnMap.insert(f.name, f.name);
    }
    return profile;
}

// Machines' Description and PurchasePrice from the columns of those names, with the decimal mark
// given and the other mark between thousands.
TImportProfile pricesProfile(QChar decimal)
{
    // Only Description and PurchasePrice are mapped; the thousands separator is always the other
    // mark, so '.' decimals get ',' thousands and ',' decimals get '.'.
    TImportProfile profile;
    profile.table = S("Machines");
    profile.columnMap.insert(S("Description"), S("Description"));
    profile.columnMap.insert(S("PurchasePrice"), S("PurchasePrice"));
    profile.formats.decimalSeparator = decimal;
    profile.formats.thousandSeparator =
        decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    return profile;
}

TImportResult importFile(const QString& table, const QString& file)
{
    // The reader's header row supplies the columns the profile is built from; with a batch size of
    // 64, a fixture shorter than 64 rows fits in one batch.
    ty3::fileio::TextReader reader(fixture(file), ty3::fileio::TextOptions());
    TImportRun run(table, profileFor(table, reader.columnNames()));
    run.setBatchSize(64);
    return run.run(reader);
}

void addGenericField(const char* itemType, const char* description)
{
    // Adds a generic field for an item type; the tests then expect every imported item of that
    // type to get a CustomFields row of that description with a Null value.
    ty3::sql::exec(ty3::mainConnection(),
                   S("INSERT INTO GenericFields (ItemType, Description) VALUES (?, ?)"),
                   {S(itemType), S(description)});
}

/// No Items row, custom field or link without its record.
void verifyNoOrphans()
{
    // Machines only: an Items row of type MACHINE that has no Machines row.
    QCOMPARE(count(S("SELECT COUNT(*) FROM Items i WHERE i.ItemType='MACHINE' AND NOT EXISTS "
                     "(SELECT 1 FROM Machines m WHERE m.ID=i.ID)")),
             0);
    // A custom field counts as left over when its ItemID is in none of Machines, Contacts and
    // Parts.
    QCOMPARE(count(S("SELECT COUNT(*) FROM CustomFields c WHERE NOT EXISTS "
                     "(SELECT 1 FROM Machines m WHERE m.ID=c.ItemID) AND NOT EXISTS "
                     "(SELECT 1 FROM Contacts m WHERE m.ID=c.ItemID) AND NOT EXISTS "
                     "(SELECT 1 FROM Parts m WHERE m.ID=c.ItemID)")),
             0);
}

/// Gives a sampler of the wizard the rows of `columns`, each column's cells joined by '|'.
template <typename Sampler> void addSampleRows(Sampler& sampler, const QStringList& columns)
{
    // The number of rows comes from the first column; a shorter column gives empty cells, since
    // QList::value returns an empty string past the end. Example: {"Laptop|Dock",
    // "17.12.2025|05.12.25"} gives the rows ["Laptop", "17.12.2025"] and ["Dock", "05.12.25"].
    // columns must not be empty, because first() needs an element.
    const qsizetype rows = columns.first().split(u'|').size();
    for (qsizetype r = 0; r < rows; ++r) {
        QStringList cells;
        for (const QString& c : std::as_const(columns))
            cells << c.split(u'|').value(r);
        sampler.add(cells);
    }
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private slots:
    // Set before any test runs, so local dates and times in this run are read in that zone: on 28
    // March 2021 its clocks jump from 2:00 to 3:00, and on 31 October 2021 the hour from 2:00 to
    // 3:00 comes twice.
    void initTestCase()
    {
        // A zone with summer time: dates in the hour that is skipped or repeated.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    // Each row lists the import fields of a table in the order importFields must return them; a
    // table not offered for import has none.
    void importTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("Parts") << S("Parts")
                               << QStringList{S("Description"),
                                              S("Type"),
                                              S("Vendor"),
                                              S("Location"),
                                              S("Make"),
                                              S("Model"),
                                              S("ModelNumber"),
                                              S("SerialNumber"),
                                              S("BarcodeNumber"),
                                              S("DateAcquired"),
                                              S("PurchasePrice"),
                                              S("DateSold"),
                                              S("SalePrice"),
                                              S("DepreciationMethod"),
                                              S("DepreciationRate"),
                                              S("WarrantyExpires"),
                                              S("WarrantyDetails"),
                                              S("Notes")};
        QTest::newRow("Organisations")
            << S("Organisations")
            << QStringList{
                   S("Description"),     S("ServiceVendor"), S("SalesVendor"), S("PostalAddress"),
                   S("PhysicalAddress"), S("Phone"),         S("Fax"),         S("Notes")};
        QTest::newRow("Software") << S("Software")
                                  << QStringList{S("Description"), S("Product"),
                                                 S("Publisher"),   S("Version"),
                                                 S("Platform"),    S("ContractExpirey"),
                                                 S("Notes")};
        QTest::newRow("not offered") << S("Journal") << QStringList();
    }

    void importTable()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QStringList names;
        // Where a field's name differs from its column, the test requires a text field of width
        // 255.
        for (const TImportField& f : importFields(table)) {
            names << f.name;
            // The references are names of up to 255 characters.
            if (f.name != f.column)
                QVERIFY(f.type == ty3::schema::Type::Text && f.width == 255);
        }
        // QCOMPARE on lists checks the order as well, not only the set of names.
        QCOMPARE(names, fields);
        // IsSkippedField is tried on a lower-case spelling of the attachment column and on an
        // ordinary field.
        QVERIFY(IsSkippedField(S("attachmentid")));
        QVERIFY(!IsSkippedField(S("Description")));
    }

    void machinesWithNewReferences_data() { ty3test::addEngineRows(); }
    // Organisation 9000 is put in beforehand as a sales vendor named "Acme Supplies", so the
    // import has to find it instead of creating one.
    void machinesWithNewReferences()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        addGenericField("MACHINE", "Asset Tag");
        const QString vendor = S("Acme Supplies");
        ty3::sql::exec(ty3::mainConnection(),
                       S("INSERT INTO Organisations (ID, Description, SalesVendor) VALUES "
                         "(9000, 'Acme Supplies', ?)"),
                       {true});

        // The report of the failures is printed if the list is not empty.
        const TImportResult result = importFile(S("Machines"), S("machines_refs.csv"));
        QVERIFY2(result.failures.isEmpty(), qPrintable(TY3_ImportReport(result)));
        QCOMPARE(result.imported, 4);

        // value(0) of an empty list is an empty QSqlRecord, whose values are all invalid, so a
        // missing machine shows up in the comparisons that follow.
        const auto machine = [](const char* description) {
            return ty3::sql::rows(ty3::mainConnection(),
                                  S("SELECT * FROM Machines WHERE Description=?"), {S(description)})
                .value(0);
        };
        const QSqlRecord pc1 = machine("PC-001"), pc2 = machine("PC-002"), pc3 = machine("PC-003"),
                         pc4 = machine("PC-004");
        // "HEAD OFFICE" finds "Head Office"; one organisation, both reference it.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations WHERE lower(Description)="
                         "'head office'")),
                 1);
        // PC-001 and PC-002 share a LocationID, and that organisation is stored as "Head Office".
        QCOMPARE(pc2.value(S("LocationID")), pc1.value(S("LocationID")));
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations WHERE ID=? AND Description=?"),
                       {pc1.value(S("LocationID")), S("Head Office")}),
                 1);
        // The existing sales vendor is found whatever the case; an empty vendor gives Null.
        QCOMPARE(pc1.value(S("VendorID")).toInt(), 9000);
        QCOMPARE(pc2.value(S("VendorID")).toInt(), 9000);
        QCOMPARE(pc4.value(S("VendorID")).toInt(), 9000);
        QVERIFY(pc3.value(S("VendorID")).isNull());
        // Still one organisation named Acme Supplies: finding it three times created none.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations WHERE Description=?"), {vendor}), 1);
        // Users: one per name within an organisation; without a location a user of its own.
        QCOMPARE(pc2.value(S("UserID")), pc1.value(S("UserID")));
        QVERIFY(pc4.value(S("UserID")) != pc1.value(S("UserID")));
        // The shared user belongs to the shared location.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Contacts WHERE ID=? AND OrganisationID=?"),
                       {pc1.value(S("UserID")), pc1.value(S("LocationID"))}),
                 1);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Contacts WHERE ID=? AND OrganisationID IS NULL"),
                       {pc4.value(S("UserID"))}),
                 1);
        // A quote in a name is stored and matched as it stands.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations WHERE ID=? AND "
                         "Description='O''Neil & Sons'"),
                       {pc3.value(S("LocationID"))}),
                 1);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Contacts WHERE ID=? AND Description=?"),
                       {pc3.value(S("UserID")), S("Bob \"Bobby\" Jones")}),
                 1);
        // Values converted, notes kept with their line break.
        QCOMPARE(ty3::Money::fromVariant(pc1.value(S("PurchasePrice")))->toString(),
                 S("1234.5000"));
        // Dates are compared by their date part only.
        QCOMPARE(ty3::dateTimeFromDb(pc1.value(S("DateAcquired"))).date(), QDate(2021, 3, 14));
        QCOMPARE(ty3::dateTimeFromDb(pc3.value(S("DateAcquired"))).date(), QDate(2019, 7, 4));
        QCOMPARE(pc1.value(S("Notes")).toString(), S("first line\nsecond line"));
        // For PC-001, System is false and AttachmentID is Null.
        QCOMPARE(pc1.value(S("System")).toBool(), false);
        QVERIFY(pc1.value(S("AttachmentID")).isNull());
        // Every machine has its Items row and its generic custom field, empty.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Items i JOIN Machines m ON m.ID=i.ID WHERE "
                         "i.ItemType='MACHINE'")),
                 4);
        // Four custom fields, one per machine, each with a Null value.
        QCOMPARE(count(S("SELECT COUNT(*) FROM CustomFields c JOIN Machines m ON m.ID=c.ItemID "
                         "WHERE c.Description='Asset Tag' AND c.Value IS NULL")),
                 4);
        verifyNoOrphans();
    }

    void threeBadRowsAmongThousand_data() { ty3test::addEngineRows(); }
    void threeBadRowsAmongThousand()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        addGenericField("MACHINE", "Asset Tag");

        const TImportResult result = importFile(S("Machines"), S("machines_1000_three_bad.csv"));
        // 997 imported plus 3 refused make the file's 1000 data rows.
        QCOMPARE(result.imported, 997);
        QCOMPARE(result.failures.size(), 3);
        const QList<QPair<qint64, QString>> expected{
            {251, S("\u201CDateAcquired\u201D holds \u201C31/31/2020\u201D, which is not a date")},
            {501, S("\u201CMake\u201D is 51 characters long; it takes at most 50")},
            {751, S("closing quote")}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(result.failures[i].line, expected[i].first);
            QVERIFY2(result.failures[i].reason.contains(expected[i].second),
                     qPrintable(result.failures[i].reason));
        }
        // Items and CustomFields match the machine count: no refused row left either of them
        // behind.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines")), 997);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Items WHERE ItemType='MACHINE'")), 997);
        QCOMPARE(count(S("SELECT COUNT(*) FROM CustomFields")), 997);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines WHERE Description IN "
                         "('Machine 0250','Machine 0500','Machine 0750')")),
                 0);
        // Seven locations, three vendors, however many rows name them.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations")), 10);
        verifyNoOrphans();
        const QString report = TY3_ImportReport(result);
        // The report opens with the imported and total data rows, then names each refused line as
        // "Line N: ".
        QVERIFY2(report.startsWith(S("997 of 1000 rows were imported.")), qPrintable(report));
        QVERIFY(report.contains(S("Line 501: ")));
    }

    // A full disk midway: the batches committed before it stay whole, the import stops at once
    // and says why once, not as a failure of every row after it. SQLite: a capped page count;
    // the server: its own disk-full code, raised by a trigger from the 150th machine on.
    // Machines without generic fields take the import's direct way on SQLite: the same holds.
    void diskFullStopsTheImportOnce_data()
    {
        // A blockRows of 0 leaves the run's own number of rows per statement; each row's name
        // holds the engine and whether a generic field exists.
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("genericField");
        QTest::addColumn<int>("blockRows"); // 0: as the run sets it
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(" with a generic field")))
                << true << 0;
            ty3test::newEngineRow(S(engine), qPrintable(S(engine) + S(" without"))) << false << 0;
        }
        // Blocks shorter than a batch: the server is told of a block while the next is built,
        // and the full disk is met a block later.
        ty3test::newEngineRow(S("postgres"), "postgres in blocks of 7") << false << 7;
    }
    void diskFullStopsTheImportOnce()
    {
        QFETCH(QString, engine);
        QFETCH(bool, genericField);
        QFETCH(int, blockRows);
        TY3_REQUIRE_ENGINE(engine);
        // freshDatabase returns the connection, which the engine-specific setup below uses.
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        if (genericField)
            addGenericField("MACHINE", "Asset Tag");
        const QString file = ty3test::tempRoot() + S("/machines_%1.csv").arg(engine);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Description,Location,Make,Notes\n");
            // 400 data rows, PC-1 to PC-400, naming seven sites through i % 7, each with a
            // 120-character note so that the SQLite page cap is reached well before the end.
            for (int i = 1; i <= 400; ++i)
                f.write(QStringLiteral("PC-%1,Site %2,Make %1,%3\n")
                            .arg(i)
                            .arg(i % 7)
                            .arg(QString(120, QLatin1Char('n')))
                            .toUtf8());
        }
        if (engine == QLatin1String("sqlite")) {
            // The database may grow only 12 pages beyond its present size; SQLite then reports
            // that the database is full, which the run has to recognise as a full disk.
            const int pages = ty3::sql::scalar(db, S("PRAGMA page_count")).toInt();
            ty3::sql::scalar(db, S("PRAGMA max_page_count = %1").arg(pages + 12));
        } else {
            // The trigger raises SQLSTATE disk_full on any insert made while machines already
            // holds 150 rows, so the 151st machine is the first one refused.
            ty3::sql::exec(db, S("CREATE FUNCTION full_disk() RETURNS trigger AS $$ BEGIN IF "
                                 "(SELECT COUNT(*) FROM machines) >= 150 THEN RAISE EXCEPTION "
                                 "'could not extend file \"base/1/2\": No space left on device' "
                                 "USING ERRCODE = 'disk_full'; END IF; RETURN NEW; END $$ "
                                 "LANGUAGE plpgsql"));
            ty3::sql::exec(db, S("CREATE TRIGGER full_disk BEFORE INSERT ON machines FOR EACH ROW "
                                 "EXECUTE FUNCTION full_disk()"));
        }

        ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
        TImportRun run(S("Machines"), profileFor(S("Machines"), reader.columnNames()));
        // Batches of 20: 140 rows make up seven whole batches when the server's 151st insert fails
        // in the eighth.
        run.setBatchSize(20);
        if (blockRows > 0)
            run.setRowsPerStatement(blockRows);
        const TImportResult result = run.run(reader);
        // stopped() and stoppedBy tell the stop apart from row failures, of which there must be
        // none.
        QVERIFY(result.stopped());
        QCOMPARE(result.stoppedBy, ty3::DbFailure::DiskFull);
        QVERIFY2(result.failures.isEmpty(), qPrintable(TY3_ImportReport(result)));
        // What was committed stays, whole; what the report counts is what is there.
        QVERIFY(result.imported > 0 && result.imported < 400);
        // The database holds exactly what the result counts as imported.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines")), result.imported);
        QCOMPARE(count(S("SELECT COUNT(*) FROM CustomFields")), genericField ? result.imported : 0);
        // stoppedAfterRow is the number of rows kept, so the report can say after which row the
        // disk was full.
        QCOMPARE(result.stoppedAfterRow, result.imported);
        // 150 is not a batch boundary: rows 141 to 150 of the eighth batch, written before the
        // refused insert, must be kept too.
        if (engine == QLatin1String("postgres"))
            QCOMPARE(result.imported, 150); // the batch before the failing row is kept too
        verifyNoOrphans();
        // PC-<imported> exists, so the rows kept are the first rows of the file, in order.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines WHERE Description = ?"),
                       {S("PC-%1").arg(result.imported)}),
                 1);

        const QString report = TY3_ImportReport(result);
        QVERIFY2(report.contains(S("the disk is full after row %1").arg(result.imported)),
                 qPrintable(report));
        // The reason appears once, not once for each row after the stop.
        QCOMPARE(report.count(S("disk is full")), 1);
        // The report holds no line failures, no rollback wording and none of the server's raw
        // message.
        QVERIFY2(!report.contains(S("Line ")) && !report.contains(S("rollback")) &&
                     !report.contains(S("No space left")),
                 qPrintable(report));
        // The connection works on.
        ty3::sql::exec(db, S("INSERT INTO Items (ItemType) VALUES ('NETWORK')"));
    }

    // A row the database refuses after its organisation, Items row and custom field were written
    // leaves none of them; a later row naming the same place makes it again.
    void refusedRowLeavesNothing_data() { ty3test::addEngineRows(); }
    void refusedRowLeavesNothing()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        addGenericField("MACHINE", "Asset Tag");
        // Installed after the generic field and before the import, so the refusal comes from the
        // engine and not from the import's own checks.
        ty3test::refuseBoomMachines(db);
        const TImportResult result = importFile(S("Machines"), S("machines_refused.csv"));
        QCOMPARE(result.imported, 1);
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures[0].line, 2);
        QVERIFY2(result.failures[0].reason.contains(S("boom refused")),
                 qPrintable(result.failures[0].reason));
        // One organisation: whatever the refused row created went with it.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations")), 1);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines m JOIN Organisations o ON "
                         "o.ID=m.LocationID WHERE m.Description='PC-9' AND "
                         "o.Description='lost site'")),
                 1);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Items")), 2); // the machine and its location
        // One custom field, for PC-9 only.
        QCOMPARE(count(S("SELECT COUNT(*) FROM CustomFields")), 1);
        verifyNoOrphans();
    }

    // The same after the run has prepared its statements and read the generic lists: a row
    // refused between kept rows leaves nothing, the rows after it reuse the statements, and no
    // statement is left unfinished (another client can still write).
    void refusedRowMidwayLeavesNothing_data() { ty3test::addEngineRows(); }
    void refusedRowMidwayLeavesNothing()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        addGenericField("MACHINE", "Asset Tag");
        // A generic link for machines, so each imported machine also gets a Hyperlinks row, as
        // checked below.
        ty3::sql::exec(db, S("INSERT INTO GenericLinks (ItemType, Description) VALUES (?, ?)"),
                       {S("MACHINE"), S("Manual")});
        ty3test::refuseBoomMachines(db);
        const TImportResult result = importFile(S("Machines"), S("machines_refused_midway.csv"));
        QCOMPARE(result.imported, 4);
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures[0].line, 4);
        QVERIFY2(result.failures[0].reason.contains(S("boom refused")),
                 qPrintable(result.failures[0].reason));
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines")), 4);
        // Site C, made by the refused row, is gone and made again by the row after it.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations")), 3);
        // Seven Items rows: four machines and three organisations.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Items")), 7);
        QCOMPARE(count(S("SELECT COUNT(*) FROM CustomFields")), 4);
        // Four hyperlinks, each joined to a kept machine: none is left for the refused row.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Hyperlinks")), 4);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Hyperlinks h JOIN Machines m ON m.ID=h.ItemID")), 4);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines m JOIN Organisations o ON "
                         "o.ID=m.LocationID WHERE m.Description='PC-4' AND "
                         "lower(o.Description)='site c'")),
                 1);
        verifyNoOrphans();
        // SQLite only: a second connection writes in its own transaction, which requires that no
        // statement of the run still holds the database.
        if (engine == QLatin1String("sqlite")) {
            const QString other = S("i19other");
            {
                // The block lets the handle go before closeConnection is called for that name.
                QSqlDatabase second =
                    ty3::openSqlite(other, ty3test::lastDatabaseLocation(), false, true);
                ty3::Transaction tx(second);
                ty3::sql::exec(second, S("INSERT INTO Items (ItemType) VALUES ('MACHINE')"));
                tx.commit();
            }
            ty3::closeConnection(other);
        }
        // The main connection still writes after the run.
        ty3::sql::exec(db, S("INSERT INTO Items (ItemType) VALUES ('MACHINE')"));
    }

    // Each date of a file is the local date and time QDateTime makes of it, also in the hour
    // that summer time repeats, and also when the same text comes again (an import makes each
    // date once and reuses it). A time in the hour that is skipped does not exist: the row is
    // refused, again when it comes again.
    void datesAcrossSummerTime_data() { ty3test::addEngineRows(); }
    // Each entry pairs a text with the QDateTime expected from it in local time; an entry whose
    // QDateTime is invalid is one the import must refuse.
    void datesAcrossSummerTime()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QList<QPair<const char*, QDateTime>> dates{
            {"28/3/2021 2:30", QDateTime(QDate(2021, 3, 28), QTime(2, 30))}, // skipped
            {"28/3/2021", QDateTime(QDate(2021, 3, 28), QTime(0, 0))},
            {"2021-03-28 01:59:59", QDateTime(QDate(2021, 3, 28), QTime(1, 59, 59))},
            {"28/3/2021 3:00", QDateTime(QDate(2021, 3, 28), QTime(3, 0))},
            {"31/10/2021 2:30", QDateTime(QDate(2021, 10, 31), QTime(2, 30))}, // repeated
            {"31/10/2021 3:30:15", QDateTime(QDate(2021, 10, 31), QTime(3, 30, 15))},
            {"1/7/2021 12:00", QDateTime(QDate(2021, 7, 1), QTime(12, 0))},
            {"1/7/2021 12:45:30", QDateTime(QDate(2021, 7, 1), QTime(12, 45, 30))},
            {"31/10/2021 2:59", QDateTime(QDate(2021, 10, 31), QTime(2, 59))},
            {"28/3/2021 2:30", QDateTime(QDate(2021, 3, 28), QTime(2, 30))},
            {"2021-03-28", QDateTime(QDate(2021, 3, 28), QTime(0, 0))},
        };
        const QString file = ty3test::tempRoot() + S("/summer.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Description,DateAcquired\n");
            for (int i = 0; i < dates.size(); ++i)
                f.write("D" + QByteArray::number(i) + ',' + dates[i].first + '\n');
        }
        ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
        TImportProfile profile = profileFor(S("Machines"), reader.columnNames());
        // Day first, so 28/3/2021 and 31/10/2021 are read as those days.
        profile.formats.dateOrder = TImportFormats::DateOrder::DayMonthYear;
        const TImportResult result = TImportRun(S("Machines"), profile).run(reader);
        QList<qint64> refused;
        // The refused lines are those of the entries whose expected QDateTime is invalid.
        for (int i = 0; i < dates.size(); ++i) {
            if (!dates[i].second.isValid())
                refused << i + 2;
        }
        // Exactly two such entries are required, the two 2:30 texts of 28 March; if QDateTime
        // found either of them valid, this count would catch it.
        QCOMPARE(refused.size(), 2);
        // Failures come in file order, so the k-th failure must match the k-th refused line.
        QCOMPARE(result.failures.size(), refused.size());
        for (int k = 0; k < refused.size(); ++k) {
            QCOMPARE(result.failures[k].line, refused[k]);
            QVERIFY2(result.failures[k].reason.contains(S("which is not a date")),
                     qPrintable(result.failures[k].reason));
        }
        for (int i = 0; i < dates.size(); ++i) {
            if (!dates[i].second.isValid())
                continue;
            const QVariant stored = ty3::sql::scalar(
                ty3::mainConnection(), S("SELECT DateAcquired FROM Machines WHERE Description=?"),
                {S("D%1").arg(i)});
            const QDateTime got = ty3::dateTimeFromDb(stored);
            // == on QDateTime compares instants, while date() and time() compare local wall-clock
            // fields: a 2:30 on 31 October stored with the other offset would keep its fields but
            // fail the first check.
            QVERIFY2(got == dates[i].second, dates[i].first);
            QCOMPARE(got.date(), dates[i].second.date());
            QCOMPARE(got.time(), dates[i].second.time());
        }
    }

    void findOrCreateRules_data() { ty3test::addEngineRows(); }
    // The lookups work on the main connection; organisation 500, Globex, is not a sales vendor.
    void findOrCreateRules()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3::sql::exec(db, S("INSERT INTO Organisations (ID, Description) VALUES (500, 'Globex')"));
        TImportLookups lookups;
        // Items are counted first, to show that empty names create nothing.
        const int items = count(S("SELECT COUNT(*) FROM Items"));
        // An empty name gives Null for each kind of lookup.
        QVERIFY(lookups.VendorIDFor(QString()).isNull());
        QVERIFY(lookups.OrganisationIDFor(QString()).isNull());
        QVERIFY(lookups.UserIDFor(QString(), 500).isNull());
        QCOMPARE(count(S("SELECT COUNT(*) FROM Items")), items);

        // Case is ignored when an organisation is found: GLOBEX finds 500.
        QCOMPARE(lookups.OrganisationIDFor(S("GLOBEX")).value(), 500);
        // Not a sales vendor: a second organisation of that name, which is one.
        const ty3::Value<int> vendor = lookups.VendorIDFor(S("globex"));
        QVERIFY(vendor.hasValue() && vendor.value() != 500);
        // The vendor that was made is marked as a sales vendor.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations WHERE ID=? AND SalesVendor=?"),
                       {vendor.value(), true}),
                 1);
        // keep() comes before a second TImportLookups that starts with nothing remembered, so the
        // vendor must be found in the database.
        lookups.keep();
        // A fresh look-up (nothing remembered) finds the same records in the database.
        TImportLookups again;
        QCOMPARE(again.VendorIDFor(S("GLOBEX")).value(), vendor.value());
        const ty3::Value<int> user = again.UserIDFor(S("Ann"), 500);
        // "ann" finds the Ann just made for organisation 500.
        QCOMPARE(again.UserIDFor(S("ann"), 500).value(), user.value());
        // Ann without an organisation is a different contact.
        QVERIFY(again.UserIDFor(S("Ann"), ty3::kNull).value() != user.value());
        again.forget();
        // What a rolled-back row made is not remembered.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Contacts WHERE Description='Ann'")), 2);
    }

    void contactsAndParts_data() { ty3test::addEngineRows(); }
    void contactsAndParts()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        TImportResult result = importFile(S("Contacts"), S("contacts.csv"));
        // Two contacts imported; Ann Smith's password is stored as a hash.
        QCOMPARE(result.imported, 2);
        const QSqlRecord ann =
            ty3::sql::rows(ty3::mainConnection(), S("SELECT * FROM Contacts WHERE Description=?"),
                           {S("Ann Smith")})
                .value(0);
        const QString hash = ann.value(S("Password")).toString();
        // The hash text starts with the algorithm and the count 100000, splitting it on '$' gives
        // four parts, and the plain password is not in it.
        QVERIFY2(hash.startsWith(S("pbkdf2-sha256$100000$")), qPrintable(hash));
        QCOMPARE(hash.split(QLatin1Char('$')).size(), 4);
        QVERIFY(!hash.contains(S("s3cret")));
        // Ann is a user with an organisation; Bob Jones has no password, which is stored as Null.
        QVERIFY(ann.value(S("User")).toBool());
        QVERIFY(!ann.value(S("OrganisationID")).isNull());
        QVERIFY(ty3::sql::scalar(ty3::mainConnection(),
                                 S("SELECT Password FROM Contacts WHERE Description='Bob Jones'"))
                    .isNull());

        // An imported part keeps its location; its vendor is a sales vendor.
        result = importFile(S("Parts"), S("parts.csv"));
        QCOMPARE(result.imported, 1);
        // The part's location is Store Room, its vendor is Acme marked as a sales vendor, and it
        // has no attachment.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Parts p JOIN Organisations o ON o.ID=p.LocationID "
                         "JOIN Organisations v ON v.ID=p.VendorID WHERE o.Description='Store "
                         "Room' AND v.Description='Acme' AND v.SalesVendor=? AND p.AttachmentID "
                         "IS NULL"),
                       {true}),
                 1);
    }

    void values_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("order");
        QTest::addColumn<QVariant>("value");
        using T = ty3::schema::Type;
        using O = TImportFormats::DateOrder;
        // An invalid QVariant marks a refused text in this table; the "empty" row uses one too,
        // but for a blank text the test expects parseValue to return it instead of throwing.
        const QVariant bad; // refused
        QTest::newRow("date m/d/yyyy") << int(T::DateTime) << S("2/3/2004") << int(O::MonthDayYear)
                                       << QVariant(QDateTime(QDate(2004, 2, 3), QTime(0, 0)));
        QTest::newRow("date d/m/yyyy time")
            << int(T::DateTime) << S("2/3/2004 13:05") << int(O::DayMonthYear)
            << QVariant(QDateTime(QDate(2004, 3, 2), QTime(13, 5)));
        QTest::newRow("date iso") << int(T::DateTime) << S("2004-03-02") << int(O::DayMonthYear)
                                  << QVariant(QDateTime(QDate(2004, 3, 2), QTime(0, 0)));
        // Two-digit years as spreadsheets read them: 00-29 are 20xx, 30-99 are 19xx, in every
        // order; one or three digits stay refused.
        const auto date = [](int y, int m, int d, int h = 0, int min = 0) {
            // Midnight unless an hour and minutes are given.
            return QVariant(QDateTime(QDate(y, m, d), QTime(h, min)));
        };
        // The same two-digit year is read the same way in each of the three orders.
        QTest::newRow("yy m/d/yy")
            << int(T::DateTime) << S("1/23/23") << int(O::MonthDayYear) << date(2023, 1, 23);
        QTest::newRow("yy d/m/yy")
            << int(T::DateTime) << S("23/1/23") << int(O::DayMonthYear) << date(2023, 1, 23);
        // Year first: 23/1/15 is 15 January 2023.
        QTest::newRow("yy yy/m/d")
            << int(T::DateTime) << S("23/1/15") << int(O::YearMonthDay) << date(2023, 1, 15);
        QTest::newRow("yy 04") << int(T::DateTime) << S("2/3/04") << int(O::MonthDayYear)
                               << date(2004, 2, 3);
        // 29 is the last year read as 20xx and 30 the first read as 19xx.
        QTest::newRow("yy 29") << int(T::DateTime) << S("12/31/29") << int(O::MonthDayYear)
                               << date(2029, 12, 31);
        QTest::newRow("yy 30") << int(T::DateTime) << S("1/1/30") << int(O::MonthDayYear)
                               << date(1930, 1, 1);
        QTest::newRow("yy 99 d/m")
            << int(T::DateTime) << S("5/6/99") << int(O::DayMonthYear) << date(1999, 6, 5);
        QTest::newRow("yy with time") << int(T::DateTime) << S("1/23/23 13:05")
                                      << int(O::MonthDayYear) << date(2023, 1, 23, 13, 5);
        // Spaces around the text are ignored: " 01/02/00 " read day first is 1 February 2000.
        QTest::newRow("yy padded")
            << int(T::DateTime) << S(" 01/02/00 ") << int(O::DayMonthYear) << date(2000, 2, 1);
        QTest::newRow("one-digit year")
            << int(T::DateTime) << S("2/3/4") << int(O::MonthDayYear) << bad;
        QTest::newRow("three-digit year")
            << int(T::DateTime) << S("2/3/004") << int(O::MonthDayYear) << bad;
        // Read day first, 1/23/23 would need a 23rd month.
        QTest::newRow("yy wrong order")
            << int(T::DateTime) << S("1/23/23") << int(O::DayMonthYear) << bad;
        QTest::newRow("30 February")
            << int(T::DateTime) << S("2/30/2004") << int(O::MonthDayYear) << bad;
        // A currency value comes back as text with four decimals.
        QTest::newRow("amount") << int(T::Currency) << S("1,234.5") << 0
                                << QVariant(S("1234.5000"));
        QTest::newRow("amount text") << int(T::Currency) << S("12 EUR") << 0 << bad;
        // The comma separates thousands under the default formats; 1.5 is no whole number.
        QTest::newRow("whole number") << int(T::Integer) << S("1,200") << 0 << QVariant(1200);
        QTest::newRow("fraction") << int(T::Integer) << S("1.5") << 0 << bad;
        QTest::newRow("true") << int(T::Boolean) << S("TRUE") << 0 << QVariant(true);
        QTest::newRow("false") << int(T::Boolean) << S("False") << 0 << QVariant(false);
        // Only the true and false texts are accepted.
        QTest::newRow("yes") << int(T::Boolean) << S("maybe") << 0 << bad;
        QTest::newRow("empty") << int(T::Integer) << S("  ") << 0 << QVariant();
    }

    // Each row's text is parsed for a field of the row's type with the row's date order; a refusal
    // arrives as a TImportRowError.
    void values()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(int, order);
        QFETCH(QVariant, value);
        TImportFormats formats;
        formats.dateOrder = TImportFormats::DateOrder(order);
        // A field named F of the row's type, with width 0.
        const TImportField field{S("F"), S("F"), ty3::schema::Type(type), 0};
        // Worked case: for "  " the expected value is invalid but the trimmed text is empty, so
        // refused is false and parseValue must return an invalid QVariant without throwing.
        const bool refused = !value.isValid() && !text.trimmed().isEmpty();
        try {
            const QVariant got = TImportConverter::parseValue(text, field, formats);
            QVERIFY2(!refused, qPrintable(got.toString()));
            QCOMPARE(got, value);
        } catch (const TImportRowError& e) {
            QVERIFY2(refused, qPrintable(e.message()));
            // The refusal quotes the text as trimmed.
            QVERIFY(e.message().contains(text.trimmed()));
        }
    }

    // Numbers as the file means them: a thousands separator only between groups of three digits
    // of the whole part; a value that fits the other convention is refused with the likely
    // decimal mark named, and never read as another number.
    void numbersAsTheFileMeansThem_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QVariant>("value"); // invalid: refused
        QTest::addColumn<QString>("hint");   // in the refusal; empty: no other mark is named
        using T = ty3::schema::Type;
        const QVariant bad;
        // comma is the hint expected when the text fits comma decimals, point the hint expected
        // the other way round.
        const QString comma = S("with \u201C.\u201D as the decimal mark; it looks like one with "
                                "\u201C,\u201D as the decimal mark (choose 1.234,56 under "
                                "Numbers)");
        const QString point = S("with \u201C,\u201D as the decimal mark; it looks like one with "
                                "\u201C.\u201D as the decimal mark (choose 1,234.56 under "
                                "Numbers)");
        // Point decimals, comma thousands (the default).
        QTest::newRow(". grouped")
            << int(T::Currency) << S("1,234.56") << S(".") << QVariant(S("1234.5600")) << QString();
        QTest::newRow(". two groups")
            << int(T::Double) << S("-1,234,567.5") << S(".") << QVariant(-1234567.5) << QString();
        QTest::newRow(". whole grouped")
            << int(T::Integer) << S("1,234") << S(".") << QVariant(1234) << QString();
        QTest::newRow(". plain") << int(T::Currency) << S("1234.5") << S(".")
                                 << QVariant(S("1234.5000")) << QString();
        QTest::newRow(". decimal comma")
            << int(T::Currency) << S("1234,56") << S(".") << bad << comma;
        // 2,5 under point decimals is refused, naming comma decimals.
        QTest::newRow(". 2,5") << int(T::Double) << S("2,5") << S(".") << bad << comma;
        QTest::newRow(". both the other way")
            << int(T::Currency) << S("1.234,45") << S(".") << bad << comma;
        // Only the type differs from the 2,5 row: read with comma decimals, 1,2 is 1.2, no whole
        // number either, so no other mark is named.
        QTest::newRow(". 1,2 whole") << int(T::Integer) << S("1,2") << S(".") << bad << QString();
        QTest::newRow(". group of two")
            << int(T::Currency) << S("12,34.5") << S(".") << bad << QString();
        QTest::newRow(". separators everywhere")
            << int(T::Currency) << S("1,2,3") << S(".") << bad << QString();
        QTest::newRow(". separator in the fraction")
            << int(T::Double) << S("1,000.1,5") << S(".") << bad << QString();
        // A group of four digits is no thousands group; with comma decimals 1,2345 is 1.2345, so
        // that mark is named.
        QTest::newRow(". group of four") << int(T::Double) << S("1,2345") << S(".") << bad << comma;
        // The trailing .5 allows no comma-decimal reading either, so no hint is given.
        QTest::newRow(". group of four before the point")
            << int(T::Double) << S("1,2345.5") << S(".") << bad << QString();
        // A separator with no digit before it is no thousands group; with comma decimals ,123
        // would read as 0.123, hence the hint.
        QTest::newRow(". leading separator")
            << int(T::Double) << S(",123") << S(".") << bad << comma;
        // Comma decimals, point thousands.
        QTest::newRow(", grouped")
            << int(T::Currency) << S("1.234,56") << S(",") << QVariant(S("1234.5600")) << QString();
        QTest::newRow(", plain") << int(T::Double) << S("2,5") << S(",") << QVariant(2.5)
                                 << QString();
        // With point thousands, 1.500 as a whole number is 1500.
        QTest::newRow(", whole grouped")
            << int(T::Integer) << S("1.500") << S(",") << QVariant(1500) << QString();
        // 1.5 with comma decimals chosen is refused, naming point decimals.
        QTest::newRow(", point decimals") << int(T::Double) << S("1.5") << S(",") << bad << point;
        QTest::newRow(", both the other way")
            << int(T::Currency) << S("1,234.56") << S(",") << bad << point;
    }
    // Parsed as PurchasePrice, so the opening of the refusal can be compared word for word.
    void numbersAsTheFileMeansThem()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, decimal);
        QFETCH(QVariant, value);
        QFETCH(QString, hint);
        TImportFormats formats;
        // The thousands separator follows the decimal mark, as in pricesProfile.
        formats.decimalSeparator = decimal.at(0);
        formats.thousandSeparator = decimal == S(".") ? QLatin1Char(',') : QLatin1Char('.');
        const TImportField field{S("PurchasePrice"), S("PurchasePrice"), ty3::schema::Type(type),
                                 0};
        try {
            const QVariant got = TImportConverter::parseValue(text, field, formats);
            QVERIFY2(value.isValid(), qPrintable(got.toString()));
            QCOMPARE(got, value);
        } catch (const TImportRowError& e) {
            QVERIFY2(!value.isValid(), qPrintable(e.message()));
            // Every refusal starts by quoting the field name and the text as given, followed by
            // "which is not ".
            QVERIFY2(e.message().startsWith(S("\u201CPurchasePrice\u201D holds \u201C") + text +
                                            S("\u201D, which is not ")),
                     qPrintable(e.message()));
            // Without a hint, the message must not mention a decimal mark at all.
            if (hint.isEmpty())
                QVERIFY2(!e.message().contains(S("decimal mark")), qPrintable(e.message()));
            else
                QVERIFY2(e.message().contains(hint), qPrintable(e.message()));
        }
    }

    // A date is read in the order chosen or not at all: one that is a date only in another
    // order is refused, naming that order.
    void datesOnlyInTheOrderChosen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("order");
        QTest::addColumn<QDate>("date"); // invalid: refused
        QTest::addColumn<QString>("hint");
        using O = TImportFormats::DateOrder;
        // 05/06/2023 is a date in either order: 6 May month first, 5 June day first.
        QTest::newRow("05/06 month first")
            << S("05/06/2023") << int(O::MonthDayYear) << QDate(2023, 5, 6) << QString();
        QTest::newRow("05/06 day first")
            << S("05/06/2023") << int(O::DayMonthYear) << QDate(2023, 6, 5) << QString();
        // 23 cannot be a month, so month first refuses it and names day first.
        QTest::newRow("23/01 month first")
            << S("23/01/2023") << int(O::MonthDayYear) << QDate()
            << S("not a date in the order month/day/year; it would be one in the order "
                 "day/month/year (choose it under Date order)");
        QTest::newRow("01/23 day first") << S("01/23/2023") << int(O::DayMonthYear) << QDate()
                                         << S("it would be one in the order month/day/year");
        // 31/31 is no date in any order, so no other order is named.
        QTest::newRow("no date in any order")
            << S("31/31/2020") << int(O::DayMonthYear) << QDate() << QString();
        // ISO year-month-day is read whatever order is chosen.
        QTest::newRow("iso in any order")
            << S("2023-01-23") << int(O::MonthDayYear) << QDate(2023, 1, 23) << QString();
    }
    // Parses as DateAcquired with the order chosen; a refusal arrives as a TImportRowError.
    void datesOnlyInTheOrderChosen()
    {
        QFETCH(QString, text);
        QFETCH(int, order);
        QFETCH(QDate, date);
        QFETCH(QString, hint);
        TImportFormats formats;
        formats.dateOrder = TImportFormats::DateOrder(order);
        const TImportField field{S("DateAcquired"), S("DateAcquired"), ty3::schema::Type::DateTime,
                                 0};
        try {
            const QVariant got = TImportConverter::parseValue(text, field, formats);
            QVERIFY2(date.isValid(), qPrintable(got.toString()));
            // A date alone comes back at midnight.
            QCOMPARE(got.toDateTime(), QDateTime(date, QTime(0, 0)));
        } catch (const TImportRowError& e) {
            QVERIFY2(!date.isValid(), qPrintable(e.message()));
            // "would be" is the wording of a hint, so without a hint it must be absent.
            if (hint.isEmpty())
                QVERIFY2(!e.message().contains(S("would be")), qPrintable(e.message()));
            else
                QVERIFY2(e.message().contains(hint), qPrintable(e.message()));
        }
    }

    // A date is read with the separator chosen: day first with dots as written in much of
    // Europe, two-digit years too; with another separator chosen it is refused, naming the
    // separator (and the order) it would be one with. A time alone is named as one.
    void datesWithTheirSeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("order");
        QTest::addColumn<QDateTime>("value"); // invalid: refused
        QTest::addColumn<QString>("hint");
        using O = TImportFormats::DateOrder;
        const QDateTime bad;
        // 17.12.2025 with dots, day first, is 17 December 2025.
        QTest::newRow("dots, day first")
            << S("17.12.2025") << S(".") << int(O::DayMonthYear)
            << QDateTime(QDate(2025, 12, 17), QTime(0, 0)) << QString();
        QTest::newRow("dots, two-digit year")
            << S("05.12.25") << S(".") << int(O::DayMonthYear)
            << QDateTime(QDate(2025, 12, 5), QTime(0, 0)) << QString();
        QTest::newRow("dots with a time")
            << S("05.12.2025 14:30") << S(".") << int(O::DayMonthYear)
            << QDateTime(QDate(2025, 12, 5), QTime(14, 30)) << QString();
        QTest::newRow("dashes, month first")
            << S("12-17-2025") << S("-") << int(O::MonthDayYear)
            << QDateTime(QDate(2025, 12, 17), QTime(0, 0)) << QString();
        // ISO dashes are read even when dots are chosen.
        QTest::newRow("iso with dots chosen")
            << S("2025-12-17") << S(".") << int(O::DayMonthYear)
            << QDateTime(QDate(2025, 12, 17), QTime(0, 0)) << QString();
        // With "/" chosen and the order already right, only the separator that would work is
        // named.
        QTest::newRow("dots, slash chosen")
            << S("17.12.2025") << S("/") << int(O::DayMonthYear) << bad
            << S("\u201CDateAcquired\u201D holds \u201C17.12.2025\u201D, which is not a date in "
                 "the order day/month/year; it would be one with \u201C.\u201D between its parts "
                 "(choose it under Date separator).");
        // When both the order and the separator would have to change, both are named.
        QTest::newRow("dots, slash and month first chosen")
            << S("17.12.2025") << S("/") << int(O::MonthDayYear) << bad
            << S("it would be one in the order day/month/year with \u201C.\u201D between its "
                 "parts (choose them under Date order and Date separator)");
        QTest::newRow("slashes, dots chosen")
            << S("12/17/2025") << S(".") << int(O::DayMonthYear) << bad
            << S("in the order month/day/year with \u201C/\u201D between its parts");
        // A time without a date gets its own wording instead of a separator or order hint.
        QTest::newRow("a time alone")
            << S("13:30") << S(".") << int(O::DayMonthYear) << bad
            << S("\u201CDateAcquired\u201D holds \u201C13:30\u201D, which is not a date: it is a "
                 "time of day without a date.");
        QTest::newRow("a time alone with seconds")
            << S("7:05:09") << S("/") << int(O::MonthDayYear) << bad
            << S("it is a time of day without a date");
        // 32.13.2025 fits no order and no separator, so there is neither a hint nor the time
        // wording.
        QTest::newRow("no date in any form")
            << S("32.13.2025") << S(".") << int(O::DayMonthYear) << bad << QString();
    }
    // Both the order and the separator are set in the formats here.
    void datesWithTheirSeparator()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(int, order);
        QFETCH(QDateTime, value);
        QFETCH(QString, hint);
        TImportFormats formats;
        formats.dateOrder = TImportFormats::DateOrder(order);
        // Only the first character of the separator column is used.
        formats.dateSeparator = separator.at(0);
        const TImportField field{S("DateAcquired"), S("DateAcquired"), ty3::schema::Type::DateTime,
                                 0};
        try {
            const QVariant got = TImportConverter::parseValue(text, field, formats);
            QVERIFY2(value.isValid(), qPrintable(got.toString()));
            QCOMPARE(got.toDateTime(), value);
        } catch (const TImportRowError& e) {
            QVERIFY2(!value.isValid(), qPrintable(e.message()));
            // Every refusal here is a date refusal.
            QVERIFY2(e.message().contains(S("which is not a date")), qPrintable(e.message()));
            if (hint.isEmpty())
                QVERIFY2(!e.message().contains(S("would be")) &&
                             !e.message().contains(S("time of day")),
                         qPrintable(e.message()));
            else
                QVERIFY2(e.message().contains(hint), qPrintable(e.message()));
        }
    }

    // The wizard proposes the separator with the order: the one that makes the most values of
    // the file's date columns dates, the one chosen where no other makes more.
    void dateSeparatorProposal_data()
    {
        QTest::addColumn<QStringList>("columns"); // each column's cells joined by '|'
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("reason"); // in the separator's reason; empty: none
        using O = TImportFormats::DateOrder;
        // The current "/" gives way to "." because the dotted values are dates only with dots; the
        // reason quotes the first such value and its column.
        QTest::newRow("dots, day first")
            << QStringList{S("Laptop|Dock"), S("17.12.2025|05.12.25")} << S("/") << S(".")
            << int(O::DayMonthYear)
            << S("Dates are read with \u201C.\u201D between their parts: \u201C17.12.2025\u201D in "
                 "the column \u201CDate Acquired\u201D is no date with \u201C/\u201D.");
        QTest::newRow("slashes stay") << QStringList{S("3/14/2024|12/1/2020")} << S("/") << S("/")
                                      << int(O::MonthDayYear) << QString();
        QTest::newRow("dashes") << QStringList{S("14-3-2024|1-12-2020")} << S("/") << S("-")
                                << int(O::DayMonthYear)
                                << S("with \u201C-\u201D between their parts");
        // ISO dates are dates with every separator, so nothing moves away from the current one.
        QTest::newRow("iso dates keep the current")
            << QStringList{S("2024-03-14|2020-12-01")} << S(".") << S(".") << int(O::MonthDayYear)
            << QString();
        // Three dotted dates against one slashed date: dots win, and the reason quotes 1.2.2020.
        QTest::newRow("more dotted dates than slashed")
            << QStringList{S("1.2.2020|3.4.2020|13.5.2020"), S("1/2/2020")} << S("/") << S(".")
            << int(O::DayMonthYear) << S("\u201C1.2.2020\u201D");
        // An ISO date is a date with every separator: the value named is one that is not.
        QTest::newRow("an iso column first")
            << QStringList{S("2024-03-14|2020-12-01"), S("17.12.2025|05.12.2025")} << S("/")
            << S(".") << int(O::DayMonthYear)
            << S("\u201C17.12.2025\u201D in the column \u201CDate Acquired\u201D is no date");
        QTest::newRow("an iso date first in the column")
            << QStringList{S("2024-03-14|17.12.2025|05.12.2025")} << S("/") << S(".")
            << int(O::DayMonthYear) << S("\u201C17.12.2025\u201D in the column");
        // Numbers with one or no dot are not taken for dates, so the current separator stays.
        QTest::newRow("numbers are no dates") << QStringList{S("1.5|2.25|3.125")} << S("/")
                                              << S("/") << int(O::MonthDayYear) << QString();
    }
    void dateSeparatorProposal()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, current);
        QFETCH(QString, separator);
        QFETCH(int, order);
        QFETCH(QString, reason);
        TImportFormats formats;
        formats.dateSeparator = current.at(0);
        TDateOrderSampler sampler(formats);
        addSampleRows(sampler, columns);
        QStringList captions;
        // The first of several columns is captioned Name only when its text has no '/', and every
        // other column Date Acquired: {"Laptop|Dock", "17.12.2025|05.12.25"} gives Name and Date
        // Acquired, while a single column is always Date Acquired.
        for (int i = 0; i < columns.size(); ++i)
            captions << (i == 0 && columns.size() > 1 && !columns[0].contains(u'/')
                             ? S("Name")
                             : S("Date Acquired"));
        // The separator comes from a proposal that starts from month first and the current
        // separator.
        const TDateOrderSampler::Proposal p =
            sampler.propose(TImportFormats::DateOrder::MonthDayYear, current.at(0), captions);
        QCOMPARE(QString(p.separator), separator);
        // The order with that separator.
        const TDateOrderSampler::Proposal o =
            sampler.propose(TImportFormats::DateOrder::MonthDayYear, p.separator, captions, true);
        QCOMPARE(int(o.order), order);
        if (reason.isEmpty())
            QVERIFY2(p.separatorReason.isEmpty(), qPrintable(p.separatorReason));
        else
            QVERIFY2(p.separatorReason.contains(reason), qPrintable(p.separatorReason));
    }

    // Which way of writing numbers a text fits: "1.299" both (as 1.299 or 1299), "249,90" only
    // with a decimal comma, "1234" both alike; and what the wizard proposes from a sample.
    void decimalMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("marks");
        QTest::addColumn<bool>("twoWays");
        // 1.299 is 1.299 with a decimal point or 1299 with a thousands point: it fits both marks
        // and reads two ways.
        QTest::newRow("1.299") << S("1.299") << int(kDecimalPoint | kDecimalComma) << true;
        QTest::newRow("2.450") << S("2.450") << int(kDecimalPoint | kDecimalComma) << true;
        QTest::newRow("-1,299") << S("-1,299") << int(kDecimalPoint | kDecimalComma) << true;
        // 249,90 has two digits after the comma, no thousands group, so only comma decimals fit.
        QTest::newRow("249,90") << S("249,90") << int(kDecimalComma) << false;
        QTest::newRow("-52,93") << S("-52,93") << int(kDecimalComma) << false;
        QTest::newRow("1.234,56") << S("1.234,56") << int(kDecimalComma) << false;
        QTest::newRow("1,234.56") << S("1,234.56") << int(kDecimalPoint) << false;
        QTest::newRow("12.5") << S("12.5") << int(kDecimalPoint) << false;
        // 1234 fits both ways but gives the same number, so it does not read two ways.
        QTest::newRow("1234") << S("1234") << int(kDecimalPoint | kDecimalComma) << false;
        // Two dots can only be thousands separators.
        QTest::newRow("1.234.567") << S("1.234.567") << int(kDecimalComma) << false;
        QTest::newRow("12.3456") << S("12.3456") << int(kDecimalPoint) << false;
        QTest::newRow("text") << S("12 EUR") << 0 << false;
        // A dotted date is no number in either way.
        QTest::newRow("date") << S("17.12.2025") << 0 << false;
        QTest::newRow("spaces around")
            << S(" +1.299 ") << int(kDecimalPoint | kDecimalComma) << true;
        QTest::newRow("a line break after")
            << S("1.299\n") << int(kDecimalPoint | kDecimalComma) << true;
        QTest::newRow("a no-break space before")
            << S("\u00A0249,90") << int(kDecimalComma) << false;
        QTest::newRow("0.25") << S("0.25") << int(kDecimalPoint) << false;
        // 0.000 fits both ways, yet it is 0 either way, so it does not read two ways.
        QTest::newRow("0.000") << S("0.000") << int(kDecimalPoint | kDecimalComma) << false;
        // An exponent is accepted with a decimal point only.
        QTest::newRow("exponent") << S("1.5e3") << int(kDecimalPoint) << false;
    }
    void decimalMarks()
    {
        QFETCH(QString, text);
        QFETCH(int, marks);
        QFETCH(bool, twoWays);
        QCOMPARE(int(TY3_DecimalMarksOf(text)), marks);
        QCOMPARE(TY3_ReadsTwoWays(text), twoWays);
        // The quick look at a cell's bytes passes over nothing the whole-file check looks for:
        // a value read two ways, or one written only the way not chosen.
        for (const QChar decimal : {QLatin1Char('.'), QLatin1Char(',')}) {
            // For each mark chosen, a check over the one-column file "Price" must flag a cell
            // whenever the whole-file check could care. Example: "249,90" with '.' chosen gives
            // other == kDecimalComma == marks, so mayMatter must be true; with ',' chosen nothing
            // is required of it.
            TImportProfile profile;
            profile.table = S("Machines");
            profile.columnMap.insert(S("PurchasePrice"), S("Price"));
            profile.formats.decimalSeparator = decimal;
            profile.formats.thousandSeparator =
                decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
            // A converter over Machines' fields, with PurchasePrice taken from the file column
            // Price.
            const TImportConverter converter(importFields(S("Machines")), profile, {S("Price")});
            // The check watches the one mapped number column.
            const TDecimalMarkCheck check(converter, {S("Price")}, true);
            QCOMPARE(check.columns().size(), 1);
            const QByteArray bytes = text.toUtf8();
            const int other = decimal == QLatin1Char('.') ? kDecimalComma : kDecimalPoint;
            // Only the flagging side is asserted: a cell flagged without need fails nothing here.
            if (twoWays || marks == other)
                QVERIFY2(check.mayMatter(bytes.constData(), bytes.size()),
                         qPrintable(QString(decimal)));
        }
    }

    void decimalMarkProposal_data()
    {
        QTest::addColumn<QStringList>("columns"); // each column's cells joined by '|'
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("reason"); // in the reason; empty: none
        // Negative comma amounts, one with point thousands: comma decimals are proposed, and the
        // reason quotes the first value and its captioned column.
        QTest::newRow("a bank's amounts")
            << QStringList{S("Rent|Shop"), S("-52,93|-1.299,00")} << S(".") << S(",")
            << S("Numbers are read as 1.234,56 writes them: \u201C-52,93\u201D in the column "
                 "\u201CAmount\u201D is no number as 1,234.56 writes them.");
        // 1.299 and 2.450 read two ways while 249,90 fits only commas, so commas are proposed.
        QTest::newRow("read two ways, shown by another")
            << QStringList{S("1.299|2.450|249,90")} << S(".") << S(",") << S("\u201C249,90\u201D");
        QTest::newRow("points stay")
            << QStringList{S("1,234.50|99.99")} << S(".") << S(".")
            << S("\u201C1,234.50\u201D in the column \u201CAmount\u201D is no number as "
                 "1.234,56 writes them");
        // Only values that read two ways: the current comma stays, with no reason.
        QTest::newRow("only values read two ways: the current")
            << QStringList{S("1.299|2.450")} << S(",") << S(",") << QString();
        QTest::newRow("whole numbers say nothing")
            << QStringList{S("12|1500")} << S(".") << S(".") << QString();
        // One value fits points, one fits commas and 99 fits both: a tie of one each keeps the
        // current point.
        QTest::newRow("mixed: the most, the current on a tie")
            << QStringList{S("1,234.50|1234,56|99")} << S(".") << S(".")
            << S("No way of writing numbers fits every number");
        // The dotted dates make their column no number column; 12.5 in the other column decides
        // for points.
        QTest::newRow("a column of dates is none")
            << QStringList{S("17.12.2025|05.12.25"), S("12.5")} << S(",") << S(".")
            << S("\u201C12.5\u201D");
    }
    void decimalMarkProposal()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, current);
        QFETCH(QString, proposed);
        QFETCH(QString, reason);
        TDecimalMarkSampler sampler;
        addSampleRows(sampler, columns);
        QStringList captions;
        // Only the last column is captioned Amount, the caption the reasons quote.
        for (int i = 0; i < columns.size(); ++i)
            captions << (i + 1 == columns.size() ? S("Amount") : S("Text"));
        const TDecimalMarkSampler::Proposal p = sampler.propose(current.at(0), captions);
        QCOMPARE(QString(p.decimal), proposed);
        if (reason.isEmpty())
            QVERIFY2(p.reason.isEmpty(), qPrintable(p.reason));
        else
            QVERIFY2(p.reason.contains(reason), qPrintable(p.reason));
    }

    // A number column whose values the two ways read as different numbers ("1.299": 1.299 or
    // 1299) while other values of it are written the way not chosen ("249,90"): the whole-file
    // check refuses the file, naming the way it writes numbers, and so does the import, before
    // anything is written. With the way the file writes numbers, every value is stored as meant;
    // values read two ways among values of the way chosen are stored that way.
    void decimalMarkOfTheWholeFile_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("refusal"); // in the refusal; empty: imported
        QTest::addColumn<QList<double>>("prices");
        // 1.299 and 2.450 read two ways, 249,90 only with comma decimals, and 19 is the same
        // either way.
        const QByteArray mixed = "Description;PurchasePrice\r\nLaptop;1.299\r\nScreen;2.450\r\n"
                                 "Dock;249,90\r\nMouse;19\r\n";
        const QByteArray points = "Description;PurchasePrice\r\nLaptop;1.299\r\nDock;12.5\r\n";
        const QByteArray commas = "Description;PurchasePrice\r\nLaptop;1,299\r\nDock;1,234.50\r\n";
        for (const char* engine : {"sqlite", "postgres"}) {
            // With points chosen, the refusal quotes 249,90 as the file's way of writing numbers,
            // 1.299 as the first value that would change, and counts 2.450 as one more.
            QTest::addRow("%s, comma decimals read with points", engine)
                << S(engine) << mixed << S(".")
                << S("The file cannot be imported as it stands. Its column "
                     "\u201CPurchasePrice\u201D writes numbers as 1.234,56 does "
                     "(\u201C249,90\u201D "
                     "on line 4), while 1,234.56 is chosen under Numbers: \u201C1.299\u201D on "
                     "line "
                     "2 would be stored as 1.299 instead of 1299, and 1 more value of the column "
                     "with it. Choose 1.234,56 under Numbers; nothing has been imported.")
                << QList<double>{};
            // With comma decimals every value is stored as meant: 1.299 as 1299 and 249,90 as
            // 249.9.
            QTest::addRow("%s, comma decimals", engine) << S(engine) << mixed << S(",") << QString()
                                                        << QList<double>{1299, 2450, 249.9, 19};
            // 12.5 fits only points, so with points chosen 1.299 stays 1.299 and nothing is
            // refused.
            QTest::addRow("%s, points with a value read two ways", engine)
                << S(engine) << points << S(".") << QString() << QList<double>{1.299, 12.5};
            // 1,234.50 fits only points; with commas chosen, 1,299 would become 1.299.
            QTest::addRow("%s, point decimals read with commas", engine)
                << S(engine) << commas << S(",")
                << S("writes numbers as 1,234.56 does (\u201C1,234.50\u201D on line 3), while "
                     "1.234,56 is chosen under Numbers: \u201C1,299\u201D on line 2 would be "
                     "stored as 1.299 instead of 1299.")
                << QList<double>{};
        }
    }
    // Runs the whole-file check and the import on the same file and profile, and requires the same
    // refusal text from both.
    void decimalMarkOfTheWholeFile()
    {
        QFETCH(QString, engine);
        QFETCH(QByteArray, file);
        QFETCH(QString, decimal);
        QFETCH(QString, refusal);
        QFETCH(QList<double>, prices);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        // Items are counted first, to show that a refused file writes none.
        const int itemsBefore = count(S("SELECT COUNT(*) FROM Items"));
        const QString path = ty3test::tempRoot() + S("/prices.csv");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        ty3::fileio::TextOptions options;
        options.delimiter = QLatin1Char(';');
        // The check and the run use the same profile.
        const TImportProfile profile = pricesProfile(decimal.at(0));

        // Two readers, because the check and the run each read the file from its start.
        ty3::fileio::TextReader checked(path, options);
        const TImportCheck check = TY3_CheckImport(S("Machines"), profile, checked);
        ty3::fileio::TextReader read(path, options);
        TImportRun run(S("Machines"), profile);
        QString thrown;
        try {
            // A refusal comes as a thrown ty3::Error.
            const TImportResult result = run.run(read);
            QVERIFY2(result.failures.isEmpty(), qPrintable(TY3_ImportReport(result)));
        } catch (const ty3::Error& e) {
            thrown = e.message();
        }
        // The check and the run agree.
        QCOMPARE(thrown, check.refusal);
        // An empty expected refusal means the file is imported, so the check must report neither a
        // refusal nor failures.
        if (refusal.isEmpty()) {
            QVERIFY2(check.refusal.isEmpty(), qPrintable(check.refusal));
            QVERIFY(check.failures.isEmpty());
        } else {
            QVERIFY2(check.refusal.contains(refusal), qPrintable(check.refusal));
        }
        // Prices are read in ID order, which is file order, and the list is empty for a refused
        // file.
        QList<double> stored;
        for (const QSqlRecord& r : ty3::sql::rows(
                 ty3::mainConnection(), S("SELECT PurchasePrice FROM Machines ORDER BY ID")))
            stored << r.value(0).toDouble();
        QCOMPARE(stored, prices);
        // A refused file leaves the Items count as it was.
        if (prices.isEmpty())
            QCOMPARE(count(S("SELECT COUNT(*) FROM Items")), itemsBefore);
    }

    // The whole-file check of a long file, read a chunk at a time and judged on other threads,
    // says what a look row by row says: the rows that cannot be imported (no date, a number
    // written the other way) in the order of the file, and the decimal marks' refusal naming the
    // first value of each kind, wherever in the file they are and whether or not their part of the
    // file holds such rows.
    void checkOfALongFileInOrder()
    {
        // A fresh SQLite database; this test has no engine rows.
        ty3test::freshDatabase(ty3::Engine::Sqlite);
        const QString path = ty3test::tempRoot() + S("/long.csv");
        // Lines 1000 and 6999 lie among rows that all convert, the others among rows that
        // do not.
        const QMap<int, QByteArray> special{
            {1000, "Laptop;1.299;01/02/2020"}, {3000, "Broken;19;31/31/2020"},
            {5000, "Dock;249,90;01/02/2020"},  {6999, "Screen;2.450;01/02/2020"},
            {9000, "Tablet;1,5;01/02/2020"},   {9500, "Broken;19;32/01/2020"}};
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes = "Description;PurchasePrice;DateAcquired\r\n";
            for (int line = 2; line <= 10001; ++line)
                bytes += special.value(line, "Mouse;19;01/02/2020") + "\r\n";
            f.write(bytes);
        }
        ty3::fileio::TextOptions options;
        options.delimiter = QLatin1Char(';');
        TImportProfile profile;
        profile.table = S("Machines");
        for (const char* c : {"Description", "PurchasePrice", "DateAcquired"})
            profile.columnMap.insert(S(c), S(c));
        profile.formats.dateOrder = TImportFormats::DateOrder::DayMonthYear;
        ty3::fileio::TextReader checked(path, options);
        const TImportCheck check = TY3_CheckImport(S("Machines"), profile, checked);
        // check.rows counts the data rows, not the header.
        QCOMPARE(check.rows, 10000);
        QList<qint64> lines;
        for (const TImportFailure& f : check.failures)
            lines << f.line;
        // Failures in file order: 3000 and 9500 hold no date, while 5000 and 9000 hold numbers
        // written with a comma under point decimals.
        QCOMPARE(lines, (QList<qint64>{3000, 5000, 9000, 9500}));
        QVERIFY2(check.refusal.contains(S("(\u201C249,90\u201D on line 5000)")) &&
                     check.refusal.contains(S("\u201C1.299\u201D on line 1000")) &&
                     check.refusal.contains(S("and 1 more value of the column")),
                 qPrintable(check.refusal));
        // The import's own look, row by row, words it alike.
        ty3::fileio::TextReader read(path, options);
        QString thrown;
        try {
            TImportRun(S("Machines"), profile).run(read);
        } catch (const ty3::Error& e) {
            thrown = e.message();
        }
        // The run throws exactly the check's message.
        QCOMPARE(thrown, check.refusal);
    }

    // The import looks through the file's numbers while it writes its first rows; no batch is
    // committed before that look is over. A file whose refusal lies at its end, imported a row a
    // batch, leaves nothing written; with the way it writes numbers, every row is imported.
    void numbersLookedThroughBeforeAnyCommit_data() { ty3test::addEngineRows(); }
    void numbersLookedThroughBeforeAnyCommit()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        const int itemsBefore = count(S("SELECT COUNT(*) FROM Items"));
        const QString path = ty3test::tempRoot() + S("/late-refusal.csv");
        // 200,000 filler rows put the deciding value far beyond the first batches.
        constexpr int kFiller = 200000;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes = "Description;PurchasePrice\r\nLaptop;1.299\r\n";
            for (int i = 0; i < kFiller; ++i)
                bytes += "Mouse;19\r\n";
            bytes += "Dock;249,90\r\n";
            f.write(bytes);
        }
        ty3::fileio::TextOptions options;
        options.delimiter = QLatin1Char(';');
        TImportProfile profile = pricesProfile(QLatin1Char('.'));
        {
            ty3::fileio::TextReader read(path, options);
            TImportRun run(S("Machines"), profile);
            // One row per batch: had the look through the numbers not finished first, the first
            // row would already be committed when the refusal is found.
            run.setBatchSize(1);
            TImportResult partial;
            QString thrown;
            try {
                // partial receives what the run did before it threw, and it must hold no rows.
                run.run(read, &partial);
            } catch (const ty3::Error& e) {
                thrown = e.message();
            }
            QVERIFY2(thrown.contains(S("\u201C249,90\u201D on line %1").arg(kFiller + 3)),
                     qPrintable(thrown));
            QCOMPARE(partial.rows(), 0);
            // Neither Items nor Machines grew.
            QCOMPARE(count(S("SELECT COUNT(*) FROM Items")), itemsBefore);
            QCOMPARE(count(S("SELECT COUNT(*) FROM Machines")), 0);
        }
        // Read with a decimal comma, the file is imported whole, a batch of 50,000 rows at a time.
        profile = pricesProfile(QLatin1Char(','));
        ty3::fileio::TextReader read(path, options);
        TImportRun run(S("Machines"), profile);
        run.setBatchSize(50000);
        const TImportResult result = run.run(read);
        QVERIFY2(result.failures.isEmpty(), qPrintable(TY3_ImportReport(result)));
        // kFiller + 2 rows: Laptop, the fillers and Dock.
        QCOMPARE(result.imported, kFiller + 2);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines")), kFiller + 2);
        // Exactly one price of 1299: Laptop's 1.299, read with a thousands point.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines WHERE PurchasePrice = 1299")), 1);
    }

    // The wizard's proposal: the order all the dates of every date column fit, the current one
    // when it does; a first part over 12 rules month first out.
    void dateOrderProposal_data()
    {
        QTest::addColumn<QStringList>("columns"); // each column's cells joined by '|'
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("proposed");
        QTest::addColumn<QString>("reason"); // in the reason; empty: none given
        using O = TImportFormats::DateOrder;
        // 23/01/2023 rules month first out; day first fits all three values, so it replaces the
        // current month first.
        QTest::newRow("day first ruled in")
            << QStringList{S("PC-1|PC-2|PC-3"), S("05/06/2023|23/01/2023|01/02/2023")}
            << int(O::MonthDayYear) << int(O::DayMonthYear)
            << S("Dates are read in the order day/month/year: \u201C23/01/2023\u201D in the "
                 "column \u201CDate Acquired\u201D is no date in the order month/day/year.");
        // Both dates fit both orders and x|y is no date column: the current order stays, with no
        // reason.
        QTest::newRow("all ambiguous keep the current")
            << QStringList{S("05/06/2023|01/02/2023"), S("x|y")} << int(O::MonthDayYear)
            << int(O::MonthDayYear) << QString();
        // Month first fits and 1/23/2023 rules day first out; the reason says so even though
        // nothing changes.
        QTest::newRow("current fits")
            << QStringList{S("1/23/2023|12/1/2020")} << int(O::MonthDayYear) << int(O::MonthDayYear)
            << S("is no date in the order day/month/year");
        // The first column fits both orders; 13/4/2020 in the second rules month first out for
        // both columns.
        QTest::newRow("two columns decide together")
            << QStringList{S("05/06/2023|07/08/2023"), S("3/4/2020|13/4/2020")}
            << int(O::MonthDayYear) << int(O::DayMonthYear) << S("\u201C13/4/2020\u201D");
        // Year-first values with slashes give year/month/day.
        QTest::newRow("year first")
            << QStringList{S("2023/01/23|2020/12/31")} << int(O::MonthDayYear)
            << int(O::YearMonthDay) << S("is no date in the order month/day/year");
        // Day first fits two values and month first one (01/25/2023): the order fitting most wins,
        // and the reason says that none fits all.
        QTest::newRow("none fits every value: the most")
            << QStringList{S("23/01/2023|24/01/2023|01/25/2023")} << int(O::MonthDayYear)
            << int(O::DayMonthYear) << S("No date order fits every date");
        // The column holding "not a date" is left out, leaving 1/23/2023 to decide for month
        // first.
        QTest::newRow("a column with other values is no date column")
            << QStringList{S("23/01/2023|not a date"), S("1/23/2023")} << int(O::DayMonthYear)
            << int(O::MonthDayYear) << S("\u201C1/23/2023\u201D");
        // ISO dates fit every order: the current order stays, with no reason.
        QTest::newRow("iso dates fit every order")
            << QStringList{S("2023-01-23|2020-12-31")} << int(O::DayMonthYear)
            << int(O::DayMonthYear) << QString();
    }
    void dateOrderProposal()
    {
        QFETCH(QStringList, columns);
        QFETCH(int, current);
        QFETCH(int, proposed);
        QFETCH(QString, reason);
        // Default formats; the proposal is given the order to start from.
        TDateOrderSampler sampler{TImportFormats()};
        addSampleRows(sampler, columns);
        // The first column is captioned Name and every other column Date Acquired, the caption the
        // reasons quote.
        QStringList captions{S("Name")};
        for (int i = 1; i < columns.size(); ++i)
            captions << S("Date Acquired");
        const TDateOrderSampler::Proposal p =
            sampler.propose(TImportFormats::DateOrder(current), captions);
        QCOMPARE(int(p.order), proposed);
        if (reason.isEmpty())
            QVERIFY2(p.reason.isEmpty(), qPrintable(p.reason));
        else
            QVERIFY2(p.reason.contains(reason), qPrintable(p.reason));
    }

    // The preview shows how a cell's number or date is stored, and marks one that would be
    // refused.
    void previewCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        using O = TImportFormats::DateOrder;
        // The preview shows the text, an arrow and the stored value as year-month-day.
        QTest::newRow("date") << S("05/06/2023") << S(".") << int(O::DayMonthYear)
                              << S("05/06/2023 \u2192 2023-06-05") << false;
        // A date with dots, "/" chosen: a date of another form, never "not a number".
        QTest::newRow("dotted date")
            << S("17.12.2025") << S(".") << int(O::DayMonthYear) << S("17.12.2025") << true;
        QTest::newRow("dotted date, two-digit year")
            << S("05.12.25") << S(",") << int(O::DayMonthYear) << S("05.12.25") << true;
        QTest::newRow("date and time")
            << S("3/14/2021 13:45:10") << S(".") << int(O::MonthDayYear)
            << S("3/14/2021 13:45:10 \u2192 2021-03-14 13:45:10") << false;
        // 23/01/2023 read month first is shown as it stands and marked as refused.
        QTest::newRow("date in another order")
            << S("23/01/2023") << S(".") << int(O::MonthDayYear) << S("23/01/2023") << true;
        // 1,234.50 is shown as stored, 1234.5, without the trailing zero.
        QTest::newRow("amount") << S("1,234.50") << S(".") << int(O::MonthDayYear)
                                << S("1,234.50 \u2192 1234.5") << false;
        QTest::newRow("comma amount") << S("1.234,56") << S(",") << int(O::MonthDayYear)
                                      << S("1.234,56 \u2192 1234.56") << false;
        QTest::newRow("decimal comma under points")
            << S("1234,56") << S(".") << int(O::MonthDayYear) << S("1234,56") << true;
        // Plain numbers and text are shown unchanged and are not refused.
        QTest::newRow("plain number")
            << S("42") << S(".") << int(O::MonthDayYear) << S("42") << false;
        QTest::newRow("text") << S("T14, Gen 2") << S(".") << int(O::MonthDayYear)
                              << S("T14, Gen 2") << false;
    }
    void previewCells()
    {
        QFETCH(QString, text);
        QFETCH(QString, decimal);
        QFETCH(int, order);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        TImportFormats formats;
        formats.dateOrder = TImportFormats::DateOrder(order);
        formats.decimalSeparator = decimal.at(0);
        formats.thousandSeparator = decimal == S(".") ? QLatin1Char(',') : QLatin1Char('.');
        // The preview cell of the text under the caption Price, which any refusal quotes.
        const TPreviewCell cell = TY3_PreviewCell(text, S("Price"), formats);
        QCOMPARE(cell.text, shown);
        QCOMPARE(!cell.refusal.isEmpty(), refused);
        if (refused)
            QVERIFY2(cell.refusal.startsWith(S("\u201CPrice\u201D holds")),
                     qPrintable(cell.refusal));
        // Texts with exactly two dots here are the dotted dates; their refusal must name the
        // dotted form and never the word number.
        if (text.contains(u'.') && text.count(u'.') == 2) {
            QVERIFY2(cell.refusal.contains(S("which is not a date")) &&
                         cell.refusal.contains(S("with \u201C.\u201D between its parts")) &&
                         !cell.refusal.contains(S("number")),
                     qPrintable(cell.refusal));
        }
    }

    void savedProfiles()
    {
        // Every field away from its default, so that one not saved comes back different.
        TImportProfile profile;
        // A name with a slash and quotes must come back unchanged.
        profile.name = S("Stock/2024 \"weekly\"");
        profile.table = S("Miscellany");
        profile.text.layout = ty3::fileio::TextOptions::Layout::FixedWidth;
        profile.text.widths = {10, 5};
        profile.text.encoding = QStringLiteral("MACINTOSH");
        profile.text.delimiter = QLatin1Char(';');
        // A null QChar for no qualifier, which is also a value away from the default.
        profile.text.qualifier = QChar();
        profile.text.headerRow = false;
        profile.formats.dateOrder = TImportFormats::DateOrder::DayMonthYear;
        profile.formats.dateSeparator = QLatin1Char('.');
        profile.formats.timeSeparator = QLatin1Char('h');
        profile.formats.decimalSeparator = QLatin1Char(',');
        profile.formats.thousandSeparator = QLatin1Char(' ');
        profile.formats.trueText = S("Ja");
        profile.formats.falseText = S("Nein");
        profile.columnMap = {{S("Description"), S("Item")}, {S("Total"), S("Column 2")}};
        // Saved, listed, then loaded back by name and compared field by field.
        TY3_SaveImportProfile(profile);
        QVERIFY(TY3_ImportProfileNames().contains(profile.name));
        const TImportProfile back = TY3_LoadImportProfile(profile.name);
        QCOMPARE(back.name, S("Stock/2024 \"weekly\""));
        QCOMPARE(back.table, S("Miscellany"));
        QCOMPARE(back.text.layout, ty3::fileio::TextOptions::Layout::FixedWidth);
        QCOMPARE(back.text.widths, (QList<int>{10, 5}));
        QCOMPARE(back.text.encoding, S("MACINTOSH"));
        QCOMPARE(back.text.delimiter, QChar(u';'));
        QCOMPARE(back.text.qualifier, QChar());
        QCOMPARE(back.text.headerRow, false);
        QCOMPARE(back.formats.dateOrder, TImportFormats::DateOrder::DayMonthYear);
        QCOMPARE(back.formats.dateSeparator, QChar(u'.'));
        QCOMPARE(back.formats.timeSeparator, QChar(u'h'));
        QCOMPARE(back.formats.decimalSeparator, QChar(u','));
        QCOMPARE(back.formats.thousandSeparator, QChar(u' '));
        QCOMPARE(back.formats.trueText, S("Ja"));
        QCOMPARE(back.formats.falseText, S("Nein"));
        QCOMPARE(back.columnMap, (QMap<QString, QString>{{S("Description"), S("Item")},
                                                         {S("Total"), S("Column 2")}}));
        // After deletion the name is gone from the list.
        TY3_DeleteImportProfile(profile.name);
        QVERIFY(!TY3_ImportProfileNames().contains(profile.name));
        // Loading the deleted name throws. back is still used below: its map sends Total to
        // "Column 2", which the column list {"Item"} lacks, so building the converter throws.
        QVERIFY_THROWS_EXCEPTION(ty3::Error, TY3_LoadImportProfile(profile.name));
        // A map naming a column the file lacks is refused before anything is read.
        QVERIFY_THROWS_EXCEPTION(ty3::Error, TImportConverter(importFields(S("Miscellany")), back,
                                                              QStringList{S("Item")}));
    }
};

TY3_TEST_MAIN(TestImport)
#include "tst_import.moc"
