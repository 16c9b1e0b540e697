// A small file as real ones are (a User column with names in several scripts and cases, quoted
// fields with commas, doubled quotes and line breaks, dates with and without a time, amounts with
// a thousands separator, empty cells, a row too long for its column in the middle of a batch)
// imported on both engines and read back: every imported row holds exactly the values of its
// line, the users and locations are found or made as the rules say, and the bad row alone is
// left out.

#include "api/Connection.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "brimfeed/ImportProfile.h"
#include "brimfeed/ImportRun.h"
#include "brimfeed/ImportTable.h"
#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "platform/fileio/TextReader.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The file, line by line as written (CR LF between rows; a line break inside the quoted notes).
const char* const kFile =
    "Description,Type,Name,User,Location,Vendor,Make,Model,SerialNumber,DateAcquired,"
    "PurchasePrice,DepreciationRate,WarrantyExpires,Notes\r\n"
    "Büro-PC 1,Desktop,PC-001,Anna Müller,Zürich HQ,\"Acme, Inc.\",Dell,OptiPlex 7090,SN-1,"
    "3/14/2021,\"1,234.50\",0.2,3/14/2024,\"Bought for the \"\"North\"\" team.\nRAM upgraded.\"\r\n"
    "Рабочая станция 2,Notebook,PC-002,Ольга Иванова,Zürich HQ,\"Acme, Inc.\",Lenovo,"
    "\"T14, Gen 2\",SN-2,12/1/2022,899.99,0.33,,\r\n"
    "工作站 3 号,Server,PC-003,anna müller,Zürich HQ,,HP,ProLiant,SN-3,7/4/2019 "
    "13:45:10,12000,,,\r\n"
    "\"Laptop \"\"Alpha\"\"\",Notebook,PC-004,ОЛЬГА ИВАНОВА,Zürich HQ,\"ACME, "
    "INC.\",Lenovo,X1,SN-4,"
    "1/31/2020,\"2,000\",,,\r\n"
    "Bad row,Desktop,PC-005,Anna Müller,Zürich HQ,,ThisMakeNameIsFarTooLongForItsColumnOfFiftyChar"
    "acters,M,SN-5,1/1/2020,1,,,\r\n"
    "Genève desk,Desktop,PC-006,Anna Müller,Genève,,Dell,OptiPlex,SN-6,2/29/2020,0.01,,,\r\n"
    "Spare,Other,PC-007,,,,,,,,,,,\r\n"
    "Kiosk,Terminal,PC-008,josé garcía,,,Wyse,5070,SN-8,6/30/2021 08:00:00,450.5,,,\"tab\there, "
    "\"\"quotes\"\", and a comma\"\r\n";

/// A machine as its line should arrive.
struct Expected {
    const char* description;
    const char* type;
    const char* name;
    const char* make;
    const char* model;
    const char* serial;
    QDateTime acquired; // invalid: Null
    qint64 price;       // in ten-thousandths; -1: Null
    double rate;        // < 0: Null
    QDateTime warranty;
    const char* notes; // nullptr: Null
};

QDateTime local(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s));
}

const Expected kExpected[] = {
    {"Büro-PC 1", "Desktop", "PC-001", "Dell", "OptiPlex 7090", "SN-1", local(2021, 3, 14),
     12345000, 0.2, local(2024, 3, 14), "Bought for the \"North\" team.\nRAM upgraded."},
    {"Рабочая станция 2", "Notebook", "PC-002", "Lenovo", "T14, Gen 2", "SN-2", local(2022, 12, 1),
     8999900, 0.33, QDateTime(), nullptr},
    {"工作站 3 号", "Server", "PC-003", "HP", "ProLiant", "SN-3", local(2019, 7, 4, 13, 45, 10),
     120000000, -1, QDateTime(), nullptr},
    {"Laptop \"Alpha\"", "Notebook", "PC-004", "Lenovo", "X1", "SN-4", local(2020, 1, 31), 20000000,
     -1, QDateTime(), nullptr},
    {"Genève desk", "Desktop", "PC-006", "Dell", "OptiPlex", "SN-6", local(2020, 2, 29), 100, -1,
     QDateTime(), nullptr},
    {"Spare", "Other", "PC-007", nullptr, nullptr, nullptr, QDateTime(), -1, -1, QDateTime(),
     nullptr},
    {"Kiosk", "Terminal", "PC-008", "Wyse", "5070", "SN-8", local(2021, 6, 30, 8), 4505000, -1,
     QDateTime(), "tab\there, \"quotes\", and a comma"},
};

QVariant text(const char* t)
{
    return t ? QVariant(QString::fromUtf8(t)) : QVariant();
}

} // namespace

class TestImportRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void importedRowsReadBack_data() { ty3test::addEngineRows(); }
    void importedRowsReadBack()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const bool server = engine == QLatin1String("postgres");
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // A user already there, in capitals: the engine's own lower() decides whether a file's
        // "josé garcía" is the same person (PostgreSQL folds every letter, SQLite only A to Z).
        const int jose = TY3_API_Data_NewID(S("CONTACT"));
        ty3::sql::exec(db,
                       S("INSERT INTO Contacts (ID, Description, %1) VALUES (?, ?, ?)")
                           .arg(TY3_Dialect().quoteIdentifier(S("User"))),
                       {jose, S("JOSÉ GARCÍA"), true});

        const QString file = ty3test::tempRoot() + S("/machines.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kFile);
        }
        ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
        TImportProfile profile;
        profile.table = S("Machines");
        for (const TImportField& f : importFields(S("Machines"))) {
            if (reader.columnNames().contains(f.name))
                profile.columnMap.insert(f.name, f.name);
        }
        TImportRun run(S("Machines"), profile);
        // Batches of three rows: commits fall between the rows that share users and places.
        run.setBatchSize(3);
        const TImportResult result = run.run(reader);

        QCOMPARE(result.imported, int(std::size(kExpected)));
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures[0].line, 7); // the notes of the first row take two lines
        QVERIFY2(result.failures[0].reason.contains(S("Make")),
                 qPrintable(result.failures[0].reason));

        // Read back as the program reads a list.
        ty3::DataSet ds;
        ds.setSql(S("Select * From Machines Order By ID"));
        ds.open();
        QCOMPARE(ds.recordCount(), int(std::size(kExpected)));
        const auto field = [&ds](int row, const char* name) {
            return ds.valueAt(row, ds.fieldIndex(QString::fromLatin1(name)));
        };
        for (int r = 0; r < ds.recordCount(); ++r) {
            const Expected& e = kExpected[r];
            QCOMPARE(field(r, "Description"), text(e.description));
            QCOMPARE(field(r, "Type"), text(e.type));
            QCOMPARE(field(r, "Name"), text(e.name));
            QCOMPARE(field(r, "Make").toString(), text(e.make).toString());
            QCOMPARE(field(r, "Make").isNull(), e.make == nullptr);
            QCOMPARE(field(r, "Model").toString(), text(e.model).toString());
            QCOMPARE(field(r, "SerialNumber").toString(), text(e.serial).toString());
            QCOMPARE(field(r, "DateAcquired").isNull(), !e.acquired.isValid());
            if (e.acquired.isValid())
                QCOMPARE(field(r, "DateAcquired").toDateTime(), e.acquired);
            QCOMPARE(field(r, "PurchasePrice").isNull(), e.price < 0);
            if (e.price >= 0)
                QCOMPARE(field(r, "PurchasePrice").value<ty3::Money>().units(), e.price);
            QCOMPARE(field(r, "DepreciationRate").isNull(), e.rate < 0);
            if (e.rate >= 0)
                QCOMPARE(field(r, "DepreciationRate").toDouble(), e.rate);
            QCOMPARE(field(r, "WarrantyExpires").isNull(), !e.warranty.isValid());
            if (e.warranty.isValid())
                QCOMPARE(field(r, "WarrantyExpires").toDateTime(), e.warranty);
            QCOMPARE(field(r, "Notes").isNull(), e.notes == nullptr);
            if (e.notes)
                QCOMPARE(field(r, "Notes").toString(), S(e.notes));
            QCOMPARE(field(r, "Archive").toBool(), false);
            QVERIFY(field(r, "AttachmentID").isNull());
        }

        // Locations and users: a user is one per name within a location, whatever the case;
        // the vendor "ACME, INC." is "Acme, Inc.".
        const auto id = [&](int row, const char* name) { return field(row, name).toInt(); };
        const int zurich = id(0, "LocationID");
        QCOMPARE(id(1, "LocationID"), zurich);
        QCOMPARE(id(3, "LocationID"), zurich);
        QVERIFY(id(4, "LocationID") != zurich);
        QCOMPARE(id(2, "UserID"), id(0, "UserID")); // anna müller = Anna Müller
        QCOMPARE(id(3, "UserID"), id(1, "UserID")); // ОЛЬГА ИВАНОВА = Ольга Иванова
        QVERIFY(id(4, "UserID") != id(0, "UserID")); // Anna Müller of Genève is another
        QCOMPARE(id(3, "VendorID"), id(0, "VendorID"));
        QVERIFY(field(2, "VendorID").isNull());
        QVERIFY(field(5, "UserID").isNull());
        QVERIFY(field(5, "LocationID").isNull());
        QCOMPARE(id(6, "UserID") == jose, server);
        const auto count = [&db](const QString& sql) { return ty3::sql::scalar(db, sql).toInt(); };
        QCOMPARE(count(S("SELECT COUNT(*) FROM Contacts")), server ? 4 : 5);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Organisations")), 3);
        QCOMPARE(count(S("SELECT COUNT(*) FROM Contacts WHERE Description = 'Anna Müller'")), 2);
        // Nothing of the bad row: no machine, no Items row of its own.
        QCOMPARE(count(S("SELECT COUNT(*) FROM Items WHERE ItemType = 'MACHINE'")),
                 int(std::size(kExpected)));
        QCOMPARE(count(S("SELECT COUNT(*) FROM Machines WHERE Description = 'Bad row'")), 0);
    }
};

TY3_TEST_MAIN(TestImportRoundTrip)
#include "tst_importroundtrip.moc"
