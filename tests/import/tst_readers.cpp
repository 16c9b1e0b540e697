// The readers of tables: HTML, XML (records and spreadsheet XML), .xlsx, .xls and Lotus 1-2-3
// (the last two through the helper process). Each gives the same rows as the text reader for the
// same machines, and the same database after an import; malformed files of every format give a
// clear message and never bring the program down.
#include "api/Connection.h"
#include "api/Dialect.h"
#include "brimfeed/ImportProfile.h"
#include "brimfeed/ImportRun.h"
#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/Sql.h"
#include "platform/fileio/FramedSheetReader.h"
#include "platform/fileio/SheetFrames.h"
#include "platform/fileio/SheetReader.h"
#include "platform/fileio/SourceFile.h"
#include "platform/fileio/TableWriter.h"
#include "platform/fileio/XlsxReader.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/Wk1Writer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

using ty3::fileio::FileKind;
using ty3::fileio::ReadRow;
using ty3::fileio::TableReader;

// Registers FileKind with Qt's meta-type system so that QTest::addColumn<FileKind> and QFETCH can
// carry it as a column of the data-driven tests below.
Q_DECLARE_METATYPE(FileKind)

namespace {

// Reads the literal's bytes as UTF-8, so expected texts with non-ASCII characters (the "Ünïcode €"
// notes, the curly quotes in refusal messages) compare as written.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Path of a file kept in the source tree; TY3_SOURCE_DIR is joined to the folder at compile time
// and the name at run time. These files are read, never written.
QString fixture(const QString& name)
{
    return QStringLiteral(TY3_SOURCE_DIR "/tests/import/data/readers/") + name;
}

// Path under the test's temporary root. Files written by initTestCase or by a test land here, and
// later data rows find them by the same name.
QString tempFile(const QString& name)
{
    return ty3test::tempRoot() + QLatin1Char('/') + name;
}

// Drains the reader until next() returns false, keeping every row, including rows that carry an
// error. It also watches progress(), but a backward step or a value past 1.0 only logs a warning
// and does not fail the test.
QList<ReadRow> readAll(TableReader& reader)
{
    QList<ReadRow> rows;
    ReadRow row;
    // The first value is checked against 0, so a negative first progress is reported too.
    double last = 0;
    while (reader.next(row)) {
        // Each pass appends a copy of the reused row object, so the list keeps the cells as they
        // were when that row was read.
        rows << row;
        // Progress only goes forward.
        const double now = reader.progress();
        if (now < last || now > 1.0)
            qWarning("progress went from %f to %f", last, now);
        last = now;
    }
    return rows;
}

/// The machines of machines.csv as an .xlsx file written by libxlsxwriter: typed numbers, date
/// cells, blank cells left out (so the row's cells are sparse).
QString writeMachinesXlsx()
{
    const QString path = tempFile(S("machines.xlsx"));
    // libxlsxwriter takes a file name in the local 8-bit encoding; QFile::encodeName gives that
    // form of the Qt path.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Machines");
    // Two formats, date-only and date with time. wellFormed_data expects the first rendered as
    // "2021-03-14" and the second as "2020-12-01 09:30:00".
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "d mmm yyyy");
    lxw_format* stamp = workbook_add_format(book);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm");
    const char* header[] = {"Description",  "Location",      "Vendor", "Make",
                            "DateAcquired", "PurchasePrice", "Notes"};
    // Row 0 holds the seven captions, in the same order as kHeader.
    for (lxw_col_t c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, c, header[c], nullptr);
    worksheet_write_string(sheet, 1, 0, "PC-101", nullptr);
    worksheet_write_string(sheet, 1, 1, "Head Office", nullptr);
    worksheet_write_string(sheet, 1, 2, "Acme Supplies", nullptr);
    worksheet_write_string(sheet, 1, 3, "Dell", nullptr);
    lxw_datetime d1 = {2021, 3, 14, 0, 0, 0};
    worksheet_write_datetime(sheet, 1, 4, &d1, date);
    worksheet_write_number(sheet, 1, 5, 1234.5, nullptr);
    // A line break inside one cell; every reader must return it as one cell holding "\n", not as
    // two rows.
    worksheet_write_string(sheet, 1, 6, "first line\nsecond line", nullptr);
    worksheet_write_string(sheet, 2, 0, "PC-102", nullptr);
    worksheet_write_string(sheet, 2, 1, "Store Room", nullptr);
    // Column 2 (Vendor) is left out for PC-102, so the reader sees a gap and must give an empty
    // cell there rather than shift Make left.
    worksheet_write_string(sheet, 2, 3, "HP", nullptr);
    lxw_datetime d2 = {2020, 12, 1, 9, 30, 0};
    worksheet_write_datetime(sheet, 2, 4, &d2, stamp);
    worksheet_write_number(sheet, 2, 5, 99.99, nullptr);
    worksheet_write_string(sheet, 2, 6, "Ünïcode € & <notes>", nullptr);
    // PC-103 has no Location, DateAcquired or Notes. Notes is the last column, so this row ends
    // early, and wellFormed pads it before comparing.
    worksheet_write_string(sheet, 3, 0, "PC-103", nullptr);
    worksheet_write_string(sheet, 3, 2, "Acme Supplies", nullptr);
    worksheet_write_string(sheet, 3, 3, "Lenovo", nullptr);
    // A typed zero; the expected cell is "0", not empty.
    worksheet_write_number(sheet, 3, 5, 0, nullptr);
    // A second sheet with one cell. wellFormed expects exactly three rows, so this cell must not
    // show up in what is read.
    worksheet_write_string(workbook_add_worksheet(book, "Other"), 0, 0, "not read", nullptr);
    // An empty path signals failure; initTestCase checks for it before any test uses the file.
    if (workbook_close(book) != LXW_NO_ERROR)
        return QString();
    return path;
}

/// A workbook of times of day and durations as spreadsheets keep them: fractions of a day with
/// a time format, or with hours in brackets that count on past a day.
QString writeTimesXlsx()
{
    const QString path = tempFile(S("times.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Times");
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm");
    lxw_format* stamp = workbook_add_format(book);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm");
    lxw_format* took = workbook_add_format(book);
    format_set_num_format(took, "[h]:mm:ss");
    worksheet_write_string(sheet, 0, 0, "Description", nullptr);
    worksheet_write_string(sheet, 0, 1, "When", nullptr);
    worksheet_write_string(sheet, 0, 2, "Took", nullptr);
    worksheet_write_string(sheet, 1, 0, "PC-1", nullptr);
    // 13.5/24 = 0.5625 of a day, shown as hh:mm. The expected text is "13:30:00", with seconds
    // added.
    worksheet_write_number(sheet, 1, 1, 13.5 / 24, time);
    // 36.5/24 ≈ 1.52 days with [h]; the hours run on to "36:30:00" instead of wrapping to 12:30.
    worksheet_write_number(sheet, 1, 2, 36.5 / 24, took);
    worksheet_write_string(sheet, 2, 0, "PC-2", nullptr);
    lxw_datetime when = {2024, 3, 15, 13, 30, 0};
    // A full date with a time. As text it is expected as "2024-03-15 13:30:00", and as a date as
    // the ISO "2024-03-15T13:30:00".
    worksheet_write_datetime(sheet, 2, 1, &when, stamp);
    // 0.25 of a day under the duration format is six hours, expected as "6:00:00" with no leading
    // zero.
    worksheet_write_number(sheet, 2, 2, 0.25, took);
    if (workbook_close(book) != LXW_NO_ERROR)
        return QString();
    return path;
}

/// The same as an .xls file is handed over by its helper: a time alone is a date cell of a time.
QByteArray timesXlsFrames()
{
    namespace frames = ty3::sheetframes;
    // The frames are written in stream order: magic, workbook sheet names, the sheet, then each
    // row followed by its cells, then end. Only the When column is given, so the xls rows of
    // timesAndDurations_data cover times of day, not durations.
    frames::Writer w;
    w.magic();
    const std::string names[] = {"Times"};
    w.workbook(names, 1);
    w.sheet(0, 3);
    w.row(0, 2);
    w.text(0, "Description");
    w.text(1, "When");
    w.row(1, 2);
    w.text(0, "PC-1");
    // A time without a date, sent as text marked frames::Date. The converter must still recognise
    // it as a time of day and refuse it for a date field.
    w.text(1, "13:30:00", frames::Date);
    w.row(2, 2);
    w.text(0, "PC-2");
    w.text(1, "2024-03-15 13:30:00", frames::Date);
    w.end();
    // Copies the writer's byte buffer into a QByteArray for FramedSheetReader::fromBytes.
    return QByteArray(w.bytes.data(), qsizetype(w.bytes.size()));
}

/// A part of a zip file, unpacked; empty when it has none of that name.
QByteArray zipPart(const QString& path, const char* name)
{
    // Opens the zip with minizip's 64-bit API; a missing or unreadable file gives an empty result,
    // just as a missing part does.
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return {};
    QByteArray out;
    if (unzLocateFile(zip, name, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[65536];
        int got = 0;
        // Reads in 64 KiB chunks until unzReadCurrentFile returns 0 at the end or a negative
        // error; on an error whatever was read so far is returned.
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            out.append(buffer, got);
        unzCloseCurrentFile(zip);
    }
    // The archive is closed whether or not the part was found.
    unzClose(zip);
    return out;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // WriteOnly truncates an existing file. The result is true only when the file opened and every
    // byte was written, so a short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

/// A zip file of the given parts, written with minizip (for sheets no writer would make).
bool writeZip(const QString& path, const QList<QPair<const char*, QByteArray>>& parts)
{
    // APPEND_STATUS_CREATE starts a new archive rather than adding to one.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    for (const auto& [name, data] : parts) {
        // Each part is deflated at the default level with the zip64 flag set. Any failing step
        // makes the whole call return false.
        if (zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 1) != ZIP_OK ||
            zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            return false;
    }
    // The central directory is written by zipClose, so only its success means the archive is
    // complete.
    return zipClose(zip, nullptr) == ZIP_OK;
}

/// The machines and what they reference, in a form that is the same on both engines.
QStringList dumpMachines()
{
    // Each machine becomes one " | "-joined line, and a last line holds the organisation count.
    // Lists from two imports can then be compared as plain strings.
    QStringList out;
    // Location and vendor both point into Organisations. LEFT JOIN keeps a machine whose reference
    // is missing, with an empty name, and ORDER BY Description fixes the row order whatever the
    // insert order or engine.
    const auto rows = ty3::sql::rows(
        ty3::mainConnection(),
        S("SELECT m.Description, l.Description AS Location, v.Description AS Vendor, m.Make, "
          "m.DateAcquired, m.PurchasePrice, m.Notes FROM Machines m "
          "LEFT JOIN Organisations l ON l.ID = m.LocationID "
          "LEFT JOIN Organisations v ON v.ID = m.VendorID ORDER BY m.Description"));
    for (const QSqlRecord& r : rows) {
        // An absent price prints as "null", so a row without a price differs visibly from a price
        // of 0.
        const auto price = ty3::Money::fromVariant(r.value(S("PurchasePrice")));
        out << QStringList{r.value(0).toString(),
                           r.value(1).toString(),
                           r.value(2).toString(),
                           r.value(3).toString(),
                           ty3::dateTimeFromDb(r.value(4)).toString(Qt::ISODate),
                           price ? price->toString() : S("null"),
                           r.value(6).toString()}
                   .join(S(" | "));
    }
    // The organisation count catches a format that creates a different number of organisations
    // than the CSV does, even when every machine line matches.
    out << S("organisations: %1")
               .arg(ty3::sql::scalar(ty3::mainConnection(), S("SELECT COUNT(*) FROM Organisations"))
                        .toInt());
    return out;
}

// Imports a file into Machines, mapping each column to the field of the same name. It returns the
// machine dump, or a one-line import report when any row failed or the count is not exactly 3, so
// a failed import shows its report in the comparison.
QStringList importMachines(const QString& file, FileKind kind)
{
    const std::unique_ptr<TableReader> reader =
        ty3::fileio::openTableReader(file, kind, ty3::fileio::TextOptions());
    TImportProfile profile;
    profile.table = S("Machines");
    for (const QString& c : reader->columnNames())
        profile.columnMap.insert(c, c);
    TImportRun run(S("Machines"), profile);
    const TImportResult result = run.run(*reader);
    if (!result.failures.isEmpty() || result.imported != 3)
        return {TY3_ImportReport(result)};
    return dumpMachines();
}

// The captions every well-formed machines file must yield, in this order.
const QStringList kHeader = {S("Description"),  S("Location"),      S("Vendor"), S("Make"),
                             S("DateAcquired"), S("PurchasePrice"), S("Notes")};

} // namespace

// Qt data-driven tests: each *_data slot adds rows, and the slot of the same name runs once per
// row with QFETCH reading that row's columns. initTestCase runs first and writes the temporary
// files several data rows refer to.
class TestReaders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The .xls and Lotus readers run the helper program from the build's binary folder; it
        // must be set before any of those readers is opened.
        ty3::fileio::setSheetHelperProgram(S(TY3_BIN_DIR "/ty3sheetread"));
        // machines.xlsx is used by wellFormed and sameDatabase, so it is written once here.
        QVERIFY(!writeMachinesXlsx().isEmpty());
        // The same Lotus bytes are saved as machines.wk1 and, cut short, as truncated.wk1.
        const QByteArray wk1 = ty3test::machinesWk1();
        QVERIFY(writeFile(tempFile(S("machines.wk1")), wk1));
        // Damaged Lotus files: cut inside a record, a record longer than the file, nothing but
        // the beginning and the end, not Lotus at all.
        QVERIFY(writeFile(tempFile(S("truncated.wk1")), wk1.left(wk1.size() / 2 + 3)));
        // A valid start with one label, to which a label record with a false length is appended.
        ty3test::Wk1Writer longer;
        longer.label(0, 0, "Name");
        // A label that claims 0x7F00 bytes; the file ends after eight.
        QVERIFY(writeFile(tempFile(S("overrun.wk1")),
                          longer.finish(false) + QByteArray("\x0F\0\0\x7F\xFF\0\0\1\0'x", 11)));
        // A writer with no cells gives a file that has only a beginning and an end.
        QVERIFY(writeFile(tempFile(S("no_cells.wk1")), ty3test::Wk1Writer().finish()));
        // CSV text under a Lotus name, so the refusal has to come from the content, not the
        // suffix.
        QVERIFY(writeFile(tempFile(S("not_lotus.wk1")), "Description,Location\nPC-1,Office\n"));
        // A zero-byte file, expected to be refused as "is empty".
        QVERIFY(writeFile(tempFile(S("empty.wk1")), QByteArray()));
        // 600 copies of one byte under a Quattro suffix, expected to be refused as not Lotus or
        // Quattro.
        QVERIFY(writeFile(tempFile(S("not_quattro.wq1")), QByteArray(600, '\x5A')));
    }

    // The same three machines in every format, and the cells each reader gives for them.
    void wellFormed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<QList<QStringList>>("rows");
        // Expected cells of formats that keep typed values: a date-only cell as "2021-03-14" and
        // the price as "1234.5" without formatting.
        const QStringList pc101 = {
            S("PC-101"),     S("Head Office"), S("Acme Supplies"),          S("Dell"),
            S("2021-03-14"), S("1234.5"),      S("first line\nsecond line")};
        // PC-102 has no vendor, so its third cell is an empty QString.
        const QStringList pc102 = {
            S("PC-102"), S("Store Room"),         QString(), S("HP"), S("2020-12-01 09:30:00"),
            S("99.99"),  S("Ünïcode € & <notes>")};
        const QStringList pc103 = {S("PC-103"), QString(), S("Acme Supplies"), S("Lenovo"),
                                   QString(),   S("0"),    QString()};
        // CSV, spreadsheet XML, .xlsx and .xls must all give exactly these cells.
        const QList<QStringList> typed = {pc101, pc102, pc103};
        QTest::newRow("csv") << fixture(S("machines.csv")) << FileKind::DelimitedText << typed;
        // HTML gives the text as displayed in the page, so its date and price stay formatted
        // ("3/14/2021", "1,234.50"); it has its own expected rows.
        QTest::newRow("html") << fixture(S("machines.html")) << FileKind::Html
                              << QList<QStringList>{
                                     {S("PC-101"), S("Head Office"), S("Acme Supplies"), S("Dell"),
                                      S("3/14/2021"), S("1,234.50"), S("first line\nsecond line")},
                                     {S("PC-102"), S("Store Room"), QString(), S("HP"),
                                      S("12/1/2020 09:30"), S("99.99"), pc102[6]},
                                     {S("PC-103"), QString(), S("Acme Supplies"), S("Lenovo"),
                                      QString(), S("0"), QString()}};
        // XML records give PC-102's date and time in ISO form with a 'T' separator.
        QStringList records102 = pc102;
        records102[4] = S("2020-12-01T09:30:00");
        QTest::newRow("xml records") << fixture(S("machines_records.xml")) << FileKind::Xml
                                     << QList<QStringList>{pc101, records102, pc103};
        QTest::newRow("spreadsheet xml")
            << fixture(S("machines_sheet.xml")) << FileKind::Xml << typed;
        QTest::newRow("xlsx") << tempFile(S("machines.xlsx")) << FileKind::Xlsx << typed;
        QTest::newRow("xls") << fixture(S("machines.xls")) << FileKind::Xls << typed;
        // The Lotus expectation has the notes text without the euro sign; the other cells are the
        // same as for the typed formats.
        QStringList lotus102 = pc102;
        lotus102[6] = S("Ünïcode & <notes>");
        QTest::newRow("lotus") << tempFile(S("machines.wk1")) << FileKind::Lotus
                               << QList<QStringList>{pc101, lotus102, pc103};
    }

    // For each format, the guessed kind, the captions, the row count, every row's cells
    // (error-free) and the final progress must all match.
    void wellFormed()
    {
        QFETCH(QString, file);
        QFETCH(FileKind, kind);
        QFETCH(QList<QStringList>, rows);
        // The fixture's name and bytes must lead guessFileKind to the kind given in the data row.
        QCOMPARE(ty3::fileio::guessFileKind(file), kind);
        const std::unique_ptr<TableReader> reader =
            ty3::fileio::openTableReader(file, kind, ty3::fileio::TextOptions());
        QCOMPARE(reader->columnNames(), kHeader);
        const QList<ReadRow> read = readAll(*reader);
        QCOMPARE(read.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(read[i].error.isEmpty(), qPrintable(read[i].error));
            QStringList cells = read[i].cells;
            while (cells.size() < rows[i].size())
                cells << QString(); // a row may end before its last, empty cells
            QCOMPARE(cells, rows[i]);
        }
        // After the last row, progress must reach exactly 1.0; QCOMPARE compares doubles with a
        // fuzzy compare.
        QCOMPARE(reader->progress(), 1.0);
    }

    // The kind of a file from its first bytes when its name says nothing, or what its name says
    // when the bytes are shared by several kinds.
    void guessKind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileKind>("kind");
        QFile xls(fixture(S("machines.xls")));
        QVERIFY(xls.open(QIODevice::ReadOnly));
        // The whole .xls fixture; its compound-file bytes are reused under several names.
        const QByteArray compound = xls.readAll();
        const QByteArray wk1 = ty3test::machinesWk1();
        // A copy of the Lotus bytes in which only bytes 4 and 5 change, so any different guess can
        // come only from those two bytes.
        QByteArray wq1 = wk1;
        wq1[4] = '\x20'; // version 0x5120: Quattro Pro for DOS
        wq1[5] = '\x51';
        QTest::newRow("xls without suffix") << compound << S("book") << FileKind::Xls;
        // The same compound bytes give Xlsx, Quattro or Xls according to the suffix. Letter case
        // is ignored, so ".QPW" counts as a Quattro name.
        QTest::newRow("compound .xlsx") << compound << S("book.xlsx") << FileKind::Xlsx;
        QTest::newRow("compound .wb3") << compound << S("book.wb3") << FileKind::Quattro;
        QTest::newRow("compound .qpw") << compound << S("book.QPW") << FileKind::Quattro;
        QTest::newRow("lotus without suffix") << wk1 << S("sheet.dat") << FileKind::Lotus;
        QTest::newRow("lotus .wks") << wk1 << S("sheet.wks") << FileKind::Lotus;
        QTest::newRow("quattro without suffix") << wq1 << S("sheet") << FileKind::Quattro;
        // Plain text named .xls is still expected as Xls, while the same text named .dat falls
        // back to delimited text.
        QTest::newRow("text named .xls") << QByteArray("a,b\n1,2\n") << S("t.xls") << FileKind::Xls;
        QTest::newRow("text") << QByteArray("a,b\n1,2\n") << S("t.dat") << FileKind::DelimitedText;
    }

    // Writes the row's bytes under the given name and checks the kind guessed for that path.
    void guessKind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(FileKind, kind);
        // Each row gets its own folder named after its data tag, with spaces made hyphens, so no
        // row's file sits beside another's.
        const QString dir = tempFile(S("guess-%1")
                                         .arg(QString::fromLatin1(QTest::currentDataTag())
                                                  .replace(QLatin1Char(' '), QLatin1Char('-'))));
        // mkpath also succeeds when the folder already exists from an earlier run.
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(writeFile(dir + QLatin1Char('/') + name, bytes));
        QCOMPARE(ty3::fileio::guessFileKind(dir + QLatin1Char('/') + name), kind);
    }

    // Every format gives the database the CSV file gives.
    void sameDatabase_data()
    {
        // Each file is paired with the CSV it must match, once per engine; data tags read like
        // "html sqlite".
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("file");
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<QString>("csv");
        for (const char* engine : {"sqlite", "postgres"}) {
            const auto row = [&](const char* name, const QString& file, FileKind kind,
                                 const char* csv = "machines.csv") {
                QTest::addRow("%s %s", name, engine)
                    << S(engine) << file << kind << fixture(S(csv));
            };
            row("html", fixture(S("machines.html")), FileKind::Html);
            row("xml records", fixture(S("machines_records.xml")), FileKind::Xml);
            row("spreadsheet xml", fixture(S("machines_sheet.xml")), FileKind::Xml);
            row("xlsx", tempFile(S("machines.xlsx")), FileKind::Xlsx);
            row("xls", fixture(S("machines.xls")), FileKind::Xls);
            row("lotus", tempFile(S("machines.wk1")), FileKind::Lotus, "machines_lotus.csv");
        }
    }

    // Imports the CSV into an empty database, then the other format into another empty database,
    // and compares the two dumps line by line.
    void sameDatabase()
    {
        QFETCH(QString, engine);
        QFETCH(QString, file);
        QFETCH(FileKind, kind);
        QFETCH(QString, csv);
        TY3_REQUIRE_ENGINE(engine);
        // A fresh database for each import, so counts and IDs do not carry over from the previous
        // import.
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QStringList fromCsv = importMachines(csv, FileKind::DelimitedText);
        // Four lines (three machines and the organisation count) show the CSV import succeeded. A
        // failed import would be a one-line report, and comparing against that would prove
        // nothing.
        QCOMPARE(fromCsv.size(), 4);
        QVERIFY2(fromCsv[0].startsWith(S("PC-101 | Head Office | Acme Supplies | Dell | "
                                         "2021-03-14T00:00:00 | 1234.5")),
                 qPrintable(fromCsv[0]));
        // Emptied again so the second import starts from the same state as the first.
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        QCOMPARE(importMachines(file, kind), fromCsv);
    }

    // A spreadsheet's time of day alone and its duration are given as the sheet shows them,
    // named as what they are where a date or a number is wanted, and taken as they stand into a
    // text; a date with a time stays a date.
    void timesAndDurations_data()
    {
        QTest::addColumn<QString>("source"); // "xlsx", or "xls" as its helper hands it over
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("values"); // per row: stored, or "!" and the refusal
        // Row one's time of day is refused for a date field; row two's full date with time is
        // kept.
        QTest::newRow("xlsx time into a date")
            << S("xlsx") << S("DateAcquired") << S("When")
            << QStringList{S("!\u201CDateAcquired\u201D holds \u201C13:30:00\u201D, a time of day "
                             "without a date, which is not a date."),
                           S("2024-03-15T13:30:00")};
        QTest::newRow("xlsx time into a text")
            << S("xlsx") << S("Notes") << S("When")
            << QStringList{S("13:30:00"), S("2024-03-15 13:30:00")};
        // Durations are refused for a date field, as are both rows whether or not they pass a day.
        QTest::newRow("xlsx duration into a date")
            << S("xlsx") << S("DateSold") << S("Took")
            << QStringList{S("!\u201CDateSold\u201D holds \u201C36:30:00\u201D, a duration, which "
                             "is not a date."),
                           S("!\u201CDateSold\u201D holds \u201C6:00:00\u201D, a duration, which "
                             "is not a date.")};
        // Into a text field, durations keep their sheet form: "36:30:00" and "6:00:00".
        QTest::newRow("xlsx duration into a text") << S("xlsx") << S("WarrantyDetails") << S("Took")
                                                   << QStringList{S("36:30:00"), S("6:00:00")};
        QTest::newRow("xlsx duration into an amount")
            << S("xlsx") << S("PurchasePrice") << S("Took")
            << QStringList{S("!\u201CPurchasePrice\u201D holds \u201C36:30:00\u201D, a duration, "
                             "which is not an amount."),
                           S("!\u201CPurchasePrice\u201D holds \u201C6:00:00\u201D, a duration, "
                             "which is not an amount.")};
        // The .xls frames hold only the When column, so only time-of-day cases have xls rows.
        QTest::newRow("xls time into a date")
            << S("xls") << S("DateAcquired") << S("When")
            << QStringList{S("!\u201CDateAcquired\u201D holds \u201C13:30:00\u201D, a time of day "
                             "without a date, which is not a date."),
                           S("2024-03-15T13:30:00")};
        QTest::newRow("xls time into a text")
            << S("xls") << S("Notes") << S("When")
            << QStringList{S("13:30:00"), S("2024-03-15 13:30:00")};
    }
    // Reads each row of the times workbook through the converter and records, per row, the stored
    // value of one field or "!" followed by the refusal message.
    void timesAndDurations()
    {
        QFETCH(QString, source);
        QFETCH(QString, field);
        QFETCH(QString, column);
        QFETCH(QStringList, values);
        std::unique_ptr<TableReader> reader;
        if (source == S("xlsx")) {
            const QString path = writeTimesXlsx();
            QVERIFY(!path.isEmpty());
            reader = std::make_unique<ty3::fileio::XlsxReader>(path, true);
        } else {
            // The frames built in memory are read as the helper would hand them over.
            reader =
                ty3::fileio::FramedSheetReader::fromBytes(S("times.xls"), timesXlsFrames(), true);
        }
        TImportProfile profile;
        profile.table = S("Machines");
        profile.columnMap.insert(S("Description"), S("Description"));
        profile.columnMap.insert(field, column);
        // The converter gets the Machines fields, the profile's two mappings and the file's
        // captions; fields with no mapping are left out of the conversion.
        const TImportConverter converter(importFields(S("Machines")), profile,
                                         reader->columnNames());
        // Finds the field's position among importFields, the order in which the converted values
        // are stored. The loop stops at the first match, because the match sets at to 0 or more.
        // With the field third in the list, at ends as 2.
        int at = -1;
        const QList<TImportField> fields = importFields(S("Machines"));
        for (int i = 0; i < fields.size() && at < 0; ++i)
            at = fields[i].name == field ? i : -1;
        // A misspelled field name in a data row fails here rather than reading a wrong slot.
        QVERIFY(at >= 0);
        QStringList got;
        for (const ReadRow& row : readAll(*reader)) {
            try {
                // This TImportRow shadows the fetched expected list only inside the try; the
                // comparison after the loop uses the fetched list.
                TImportRow values;
                converter.convert(row, values);
                const QVariant v = values.values.at(at);
                // A QDateTime is printed in ISO form ("2024-03-15T13:30:00"); any other type goes
                // through toString, so a time kept as text stays "13:30:00".
                got << (v.metaType() == QMetaType::fromType<QDateTime>()
                            ? v.toDateTime().toString(Qt::ISODate)
                            : v.toString());
            } catch (const TImportRowError& e) {
                got << S("!") + e.message();
            }
        }
        QCOMPARE(got, values);
    }

    // And into the database, as they stand.
    void timesStoredAsTheyStand_data() { ty3test::addEngineRows(); }
    // Imports the times workbook with When and Took mapped to two text fields, then reads those
    // columns back on each engine to check the sheet's own text is stored.
    void timesStoredAsTheyStand()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        const QString path = writeTimesXlsx();
        QVERIFY(!path.isEmpty());
        ty3::fileio::XlsxReader reader(path, true);
        TImportProfile profile;
        profile.table = S("Machines");
        profile.columnMap.insert(S("Description"), S("Description"));
        profile.columnMap.insert(S("Notes"), S("When"));
        profile.columnMap.insert(S("WarrantyDetails"), S("Took"));
        // Every row must import; on failure the import report becomes the message of the check.
        const TImportResult result = TImportRun(S("Machines"), profile).run(reader);
        QVERIFY2(result.failures.isEmpty(), qPrintable(TY3_ImportReport(result)));
        QStringList stored;
        for (const QSqlRecord& r :
             ty3::sql::rows(ty3::mainConnection(), S("SELECT Description, Notes, WarrantyDetails "
                                                     "FROM Machines ORDER BY Description")))
            stored << S("%1 | %2 | %3")
                          .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        // Time, duration and date with time are all stored as the sheet shows them, the same text
        // that timesAndDurations expects for text fields.
        QCOMPARE(stored, (QStringList{S("PC-1 | 13:30:00 | 36:30:00"),
                                      S("PC-2 | 2024-03-15 13:30:00 | 6:00:00")}));
    }

    // The .xlsx export writes line breaks as the workbook's readers show them: LF alone in a
    // cell that wraps its text (a CR would be written as "_x000D_", which some readers show as
    // it stands).
    void exportedLineBreaksShow()
    {
        // Writes a one-row workbook through the export path, then checks the raw sheet XML, the
        // cell styles and what the reader makes of it.
        const QString path = tempFile(S("breaks.xlsx"));
        ty3::fileio::ExportSettings settings;
        settings.title = S("Breaks");
        auto writer =
            ty3::fileio::createTableWriter(ty3::fileio::ExportFormat::Excel, path, settings);
        writer->begin({S("Notes"), S("Name")}, 1);
        ty3::fileio::ExportRow row(2);
        row[0].kind = ty3::fileio::ExportCell::Kind::Text;
        // CRLF, lone CR and lone LF in one cell. The expected text "first\nsecond\nthird\nfourth"
        // shows CRLF becomes one break, not two.
        row[0].text = S("first\r\nsecond\rthird\nfourth");
        row[1].kind = ty3::fileio::ExportCell::Kind::Text;
        row[1].text = S("one line");
        writer->writeRow(row);
        writer->commit();
        QVERIFY(writer->warnings().isEmpty());

        // The worksheet XML straight from the zip, checked as bytes before any reader touches it.
        const QByteArray sheet = zipPart(path, "xl/worksheets/sheet1.xml");
        QVERIFY(!sheet.isEmpty());
        QVERIFY2(!sheet.contains("_x000D_"), sheet.constData());
        QVERIFY2(sheet.contains("first\nsecond\nthird\nfourth"), sheet.constData());
        // The cell of the text with line breaks wraps it; the other one does not.
        const QByteArray styles = zipPart(path, "xl/styles.xml");
        // Only the <xf> entries inside cellXfs are collected. Their position in the list is the
        // index a cell's s attribute refers to, so the list order must follow the file.
        const qsizetype xfs = styles.indexOf("<cellXfs");
        QVERIFY(xfs >= 0);
        QList<QByteArray> formats;
        const qsizetype xfsEnd = styles.indexOf("</cellXfs>");
        // Each <xf found before the closing </cellXfs> becomes one entry; the search moves on from
        // one byte past the last match.
        for (qsizetype at = styles.indexOf("<xf ", xfs); at >= 0 && at < xfsEnd;
             at = styles.indexOf("<xf ", at + 1)) {
            // <xf .../> or <xf ...>...</xf>
            const qsizetype close = styles.indexOf('>', at);
            // A self-closing <xf .../> ends at its '>'; otherwise the entry runs up to its </xf>,
            // which keeps a nested <alignment wrapText="1"/> inside it.
            const qsizetype end = styles.at(close - 1) == '/' ? close : styles.indexOf("</xf>", at);
            formats << styles.mid(at, end - at);
        }
        // Finds a cell's opening tag by its reference and reads its s attribute. A cell without s
        // uses style 0.
        const auto styleOf = [&](const char* cell) {
            const qsizetype at = sheet.indexOf(QByteArray("<c r=\"") + cell + '"');
            const QByteArray tag = sheet.mid(at, sheet.indexOf('>', at) - at);
            const qsizetype s = tag.indexOf(" s=\"");
            return s < 0 ? 0 : tag.mid(s + 4, tag.indexOf('"', s + 4) - s - 4).toInt();
        };
        // The style index must fall inside the collected list before at() reads it.
        QVERIFY(styleOf("A3") < formats.size());
        // The test takes A3 and B3 as the cells of the row written above: the text with breaks
        // must wrap, and the one-line text must not.
        QVERIFY2(formats.at(styleOf("A3")).contains("wrapText=\"1\""), sheet.constData());
        QVERIFY(!formats.at(styleOf("B3")).contains("wrapText"));

        // Read back, the workbook gives the LF-only text of the sheet XML.
        ty3::fileio::XlsxReader reader(path, true);
        const QList<ReadRow> rows = readAll(reader);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].cells.value(0), S("first\nsecond\nthird\nfourth"));
    }

    // libxlsxwriter writes and the .xlsx reader reads back in the same process: their zip code
    // is one library and must not clash.
    void exportThenImportInOneProcess()
    {
        const QString path = tempFile(S("roundtrip.xlsx"));
        lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
        // The first sheet is hidden and "Data" is active, and the captions expected are those of
        // Data, so the reader must take the sheet that is shown rather than the first in order.
        workbook_add_worksheet(book, "Hidden first");
        worksheet_hide(workbook_get_worksheet_by_name(book, "Hidden first"));
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Data");
        worksheet_activate(sheet);
        lxw_format* time = workbook_add_format(book);
        // The duration format ends in literal text; the expected cell is "36:00:00", without the
        // word.
        format_set_num_format(time, "[h]:mm \"hours\"");
        worksheet_write_string(sheet, 0, 0, "Code", nullptr);
        worksheet_write_string(sheet, 0, 1, "Value", nullptr);
        // Written as a string, so the leading zeros must stay: "00123".
        worksheet_write_string(sheet, 1, 0, "00123", nullptr);
        // A number past 32-bit range, expected as "12345678901" with no exponent or ".0".
        worksheet_write_number(sheet, 1, 1, 12345678901.0, nullptr);
        worksheet_write_string(sheet, 2, 0, "small", nullptr);
        worksheet_write_number(sheet, 2, 1, 0.1, nullptr);
        worksheet_write_string(sheet, 3, 0, "negative", nullptr);
        // A very small negative number, expected in fixed notation as "-0.00000025".
        worksheet_write_number(sheet, 3, 1, -2.5e-7, nullptr);
        worksheet_write_string(sheet, 4, 0, "yes", nullptr);
        // A boolean cell is read as "True".
        worksheet_write_boolean(sheet, 4, 1, 1, nullptr);
        worksheet_write_string(sheet, 5, 0, "formula", nullptr);
        // A formula with its cached result 3; the reader gives the result, not "=1+2".
        worksheet_write_formula_num(sheet, 5, 1, "=1+2", nullptr, 3);
        worksheet_write_string(sheet, 6, 0, "elapsed", nullptr);
        // Hours in brackets count on past a day: a duration, given as the sheet shows it.
        worksheet_write_number(sheet, 6, 1, 1.5, time);
        // The only cell of sheet row 8 lies in column C, right of the last caption. It counts as
        // one ignored cell, and its row, holding nothing else, as one ignored row. Row 7 is never
        // written, so no row for it is returned either.
        worksheet_write_string(sheet, 8, 2, "far", nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        ty3::fileio::XlsxReader reader(path, true);
        QCOMPARE(reader.columnNames(), (QStringList{S("Code"), S("Value")}));
        const QList<ReadRow> rows = readAll(reader);
        QStringList got;
        for (const ReadRow& r : rows)
            got << S("%1:%2").arg(r.line).arg(r.cells.join(QLatin1Char('|')));
        QCOMPARE(got, (QStringList{S("2:00123|12345678901"), S("3:small|0.1"),
                                   S("4:negative|-0.00000025"), S("5:yes|True"), S("6:formula|3"),
                                   S("7:elapsed|36:00:00")}));
        // The value right of the last caption is no column's: left out, and counted.
        QCOMPARE(reader.ignoredCells(), 1);
        QCOMPARE(reader.ignoredRows(), 1);
    }

    // Malformed files of every format: refused with a message naming the cause, or read with
    // the bad rows marked; none crashes or hangs. Rows found by fuzzing are kept here too.
    void malformed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FileKind>("kind");
        // Each data row states whether opening must fail, and if not, whether one row must carry
        // an error and how many rows must be read without one.
        QTest::addColumn<QString>("openError"); // a part of the message, or empty: it opens
        QTest::addColumn<QString>("rowError");  // a part of a row's error, or empty: none
        QTest::addColumn<int>("goodRows");
        // With the defaults, a file must be refused on opening; giving an empty openError instead
        // expects it to open.
        const auto row = [](const char* name, FileKind kind, const char* openError,
                            const char* rowError = "", int goodRows = 0) {
            // Lotus files are written by the test; the others are kept in the tree.
            const bool written = kind == FileKind::Lotus || kind == FileKind::Quattro;
            // Lotus and Quattro files come from the temporary folder that initTestCase filled; the
            // other kinds come from the source tree.
            QTest::newRow(name) << (written ? tempFile(S(name)) : fixture(S(name))) << kind
                                << S(openError) << S(rowError) << goodRows;
        };
        row("empty.html", FileKind::Html, "empty.html is empty.");
        row("no_table.html", FileKind::Html, "holds no table with rows");
        row("binary.html", FileKind::Html, "holds no table with rows");
        // A cut-off page still opens, and its two complete rows are read without errors.
        row("truncated.html", FileKind::Html, "", "", 2); // what there is is read
        row("huge_colspan.html", FileKind::Html, "", "", 1);
        row("empty.xml", FileKind::Xml, "empty.xml is empty.");
        row("not_xml.xml", FileKind::Xml, "not_xml.xml is not well-formed XML (line 1)");
        row("truncated.xml", FileKind::Xml, "truncated.xml is not well-formed XML (line 4)");
        row("mismatched.xml", FileKind::Xml, "mismatched.xml is not well-formed XML (line 3)");
        row("no_records.xml", FileKind::Xml, "no_records.xml holds no records to import.");
        row("entities.xml", FileKind::Xml, "entities.xml is not well-formed XML");
        row("empty.xlsx", FileKind::Xlsx, "empty.xlsx is empty.");
        row("not_zip.xlsx", FileKind::Xlsx,
            "not_zip.xlsx cannot be read as an Excel workbook "
            "(.xlsx): it is not a zip file.");
        row("protected.xlsx", FileKind::Xlsx, "protected with a password");
        row("no_workbook.xlsx", FileKind::Xlsx, "it has no workbook part");
        // One run of blanks: refused when it passes what one cell may hold.
        row("bomb.xlsx", FileKind::Xlsx, "a text or tag in its worksheet is longer than 65 MiB");
        // One good row and exactly one row whose error mentions the missing shared text.
        row("bad_shared_index.xlsx", FileKind::Xlsx, "", "shared text that the file does not have",
            1);
        // The sheet opens, but its only data row fails with a message containing "cut off".
        row("cut_sheet.xlsx", FileKind::Xlsx, "", "cut off", 0);
        row("past_last_column.xlsx", FileKind::Xlsx, "", "past the last column", 0);
        row("missing.xlsx", FileKind::Xlsx, "missing.xlsx cannot be opened");
        row("empty.xls", FileKind::Xls, "empty.xls is empty.");
        row("not_xls.xls", FileKind::Xls,
            "not_xls.xls could not be read: it is not an Excel 97-2003 workbook (.xls).");
        row("no_workbook.xls", FileKind::Xls, "it is not an Excel 97-2003 workbook (.xls).");
        row("truncated.xls", FileKind::Xls, "truncated.xls could not be read: it is damaged");
        row("protected.xls", FileKind::Xls,
            "protected.xls could not be read: it is protected with a password");
        // Damaged so that FreeXL oversteps a buffer: in its own process it can do no harm.
        row("crashes_reader.xls", FileKind::Xls, "crashes_reader.xls could not be read: ");
        row("missing.xls", FileKind::Xls, "missing.xls cannot be opened");
        row("empty.wk1", FileKind::Lotus, "empty.wk1 is empty.");
        row("not_lotus.wk1", FileKind::Lotus,
            "not_lotus.wk1 could not be read: it is not a Lotus 1-2-3 or Quattro Pro file.");
        // Half the Lotus file plus three bytes still opens, with one good row and no row errors.
        row("truncated.wk1", FileKind::Lotus, "", "", 1);
        // libwps looks the records over before it reads: these it does not take for Lotus.
        row("overrun.wk1", FileKind::Lotus, "overrun.wk1 could not be read: it is not a Lotus");
        row("no_cells.wk1", FileKind::Lotus, "no_cells.wk1 could not be read: it is not a Lotus");
        row("not_quattro.wq1", FileKind::Quattro,
            "not_quattro.wq1 could not be read: it is not a Lotus 1-2-3 or Quattro Pro file.");
    }

    // A refusal on opening must be a FileError whose message contains the expected part. After a
    // successful open, reading must not throw at all: damage has to show as row errors, counted
    // against the data row.
    void malformed()
    {
        QFETCH(QString, file);
        QFETCH(FileKind, kind);
        QFETCH(QString, openError);
        QFETCH(QString, rowError);
        QFETCH(int, goodRows);
        std::unique_ptr<TableReader> reader;
        try {
            reader = ty3::fileio::openTableReader(file, kind, ty3::fileio::TextOptions());
        } catch (const ty3::FileError& e) {
            // A refusal when none was expected fails with the actual message, so the cause shows
            // in the log.
            QVERIFY2(!openError.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(openError), qPrintable(e.message()));
            return;
        }
        // Opening succeeded although a refusal was expected.
        QVERIFY2(openError.isEmpty(), "the file was expected to be refused");
        QStringList errors;
        int good = 0;
        QList<ReadRow> rows;
        try {
            rows = readAll(*reader);
        } catch (const ty3::FileError& e) {
            // Reading must mark damaged rows, not throw; a FileError here fails the row with its
            // message.
            QFAIL(qPrintable(e.message()));
        }
        for (const ReadRow& r : rows) {
            if (r.error.isEmpty())
                ++good;
            else
                errors << r.error;
        }
        QCOMPARE(good, goodRows);
        if (rowError.isEmpty())
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(S("; "))));
        else
            QVERIFY2(errors.size() == 1 && errors[0].contains(rowError),
                     qPrintable(errors.join(S("; "))));
    }

    // A cell past the limit fails its row; the rows around it are read.
    void hugeCell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("html") << S("huge.html") << FileKind::Html;
        QTest::newRow("xml records") << S("huge.xml") << FileKind::Xml;
        QTest::newRow("spreadsheet xml") << S("huge_sheet.xml") << FileKind::Xml;
        QTest::newRow("xlsx") << S("huge.xlsx") << FileKind::Xlsx;
    }

    void hugeCell()
    {
        QFETCH(QString, name);
        QFETCH(FileKind, kind);
        // Letters at random: a run of one letter would pack so well that the .xlsx reader
        // refuses the file as a zip bomb before it reaches the cell.
        QByteArray huge(ty3::fileio::SheetReader::kMaxCellChars + 1, Qt::Uninitialized);
        // A fixed seed gives the same letters on every run.
        QRandomGenerator random(20);
        for (char& c : huge)
            c = char('a' + random.bounded(26));
        const QString path = tempFile(name);
        QByteArray data;
        if (kind == FileKind::Html) {
            data = "<table><tr><td>Name</td></tr><tr><td>" + huge + "</td></tr><tr><td>after" +
                   "</td></tr></table>";
        } else if (name == S("huge.xml")) {
            data = "<r><m><Name>" + huge + "</Name></m><m><Name>after</Name></m></r>";
        } else if (kind == FileKind::Xml) {
            data = "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet>"
                   "<Table><Row><Cell><Data>Name</Data></Cell></Row><Row><Cell><Data>" +
                   huge +
                   "</Data></Cell></Row><Row><Cell><Data>after</Data></Cell></Row>"
                   "</Table></Worksheet></Workbook>";
        }
        if (kind == FileKind::Xlsx) {
            // A minimal workbook, a workbook part and one sheet, with each cell an inline string,
            // so no shared-strings part is needed.
            QVERIFY(writeZip(path,
                             {{"xl/workbook.xml", "<workbook><sheets><sheet r:id=\"rId1\" xmlns:r"
                                                  "=\"urn:r\"/></sheets></workbook>"},
                              {"xl/worksheets/sheet1.xml",
                               "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>Name</t></is>"
                               "</c></row><row><c t=\"inlineStr\"><is><t>" +
                                   huge +
                                   "</t></is></c></row><row><c t=\"inlineStr\"><is><t>after</t>"
                                   "</is></c></row></sheetData></worksheet>"}}));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(data), data.size());
        }
        // Each format must give the caption, then the oversized row as an error with no cells,
        // then the row after it read normally.
        const std::unique_ptr<TableReader> reader =
            ty3::fileio::openTableReader(path, kind, ty3::fileio::TextOptions());
        QCOMPARE(reader->columnNames(), QStringList{S("Name")});
        const QList<ReadRow> rows = readAll(*reader);
        // Two data rows: the caption row gives the column names and is not one of them.
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows[0].error.contains(S("longer than")), qPrintable(rows[0].error));
        QVERIFY(rows[0].cells.isEmpty());
        QCOMPARE(rows[1].cells, QStringList{S("after")});
    }

    // Long cells of the binary formats come through whole (neither can hold a cell past the
    // readers' limit; the stream's own limit is tested with the helper), the longest text of
    // an .xls too, which runs on over three records.
    void longestCell_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<int>("length");
        QTest::newRow("xls") << fixture(S("long_cell.xls")) << FileKind::Xls << 16384;
        QTest::newRow("xls longest") << fixture(S("longest_cell.xls")) << FileKind::Xls << 32767;
        QTest::newRow("lotus") << tempFile(S("long_cell.wk1")) << FileKind::Lotus << 65000;
    }

    // Builds text of the given length from a repeating a..z pattern; position 27 is 'b'. The .xls
    // fixtures must hold the same pattern, since their cells are compared with this text.
    void longestCell()
    {
        QFETCH(QString, file);
        QFETCH(FileKind, kind);
        QFETCH(int, length);
        QByteArray text(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            text[i] = char('a' + i % 26);
        // Only the Lotus file is written here: one column holding the caption, the long label,
        // then "after".
        if (kind == FileKind::Lotus) {
            ty3test::Wk1Writer w;
            w.label(0, 0, "Name");
            w.label(0, 1, text);
            w.label(0, 2, "after");
            QVERIFY(writeFile(file, w.finish()));
        }
        const std::unique_ptr<TableReader> reader =
            ty3::fileio::openTableReader(file, kind, ty3::fileio::TextOptions());
        QCOMPARE(reader->columnNames(), QStringList{S("Name")});
        const QList<ReadRow> rows = readAll(*reader);
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows[0].error.isEmpty(), qPrintable(rows[0].error));
        // The text is all ASCII, so fromLatin1 gives the exact characters expected.
        QCOMPARE(rows[0].cells, QStringList{QString::fromLatin1(text)});
        QCOMPARE(rows[1].cells, QStringList{S("after")});
    }

    // An external entity is never read; the text around it is.
    void externalEntityNotRead()
    {
        // Reads the host name from /etc/hostname when the file is there, to look for it in what
        // the reader returns.
        QFile local(S("/etc/hostname"));
        const QString secret =
            local.open(QIODevice::ReadOnly) ? QString::fromUtf8(local.readAll()).trimmed() : S("");
        const std::unique_ptr<TableReader> reader = ty3::fileio::openTableReader(
            fixture(S("external_entity.xml")), FileKind::Xml, ty3::fileio::TextOptions());
        QCOMPARE(reader->columnNames(), (QStringList{S("Name"), S("Notes")}));
        const QList<ReadRow> rows = readAll(*reader);
        QCOMPARE(rows.size(), 2);
        // The text on both sides of the entity must survive, so the reader keeps the rest of the
        // cell rather than failing the row.
        QVERIFY(rows[0].cells[1].startsWith(S("before")));
        QVERIFY(rows[0].cells[1].endsWith(S("after")));
        // When no host name could be read, the check is skipped, since every string contains the
        // empty one.
        if (!secret.isEmpty())
            QVERIFY(!rows[0].cells[1].contains(secret));
        // The second record is read as if nothing came before it.
        QCOMPARE(rows[1].cells, (QStringList{S("PC-2"), S("plain")}));
    }

    // The fuzzing corpus, replayed: every input is refused with a message or read to its end.
    void fuzzCorpus_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<FileKind>("kind");
        // The .xls and Lotus inputs go through the helper process, as the import reads them.
        const QList<QPair<const char*, FileKind>> readers = {
            {"text", FileKind::DelimitedText}, {"html", FileKind::Html}, {"xml", FileKind::Xml},
            {"xlsx", FileKind::Xlsx},          {"xls", FileKind::Xls},   {"wps", FileKind::Lotus}};
        // Each corpus folder is paired with the reader its inputs are meant for. QDir::Files
        // without the Subdirectories flag takes only the files directly inside, and each becomes a
        // data row tagged folder/name.
        for (const auto& [folder, kind] : readers) {
            QDirIterator it(QStringLiteral(TY3_SOURCE_DIR "/fuzz/corpus/") + S(folder),
                            QDir::Files);
            while (it.hasNext()) {
                const QString file = it.next();
                QTest::addRow("%s/%s", folder, qPrintable(it.fileName())) << file << kind;
            }
        }
    }

    // An input must either open with at least one column and read to its end, or be refused with a
    // non-empty FileError message.
    void fuzzCorpus()
    {
        QFETCH(QString, file);
        QFETCH(FileKind, kind);
        try {
            const std::unique_ptr<TableReader> reader =
                ty3::fileio::openTableReader(file, kind, ty3::fileio::TextOptions());
            QVERIFY(!reader->columnNames().isEmpty());
            // A faulty row carries no cells, except the text of a row with bytes that are not
            // valid in the character set, kept for the preview to show.
            for (const ReadRow& r : readAll(*reader))
                QVERIFY(r.error.isEmpty() || r.cells.isEmpty() || r.error.contains(S("not valid")));
        } catch (const ty3::FileError& e) {
            QVERIFY(!e.message().isEmpty());
        }
    }
};

// TestReaders is declared in this .cpp with Q_OBJECT, so the moc output included after this line
// is needed to build it.
TY3_TEST_MAIN(TestReaders)
#include "tst_readers.moc"
