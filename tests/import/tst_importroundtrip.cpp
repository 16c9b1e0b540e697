// A small file as real ones are (a User column with names in several scripts and cases, quoted
// fields with commas, doubled quotes and line breaks, dates with and without a time, amounts with
// a thousands separator, empty cells, a row too long for its column in the middle of a batch)
// imported on both engines and read back: every imported row holds exactly the values of its
// line, the users and locations are found or made as the rules say, and the bad row alone is
// left out.

#include "api/Connection.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "brimfeed/ImportCheck.h"
#include "brimfeed/ImportProfile.h"
#include "brimfeed/ImportRun.h"
#include "brimfeed/ImportTable.h"
#include "brimfeed/RecordBuilders.h"
#include "import/RefuseTrigger.h"
#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "platform/fileio/TextReader.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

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

/// Hands on the rows of another reader, as a reader of any other format would: the import
/// takes its general way for them.
class ForwardingReader final : public ty3::fileio::TableReader {
public:
    explicit ForwardingReader(ty3::fileio::TableReader& AReader) : m_reader(AReader) {}
    QStringList columnNames() const override { return m_reader.columnNames(); }
    bool next(ty3::fileio::ReadRow& row) override { return m_reader.next(row); }
    double progress() const override { return m_reader.progress(); }

private:
    ty3::fileio::TableReader& m_reader;
};

/// Hands on the rows of another reader, pausing once before a row: the import's progress is
/// then told of the rows before it.
class PausingReader final : public ty3::fileio::TableReader {
public:
    PausingReader(ty3::fileio::TableReader& AReader, int ABeforeRow)
        : m_reader(AReader), m_pauseBefore(ABeforeRow)
    {}
    QStringList columnNames() const override { return m_reader.columnNames(); }
    bool next(ty3::fileio::ReadRow& row) override
    {
        if (++m_rows == m_pauseBefore)
            QThread::msleep(80);
        return m_reader.next(row);
    }
    double progress() const override { return m_reader.progress(); }

private:
    ty3::fileio::TableReader& m_reader;
    int m_pauseBefore;
    int m_rows = 0;
};

QByteArray csvField(const QByteArray& text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

/// A cell of a file row made unusual.
struct Unusual {
    int row;
    int column;
    QByteArray text;
};

/// A file with every machine column, users and places in several scripts and cases, and rows
/// that are unusual in every way a cell can be: spaces around texts, texts of spaces, a
/// no-break space, texts too long, bad dates and amounts, bytes that are not UTF-8 or are
/// UTF-8 for no character, a line break of CR alone, too few fields, rows the database refuses.
QByteArray richFile()
{
    static const char* const users[] = {"Anna Müller",    "anna müller",     "Ольга Иванова",
                                        "ОЛЬГА ИВАНОВА",  "王小明",          "José García",
                                        " Bob Stone ",    "Zoë \"Zed\" Lee", "",
                                        "Παύλος Νικολάου"};
    // "ёЛКА" is the vendor "Ёлка" as well, made a few rows before.
    static const char* const places[] = {"Zürich HQ",      "zürich hq", "Genève",
                                         "Москва, офис 2", "",          "ёЛКА"};
    static const char* const vendors[] = {"Acme, Inc.", "ACME, INC.", "Büro & Co", "", "Ёлка"};
    // Cells unusual in every way: the row, the column, the text.
    static const Unusual unusual[] = {
        {17, 6, "  Dell  "},                // spaces around a text
        {23, 7, "   "},                     // a text of spaces
        {31, 0, "\xC2\xA0No-break 31"},     // a no-break space first
        {40, 6, QByteArray(51, 'M')},       // too long for its column
        {45, 11, "31/31/2020"},             // not a date
        {50, 12, "12,34.5x"},               // not an amount
        {55, 19, "half \xED\xA0\x80 char"}, // UTF-8 for no character
        {60, 7, "Model \xFF"},              // not UTF-8
        {70, 19, "one\rtwo"},               // a line break of CR alone
        {80, 0, "boom"},                    // refused by the database
        {81, 0, "boom"},
        {150, 0, "boom"},
        {90, 3, "  Anna Müller"},
        {95, 16, " 0.25 "},
        // Amounts: a fifth decimal rounds, signs, many digits, points at either end, separators
        // anywhere, two points (refused), a number with an exponent.
        {100, 12, "1,234.56785"},
        {100, 14, "0.00005"},
        {101, 12, "-5.5"},
        {101, 14, "+7"},
        {102, 12, "12345678901234"},
        {102, 14, "9999999999999.9999"},
        {103, 12, ".5"},
        {103, 14, "5."},
        {104, 12, "1,2,3"},
        {104, 14, "1,000,000.1,5"},
        {105, 12, "1.2.3"},
        {106, 16, "1e-1"},
        // Spaces around texts and names, as fixed-width exports leave them, in several scripts;
        // texts of spaces alone.
        {110, 3, "  王小明\t"},
        {111, 4, "\xE3\x80\x80Zürich HQ"}, // an ideographic space first
        {112, 5, " \xC2\xA0 "},            // a vendor of spaces only
        {113, 8, "MN 113  "},
        {114, 19, "  \r\n "},
        {115, 6, "\tDell"},
        {116, 4, "  "},
        // Thousands separators between groups of three only; the other convention refused.
        {117, 12, "1,234,567.89"},
        {117, 14, "12,345"},
        {118, 12, "12,34"},
        {119, 12, "1234,56"},
        {120, 12, "1,2345.5"},
        // A date of the other order.
        {121, 11, "23/1/2020"},
    };
    QByteArray out = "Description,Type,Name,User,Location,Vendor,Make,Model,ModelNumber,"
                     "SerialNumber,BarcodeNumber,DateAcquired,PurchasePrice,DateSold,SalePrice,"
                     "DepreciationMethod,DepreciationRate,WarrantyExpires,WarrantyDetails,Notes"
                     "\r\n";
    for (int i = 0; i < 240; ++i) {
        QList<QByteArray> c;
        const QByteArray n = QByteArray::number(i);
        switch (i % 4) {
        case 0:
            c << "Рабочая станция " + n;
            break;
        case 1:
            c << "工作站 " + n + " 号 \xF0\x9F\x96\xA5";
            break;
        case 2:
            c << "Poste n° " + n + ", \"Büro\"";
            break;
        default:
            c << "Desktop " + n;
        }
        c << (i % 3 ? "Desktop" : "Notebook") << "PC-" + n << users[i % 10] << places[i % 6]
          << vendors[i % 5] << (i % 7 ? "Dell" : "") << "Model " + n
          << (i % 3 ? "MN" + n : QByteArray()) << "SN-" + n
          << (i % 2 ? QByteArray() : QByteArray::number(100000000000LL + i))
          << QByteArray::number(1 + i % 12) + "/" + QByteArray::number(1 + i % 28) + "/20" +
                 QByteArray::number(10 + i % 12) + (i % 9 ? "" : " 13:45:10")
          << (i % 5 ? QByteArray::number(i % 3000) + ".5" : "1,234.50")
          << (i % 11 ? QByteArray() : "2/29/2024") << (i % 11 ? QByteArray() : "99.99")
          << (i % 2 ? "Straight Line" : "Declining Balance") << "0." + QByteArray::number(i % 9)
          << (i % 4 ? QByteArray() : "12/31/2030") << (i % 6 ? QByteArray() : "3 years, „on site“")
          << (i % 5 == 1 ? "Bought for the \"North\" team.\nRAM upgraded.\r\nFan – noisy."
                         : QByteArray());
        for (const Unusual& u : unusual) {
            if (u.row == i)
                c[u.column] = u.text;
        }
        if (i == 65)
            c.removeLast(); // a field short
        QList<QByteArray> fields;
        for (const QByteArray& f : std::as_const(c))
            fields << csvField(f);
        out += fields.join(',') + "\r\n";
    }
    return out;
}

/// Every row of the tables an import writes, by ID; with `rank`, every ID and reference to one
/// as its place among them.
QList<QVariantList> tableRows(const QSqlDatabase& db, const char* table,
                              const QHash<qint64, qint64>* rank = nullptr)
{
    QList<QVariantList> out;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, S("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(table)))) {
        QVariantList values;
        for (int i = 0; i < r.count(); ++i) {
            const bool id = r.fieldName(i).endsWith(QLatin1String("id"), Qt::CaseInsensitive);
            if (rank && id && !r.isNull(i)) {
                const qint64 place = rank->value(r.value(i).toLongLong(), -1);
                values << (place > 0 ? QVariant(place) : r.value(i));
            } else {
                values << r.value(i);
            }
        }
        out << values;
    }
    return out;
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

    // A text file is read and written the quickest way the engine allows; any other source the
    // general way, which into PostgreSQL writes blocks of machines per statement. Every way
    // leaves the rows of the general way one by one, value for value and ID for ID, reports the
    // same failures, and treats each unusual cell alike. (A server does not take back the IDs
    // of a batch it undoes after a refusal, and a block is refused later than a row: there the
    // IDs are compared by their order.)
    void everyWayWritesTheSameRows_data() { ty3test::addEngineRows(); }
    void everyWayWritesTheSameRows()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const bool server = engine == QLatin1String("postgres");
        const QString file = ty3test::tempRoot() + S("/rich.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(richFile());
        }
        const char* const tables[] = {"Items", "Machines", "Organisations", "Contacts"};
        // The text reader; any other reader one row per statement; in blocks of 7 rows.
        constexpr int kWays = 3;
        QList<QVariantList> rows[kWays][std::size(tables)];
        TImportResult results[kWays];
        QList<qint64> firstIds[kWays]; // of the Items rows the first batch wrote
        for (int way = 0; way < kWays; ++way) {
            QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
            ty3test::refuseBoomMachines(db);
            addKnownRecords();
            ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
            ForwardingReader forwarding(reader);
            TImportProfile profile;
            profile.table = S("Machines");
            for (const TImportField& f : importFields(S("Machines")))
                profile.columnMap.insert(f.name, f.name);
            TImportRun run(S("Machines"), profile);
            run.setBatchSize(50);
            if (way > 0)
                run.setRowsPerStatement(way == 1 ? 1 : 7);
            const QVariant cacheBefore =
                server ? QVariant() : ty3::sql::scalar(db, S("PRAGMA cache_size"));
            const QVariant tempStoreBefore =
                server ? QVariant() : ty3::sql::scalar(db, S("PRAGMA temp_store"));
            const QVariant checkpointBefore =
                server ? QVariant() : ty3::sql::scalar(db, S("PRAGMA wal_autocheckpoint"));
            // A temporary table of the connection's own outlives the run.
            if (!server && way == 2)
                ty3::sql::exec(db, S("CREATE TEMP TABLE kept (x INTEGER)"));
            results[way] = way == 0 ? run.run(reader) : run.run(forwarding);
            // Every ID in the order of the Items rows (the references among them).
            QHash<qint64, qint64> rank;
            for (const QVariantList& item : tableRows(db, "Items")) {
                rank.insert(item.at(0).toLongLong(), rank.size() + 1);
                if (firstIds[way].size() < 40)
                    firstIds[way] << item.at(0).toLongLong();
            }
            // The run's larger page cache, its memory for what a statement may undo and its
            // later copying of the log into the file are the connection's own again.
            if (!server) {
                QCOMPARE(ty3::sql::scalar(db, S("PRAGMA cache_size")), cacheBefore);
                QCOMPARE(ty3::sql::scalar(db, S("PRAGMA temp_store")), tempStoreBefore);
                QCOMPARE(ty3::sql::scalar(db, S("PRAGMA wal_autocheckpoint")), checkpointBefore);
                QCOMPARE(ty3::sql::scalar(db, S("SELECT count(*) FROM temp.sqlite_master "
                                                "WHERE name = 'kept'"))
                             .toInt(),
                         way == 2 ? 1 : 0);
            }
            for (std::size_t t = 0; t < std::size(tables); ++t)
                rows[way][t] = tableRows(db, tables[t], server ? &rank : nullptr);
        }
        const TImportResult& direct = results[0];
        const TImportResult& general = results[1];
        // Refused: rows 40, 45, 50, 60, 65 (too few fields), 80, 81 and 150 (by the database),
        // 105; 55 (UTF-8 for no character) and 104 (separators between groups of one digit),
        // which were imported before strict UTF-8 and thousands separators; 118, 119, 120, 121.
        QVERIFY2(direct.imported == 240 - 15, qPrintable(TY3_ImportReport(direct)));
        // Into SQLite, the unusual rows aside, every row went the direct way; the others did not.
        QVERIFY2(direct.directRows >= (server ? 0 : 240 - 20),
                 qPrintable(QString::number(direct.directRows)));
        QCOMPARE(general.directRows, 0);
        for (int way : {0, 2}) {
            QCOMPARE(firstIds[way], firstIds[1]);
            const TImportResult& other = results[way];
            QCOMPARE(other.imported, general.imported);
            QCOMPARE(other.failures.size(), general.failures.size());
            for (qsizetype i = 0; i < other.failures.size(); ++i) {
                QCOMPARE(other.failures[i].line, general.failures[i].line);
                QCOMPARE(other.failures[i].reason, general.failures[i].reason);
            }
            for (std::size_t t = 0; t < std::size(tables); ++t) {
                QCOMPARE(rows[way][t].size(), rows[1][t].size());
                for (qsizetype r = 0; r < rows[way][t].size(); ++r)
                    QVERIFY2(
                        rows[way][t][r] == rows[1][t][r],
                        qPrintable(
                            S("way %1: %2, row %3").arg(way).arg(QLatin1String(tables[t])).arg(r)));
            }
        }
        // The unusual cells, as the general way reads them.
        const QSqlDatabase db = ty3::mainConnection();
        const auto value = [&db](const char* sql) { return ty3::sql::scalar(db, S(sql)); };
        QCOMPARE(value("SELECT Make FROM Machines WHERE Name='PC-17'").toString(), S("  Dell  "));
        QCOMPARE(value("SELECT Make FROM Machines WHERE Name='PC-115'").toString(), S("\tDell"));
        QCOMPARE(value("SELECT ModelNumber FROM Machines WHERE Name='PC-113'").toString(),
                 S("MN 113  "));
        QVERIFY(value("SELECT Notes FROM Machines WHERE Name='PC-114'").isNull());
        QVERIFY(value("SELECT VendorID FROM Machines WHERE Name='PC-112'").isNull());
        QVERIFY(value("SELECT LocationID FROM Machines WHERE Name='PC-116'").isNull());
        QCOMPARE(value("SELECT c.Description FROM Machines m JOIN Contacts c ON c.ID=m.UserID "
                       "WHERE m.Name='PC-110'")
                     .toString(),
                 S("王小明"));
        QCOMPARE(value("SELECT o.Description FROM Machines m JOIN Organisations o ON "
                       "o.ID=m.LocationID WHERE m.Name='PC-111'")
                     .toString(),
                 S("Zürich HQ"));
        QCOMPARE(value("SELECT PurchasePrice FROM Machines WHERE Name='PC-117'").toDouble(),
                 1234567.89);
        QCOMPARE(value("SELECT SalePrice FROM Machines WHERE Name='PC-117'").toDouble(), 12345.0);
        for (int refused : {55, 104, 118, 119, 120, 121})
            QCOMPARE(value(qPrintable(
                               S("SELECT COUNT(*) FROM Machines WHERE Name='PC-%1'").arg(refused)))
                         .toInt(),
                     0);
        QVERIFY(value("SELECT Model FROM Machines WHERE Name='PC-23'").isNull());
        QCOMPARE(value("SELECT Description FROM Machines WHERE Name='PC-31'").toString(),
                 S("\u00A0No-break 31"));
        QCOMPARE(value("SELECT Notes FROM Machines WHERE Name='PC-70'").toString(), S("one\ntwo"));
        QCOMPARE(value("SELECT Notes FROM Machines WHERE Name='PC-1'").toString(),
                 S("Bought for the \"North\" team.\nRAM upgraded.\nFan – noisy."));
        QCOMPARE(value("SELECT Description FROM Machines WHERE Name='PC-1'").toString(),
                 S("工作站 1 号 \U0001F5A5"));
        QCOMPARE(value("SELECT DepreciationRate FROM Machines WHERE Name='PC-95'").toDouble(),
                 0.25);
        QCOMPARE(value("SELECT COUNT(*) FROM Machines WHERE Description='boom'").toInt(), 0);
        QCOMPARE(value("SELECT COUNT(*) FROM Items WHERE ItemType='MACHINE'").toInt(),
                 direct.imported);
        // The records there before were found as the engine compares names (PostgreSQL folds
        // every letter, SQLite only A to Z); an organisation that is no vendor is not one.
        QCOMPARE(value("SELECT COUNT(*) FROM Contacts WHERE OrganisationID IS NULL AND "
                       "Description IN ('Ольга Иванова', 'ОЛЬГА ИВАНОВА')")
                     .toInt(),
                 server ? 1 : 2);
        QCOMPARE(value("SELECT COUNT(*) FROM Organisations WHERE Description IN ('Acme, Inc.', "
                       "'ACME, INC.')")
                     .toInt(),
                 1);
        QCOMPARE(value("SELECT COUNT(*) FROM Organisations WHERE Description IN ('Ёлка', "
                       "'ёЛКА')")
                     .toInt(),
                 server ? 1 : 2);
        QCOMPARE(value("SELECT COUNT(*) FROM Organisations WHERE Description IN ('Büro & Co', "
                       "'büro & co')")
                     .toInt(),
                 2);
        QCOMPARE(value("SELECT COUNT(*) FROM Machines m JOIN Organisations o ON "
                       "o.ID=m.LocationID WHERE o.Description='GENÈVE'")
                         .toInt() > 0,
                 server);
    }

    // Dates with a time of day, written alike up to their last characters, each stored as its
    // own cell says, whichever way its row is written.
    // The look through the whole file before an import finds the rows the import refuses on
    // reading, each with the import's reason, whether it judges a text file from its bytes (as
    // the direct way judges a row) or converts every row (any other reader); only the rows the
    // database refuses are left for the import to find.
    void checkFindsWhatTheImportRefuses()
    {
        const QString file = ty3test::tempRoot() + S("/check.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(richFile());
        }
        TImportProfile profile;
        profile.table = S("Machines");
        for (const TImportField& f : importFields(S("Machines")))
            profile.columnMap.insert(f.name, f.name);
        TImportCheck checks[2];
        for (int way = 0; way < 2; ++way) {
            ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
            ForwardingReader forwarding(reader);
            checks[way] = way == 0 ? TY3_CheckImport(S("Machines"), profile, reader)
                                   : TY3_CheckImport(S("Machines"), profile, forwarding);
            QCOMPARE(checks[way].rows, 240);
        }
        QCOMPARE(checks[0].failures.size(), checks[1].failures.size());
        for (qsizetype i = 0; i < checks[0].failures.size(); ++i) {
            QCOMPARE(checks[0].failures[i].line, checks[1].failures[i].line);
            QCOMPARE(checks[0].failures[i].reason, checks[1].failures[i].reason);
        }

        QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        ty3test::refuseBoomMachines(db);
        ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
        const TImportResult imported = TImportRun(S("Machines"), profile).run(reader);
        QHash<qint64, QString> refused;
        for (const TImportFailure& f : imported.failures)
            refused.insert(f.line, f.reason);
        for (const TImportFailure& f : checks[0].failures) {
            QVERIFY2(refused.contains(f.line), qPrintable(S("line %1").arg(f.line)));
            QCOMPARE(refused.value(f.line), f.reason);
        }
        // The rows named "boom", which the database refuses.
        QCOMPARE(imported.failures.size(), checks[0].failures.size() + 3);
    }

    void datesAlikeButForTheirEnd_data() { ty3test::addEngineRows(); }
    void datesAlikeButForTheirEnd()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QString file = ty3test::tempRoot() + S("/times.csv");
        QList<QDateTime> expected;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Name,DateAcquired,WarrantyExpires\n");
            int row = 0;
            // 16 to 19 bytes: the last differ after the sixteenth, and after the eighth.
            for (int day : {1, 11}) {
                for (int second : {10, 11, 20, 59}) {
                    for (int minute : {5, 45}) {
                        const QDateTime at =
                            local(2021, 3, day, minute == 5 ? 7 : 13, minute, second);
                        f.write(QStringLiteral("PC-%1,%2,%3\n")
                                    .arg(++row)
                                    .arg(at.toString(S("yyyy-MM-dd hh:mm:ss")),
                                         at.toString(S("M/d/yyyy h:mm:ss")))
                                    .toUtf8());
                        expected << at;
                    }
                }
            }
        }
        for (int way = 0; way < 2; ++way) {
            ty3test::freshDatabase(ty3test::engineFromName(engine));
            ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
            ForwardingReader forwarding(reader);
            TImportProfile profile;
            profile.table = S("Machines");
            for (const QString& c : reader.columnNames())
                profile.columnMap.insert(c, c);
            TImportRun run(S("Machines"), profile);
            const TImportResult result = way == 0 ? run.run(reader) : run.run(forwarding);
            QVERIFY2(result.failures.isEmpty(), qPrintable(TY3_ImportReport(result)));
            QCOMPARE(result.imported, int(expected.size()));
            ty3::DataSet ds;
            ds.setSql(S("Select Name, DateAcquired, WarrantyExpires From Machines"));
            ds.open();
            QCOMPARE(ds.recordCount(), int(expected.size()));
            for (int r = 0; r < ds.recordCount(); ++r) {
                const int line = ds.valueAt(r, 0).toString().mid(3).toInt();
                QVERIFY(line >= 1 && line <= expected.size());
                QCOMPARE(ds.valueAt(r, 1).toDateTime(), expected.at(line - 1));
                QCOMPARE(ds.valueAt(r, 2).toDateTime(), expected.at(line - 1));
            }
        }
    }

    // A name not met before in the run finds a stored record exactly when the engine's lower()
    // makes the two alike, however the look-ups come by the lower case (asked of the engine, or
    // folded alike on their own).
    void namesMatchAsTheEngineFoldsThem_data() { ty3test::addEngineRows(); }
    void namesMatchAsTheEngineFoldsThem()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QStringList stored{S("Acme GmbH"),
                                 S("Ärzte Zürich"),
                                 S("ΣΟΦΙΑ"),
                                 S("Straße 5"),
                                 S("İstanbul Ofis"),
                                 S("東京 Branch"),
                                 S("Ｆｕｌｌ Ｗｉｄｅ"),
                                 S("Ⅻ Roman"),
                                 S("Desk 🖥 Zone"),
                                 S("ǅungla"),
                                 S("𐐀 Deseret")};
        const QStringList asked{S("ACME GMBH"),     S("acme gmbh"),      S("ärzte zürich"),
                                S("ÄRZTE ZÜRICH"),  S("Ärzte ZÜRICH"),   S("σοφια"),
                                S("ΣΟΦΙΑ"),         S("STRASSE 5"),      S("straße 5"),
                                S("STRAẞE 5"),      S("istanbul ofis"),  S("i̇stanbul ofis"),
                                S("İSTANBUL OFIS"), S("東京 BRANCH"),    S("ｆｕｌｌ ｗｉｄｅ"),
                                S("ⅻ roman"),       S("DESK 🖥 ZONE"), S("ǆungla"),
                                S("Ǆungla"),        S("𐐨 deseret"),      S("𐐀 DESERET"),
                                S("Nowhere Ltd")};
        QHash<QString, int> ids;
        for (const QString& name : stored) {
            TOrganisation o;
            o.FDescription = name;
            ids.insert(name, NewOrganisation(o));
        }
        const auto sameToEngine = [&db](const QString& a, const QString& b) {
            QSqlQuery q(db);
            q.prepare(S("SELECT CASE WHEN lower(?) = lower(?) THEN 1 ELSE 0 END"));
            q.addBindValue(a);
            q.addBindValue(b);
            if (!q.exec() || !q.next())
                return -1;
            return q.value(0).toInt();
        };
        for (const QString& name : asked) {
            // The first stored record the engine folds alike, else a new one.
            int expected = 0;
            for (const QString& s : stored) {
                const int same = sameToEngine(s, name);
                QVERIFY(same >= 0);
                if (same == 1) {
                    expected = ids.value(s);
                    break;
                }
            }
            // What it makes is undone: each name meets the stored records alone.
            ty3::Transaction undone(db);
            TImportLookups lookups;
            const ty3::Value<int> found = lookups.OrganisationIDFor(name);
            QVERIFY(found.hasValue());
            if (expected > 0)
                QVERIFY2(found.value() == expected, qPrintable(name));
            else
                QVERIFY2(!ids.values().contains(found.value()), qPrintable(name));
        }
        // The engines fold differently: SQLite A to Z alone, PostgreSQL every letter it knows.
        const bool server = engine == QLatin1String("postgres");
        TImportLookups lookups;
        QCOMPARE(lookups.OrganisationIDFor(S("ÄRZTE ZÜRICH")).value() ==
                     ids.value(S("Ärzte Zürich")),
                 server);
        QCOMPARE(lookups.OrganisationIDFor(S("acme gmbh")).value(), ids.value(S("Acme GmbH")));
    }

    // An import stopped from its progress keeps every row it counts, each with the user and
    // location it names (made in the same blocks), and nothing after them; rows held back for
    // a block are written before it ends.
    void cancelKeepsWhatWasCounted_data() { ty3test::addEngineRows(); }
    void cancelKeepsWhatWasCounted()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QString file = ty3test::tempRoot() + S("/cancel.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Description,Name,User,Location\n");
            for (int i = 1; i <= 2000; ++i)
                f.write(QStringLiteral("Станция %1,PC-%1,Пользователь %2,Site %3\n")
                            .arg(i)
                            .arg(i * 7 % 300)
                            .arg(i % 9)
                            .toUtf8());
        }
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3::fileio::TextReader text(file, ty3::fileio::TextOptions());
        PausingReader reader(text, 700);
        TImportProfile profile;
        profile.table = S("Machines");
        for (const QString& c : text.columnNames())
            profile.columnMap.insert(c, c);
        TImportRun run(S("Machines"), profile);
        QList<double> told;
        // Told at the latest after the pause, and stopped then.
        run.setProgress([&told](double fraction, const TImportResult& sofar) {
            told << fraction;
            return sofar.rows() < 700;
        });
        const TImportResult result = run.run(reader);
        QVERIFY(result.cancelled);
        QVERIFY2(result.imported == 700, qPrintable(TY3_ImportReport(result)));
        QVERIFY(result.failures.isEmpty());
        QVERIFY(told.size() >= 2);
        for (qsizetype i = 1; i < told.size(); ++i)
            QVERIFY(told[i - 1] >= 0 && told[i - 1] <= told[i]);
        QCOMPARE(told.last(), 1.0);
        const auto count = [&db](const char* sql) { return ty3::sql::scalar(db, S(sql)).toInt(); };
        QCOMPARE(count("SELECT COUNT(*) FROM Machines"), result.imported);
        QCOMPARE(count("SELECT COUNT(*) FROM Items WHERE ItemType='MACHINE'"), result.imported);
        // The first rows of the file, each once.
        QCOMPARE(count("SELECT COUNT(DISTINCT Name) FROM Machines"), result.imported);
        QCOMPARE(ty3::sql::scalar(db, S("SELECT Name FROM Machines ORDER BY ID DESC")).toString(),
                 S("PC-%1").arg(result.imported));
        QCOMPARE(count("SELECT COUNT(*) FROM Machines m LEFT JOIN Contacts c ON c.ID=m.UserID "
                       "LEFT JOIN Organisations o ON o.ID=m.LocationID WHERE c.ID IS NULL OR "
                       "o.ID IS NULL OR c.OrganisationID<>o.ID"),
                 0);
        QCOMPARE(count("SELECT COUNT(*) FROM Contacts"),
                 count("SELECT COUNT(DISTINCT UserID) FROM Machines"));
        QCOMPARE(count("SELECT COUNT(*) FROM Items"),
                 result.imported + count("SELECT COUNT(*) FROM Contacts") +
                     count("SELECT COUNT(*) FROM Organisations"));
    }

    // A delimited file imported the direct way is read and judged ahead of the rows being
    // written: what the import reports counts the rows it took, not those read ahead. Every
    // 100th row has a field too many and fails. Imported whole, every other row is imported and
    // those fail in the order of the file; stopped early, the rows seen until then are told, and
    // the rows written are the first ones, as many as told.
    void readAheadCountsWhatWasTaken()
    {
        const QString file = ty3test::tempRoot() + S("/ahead.csv");
        constexpr int kRows = 60000;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes = "Description,Name,Make\n";
            for (int i = 1; i <= kRows; ++i) {
                bytes += "Station " + QByteArray::number(i) + ",PC-" + QByteArray::number(i) +
                         ",Dell";
                bytes += i % 100 == 0 ? ",extra\n" : "\n";
            }
            f.write(bytes);
        }
        TImportProfile profile;
        profile.table = S("Machines");
        for (const char* c : {"Description", "Name", "Make"})
            profile.columnMap.insert(S(c), S(c));
        const auto named = [](const QSqlDatabase& db, int i) {
            return ty3::sql::scalar(db, S("SELECT COUNT(*) FROM Machines WHERE Name = ?"),
                                    {S("PC-%1").arg(i)})
                .toInt();
        };
        {
            QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
            ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
            const TImportResult result = TImportRun(S("Machines"), profile).run(reader);
            QCOMPARE(result.rows(), kRows);
            QCOMPARE(result.failures.size(), kRows / 100);
            for (qsizetype k = 0; k < result.failures.size(); ++k)
                QCOMPARE(result.failures[k].line, qint64(100 * (k + 1) + 1));
            QCOMPARE(ty3::sql::scalar(db, S("SELECT COUNT(*) FROM Machines")).toInt(),
                     result.imported);
            QCOMPARE(named(db, kRows - 1), 1);
            QCOMPARE(named(db, kRows), 0);
        }
        QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
        TImportRun run(S("Machines"), profile);
        run.setBatchSize(997);
        run.setProgress([](double, const TImportResult& sofar) { return sofar.rows() == 0; });
        const TImportResult result = run.run(reader);
        QVERIFY2(result.cancelled, "the whole file was imported before the first report");
        const int seen = result.rows();
        QVERIFY(seen > 0 && seen < kRows);
        QCOMPARE(result.failures.size(), seen / 100);
        QCOMPARE(ty3::sql::scalar(db, S("SELECT COUNT(*) FROM Machines")).toInt(),
                 result.imported);
        const int lastGood = seen % 100 == 0 ? seen - 1 : seen;
        QCOMPARE(named(db, lastGood), 1);
        QCOMPARE(named(db, seen + 1), 0);
    }

    // The names a refused row made are undone with it: the rows after it that name them again
    // make them again and refer to those records, whichever way they are written.
    void namesOfARefusedRowMadeAgain_data() { ty3test::addEngineRows(); }
    void namesOfARefusedRowMadeAgain()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QString file = ty3test::tempRoot() + S("/refused-names.csv");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Description,Name,User,Location,Vendor\n"
                    "Desk,PC-1,Ann,Site Old,Vendor Old\n"
                    "boom,PC-2,Bob,Site New, Vendor New \n");
            for (int i = 3; i <= 9; ++i)
                f.write(QStringLiteral("Desk %1,PC-%1,%2,%3,Vendor New\n")
                            .arg(i)
                            .arg(i % 2 ? S("Bob") : S("BOB"))
                            .arg(i % 3 ? S("Site New") : S("site new"))
                            .toUtf8());
        }
        QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3test::refuseBoomMachines(db);
        ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
        TImportProfile profile;
        profile.table = S("Machines");
        for (const QString& c : reader.columnNames())
            profile.columnMap.insert(c, c);
        TImportRun run(S("Machines"), profile);
        run.setBatchSize(2);
        const TImportResult result = run.run(reader);
        QVERIFY2(result.imported == 8, qPrintable(TY3_ImportReport(result)));
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures.first().line, 3);
        const auto count = [&db](const char* sql) { return ty3::sql::scalar(db, S(sql)).toInt(); };
        // Every machine refers to records that are there, of the names its row gives.
        QCOMPARE(count("SELECT COUNT(*) FROM Machines m JOIN Contacts c ON c.ID=m.UserID "
                       "JOIN Organisations o ON o.ID=m.LocationID JOIN Organisations v ON "
                       "v.ID=m.VendorID WHERE c.OrganisationID=o.ID AND lower(c.Description)="
                       "CASE WHEN m.Name='PC-1' THEN 'ann' ELSE 'bob' END AND "
                       "lower(o.Description)=CASE WHEN m.Name='PC-1' THEN 'site old' ELSE "
                       "'site new' END AND v.Description=CASE WHEN m.Name='PC-1' THEN "
                       "'Vendor Old' ELSE 'Vendor New' END"),
                 8);
        // Each name made once.
        QCOMPARE(count("SELECT COUNT(*) FROM Organisations WHERE lower(Description)='site new'"),
                 1);
        QCOMPARE(count("SELECT COUNT(*) FROM Organisations WHERE Description='Vendor New'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM Contacts WHERE lower(Description)='bob'"), 1);
    }

private:
    /// Records in the database before an import, in other cases than the file's.
    static void addKnownRecords()
    {
        TOrganisation geneva;
        geneva.FDescription = S("GENÈVE");
        const int genevaId = NewOrganisation(geneva);
        TOrganisation buero;
        buero.FDescription = S("büro & co");
        NewOrganisation(buero);
        TOrganisation acme;
        acme.FDescription = S("ACME, INC.");
        acme.FSalesVendor = true;
        NewOrganisation(acme);
        TContact olga;
        olga.FDescription = S("ОЛЬГА ИВАНОВА");
        olga.FUser = true;
        NewContact(olga);
        TContact anna;
        anna.FDescription = S("anna MÜLLER");
        anna.FUser = true;
        anna.FOrganisationId = genevaId;
        NewContact(anna);
    }
};

TY3_TEST_MAIN(TestImportRoundTrip)
#include "tst_importroundtrip.moc"
