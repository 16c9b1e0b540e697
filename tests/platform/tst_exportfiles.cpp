// The export files as other programs read them: DIF and SYLK read back by strict parsers of the
// formats written here (no Debian package short of a whole office suite reads them), with the
// Windows character set decoded by the C library's converter: accents, line breaks, quotes,
// semicolons, old dates and characters the set cannot hold, against values written out by
// hand. Dates in the text formats year first. Every writer on a full disk keeps the old file
// and says the disk is full; an export killed while it writes leaves nothing behind.

#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/fileio/TableWriter.h"
#include "support/FileSystems.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

using ty3::fileio::ExportCell;
using ty3::fileio::ExportDate;
using ty3::fileio::ExportFormat;
using ty3::fileio::ExportRow;

namespace {

using ty3test::filesIn;
using ty3test::killWhileWriting;
using ty3test::newFolder;
using ty3test::readFile;
using ty3test::writeFile;

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

using Grid = QList<QStringList>;

ty3::fileio::ExportSettings settings()
{
    ty3::fileio::ExportSettings s;
    s.title = S("Machines");
    s.generator = S("Tessaly 3.0 Export");
    return s;
}

ExportCell text(const QString& t)
{
    ExportCell c;
    c.kind = ExportCell::Kind::Text;
    c.text = t;
    return c;
}

ExportCell integer(long long v)
{
    ExportCell c;
    c.kind = ExportCell::Kind::Integer;
    c.integer = v;
    return c;
}

ExportCell money(long long tenThousandths)
{
    ExportCell c;
    c.kind = ExportCell::Kind::Money;
    c.integer = tenThousandths;
    return c;
}

ExportCell flag(bool v)
{
    ExportCell c;
    c.kind = ExportCell::Kind::Boolean;
    c.integer = v ? 1 : 0;
    return c;
}

ExportCell date(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    ExportCell c;
    c.kind = ExportCell::Kind::Date;
    c.date = ExportDate{y, m, d, h, mi, s};
    return c;
}

ExportCell null()
{
    return ExportCell();
}

/// Bytes in Windows-1252 as the C library's converter reads them; `ok` false on a byte the set
/// does not have.
QString fromWindows1252(const QByteArray& bytes, bool* ok)
{
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == iconv_t(-1)) {
        *ok = false;
        return {};
    }
    QByteArray out(bytes.size() * 3 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* to = out.data();
    size_t toLeft = size_t(out.size());
    *ok = iconv(cd, &in, &inLeft, &to, &toLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    out.resize(out.size() - qsizetype(toLeft));
    return QString::fromUtf8(out);
}

/// The lines of a file in the Windows set whose records end with CR LF, the last one too.
QStringList ansiLines(const QByteArray& bytes, QString& error)
{
    bool ok = false;
    const QString t = fromWindows1252(bytes, &ok);
    if (!ok)
        error = S("not Windows-1252");
    QStringList lines = t.split(S("\r\n"));
    if (lines.isEmpty() || !lines.last().isEmpty())
        error = S("the last line does not end with CR LF");
    lines.removeLast();
    for (const QString& l : lines) {
        if (l.contains(u'\r') || l.contains(u'\n'))
            error = S("a line holds a line break of its own: ") + l;
    }
    return lines;
}

// --- DIF: header items of three lines (topic, "vector,number", string), then DATA; per value a
// "type,number" line and a line with "V", a quoted string or a special word.

QString unquoteDif(const QString& line, QString& error)
{
    if (line.size() < 2 || !line.startsWith(u'"') || !line.endsWith(u'"')) {
        error = S("not a quoted string: ") + line;
        return {};
    }
    QString out;
    const QString inner = line.mid(1, line.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == u'"') {
            if (i + 1 >= inner.size() || inner.at(i + 1) != u'"') {
                error = S("a lone quote inside a string: ") + line;
                return {};
            }
            ++i;
        }
        out += inner.at(i);
    }
    return out;
}

struct Dif {
    QMap<QString, QPair<QString, QString>> header; // topic -> (number line, string)
    Grid rows;
    QString error;
};

Dif parseDif(const QByteArray& bytes)
{
    Dif dif;
    const QStringList lines = ansiLines(bytes, dif.error);
    qsizetype i = 0;
    const auto need = [&](qsizetype n) {
        if (i + n > lines.size() && dif.error.isEmpty())
            dif.error = S("the file ends too early");
        return i + n <= lines.size();
    };
    static const QRegularExpression pair(S("^(-?\\d+),(.*)$"));
    while (dif.error.isEmpty() && need(3)) {
        const QString topic = lines.at(i);
        if (!QRegularExpression(S("^[A-Z]+$")).match(topic).hasMatch())
            dif.error = S("not a header topic: ") + topic;
        if (!QRegularExpression(S("^\\d+,\\d+$")).match(lines.at(i + 1)).hasMatch())
            dif.error = S("not a header number: ") + lines.at(i + 1);
        dif.header[topic] = {lines.at(i + 1), unquoteDif(lines.at(i + 2), dif.error)};
        i += 3;
        if (topic == QLatin1String("DATA"))
            break;
    }
    QStringList row;
    bool inRow = false;
    bool ended = false;
    while (dif.error.isEmpty() && !ended && need(2)) {
        const QRegularExpressionMatch m = pair.match(lines.at(i));
        const QString second = lines.at(i + 1);
        i += 2;
        if (!m.hasMatch()) {
            dif.error = S("not a value line: ") + lines.at(i - 2);
        } else if (m.captured(1) == QLatin1String("-1")) {
            if (inRow)
                dif.rows << row;
            row.clear();
            inRow = second == QLatin1String("BOT");
            ended = second == QLatin1String("EOD");
            if (!inRow && !ended)
                dif.error = S("neither BOT nor EOD: ") + second;
        } else if (m.captured(1) == QLatin1String("0")) {
            if (second != QLatin1String("V"))
                dif.error = S("a number without V: ") + second;
            row << m.captured(2);
        } else if (m.captured(1) == QLatin1String("1")) {
            row << unquoteDif(second, dif.error);
        } else {
            dif.error = S("an unknown value type: ") + lines.at(i - 2);
        }
    }
    if (dif.error.isEmpty() && (!ended || i != lines.size()))
        dif.error = S("no EOD at the end");
    return dif;
}

// --- SYLK: records of fields split by ';' (";;" stands for one), a string value in quotes with
// ESC " : for a line break; a number with a date format (F record) is a day number of the 1900
// date system, whose day 60 is the 29 February 1900 that never was.

QStringList sylkFields(const QString& record)
{
    QStringList fields{QString()};
    for (qsizetype i = 0; i < record.size(); ++i) {
        if (record.at(i) == u';') {
            if (i + 1 < record.size() && record.at(i + 1) == u';') {
                fields.last() += u';';
                ++i;
            } else {
                fields << QString();
            }
        } else {
            fields.last() += record.at(i);
        }
    }
    return fields;
}

QString dayNumberText(double serial, bool withTime)
{
    const auto day = qint64(std::floor(serial));
    const int seconds = int(std::llround((serial - double(day)) * 86400.0));
    const QDate d = day < 60 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
    const QString date = d.toString(S("yyyy-MM-dd"));
    return withTime ? date + u' ' + QTime(0, 0).addSecs(seconds).toString(S("HH:mm:ss")) : date;
}

struct Sylk {
    Grid rows;
    QString error;
};

Sylk parseSylk(const QByteArray& bytes)
{
    Sylk sylk;
    const QStringList records = ansiLines(bytes, sylk.error);
    if (records.isEmpty() || !records.first().startsWith(S("ID;P")))
        sylk.error = S("no ID record first");
    if (records.isEmpty() || records.last() != QLatin1String("E"))
        sylk.error = S("no E record last");
    QStringList pictures;
    QMap<QPair<int, int>, int> formats;
    QMap<QPair<int, int>, QString> cells;
    int maxRow = 0;
    int maxColumn = 0;
    for (const QString& record : records) {
        const QStringList fields = sylkFields(record);
        const QString kind = fields.first();
        int row = 0;
        int column = 0;
        int picture = -1;
        QString value;
        bool hasValue = false;
        for (qsizetype f = 1; f < fields.size(); ++f) {
            const QString& field = fields.at(f);
            if (field.startsWith(u'Y'))
                row = field.mid(1).toInt();
            else if (field.startsWith(u'X'))
                column = field.mid(1).toInt();
            else if (field.startsWith(u'K')) {
                value = field.mid(1);
                hasValue = true;
            } else if (field.startsWith(u'P') && kind != QLatin1String("P"))
                picture = field.mid(1).toInt();
        }
        if (kind == QLatin1String("P")) {
            pictures << fields.value(1).mid(1);
        } else if (kind == QLatin1String("F") && picture >= 0) {
            formats[{row, column}] = picture;
        } else if (kind == QLatin1String("C") && hasValue) {
            if (value.startsWith(u'"')) {
                if (!value.endsWith(u'"') || value.size() < 2)
                    sylk.error = S("an unclosed string: ") + record;
                value = value.mid(1, value.size() - 2).replace(S("\x1B :"), S("\n"));
            } else if (formats.contains({row, column})) {
                const QString p = pictures.value(formats.value({row, column}));
                value = dayNumberText(value.toDouble(), p.contains(u'h'));
            }
            cells[{row, column}] = value;
            maxRow = std::max(maxRow, row);
            maxColumn = std::max(maxColumn, column);
        }
    }
    for (int r = 1; r <= maxRow; ++r) {
        QStringList row;
        for (int c = 1; c <= maxColumn; ++c)
            row << cells.value({r, c});
        sylk.rows << row;
    }
    return sylk;
}

/// Whether the folder's file system makes files without a name (then a killed writer leaves
/// nothing at all): asked of the system directly.
bool unnamedFiles(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

/// Compares row by row, for a message that shows the first row that differs.
QString gridDifference(const Grid& got, const Grid& want)
{
    for (qsizetype r = 0; r < std::max(got.size(), want.size()); ++r) {
        const QStringList g = got.value(r);
        const QStringList w = want.value(r);
        if (g != w)
            return QStringLiteral("row %1: got [%2], want [%3]")
                .arg(r)
                .arg(g.join(S("|")), w.join(S("|")));
    }
    return {};
}

/// Rows of letters and digits drawn at random (the same each run): text no packer shrinks much.
QString noise(QRandomGenerator& random, int length)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        out[i] = QLatin1Char(letters[random.bounded(int(sizeof letters - 1))]);
    return out;
}

const QList<ExportFormat> kFileFormats{
    ExportFormat::Text, ExportFormat::Html,  ExportFormat::Excel,   ExportFormat::Sylk,
    ExportFormat::Dif,  ExportFormat::Lotus, ExportFormat::Quattro, ExportFormat::Xml};

} // namespace

class TestExportFiles : public QObject {
    Q_OBJECT

private slots:
    // A spreadsheet program's DIF: the header as it expects it, each value on its own lines,
    // line breaks as spaces, the Windows character set, and what it cannot hold told.
    void difReadsBack()
    {
        const QString file = newFolder(QStringLiteral("export")) + S("/machines.dif");
        auto writer = ty3::fileio::createTableWriter(ExportFormat::Dif, file, settings());
        writer->begin({S("ID"), S("Name"), S("Price"), S("Bought"), S("Notes"), S("Active")}, 3);
        writer->writeRow({integer(1), text(S("Ünïcode café — €uro")), money(12345678),
                          date(2024, 3, 15), text(S("first line\r\nsecond \"quoted\" line\n")),
                          flag(true)});
        writer->writeRow({integer(2), text(S("Привет мир")), money(0), date(1900, 2, 28, 8, 0, 0),
                          text(QString()), flag(false)});
        writer->writeRow({integer(0), null(), null(), null(), text(S("a,b;c")), null()});
        writer->commit();

        const QByteArray bytes = readFile(file);
        QVERIFY2(bytes.startsWith("TABLE\r\n0,1\r\n\"Tessaly 3.0 Export\"\r\nVECTORS\r\n0,6\r\n"
                                  "\"\"\r\nTUPLES\r\n0,5\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n-1,0\r\n"
                                  "BOT\r\n1,0\r\n\"ID\"\r\n"),
                 bytes.left(200).constData());
        QVERIFY(bytes.contains("\r\n1,0\r\n\"\xDCn\xEF"
                               "code caf\xE9 \x97 \x80uro\"\r\n"));
        QVERIFY(bytes.endsWith("-1,0\r\nEOD\r\n"));

        const Dif dif = parseDif(bytes);
        QVERIFY2(dif.error.isEmpty(), qPrintable(dif.error));
        QCOMPARE(dif.header.value(S("TABLE")).second, S("Tessaly 3.0 Export"));
        QCOMPARE(dif.header.value(S("VECTORS")).first, S("0,6"));
        QCOMPARE(dif.header.value(S("TUPLES")).first, S("0,5"));
        const Grid want{
            {S("ID"), S("Name"), S("Price"), S("Bought"), S("Notes"), S("Active")},
            {QString(), QString(), QString(), QString(), QString(), QString()},
            {S("1"), S("Ünïcode café — €uro"), S("1234.5678"), S("2024-03-15"),
             S("first line second \"quoted\" line "), S("True")},
            {S("2"), S("?????? ???"), QString(), S("1900-02-28 08:00:00"), QString(), S("False")},
            {QString(), QString(), QString(), QString(), S("a,b;c"), QString()},
        };
        const QString difference = gridDifference(dif.rows, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // In the order they were met: the line breaks in the first row, the letters in the
        // second; then the zeros written as blanks (the price of the second row, the ID of the
        // third).
        const QStringList warnings = writer->warnings();
        QCOMPARE(warnings.size(), 3);
        QCOMPARE(warnings.at(0), S("Texts with line breaks, which a DIF file cannot hold: 1. The "
                                   "line breaks were written as spaces."));
        QVERIFY2(warnings.at(1).startsWith(S("Texts with characters that the Windows character "
                                             "set of this format cannot hold: 1.")),
                 qPrintable(warnings.at(1)));
        QCOMPARE(warnings.at(2), S("Numbers and amounts of zero, written as blanks: 2."));
        QVERIFY(writer->lostAnything());
    }

    // SYLK: texts with semicolons and line breaks, the Windows character set, and dates as the
    // 1900 date system counts them, the days before 1 March 1900 included; a date before 1900,
    // which it cannot count, as a text.
    void sylkReadsBack()
    {
        const QString file = newFolder(QStringLiteral("export")) + S("/machines.slk");
        auto writer = ty3::fileio::createTableWriter(ExportFormat::Sylk, file, settings());
        writer->begin({S("Name"), S("When")}, 5);
        writer->writeRow({text(S("Ünïcode café")), date(1900, 1, 1)});
        writer->writeRow({text(S("a;b\nc;")), date(1900, 2, 28, 8, 0, 0)});
        writer->writeRow({text(S("€ and Привет")), date(1900, 3, 1)});
        writer->writeRow({text(QString()), date(2024, 3, 15, 14, 30, 5)});
        writer->writeRow({null(), date(1899, 12, 31)});
        writer->commit();

        const QByteArray bytes = readFile(file);
        // The day numbers themselves, as the 1900 date system has them.
        QVERIFY(bytes.contains("\r\nF;P1;FG0G;Y3;X2\r\nC;Y3;X2;K1\r\n"));
        QVERIFY(bytes.contains("\r\nC;Y4;X2;K59.3333"));
        QVERIFY(bytes.contains("\r\nC;Y5;X2;K61\r\n"));
        QVERIFY(bytes.contains("\r\nC;Y6;X2;K45366.6042"));
        QVERIFY(bytes.contains("\r\nC;Y7;X2;K\"1899-12-31\"\r\n"));
        QVERIFY(bytes.contains("\r\nC;Y3;X1;K\"\xDCn\xEF"
                               "code caf\xE9\"\r\n"));
        QVERIFY(bytes.contains("\r\nC;Y4;X1;K\"a;;b\x1B :c;;\"\r\n"));

        const Sylk sylk = parseSylk(bytes);
        QVERIFY2(sylk.error.isEmpty(), qPrintable(sylk.error));
        const Grid want{
            {S("Name"), S("When")},
            {QString(), QString()},
            {S("Ünïcode café"), S("1900-01-01")},
            {S("a;b\nc;"), S("1900-02-28 08:00:00")},
            {S("€ and ??????"), S("1900-03-01")},
            {QString(), S("2024-03-15 14:30:05")},
            {QString(), S("1899-12-31")},
        };
        const QString difference = gridDifference(sylk.rows, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(writer->warnings().size(), 1);
        QVERIFY2(writer->warnings().first().contains(S("cannot hold: 1.")),
                 qPrintable(writer->warnings().first()));
    }

    // The text formats write dates year first, the same in each.
    void textFormatsWriteIsoDates_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("want");
        QTest::newRow("text") << int(ExportFormat::Text)
                              << QByteArray("\r\n2024-03-15 14:30:05,1999-12-31,0099-05-01\r\n");
        QTest::newRow("HTML") << int(ExportFormat::Html)
                              << QByteArray("<tr><td>2024-03-15 14:30:05</td><td>1999-12-31</td>"
                                            "<td>0099-05-01</td></tr>");
        QTest::newRow("XML") << int(ExportFormat::Xml)
                             << QByteArray("<Record><A>2024-03-15 14:30:05</A><B>1999-12-31</B>"
                                           "<C>0099-05-01</C></Record>");
        QTest::newRow("DIF") << int(ExportFormat::Dif)
                             << QByteArray("BOT\r\n1,0\r\n\"2024-03-15 14:30:05\"\r\n1,0\r\n"
                                           "\"1999-12-31\"\r\n1,0\r\n\"0099-05-01\"\r\n");
    }
    void textFormatsWriteIsoDates()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, want);
        const auto f = ExportFormat(format);
        const QString file =
            newFolder(QStringLiteral("export")) + S("/dates.") + ty3::fileio::exportFormatSuffix(f);
        auto writer = ty3::fileio::createTableWriter(f, file, settings());
        writer->begin({S("A"), S("B"), S("C")}, 1);
        writer->writeRow({date(2024, 3, 15, 14, 30, 5), date(1999, 12, 31), date(99, 5, 1)});
        writer->commit();
        const QByteArray bytes = readFile(file);
        QVERIFY2(bytes.contains(want), bytes.constData());
        if (f == ExportFormat::Xml) {
            QXmlStreamReader xml(bytes);
            QStringList values;
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name().size() == 1)
                    values << xml.readElementText();
            }
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            QCOMPARE(values,
                     (QStringList{S("2024-03-15 14:30:05"), S("1999-12-31"), S("0099-05-01")}));
        }
        QVERIFY(ty3::fileio::exportDateNote(f).contains(S("2024-03-15")));
    }

    // A full disk, in the middle of the rows or at the end: the old file as it was, nothing else
    // left on the disk, and the message says the disk is full.
    void everyWriterOnAFullDisk_data()
    {
        QTest::addColumn<int>("format");
        for (ExportFormat f : kFileFormats)
            QTest::newRow(qPrintable(ty3::fileio::exportFormatName(f))) << int(f);
    }
    void everyWriterOnAFullDisk()
    {
        QFETCH(int, format);
        const auto f = ExportFormat(format);
        ty3test::SmallDisk disk(256 * 1024);
        TY3_REQUIRE_SMALL_DISK(disk);
        const QString target = disk.filePath(S("machines.") + ty3::fileio::exportFormatSuffix(f));
        writeFile(target, "old contents");
        QRandomGenerator random(47);
        QString message;
        try {
            auto writer = ty3::fileio::createTableWriter(f, target, settings());
            const int rows = 3000;
            writer->begin({S("ID"), S("Notes"), S("Bought")}, rows);
            for (int i = 1; i <= rows; ++i)
                writer->writeRow({integer(i), text(noise(random, 200)), date(2024, 1, 1 + i % 28)});
            writer->commit();
            QFAIL("the export was written on a full disk");
        } catch (const ty3::FileError& e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(u'"' + target + S("\" cannot be written: the disk is full.")),
                 qPrintable(message));
        QVERIFY2(message.endsWith(S("The file that was there before has been left as it was.")),
                 qPrintable(message));
        QCOMPARE(readFile(target), QByteArray("old contents"));
        QCOMPARE(disk.files(), QStringList{QFileInfo(target).fileName()});

        // With room for it, the same writer on the same disk replaces the old file.
        auto writer = ty3::fileio::createTableWriter(f, target, settings());
        writer->begin({S("ID")}, 1);
        writer->writeRow({integer(7)});
        writer->commit();
        QVERIFY(readFile(target) != QByteArray("old contents"));
        QCOMPARE(disk.files(), QStringList{QFileInfo(target).fileName()});
    }

    // An export killed while it writes (a child process, killed outright): the old file as it
    // was, and nothing beside it once the next export in that folder has started.
    void killedExportLeavesNoLitter_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("text") << int(ExportFormat::Text);
        QTest::newRow("Excel") << int(ExportFormat::Excel);
        QTest::newRow("Lotus") << int(ExportFormat::Lotus);
    }
    void killedExportLeavesNoLitter()
    {
        QFETCH(int, format);
        const auto f = ExportFormat(format);
        const QString folder = newFolder(QStringLiteral("export"));
        const QString target = folder + S("/machines.") + ty3::fileio::exportFormatSuffix(f);
        writeFile(target, "old contents");

        killWhileWriting([&](const std::function<void()>& ready) {
            auto writer = ty3::fileio::createTableWriter(f, target, settings());
            writer->begin({S("ID"), S("Notes")}, 8000);
            QRandomGenerator random(7);
            for (int i = 1;; ++i) {
                writer->writeRow({integer(i), text(noise(random, 100))});
                if (i == 2000)
                    ready();
                if (i > 2000)
                    ::usleep(1000);
                if (i == 7999)
                    i = 2000; // on and on, within what a worksheet holds
            }
        });
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(readFile(target), QByteArray("old contents"));
        QStringList left = filesIn(folder);
        left.removeAll(QFileInfo(target).fileName());
        if (unnamedFiles(folder))
            QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
        for (const QString& name : left)
            QVERIFY2(ty3::AtomicFile::isTemporaryName(name), qPrintable(name));
        // The next export in the folder finds nothing to clear, or clears it.
        {
            auto next = ty3::fileio::createTableWriter(ExportFormat::Text, folder + S("/next.txt"),
                                                       settings());
        }
        QCOMPARE(filesIn(folder), QStringList{QFileInfo(target).fileName()});
    }
};

TY3_TEST_MAIN(TestExportFiles)
#include "tst_exportfiles.moc"
