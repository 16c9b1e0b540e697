// The export on both engines: every format written from the database and read back through the
// import readers (SYLK and DIF through small parsers here) with every value equal; the journal
// without its archived entries; only the listed tables; passwords never written; a stopped or
// failed export leaves no file; the wizard's own checks; the dialog's refusal of other names.

#include "api/Dialect.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/Schema.h"
#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/StatementWatch.h"
#include "platform/fileio/Encodings.h"
#include "platform/fileio/FramedSheetReader.h"
#include "platform/fileio/HtmlReader.h"
#include "platform/fileio/TableWriter.h"
#include "platform/fileio/TextReader.h"
#include "platform/fileio/XlsxReader.h"
#include "platform/fileio/XmlReader.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/DlgExport.h"
#include "tessaly/ExportRun.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <memory>

using fixtures::S;
using ty3::FieldType;
using ty3::fileio::ExportFormat;

namespace {

// Every file the tests write is placed under the test temp root, so the stopped-export test can
// list that one directory and find anything left behind.
QString tempFile(const QString& name)
{
    return QDir(ty3test::tempRoot()).filePath(name);
}

// A file that cannot be opened reads as an empty array. A missing file therefore fails a byte
// comparison instead of throwing.
QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Rows of a file: the captions first, then the data rows (blank rows passed over).
using Grid = QList<QStringList>;

// The captions come first so the grid has the same shape as the expected grids, with row 0 for
// names and the data from row 1. A row the reader flags with an error is still appended after the
// warning, so the comparison shows what it made of it.
Grid fromReader(ty3::fileio::TableReader& reader)
{
    Grid rows{reader.columnNames()};
    ty3::fileio::ReadRow row;
    while (reader.next(row)) {
        if (!row.error.isEmpty())
            qWarning("row %lld: %s", row.line, qPrintable(row.error));
        rows << row.cells;
    }
    return rows;
}

// --- SYLK: records of fields split by ';', a text in quotes with ';;' for ';' and ESC " :" for a
// line break; day numbers with a date format (F records) are dates.

QString serialText(double serial, bool withTime)
{
    // Rounding to whole seconds before splitting into days and time keeps floating error from
    // turning 09:30:15 into 09:30:14. For example, serial 1.5 gives 129600 seconds, which is day 1
    // (1899-12-31) and 43200 seconds, so 12:00:00.
    const qint64 seconds = qRound64(serial * 86400.0);
    const QDateTime t(QDate(1899, 12, 30).addDays(seconds / 86400),
                      QTime(0, 0).addSecs(int(seconds % 86400)));
    return t.toString(withTime ? S("yyyy-MM-dd HH:mm:ss") : S("yyyy-MM-dd"));
}

// SYLK and DIF are written in the Windows character set, as spreadsheet programs read them.
QString fromAnsi(const QByteArray& bytes)
{
    QByteArray utf8;
    // The bytes are decoded from Windows-1252 into UTF-8 and then into a QString, so letters such
    // as é compare equal to the fixture's text.
    ty3::fileio::TextDecoder(S("WINDOWS-1252")).decode(bytes.constData(), bytes.size(), utf8, true);
    return QString::fromUtf8(utf8);
}

Grid parseSylk(const QByteArray& bytes)
{
    const QString text = fromAnsi(bytes);
    // Cells are keyed by (row, column). The date formats are keyed the same way and hold an index
    // into pictures, which is filled in the order the P records appear.
    QMap<QPair<int, int>, QString> cells;
    QMap<QPair<int, int>, int> formats;
    QStringList pictures;
    int maxRow = 0;
    int maxColumn = 0;
    // Records end with CRLF, and empty records are skipped.
    for (const QString& line : text.split(S("\r\n"), Qt::SkipEmptyParts)) {
        // The value of a C record starts after the first ";K". Everything before it is split into
        // fields, and the first field names the record kind.
        const qsizetype k = line.indexOf(S(";K"));
        const QString head = k < 0 ? line : line.left(k);
        QStringList fields = head.split(u';');
        const QString kind = fields.takeFirst();
        // Row, column and picture are reset for each record, so a record that needs them must
        // carry its own Y and X.
        int row = 0;
        int column = 0;
        int picture = -1;
        // In a P record the picture text itself may start with P, so it is not read as an index
        // there.
        for (const QString& f : fields) {
            if (f.startsWith(u'Y'))
                row = f.mid(1).toInt();
            else if (f.startsWith(u'X'))
                column = f.mid(1).toInt();
            else if (f.startsWith(u'P') && kind != QLatin1String("P"))
                picture = f.mid(1).toInt();
        }
        if (kind == QLatin1String("P")) {
            // mid(3) drops the leading "P;P" and keeps the picture text.
            pictures << line.mid(3);
        } else if (kind == QLatin1String("F") && picture >= 0) {
            // A date format is remembered per cell. It only takes effect if its F record comes
            // before that cell's C record, because the lookup happens as the C record is read.
            formats[{row, column}] = picture;
        } else if (kind == QLatin1String("C") && k >= 0) {
            QString value = line.mid(k + 2);
            // The outer quotes are stripped first, then ";;" is turned back into ";" and the
            // escape sequence into a line break.
            if (value.startsWith(u'"')) {
                value = value.mid(1, value.size() - 2);
                value.replace(S(";;"), S(";")).replace(S("\x1B :"), S("\n"));
            } else if (formats.contains({row, column})) {
                const QString picture = pictures.value(formats.value({row, column}));
                value = serialText(value.toDouble(), picture.contains(u'h'));
            }
            cells[{row, column}] = value;
            maxRow = std::max(maxRow, row);
            maxColumn = std::max(maxColumn, column);
        }
    }
    // The grid is dense, covering rows 1..maxRow and columns 1..maxColumn, with absent cells
    // empty. A row is dropped only when no C record named it at all.
    Grid rows;
    for (int r = 1; r <= maxRow; ++r) {
        QStringList row;
        bool any = false;
        for (int c = 1; c <= maxColumn; ++c) {
            row << cells.value({r, c});
            any = any || cells.contains({r, c});
        }
        if (any)
            rows << row;
    }
    return rows;
}

// --- DIF: a header up to DATA, then per value a "type,number" line and a text line; texts in
// quotes with quotes doubled, line breaks written as spaces.

Grid parseDif(const QByteArray& bytes)
{
    const QString t = fromAnsi(bytes);
    qsizetype pos = 0;
    // Returns the text up to the next CRLF and moves past it. On the last line it returns the rest
    // and leaves pos at the end.
    const auto line = [&]() {
        const qsizetype end = t.indexOf(S("\r\n"), pos);
        const QString l = t.mid(pos, end < 0 ? -1 : end - pos);
        pos = end < 0 ? t.size() : end + 2;
        return l;
    };
    // An unquoted value is returned as its whole line. In a quoted one, a doubled quote gives one
    // quote, and the closing quote ends the text.
    const auto quoted = [&]() {
        QString out;
        if (t.at(pos) != u'"')
            return line();
        ++pos;
        while (pos < t.size()) {
            if (t.at(pos) == u'"') {
                if (pos + 1 < t.size() && t.at(pos + 1) == u'"') {
                    out += u'"';
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            out += t.at(pos++);
        }
        line(); // the rest of the line
        return out;
    };
    // Everything up to the DATA line is header and is skipped.
    while (pos < t.size() && line() != QLatin1String("DATA")) {
    }
    line();
    quoted(); // "0,0" and ""
    Grid rows;
    QStringList row;
    bool inRow = false;
    // Each item is a "type,number" line followed by a value line. Type -1 is a special whose word
    // is BOT (a new row) or EOD (the end). Type 0 is a number whose value is in the pair itself.
    while (pos < t.size()) {
        const QString pair = line();
        const int type = pair.section(u',', 0, 0).toInt();
        if (type == -1) {
            const QString word = line();
            // A row is kept only if it started with BOT and holds at least one non-empty value, so
            // blank rows drop out as they do with the other readers.
            if (inRow && std::any_of(row.cbegin(), row.cend(),
                                     [](const QString& v) { return !v.isEmpty(); }))
                rows << row;
            row.clear();
            inRow = word == QLatin1String("BOT");
            if (word == QLatin1String("EOD"))
                break;
        } else if (type == 0) {
            // section(',', 1) takes everything after the first comma, so "0,12.5" gives "12.5".
            // The following "V" line carries nothing the tests use.
            row << pair.section(u',', 1);
            line(); // "V"
        } else {
            // Any other type is treated as text on the next line, quoted or not.
            row << quoted();
        }
    }
    return rows;
}

/// The form of a value that the tests compare: whatever the file made of it, the same text.
QString canonical(FieldType type, const QString& text)
{
    // An empty cell stays empty whatever its kind, so a Null and a zero written as a blank compare
    // the same.
    if (text.isEmpty())
        return text;
    switch (type) {
    case FieldType::Integer:
        // Going through double lets "3", "3.0" and "3.00" all become "3".
        return QString::number(qRound64(text.toDouble()));
    case FieldType::Money: {
        const std::optional<ty3::Money> m = ty3::Money::parse(text);
        // A value that is not money is wrapped in a marker so the failure message shows the raw
        // text.
        return m ? m->toString() : S("<not money: ") + text + u'>';
    }
    case FieldType::Double:
        // Twelve significant digits hide binary noise, so 12.5 and 12.5000000000001 both give
        // "12.5".
        return QString::number(text.toDouble(), 'g', 12);
    case FieldType::DateTime: {
        // The formats are tried in order and the first valid one wins. The output always carries a
        // time, so "2021-03-14" becomes "2021-03-14 00:00:00", as the fixture rows give it.
        for (const char* format :
             {"M/d/yyyy H:mm:ss", "M/d/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime d = QDateTime::fromString(text, S(format));
            if (d.isValid())
                return d.toString(S("yyyy-MM-dd HH:mm:ss"));
        }
        return S("<not a date: ") + text + u'>';
    }
    default:
        // Text and yes/no columns are compared exactly as read.
        return text;
    }
}

/// The columns of MachineDetails as an export gives them: their captions, in order, and the kind
/// of value each holds (for comparing what a file made of it).
struct ExportedColumn {
    // The caption exactly as the file's header row must give it.
    const char* caption;
    // Picks the rule canonical() applies to this column's cells.
    FieldType type;
};
// The order must be the export's column order. canonicalRows applies these kinds by position, and
// the header row is compared against these captions.
const ExportedColumn kMachineDetails[] = {
    {"ID", FieldType::Integer},
    {"Archive", FieldType::Boolean},
    {"ArchiveDate", FieldType::DateTime},
    {"System", FieldType::Boolean},
    {"Template", FieldType::Boolean},
    {"Description", FieldType::Text},
    {"Type", FieldType::Text},
    {"Name", FieldType::Text},
    {"UserID", FieldType::Integer},
    {"User", FieldType::Text},
    {"VendorID", FieldType::Integer},
    {"Vendor", FieldType::Text},
    {"LocationID", FieldType::Integer},
    {"Location", FieldType::Text},
    {"AttachmentID", FieldType::Integer},
    {"Attachment", FieldType::Text},
    {"Make", FieldType::Text},
    {"Model", FieldType::Text},
    {"ModelNumber", FieldType::Text},
    {"SerialNumber", FieldType::Text},
    {"BarcodeNumber", FieldType::Text},
    {"DateAcquired", FieldType::DateTime},
    {"PurchasePrice", FieldType::Money},
    {"DateSold", FieldType::DateTime},
    {"SalePrice", FieldType::Money},
    {"DepreciationMethod", FieldType::Text},
    {"DepreciationRate", FieldType::Double},
    {"WarrantyExpires", FieldType::DateTime},
    {"WarrantyDetails", FieldType::Text},
    {"Notes", FieldType::Text},
};

// The DOS code page holds the accented letters of the fixture, not the other scripts.
QString dosText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate())
            ++i;
        // Only ASCII and the three accented letters of the fixture survive; anything else is
        // expected back as '?'.
        out += c.unicode() < 0x80 || S("Üïé").contains(c) ? c : QChar(u'?');
    }
    return out;
}

// The Windows character set holds the accented letters of the fixture, not the other scripts;
// DIF holds no line breaks.
QString ansiText(const QString& text, bool dif)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate())
            ++i;
        // In DIF a line break is expected back as a space, as the file holds no line breaks.
        if (dif && c == u'\n')
            out += u' ';
        else
            out += c.unicode() < 0x80 || S("Üïé").contains(c) ? c : QChar(u'?');
    }
    return out;
}

// The machine name that only the Unicode formats return unchanged. The other formats are expected
// to give it back as question marks.
const char* const kNonLatin = "Привет 世界 😀";

} // namespace

// Each slot works on m_db, opened fresh by the test that needs it and released in cleanup().
class TestExport : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;

    QVariant dateValue(const QDateTime& t) const
    {
        // The engine's own representation of a date and time, so the same fixture binds on SQLite
        // and PostgreSQL.
        return ty3::Dialect::forDatabase(m_db).dateTimeValue(t);
    }
    QVariant moneyValue(const char* text) const
    {
        // The parse result is dereferenced without a check, so every text passed here must be
        // valid money.
        return ty3::Dialect::forDatabase(m_db).moneyValue(*ty3::Money::parse(S(text)));
    }

    // The ids of the seeded records, which the expected rows need because IDs differ between
    // engines and runs.
    struct Seeded {
        int vendor = 0;
        int m1 = 0;
        int m2 = 0;
        int m3 = 0;
    };

    /// Three machines: one with every kind of awkward value, one nearly empty with zeros, one
    /// archived template.
    Seeded seedMachines()
    {
        // The vendor name carries an ampersand and angle brackets, which HTML and XML must escape
        // and restore.
        const int vendor = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"),
                                                S("Acme & Sons <Ltd>"));
        const int m1 =
            fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Say \"hello\", world"));
        // Column names and values pair by position. Model "a;b" holds SYLK's separator, and Notes
        // holds line breaks, quotes, markup and a formula-like "=1+1", which must come back as
        // plain text.
        fixtures::setColumns(m_db, S("Machines"), m1,
                             {S("System"), S("Name"), S("VendorID"), S("Make"), S("Model"),
                              S("DateAcquired"), S("WarrantyExpires"), S("PurchasePrice"),
                              S("SalePrice"), S("DepreciationRate"), S("Notes")},
                             {true, S(kNonLatin), vendor, S("Ünïcode café"), S("a;b"),
                              dateValue(QDateTime(QDate(2021, 3, 14), QTime(0, 0))),
                              dateValue(QDateTime(QDate(2022, 12, 1), QTime(9, 30, 15))),
                              moneyValue("1234.5678"), moneyValue("0"), 12.5,
                              S("first line\nsecond, \"quoted\" line; <end> & more\n=1+1")});
        // The sale price of 0 on m1 and the rate of 0.0 on m2 are the two zeros the export leaves
        // blank. The empty Model must also come back blank.
        const int m2 = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Plain"));
        fixtures::setColumns(m_db, S("Machines"), m2,
                             {S("DepreciationRate"), S("SalePrice"), S("Model")},
                             {0.0, moneyValue("-0.5"), S("")});
        // The archived template: the journal test shows that the first flag marks a template and
        // the second an archived record.
        const int m3 =
            fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Old'n"), true, true);
        fixtures::setColumns(m_db, S("Machines"), m3, {S("ArchiveDate"), S("PurchasePrice")},
                             {dateValue(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))),
                              moneyValue("99999999.0001")});
        return {vendor, m1, m2, m3};
    }

    /// The machines of seedMachines() as every format must give them back, in the compared
    /// form: the fixture's cells, written out here; every other cell blank (zeros and Null
    /// alike), and "False" in the yes/no columns.
    static Grid fixtureRows(const Seeded& s, ExportFormat format)
    {
        using Cells = QMap<QString, QString>;
        const auto n = [](int id) { return QString::number(id); };
        // Only the non-blank cells are listed. Each map's keys must be captions from
        // kMachineDetails, or they are silently never used.
        const QList<Cells> machines{
            {{S("ID"), n(s.m1)},
             {S("System"), S("True")},
             {S("Description"), S("Say \"hello\", world")},
             {S("Name"), S(kNonLatin)},
             {S("VendorID"), n(s.vendor)},
             {S("Vendor"), S("Acme & Sons <Ltd>")},
             {S("Make"), S("Ünïcode café")},
             {S("Model"), S("a;b")},
             {S("DateAcquired"), S("2021-03-14 00:00:00")},
             {S("PurchasePrice"), S("1234.5678")},
             {S("DepreciationRate"), S("12.5")},
             {S("WarrantyExpires"), S("2022-12-01 09:30:15")},
             {S("Notes"), S("first line\nsecond, \"quoted\" line; <end> & more\n=1+1")}},
            {{S("ID"), n(s.m2)}, {S("Description"), S("Plain")}, {S("SalePrice"), S("-0.5000")}},
            {{S("ID"), n(s.m3)},
             {S("Archive"), S("True")},
             {S("ArchiveDate"), S("1999-12-31 23:59:59")},
             {S("Template"), S("True")},
             {S("Description"), S("Old'n")},
             {S("PurchasePrice"), S("99999999.0001")}},
        };
        QStringList captions;
        for (const ExportedColumn& c : kMachineDetails)
            captions << S(c.caption);
        Grid rows{captions};
        for (const Cells& cells : machines) {
            QStringList row;
            for (const ExportedColumn& c : kMachineDetails) {
                // Yes/no columns default to "False"; every other absent cell is expected empty.
                const QString v = cells.value(
                    S(c.caption), c.type == FieldType::Boolean ? S("False") : QString());
                // The expected text goes through the same character-set loss the format causes, so
                // the comparison checks the replacement as well as the survivors.
                if (format == ExportFormat::Lotus || format == ExportFormat::Quattro)
                    row << dosText(v);
                else if (format == ExportFormat::Sylk || format == ExportFormat::Dif)
                    row << ansiText(v, format == ExportFormat::Dif);
                else
                    row << v;
            }
            rows << row;
        }
        return rows;
    }

    /// The data rows of a file in the compared form, by the kinds of kMachineDetails.
    static Grid canonicalRows(Grid rows)
    {
        // Row 0 holds the captions and is left as read. Cells past the known columns are left
        // alone, so extra cells still show up as a size mismatch.
        for (qsizetype r = 1; r < rows.size(); ++r) {
            for (qsizetype c = 0; c < rows[r].size() && c < qsizetype(std::size(kMachineDetails));
                 ++c)
                rows[r][c] = canonical(kMachineDetails[c].type, rows[r][c]);
        }
        return rows;
    }

    Grid readBack(ExportFormat format, const QString& file)
    {
        using namespace ty3::fileio;
        switch (format) {
        case ExportFormat::Text: {
            TextReader reader(file, TextOptions());
            return fromReader(reader);
        }
        case ExportFormat::Clipboard: {
            // The clipboard has no file, so its text is saved as UTF-8 and read back as
            // tab-separated text; the file argument is not used here.
            const QString copy = tempFile(S("clipboard.txt"));
            QFile f(copy);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(QGuiApplication::clipboard()->text().toUtf8());
            f.close();
            TextOptions options;
            options.delimiter = u'\t';
            TextReader reader(copy, options);
            return fromReader(reader);
        }
        case ExportFormat::Html: {
            HtmlReader reader(file, true);
            return fromReader(reader);
        }
        case ExportFormat::Xml: {
            XmlReader reader(file, true);
            return fromReader(reader);
        }
        case ExportFormat::Excel: {
            XlsxReader reader(file, true);
            return fromReader(reader);
        }
        case ExportFormat::Lotus:
        case ExportFormat::Quattro: {
            // Both DOS worksheet formats are read through the same FramedSheetReader.
            auto reader = FramedSheetReader::open(file, S("wps"), S("a worksheet"), true);
            return fromReader(*reader);
        }
        case ExportFormat::Sylk:
            return parseSylk(readFile(file));
        case ExportFormat::Dif:
            return parseDif(readFile(file));
        }
        // Reached only for a format value outside the switch, which then compares as an empty
        // grid.
        return {};
    }

    TExportResult exportTo(TExportRun& run, ExportFormat format, const QString& file)
    {
        // The writer is built from the format, the target file and the table's export settings. It
        // is destroyed when this function returns, after Run has finished with it.
        auto writer = ty3::fileio::createTableWriter(format, file, TY3_ExportSettings(run.Table()));
        return run.Run(*writer);
    }

private slots:
    // Points the file layer at the helper program in the build directory before any test reads a
    // sheet.
    void initTestCase() { ty3::fileio::setSheetHelperProgram(S(TY3_BIN_DIR "/ty3sheetread")); }

    void init() { startWindows(); }

    void cleanup()
    {
        finishWindows();
        // Dropping the handle lets the next test's freshDatabase start without an open connection
        // from this one.
        m_db = QSqlDatabase();
    }

    void everyFormatRoundTrips_data()
    {
        // The format travels as an int, so QFETCH needs no registered enum type.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("format");
        // One row for every export format on each engine.
        for (const char* engine : {"sqlite", "postgres"}) {
            for (ExportFormat f : ty3::fileio::exportFormats()) {
                QTest::addRow("%s %s", engine, qPrintable(ty3::fileio::exportFormatName(f)))
                    << S(engine) << int(f);
            }
        }
    }

    // Quotes, commas, semicolons, line breaks, markup, other scripts, Null, zero, dates with
    // and without a time, money, a fraction and yes/no: every cell comes back as it was.
    void everyFormatRoundTrips()
    {
        QFETCH(QString, engine);
        QFETCH(int, format);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        const Seeded seeded = seedMachines();
        const auto f = ExportFormat(format);
        const QString file = tempFile(S("machines.") + ty3::fileio::exportFormatSuffix(f));
        // Removing the file first means a leftover from an earlier run cannot pass for this one.
        QFile::remove(file);

        TExportRun run(S("MachineDetails"));
        const TExportResult result = exportTo(run, f, file);
        // All three machines, the archived template included, because the view is exported whole.
        QCOMPARE(result.rows, 3);
        QVERIFY(!result.cancelled);

        const bool dos = f == ExportFormat::Lotus || f == ExportFormat::Quattro;
        const bool ansi = f == ExportFormat::Sylk || f == ExportFormat::Dif;
        const Grid want = fixtureRows(seeded, f);
        const Grid got = canonicalRows(readBack(f, file));
        // The sizes are checked before indexing. The message names the row and the caption so a
        // mismatch points to the cell.
        QCOMPARE(got.size(), want.size());
        QCOMPARE(got.first(), want.first());
        for (qsizetype r = 1; r < want.size(); ++r) {
            QCOMPARE(got[r].size(), want[r].size());
            for (qsizetype c = 0; c < want[r].size(); ++c) {
                const QString where = S("row %1, column %2").arg(r).arg(want[0][c]);
                QVERIFY2(c < got[r].size(), qPrintable(where));
                QVERIFY2(got[r][c] == want[r][c], qPrintable(where + S(": got \"") + got[r][c] +
                                                             S("\", want \"") + want[r][c] + u'"'));
            }
        }
        const QStringList names = want.first();
        // Spot checks on the awkward values, on top of the full comparison above.
        QCOMPARE(got[1][names.indexOf(S("Description"))], S("Say \"hello\", world"));
        QCOMPARE(got[1][names.indexOf(S("Vendor"))], S("Acme & Sons <Ltd>"));
        QCOMPARE(got[1][names.indexOf(S("Make"))], S("Ünïcode café"));
        // The zero sale price of m1 comes back blank, while the -0.5 of m2 keeps four decimals.
        QCOMPARE(got[1][names.indexOf(S("SalePrice"))], QString());
        QCOMPARE(got[2][names.indexOf(S("DepreciationRate"))], QString());
        QCOMPARE(got[2][names.indexOf(S("SalePrice"))], S("-0.5000"));
        // Every format writes the two zeros as blanks, and says so.
        QStringList warnings = result.warnings;
        QVERIFY(!warnings.isEmpty());
        QCOMPARE(warnings.takeLast(), S("Numbers and amounts of zero, written as blanks: 2."));
        // Only the DOS and Windows character-set formats report a loss.
        QCOMPARE(result.lost, dos || ansi);
        if (dos || ansi) {
            // The other scripts, and in DIF the line breaks.
            QCOMPARE(warnings.size(), f == ExportFormat::Dif ? 2 : 1);
            for (const QString& w : std::as_const(warnings))
                QVERIFY2(w.contains(S("cannot hold: 1.")), qPrintable(w));
            QCOMPARE(got[1][names.indexOf(S("Name"))], S("?????? ?? ?"));
        } else {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
            QCOMPARE(got[1][names.indexOf(S("Name"))], S(kNonLatin));
        }
        // Raw bytes are checked because the reader would hide these details: a date without a time
        // is written as a date only, while canonical() adds 00:00:00 when comparing.
        if (f == ExportFormat::Text) {
            // UTF-8 with a byte order mark; the captions, a blank line, then the rows.
            const QByteArray bytes = readFile(file);
            QVERIFY(bytes.startsWith("\xEF\xBB\xBFID,Archive,ArchiveDate,System,"));
            QVERIFY(bytes.contains("\r\n\r\n"));
            QVERIFY(bytes.contains(",2021-03-14,"));
            QVERIFY(bytes.contains(",2022-12-01 09:30:15,"));
            QVERIFY(bytes.contains(",1234.5678,"));
        }
    }

    void journalLeavesOutArchivedEntries_data() { ty3test::addEngineRows(); }
    void journalLeavesOutArchivedEntries()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // One live entry, one archived (the second flag) and one live template (the first flag).
        const int live = fixtures::makeRecord(m_db, S("JOURNAL"), S("Journal"), S("Installed"));
        fixtures::makeRecord(m_db, S("JOURNAL"), S("Journal"), S("Removed long ago"), false, true);
        const int liveTemplate =
            fixtures::makeRecord(m_db, S("JOURNAL"), S("Journal"), S("Template entry"), true);
        TExportRun run(S("Journal"));
        const QString file = tempFile(S("journal.txt"));
        QCOMPARE(exportTo(run, ExportFormat::Text, file).rows, 2);
        ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
        const Grid rows = fromReader(reader);
        // The captions and the two live entries, in the order they were made.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].first(), QString::number(live));
        QCOMPARE(rows[2].first(), QString::number(liveTemplate));
        // Checked in the raw bytes too, so the archived text appears nowhere in the file.
        QVERIFY(!readFile(file).contains("Removed long ago"));

        // The views are exported whole, archived rows included.
        fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S("Gone"), false, true);
        TExportRun networks(S("NetworkDetails"));
        QCOMPARE(exportTo(networks, ExportFormat::Text, tempFile(S("networks.txt"))).rows, 1);
    }

    // Only the listed names; a stored password, even hashed, never leaves the database.
    void onlyListedTablesAndNoPasswords()
    {
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        // Every listed name must give at least one exportable column.
        QCOMPARE(TY3_ExportTables().size(), 13);
        for (const QString& name : TY3_ExportTables())
            QVERIFY2(!TExportRun(name).AllColumns().isEmpty(), qPrintable(name));
        // Base tables, a name with appended SQL, a quoted name and the empty name are all refused
        // when the run is built.
        for (const char* bad : {"Machines", "Contacts", "MachineDetails; DROP TABLE Items",
                                "\"MachineDetails\"", ""}) {
            QVERIFY_THROWS_EXCEPTION(ty3::Error, TExportRun(S(bad)));
        }
        // A listed name matches without regard to case, and the run uses the listed spelling.
        QCOMPARE(TExportRun(S("journal")).Table(), S("Journal"));

        const int id = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Jane Doe"));
        // The stored value has the shape of a hash, and the test checks that its prefix never
        // reaches the file.
        fixtures::setColumns(m_db, S("Contacts"), id, {S("Password")},
                             {S("pbkdf2-sha256$1000$c2FsdA$aGFzaA")});
        TExportRun run(S("ContactDetails"));
        for (const TExportColumn& c : run.AllColumns())
            QVERIFY(c.name != S("Password"));
        // Asking for the password column, or for no columns at all, is refused.
        QVERIFY_THROWS_EXCEPTION(ty3::Error, run.SetColumns({S("Password")}));
        QVERIFY_THROWS_EXCEPTION(ty3::Error, run.SetColumns({}));
        const QString file = tempFile(S("contacts.txt"));
        QCOMPARE(exportTo(run, ExportFormat::Text, file).rows, 1);
        const QByteArray bytes = readFile(file);
        QVERIFY(bytes.contains("Jane Doe"));
        QVERIFY(!bytes.contains("pbkdf2"));
    }

    void chosenColumnsInTheirOrder()
    {
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        seedMachines();
        TExportRun run(S("MachineDetails"));
        // The names are matched without regard to case, and the export keeps the order given, not
        // the view's order.
        run.SetColumns({S("description"), S("ID")});
        const QString file = tempFile(S("two.txt"));
        exportTo(run, ExportFormat::Text, file);
        ty3::fileio::TextReader reader(file, ty3::fileio::TextOptions());
        const Grid rows = fromReader(reader);
        QCOMPARE(rows.first(), (QStringList{S("Description"), S("ID")}));
        // Row 2 is the second machine, so the rows come out in the order the records were made.
        QCOMPARE(rows[2].first(), S("Plain"));
    }

    // Stopped, or beyond what the format holds: no file, and a file there before stays as it was.
    void stoppedOrRefusedExportsLeaveNoFile_data() { ty3test::addEngineRows(); }
    void stoppedOrRefusedExportsLeaveNoFile()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        {
            // 600 networks in one transaction, so the stop at half-way has many rows left to leave
            // unwritten.
            ty3::Transaction tx(m_db);
            for (int i = 0; i < 600; ++i)
                fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S("Net %1").arg(i));
            tx.commit();
        }
        TExportRun run(S("NetworkDetails"));
        for (ExportFormat f : {ExportFormat::Text, ExportFormat::Excel, ExportFormat::Lotus}) {
            const QString fresh = tempFile(S("stopped.") + ty3::fileio::exportFormatSuffix(f));
            QFile::remove(fresh);
            const QString kept = tempFile(S("kept.") + ty3::fileio::exportFormatSuffix(f));
            // The kept file is written before the export, so its contents must survive a stopped
            // export to the same name.
            QFile old(kept);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old contents");
            old.close();
            for (const QString& file : {fresh, kept}) {
                auto writer =
                    ty3::fileio::createTableWriter(f, file, TY3_ExportSettings(run.Table()));
                long long calls = 0;
                // The progress callback returns false once half the rows are done, which stops the
                // run.
                const TExportResult result = run.Run(*writer, [&](long long done, long long total) {
                    ++calls;
                    return done < total / 2;
                });
                // The writer is destroyed before the checks, so whatever it does on destruction
                // has happened before the files are inspected.
                writer.reset();
                QVERIFY(result.cancelled);
                QVERIFY(result.rows < 600);
                QVERIFY(calls >= 1);
            }
            QVERIFY(!QFile::exists(fresh));
            QCOMPARE(readFile(kept), QByteArray("old contents"));
            // No temporary file is left beside them either.
            QStringList left =
                QDir(ty3test::tempRoot())
                    .entryList({S("*stopped*"), S("*kept*")}, QDir::Files | QDir::Hidden);
            // The kept files of every format so far stay; nothing else may.
            left.removeIf([](const QString& n) {
                return QRegularExpression(S("^kept\\.\\w+$")).match(n).hasMatch();
            });
            QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
        }

        // A worksheet holds 8,192 rows: more are refused before anything is written.
        for (ExportFormat f : {ExportFormat::Lotus, ExportFormat::Quattro}) {
            const QString file = tempFile(S("big.") + ty3::fileio::exportFormatSuffix(f));
            QFile::remove(file);
            {
                auto writer = ty3::fileio::createTableWriter(f, file, TY3_ExportSettings(S("T")));
                // 8191 data rows are refused in begin(), and 8190 below is accepted. The file must
                // not exist after the refused writer is gone.
                QVERIFY_THROWS_EXCEPTION(ty3::FileError, writer->begin({S("ID")}, 8191));
            }
            QVERIFY(!QFile::exists(file));
            auto writer = ty3::fileio::createTableWriter(f, file, TY3_ExportSettings(S("T")));
            writer->begin({S("ID")}, 8190);
            writer->commit();
            QVERIFY(QFile::exists(file));
        }
    }

    // On the server, an export that waits behind another user's lock shows "Waiting for the
    // Server"; its Cancel stops the export, which writes no file and tells the cancel.
    void exportBehindALockCanBeCancelled()
    {
        TY3_REQUIRE_ENGINE(S("postgres"));
        m_db = ty3test::freshDatabase(ty3::Engine::Postgres);
        fixtures::makeRecord(m_db, S("NETWORK"), S("Networks"), S("Office LAN"));
        const ty3test::PgServer server = ty3test::pgServer();
        const QString locker = S("tst_export.locker");
        // Without the wait the export would stay behind the lock this test holds: bounded.
        ty3::StatementWatch::setLimit(std::chrono::seconds(20));
        // The guard puts the limit back and closes the locking connection even when a check
        // returns early.
        const auto restore = qScopeGuard([&] {
            ty3::StatementWatch::setLimit(std::chrono::milliseconds(0));
            ty3::closeConnection(locker);
        });
        const QString file = tempFile(S("locked.txt"));
        QFile::remove(file);
        {
            // A second connection to the same server and database acts as the other user.
            const QSqlDatabase other =
                ty3::openPostgres(locker, {server.serverText(), ty3test::lastDatabaseLocation(),
                                           server.user, server.password, false});
            // The lock lasts as long as this transaction, which is rolled back only after the
            // export has been cancelled.
            ty3::Transaction held(other);
            ty3::sql::exec(other, S("LOCK TABLE networks IN ACCESS EXCLUSIVE MODE"));
            TExportRun run(S("NetworkDetails"));
            ty3test::ModalDriver driver;
            // The timer lets the wait dialog be shown before Cancel is clicked on it.
            driver.expect(S("frmDlgServerWait"), [](QWidget* w) {
                QTimer::singleShot(200, w->findChild<QPushButton*>(S("btnCancel")),
                                   &QPushButton::click);
            });
            // The cancel reaches the test as a DatabaseError of kind Cancelled, not as a cancelled
            // result.
            const ty3::DatabaseError failure =
                ty3test::failureOf([&] { exportTo(run, ExportFormat::Text, file); });
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
            QCOMPARE(failure.failure(), ty3::DbFailure::Cancelled);
            // Releasing the lock lets the same export run again below.
            held.rollback();
        }
        QVERIFY(!QFile::exists(file));
        // Without the lock it runs.
        TExportRun run(S("NetworkDetails"));
        QCOMPARE(exportTo(run, ExportFormat::Text, file).rows, 1);
    }

    void lossesAreTold_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("warning");
        // The texts are longer than each format's limit, with one row at exactly Lotus's limit
        // that must pass untold.
        const QString long300(300, u'a');
        QTest::newRow("Lotus cuts at 240")
            << int(ExportFormat::Lotus) << long300 << QString(240, u'a')
            << S("Lotus 1-2-3 label holds (240 characters), cut: 1.");
        QTest::newRow("Lotus keeps 240")
            << int(ExportFormat::Lotus) << QString(240, u'b') << QString(240, u'b') << QString();
        QTest::newRow("Quattro cuts at 255")
            << int(ExportFormat::Quattro) << long300 << QString(255, u'a') << S("cut: 1.");
        QTest::newRow("Excel cuts at 32,767") << int(ExportFormat::Excel) << QString(40000, u'x')
                                              << QString(32767, u'x') << S("cut: 1.");
        QTest::newRow("XML leaves out control characters")
            << int(ExportFormat::Xml)
            << S("a\x01"
                 "b\tc")
            << S("a") + S("b\tc") << S("control characters that XML cannot hold: 1.");
        QTest::newRow("text keeps them") << int(ExportFormat::Text)
                                         << S("a\x01"
                                              "b\tc")
                                         << S("a\x01"
                                              "b\tc")
                                         << QString();
    }

    // What a format cannot hold is never dropped without a word.
    void lossesAreTold()
    {
        QFETCH(int, format);
        QFETCH(QString, text);
        QFETCH(QString, back);
        QFETCH(QString, warning);
        const auto f = ExportFormat(format);
        const QString file = tempFile(S("loss.") + ty3::fileio::exportFormatSuffix(f));
        auto writer = ty3::fileio::createTableWriter(f, file, TY3_ExportSettings(S("T")));
        // A one-column, one-row file built directly on the writer, without a database.
        writer->begin({S("Notes")}, 1);
        ty3::fileio::ExportRow row(1);
        row[0].kind = ty3::fileio::ExportCell::Kind::Text;
        row[0].text = text;
        writer->writeRow(row);
        writer->commit();
        const Grid rows = readBack(f, file);
        // The caption row and the one data row.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].value(0), back);
        if (warning.isEmpty()) {
            // The warnings are read from the writer after commit, and there must be exactly one
            // when a loss is expected.
            QVERIFY(writer->warnings().isEmpty());
        } else {
            QCOMPARE(writer->warnings().size(), 1);
            QVERIFY2(writer->warnings().first().contains(warning),
                     qPrintable(writer->warnings().first()));
        }
    }

    // The dialog: only listed names go on; a database that cannot give the view keeps it open.
    void dialogRefusesOtherNames()
    {
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        TfrmDlgExport dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), S("Select data to Export"));
        for (const char* typed : {"Machines", "MachineDetails where 1=1", "sqlite_master"}) {
            m_prompter->clear();
            // Each typed name is refused with one prompt that begins with the name in quotes, and
            // the dialog stays open.
            dialog.cboTable->setEditText(S(typed));
            dialog.btnOK->click();
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_prompter->asks().size(), 1);
            QVERIFY(m_prompter->asks().first().text.startsWith(u'"' + S(typed) + u'"'));
        }
        // Empty: nothing at all.
        m_prompter->clear();
        // An empty name is not even prompted about.
        dialog.cboTable->setEditText(QString());
        dialog.btnOK->click();
        QVERIFY(m_prompter->asks().isEmpty());
        QVERIFY(dialog.isVisible());

        // A view missing from the database: the standard error box, the dialog as it was.
        ty3::sql::exec(m_db, S("DROP VIEW MachineDetails"));
        // The combo's items are expected in the order of TY3_ExportTables, so this index selects
        // MachineDetails.
        dialog.cboTable->setCurrentIndex(int(TY3_ExportTables().indexOf(S("MachineDetails"))));
        dialog.btnOK->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().icon, ty3::Prompter::Icon::Critical);
    }

    // Before anything is written, the wizard says what the chosen format will change: the
    // character set, the rows and the length of a text the DOS worksheets hold, DIF's line
    // breaks; every format the zeros it leaves blank.
    void formatChangesSaidBefore_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("unsaid");
        // The zero note is expected for every format.
        const QString zeros = S("Numbers and amounts of zero are written as blanks.");
        QTest::newRow("text") << int(ExportFormat::Text) << QStringList{zeros}
                              << QStringList{S("character set"), S("cut")};
        QTest::newRow("excel") << int(ExportFormat::Excel)
                               << QStringList{S("32,767 characters"), S("1,048,574 rows"), zeros}
                               << QStringList{S("character set")};
        QTest::newRow("sylk") << int(ExportFormat::Sylk)
                              << QStringList{S("Windows-1252"), S("\"?\""), zeros}
                              << QStringList{S("line break")};
        QTest::newRow("dif") << int(ExportFormat::Dif)
                             << QStringList{S("Windows-1252"),
                                            S("A line break in a text is written as a space."),
                                            zeros}
                             << QStringList{};
        // Each DOS worksheet must name only its own text limit, so Lotus must not say 255 and
        // Quattro must not say 240.
        QTest::newRow("lotus") << int(ExportFormat::Lotus)
                               << QStringList{S("8,190 rows"), S("code page 437"),
                                              S("240 characters"), zeros}
                               << QStringList{S("255")};
        QTest::newRow("quattro") << int(ExportFormat::Quattro)
                                 << QStringList{S("8,190 rows"), S("code page 437"),
                                                S("255 characters"), zeros}
                                 << QStringList{S("240")};
        QTest::newRow("xml") << int(ExportFormat::Xml)
                             << QStringList{S("Control characters"), zeros}
                             << QStringList{S("character set")};
    }
    void formatChangesSaidBefore()
    {
        QFETCH(int, format);
        QFETCH(QStringList, said);
        QFETCH(QStringList, unsaid);
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        TExportRun run(S("MachineDetails"));
        TfrmExportWizard wizard(run);
        wizard.show();
        // Shown for the format chosen, and changed with it.
        wizard.SetFormat(ExportFormat::Clipboard);
        wizard.SetFormat(ExportFormat(format));
        auto* label = wizard.findChild<QLabel*>(S("labChanges"));
        QVERIFY(label && label->isVisible());
        for (const QString& s : std::as_const(said))
            QVERIFY2(label->text().contains(s), qPrintable(s + S(" in ") + label->text()));
        for (const QString& s : std::as_const(unsaid))
            QVERIFY2(!label->text().contains(s), qPrintable(s + S(" in ") + label->text()));
        // A picture for a person to look at, where one is asked for.
        if (const QString dir = qEnvironmentVariable("TY3_SHOT_DIR");
            !dir.isEmpty() && ExportFormat(format) == ExportFormat::Lotus) {
            QDir().mkpath(dir);
            // Pending events are processed so the grab shows the laid-out window.
            QCoreApplication::processEvents(); // the layout as the window shows it
            wizard.grab().save(dir + S("/export-format-changes.png"));
        }
    }

    // The whole way: the dialog, the wizard with its checks, the file, the message when done.
    void wizardExportsAndTells()
    {
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        seedMachines();
        const QString file = tempFile(S("wizard.xlsx"));
        QFile::remove(file);
        TfrmDlgExport dialog;
        // A lowercase name is accepted and opens the wizard for MachineDetails.
        dialog.cboTable->setEditText(S("machinedetails"));
        ty3test::ModalDriver driver;
        // Runs when the wizard opens modally. Any failed check inside is collected in the driver's
        // failures, which are checked after OK.
        driver.expect(S("smeExport"), [&](QWidget* w) {
            auto* wizard = static_cast<TfrmExportWizard*>(w);
            QCOMPARE(wizard->windowTitle(), S("Export Data"));
            QCOMPARE(wizard->Format(), ExportFormat::Text);
            // The default file name follows the table and the format's suffix, and changes with
            // the format.
            QVERIFY(wizard->FileName().endsWith(S("/MachineDetails.TXT")));
            wizard->SetFormat(ExportFormat::Excel);
            QVERIFY(wizard->FileName().endsWith(S("/MachineDetails.xlsx")));
            // What the format will change is said before anything is written.
            QVERIFY2(wizard->labChanges->text().contains(S("32,767 characters")) &&
                         wizard->labChanges->text().contains(S("zero are written as blanks")),
                     qPrintable(wizard->labChanges->text()));
            // No column: refused, the wizard stays.
            wizard->btnNone->click();
            wizard->ebFileName->setText(file);
            wizard->btnExport->click();
            QVERIFY(wizard->isVisible());
            QVERIFY(!QFile::exists(file));
            wizard->btnAll->click();
            // The first column, ID, is unticked, so the file's first caption is Archive.
            wizard->lstColumns->item(0)->setCheckState(Qt::Unchecked);
            wizard->btnExport->click();
        });
        dialog.btnOK->click();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY(driver.allHandled());
        QVERIFY(QFile::exists(file));
        // The refusal and the completion message, with nothing else prompted.
        QCOMPARE(m_prompter->asks().size(), 2);
        QCOMPARE(m_prompter->asks().at(0).text, S("Please tick at least one column to export."));
        // And counted after: the zeros left blank, no loss (so no warning).
        QCOMPARE(m_prompter->asks().at(1).text,
                 S("3 records were exported to %1.\n\nNumbers and amounts of zero, written as "
                   "blanks: 2.")
                     .arg(file));
        QCOMPARE(m_prompter->asks().at(1).icon, ty3::Prompter::Icon::Information);
        ty3::fileio::XlsxReader reader(file, true);
        QCOMPARE(reader.columnNames().first(), S("Archive"));
    }

    // A file typed over an existing one is replaced only when the user says so.
    void wizardAsksBeforeReplacing()
    {
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        seedMachines();
        const QString file = tempFile(S("replace.TXT"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();
        TExportRun run(S("NetworkDetails"));
        TfrmExportWizard wizard(run);
        wizard.ebFileName->setText(file);
        // The prompter answers the replace question. "No" leaves the old bytes, "Yes" writes the
        // new export over them.
        m_prompter->answerButton(QMessageBox::No);
        wizard.btnExportClick();
        QCOMPARE(readFile(file), QByteArray("old"));
        m_prompter->answerButton(QMessageBox::Yes);
        wizard.btnExportClick();
        QVERIFY(readFile(file).startsWith("\xEF\xBB\xBFID,"));
        QCOMPARE(wizard.FileName(), file);
        QVERIFY(wizard.ebFileName->isEnabled());
        // No prompt was shown that the test did not expect.
        QCOMPARE(m_prompter->unexpected().size(), 0);

        // The clipboard needs no file.
        TfrmExportWizard clip(run);
        clip.SetFormat(ExportFormat::Clipboard);
        QVERIFY(!clip.ebFileName->isEnabled());
        // The clipboard format ignores the field, so an empty name does not stop the export.
        clip.ebFileName->clear();
        clip.btnExportClick();
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(S("ID\tArchive\t")));
    }

    // The wizard says how the chosen format writes dates, and follows the choice.
    void wizardSaysHowDatesAreWritten()
    {
        m_db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        TExportRun run(S("MachineDetails"));
        TfrmExportWizard wizard(run);
        QCOMPARE(wizard.Format(), ExportFormat::Text);
        const QString isoText = S("Dates are written year first, as ISO 8601 gives them "
                                  "(2024-03-15, 2024-03-15 14:30:00).");
        QCOMPARE(wizard.labDates->text(), isoText);
        wizard.SetFormat(ExportFormat::Excel);
        QCOMPARE(wizard.labDates->text(), S("Dates are written as dates, shown year first "
                                            "(2024-03-15, 2024-03-15 14:30:00)."));
        // Quattro's text differs from the others; the loop below shows it is replaced on each
        // later change.
        wizard.SetFormat(ExportFormat::Quattro);
        QVERIFY2(wizard.labDates->text().contains(S("the worksheet's own date form")),
                 qPrintable(wizard.labDates->text()));
        for (ExportFormat f :
             {ExportFormat::Html, ExportFormat::Xml, ExportFormat::Dif, ExportFormat::Clipboard}) {
            wizard.SetFormat(f);
            QCOMPARE(wizard.labDates->text(), isoText);
        }
    }
};

TY3_TEST_MAIN(TestExport)
#include "tst_export.moc"
