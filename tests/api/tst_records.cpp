/*
 * Round-trip tests of the record API. Objects built in memory are written with the New functions
 * and read back with FromRecord, FromDataSet and WithID. They are then checked field by field and
 * again by plain SQL that shares nothing with the writing code. The fill helpers put either a
 * value or a blank into every header and asset field, so Null and empty text must stay apart
 * through each path. Other tests cover whole machine trees, a failing dependant that leaves the
 * tables untouched, cycles of attachments, the peripherals walk, monitor-item rows and the tidy-up
 * of references to archived records. makeRecord, setColumns, count, columnOf and dump come from
 * RecordFixtures.
 */
#include "RecordFixtures.h"

#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_Hyperlinks.h"
#include "api/TY3_API_Records.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QTest>

#include <optional>

using namespace fixtures;

namespace {

// The tables a machine tree write can touch. They are dumped before and after a failing write to
// show that nothing was left behind.
const QStringList kTreeTables{
    S("Items"),           S("Machines"),     S("Parts"),     S("SoftwareInstalls"),
    S("NetworkInstalls"), S("CustomFields"), S("Hyperlinks")};

/// Either every field holds a value, or the texts are empty and everything else Null: both
/// must come back as they went in.
enum class Fill { Values, Blanks };

// A fixed moment on the given day that includes milliseconds, so each round trip checks that dates
// keep millisecond precision.
QDateTime when(int day)
{
    return QDateTime(QDate(2021, 3, day), QTime(14, 5, 6, 789));
}

// The description mixes an apostrophe, double quotes and non-ASCII letters, and the notes have an
// empty middle line, so quoting and line joining are both exercised. Blanks gives empty text and
// no note lines. The custom fields and the link are the same for both fills: one field has a value
// and one is Null, which checks that a Null value is kept apart from text.
template <typename T> void fillHeader(T& item, Fill fill)
{
    item.FDescription = fill == Fill::Values ? S("Desk's \"PC\" ÄÖ") : S("");
    item.FNotes =
        fill == Fill::Values ? QStringList{S("first line"), S(""), S("third")} : QStringList();
    item.FSystem = fill == Fill::Values;
    item.FTemplate = fill == Fill::Values;
    // One field with a value and one with none; one link.
    auto f1 = std::make_unique<TCustomField>();
    f1->FDescription = S("Asset Tag");
    f1->FValue = S("A-17");
    auto f2 = std::make_unique<TCustomField>();
    f2->FDescription = S("Room");
    f2->FValue = ty3::Value<QString>(ty3::kNull);
    item.FCustomFields.AddItem(std::move(f1));
    item.FCustomFields.AddItem(std::move(f2));
    auto l = std::make_unique<THyperlink>();
    l->FDescription = S("Manual");
    l->FHyperlink = S("https://example.org/manual?a=1&b='2'");
    item.FHyperlinks.AddItem(std::move(l));
}

// A value for Values and Null for Blanks, used for every field that is not text.
template <typename T> ty3::Value<T> pick(Fill fill, T value)
{
    return fill == Fill::Values ? ty3::Value<T>(value) : ty3::Value<T>(ty3::kNull);
}

// Unlike pick(), blank text stays an empty string rather than Null, so the two cases must come
// back differently.
ty3::Value<QString> text(Fill fill, const char* value)
{
    return fill == Fill::Values ? ty3::Value<QString>(S(value)) : ty3::Value<QString>(S(""));
}

// Money counts units of a ten-thousandth. For example, fromUnits(-1) is -0.0001, which is the
// SalePrice that assetColumns expects back.
template <typename T> void fillAsset(T& a, Fill fill)
{
    a.FAttachmentID = pick(fill, 4711);
    a.FBarcodeNumber = text(fill, "00000004711");
    a.FDateAcquired = pick(fill, when(1));
    a.FDateSold = pick(fill, when(2));
    a.FDepreciationRate = pick(fill, 12.5);
    a.FDepreciationMethod = text(fill, "Straight Line");
    a.FLocationID = pick(fill, 31);
    a.FMake = text(fill, "Make");
    a.FModel = text(fill, "Model");
    a.FModelNumber = text(fill, "M-1");
    a.FPurchasePrice = pick(fill, ty3::Money::fromUnits(12345678)); // 1234.5678
    a.FSalePrice = pick(fill, ty3::Money::fromUnits(-1));
    a.FSerialNumber = text(fill, "SN");
    a.FVendorID = pick(fill, 32);
    a.FWarrantyDetails = text(fill, "3 years");
    a.FWarrantyExpires = pick(fill, when(3));
}

// `b` is the object read back, and `id` is the ID New returned. Custom fields are compared by
// position, so their write order must survive the read. Each field must also carry the owner's new
// ID.
template <typename T> void compareHeader(const T& a, const T& b, int id)
{
    QCOMPARE(b.FId, ty3::Value<int>(id));
    QCOMPARE(b.FDescription, a.FDescription);
    QCOMPARE(b.FNotes, a.FNotes);
    QCOMPARE(b.FSystem, a.FSystem);
    QCOMPARE(b.FTemplate, a.FTemplate);
    QCOMPARE(b.FCustomFields.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(b.FCustomFields.Items(i)->FDescription, a.FCustomFields.Items(i)->FDescription);
        QCOMPARE(b.FCustomFields.Items(i)->FValue, a.FCustomFields.Items(i)->FValue);
        QCOMPARE(b.FCustomFields.Items(i)->FItemId, ty3::Value<int>(id));
    }
    QCOMPARE(b.FHyperlinks.Count(), 1);
    QCOMPARE(b.FHyperlinks.Items(0)->FDescription, a.FHyperlinks.Items(0)->FDescription);
    QCOMPARE(b.FHyperlinks.Items(0)->FHyperlink, a.FHyperlinks.Items(0)->FHyperlink);
}

template <typename T> void compareAsset(const T& a, const T& b)
{
    QCOMPARE(b.FAttachmentID, a.FAttachmentID);
    QCOMPARE(b.FBarcodeNumber, a.FBarcodeNumber);
    QCOMPARE(b.FDateAcquired, a.FDateAcquired);
    QCOMPARE(b.FDateSold, a.FDateSold);
    QCOMPARE(b.FDepreciationRate, a.FDepreciationRate);
    QCOMPARE(b.FDepreciationMethod, a.FDepreciationMethod);
    QCOMPARE(b.FLocationID, a.FLocationID);
    QCOMPARE(b.FMake, a.FMake);
    QCOMPARE(b.FModel, a.FModel);
    QCOMPARE(b.FModelNumber, a.FModelNumber);
    QCOMPARE(b.FPurchasePrice, a.FPurchasePrice);
    QCOMPARE(b.FSalePrice, a.FSalePrice);
    QCOMPARE(b.FSerialNumber, a.FSerialNumber);
    QCOMPARE(b.FVendorID, a.FVendorID);
    QCOMPARE(b.FWarrantyDetails, a.FWarrantyDetails);
    QCOMPARE(b.FWarrantyExpires, a.FWarrantyExpires);
}

// Returns the first row with that ID, or an empty QSqlRecord when there is none. The FromRecord
// functions turn an empty record into no object.
QSqlRecord rowOf(const QSqlDatabase& db, const QString& table, int id)
{
    const QList<QSqlRecord> rows =
        ty3::sql::rows(db, QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(table), {id});
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

/// What a column must hold: Null (an invalid QVariant), or a text, a whole number, a flag, a
/// number or a date, compared as plain SQL reads it back.
using Expected = QList<std::pair<const char*, QVariant>>;

/// Every named column of the row, read by plain SQL, as expected; empty when so, else what
/// differs.
QString differences(const QSqlDatabase& db, const QString& table, int id, const Expected& expected)
{
    QStringList out;
    for (const auto& [column, want] : expected) {
        const QVariant got = ty3::sql::scalar(
            db,
            QStringLiteral("SELECT %1 FROM %2 WHERE ID=?")
                .arg(ty3::Dialect::forDatabase(db).quoteIdentifier(S(column)), table),
            {id});
        bool same = false;
        if (!want.isValid())
            same = got.isNull();
        else if (got.isNull())
            same = false;
        else if (want.typeId() == QMetaType::QDateTime)
            same = ty3::dateTimeFromDb(got) == want.toDateTime();
        else if (want.typeId() == QMetaType::Bool)
            same = got.toBool() == want.toBool();
        else if (want.typeId() == QMetaType::Int)
            same = got.toLongLong() == want.toLongLong();
        else if (want.typeId() == QMetaType::Double)
            same = got.toDouble() == want.toDouble();
        else
            same = got.toString() == want.toString();
        // Each difference reads as "Table.Column: got, not want", with Null spelled out.
        if (!same)
            out << QStringLiteral("%1.%2: %3, not %4")
                       .arg(table, S(column), got.isNull() ? S("Null") : got.toString(),
                            want.isValid() ? want.toString() : S("Null"));
    }
    return out.join(u'\n');
}

/// The values of a table's rows that belong to `itemId`, by plain SQL, in the order written.
QStringList rowsOf(const QSqlDatabase& db, const QString& table, const QString& columns, int itemId)
{
    // Each row becomes its values joined by '|', with Null written as "<Null>". For example, the
    // Room field gives "Room|<Null>". Rows are ordered by ID, which follows the order they were
    // written.
    QStringList out;
    for (const QSqlRecord& r : ty3::sql::rows(
             db, QStringLiteral("SELECT %1 FROM %2 WHERE ItemID=? ORDER BY ID").arg(columns, table),
             {itemId})) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values << (r.value(i).isNull() ? S("<Null>") : r.value(i).toString());
        out << values.join(u'|');
    }
    return out;
}

/// The header's columns as they went in, for `fill`.
Expected headerColumns(Fill fill)
{
    // The note lines are stored joined by '\n'. With blanks the notes column is Null, while the
    // description is empty text. Archive is false in both cases, because New does not archive.
    const bool v = fill == Fill::Values;
    return {{"Description", v ? S("Desk's \"PC\" ÄÖ") : S("")},
            {"Notes", v ? QVariant(S("first line\n\nthird")) : QVariant()},
            {"System", v},
            {"Template", v},
            {"Archive", false}};
}

/// An asset's columns as they went in, for `fill`.
Expected assetColumns(Fill fill)
{
    // Money columns are compared as plain numbers: fromUnits(12345678) is stored as 1234.5678 and
    // fromUnits(-1) as -0.0001. Text columns are empty text with blanks, and every other column is
    // Null.
    const bool v = fill == Fill::Values;
    const auto or_ = [v](const QVariant& value) { return v ? value : QVariant(); };
    return {{"AttachmentID", or_(4711)},
            {"BarcodeNumber", v ? S("00000004711") : S("")},
            {"DateAcquired", or_(when(1))},
            {"DateSold", or_(when(2))},
            {"DepreciationRate", or_(12.5)},
            {"DepreciationMethod", v ? S("Straight Line") : S("")},
            {"LocationID", or_(31)},
            {"Make", v ? S("Make") : S("")},
            {"Model", v ? S("Model") : S("")},
            {"ModelNumber", v ? S("M-1") : S("")},
            {"PurchasePrice", or_(1234.5678)},
            {"SalePrice", or_(-0.0001)},
            {"SerialNumber", v ? S("SN") : S("")},
            {"VendorID", or_(32)},
            {"WarrantyDetails", v ? S("3 years") : S("")},
            {"WarrantyExpires", or_(when(3))}};
}

// Makes a live machine row. When `host` is given, the machine becomes a peripheral of that host
// through its AttachmentID.
int machine(const QSqlDatabase& db, const char* description, const QVariant& host = {})
{
    const int id = makeRecord(db, S("MACHINE"), S("Machines"), S(description));
    if (host.isValid())
        setColumns(db, S("Machines"), id, {S("AttachmentID")}, {host});
    return id;
}

// The IDs of a read list in list order, for comparing trees.
QList<int> idsOf(const TMachines& list)
{
    QList<int> out;
    for (const auto& m : list)
        out << m->FId.value();
    return out;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // Made with New, read back with FromRecord and by plain SQL: every field as it went in, Null
    // and empty text kept apart, money to four decimals, dates to the millisecond. The same when
    // a write cache is in use (on SQLite the row is then bound value by value to the engine's
    // own statement).
    void roundTrip_data()
    {
        // Each row combines 2 engines, 4 kinds, values or blanks, and with or without a write
        // cache: 32 rows, tagged like "sqlite/part/blanks/cached".
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("blanks");
        QTest::addColumn<bool>("cached");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* kind : {"machine", "part", "software install", "network install"}) {
                for (bool blanks : {false, true}) {
                    for (bool cached : {false, true}) {
                        ty3test::newEngineRow(S(engine),
                                              qPrintable(S(engine) + u'/' + S(kind) +
                                                         (blanks ? S("/blanks") : S("/values")) +
                                                         (cached ? S("/cached") : S(""))))
                            << S(kind) << blanks << cached;
                    }
                }
            }
        }
    }
    void roundTrip()
    {
        QFETCH(QString, engine);
        QFETCH(QString, kind);
        QFETCH(bool, blanks);
        QFETCH(bool, cached);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const Fill fill = blanks ? Fill::Blanks : Fill::Values;
        // New writes within the cache's lifetime; reading back happens after it.
        std::optional<ty3::RecordWriteCache> cache;
        if (cached)
            cache.emplace(db);
        // Wraps every New call, so the cache is destroyed as soon as the write returns and before
        // anything reads the row back. It returns the ID unchanged.
        const auto written = [&cache](int id) {
            cache.reset();
            return id;
        };
        const bool v = fill == Fill::Values;
        const auto or_ = [v](const QVariant& value) { return v ? value : QVariant(); };
        QString table;
        QString word;
        int id = 0;
        Expected own;

        if (kind == u"machine") {
            TMachine a;
            fillHeader(a, fill);
            fillAsset(a, fill);
            a.FMachineType = text(fill, "Desktop");
            a.FName = text(fill, "PC-1");
            a.FUserID = pick(fill, 33);
            id = written(TY3_API_Machines_New(a));
            table = S("Machines");
            word = S("MACHINE");
            // Machines store their machine type in the Type column.
            own = assetColumns(fill) + Expected{{"Type", v ? S("Desktop") : S("")},
                                                {"Name", v ? S("PC-1") : S("")},
                                                {"UserID", or_(33)}};
            const auto b = TY3_API_Machines_FromRecord(rowOf(db, S("Machines"), id));
            QVERIFY(b);
            compareHeader(a, *b, id);
            compareAsset(a, *b);
            QCOMPARE(b->FMachineType, a.FMachineType);
            QCOMPARE(b->FName, a.FName);
            QCOMPARE(b->FUserID, a.FUserID);
        } else if (kind == u"part") {
            TPart a;
            fillHeader(a, fill);
            fillAsset(a, fill);
            a.FPartType = text(fill, "Main Board");
            id = written(TY3_API_Parts_New(a));
            table = S("Parts");
            word = S("PART");
            own = assetColumns(fill) + Expected{{"Type", v ? S("Main Board") : S("")}};
            const auto b = TY3_API_Parts_FromRecord(rowOf(db, S("Parts"), id));
            QVERIFY(b);
            compareHeader(a, *b, id);
            compareAsset(a, *b); // the location included
            QCOMPARE(b->FPartType, a.FPartType);
            // The part's location is checked at the column level as well: it must be Null exactly
            // when the fill was blanks.
            QCOMPARE(columnOf(db, S("Parts"), id, S("LocationID")).isNull(), blanks);
        } else if (kind == u"software install") {
            TSoftwareInstallation a;
            fillHeader(a, fill);
            a.FDateInstalled = pick(fill, when(4));
            a.FInstalledByID = pick(fill, 41);
            a.FContainerID = pick(fill, 42);
            a.FSoftwareID = pick(fill, 43);
            id = written(TY3_API_SoftwareInstalls_New(a));
            table = S("SoftwareInstalls");
            word = S("SOFTWARE_INSTALL");
            own = {{"DateInstalled", or_(when(4))},
                   {"InstalledByID", or_(41)},
                   {"ContainerID", or_(42)},
                   {"SoftwareID", or_(43)}};
            const auto b =
                TY3_API_SoftwareInstalls_FromRecord(rowOf(db, S("SoftwareInstalls"), id));
            QVERIFY(b);
            compareHeader(a, *b, id);
            QCOMPARE(b->FDateInstalled, a.FDateInstalled);
            QCOMPARE(b->FInstalledByID, a.FInstalledByID);
            QCOMPARE(b->FContainerID, a.FContainerID);
            QCOMPARE(b->FSoftwareID, a.FSoftwareID);
        } else {
            TNetworkInstallation a;
            fillHeader(a, fill);
            a.FDateInstalled = pick(fill, when(5));
            a.FInstalledByID = pick(fill, 51);
            a.FMachineID = pick(fill, 52);
            a.FNetworkID = pick(fill, 53);
            id = written(TY3_API_NetworkInstalls_New(a));
            table = S("NetworkInstalls");
            word = S("NETWORK_INSTALL");
            own = {{"DateInstalled", or_(when(5))},
                   {"InstalledByID", or_(51)},
                   {"MachineID", or_(52)},
                   {"NetworkID", or_(53)}};
            const auto b = TY3_API_NetworkInstalls_FromRecord(rowOf(db, S("NetworkInstalls"), id));
            QVERIFY(b);
            compareHeader(a, *b, id);
            QCOMPARE(b->FDateInstalled, a.FDateInstalled);
            QCOMPARE(b->FInstalledByID, a.FInstalledByID);
            QCOMPARE(b->FMachineID, a.FMachineID);
            QCOMPARE(b->FNetworkID, a.FNetworkID);
        }
        // The row is live and its ID is registered under its word.
        QCOMPARE(count(db, S("Items")), 1);

        // What plain SQL reads back, with nothing of the code that wrote it.
        const QString wrong = differences(db, table, id, headerColumns(fill) + own);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(ty3::sql::scalar(db, S("SELECT ItemType FROM Items WHERE ID=?"), {id}).toString(),
                 word);
        // The custom fields and the link are stored under the record's ID in the order they were
        // added.
        QCOMPARE(rowsOf(db, S("CustomFields"), S("Description, Value"), id),
                 QStringList({S("Asset Tag|A-17"), S("Room|<Null>")}));
        QCOMPARE(rowsOf(db, S("Hyperlinks"), S("Description, Hyperlink"), id),
                 QStringList{S("Manual|https://example.org/manual?a=1&b='2'")});
    }

    // The read-only kinds read every column they carry.
    void fromRecordOfReadOnlyKinds_data() { ty3test::addEngineRows(); }
    void fromRecordOfReadOnlyKinds()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // The dialect converts dates and money into each engine's stored form, so the rows set up
        // here look as if the API had written them.
        const ty3::Dialect& d = ty3::Dialect::forDatabase(db);

        const int task = makeRecord(db, S("TASK"), S("Tasks"), S("Check backups"));
        // DateDue is set to a typed Null. Priority is stored as the text "2", and the notes use a
        // CR LF line break.
        setColumns(
            db, S("Tasks"), task,
            {S("ActivationDate"), S("ActualCost"), S("AssignedByID"), S("AssignedToID"),
             S("Closed"), S("DateClosed"), S("DateDue"), S("EstimatedCost"), S("EstimatedHours"),
             S("ItemID"), S("Priority"), S("ServiceID"), S("Notes"), S("System")},
            {d.dateTimeValue(when(6)), d.moneyValue(ty3::Money::fromUnits(15000)), 61, 62, true,
             d.dateTimeValue(when(7)), QVariant(QMetaType(QMetaType::QString)),
             d.moneyValue(ty3::Money::fromUnits(123456)), 2.25, 63, S("2"), 64, S("a\r\nb"), true});
        ty3::sql::exec(db,
                       S("INSERT INTO CustomFields (ItemID, Description, Value) VALUES (?, "
                         "'Ticket', '99')"),
                       {task});
        const auto t = TY3_API_Tasks_FromRecord(rowOf(db, S("Tasks"), task));
        QVERIFY(t);
        QCOMPARE(t->FId, ty3::Value<int>(task));
        QCOMPARE(t->FDescription, ty3::Value<QString>(S("Check backups")));
        // A CR LF line break in the column is split into two note lines.
        QCOMPARE(t->FNotes, (QStringList{S("a"), S("b")}));
        QVERIFY(t->FSystem);
        QVERIFY(!t->FTemplate);
        QCOMPARE(t->FActivationDate, ty3::Value<QDateTime>(when(6)));
        QCOMPARE(t->FActualCost, ty3::Value<ty3::Money>(ty3::Money::fromUnits(15000)));
        QCOMPARE(t->FAssignedByID, ty3::Value<int>(61));
        QCOMPARE(t->FAssignedToID, ty3::Value<int>(62));
        QVERIFY(t->FClosed);
        QCOMPARE(t->FDateClosed, ty3::Value<QDateTime>(when(7)));
        QVERIFY(t->FDateDue.isNull());
        QCOMPARE(t->FEstimatedCost, ty3::Value<ty3::Money>(ty3::Money::fromUnits(123456)));
        QCOMPARE(t->FEstimatedHours, ty3::Value<double>(2.25));
        QCOMPARE(t->FItemID, ty3::Value<int>(63));
        QCOMPARE(t->FPriority, ty3::Value<QString>(S("2")));
        QCOMPARE(t->FServiceID, ty3::Value<int>(64));
        QCOMPARE(t->FCustomFields.Count(), 1);
        QCOMPARE(t->FCustomFields.Items(0)->FValue, ty3::Value<QString>(S("99")));

        // A Media row with an empty barcode and a Null sale date, which must come back as empty
        // text and as Null.
        const int medium = makeRecord(db, S("MEDIUM"), S("Media"), S("CD 1"));
        setColumns(db, S("Media"), medium,
                   {S("BarcodeNumber"), S("DateAcquired"), S("DateSold"), S("DepreciationRate"),
                    S("DepreciationMethod"), S("LocationID"), S("Licenses"), S("PurchasePrice"),
                    S("SalePrice"), S("SerialNumber"), S("SoftwareID"), S("VendorID")},
                   {S(""), d.dateTimeValue(when(8)), QVariant(QMetaType(QMetaType::QString)), 0.5,
                    S("Diminishing Value"), 71, 25, d.moneyValue(ty3::Money::fromUnits(990000)),
                    d.moneyValue(ty3::Money::fromUnits(1)), S("KEY-1"), 72, 73});
        const auto m = TY3_API_Media_FromRecord(rowOf(db, S("Media"), medium));
        QVERIFY(m);
        QCOMPARE(m->FId, ty3::Value<int>(medium));
        QCOMPARE(m->FBarcodeNumber, ty3::Value<QString>(S("")));
        QCOMPARE(m->FDateAcquired, ty3::Value<QDateTime>(when(8)));
        QVERIFY(m->FDateSold.isNull());
        QCOMPARE(m->FDepreciationRate, ty3::Value<double>(0.5));
        QCOMPARE(m->FDepreciationMethod, ty3::Value<QString>(S("Diminishing Value")));
        QCOMPARE(m->FLocationID, ty3::Value<int>(71));
        QCOMPARE(m->FLicenses, ty3::Value<int>(25));
        QCOMPARE(m->FPurchasePrice, ty3::Value<ty3::Money>(ty3::Money::fromUnits(990000)));
        QCOMPARE(m->FSalePrice, ty3::Value<ty3::Money>(ty3::Money::fromUnits(1)));
        QCOMPARE(m->FSerialNumber, ty3::Value<QString>(S("KEY-1")));
        QCOMPARE(m->FSoftwareID, ty3::Value<int>(72));
        QCOMPARE(m->FVendorID, ty3::Value<int>(73));
        QVERIFY(m->FCustomFields.isEmpty());

        // The true passed here comes back as FTemplate on the read package.
        const int package =
            makeRecord(db, S("SOFTWARE_PACKAGE"), S("SoftwarePackages"), S("Office set"), true);
        ty3::sql::exec(db,
                       S("INSERT INTO Hyperlinks (ItemID, Description, Hyperlink) VALUES (?, "
                         "'Docs', 'https://example.org')"),
                       {package});
        const auto p = TY3_API_Packages_FromRecord(rowOf(db, S("SoftwarePackages"), package));
        QVERIFY(p);
        QCOMPARE(p->FId, ty3::Value<int>(package));
        QCOMPARE(p->FDescription, ty3::Value<QString>(S("Office set")));
        QVERIFY(p->FTemplate);
        QCOMPARE(p->FHyperlinks.Count(), 1);

        // No current row: no object.
        QVERIFY(!TY3_API_Tasks_FromRecord(QSqlRecord()));
        QVERIFY(!TY3_API_Media_FromRecord(QSqlRecord()));
        QVERIFY(!TY3_API_Packages_FromRecord(QSqlRecord()));
        QVERIFY(!TY3_API_Machines_FromRecord(QSqlRecord()));
        QVERIFY(!TY3_API_Machines_WithID(987654));
    }

    // Read through the data-set layer (which types money, dates and flags itself), the objects
    // are the same as read from the driver's rows.
    void fromDataSet_data() { ty3test::addEngineRows(); }
    void fromDataSet()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        QList<int> ids;
        // Two parts are written, one with values and one with blanks. The expected objects come
        // from the driver's rows, and the data-set read must match them.
        for (Fill fill : {Fill::Values, Fill::Blanks}) {
            TPart p;
            fillHeader(p, fill);
            fillAsset(p, fill);
            p.FPartType = text(fill, "Storage Device");
            ids << TY3_API_Parts_New(p);
        }
        const TParts expected =
            TY3_API_Parts_FromDataSet(ty3::sql::rows(db, S("SELECT * FROM Parts ORDER BY ID")));

        ty3::DataSet ds;
        ds.setDatabase(db);
        ds.setSql(S("SELECT * FROM Parts ORDER BY ID"));
        ds.open();
        // The cursor is left on the last row, yet FromDataSet still returns both parts, so it
        // reads from the first row whatever the current position.
        ds.last();
        const TParts parts = TY3_API_Parts_FromDataSet(ds);
        QCOMPARE(parts.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            compareHeader(*expected.GetPart(i), *parts.GetPart(i), ids[i]);
            compareAsset(*expected.GetPart(i), *parts.GetPart(i));
            QCOMPARE(parts.GetPart(i)->FPartType, expected.GetPart(i)->FPartType);
        }
        // FromRecord on a data set reads only its current row, which is the first part after
        // first().
        ds.first();
        const auto current = TY3_API_Parts_FromRecord(ds);
        QVERIFY(current);
        QCOMPARE(current->FId, ty3::Value<int>(ids[0]));

        ty3::DataSet fields;
        fields.setDatabase(db);
        fields.setSql(S("SELECT * FROM CustomFields WHERE ItemID=:item ORDER BY ID"));
        // The blanks part still carries both custom fields, because fillHeader adds them for
        // either fill.
        fields.setParam(S("item"), ids[1]);
        fields.open();
        const TCustomFields read = TY3_API_CustomFields_FromDataSet(fields);
        QCOMPARE(read.Count(), 2);
        QCOMPARE(read.Items(0)->FValue, ty3::Value<QString>(S("A-17")));
        QVERIFY(read.Items(1)->FValue.isNull());

        // With an empty Machines table, FromRecord gives no object and FromDataSet gives an empty
        // list.
        ty3::DataSet none;
        none.setDatabase(db);
        none.setSql(S("SELECT * FROM Machines"));
        none.open();
        QVERIFY(!TY3_API_Machines_FromRecord(none));
        QVERIFY(TY3_API_Machines_FromDataSet(none).isEmpty());
    }

    // A whole machine: its dependants take its flags and its ID, parts come out in reverse list
    // order, and reading it back gives the live tree three levels deep.
    void machineTree_data() { ty3test::addEngineRows(); }
    void machineTree()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));

        // A template machine with two parts, one software install, one network install and a
        // screen peripheral. The screen carries a hub, which carries one part. That makes three
        // machines, three parts, and two of those parts attached to the top machine.
        TMachine m;
        m.FDescription = S("Server template");
        m.FTemplate = true;
        for (const char* name : {"first part", "second part"}) {
            auto p = std::make_unique<TPart>();
            p->FDescription = S(name);
            m.FParts.AddItem(std::move(p));
        }
        auto s = std::make_unique<TSoftwareInstallation>();
        s->FDescription = S("OS");
        m.FInstalledSoftware.AddItem(std::move(s));
        auto n = std::make_unique<TNetworkInstallation>();
        n->FDescription = S("LAN");
        m.FNetworkInstallations.AddItem(std::move(n));
        auto screen = std::make_unique<TMachine>();
        screen->FDescription = S("Screen");
        auto hub = std::make_unique<TMachine>();
        hub->FDescription = S("USB hub");
        auto hubPart = std::make_unique<TPart>();
        hubPart->FDescription = S("hub cable");
        hub->FParts.AddItem(std::move(hubPart));
        screen->FPeripherals.AddItem(std::move(hub));
        m.FPeripherals.AddItem(std::move(screen));

        const int id = TY3_API_Machines_New(m);
        QCOMPARE(count(db, S("Machines")), 3);
        QCOMPARE(count(db, S("Parts")), 3);
        QCOMPARE(count(db, S("Parts WHERE AttachmentID=?"), {id}), 2);
        QCOMPARE(count(db, S("SoftwareInstalls WHERE ContainerID=?"), {id}), 1);
        QCOMPARE(count(db, S("NetworkInstalls WHERE MachineID=?"), {id}), 1);
        // Every dependant took the machine's flag, and nothing is archived.
        for (const char* table : {"Machines", "Parts", "SoftwareInstalls", "NetworkInstalls"}) {
            QCOMPARE(count(db, S(table) + S(" WHERE Template=") + SQL_FALSE()), 0);
            QCOMPARE(count(db, S(table) + S(" WHERE Archive=") + SQL_TRUE()), 0);
        }
        // The list is written from its last element: the second part has the lower ID.
        const int first = ty3::sql::scalar(db, S("SELECT ID FROM Parts WHERE Description='first "
                                                 "part'"))
                              .toInt();
        const int second = ty3::sql::scalar(db, S("SELECT ID FROM Parts WHERE Description='second "
                                                  "part'"))
                               .toInt();
        QVERIFY2(second < first, qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));
        // The object was handed the new owner references.
        QCOMPARE(m.FParts.GetPart(0)->FAttachmentID, ty3::Value<int>(id));
        QCOMPARE(m.FPeripherals.GetMachine(0)->FAttachmentID, ty3::Value<int>(id));

        // Archived dependants are left out of what is read back.
        const int archivedPart = makeRecord(db, S("PART"), S("Parts"), S("old part"), false, true);
        setColumns(db, S("Parts"), archivedPart, {S("AttachmentID")}, {id});
        const int archivedPeripheral = machine(db, "old printer", id);
        setColumns(db, S("Machines"), archivedPeripheral, {S("Archive")}, {true});

        const auto b = TY3_API_Machines_WithID(id);
        QVERIFY(b);
        QCOMPARE(b->FParts.Count(), 2);
        QCOMPARE(b->FInstalledSoftware.Count(), 1);
        QCOMPARE(b->FNetworkInstallations.Count(), 1);
        QCOMPARE(b->FPeripherals.Count(), 1);
        const TMachine* readScreen = b->FPeripherals.GetMachine(0);
        QCOMPARE(readScreen->FDescription, ty3::Value<QString>(S("Screen")));
        QCOMPARE(readScreen->FPeripherals.Count(), 1);
        const TMachine* readHub = readScreen->FPeripherals.GetMachine(0);
        QCOMPARE(readHub->FDescription, ty3::Value<QString>(S("USB hub")));
        QCOMPARE(readHub->FParts.Count(), 1);
        QCOMPARE(readHub->FParts.GetPart(0)->FDescription, ty3::Value<QString>(S("hub cable")));

        // An archived machine is still found by its ID.
        setColumns(db, S("Machines"), id, {S("Archive")}, {true});
        QVERIFY(TY3_API_Machines_WithID(id));
    }

    // A machine made from a template where one dependant fails leaves nothing behind.
    void failingDependantLeavesNothing_data()
    {
        // Each engine is paired with three failure points: the deepest row, a peripheral's
        // hyperlink, and the top machine's own row.
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("failing");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* failing : {"peripheral's part", "hyperlink", "machine row"})
                ty3test::newEngineRow(S(engine), qPrintable(S(engine) + u'/' + S(failing)))
                    << S(failing);
        }
    }
    void failingDependantLeavesNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, failing);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // An existing machine makes the "before" dump non-empty, so the check also shows that
        // existing rows were not disturbed.
        machine(db, "existing");
        const QString before = dump(db, kTreeTables);

        TMachine m;
        m.FDescription = S("from template");
        auto p = std::make_unique<TPart>();
        p->FDescription = S("RAM");
        m.FParts.AddItem(std::move(p));
        auto s = std::make_unique<TSoftwareInstallation>();
        m.FInstalledSoftware.AddItem(std::move(s));
        auto n = std::make_unique<TNetworkInstallation>();
        m.FNetworkInstallations.AddItem(std::move(n));
        auto f = std::make_unique<TCustomField>();
        f->FDescription = S("Asset Tag");
        m.FCustomFields.AddItem(std::move(f));
        auto peripheral = std::make_unique<TMachine>();
        auto peripheralPart = std::make_unique<TPart>();
        peripheralPart->FMake = S("x");
        auto link = std::make_unique<THyperlink>();
        link->FDescription = S("Manual");
        peripheral->FHyperlinks.AddItem(std::move(link));
        // The 51-character text goes into exactly one place, chosen by the data row, and that
        // write is the one that fails.
        const QString tooLong(51, u'x'); // wider than the column
        if (failing == u"peripheral's part")
            peripheralPart->FMake = tooLong;
        else if (failing == u"hyperlink")
            peripheral->FHyperlinks.Items(0)->FDescription = tooLong;
        else
            m.FName = tooLong;
        peripheral->FParts.AddItem(std::move(peripheralPart));
        m.FPeripherals.AddItem(std::move(peripheral));

        // The failed write must throw and leave every tree table exactly as dumped before.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError, TY3_API_Machines_New(m));
        QCOMPARE(dump(db, kTreeTables), before);
        // The connection is usable afterwards.
        m.FName = S("fits");
        m.FPeripherals.Clear();
        TY3_API_Machines_New(m);
        QCOMPARE(count(db, S("Machines")), 2);
    }

    // Attachments made in a cycle directly in the database: every walk ends.
    void cycleOfAttachments_data() { ty3test::addEngineRows(); }
    void cycleOfAttachments()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // B hangs on A and C hangs on B, then A is set to hang on C, which closes a three-machine
        // cycle. "self" is its own host.
        const int a = machine(db, "A");
        const int b = machine(db, "B", a);
        const int c = machine(db, "C", b);
        setColumns(db, S("Machines"), a, {S("AttachmentID")}, {c});
        const int self = machine(db, "self");
        setColumns(db, S("Machines"), self, {S("AttachmentID")}, {self});

        // The walk lists each machine once and stops at the first one it has already seen.
        QCOMPARE(TY3_API_Machines_PeripheralsOf(a),
                 QStringLiteral("%1,%2,%3").arg(a).arg(b).arg(c));
        QCOMPARE(TY3_API_Machines_PeripheralsOf(self), QString::number(self));

        const auto tree = TY3_API_Machines_WithID(a);
        QVERIFY(tree);
        // Reading A gives A, then B, then C. C's own list is empty, because A is already in the
        // tree.
        QCOMPARE(idsOf(tree->FPeripherals), QList<int>{b});
        const TMachine* readB = tree->FPeripherals.GetMachine(0);
        QCOMPARE(idsOf(readB->FPeripherals), QList<int>{c});
        QVERIFY(readB->FPeripherals.GetMachine(0)->FPeripherals.isEmpty());
        // WithAttachmentID returns only the direct peripherals of A.
        QCOMPARE(idsOf(TY3_API_Machines_WithAttachmentID(a)), QList<int>{b});
        QVERIFY(TY3_API_Machines_WithID(self)->FPeripherals.isEmpty());

        // What was read can be written again: a copy of the tree, which has no cycle.
        auto copy = TY3_API_Machines_WithID(a);
        // Writing the read tree again creates three new rows with no cycle, so the walk from the
        // copy lists three IDs.
        const int copyId = TY3_API_Machines_New(*copy);
        QCOMPARE(TY3_API_Machines_PeripheralsOf(copyId).count(u','), 2);
    }

    // The machine, then everything below it, archived machines included.
    void peripheralsOf_data() { ty3test::addEngineRows(); }
    void peripheralsOf()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // M holds 7 and 9, and 9 holds an archived 12. The machine "elsewhere" is unrelated and
        // must not appear.
        const int m = machine(db, "M");
        const int p7 = machine(db, "7", m);
        const int p9 = machine(db, "9", m);
        const int p12 = machine(db, "12", p9);
        setColumns(db, S("Machines"), p12, {S("Archive")}, {true});
        machine(db, "elsewhere");
        // The machine comes first, followed by its descendants with archived ones included. A
        // machine with no peripherals lists only itself.
        QCOMPARE(TY3_API_Machines_PeripheralsOf(m),
                 QStringLiteral("%1,%2,%3,%4").arg(m).arg(p7).arg(p9).arg(p12));
        QCOMPARE(TY3_API_Machines_PeripheralsOf(p7), QString::number(p7));
    }

    void monitorRows_data() { ty3test::addEngineRows(); }
    void monitorRows()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // Item 10 has two rows and item 11 has one, all on machine 1.
        for (int item : {10, 10, 11}) {
            ty3::sql::exec(db,
                           S("INSERT INTO MonitorItems (MachineID, ItemID, RegLocation) VALUES "
                             "(1, ?, 'HKLM')"),
                           {item});
        }
        // Every row of item 10 moves to machine 2 and item 11 is not touched. Deleting item 10
        // then removes both of its rows.
        TY3_API_Data_MoveMonitorItem(10, 2);
        QCOMPARE(count(db, S("MonitorItems WHERE ItemID=10 AND MachineID=2")), 2);
        QCOMPARE(count(db, S("MonitorItems WHERE ItemID=11 AND MachineID=1")), 1);
        TY3_API_Data_DeleteMonitorItem(10);
        QCOMPARE(count(db, S("MonitorItems")), 1);
        QCOMPARE(count(db, S("MonitorItems WHERE ItemID=11")), 1);
    }

    void tidyUp_data() { ty3test::addEngineRows(); }
    void tidyUp()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // Builds a live machine and an archived one, plus a live package and an archived one; for
        // packages, the last true means archived. Parts, a peripheral and installs then refer to
        // each of them.
        const int live = machine(db, "live");
        const int gone = machine(db, "gone");
        setColumns(db, S("Machines"), gone, {S("Archive")}, {true});
        const int livePackage =
            makeRecord(db, S("SOFTWARE_PACKAGE"), S("SoftwarePackages"), S("live package"), true);
        const int gonePackage = makeRecord(db, S("SOFTWARE_PACKAGE"), S("SoftwarePackages"),
                                           S("gone package"), true, true);

        // Makes a part attached to `host`, archived when asked.
        auto part = [&](int host, bool archived) {
            const int id = makeRecord(db, S("PART"), S("Parts"), S("p"), false, archived);
            setColumns(db, S("Parts"), id, {S("AttachmentID")}, {host});
            return id;
        };
        const int partOnLive = part(live, false);
        const int partOnGone = part(gone, false);
        const int archivedPartOnGone = part(gone, true);
        const int peripheralOfGone = machine(db, "peripheral", gone);
        // Makes an install whose item word follows its table, and sets its container column to the
        // given value, which may be Null.
        auto install = [&](const char* table, const char* column, const QVariant& container) {
            const int id = makeRecord(
                db, S(table) == u"SoftwareInstalls" ? S("SOFTWARE_INSTALL") : S("NETWORK_INSTALL"),
                S(table), S("i"));
            setColumns(db, S(table), id, {S(column)}, {container});
            return id;
        };
        const int netOnLive = install("NetworkInstalls", "MachineID", live);
        const int netOnGone = install("NetworkInstalls", "MachineID", gone);
        // A typed Null Int stores a Null container, which the tidy-up must leave alone.
        const int netOnNothing =
            install("NetworkInstalls", "MachineID", QVariant(QMetaType(QMetaType::Int)));
        const int swOnLive = install("SoftwareInstalls", "ContainerID", live);
        const int swOnLivePackage = install("SoftwareInstalls", "ContainerID", livePackage);
        const int swOnGonePackage = install("SoftwareInstalls", "ContainerID", gonePackage);
        const int swOnGone = install("SoftwareInstalls", "ContainerID", gone);

        // After the tidy-up, live parts and archived parts of an archived machine keep their host.
        // Live parts and peripherals of the archived machine lose it. Installs on an archived
        // machine or package become archived themselves.
        TY3_API_Data_TidyUpDatabases();

        QCOMPARE(columnOf(db, S("Parts"), partOnLive, S("AttachmentID")).toInt(), live);
        QVERIFY(columnOf(db, S("Parts"), partOnGone, S("AttachmentID")).isNull());
        // An archived part keeps the machine it belonged to.
        QCOMPARE(columnOf(db, S("Parts"), archivedPartOnGone, S("AttachmentID")).toInt(), gone);
        QVERIFY(columnOf(db, S("Machines"), peripheralOfGone, S("AttachmentID")).isNull());
        auto archived = [&](const char* table, int id) {
            return columnOf(db, S(table), id, S("Archive")).toBool();
        };
        QVERIFY(!archived("NetworkInstalls", netOnLive));
        QVERIFY(archived("NetworkInstalls", netOnGone));
        QVERIFY(!archived("NetworkInstalls", netOnNothing)); // a Null reference is not touched
        QVERIFY(!archived("SoftwareInstalls", swOnLive));
        QVERIFY(!archived("SoftwareInstalls", swOnLivePackage));
        QVERIFY(archived("SoftwareInstalls", swOnGonePackage));
        QVERIFY(archived("SoftwareInstalls", swOnGone));
    }
};

TY3_TEST_MAIN(TestRecords)
#include "tst_records.moc"
