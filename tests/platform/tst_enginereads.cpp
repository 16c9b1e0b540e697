// Lists read straight from the engine's own connection give exactly what reading them through the
// Qt driver gives, on both engines: the fields with their types, every value with its type, Null,
// text and date (in a zone with daylight saving: a reading in the spring gap, one in the repeated
// autumn hour), the values of computed columns of every kind, bound parameters, and the error of a
// statement that fails. A long result, which the engine steps through on a thread of its own while
// the rows are stored, gives the same rows in the same order, and its error when a row deep in it
// fails. Searching the texts kept as UTF-8 finds what it found before.

#include "api/Connection.h"
#include "api/ReportLogin.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "platform/data/EngineReader.h"
#include "platform/data/Sql.h"
#include "support/ReportLoginFixture.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QTest>

#include <bit>
#include <ctime>
#include <functional>

using ty3::DataSet;
using ty3::EngineReader;
using ty3::FieldType;
using ty3::Money;
namespace sql = ty3::sql;

namespace {

/// Everything a caller can see of a value, as one text: two values give the same text exactly
/// when they are the same in every respect.
QString describe(const QVariant& v)
{
    QString out = QStringLiteral("%1/%2/%3:").arg(v.isValid()).arg(v.typeName()).arg(v.isNull());
    if (!v.isValid() || v.isNull())
        return out;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        return out + (s.isNull() ? QStringLiteral("(null string)") : s);
    }
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return out + QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(d.isValid())
                         .arg(int(d.timeSpec()))
                         .arg(d.date().toString(Qt::ISODate))
                         .arg(d.time().toString(Qt::ISODateWithMs))
                         .arg(d.isValid() ? d.toMSecsSinceEpoch() : 0);
    }
    case QMetaType::Double:
        return out + QString::number(qint64(std::bit_cast<quint64>(v.toDouble())));
    default:
        if (v.metaType() == QMetaType::fromType<Money>())
            return out + QString::number(v.value<Money>().units());
        return out + v.toString() + QLatin1Char('|') + QString::fromLatin1(v.toByteArray().toHex());
    }
}

/// The fields and every value of an opened data set, as lines of text.
QStringList contents(const DataSet& ds)
{
    QStringList out;
    for (int f = 0; f < ds.fieldCount(); ++f) {
        const DataSet::Field& field = ds.field(f);
        out << QStringLiteral("field %1 %2 %3 %4 %5")
                   .arg(field.name)
                   .arg(int(field.type))
                   .arg(field.width)
                   .arg(field.required)
                   .arg(field.writable);
    }
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (int f = 0; f < ds.fieldCount(); ++f)
            out << QStringLiteral("%1.%2 %3")
                       .arg(r)
                       .arg(ds.field(f).name, describe(ds.valueAt(r, f)));
    }
    return out;
}

/// The data set opened with engine reading on or off; what it holds, or the error it gave.
QStringList openedWith(DataSet& ds, bool engineReads)
{
    EngineReader::setEnabled(engineReads);
    ds.close();
    QStringList out;
    try {
        ds.open();
        out = contents(ds);
    } catch (const ty3::Error& e) {
        out << QStringLiteral("error: ") + e.message();
    }
    EngineReader::setEnabled(true);
    return out;
}

int machine(const QVariantMap& values)
{
    const int id = TY3_API_Data_NewID(QStringLiteral("MACHINE"));
    QStringList cols{QStringLiteral("ID")};
    QVariantList binds{id};
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << it.key();
        binds << it.value();
    }
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    sql::exec(ty3::mainConnection(),
              QStringLiteral("INSERT INTO Machines (%1) VALUES (%2)")
                  .arg(cols.join(u','), marks.join(u',')),
              binds);
    return id;
}

constexpr int kListed = 2400; // machines in the list read again

/// A change made to the machines between two reads of a list; `ids` are the
/// machines' IDs in the list's order before it.
using Change = std::function<void(const QList<int>& ids)>;

/// A date literal in the engine's own form.
QVariant engineDate(const char* text)
{
    return TY3_Dialect().engine() == ty3::Engine::Postgres
               ? QVariant(QString::fromLatin1(text).replace(u'T', u' '))
               : QVariant(QString::fromLatin1(text));
}

Change update(const char* column, const QVariant& value, int at)
{
    return [column, value, at](const QList<int>& ids) {
        sql::exec(ty3::mainConnection(),
                  QStringLiteral("UPDATE Machines SET %1=? WHERE ID=?").arg(QLatin1String(column)),
                  {value, ids.at(at < 0 ? ids.size() + at : at)});
    };
}

} // namespace

Q_DECLARE_METATYPE(QList<Change>)

class TestEngineReads : public QObject {
    Q_OBJECT

    bool server() const { return TY3_Dialect().engine() == ty3::Engine::Postgres; }

    /// Machines with a value of each kind in every column, and the odd ones.
    void seed()
    {
        const auto date = [this](const char* text) {
            // The engines' own date forms, written as literals.
            return QVariant(server() ? QString::fromLatin1(text).replace(u'T', u' ')
                                     : QString::fromLatin1(text));
        };
        machine({{QStringLiteral("Description"), QStringLiteral("Grüße, 東京 \"quoted\"\nline 2")},
                 {QStringLiteral("Name"), QStringLiteral("")},
                 {QStringLiteral("UserID"), 2147483647},
                 {QStringLiteral("PurchasePrice"),
                  server() ? QVariant(QStringLiteral("12345678.1234")) : QVariant(12345678.1234)},
                 {QStringLiteral("DepreciationRate"), 0.1},
                 {QStringLiteral("DateAcquired"), date("2023-01-02T03:04:05.678")},
                 // In the gap of the spring change, and in the repeated hour in autumn (Berlin).
                 {QStringLiteral("DateSold"), date("2021-03-28T02:30:00.000")},
                 {QStringLiteral("WarrantyExpires"), date("2023-10-29T02:30:00.000")},
                 {QStringLiteral("Notes"), QString(70000, QChar(u'ß'))}});
        machine({{QStringLiteral("Description"), QStringLiteral("Рабочая станция")},
                 {QStringLiteral("Model"), QString(50, QLatin1Char('m'))},
                 {QStringLiteral("SerialNumber"), QString(20000, QLatin1Char('s')).left(50)},
                 {QStringLiteral("Notes"), QString(16383, QLatin1Char('n'))},
                 {QStringLiteral("DepreciationRate"), -0.0},
                 {QStringLiteral("DateAcquired"), date("0099-12-31T23:59:59.999")}});
        machine({{QStringLiteral("Description"), QStringLiteral("desktop")},
                 {QStringLiteral("Notes"), QString(16384, QLatin1Char('n'))}});
        for (int i = 0; i < 300; ++i) {
            // Repeated short texts, kept once.
            machine({{QStringLiteral("Description"), QStringLiteral("Desktop %1").arg(i % 7)},
                     {QStringLiteral("Type"), i % 3 ? QStringLiteral("Desktop") : QString()},
                     {QStringLiteral("Archive"), i % 2 == 0},
                     {QStringLiteral("DateAcquired"), date("2020-02-29T12:00:00.000")}});
        }
        if (!server()) {
            // Date texts of the engine's own form that are no dates are converted as read.
            for (const char* odd : {"2023-02-30T00:00:00.000", "2023-01-02T24:00:00.000"}) {
                machine({{QStringLiteral("Description"), QString::fromLatin1(odd)},
                         {QStringLiteral("DateAcquired"), QString::fromLatin1(odd)}});
            }
        }
    }

private slots:
    void initTestCase()
    {
        // A zone with daylight saving, so that a date read the wrong way shows.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void cleanup()
    {
        EngineReader::setEnabled(true);
        ty3::closeConnection(QStringLiteral("adoMain"));
    }

    void sameAsThroughTheDriver_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("declared"); // "name=type" for computed columns
        QTest::addColumn<bool>("direct");          // read straight from the engine
        const auto row = [](const char* engine, const char* tag) -> QTestData& {
            return ty3test::newEngineRow(QString::fromLatin1(engine),
                                         qPrintable(QStringLiteral("%1, %2").arg(
                                             QLatin1String(engine), QLatin1String(tag))));
        };
        for (const char* e : {"sqlite", "postgres"}) {
            row(e, "every machine")
                << QStringLiteral("Select * From Machines Order By ID") << QStringList() << true;
            row(e, "a list with parameters")
                << QStringLiteral("Select * From Machines Where Archive=:SQLFALSE AND ID > :ID "
                                  "AND Description <> :Name Order By ID")
                << QStringList() << true;
            row(e, "a union with computed columns")
                << QStringLiteral("SELECT Machines.ID, AttachmentID, Description, 'MACHINE' AS "
                                  "Type, Machines.Type AS ItemType FROM Machines UNION SELECT "
                                  "Parts.ID, AttachmentID, Description, 'PART' AS Type, Parts.Type "
                                  "AS ItemType FROM Parts ORDER BY Description;")
                << QStringList{QStringLiteral("Type=4"), QStringLiteral("ItemType=4")} << true;
            row(e, "a table that does not exist")
                << QStringLiteral("Select * From NoSuchTable") << QStringList() << false;
            row(e, "a column nobody declared") << QStringLiteral("Select ID, 1 + 1 AS Two From "
                                                                 "Machines Order By ID")
                                               << QStringList() << (QLatin1String(e) == "postgres");
        }
        row("sqlite", "computed values of every kind")
            << QStringLiteral("SELECT '2023-01-02 03:04:05' AS D1, '2023-01-02T24:00:00.000' AS "
                              "D2, '2021-03-28T02:30:00.000' AS D3, 5 AS D4, 5 AS I1, 2.5 AS I2, "
                              "'12' AS I3, 7 AS T1, 2.5 AS T2, X'00FF' AS T3, 3 AS B1, 0.5 AS B2, "
                              "'1.23456' AS M1, 2 AS M2, 2.00005 AS M3, 4 AS F1, 'x' AS F2, "
                              "X'00FF01' AS Y1, NULL AS Y2, 'text' AS Y3")
            << QStringList{"D1=3", "D2=3", "D3=3", "D4=3", "I1=1", "I2=1", "I3=1",
                           "T1=4", "T2=4", "T3=4", "B1=2", "B2=2", "M1=5", "M2=5",
                           "M3=5", "F1=6", "F2=6", "Y1=7", "Y2=7", "Y3=7"}
            << true;
        row("postgres", "computed values of every kind")
            << QStringLiteral(
                   "SELECT TIMESTAMP '2023-01-01 12:00:00.9996' AS D1, TIMESTAMP '2023-01-01 "
                   "12:00:00.5' AS D2, TIMESTAMP '2021-03-28 02:30:00' AS D3, TIMESTAMP "
                   "'infinity' AS D4, TIMESTAMP '0001-01-01 00:00:00 BC' AS D5, TIMESTAMP "
                   "'2023-10-29 02:30:00.12' AS D6, CAST('NaN' AS float8) AS F1, "
                   "CAST('-Infinity' AS float8) AS F2, CAST(0.1 AS float8) AS F3, CAST(-5 AS int8) "
                   "AS I1, CAST(5 AS int8) AS I2, CAST(2 AS int2) AS I3, CAST(12.34567 AS numeric) "
                   "AS M1, CAST(7 AS int4) AS M2, CAST(true AS boolean) AS B1, CAST(3 AS int4) AS "
                   "B2, CAST('' AS text) AS T1, CAST(NULL AS text) AS T2, CAST(42 AS int4) AS T3, "
                   "CAST(1.5 AS numeric) AS T4, TIMESTAMP '2023-01-02 03:04:05' AS T5, "
                   "CAST('\\x0001ff' AS bytea) AS Y1, CAST('abc' AS varchar(10)) AS Y2")
            << QStringList{"D1=3", "D2=3", "D3=3", "D4=3", "D5=3", "D6=3", "F1=6", "F2=6",
                           "F3=6", "I1=1", "I2=1", "I3=1", "M1=5", "M2=5", "B1=2", "B2=2",
                           "T1=4", "T2=4", "T3=4", "T4=4", "T5=4", "Y1=7", "Y2=7"}
            << true;
        row("postgres", "a type only the driver reads")
            << QStringLiteral(
                   "SELECT ID, CAST(DateAcquired AS date) AS D FROM Machines Order By ID")
            << QStringList{QStringLiteral("D=3")} << false;
    }
    void sameAsThroughTheDriver()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(QStringList, declared);
        QFETCH(bool, direct);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        seed();
        DataSet ds;
        ds.setSql(sql);
        for (const QString& d : declared) {
            const QStringList parts = d.split(u'=');
            ds.setFieldType(parts[0], FieldType(parts[1].toInt()));
        }
        if (ds.paramNames().contains(QStringLiteral("ID"))) {
            ds.setParam(QStringLiteral("ID"), 1);
            ds.setParam(QStringLiteral("Name"), QStringLiteral("desktop"));
        }
        const quint64 before = EngineReader::reads();
        const QStringList straight = openedWith(ds, true);
        QCOMPARE(EngineReader::reads() - before, quint64(direct ? 1 : 0));
        const QStringList driver = openedWith(ds, false);
        QCOMPARE(EngineReader::reads() - before, quint64(direct ? 1 : 0));
        QVERIFY(!driver.isEmpty());
        QCOMPARE(straight.size(), driver.size());
        for (qsizetype i = 0; i < driver.size(); ++i)
            QCOMPARE(straight[i], driver[i]);
    }

    // A list read again takes over the blocks of its previous rows that come out byte for byte the
    // same: whatever changed in between, every value it then holds is the one a list opened afresh
    // holds, read straight from the engine or through the driver. The list is long enough for its
    // records and texts to fill several blocks, and the changes sit in the middle of it.
    void refreshAsFreshlyOpened_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QList<Change>>("changes"); // each followed by a refresh
        QTest::addColumn<bool>("shows");            // each changes what the list holds
        const int middle = kListed / 2;             // a machine without a serial number
        const QVariant null = QVariant(QMetaType::fromType<QString>());
        const QString longer = QStringLiteral("Grüße aus 東京, ") + QString(300, QLatin1Char('x'));
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            const auto row = [&](const char* tag, const QList<Change>& changes, bool shows = true) {
                ty3test::newEngineRow(
                    engine, qPrintable(engine + QStringLiteral(", ") + QLatin1String(tag)))
                    << changes << shows;
            };
            row("nothing changed", {[](const QList<int>&) {}}, false);
            row("a number in the middle", {update("UserID", 424242, middle + 1)});
            row("a text of the same length", {update("Model", QStringLiteral("Model X"), middle)});
            row("a longer text", {update("Notes", longer, middle)});
            row("a text longer than a block", {update("Notes", QString(70000, u'ü'), middle)});
            row("a value to Null", {update("Notes", null, middle)});
            row("Null to a value and back",
                {update("SerialNumber", QStringLiteral("SN new"), middle),
                 update("SerialNumber", null, middle)});
            row("a date and a price", {[middle](const QList<int>& ids) {
                    update("DateAcquired", engineDate("2024-05-06T07:08:09.010"), middle)(ids);
                    update("PurchasePrice", 98765.4321, middle)(ids);
                }});
            row("a row deleted in the middle", {[middle](const QList<int>& ids) {
                    sql::exec(ty3::mainConnection(),
                              QStringLiteral("DELETE FROM Machines WHERE ID=?"), {ids.at(middle)});
                }});
            row("a row inserted in the middle", {[middle](const QList<int>&) {
                    machine({{QStringLiteral("Description"),
                              QStringLiteral("Machine %1a").arg(10000 + middle)},
                             {QStringLiteral("Notes"), QStringLiteral("inserted")}});
                }});
            row("the first and the last row",
                {update("UserID", 7, 0),
                 update("Description", QStringLiteral("Machine 99999"), -1)});
        }
    }
    void refreshAsFreshlyOpened()
    {
        QFETCH(QString, engine);
        QFETCH(QList<Change>, changes);
        QFETCH(bool, shows);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        // In one statement on either engine: IDs of their own, above those the items hand out.
        sql::exec(
            ty3::mainConnection(),
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO Machines (ID, Description, Model, SerialNumber, UserID, "
                "PurchasePrice, Notes) SELECT 100000 + i, 'Machine ' || (10000 + i), "
                "'Model ' || (i % 5), CASE WHEN i % 4 = 0 THEN NULL ELSE 'SN' || (10000 + i) "
                "END, CASE WHEN i % 10 = 0 THEN NULL ELSE i % 50 END, 100.5 + i, 'Notes on "
                "machine ' || (10000 + i) || ': %2' FROM n")
                .arg(kListed - 1)
                .arg(QString(80, u'n')));
        sql::exec(ty3::mainConnection(), QStringLiteral("UPDATE Machines SET DateAcquired=?"),
                  {engineDate("2020-02-29T12:00:00.000")});
        const QString listSql =
            QStringLiteral("Select * From Machines Where Archive=:SQLFalse Order By Description");
        DataSet straight;
        straight.setSql(listSql);
        straight.open();
        DataSet throughDriver;
        throughDriver.setSql(listSql);
        openedWith(throughDriver, false);
        QCOMPARE(straight.recordCount(), kListed);
        QStringList before = contents(straight);
        QCOMPARE(contents(throughDriver), before);
        QList<int> ids;
        for (int r = 0; r < straight.recordCount(); ++r)
            ids << straight.valueAt(r, straight.fieldIndex(QStringLiteral("ID"))).toInt();
        for (const Change& change : changes) {
            change(ids);
            straight.refresh();
            EngineReader::setEnabled(false);
            throughDriver.refresh();
            EngineReader::setEnabled(true);
            DataSet fresh;
            fresh.setSql(listSql);
            fresh.open();
            const QStringList want = contents(fresh);
            const QStringList got = contents(straight);
            QCOMPARE(got.size(), want.size());
            for (qsizetype i = 0; i < want.size(); ++i)
                QCOMPARE(got[i], want[i]);
            const QStringList gotDriver = contents(throughDriver);
            QCOMPARE(gotDriver.size(), want.size());
            for (qsizetype i = 0; i < want.size(); ++i)
                QCOMPARE(gotDriver[i], want[i]);
            // What changed shows (the comparison is not between two unchanged lists).
            QCOMPARE(want != before, shows);
            before = want;
            ids.clear();
            for (int r = 0; r < fresh.recordCount(); ++r)
                ids << fresh.valueAt(r, fresh.fieldIndex(QStringLiteral("ID"))).toInt();
        }
    }

    // Thousands of rows, every kind of value among them (Null, empty and 70,000-character texts,
    // blobs, whole and broken numbers, dates), spread over many batches of the engine's thread:
    // the same as through the driver, row for row. A row that fails deep in the result fails the
    // read as the driver's does, with nothing kept; a guarded read (a report's own query) too.
    void longResults_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error"); // what the failure says, empty for none
        const QString sqliteRows = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) ");
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite, every kind of value")
            << sqliteRows +
                   QStringLiteral(
                       "SELECT i AS I1, CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN i * 2.5 ELSE i "
                       "END AS N1, CASE WHEN i % 7 = 0 THEN NULL WHEN i % 7 = 1 THEN '' ELSE "
                       "'row ' || i || ' Grüße 東京' END AS T1, CASE WHEN i % 9000 = 17 THEN "
                       "hex(zeroblob(35000)) ELSE substr('abcdef', 1, i % 6) END AS T2, CASE "
                       "WHEN i % 3 = 0 THEN X'00FF01' WHEN i % 3 = 1 THEN zeroblob(0) END AS "
                       "Y1, strftime('%Y-%m-%dT%H:%M:%f', '2020-01-01', '+' || i || ' hours') "
                       "AS D1 FROM n")
            << QString();
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres, every kind of value")
            << QStringLiteral(
                   "SELECT i AS I1, CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN i * 2.5 ELSE i "
                   "END AS N1, CASE WHEN i % 7 = 0 THEN NULL WHEN i % 7 = 1 THEN '' ELSE "
                   "'row ' || i || ' Grüße 東京' END AS T1, CASE WHEN i % 9000 = 17 THEN "
                   "repeat('0', 70000) ELSE substr('abcdef', 1, i % 6) END AS T2, CASE "
                   "WHEN i % 3 = 0 THEN '\\x00ff01'::bytea WHEN i % 3 = 1 THEN ''::bytea "
                   "END AS Y1, TIMESTAMP '2020-01-01' + i * INTERVAL '1 hour' AS D1 FROM "
                   "generate_series(1, 30000) AS n(i)")
            << QString();
        ty3test::newEngineRow(QStringLiteral("sqlite"), "sqlite, a row that fails")
            << sqliteRows + QStringLiteral("SELECT i AS I1, CASE WHEN i = 25000 THEN "
                                           "abs(-9223372036854775807 - 1) ELSE i END AS N1, 'row ' "
                                           "|| i AS T1, 'x' AS T2, NULL AS Y1, NULL AS D1 FROM n")
            << QStringLiteral("overflow");
        ty3test::newEngineRow(QStringLiteral("postgres"), "postgres, a row that fails")
            << QStringLiteral("SELECT i AS I1, CASE WHEN i = 25000 THEN 1 / (i - "
                              "25000) ELSE i END AS N1, 'row ' || i AS T1, 'x' AS "
                              "T2, NULL::bytea AS Y1, NULL::timestamp AS D1 FROM "
                              "generate_series(1, 30000) AS n(i)")
            << QStringLiteral("division by zero");
    }
    void longResults()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(QString, error);
        TY3_REQUIRE_ENGINE(engine);
        const bool fails = !error.isEmpty();
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const auto declare = [](DataSet& ds) {
            for (const char* d : {"I1=1", "N1=6", "T1=4", "T2=4", "Y1=7", "D1=3"}) {
                const QStringList parts = QString::fromLatin1(d).split(u'=');
                ds.setFieldType(parts[0], FieldType(parts[1].toInt()));
            }
        };
        DataSet ds;
        ds.setSql(sql);
        declare(ds);
        const quint64 before = EngineReader::reads();
        const QStringList straight = openedWith(ds, true);
        QCOMPARE(EngineReader::reads() - before, quint64(fails ? 0 : 1));
        const QStringList driver = openedWith(ds, false);
        QCOMPARE(straight.size(), driver.size());
        for (qsizetype i = 0; i < driver.size(); ++i)
            QCOMPARE(straight[i], driver[i]);
        if (fails) {
            QCOMPARE(driver.size(), 1);
            QVERIFY2(driver[0].contains(error), qPrintable(driver[0]));
            // The plain helpers do not take the rows before the failure for the whole result.
            for (const auto& read : {std::function<void()>([&] { sql::rows(db, sql); }),
                                     std::function<void()>([&] { sql::scalar(db, sql); })}) {
                QString thrown;
                try {
                    read();
                } catch (const ty3::DatabaseError& e) {
                    thrown = e.message();
                }
                QVERIFY2(thrown.contains(error), qPrintable(thrown));
            }
        } else {
            QCOMPARE(ds.recordCount(), 30000);
            QCOMPARE(ds.valueAt(29999, 0).toInt(), 30000);
        }

        // The same through a guarded read (a report's own query) on its own connection.
        if (engine == QLatin1String("postgres"))
            ty3test::setUpReportLogin();
        const QString name = QStringLiteral("tst_enginereads.reports");
        QStringList read;
        {
            DataSet guarded;
            guarded.setDatabase(ty3::openReportConnection(name, db));
            guarded.setGuarded(true);
            guarded.setSql(sql);
            declare(guarded);
            read = openedWith(guarded, true);
        }
        ty3::closeConnection(name);
        if (fails) {
            QCOMPARE(read.size(), 1);
            QVERIFY2(read[0].contains(error), qPrintable(read[0]));
        } else {
            QCOMPARE(read.size(), driver.size());
            for (qsizetype i = 0; i < driver.size(); ++i) {
                // A guarded read's fields are all read-only.
                if (!driver[i].startsWith(QStringLiteral("field ")))
                    QCOMPARE(read[i], driver[i]);
            }
        }
    }

    // Texts kept as UTF-8 are found as before: exactly, without regard to case, by their start.
    void findsTexts_data() { ty3test::addEngineRows(); }
    void findsTexts()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        seed();
        DataSet ds;
        ds.setSql(QStringLiteral("Select * From Machines Order By ID"));
        ds.open();
        const QString d = QStringLiteral("Description");
        QCOMPARE(ds.find(d, QStringLiteral("Рабочая станция")), 1);
        QCOMPARE(ds.find(d, QStringLiteral("рабочая СТАНЦИЯ")), -1);
        QCOMPARE(ds.find(d, QStringLiteral("рабочая СТАНЦИЯ"), DataSet::CaseInsensitive), 1);
        QCOMPARE(ds.find(d, QStringLiteral("Рабочая"), DataSet::PartialKey), 1);
        QCOMPARE(ds.find(d, QStringLiteral("DESKTOP"), DataSet::CaseInsensitive), 2);
        QCOMPARE(ds.find(d, QStringLiteral("desktop 3"), DataSet::CaseInsensitive), 3 + 3);
        QCOMPARE(ds.find(d, QStringLiteral("Grüße, 東京"), DataSet::PartialKey), 0);
        QCOMPARE(ds.find(d, QStringLiteral("Desk")), -1);
        QCOMPARE(ds.find(QStringLiteral("Name"), QStringLiteral("")), 0);
    }
};

TY3_TEST_MAIN(TestEngineReads)
#include "tst_enginereads.moc"
