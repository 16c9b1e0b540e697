// Importing machines from a CSV file, against the anchor of the sqlite3 shell's .import of the same
// file into a plain table (SQLite) or psql's \copy of it into a plain table (PostgreSQL, when the
// test server is set up), side by side in interleaved rounds (--rounds=N, default 3;
// --engine=sqlite|postgres|both). What is timed is what the user waits for: the wizard's look
// through the whole file (every row read and converted, the check) and then the import itself,
// each with a reader of its own as Brimfeed opens them; the check's share is printed beside it.
// Three files (--input=bench|realistic|narrow|all, default all), each as real ones are: one with a
// User column of the inventory's 5,000 distinct names and a few dozen locations and vendors; one
// as another asset system exports its machines, with 8,000 users, 3,000 locations and 2,500
// vendors of distinct names in several scripts; and one of the same names with the 14 columns a
// user's own export of machines has (no model number, sale, depreciation or warranty details),
// where the cost of a row that does not depend on its width weighs most. The first two have
// every machine column; all have quoted fields with commas, doubled quotes and line breaks, CJK
// and accented text, empty cells. --rows=N sets their length (default 100,000); --rows=N,M,...
// runs each length in turn and ends with the import's cost a row at each against the first (goal
// <= 1.2). Prints the medians of wall and processor time and their ratio ours / anchor (target
// <= 3), the rows per second, the peak memory, how many rows went the direct way and the general
// way, with why, and the load average. On PostgreSQL also, for information, psql's \copy of the
// rows the import made into the real tables: what the server alone must do.
//
// Instruction counts, steady on a busy machine:
//   valgrind --tool=callgrind bench_import --rows=20000 --rounds=1 --engine=sqlite
#include "BenchInventory.h"
#include "BenchSupport.h"
#include "brimfeed/ImportCheck.h"
#include "brimfeed/ImportRun.h"
#include "platform/fileio/TextReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// One row of the file, gathered into `chunk` and written a megabyte at a time.
void appendCsvRow(QFile& f, QByteArray& chunk, const QStringList& cells)
{
    QStringList fields;
    for (const QString& c : cells)
        fields << csvField(c);
    chunk += fields.join(u',').toUtf8() + "\r\n";
    if (chunk.size() > (1 << 20)) {
        f.write(chunk);
        chunk.clear();
    }
}

QString usDate(const QDate& d)
{
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

const QStringList kColumns{QStringLiteral("Description"),
                           QStringLiteral("Type"),
                           QStringLiteral("Name"),
                           QStringLiteral("User"),
                           QStringLiteral("Location"),
                           QStringLiteral("Vendor"),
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
                           QStringLiteral("Notes")};

/// The organisations the file names as locations and vendors (some with quotes and commas).
QString organisation(qint64 i)
{
    return QStringLiteral("%1 %2, \"%3\"")
        .arg(QString::fromUtf8(bench::kLastNames[std::size_t(i % 125)]))
        .arg(i)
        .arg(i % 3 ? QStringLiteral("Ltd") : QStringLiteral("ООО"));
}

void writeCsv(const QString& file, qint64 rows)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(kColumns.join(u',').toUtf8() + "\r\n");
    const QDate base(2001, 1, 1);
    QByteArray chunk;
    for (qint64 i = 0; i < rows; ++i) {
        const QDate acquired = base.addDays(int(i * 37 % 8000));
        // A user works at one location; every tenth machine has no user.
        const int user = int(i * 7919 % 5000);
        const bool sold = i % 20 == 0;
        QString description;
        switch (i % 5) {
        case 0:
            description = QStringLiteral("Рабочая станция %1").arg(i);
            break;
        case 1:
            description = QStringLiteral("工作站 %1 号").arg(i);
            break;
        case 2:
            description = QStringLiteral("Poste de travail n° %1, Büro").arg(i);
            break;
        default:
            description = QStringLiteral("%1 %2")
                              .arg(QLatin1String(bench::kMachineTypes[std::size_t(i % 9)]))
                              .arg(i);
        }
        const QStringList cells{
            description,
            QString::fromLatin1(bench::kMachineTypes[std::size_t(i % 9)]),
            QStringLiteral("PC-%1").arg(i, 7, 10, QLatin1Char('0')),
            i % 10 == 9 ? QString() : bench::userName(user),
            organisation(user % 60),
            organisation(100 + i % 25),
            QString::fromLatin1(bench::kMakes[std::size_t(i % 8)]),
            QStringLiteral("Model %1-%2").arg(QChar(u'A' + int(i % 26))).arg(i % 500),
            i % 3 ? QStringLiteral("MN%1").arg(i % 9973) : QString(),
            QStringLiteral("SN-%1-%2").arg(i * 7919 % 100000).arg(i),
            i % 2 ? QString() : QString::number(i + 100000000000LL),
            usDate(acquired),
            i % 7 ? QStringLiteral("%1.%2").arg(i % 3000).arg(i % 100, 2, 10, QLatin1Char('0'))
                  : QStringLiteral("1,%1.50").arg(i % 1000, 3, 10, QLatin1Char('0')),
            sold ? usDate(acquired.addYears(4)) : QString(),
            sold ? QStringLiteral("%1.00").arg(i % 500) : QString(),
            i % 2 ? QStringLiteral("Straight Line") : QStringLiteral("Declining Balance"),
            QStringLiteral("0.%1").arg(2 + i % 5),
            i % 5 ? usDate(acquired.addYears(3)) : QString(),
            i % 4 ? QString() : QStringLiteral("3 years on site, „next business day“"),
            i % 4 == 1 ? QStringLiteral("Bought for the \"%1\" team.\nRAM upgraded %2.\r\nFan is "
                                        "noisy – check it.")
                             .arg(QString::fromUtf8(bench::kLastNames[std::size_t(i % 125)]),
                                  usDate(acquired.addDays(400)))
                       : QString()};
        appendCsvRow(f, chunk, cells);
    }
    f.write(chunk);
}

// The realistic file's names: thousands of distinct users, vendors and locations, in several
// scripts, as another asset system exports them.
const char* const kCities[] = {"Zürich",   "Genève",   "São Paulo", "Москва",   "東京",
                               "大阪",     "Kraków",   "Malmö",     "Besançon", "Αθήνα",
                               "서울",     "Köln",     "Reykjavík", "Łódź",     "İstanbul",
                               "Valencia", "Den Haag", "上海",      "Brno",     "Dublin"};
const char* const kStreets[] = {
    "Bahnhofstrasse", "Rue du Rhône", "Avenida Paulista", "Тверская улица", "丸の内",
    "ul. Floriańska", "Storgatan",    "Grande Rue",       "Main Street",    "Hauptstraße"};
const char* const kVendorForms[] = {"GmbH",     "Ltd.", "S.A.",     "株式会社", "ООО",
                                    "& Co. KG", "Inc.", "S.à r.l.", "AB",       "有限公司"};

QString realisticUser(int i)
{
    // "Last, First M." as directory exports write them: 40 x 125 x 2 names.
    return QStringLiteral("%1, %2%3")
        .arg(QString::fromUtf8(bench::kLastNames[std::size_t(i / 80 % 125)]),
             QString::fromUtf8(bench::kFirstNames[std::size_t(i % 40)]),
             i / 40 % 2 ? QStringLiteral(" ") + QChar(u'A' + i % 26) + QLatin1Char('.')
                        : QString());
}

QString realisticLocation(int i)
{
    return QStringLiteral("%1, %2 %3, floor %4")
        .arg(QString::fromUtf8(kCities[std::size_t(i % 20)]),
             QString::fromUtf8(kStreets[std::size_t(i / 20 % 10)]))
        .arg(1 + i / 200)
        .arg(i % 7);
}

QString realisticVendor(int i)
{
    const QString form = QString::fromUtf8(kVendorForms[std::size_t(i % 10)]);
    const QString name = QStringLiteral("%1 %2").arg(
        QString::fromUtf8(bench::kLastNames[std::size_t(i / 10 % 125)]),
        i % 3 == 0 ? QStringLiteral("\"%1\"").arg(QString::fromUtf8(kCities[std::size_t(i % 20)]))
                   : QStringLiteral("Systems %1").arg(i / 1250 + 1));
    // Some legal forms come first.
    return form.at(0).unicode() > 0x2E7F ? form + QLatin1Char(' ') + name
                                         : name + QLatin1Char(' ') + form;
}

/// A machines file as another asset system exports them: 8,000 users, 3,000 locations and 2,500
/// vendors by name, every one a distinct name in several scripts; CJK and accented descriptions;
/// quoted fields with commas, doubled quotes and line breaks; dates as an SQL export writes
/// them; amounts with and without thousands separators; empty cells; a fixed-width column padded
/// with spaces and names typed with a space after them.
void writeRealisticCsv(const QString& file, qint64 rows)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(kColumns.join(u',').toUtf8() + "\r\n");
    const QDate base(2003, 6, 1);
    QByteArray chunk;
    for (qint64 i = 0; i < rows; ++i) {
        const QDate acquired = base.addDays(int(i * 53 % 7000));
        const int user = int(i * 7919 % 8000);
        const int location = user % 3000;
        const int vendor = int(i * 104729 % 2500);
        QString description;
        switch (i % 6) {
        case 0:
            description = QStringLiteral("ノートパソコン %1（%2）")
                              .arg(i)
                              .arg(QString::fromUtf8(kCities[std::size_t(location % 20)]));
            break;
        case 1:
            description = QStringLiteral("Poste de travail n° %1 – comptabilité").arg(i);
            break;
        case 2:
            description = QStringLiteral("Arbeitsplatz %1, Büro „Süd“").arg(i);
            break;
        case 3:
            description = QStringLiteral("办公电脑 %1 号").arg(i);
            break;
        case 4:
            description = QStringLiteral("Рабочая станция %1").arg(i);
            break;
        default:
            description = QStringLiteral("%1 \"%2\" %3")
                              .arg(QLatin1String(bench::kMachineTypes[std::size_t(i % 9)]),
                                   QString::fromUtf8(bench::kLastNames[std::size_t(i % 125)]))
                              .arg(i);
        }
        const QString sqlDate =
            acquired.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        const QStringList cells{
            description, QString::fromLatin1(bench::kMachineTypes[std::size_t(i % 9)]),
            QStringLiteral("WS-%1").arg(i, 6, 10, QLatin1Char('0')),
            i % 12 == 11 ? QString() : realisticUser(user),
            // Some names as typed, with a space after them.
            realisticLocation(location) + (location % 3 ? QString() : QStringLiteral(" ")),
            i % 15 == 14 ? QString() : realisticVendor(vendor),
            QString::fromLatin1(bench::kMakes[std::size_t(i % 8)]),
            QStringLiteral("%1 %2")
                .arg(i % 2 ? QStringLiteral("OptiPlex") : QStringLiteral("ThinkPad"))
                .arg(7000 + i % 97),
            i % 4 ? QStringLiteral("MN-%1").arg(i % 4999) : QString(),
            QStringLiteral("%1%2")
                    .arg(QChar(u'A' + int(i % 26)))
                    .arg(i * 7919 % 10000000, 8, 10, QLatin1Char('0')) +
                // A fixed-width column of the exporting database, padded with spaces.
                QStringLiteral("    "),
            i % 3 ? QString() : QString::number(400000000000LL + i), sqlDate,
            i % 5
                ? QStringLiteral("%1.%2").arg(200 + i % 2800).arg(i % 100, 2, 10, QLatin1Char('0'))
                : QStringLiteral("%1,%2.00").arg(1 + i % 9).arg(i % 1000, 3, 10, QLatin1Char('0')),
            i % 25 ? QString() : usDate(acquired.addYears(5)),
            i % 25 ? QString() : QStringLiteral("%1.00").arg(i % 300),
            i % 3 ? QStringLiteral("Straight Line") : QStringLiteral("Declining Balance"),
            QStringLiteral("0.%1").arg(1 + i % 4), i % 3 ? usDate(acquired.addYears(3)) : QString(),
            i % 5 ? QString() : QStringLiteral("3 Jahre Vor-Ort-Service, „nächster Werktag“"),
            i % 3 == 1 ? QStringLiteral("Übernommen von %1.\r\nRAM auf 16 GB erweitert; "
                                        "\"Lüfter\" laut.\r\n保守契約あり")
                             .arg(realisticUser(int((user + 17) % 8000)))
                       : QString()};
        appendCsvRow(f, chunk, cells);
    }
    f.write(chunk);
}

/// The columns of a user's own export of machines.
const QStringList kNarrowColumns{QStringLiteral("Description"),
                                 QStringLiteral("Type"),
                                 QStringLiteral("Name"),
                                 QStringLiteral("User"),
                                 QStringLiteral("Location"),
                                 QStringLiteral("Vendor"),
                                 QStringLiteral("Make"),
                                 QStringLiteral("Model"),
                                 QStringLiteral("SerialNumber"),
                                 QStringLiteral("BarcodeNumber"),
                                 QStringLiteral("DateAcquired"),
                                 QStringLiteral("PurchasePrice"),
                                 QStringLiteral("WarrantyExpires"),
                                 QStringLiteral("Notes")};

/// The same names as the realistic file, in the 14 columns of a user's own export: descriptions
/// in several scripts, dates as a spreadsheet writes them, amounts with and without thousands
/// separators, a note with line breaks in every fourth row, empty cells.
void writeNarrowCsv(const QString& file, qint64 rows)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(kNarrowColumns.join(u',').toUtf8() + "\r\n");
    const QDate base(2004, 3, 1);
    QByteArray chunk;
    for (qint64 i = 0; i < rows; ++i) {
        const QDate acquired = base.addDays(int(i * 61 % 6500));
        const int user = int(i * 7919 % 8000);
        const int location = user % 3000;
        const int vendor = int(i * 104729 % 2500);
        QString description;
        switch (i % 4) {
        case 0:
            description = QStringLiteral("ノートパソコン %1").arg(i);
            break;
        case 1:
            description = QStringLiteral("Arbeitsplatz %1, Büro „Nord“").arg(i);
            break;
        case 2:
            description = QStringLiteral("Рабочая станция %1").arg(i);
            break;
        default:
            description = QStringLiteral("%1 %2")
                              .arg(QLatin1String(bench::kMachineTypes[std::size_t(i % 9)]))
                              .arg(i);
        }
        const QStringList cells{
            description,
            QString::fromLatin1(bench::kMachineTypes[std::size_t(i % 9)]),
            QStringLiteral("NB-%1").arg(i, 7, 10, QLatin1Char('0')),
            i % 12 == 11 ? QString() : realisticUser(user),
            realisticLocation(location),
            i % 15 == 14 ? QString() : realisticVendor(vendor),
            QString::fromLatin1(bench::kMakes[std::size_t(i % 8)]),
            QStringLiteral("%1 %2")
                .arg(i % 2 ? QStringLiteral("Latitude") : QStringLiteral("EliteBook"))
                .arg(5000 + i % 89),
            QStringLiteral("%1%2")
                .arg(QChar(u'A' + int(i % 26)))
                .arg(i * 7919 % 10000000, 8, 10, QLatin1Char('0')),
            i % 3 ? QString() : QString::number(500000000000LL + i),
            usDate(acquired),
            i % 5
                ? QStringLiteral("%1.%2").arg(300 + i % 2700).arg(i % 100, 2, 10, QLatin1Char('0'))
                : QStringLiteral("%1,%2.00").arg(1 + i % 9).arg(i % 1000, 3, 10, QLatin1Char('0')),
            i % 3 ? usDate(acquired.addYears(3)) : QString(),
            i % 4 == 2 ? QStringLiteral("Ausgegeben an %1.\r\nDocking-Station dabei; \"Akku\" "
                                        "schwach.")
                             .arg(realisticUser(int((user + 29) % 8000)))
                       : QString()};
        appendCsvRow(f, chunk, cells);
    }
    f.write(chunk);
}

/// The sqlite3 shell's .import of the file into a plain table of a new database.
bool anchorOnce(const QString& csv, const QString& database, bench::Took* took)
{
    QFile::remove(database);
    const double cpu = bench::cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {database});
    shell.write(QStringLiteral(".mode csv\n.import %1 Plain\n").arg(csv).toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
        return false;
    *took = {double(clock.nsecsElapsed()) / 1e6, bench::cpuMs(RUSAGE_CHILDREN) - cpu};
    return true;
}

/// psql's \copy of the file into a plain table of a new PostgreSQL database.
bool psqlOnce(const QString& csv, const QString& folder, bench::Took* took)
{
    QString database;
    {
        QSqlDatabase target = bench::newDatabase(
            ty3::Engine::Postgres, folder, QStringLiteral("anchor"), QStringLiteral("anchor"));
        QStringList columns;
        QFile f(csv);
        f.open(QIODevice::ReadOnly);
        for (const QByteArray& c : f.readLine().trimmed().split(','))
            columns << QStringLiteral("\"%1\" text").arg(QString::fromUtf8(c).toLower());
        ty3::sql::exec(target, QStringLiteral("CREATE TABLE plain (%1)").arg(columns.join(u',')));
        database = target.databaseName();
    }
    ty3::closeConnection(QStringLiteral("anchor"));
    return bench::runPsql(database, {QStringLiteral("\\copy plain FROM '%1' CSV HEADER").arg(csv)},
                          took);
}

/// The tables an import of machines writes, in an order their references allow.
const QStringList kWritten{QStringLiteral("items"), QStringLiteral("organisations"),
                           QStringLiteral("contacts"), QStringLiteral("machines")};

/// The rows an import made in `database` (those past a new database's own), a file a table, in
/// `folder`: what the server must store whoever sends them.
bool exportImported(const QString& database, const QString& folder)
{
    qint64 seedMax = 0;
    {
        QSqlDatabase fresh = bench::newDatabase(ty3::Engine::Postgres, folder,
                                                QStringLiteral("floor"), QStringLiteral("floor"));
        seedMax = ty3::sql::scalar(fresh, QStringLiteral("SELECT coalesce(max(id), 0) FROM items"))
                      .toLongLong();
    }
    ty3::closeConnection(QStringLiteral("floor"));
    QStringList commands;
    for (const QString& t : kWritten)
        commands << QStringLiteral("\\copy (SELECT * FROM %1 WHERE id > %2 ORDER BY id) TO '%3'")
                        .arg(t)
                        .arg(seedMax)
                        .arg(folder + QStringLiteral("/floor-") + t);
    bench::Took ignored;
    return bench::runPsql(database, commands, &ignored);
}

/// psql's \copy of those rows into the real tables of a new database: the server's own work for
/// the import's result (its indexes, case-insensitive texts and checks), no client work at all.
bool floorOnce(const QString& folder, bench::Took* took)
{
    QString database;
    {
        QSqlDatabase fresh = bench::newDatabase(ty3::Engine::Postgres, folder,
                                                QStringLiteral("floor"), QStringLiteral("floor"));
        database = fresh.databaseName();
    }
    ty3::closeConnection(QStringLiteral("floor"));
    QStringList commands;
    for (const QString& t : kWritten)
        commands
            << QStringLiteral("\\copy %1 FROM '%2'").arg(t, folder + QStringLiteral("/floor-") + t);
    return bench::runPsql(database, commands, took);
}

/// Brimfeed's import of the file into the Machines of a new database, as the user waits for it:
/// the wizard's check of the whole file, then the import. `checked`: the check's part.
TImportResult importOnce(ty3::Engine engine, const QString& csv, const QString& folder,
                         bench::Took* took, bench::Took* checked, QString* database = nullptr)
{
    QSqlDatabase db =
        bench::newDatabase(engine, folder, QStringLiteral("TY3"), QStringLiteral("adoMain"));
    if (database)
        *database = db.databaseName();
    bench::setConnectionGlobals(db);
    ty3::setMainConnectionName(QStringLiteral("adoMain"));
    // As the program opens its database.
    if (engine == ty3::Engine::Sqlite)
        ty3::useWriteAheadLog(db);
    TImportProfile profile;
    for (const QString& c : ty3::fileio::TextReader(csv, ty3::fileio::TextOptions()).columnNames())
        profile.columnMap.insert(c, c);
    TImportResult result;
    *took = bench::timeOnce([&] {
        // Each with a reader of its own, as the wizard and the import open them.
        *checked = bench::timeOnce([&] {
            ty3::fileio::TextReader reader(csv, ty3::fileio::TextOptions());
            const TImportCheck check = TY3_CheckImport(QStringLiteral("Machines"), profile, reader);
            if (!check.failures.isEmpty())
                std::printf("  the check found %lld rows that cannot be imported\n",
                            static_cast<long long>(check.failures.size()));
        });
        ty3::fileio::TextReader reader(csv, ty3::fileio::TextOptions());
        result = TImportRun(QStringLiteral("Machines"), profile).run(reader);
    });
    db = QSqlDatabase();
    ty3::closeConnection(QStringLiteral("adoMain"));
    return result;
}

/// The rows that went each way, and why the others did not go the direct way.
void printWays(const TImportResult& r)
{
    std::printf("  rows the direct way: %d; the general way: %d\n", r.directRows,
                r.rows() - r.directRows);
    QList<std::pair<int, QString>> reasons;
    for (auto it = r.generalReasons.cbegin(); it != r.generalReasons.cend(); ++it)
        reasons.append({it.value(), it.key()});
    std::sort(reasons.begin(), reasons.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype k = 0; k < reasons.size() && k < 8; ++k)
        std::printf("    %7d  %s\n", reasons[k].first, qPrintable(reasons[k].second));
}

} // namespace

int main(int argc, char** argv)
{
    // --input=bench|realistic|narrow|all: the file of the inventory's names, a file as another
    // asset system exports one, a user's own export of fewer columns, or each in turn (the
    // default); a list (--input=realistic,narrow) names several.
    QByteArray input = "all";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--input=", 8) == 0) {
            input = argv[i] + 8;
            for (int k = i; k < argc; ++k)
                argv[k] = argv[k + 1];
            --argc;
            break;
        }
    }
    const bench::Options options = bench::takeOptions(argc, argv, 3);
    QCoreApplication app(argc, argv);
    bench::printLoad("at the start");
    // --rows=N[,M...]: each size in turn; with several, the cost a row at each against the first.
    const QList<qint64> sizes = options.sizes.isEmpty() ? QList<qint64>{100000} : options.sizes;
    struct PerRow {
        QByteArray input;
        ty3::Engine engine;
        qint64 rows;
        double wallUs;
        double cpuUs;
    };
    QList<PerRow> perRow;
    for (const qint64 rows : sizes) {
        QTemporaryDir dir;
        struct Input {
            const char* name;
            QString csv;
        };
        QList<Input> inputs;
        const QList<QByteArray> wanted = input.split(',');
        const auto wants = [&](const char* name) {
            return wanted.contains(name) || wanted.contains("all") ||
                   (wanted.contains("both") && qstrcmp(name, "narrow") != 0);
        };
        if (wants("bench")) {
            inputs.append({"the inventory's names", dir.filePath(QStringLiteral("machines.csv"))});
            writeCsv(inputs.last().csv, rows);
        }
        if (wants("realistic")) {
            inputs.append({"as another asset system exports it",
                           dir.filePath(QStringLiteral("realistic.csv"))});
            writeRealisticCsv(inputs.last().csv, rows);
        }
        if (wants("narrow")) {
            inputs.append({"of 14 columns, as a user's own export",
                           dir.filePath(QStringLiteral("narrow.csv"))});
            writeNarrowCsv(inputs.last().csv, rows);
        }
        if (qEnvironmentVariableIsSet("TY3_BENCH_KEEP")) {
            // For a profiler: the files stay, and the anchor can be run on its own.
            dir.setAutoRemove(false);
            for (const Input& in : std::as_const(inputs))
                std::printf("file kept: %s\n", qPrintable(in.csv));
        }
        for (const Input& in : std::as_const(inputs)) {
            const QString& csv = in.csv;
            for (const ty3::Engine engine : options.engines) {
                const bool server = engine == ty3::Engine::Postgres;
                std::vector<bench::Took> anchors;
                std::vector<bench::Took> imports;
                std::vector<bench::Took> checks;
                std::vector<bench::Took> floors;
                TImportResult last;
                bench::resetPeak();
                const long before = bench::statusKb("VmRSS");
                for (int i = 0; i < options.rounds; ++i) {
                    bench::Took a;
                    if (!(server
                              ? psqlOnce(csv, dir.path(), &a)
                              : anchorOnce(csv, dir.filePath(QStringLiteral("anchor.db")), &a))) {
                        std::fprintf(stderr, "the %s is needed for the anchor\n",
                                     server ? "psql client" : "sqlite3 shell");
                        return 1;
                    }
                    anchors.push_back(a);
                    bench::Took t;
                    bench::Took c;
                    QString database;
                    last = importOnce(engine, csv, dir.path(), &t, &c, &database);
                    imports.push_back(t);
                    checks.push_back(c);
                    if (server && (i > 0 || exportImported(database, dir.path()))) {
                        bench::Took f;
                        if (floorOnce(dir.path(), &f))
                            floors.push_back(f);
                    }
                }
                const long peak = bench::statusKb("VmHWM");
                const bench::Took anchor = bench::median(anchors);
                const bench::Took import = bench::median(imports);
                std::printf("\nCSV import of %lld machine rows %s (%lld imported, %lld failed), "
                            "%s; medians "
                            "of %d interleaved rounds (range)\n",
                            static_cast<long long>(rows), in.name,
                            static_cast<long long>(last.imported),
                            static_cast<long long>(last.failures.size()), bench::engineName(engine),
                            options.rounds);
                // Against psql the server does most of the work, which neither processor time
                // counts: only the wall times compare.
                bench::printAnchor(
                    server ? "anchor, psql \\copy:" : "anchor, sqlite3 .import:", anchors, !server);
                bench::printRatio("Brimfeed, the check and the import:", imports, anchor, 3.0,
                                  !server);
                bench::printRatio("  of which the check of the whole file:", checks, anchor, 0.0,
                                  !server);
                if (floors.size() == imports.size()) {
                    std::printf(
                        "  for information: psql \\copy of the rows the import made into the "
                        "tables themselves\n");
                    bench::printRatio("against the anchor:", floors, anchor, 0.0, false);
                    bench::printRatio("the import against it:", imports, bench::median(floors), 0.0,
                                      false);
                }
                std::printf(
                    "  rows per second: %s %.0f, Brimfeed %.0f (%.1f us a row); peak memory "
                    "%ld KB above the start\n",
                    server ? "psql" : "sqlite3", double(rows) / anchor.wallMs * 1e3,
                    double(rows) / import.wallMs * 1e3, import.wallMs * 1e3 / double(rows),
                    peak - before);
                printWays(last);
                perRow.append({in.name, engine, rows, import.wallMs * 1e3 / double(rows),
                               import.cpuMs * 1e3 / double(rows)});
                if (!last.failures.isEmpty())
                    std::printf("  first failure: line %lld: %s\n",
                                static_cast<long long>(last.failures[0].line),
                                qPrintable(last.failures[0].reason));
            }
        }
    }
    if (sizes.size() > 1) {
        std::printf("\nCost a row against the first size (goal <= 1.2):\n");
        for (const PerRow& r : std::as_const(perRow)) {
            for (const PerRow& first : std::as_const(perRow)) {
                if (first.rows != sizes.first() || first.input != r.input ||
                    first.engine != r.engine || r.rows == first.rows)
                    continue;
                std::printf("  %s, %s, %lld rows: %.1f us wall, %.1f us processor: %.2f and %.2f "
                            "times the cost at %lld\n",
                            r.input.constData(), bench::engineName(r.engine),
                            static_cast<long long>(r.rows), r.wallUs, r.cpuUs,
                            r.wallUs / first.wallUs, r.cpuUs / first.cpuUs,
                            static_cast<long long>(first.rows));
            }
        }
    }
    bench::printLoad("at the end");
    return 0;
}
