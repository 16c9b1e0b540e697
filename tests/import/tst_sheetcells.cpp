// What spreadsheets keep besides constants: the kept results of formula cells, the Excel
// generations before 97, cells that cannot be read, the header row the user chooses and values
// right of the last caption. The .xls fixtures are made by make_biff_fixtures.py; every cell is
// compared with what it wrote, and with python3-xlrd's reading of the same file.
#include "api/Connection.h"
#include "brimfeed/ImportCheck.h"
#include "brimfeed/ImportProfile.h"
#include "brimfeed/ImportRun.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/fileio/FramedSheetReader.h"
#include "platform/fileio/SheetReader.h"
#include "platform/fileio/SourceFile.h"
#include "platform/fileio/XlsxReader.h"
#include "platform/fileio/XmlReader.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/Wk1Writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTest>
#include <QtEndian>

#include <zip.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using ty3::fileio::FileKind;
using ty3::fileio::ReadRow;
using ty3::fileio::TableReader;

Q_DECLARE_METATYPE(FileKind)

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

/// Why a formula whose value is no number, and whose text the file does not keep, cannot be read.
const char* const kNoFormulaResult =
    "a formula whose result is no number and whose text the file does not keep";

QString fixture(const QString& name)
{
    return QStringLiteral(TY3_SOURCE_DIR "/tests/import/data/readers/") + name;
}

/// Every row of the file, the header first, each as its cells joined with '|'; unreadable
/// cells as "?<reason>".
QStringList readRows(const QString& file, FileKind kind, qint64 headerLine = 0)
{
    ty3::fileio::SheetOptions sheet;
    sheet.headerLine = headerLine;
    const std::unique_ptr<TableReader> reader =
        ty3::fileio::openTableReader(file, kind, ty3::fileio::TextOptions(), sheet);
    QStringList out{reader->columnNames().join(QLatin1Char('|'))};
    ReadRow row;
    while (reader->next(row)) {
        QStringList cells = row.cells;
        for (const ReadRow::Unreadable& u : std::as_const(row.unreadable))
            cells[u.column] = QLatin1Char('?') + u.reason;
        out << (row.error.isEmpty() ? cells.join(QLatin1Char('|')) : S("!") + row.error);
    }
    return out;
}

/// The first sheet as python3-xlrd reads it, in the texts the import gives: numbers as the
/// shortest text, dates as "yyyy-MM-dd[ HH:mm:ss]", True/False, errors as Excel shows them.
const char* const kXlrd = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = []
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        t, v = cell.ctype, cell.value
        if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            text = ""
        elif t == xlrd.XL_CELL_TEXT:
            text = v
        elif t == xlrd.XL_CELL_NUMBER:
            text = str(int(v)) if v == int(v) else repr(v)
        elif t == xlrd.XL_CELL_DATE:
            when = xlrd.xldate.xldate_as_datetime(v, book.datemode)
            text = when.strftime("%Y-%m-%d %H:%M:%S" if when.time().isoformat() != "00:00:00"
                                 else "%Y-%m-%d")
        elif t == xlrd.XL_CELL_BOOLEAN:
            text = "True" if v else "False"
        else:
            text = xlrd.error_text_from_code[v]
        row.append(text)
    while row and row[-1] == "":
        row.pop()
    if row:
        rows.append("|".join(row))
print(json.dumps(rows))
)";

QStringList xlrdRows(const QString& file, QString* error)
{
    QProcess python;
    python.start(S("/usr/bin/python3"), {S("-c"), QString::fromUtf8(kXlrd), file});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    QStringList rows;
    for (const QJsonValue& v : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        rows << v.toString();
    return rows;
}

/// The rows as xlrd has them: no empty cells at the end of a row, no empty rows.
QStringList trimmed(const QStringList& rows)
{
    QStringList out;
    for (QString r : rows) {
        while (r.endsWith(QLatin1Char('|')))
            r.chop(1);
        if (!r.isEmpty())
            out << r;
    }
    return out;
}

/// A zip file of the given parts, written with minizip: each its head, then its body written
/// `repeat` times (unpacked, far larger than the file), then its tail.
struct Part {
    const char* name;
    QByteArray head;
    QByteArray body = {};
    int repeat = 0;
    QByteArray tail = {};
};

bool writeZip(const QString& path, const QList<Part>& parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    const auto put = [zip](const QByteArray& bytes) {
        return zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
    };
    for (const Part& p : parts) {
        if (zipOpenNewFileInZip64(zip, p.name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_BEST_COMPRESSION, 1) != ZIP_OK ||
            !put(p.head))
            return false;
        for (int i = 0; i < p.repeat; ++i) {
            if (!put(p.body))
                return false;
        }
        if (!put(p.tail) || zipCloseFileInZip(zip) != ZIP_OK)
            return false;
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

const QByteArray kWorkbook = "<workbook><sheets><sheet r:id=\"rId1\" xmlns:r=\"urn:r\"/></sheets>"
                             "</workbook>";

/// Started by the test as a child of its own (TY3_XLSX_CHILD names the file): reads the
/// workbook under the memory limit the test set, writes what became of it and ends, before
/// anything of the test runs.
const bool kXlsxChild = [] {
    const QByteArray file = qgetenv("TY3_XLSX_CHILD");
    if (file.isEmpty())
        return false;
    QString outcome;
    try {
        ty3::fileio::XlsxReader reader(QFile::decodeName(file), true);
        ReadRow row;
        int rows = 0;
        while (reader.next(row))
            ++rows;
        outcome = QStringLiteral("%1 rows").arg(rows);
    } catch (const ty3::FileError& e) {
        outcome = e.message();
    } catch (const std::bad_alloc&) {
        outcome = QStringLiteral("out of memory");
    }
    std::fputs(outcome.toUtf8().constData(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}();

QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}

QByteArray le64(double v)
{
    QByteArray bits(8, Qt::Uninitialized);
    qToLittleEndian(v, bits.data());
    return bits;
}

/// A Lotus 1-2-3 Release 3 worksheet (.wk3): its records as the test gives them.
class Wk3Writer {
public:
    Wk3Writer() { record(0x0000, le16(0x1000) + QByteArray(24, '\0')); }
    void record(quint16 type, const QByteArray& data)
    {
        m_bytes += le16(type) + le16(quint16(data.size())) + data;
    }
    /// A label of LMBCS bytes in the first sheet.
    void label(quint16 row, quint8 column, const QByteArray& lmbcs)
    {
        record(0x0016, le16(row) + '\0' + char(column) + '\'' + lmbcs + '\0');
    }
    QByteArray finish() const { return m_bytes + le16(0x0001) + le16(0); }

private:
    QByteArray m_bytes;
};

bool writeBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QStringList importedMachines()
{
    QStringList out;
    for (const QSqlRecord& r : ty3::sql::rows(
             ty3::mainConnection(), S("SELECT Description, Make FROM Machines ORDER BY ID")))
        out << r.value(0).toString() + S(" | ") + r.value(1).toString();
    return out;
}

} // namespace

class TestSheetCells : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ty3::fileio::setSheetHelperProgram(S(TY3_BIN_DIR "/ty3sheetread")); }

    // Every cell of each fixture, as written, and as xlrd reads the same file.
    void xlsCells_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        const QString head = S("Name|Count|Label|When");
        const QStringList old = {head, S("Café|42|old text|2021-03-14"), S("Tee|2.5||")};
        QTest::newRow("Excel 97-2003 formulas")
            << S("formulas.xls")
            << QStringList{S("Name|Ten|Twenty|Sum|Text|Flag|Error|Zero|When|Empty"),
                           S("PC-1|10|20|30|abc|True|#DIV/0!|0|2021-03-14|"),
                           S("PC-2|0.07|-3|False|x\ny|True|#N/A||2000-01-01 12:00:00|"
                             "Ünïcode € across two records"),
                           S("PC-3|||||||-0.5||")};
        QTest::newRow("Excel 5.0/95")
            << S("biff5.xls")
            << QStringList{S("Größe|Menge|Formel|Datum"),
                           S("Äpfel & Birnen|12.25|Straße|2021-03-14"), S("Kiwi|0|False|")};
        // Written by another program (python3-xlwt, see make_xls_fixtures.py).
        QTest::newRow("Excel 97-2003 by xlwt")
            << S("machines.xls")
            << QStringList{S("Description|Location|Vendor|Make|DateAcquired|PurchasePrice|Notes"),
                           S("PC-101|Head Office|Acme Supplies|Dell|2021-03-14|1234.5|first "
                             "line\nsecond line"),
                           S("PC-102|Store Room||HP|2020-12-01 09:30:00|99.99|Ünïcode € & "
                             "<notes>"),
                           S("PC-103||Acme Supplies|Lenovo||0|")};
        QTest::newRow("Excel 4.0") << S("biff4.xls") << old;
        QTest::newRow("Excel 3.0") << S("biff3.xls") << old;
        QTest::newRow("Excel 2.x") << S("biff2.xls") << old;
    }

    void xlsCells()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        QCOMPARE(readRows(fixture(file), FileKind::Xls), rows);
        QString error;
        const QStringList judged = xlrdRows(fixture(file), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(trimmed(rows), judged);
    }

    // A formula whose text result the file does not keep is no empty cell: the row says so,
    // and a row that imports that column is refused with the reason, while a row that does not
    // import it goes in whole.
    void unreadableCell_data()
    {
        QTest::addColumn<QString>("engine");
        for (const char* engine : {"sqlite", "postgres"})
            QTest::newRow(engine) << S(engine);
    }

    void unreadableCell()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QString file = fixture(S("formula_text_missing.xls"));
        const QStringList rows = readRows(file, FileKind::Xls);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[3],
                 S("PC-3||||?a formula whose text result the file does not keep|||-0.5||"));

        for (const bool mapped : {true, false}) {
            ty3test::freshDatabase(ty3test::engineFromName(engine));
            const std::unique_ptr<TableReader> reader =
                ty3::fileio::openTableReader(file, FileKind::Xls, ty3::fileio::TextOptions());
            TImportProfile profile;
            profile.table = S("Machines");
            profile.columnMap.insert(S("Description"), S("Name"));
            if (mapped)
                profile.columnMap.insert(S("Make"), S("Text"));
            TImportRun run(S("Machines"), profile);
            const TImportResult result = run.run(*reader);
            const QString report = TY3_ImportReport(result);
            if (mapped) {
                QCOMPARE(result.imported, 2);
                QCOMPARE(result.failures.size(), 1);
                QCOMPARE(result.failures[0].line, 4);
                QCOMPARE(result.failures[0].reason,
                         S("\u201CMake\u201D cannot be read from the file: a formula whose text "
                           "result the file does not keep."));
                QVERIFY2(!report.contains(S("Successfully")), qPrintable(report));
                QCOMPARE(importedMachines(), (QStringList{S("PC-1 | abc"), S("PC-2 | x\ny")}));
            } else {
                QCOMPARE(result.imported, 3);
                QVERIFY(result.failures.isEmpty());
                QCOMPARE(importedMachines(),
                         (QStringList{S("PC-1 | "), S("PC-2 | "), S("PC-3 | ")}));
            }
        }
    }

    // The header is the row the user chooses; a title above it is no row of data. A value
    // right of the last caption is left out with a note when no column needs it, and the
    // report then never says "Successfully".
    void headerRowAndValuesPastTheCaptions_data()
    {
        QTest::addColumn<QString>("engine");
        for (const char* engine : {"sqlite", "postgres"})
            QTest::newRow(engine) << S(engine);
    }

    void headerRowAndValuesPastTheCaptions()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QString file = fixture(S("formula_note.xls"));
        // The first row with anything in it is the header unless the user chooses another.
        QCOMPARE(readRows(file, FileKind::Xls).first(), S("Inventory of March"));
        QCOMPARE(readRows(file, FileKind::Xls, 3),
                 (QStringList{S("Name|Make"), S("PC-1|Dell"), S("PC-2|HP")}));
        // The rows to choose from, as the file has them.
        const QList<ReadRow> leading = ty3::fileio::leadingRows(
            file, FileKind::Xls, ty3::fileio::TextOptions(), ty3::fileio::SheetOptions(), 3);
        QCOMPARE(leading.size(), 3);
        QCOMPARE(leading[0].line, 1);
        QCOMPARE(leading[1].line, 3);
        QCOMPARE(leading[1].cells, (QStringList{S("Name"), S("Make")}));
        QCOMPARE(leading[2].cells, (QStringList{S("PC-1"), S("Dell"), QString(), S("stray")}));

        ty3test::freshDatabase(ty3test::engineFromName(engine));
        ty3::fileio::SheetOptions sheet;
        sheet.headerLine = 3;
        const std::unique_ptr<TableReader> reader =
            ty3::fileio::openTableReader(file, FileKind::Xls, ty3::fileio::TextOptions(), sheet);
        TImportProfile profile;
        profile.table = S("Machines");
        profile.columnMap.insert(S("Description"), S("Name"));
        profile.columnMap.insert(S("Make"), S("Make"));
        TImportRun run(S("Machines"), profile);
        const TImportResult result = run.run(*reader);
        QCOMPARE(result.imported, 2);
        QVERIFY(result.failures.isEmpty());
        QCOMPARE(result.ignoredCells, 1);
        QCOMPARE(result.ignoredRows, 1);
        QCOMPARE(TY3_ImportReport(result),
                 S("2 rows were imported.\n\n1 value to the right of the file's last column (in 1 "
                   "row) was not imported: no column of the file has a name for it."));
        QCOMPARE(importedMachines(), (QStringList{S("PC-1 | Dell"), S("PC-2 | HP")}));
    }

    // The XML record: the repeated element with the most fields of a value each, so that nested
    // parts that repeat more often (disks) do not take the machine's place; in a file of one
    // record, the element with the most such fields rather than the element around it all. Its
    // fields are attributes and elements of text alone: an element that holds others (the
    // disks) is none. The user may choose another; the choices come with their fields.
    void xmlRecord_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("firstChoice");
        QTest::newRow("one device")
            << S("agent_one_device.xml") << QString()
            << QStringList{S("NAME|OSNAME|PROCESSORT|MEMORY|UUID"),
                           S("PC-7|Debian GNU/Linux 12|Intel Core i5|16384|4c4c4544-0038")}
            << S("/REQUEST/CONTENT/HARDWARE: NAME, OSNAME, PROCESSORT, MEMORY, UUID (1)");
        QTest::newRow("one device, the user's choice")
            << S("agent_one_device.xml") << S("/REQUEST/CONTENT/BIOS")
            << QStringList{S("SMANUFACTURER|SSN"), S("Dell Inc.|7XK2Q3")}
            << S("/REQUEST/CONTENT/HARDWARE: NAME, OSNAME, PROCESSORT, MEMORY, UUID (1)");
        QTest::newRow("nested parts")
            << S("machines_nested.xml") << QString()
            << QStringList{S("id|Description|Make"), S("1|PC-1|Dell"), S("2|PC-2|HP")}
            << S("/inventory/machine: id, Description, Make (2)");
        QTest::newRow("an element of elements, empty in another record")
            << S("discovery_nested.xml") << QString()
            << QStringList{S("NAME|MAC"), S("srv-1|00:11:22:33:44:55"),
                           S("printer-2|00:11:22:33:44:66")}
            << S("/discovery/device: NAME, MAC (2)");
        QTest::newRow("bare names") << S("names_bare.xml") << QString()
                                    << QStringList{S("name"), S("alpha"), S("beta"), S("gamma")}
                                    << S("/list/name: name (3)");
    }

    void xmlRecord()
    {
        QFETCH(QString, file);
        QFETCH(QString, chosen);
        QFETCH(QStringList, rows);
        QFETCH(QString, firstChoice);
        ty3::fileio::XmlReader reader(fixture(file), true, 0, chosen);
        QStringList got{reader.columnNames().join(QLatin1Char('|'))};
        ReadRow row;
        while (reader.next(row))
            got << (row.error.isEmpty() ? row.cells.join(QLatin1Char('|')) : S("!") + row.error);
        QCOMPARE(got, rows);
        const QList<ty3::fileio::XmlReader::RecordChoice> choices = reader.recordChoices();
        QVERIFY(!choices.isEmpty());
        QCOMPARE(S("%1: %2 (%3)")
                     .arg(choices[0].path, choices[0].fields.join(S(", ")))
                     .arg(choices[0].count),
                 firstChoice);
        QCOMPARE(reader.recordPath(), chosen.isEmpty() ? choices[0].path : chosen);
    }

    // The escapes of the .xlsx format stand for the characters they name, in shared texts,
    // texts in the cell and the texts of formulas; "_x005F_" keeps an escape as written.
    void xlsxEscapes()
    {
        const QString path = ty3test::tempRoot() + S("/escapes.xlsx");
        QVERIFY(writeZip(
            path,
            {{"xl/workbook.xml", kWorkbook},
             {"xl/sharedStrings.xml",
              "<sst><si><t>Notes</t></si><si><t>line one_x000D__x000A_line two</t></si>"
              "<si><r><t>_x005F_x000D_ stays</t></r></si><si><t>caf_x00e9_ _x12_ _xZZZZ_</t></si>"
              "</sst>"},
             {"xl/worksheets/sheet1.xml",
              "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
              "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"
              "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c></row>"
              "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>3</v></c></row>"
              "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>tab_x0009_here</t></is></c></row>"
              "<row r=\"6\"><c r=\"A6\" t=\"str\"><f>\"a\"&amp;\"_x0041_\"</f><v>a_x0041_</v>"
              "</c></row></sheetData></worksheet>"}}));
        QCOMPARE(readRows(path, FileKind::Xlsx),
                 (QStringList{S("Notes"), S("line one\r\nline two"), S("_x000D_ stays"),
                              S("café _x12_ _xZZZZ_"), S("tab\there"), S("aA")}));
    }

    // A zip bomb: a worksheet of one text of 600 MB that packs into under a megabyte. Read in
    // a process of its own under a memory limit, the reader refuses it when the text passes
    // what a cell may hold, naming that limit, long before it would fill the memory.
    void xlsxBombUnderAMemoryLimit()
    {
        const QString path = ty3test::tempRoot() + S("/bomb.xlsx");
        const QByteArray run(1024 * 1024, 'a');
        // Written a megabyte at a time, as one stream: the text packs a thousand to one.
        QVERIFY(writeZip(path, {{"xl/workbook.xml", kWorkbook},
                                {"xl/worksheets/sheet1.xml",
                                 "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>Name</t>"
                                 "</is></c></row><row><c t=\"inlineStr\"><is><t>",
                                 run, 600, "</t></is></c></row></sheetData></worksheet>"}}));
        QVERIFY(QFileInfo(path).size() < 1024 * 1024);

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("TY3_XLSX_CHILD"), path);
        child.setProcessEnvironment(env);
        child.setChildProcessModifier([] {
            // Room for the program and a few cells' worth of work: far less than the text.
            rlimit r{};
            r.rlim_cur = r.rlim_max = rlim_t(1) << 30;
            ::setrlimit(RLIMIT_AS, &r);
        });
        child.start();
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
                 S("bomb.xlsx cannot be read as an Excel workbook (.xlsx): a text or tag in its "
                   "worksheet is longer than 65 MiB, more than a cell may hold."));
    }

    // Lotus formulas give their kept results: a text (kept in a record after the formula), a 0,
    // a number; labels of Release 3 files give their LMBCS escapes (a line break is the control
    // escape and its character plus 0x20) with the character after them.
    void lotusCells()
    {
        // The formula's own tokens are never read: a constant 1 and the end.
        const QByteArray tokens = QByteArray("\x05\x01\x00\x03", 4);
        const auto cell = [](quint16 column, quint16 row) {
            return QByteArray(1, '\xFF') + le16(column) + le16(row);
        };
        ty3test::Wk1Writer wk1;
        wk1.label(0, 0, "Name");
        wk1.label(1, 0, "Value");
        const QList<QPair<QByteArray, double>> formulas = {
            {"zero", 0.0}, {"number", 7.5}, {"text", std::nan("")}, {"error", std::nan("")}};
        quint16 row = 1;
        for (const auto& [name, value] : formulas) {
            wk1.label(0, row, name);
            wk1.record(0x0010, cell(1, row) + le64(value) + le16(quint16(tokens.size())) + tokens);
            if (name == "text")
                wk1.record(0x0033, cell(1, row) + QByteArray("abc \x82t\0", 7));
            ++row;
        }
        wk1.label(0, row, "constant");
        wk1.number(1, row, 0);
        const QString lotus = ty3test::tempRoot() + S("/formulas.wk1");
        QVERIFY(writeBytes(lotus, wk1.finish()));
        QCOMPARE(readRows(lotus, FileKind::Lotus),
                 (QStringList{S("Name|Value"), S("zero|0"), S("number|7.5"), S("text|abc ét"),
                              S("error|?") + S(kNoFormulaResult), S("constant|0")}));

        Wk3Writer wk3;
        wk3.label(0, 0, "Notes");
        wk3.label(1, 0, "two\x0F\x2D\x0F\x2Alines");
        wk3.label(2, 0, "euro \x14\x20\xAC, caf\x01\x82, tab\x0F\x29here");
        wk3.label(3, 0, "plain");
        const QString release3 = ty3test::tempRoot() + S("/labels.wk3");
        QVERIFY(writeBytes(release3, wk3.finish()));
        QCOMPARE(
            readRows(release3, FileKind::Lotus),
            (QStringList{S("Notes"), S("two\r\nlines"), S("euro €, café, tab\there"), S("plain")}));
    }

    // A formula's text result as each Lotus and Quattro file keeps it after the formula
    // (make_formula_text_fixtures.py): in a record of its own, LMBCS in Lotus release 3 and
    // later, length-prefixed in DOS Quattro, in a compound file's stream in .wb3 and .qpw. A
    // formula whose value is no number and whose text is not kept is a cell that cannot be
    // read, never an error value; an empty text is an empty text.
    void formulaTextResults_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        const QString windows = S("café €5\r\nline");
        QTest::newRow("Lotus release 3") << S("formula_text.wk3") << windows;
        QTest::newRow("Lotus release 4") << S("formula_text.wk4") << windows;
        QTest::newRow("Lotus 97") << S("formula_text.123") << windows;
        QTest::newRow("Quattro DOS") << S("formula_text.wq1") << S("café\r\nline");
        QTest::newRow("Quattro DOS 5") << S("formula_text.wq2") << S("café\r\nline");
        QTest::newRow("Quattro Windows 1") << S("formula_text.wb1") << windows;
        QTest::newRow("Quattro Windows 5") << S("formula_text.wb2") << windows;
        QTest::newRow("Quattro Windows 7") << S("formula_text.wb3") << windows;
        QTest::newRow("Quattro 9") << S("formula_text.qpw") << windows;
    }

    void formulaTextResults()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QCOMPARE(readRows(fixture(file), FileKind::Lotus),
                 (QStringList{S("Name|Value"), S("text|") + text, S("number|7.5"), S("label|plain"),
                              S("lost|?") + S(kNoFormulaResult), S("empty|")}));
    }

    // A formula whose result cannot be read fails each row that imports its column, in the run
    // and in the look through the whole file before it alike, and the run never reports
    // success; the other rows go in with their texts.
    void unreadableFormulaFailsItsRow_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("file");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* file : {"formula_text.wk3", "formula_text.wq1", "formula_text.qpw"})
                QTest::addRow("%s %s", engine, file) << S(engine) << S(file);
        }
    }

    void unreadableFormulaFailsItsRow()
    {
        QFETCH(QString, engine);
        QFETCH(QString, file);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        TImportProfile profile;
        profile.table = S("Machines");
        profile.columnMap.insert(S("Description"), S("Name"));
        profile.columnMap.insert(S("Make"), S("Value"));
        const QString reason =
            S("\u201CMake\u201D cannot be read from the file: ") + S(kNoFormulaResult) + S(".");

        std::unique_ptr<TableReader> reader =
            ty3::fileio::openTableReader(fixture(file), FileKind::Lotus, {});
        const TImportCheck check = TY3_CheckImport(S("Machines"), profile, *reader);
        QCOMPARE(check.rows, 5);
        QCOMPARE(check.failures.size(), 1);
        QCOMPARE(check.failures[0].line, 5);
        QCOMPARE(check.failures[0].reason, reason);

        reader = ty3::fileio::openTableReader(fixture(file), FileKind::Lotus, {});
        TImportRun run(S("Machines"), profile);
        const TImportResult result = run.run(*reader);
        QCOMPARE(result.imported, 4);
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures[0].line, check.failures[0].line);
        QCOMPARE(result.failures[0].reason, check.failures[0].reason);
        const QString report = TY3_ImportReport(result);
        QVERIFY2(!report.contains(S("Successfully")), qPrintable(report));
        QVERIFY2(report.contains(S("Line 5: ") + reason), qPrintable(report));
        const QString text = file.endsWith(S(".wq1")) ? S("café\r\nline") : S("café €5\r\nline");
        QCOMPARE(importedMachines(), (QStringList{S("text | ") + text, S("number | 7.5"),
                                                  S("label | plain"), S("empty | ")}));
    }

    // Rows of nothing, each small, that unpack to far more than any sheet: refused by how much
    // the part unpacks to for its packed size, which the refusal names.
    void xlsxUnpacksTooFar()
    {
        const QString path = ty3test::tempRoot() + S("/empty_rows.xlsx");
        QVERIFY(writeZip(
            path, {{"xl/workbook.xml", kWorkbook},
                   {"xl/worksheets/sheet1.xml",
                    "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>Name</t>"
                    "</is></c></row>",
                    QByteArray("<row/>").repeated(4096), 8192, "</sheetData></worksheet>"}}));
        try {
            readRows(path, FileKind::Xlsx);
            QFAIL("the sheet was read");
        } catch (const ty3::FileError& e) {
            QCOMPARE(e.message(),
                     S("empty_rows.xlsx cannot be read as an Excel workbook (.xlsx): a part "
                       "unpacks to far more than the file holds (more than 500 times its packed "
                       "size); the file is damaged."));
        }
    }

    // A row of cells each within the limit of a cell but past the limit of a row in all: the
    // row fails with the limit named, and the rows after it are read.
    void rowLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("html") << S("wide.html") << FileKind::Html;
        QTest::newRow("xml records") << S("wide.xml") << FileKind::Xml;
        QTest::newRow("xlsx") << S("wide.xlsx") << FileKind::Xlsx;
    }

    void rowLimit()
    {
        QFETCH(QString, name);
        QFETCH(FileKind, kind);
        // Letters at random: a run of one letter would pack so well that the .xlsx reader
        // refuses the file as a zip bomb before it reaches the row.
        const qsizetype each = ty3::fileio::SheetReader::kMaxRowChars / 3 + 1;
        QByteArray cell(each, Qt::Uninitialized);
        QRandomGenerator random(45);
        for (char& c : cell)
            c = char('a' + random.bounded(26));
        const QString path = ty3test::tempRoot() + QLatin1Char('/') + name;
        if (kind == FileKind::Html) {
            QVERIFY(writeBytes(path, "<table><tr><td>A</td><td>B</td><td>C</td></tr><tr><td>" +
                                         cell + "</td><td>" + cell + "</td><td>" + cell +
                                         "</td></tr><tr><td>after</td></tr></table>"));
        } else if (kind == FileKind::Xml) {
            QVERIFY(writeBytes(path, "<r><m><A>" + cell + "</A><B>" + cell + "</B><C>" + cell +
                                         "</C></m><m><A>after</A></m></r>"));
        } else {
            const QByteArray c = "<c t=\"inlineStr\"><is><t>" + cell + "</t></is></c>";
            QVERIFY(writeZip(path, {{"xl/workbook.xml", kWorkbook},
                                    {"xl/worksheets/sheet1.xml",
                                     "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>A</t>"
                                     "</is></c><c t=\"inlineStr\"><is><t>B</t></is></c><c t=\""
                                     "inlineStr\"><is><t>C</t></is></c></row><row>" +
                                         c + c + c +
                                         "</row><row><c t=\"inlineStr\"><is><t>after</t></is>"
                                         "</c></row></sheetData></worksheet>"}}));
        }
        const std::unique_ptr<TableReader> reader =
            ty3::fileio::openTableReader(path, kind, ty3::fileio::TextOptions());
        QCOMPARE(reader->columnNames(), (QStringList{S("A"), S("B"), S("C")}));
        ReadRow row;
        QVERIFY(reader->next(row));
        QCOMPARE(row.error, S("The row is longer than 33554432 characters in all"));
        QVERIFY(row.cells.isEmpty());
        QVERIFY(reader->next(row));
        QCOMPARE(row.cells, (QStringList{S("after"), QString(), QString()}));
    }

    void xmlRecordThatIsNotThere()
    {
        try {
            ty3::fileio::XmlReader reader(fixture(S("names_bare.xml")), true, 0, S("/list/item"));
            QFAIL("a record the file does not have was read");
        } catch (const ty3::FileError& e) {
            QCOMPARE(e.message(), S("names_bare.xml has no records /list/item."));
        }
    }
};

TY3_TEST_MAIN(TestSheetCells)
#include "tst_sheetcells.moc"
