/*
 * Builds and opens the benchmark database. newDatabase makes an empty one with the schema (a fresh
 * file on SQLite, a new server database on PostgreSQL, recorded for dropping at exit).
 * fillInventory writes organisations, contacts, machines and parts in one transaction: each table
 * first takes a run of IDs from Items through addItems, then gets its detail rows through a
 * BulkWriter whose adds end with finish. All values follow from the row index by fixed arithmetic,
 * so the same count yields the same data. openInventory then points the program's connection
 * globals and main connection at the result.
 */
#pragma once

// The inventory the list, grid and start-up benchmarks run over, on either engine: 200
// organisations, 5,000 users with distinct names, `machines` machines with every column in use and
// a part for every tenth machine (most of them fitted in a machine; every fiftieth machine hangs on
// another). Texts are as real ones are: a fifth of the descriptions Cyrillic, a fifth Chinese,
// quotes, line breaks, notes on one machine in four (half of them long), Nulls where a real
// inventory leaves a column empty (no user on one machine in ten, most never sold). Written in bulk
// on the connection's own engine handle (a prepared insert on SQLite, COPY on PostgreSQL), so that
// a million machines take seconds.
#include "BenchSupport.h"
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Dialect.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <array>
#include <functional>
#include <vector>

namespace bench {

namespace detail {

// Reads the native handle a Qt SQL driver exposes, accepting it only when the variant's type name
// is one of the two given; otherwise nullptr instead of a wrong cast.
template <typename Handle> Handle driverHandle(const QSqlDatabase& db, const char* a, const char* b)
{
    // Without a driver the variant is invalid, which returns nullptr below.
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || (qstrcmp(v.typeName(), a) != 0 && qstrcmp(v.typeName(), b) != 0))
        return nullptr;
    return *static_cast<const Handle*>(v.constData());
}

/// Rows into one table through the engine's own bulk path. Values: an invalid QVariant is Null;
/// bool, int, qlonglong, double and QString as they are (dates as ISO text, which both engines
/// read as their date-times).
class BulkWriter {
public:
    // Opens the bulk path at once: on SQLite a prepared insert with one placeholder per column, on
    // PostgreSQL a COPY that keeps the connection in copy-in state until finish, running nothing
    // else meanwhile.
    BulkWriter(const QSqlDatabase& db, const QString& table, const QStringList& columns)
        : m_columns(int(columns.size()))
    {
        const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
        QStringList quoted;
        for (const QString& c : columns)
            quoted << d.quoteIdentifier(c);
        if (d.engine() == ty3::Engine::Sqlite) {
            m_lite = driverHandle<sqlite3*>(db, "sqlite3*", "sqlite3*");
            QStringList marks;
            for (int i = 0; i < m_columns; ++i)
                marks << QStringLiteral("?");
            const QByteArray sql =
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(d.quoteIdentifier(table), quoted.join(u','), marks.join(u','))
                    .toUtf8();
            // A length of -1 lets SQLite read the statement up to its terminating zero; check
            // throws on failure.
            check(sqlite3_prepare_v2(m_lite, sql.constData(), -1, &m_stmt, nullptr));
        } else {
            // The handle is accepted under both type names.
            m_pg = driverHandle<PGconn*>(db, "PGconn*", "pg_conn*");
            const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                       .arg(d.quoteIdentifier(table), quoted.join(u','))
                                       .toUtf8();
            PGresult* r = PQexec(m_pg, sql.constData());
            // Only PGRES_COPY_IN means the server now waits for rows; otherwise the message is on
            // the connection.
            const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
            PQclear(r);
            if (!ok)
                throw ty3::DatabaseError(QString::fromUtf8(PQerrorMessage(m_pg)));
        }
    }
    // Only the SQLite statement is freed here; nothing ends a COPY that finish did not end.
    ~BulkWriter()
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
    }

    // row is indexed without checks, so it needs at least one value per column, in the
    // constructor's order.
    void add(const std::vector<QVariant>& row)
    {
        if (m_lite) {
            for (int i = 0; i < m_columns; ++i)
                bindLite(i + 1, row[std::size_t(i)]);
            // Each row is stepped at once; reset readies the statement for the next row, whose
            // bindings replace these.
            if (sqlite3_step(m_stmt) != SQLITE_DONE)
                check(sqlite3_errcode(m_lite));
            sqlite3_reset(m_stmt);
            return;
        }
        // On PostgreSQL a row becomes one line of COPY text: values separated by tabs, ended by a
        // newline.
        for (int i = 0; i < m_columns; ++i) {
            if (i)
                m_buffer.append('\t');
            appendCopy(row[std::size_t(i)]);
        }
        m_buffer.append('\n');
        // Rows gather and are sent once the buffer passes 1 MiB (1,048,576 bytes), so far fewer
        // sends than rows.
        if (m_buffer.size() > (1 << 20))
            flush();
    }

    // Must follow the last add on PostgreSQL: it sends what is buffered, ends the COPY and reads
    // every result until none is left, which frees the connection; any error throws. On SQLite
    // each add already wrote its row.
    void finish()
    {
        if (!m_pg)
            return;
        flush();
        bool ok = PQputCopyEnd(m_pg, nullptr) == 1;
        while (PGresult* r = PQgetResult(m_pg)) {
            ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        if (!ok)
            throw ty3::DatabaseError(QString::fromUtf8(PQerrorMessage(m_pg)));
        // With the handle cleared, a second finish returns at once.
        m_pg = nullptr;
    }

private:
    // Any code but SQLITE_OK throws with the handle's current message.
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw ty3::DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_lite)));
    }
    // at is one-based, as SQLite parameters are. An invalid QVariant binds Null; any type not
    // listed, dates and strings included, binds as UTF-8 text, copied by SQLITE_TRANSIENT because
    // t ends with the case.
    void bindLite(int at, const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(m_stmt, at);
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(m_stmt, at, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(m_stmt, at, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(m_stmt, at, v.toDouble());
            break;
        default: {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(m_stmt, at, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    // Writes one value in COPY text form: \N for Null, t or f for booleans, doubles with 17
    // significant digits so they read back exactly; anything else as its string with backslash,
    // tab, newline and carriage return escaped, so a two-line note stays inside its column.
    void appendCopy(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            m_buffer.append("\\N");
            return;
        case QMetaType::Bool:
            m_buffer.append(v.toBool() ? 't' : 'f');
            return;
        case QMetaType::Double:
            m_buffer.append(QByteArray::number(v.toDouble(), 'g', 17));
            return;
        default:
            break;
        }
        const QByteArray t = v.toString().toUtf8();
        // Escaping byte by byte holds for UTF-8: every byte of a multibyte character is 0x80 or
        // above, so none is taken for a control character.
        for (char c : t) {
            switch (c) {
            case '\\':
                m_buffer.append("\\\\");
                break;
            case '\t':
                m_buffer.append("\\t");
                break;
            case '\n':
                m_buffer.append("\\n");
                break;
            case '\r':
                m_buffer.append("\\r");
                break;
            default:
                m_buffer.append(c);
            }
        }
    }
    // Sends the buffer as one COPY chunk; an empty buffer sends nothing, and a failed send throws
    // before the clear.
    void flush()
    {
        if (!m_buffer.isEmpty() &&
            PQputCopyData(m_pg, m_buffer.constData(), int(m_buffer.size())) != 1)
            throw ty3::DatabaseError(QString::fromUtf8(PQerrorMessage(m_pg)));
        m_buffer.clear();
    }

    // Values each row carries; add reads exactly this many.
    int m_columns;
    // m_lite selects the SQLite path in add; m_pg is the COPY connection until finish clears it.
    sqlite3* m_lite = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    PGconn* m_pg = nullptr;
    // COPY text not yet sent to the server.
    QByteArray m_buffer;
};

/// Adds `count` Items rows of one kind and returns the first new ID (the IDs are consecutive:
/// one statement on a database nobody else writes to).
inline qint64 addItems(const QSqlDatabase& db, const char* word, qint64 count)
{
    const bool lite = ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Sqlite;
    const QString n = QString::number(count);
    // One statement inserts count rows, each with ItemType set to word: a recursive counter on
    // SQLite, generate_series on PostgreSQL. The count goes into the SQL text; only the word is
    // bound.
    ty3::sql::exec(db,
                   lite ? QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                         "FROM s WHERE i < %1) INSERT INTO Items (ItemType) "
                                         "SELECT ? FROM s")
                              .arg(n)
                        : QStringLiteral("INSERT INTO items (itemtype) SELECT CAST(? AS text) "
                                         "FROM generate_series(1, %1)")
                              .arg(n),
                   {QString::fromLatin1(word)});
    // The new IDs are the highest, so the first is MAX(ID) - count + 1: 200 new rows ending at 250
    // start at 51.
    return ty3::sql::scalar(db, QStringLiteral("SELECT MAX(ID) FROM Items")).toLongLong() - count +
           1;
}

// A date plus seconds since midnight as ISO text with zero milliseconds: 2001-01-01 with 3725
// seconds gives 2001-01-01T01:02:05.000. Seconds must stay below 86400; every caller here passes
// 0, 36000, 43200 or a value % 86400.
inline QString iso(const QDate& d, int secondsOfDay)
{
    return QStringLiteral("%1T%2:%3:%4.000")
        .arg(d.toString(Qt::ISODate))
        .arg(secondsOfDay / 3600, 2, 10, QLatin1Char('0'))
        .arg(secondsOfDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secondsOfDay % 60, 2, 10, QLatin1Char('0'));
}

// When present is false the value becomes an invalid QVariant, which BulkWriter writes as Null on
// both engines.
inline QVariant orNull(bool present, const QVariant& v)
{
    return present ? v : QVariant();
}

} // namespace detail

// Forty first names times 125 last names give exactly 5,000 pairs, one per user.
const std::array<const char*, 40> kFirstNames{
    "Anna",   "Jürgen",   "Søren", "Zoë",    "José",     "Ольга",    "Дмитрий", "Νίκος",
    "Ελένη",  "美咲",     "翔太",  "Łukasz", "Ægir",     "François", "Siobhán", "İbrahim",
    "Nguyễn", "Mary",     "Peter", "Chloé",  "Åsa",      "Bjørn",    "Renée",   "Małgorzata",
    "Ängel",  "Ío",       "Σοφία", "Иван",   "Hana",     "Jiří",     "Dāvis",   "Gülşen",
    "Tomás",  "Erzsébet", "Kwame", "Aiyana", "Thandiwe", "Ravi",     "Pooja",   "Ji-woo"};
const std::array<const char*, 125> kLastNames{
    "O'Brien",      "Müller",    "Ødegaard",  "Иванова",    "Παπαδόπουλος", "佐藤",
    "García-López", "Smith",     "Jones",     "Nowak",      "Kowalski",     "Dvořák",
    "Nagy",         "Horváth",   "Öztürk",    "Yılmaz",     "Kim",          "Park",
    "Nakamura",     "鈴木",      "高橋",      "Петров",     "Соколова",     "Κωνσταντίνου",
    "Schröder",     "Weiß",      "Lefèvre",   "Dubois",     "Rossi",        "Bianchi",
    "Fernández",    "Gonçalves", "Silva",     "Jensen",     "Hansen",       "Nilsson",
    "Virtanen",     "Mäkinen",   "Kuznetsov", "Popescu",    "Ionescu",      "de Vries",
    "van Dijk",     "Janssen",   "Murphy",    "Kelly",      "MacLeod",      "Evans",
    "Thomas",       "Roberts",   "Walker",    "Wright",     "Hughes",       "Edwards",
    "Green",        "Hall",      "Wood",      "Harris",     "Martin",       "Clarke",
    "Jackson",      "Turner",    "Hill",      "Moore",      "Cooper",       "Ward",
    "Morris",       "King",      "Baker",     "Harrison",   "Morgan",       "Allen",
    "Young",        "Scott",     "Mitchell",  "Watson",     "Phillips",     "Davis",
    "Parker",       "Price",     "Bennett",   "Griffiths",  "Lewis",        "Lee",
    "Bell",         "Shaw",      "Cook",      "Richardson", "Bailey",       "Collins",
    "Marshall",     "Gray",      "Adams",     "Carter",     "Simpson",      "Ellis",
    "Knight",       "Russell",   "Webb",      "Rogers",     "Foster",       "Mason",
    "Butler",       "Barnes",    "Fisher",    "Hunt",       "Henderson",    "Palmer",
    "Holmes",       "Mills",     "Stevens",   "Lloyd",      "Ross",         "Rose",
    "Chapman",      "Pearson",   "Graham",    "Doyle",      "Reid",         "Ahmed",
    "Ali",          "Khan",      "Begum",     "Das",        "Singh"};
const std::array<const char*, 9> kMachineTypes{
    "Desktop", "Notebook", "Terminal", "Server", "Printer", "Scanner", "Router", "Fax", "Other"};
const std::array<const char*, 6> kPartTypes{"Main Board", "Expansion Card", "Hard Disk",
                                            "Memory",     "Monitor",        "Other"};
const std::array<const char*, 8> kMakes{"Dell",    "Hewlett-Packard", "Lenovo", "Fujitsu",
                                        "Brother", "Cisco",           "Acer",   "Asus"};

/// The user's display name of user number `i` (0 .. 4999): every name differs.
inline QString userName(int i)
{
    // i % 40 picks the first name and i / 40 the last: user 41 is kFirstNames[1] with
    // kLastNames[1], and user 4999 takes kLastNames[124], the last one.
    return QString::fromUtf8(kFirstNames[std::size_t(i % 40)]) + QLatin1Char(' ') +
           QString::fromUtf8(kLastNames[std::size_t(i / 40)]);
}

/// Fills an empty database with the full schema with the inventory described above.
inline void fillInventory(const QSqlDatabase& db, qint64 machines)
{
    using detail::BulkWriter;
    using detail::iso;
    using detail::orNull;
    // All four tables are written in this one transaction, committed before ANALYZE runs.
    ty3::Transaction tx(db);
    const QDate base(2001, 1, 1);

    const int orgCount = 200;
    // The detail rows reuse the Items IDs: org0 + i is organisation i, and the other tables refer
    // to organisations this way.
    const qint64 org0 = detail::addItems(db, "ORGANISATION", orgCount);
    {
        BulkWriter w(db, QStringLiteral("Organisations"),
                     {QStringLiteral("ID"), QStringLiteral("Description"),
                      QStringLiteral("ServiceVendor"), QStringLiteral("SalesVendor"),
                      QStringLiteral("PostalAddress"), QStringLiteral("Phone")});
        for (int i = 0; i < orgCount; ++i) {
            // Values follow the column list: a name with quotes and an ampersand, every fourth
            // organisation a service vendor and every second a sales vendor, and an address
            // holding both \n and \r\n breaks, which COPY has to escape.
            w.add({org0 + i,
                   QStringLiteral("%1 %2 & Söhne \"%3\"")
                       .arg(QString::fromUtf8(kLastNames[std::size_t(i % 125)]))
                       .arg(i)
                       .arg(i % 3 ? QStringLiteral("Ltd") : QStringLiteral("ООО")),
                   i % 4 == 0, i % 2 == 0,
                   QStringLiteral("%1 Hauptstraße\nPostfach %2\r\n%3 Zürich")
                       .arg(i)
                       .arg(i * 7)
                       .arg(8000 + i),
                   QStringLiteral("+41 44 %1").arg(1000000 + i * 37)});
        }
        w.finish();
    }

    const int userCount = 5000;
    const qint64 user0 = detail::addItems(db, "CONTACT", userCount);
    {
        BulkWriter w(
            db, QStringLiteral("Contacts"),
            {QStringLiteral("ID"), QStringLiteral("Description"), QStringLiteral("OrganisationID"),
             QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("WorkPhone"),
             QStringLiteral("User"), QStringLiteral("Technician"), QStringLiteral("Notes")});
        for (int i = 0; i < userCount; ++i) {
            // Every fifth contact has no organisation, the rest cycle through all 200; every
            // contact is a user, every twentieth also a technician, and every seventh has a
            // two-line note.
            w.add({user0 + i, userName(i), detail::orNull(i % 5 != 0, org0 + i % orgCount),
                   QString::fromUtf8(kFirstNames[std::size_t(i % 40)]),
                   QString::fromUtf8(kLastNames[std::size_t(i / 40)]),
                   QStringLiteral("(0%1) %2").arg(i % 90 + 10).arg(400000 + i), true, i % 20 == 0,
                   orNull(i % 7 == 0, QStringLiteral("Works late.\nKey card nº %1").arg(i))});
        }
        w.finish();
    }

    const qint64 machine0 = detail::addItems(db, "MACHINE", machines);
    {
        BulkWriter w(db, QStringLiteral("Machines"),
                     {QStringLiteral("ID"),
                      QStringLiteral("Description"),
                      QStringLiteral("Type"),
                      QStringLiteral("Name"),
                      QStringLiteral("UserID"),
                      QStringLiteral("VendorID"),
                      QStringLiteral("LocationID"),
                      QStringLiteral("AttachmentID"),
                      QStringLiteral("Make"),
                      QStringLiteral("Model"),
                      QStringLiteral("ModelNumber"),
                      QStringLiteral("SerialNumber"),
                      QStringLiteral("BarcodeNumber"),
                      QStringLiteral("DateAcquired"),
                      QStringLiteral("PurchasePrice"),
                      QStringLiteral("DateSold"),
                      QStringLiteral("SalePrice"),
                      QStringLiteral("DepreciationMethod"),
                      QStringLiteral("DepreciationRate"),
                      QStringLiteral("WarrantyExpires"),
                      QStringLiteral("WarrantyDetails"),
                      QStringLiteral("Notes")});
        for (qint64 i = 0; i < machines; ++i) {
            const int k = int(i % 1000003);
            // Acquisition dates step 37 days from 2001-01-01 and wrap within 8000 days: with k = 2
            // a machine is acquired 74 days after the base.
            const QDate acquired = base.addDays(k * 37 % 8000);
            const char* type = kMachineTypes[std::size_t(i % 9)];
            QString description;
            // Descriptions rotate with i % 5: Cyrillic, Chinese, French with an en dash, and for
            // the other two in five the type, number and a user's name.
            switch (i % 5) {
            case 0:
                description = QStringLiteral("Рабочая станция %1").arg(i);
                break;
            case 1:
                description = QStringLiteral("工作站 %1 号").arg(i);
                break;
            case 2:
                description = QStringLiteral("Poste de travail n° %1 – Büro").arg(i);
                break;
            default:
                description = QStringLiteral("%1 %2 (%3)")
                                  .arg(QLatin1String(type))
                                  .arg(i)
                                  .arg(userName(int(i % userCount)));
            }
            // A sold machine, every twentieth, gets both a sale date (four years after
            // acquisition, at noon) and a sale price; the rest leave both Null.
            const bool sold = i % 20 == 0;
            // The name pads the number to seven digits (machine 42 is PC-0000042). Every tenth
            // machine has no user; vendor and location step through organisations by 7 and 13;
            // model number is missing on every third, barcode on every second and warranty end on
            // every fifth.
            w.add({machine0 + i, description, QString::fromLatin1(type),
                   QStringLiteral("PC-%1").arg(i, 7, 10, QLatin1Char('0')),
                   orNull(i % 10 != 0, user0 + i % userCount), org0 + i * 7 % orgCount,
                   org0 + (i * 13 + 5) % orgCount,
                   // Every fiftieth machine hangs on another (a peripheral): not in the list.
                   orNull(i % 50 == 49 && i > 0, machine0 + i - 1),
                   QString::fromLatin1(kMakes[std::size_t(i % 8)]),
                   QStringLiteral("Model %1-%2").arg(QChar(u'A' + int(i % 26))).arg(i % 500),
                   orNull(i % 3 != 0, QStringLiteral("MN%1").arg(i % 9973)),
                   QStringLiteral("SN-%1-%2").arg(k * 7919 % 100000).arg(i),
                   orNull(i % 2 == 0, QStringLiteral("%1").arg(i + 100000000000LL)),
                   iso(acquired, k * 631 % 86400), double(k * 7919 % 300000) / 100.0,
                   orNull(sold, iso(acquired.addYears(4), 43200)),
                   orNull(sold, double(k % 50000) / 100.0),
                   i % 2 ? QStringLiteral("Straight Line") : QStringLiteral("Declining Balance"),
                   0.2 + double(i % 5) / 30.0, orNull(i % 5 != 0, iso(acquired.addYears(3), 0)),
                   orNull(i % 4 == 0, QStringLiteral("3 years on site, „next business day“")),
                   // Notes on one machine in four, half of them long.
                   orNull(i % 4 == 1,
                          i % 8 == 1 ? QStringLiteral("Bought for the \"%1\" team.\nRAM upgraded "
                                                      "%2.\r\nFan is noisy – check it.")
                                           .arg(QString::fromUtf8(kLastNames[std::size_t(i % 125)]))
                                           .arg(acquired.addDays(400).toString(Qt::ISODate))
                                     : QStringLiteral("Übergabe an %1; Zubehör: Dockingstation, "
                                                      "Netzteil, Tasche. Garantieverlängerung "
                                                      "beantragt. Seriennummer laut Rechnung "
                                                      "weicht ab — bitte prüfen. 请检查。")
                                           .arg(userName(int(i % userCount))))});
        }
        w.finish();
    }

    // One part per ten machines, rounded down: 25 machines give 2 parts. Part i, when fitted, is
    // in machine i * 10, which exists because i < machines / 10.
    const qint64 parts = machines / 10;
    const qint64 part0 = detail::addItems(db, "PART", parts);
    {
        BulkWriter w(db, QStringLiteral("Parts"),
                     {QStringLiteral("ID"), QStringLiteral("Description"), QStringLiteral("Type"),
                      QStringLiteral("VendorID"), QStringLiteral("LocationID"),
                      QStringLiteral("AttachmentID"), QStringLiteral("Make"),
                      QStringLiteral("Model"), QStringLiteral("SerialNumber"),
                      QStringLiteral("DateAcquired"), QStringLiteral("PurchasePrice"),
                      QStringLiteral("Notes")});
        for (qint64 i = 0; i < parts; ++i) {
            // Every fifth part is in stock with no AttachmentID; every fourth has a two-line note.
            w.add({part0 + i,
                   i % 3 == 0 ? QStringLiteral("Speichermodul %1 GB #%2").arg(8 << (i % 3)).arg(i)
                              : QStringLiteral("Видеокарта %1").arg(i),
                   QString::fromLatin1(kPartTypes[std::size_t(i % 6)]), org0 + i % orgCount,
                   org0 + (i + 3) % orgCount,
                   // Most parts are fitted in a machine; the rest are in stock (the parts list).
                   orNull(i % 5 != 0, machine0 + i * 10),
                   QString::fromLatin1(kMakes[std::size_t(i % 8)]),
                   QStringLiteral("X-%1").arg(i % 300), QStringLiteral("P%1").arg(i * 31),
                   iso(base.addDays(int(i % 7000)), 36000), double(i % 40000) / 100.0,
                   orNull(i % 4 == 0, QStringLiteral("Spare from the old server.\nLabelled."))});
        }
        w.finish();
    }
    // ANALYZE below runs after this commit, outside the transaction.
    tx.commit();
    // The engine plans the lists with figures that fit the rows.
    for (const char* table : {"Items", "Organisations", "Contacts", "Machines", "Parts"})
        ty3::sql::exec(
            db, QStringLiteral("ANALYZE ") +
                    ty3::Dialect::forDatabase(db).quoteIdentifier(QString::fromLatin1(table)));
}

/// Databases made on the test server by this process, dropped when it ends.
inline QStringList& serverDatabases()
{
    // A function-local static exists from its first use, whatever order static objects start in.
    static QStringList names;
    return names;
}

// Connects under a separate name with the server's postgres login, drops every recorded database,
// then closes that connection and clears the list. The admin handle lives in its own block so it
// is gone before closeConnection removes the connection.
inline void dropServerDatabases()
{
    // TY3_BENCH_KEEP: kept for a profiler (a benchmark says which).
    if (qEnvironmentVariableIsSet("TY3_BENCH_KEEP"))
        return;
    const QString admin = QStringLiteral("benchAdmin");
    {
        QSqlDatabase a = ty3::openPostgres(admin, serverLogin(QStringLiteral("postgres")));
        for (const QString& name : serverDatabases())
            ty3::sql::exec(a, QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(name));
    }
    ty3::closeConnection(admin);
    serverDatabases().clear();
}

/// An empty database with the full schema, opened as `connection` on the engine: a file in
/// `folder` (SQLite), or a new database on the test server (PostgreSQL, dropped at exit).
inline QSqlDatabase newDatabase(ty3::Engine engine, const QString& folder, const QString& name,
                                const QString& connection)
{
    // Any file of the same name is removed first, so the schema goes into an empty file.
    if (engine == ty3::Engine::Sqlite) {
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".mdb");
        QFile::remove(file);
        QSqlDatabase db = ty3::openSqlite(connection, file, false, false);
        ty3::schema::createDatabase(db);
        return db;
    }
    // The process ID keeps concurrent runs apart: process 1234 making "inventory" gets
    // ty3bench_1234_inventory.
    const QString database =
        QStringLiteral("ty3bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(name);
    const QString admin = QStringLiteral("benchAdmin");
    {
        QSqlDatabase a = ty3::openPostgres(admin, serverLogin(QStringLiteral("postgres")));
        // Dropping first keeps a database left under the same name from making CREATE fail.
        ty3::sql::exec(a, QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(database));
        ty3::sql::exec(a, QStringLiteral("CREATE DATABASE \"%1\"").arg(database));
    }
    ty3::closeConnection(admin);
    // The exit handler is registered only with the first database, so it runs once; it swallows
    // every exception, since one escaping an atexit handler terminates the program.
    if (serverDatabases().isEmpty())
        std::atexit([] {
            try {
                dropServerDatabases();
            } catch (...) {
            }
        });
    // Recorded after CREATE succeeded, so the exit drop covers only databases this process made.
    serverDatabases() << database;
    QSqlDatabase db = ty3::openPostgres(connection, serverLogin(database));
    ty3::schema::createDatabase(db);
    return db;
}

/// Where a database of newDatabase() is, as the program's settings name it.
inline QString locationOf(const QSqlDatabase& db)
{
    // A file path on SQLite, the server's database name on PostgreSQL.
    return db.databaseName();
}

/// Sets the connection globals for the engine (what the program's login would set).
inline void setConnectionGlobals(const QSqlDatabase& db)
{
    TY3_ClearConnectionGlobals();
    // PostgreSQL logs in as type SQL with the server login for this database; SQLite as Access
    // with the file path.
    if (ty3::Dialect::forDatabase(db).engine() == ty3::Engine::Postgres) {
        const ty3::ServerLogin login = serverLogin(db.databaseName());
        DBType = QStringLiteral("SQL");
        DBServer = login.server;
        DBName = login.database;
        DBUserID = login.user;
        DBPassword = login.password;
        DBSQLDateType = dtAsian;
    } else {
        DBType = QStringLiteral("Access");
        DBLocation = db.databaseName();
    }
}

/// A database on the engine holding the inventory, opened as the main connection "adoMain" with
/// the data sets' column types installed.
inline QSqlDatabase openInventory(ty3::Engine engine, const QString& folder, qint64 machines,
                                  const QString& name = QStringLiteral("inventory"))
{
    // Opens under adoMain, the name setMainConnectionName receives; the data is written before the
    // globals point at it, and data-set support is installed last.
    QSqlDatabase db = newDatabase(engine, folder, name, QStringLiteral("adoMain"));
    fillInventory(db, machines);
    setConnectionGlobals(db);
    ty3::setMainConnectionName(QStringLiteral("adoMain"));
    ty3::installDataSetSupport();
    return db;
}

} // namespace bench
