// The helper process that reads .xls, Lotus and Quattro files, and the checks on what it sends:
// a stream out of order, a helper that crashes, hangs, sends rubbish or runs out of memory gives
// a clear message and nothing else; its limits are in force; the file name reaches it untouched.
#include "platform/core/Errors.h"
#include "platform/fileio/FramedSheetReader.h"
#include "platform/fileio/SheetFrames.h"
#include "platform/fileio/SourceFile.h"
#include "support/TestMain.h"
#include "support/Wk1Writer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <limits>
#include <string>

#include <unistd.h>

using ty3::fileio::FramedSheetReader;
using ty3::fileio::ReadRow;
using ty3::fileio::TableReader;
namespace frames = ty3::sheetframes;

namespace {

// Runs the spreadsheet reader's helper process, both the real one and shell scripts standing in
// for it, and feeds hand-built frame streams to FramedSheetReader to check what the import sees. A
// stream is built with frames::Writer: a magic, a workbook frame, a sheet frame with its declared
// row count, then rows and their cells, and an end or failure frame. readAll drains any
// TableReader into an Outcome that holds the rows read so far and the FileError message, if one
// was thrown. init runs before each test and restores the real helper and default limits, because
// several tests replace the helper program or tighten its limits.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Builds a path to a checked-in sample file, such as machines.xls, under the source tree's reader
// data.
QString fixture(const char* name)
{
    return S(TY3_SOURCE_DIR "/tests/import/data/readers/") + S(name);
}

// Paths under the test's temporary root, where the scripts, streams and copied books are written.
QString tempFile(const QString& name)
{
    return ty3test::tempRoot() + QLatin1Char('/') + name;
}

// Copies the writer's byte buffer into a QByteArray of the same length, so embedded zero bytes are
// kept.
QByteArray bytes(const frames::Writer& w)
{
    return QByteArray(w.bytes.data(), qsizetype(w.bytes.size()));
}

/// magic, a workbook of one sheet "Data", the sheet with `rows` rows, and a header row "Name".
frames::Writer sheetStart(std::uint32_t rows = 10)
{
    frames::Writer w;
    w.magic();
    const std::string names[] = {"Data"};
    w.workbook(names, 1);
    w.sheet(0, rows);
    // Row 0 is the header, so a test's own rows start at index 1 and must rise from there.
    w.row(0, 1);
    w.text(0, "Name");
    return w;
}

/// What reading gives: the rows, or the message of the failure (opening or reading).
struct Outcome {
    // Empty when nothing threw; the rows read before a failure stay in rows.
    QString error;
    QList<ReadRow> rows;
};

// Opening happens inside the try, so a FileError thrown while the helper starts or the stream's
// head is parsed is captured like one thrown mid-read.
Outcome readAll(const std::function<std::unique_ptr<TableReader>()>& open)
{
    Outcome out;
    try {
        const std::unique_ptr<TableReader> reader = open();
        ReadRow row;
        while (reader->next(row))
            out.rows << row;
    } catch (const ty3::FileError& e) {
        out.error = e.message();
    }
    return out;
}

// Reads an in-memory stream as if the helper had sent it for a file named book.xls, which is why
// the expected messages name book.xls.
Outcome readStream(const QByteArray& stream)
{
    return readAll([&] { return FramedSheetReader::fromBytes(S("book.xls"), stream, true); });
}

// Goes through openTableReader, so the configured helper program really runs on the file.
Outcome readFile(const QString& file, ty3::fileio::FileKind kind = ty3::fileio::FileKind::Xls)
{
    return readAll(
        [&] { return ty3::fileio::openTableReader(file, kind, ty3::fileio::TextOptions()); });
}

/// A stand-in for the helper: a shell script.
QString script(const QString& name, const QByteArray& body)
{
    // Returns an empty path if the file cannot be written, which the helper setter then receives.
    const QString path = tempFile(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + body + "\n") < 0)
        return {};
    f.close();
    // Owner-only execute permission is enough for this process to run the script.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestSheetHelper : public QObject {
    Q_OBJECT

private slots:
    // Tests below change the helper and its limits; this resets both before every test so no
    // change leaks into the next one.
    void init()
    {
        ty3::fileio::setSheetHelperProgram(S(TY3_BIN_DIR "/ty3sheetread"));
        ty3::fileio::setSheetHelperLimits(ty3::fileio::HelperLimits());
    }

    // Each kind of cell as the other spreadsheet readers give it.
    void cells()
    {
        // Two sheet names, six declared rows, and rows 0, 2, 4 and 5 with gaps, so missing rows
        // and missing cells are both covered.
        frames::Writer w;
        w.magic();
        const std::string names[] = {"First", "Zweites Blatt"};
        w.workbook(names, 2);
        w.sheet(0, 6);
        w.row(0, 5);
        w.text(0, "A");
        w.text(1, "B");
        w.text(3, "D");
        w.text(4, "E");
        w.text(5, "F");
        w.row(2, 6);
        // Non-ASCII text and an embedded line break, which must pass through unchanged.
        w.text(0, "Ünïcode €\nzwei");
        w.number(1, 1234.5);
        w.text(2, "2021-03-14", frames::Date);
        w.text(3, "2020-12-01 09:30:00", frames::Date);
        w.boolean(4, true);
        w.text(5, "#N/A", frames::ErrorValue);
        w.row(4, 3);
        w.number(0, -2.5e-7);
        w.text(1, "2020-12-01 00:00:00", frames::Date);
        w.text(3, "13:45:00", frames::Date);
        w.row(5, 1);
        w.boolean(2, false);
        w.end();

        const auto reader = FramedSheetReader::fromBytes(S("book.xls"), bytes(w), true);
        QCOMPARE(reader->sheetNames(), (QStringList{S("First"), S("Zweites Blatt")}));
        // Header cell 2 was never sent, so its name is made up from its 1-based position: "Column
        // 3".
        QCOMPARE(reader->columnNames(),
                 (QStringList{S("A"), S("B"), S("Column 3"), S("D"), S("E"), S("F")}));
        // After the header, one of the six declared rows has been consumed: 1/6.
        QCOMPARE(reader->progress(), 1.0 / 6);
        QStringList got;
        ReadRow row;
        while (reader->next(row))
            got << S("%1:%2").arg(row.line).arg(row.cells.join(QLatin1Char('|')));
        QCOMPARE(got, (QStringList{S("3:Ünïcode €\nzwei|1234.5|2021-03-14|2020-12-01 09:30:00|"
                                     "True|#N/A"),
                                   S("5:-0.00000025|2020-12-01||13:45:00||"), S("6:||False|||")}));
        // Once every row is read, progress reaches exactly 1.0 even though rows 1 and 3 never
        // came.
        QCOMPARE(reader->progress(), 1.0);
    }

    // A stream that breaks the rules is refused as a whole, with what was wrong; a row that only
    // holds a cell too long or too far out fails alone.
    void stream_data()
    {
        // Each case gives a whole stream, the part of the message expected (empty for none), and
        // the rows expected, rendered as the stream test renders them.
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("error");    // a part of the message, or empty
        QTest::addColumn<QStringList>("rows"); // rows read: cells joined by '|', or the error

        const auto add = [](const char* name, const frames::Writer& w, const char* error,
                            const QStringList& rows = {}) {
            QTest::newRow(name) << bytes(w) << S(error) << rows;
        };
        {
            // The baseline: a header, one row and an end frame read without error.
            frames::Writer w = sheetStart();
            w.row(1, 1);
            w.text(0, "x");
            w.end();
            add("well formed", w, "", {S("x")});
        }
        // An empty writer has not even the magic, so the reader reports that nothing was sent.
        add("nothing", frames::Writer(),
            "book.xls could not be read: the spreadsheet reader "
            "sent nothing.");
        {
            frames::Writer w;
            // Plain CSV text in place of frames, refused at the very start.
            w.bytes = "Description,Location\n";
            add("not frames", w, "it does not begin as it should, at byte 8)");
        }
        {
            frames::Writer w = sheetStart();
            w.frame('Q', "");
            add("unknown frame", w, "a frame 'Q' where a row belongs");
        }
        {
            frames::Writer w = sheetStart();
            w.frame('\0', "");
            add("frame of no letter", w, "a frame 0x00 where a row belongs");
        }
        {
            frames::Writer w = sheetStart();
            // A row frame type followed by a length field of 0xFFFFFFFF, the largest 32-bit
            // length; it must be refused by its size rather than waited for or allocated.
            w.bytes += 'R';
            frames::Writer::put32(w.bytes, 0xFFFFFFFF);
            add("frame too long", w, "a frame of 4294967295 bytes");
        }
        {
            frames::Writer w = sheetStart();
            w.row(1, 1);
            w.text(0, "cut off here");
            // Dropping the last four bytes leaves the text frame incomplete.
            w.bytes.resize(w.bytes.size() - 4);
            add("cut in a frame", w, "it is cut off in a frame");
        }
        {
            frames::Writer w = sheetStart();
            w.row(1, 1);
            w.text(0, "x");
            // Without an end frame the row before still arrives, and only then does the early end
            // fail.
            add("no end", w,
                "book.xls could not be read: the spreadsheet reader's answer makes no sense (it "
                "ends early, at byte 89).",
                {S("x")});
        }
        {
            frames::Writer w = sheetStart();
            w.row(1, 2);
            w.text(0, "x");
            w.end();
            add("fewer cells than said", w, "a frame 'E' where a cell belongs");
        }
        {
            frames::Writer w = sheetStart();
            // Row 3 then row 2: the first is delivered, the second is refused and named by its
            // 1-based number.
            w.row(3, 1);
            w.text(0, "x");
            w.row(2, 1);
            w.text(0, "y");
            add("rows out of order", w, "row 3 out of order", {S("x")});
        }
        {
            // With two rows declared, index 2 lies past the count and is reported in the same way
            // as rows out of order.
            frames::Writer w = sheetStart(2);
            w.row(2, 1);
            w.text(0, "x");
            add("row past the count", w, "row 3 out of order");
        }
        {
            // Cell 2 sent before cell 1 in the same row.
            frames::Writer w = sheetStart();
            w.row(1, 2);
            w.text(2, "x");
            w.text(1, "y");
            add("cells out of order", w, "cells out of order");
        }
        {
            frames::Writer w = sheetStart();
            // A row frame that promises no cells.
            w.row(1, 0);
            add("row of no cells", w, "a row of 0 cells");
        }
        // Wraps one bad cell between a valid start and a row holding "after"; a stream-level
        // refusal stops before "after", while a cell-level fault yields an error row and then
        // "after".
        const auto oneCell = [&](const char* name, const std::function<void(frames::Writer&)>& cell,
                                 const char* error, const QStringList& rows = {}) {
            frames::Writer w = sheetStart();
            w.row(1, 1);
            cell(w);
            w.row(2, 1);
            w.text(0, "after");
            w.end();
            add(name, w, error, rows);
        };
        oneCell(
            "text not UTF-8", [](frames::Writer& w) { w.text(0, "caf\xE9"); },
            "a text that is not UTF-8");
        oneCell(
            "no such day", [](frames::Writer& w) { w.text(0, "2021-02-29", frames::Date); },
            "a date that is none");
        oneCell(
            "no such time",
            [](frames::Writer& w) { w.text(0, "2021-02-28 24:00:00", frames::Date); },
            "a date that is none");
        oneCell(
            "not a number",
            [](frames::Writer& w) { w.number(0, std::numeric_limits<double>::quiet_NaN()); },
            "a number that is none");
        oneCell(
            "number too short",
            [](frames::Writer& w) { w.frame('C', std::string("\0\0\0\0\2\0\0\0", 8)); },
            "a number of the wrong size");
        oneCell(
            "yes/no of 2", [](frames::Writer& w) { w.frame('C', std::string("\0\0\0\0\4\2", 6)); },
            "neither");
        oneCell(
            "unknown cell type",
            [](frames::Writer& w) { w.frame('C', std::string("\0\0\0\0\x09", 5)); },
            "a cell of unknown type 9");
        oneCell(
            "error value with a line break",
            [](frames::Writer& w) { w.text(0, "#N/A\n", frames::ErrorValue); },
            "an error value that is not plain text");
        // Both the tooLong frame and a text of kMaxCellChars + 1 characters must give this same
        // per-row message.
        const QString tooLong =
            S("A cell is longer than %1 characters").arg(ty3::fileio::SheetReader::kMaxCellChars);
        oneCell("too long", [](frames::Writer& w) { w.tooLong(0); }, "",
                {S("error: ") + tooLong, S("after")});
        oneCell("huge text",
                [](frames::Writer& w) {
                    w.text(0, std::string(ty3::fileio::SheetReader::kMaxCellChars + 1, 'a'));
                },
                "", {S("error: ") + tooLong, S("after")});
        // Column 20000 is out of range, so only that row fails and reading goes on.
        oneCell("past the last column", [](frames::Writer& w) { w.text(20000, "far"); }, "",
                {S("error: A cell is past the last column"), S("after")});
        {
            // A valid stream with trailing bytes after its end frame.
            frames::Writer w = sheetStart();
            w.end();
            w.bytes += "more";
            add("bytes after the end", w, "bytes after its end");
        }
        {
            // A workbook frame with no names and a count of 0.
            frames::Writer w;
            w.magic();
            w.workbook(nullptr, 0);
            add("no sheets", w, "a workbook of 0 sheets");
        }
        {
            // Only sheet 0 may be sent; a sheet frame for index 1 is refused.
            frames::Writer w;
            w.magic();
            const std::string names[] = {"A", "B"};
            w.workbook(names, 2);
            w.sheet(1, 10);
            add("second sheet", w, "a sheet other than the first");
        }
        {
            // A sheet declared with 0 rows and ended at once gives its own message rather than a
            // protocol error.
            frames::Writer w;
            w.magic();
            const std::string names[] = {"Empty"};
            w.workbook(names, 1);
            w.sheet(0, 0);
            w.end();
            add("empty sheet", w, "The first worksheet of book.xls holds no rows to import.");
        }
        // What the helper reports of the file.
        const auto failure = [&](const char* name, frames::FailureCode code, const char* error) {
            // Each failure frame carries a code and the number -7, which shows up in the message
            // for damaged files.
            frames::Writer w;
            w.magic();
            w.failure(code, -7);
            add(name, w, error);
        };
        failure("not this format", frames::NotThisFormat,
                "book.xls could not be read: it is not a spreadsheet.");
        failure("protected", frames::Protected, "it is protected with a password");
        failure("damaged", frames::Damaged,
                "book.xls could not be read: it is damaged (error -7).");
        failure("no worksheet", frames::NoSheet, "it has no worksheet");
        failure("out of memory", frames::OutOfMemory, "it needs more memory than an import may");
        failure("text document", frames::NotASheet, "not a spreadsheet");
        failure("unreadable", frames::Unreadable, "the spreadsheet reader cannot take it apart");
        failure("unknown failure", frames::FailureCode(99), "an unknown failure");
        {
            // A failure frame after a delivered row: the row is kept and the failure still raised.
            frames::Writer w = sheetStart();
            w.row(1, 1);
            w.text(0, "x");
            w.failure(frames::Damaged, -23);
            add("failure after rows", w, "it is damaged (error -23)", {S("x")});
        }
    }

    void stream()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, error);
        QFETCH(QStringList, rows);
        // Rows are collected even when an error is expected, so partial output is compared too.
        const Outcome got = readStream(stream);
        // An empty expected error demands no error at all; otherwise the message need only contain
        // the expected part.
        if (error.isEmpty())
            QVERIFY2(got.error.isEmpty(), qPrintable(got.error));
        else
            QVERIFY2(got.error.contains(error), qPrintable(got.error));
        QStringList read;
        for (const ReadRow& r : got.rows)
            read << (r.error.isEmpty() ? r.cells.join(QLatin1Char('|')) : S("error: ") + r.error);
        QCOMPARE(read, rows);
    }

    // A helper that fails in any way is a message; the program goes on.
    void helperFails_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("rows");
        // The shell sends SIGSEGV to itself, so the process ends by signal 11.
        QTest::newRow("crash") << QByteArray("kill -SEGV $$")
                               << S("book.xls could not be read: the spreadsheet reader stopped "
                                    "on it (signal 11); the file is probably damaged.")
                               << 0;
        // exec makes the sleep itself the helper process; with idleSeconds set to 1 below, it is
        // stopped after one second of silence.
        QTest::newRow("hang") << QByteArray("exec sleep 60")
                              << S("book.xls could not be read: the spreadsheet reader gave no "
                                   "answer for 1 seconds.")
                              << 0;
        QTest::newRow("rubbish") << QByteArray("echo Segmentation fault")
                                 << S("the spreadsheet reader's answer makes no sense (it does not "
                                      "begin as it should")
                                 << 0;
        QTest::newRow("exit code") << QByteArray("exit 3")
                                   << S("book.xls could not be read: the spreadsheet reader ended "
                                        "with code 3.")
                                   << 0;
        // These helpers first send the partial stream, one row, and then crash or hang, so one row
        // arrives before the error.
        QTest::newRow("crash after rows")
            << QByteArray("cat \"$TY3_STREAM\"; kill -SEGV $$")
            << S("the spreadsheet reader stopped on it (signal 11)") << 1;
        QTest::newRow("hang after rows") << QByteArray("cat \"$TY3_STREAM\"; exec sleep 60")
                                         << S("gave no answer for 1 seconds") << 1;
    }

    void helperFails()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(int, rows);
        // A stream cut off after two rows, for the helpers that fail part of the way.
        frames::Writer w = sheetStart();
        w.row(1, 1);
        w.text(0, "x");
        const QString stream = tempFile(S("partial.frames"));
        QFile f(stream);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes(w));
        f.close();
        // The scripts find this stream through the environment variable.
        qputenv("TY3_STREAM", QFile::encodeName(stream));

        // Each data row gets its own script, named from its tag with spaces turned into dashes,
        // e.g. helper-crash-after-rows.sh.
        ty3::fileio::setSheetHelperProgram(
            script(S("helper-%1.sh")
                       .arg(QString::fromLatin1(QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('-'))),
                   body));
        ty3::fileio::HelperLimits limits;
        limits.idleSeconds = 1;
        ty3::fileio::setSheetHelperLimits(limits);
        // The book's content does not matter to the scripts; it is copied so the message names
        // book.xls.
        QFile::copy(fixture("machines.xls"), tempFile(S("book.xls")));
        const Outcome got = readFile(tempFile(S("book.xls")));
        QVERIFY2(got.error.contains(error), qPrintable(got.error));
        QCOMPARE(got.rows.size(), rows);
    }

    void helperMissing()
    {
        // A path that does not exist, so the helper cannot even be started.
        ty3::fileio::setSheetHelperProgram(tempFile(S("no-such-helper")));
        const Outcome got = readFile(fixture("machines.xls"));
        QVERIFY2(
            got.error.startsWith(S("machines.xls could not be read: the spreadsheet reader ")) &&
                got.error.contains(S("cannot be started")),
            qPrintable(got.error));
    }

    // The helper runs with the limits set, the mode and the file as its two arguments, and
    // nothing to read on its standard input.
    void helperLimitsAndArguments()
    {
        frames::Writer w = sheetStart();
        w.row(1, 1);
        w.text(0, "limits in force");
        w.end();
        const QString stream = tempFile(S("good.frames"));
        QFile f(stream);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes(w));
        f.close();
        const QString book = tempFile(S("limits.xls"));
        QVERIFY(QFile::copy(fixture("machines.xls"), book));
        // Each check exits with its own code, 11 to 15, so a failing limit, argument or stdin
        // check shows up as a distinct exit code in the error message.
        ty3::fileio::setSheetHelperProgram(
            script(S("helper-limits.sh"),
                   "[ \"$(ulimit -v)\" = 262144 ] || exit 11\n"
                   "[ \"$(ulimit -t)\" = 37 ] || exit 12\n"
                   "[ \"$(ulimit -c)\" = 0 ] || exit 13\n"
                   "[ \"$#\" = 2 ] && [ \"$1\" = xls ] && [ \"$2\" = \"$TY3_BOOK\" ] || exit 14\n"
                   "[ -z \"$(cat)\" ] || exit 15\n"
                   "exec cat \"$TY3_STREAM\""));
        qputenv("TY3_STREAM", QFile::encodeName(stream));
        qputenv("TY3_BOOK", QFile::encodeName(book));
        ty3::fileio::HelperLimits limits;
        // 256 MiB is 268,435,456 bytes; ulimit -v reports kibibytes, hence 262144 in the script.
        limits.memoryBytes = 256 * 1024 * 1024;
        limits.cpuSeconds = 37;
        ty3::fileio::setSheetHelperLimits(limits);
        const Outcome got = readFile(book);
        QVERIFY2(got.error.isEmpty(), qPrintable(got.error));
        QCOMPARE(got.rows.size(), 1);
        QCOMPARE(got.rows[0].cells, QStringList{S("limits in force")});
    }

    // The memory limit holds the real helper. A sheet that claims 65,536 rows of 256 columns
    // costs nothing until its cells come; one of millions of cells (made here: an Excel 3.0
    // worksheet of number records, which the reader keeps until the sheet's end) does not fit
    // a small limit, and the refusal names it.
    void memoryLimit()
    {
        ty3::fileio::HelperLimits limits;
        // 96 MiB is 100,663,296 bytes, the figure the refusal below must name.
        limits.memoryBytes = 96 * 1024 * 1024;
        ty3::fileio::setSheetHelperLimits(limits);
        // The sample only claims a large sheet, yet it reads its 3 rows within the limit.
        const Outcome claims = readFile(fixture("big_dimensions.xls"));
        QVERIFY2(claims.error.isEmpty(), qPrintable(claims.error));
        QCOMPARE(claims.rows.size(), 3);

        // Writes one record: its 16-bit type and 16-bit data length, both low byte first, then the
        // data.
        const auto record = [](QByteArray& to, quint16 type, const QByteArray& data) {
            const char head[4] = {char(type & 0xFF), char(type >> 8), char(data.size() & 0xFF),
                                  char(data.size() >> 8)};
            to.append(head, 4).append(data);
        };
        QByteArray book;
        record(book, 0x0209, QByteArray("\0\0\x10\0\0\0", 6)); // BOF of a worksheet
        QByteArray rk(10, '\0');
        rk[6] = '\x06'; // the number 1 (an RK of an integer)
        // 65,536 rows of 70 records make 4,587,520 cells; at 14 bytes a record the book is about
        // 64 million bytes.
        for (int row = 0; row < 65536; ++row) {
            rk[0] = char(row & 0xFF);
            rk[1] = char(row >> 8);
            for (int column = 0; column < 70; ++column) {
                rk[2] = char(column);
                record(book, 0x027E, rk);
            }
        }
        // A last record of type 0x000A with no data ends the book.
        record(book, 0x000A, QByteArray());
        const QString many = tempFile(S("many_cells.xls"));
        QFile f(many);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(book), book.size());
        f.close();
        // Frees the large buffer before the helper runs.
        book.clear();
        // The message must be exact, naming the file and the limit in MiB.
        const Outcome tight = readFile(many);
        QCOMPARE(tight.error, S("many_cells.xls could not be read: it needs more memory than "
                                "an import may take (96 MiB)."));
    }

    // The file's name is handed over as it is: no shell sees it.
    void fileNameIsOneArgument()
    {
        const QString dir = tempFile(S("names"));
        QVERIFY(QDir().mkpath(dir));
        // Spaces, a semicolon, command substitution, quotes and a glob, all of which a shell would
        // act on.
        const QString odd = dir + S("/a b; touch pwned $(touch pwned2) 'q' \"r\" *.xls");
        QVERIFY(QFile::copy(fixture("machines.xls"), odd));
        const QString before = QDir::currentPath();
        // Any touch that ran would create its file in this directory, where the check below looks.
        QDir::setCurrent(dir);
        const Outcome got = readFile(odd);
        QDir::setCurrent(before);
        QVERIFY2(got.error.isEmpty(), qPrintable(got.error));
        QCOMPARE(got.rows.size(), 3);
        // Only the copied book may be there: no pwned or pwned2 file appeared.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QFileInfo(odd).fileName()});
    }

    // The fuzzing corpus of the stream, replayed: refused with a message or read to its end.
    void fuzzCorpus_data()
    {
        QTest::addColumn<QString>("file");
        // One data row for each file in the corpus directory, tagged with its file name.
        QDirIterator it(S(TY3_SOURCE_DIR "/fuzz/corpus/frames"), QDir::Files);
        while (it.hasNext()) {
            const QString file = it.next();
            QTest::newRow(qPrintable(it.fileName())) << file;
        }
    }

    void fuzzCorpus()
    {
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Outcome got = readStream(f.readAll());
        // Every input must end in a message or in at least one row; no input may give silently
        // nothing.
        QVERIFY(!got.error.isEmpty() || !got.rows.isEmpty());
        // A row that carries an error must carry no cells with it.
        for (const ReadRow& r : got.rows)
            QVERIFY(r.error.isEmpty() || r.cells.isEmpty());
    }

    // The import runs the event loop between rows (its progress dialog): the helper's end, seen
    // there, is no failure.
    void eventsBetweenRows()
    {
        auto reader = ty3::fileio::openTableReader(
            fixture("machines.xls"), ty3::fileio::FileKind::Xls, ty3::fileio::TextOptions());
        QStringList got;
        ReadRow row;
        while (reader->next(row)) {
            got << row.cells.value(0);
            // The 200 ms wait runs the event loop, where the helper may be seen to exit before
            // every row has been taken.
            QTest::qWait(200);
        }
        QCOMPARE(got, (QStringList{S("PC-101"), S("PC-102"), S("PC-103")}));
    }

    // A reader left before its end stops the helper: its process is gone, neither running on
    // nor waiting to be reaped.
    void leftEarly()
    {
        // A worksheet far longer than a pipe holds: the helper is still writing when the reader
        // is left.
        ty3test::Wk1Writer sheet;
        sheet.label(0, 0, "Description");
        // 8000 rows of 4 labels of about 47 characters, well over a megabyte, far beyond what a
        // pipe buffers.
        for (quint16 r = 1; r <= 8000; ++r) {
            for (quint16 c = 0; c < 4; ++c)
                sheet.label(c, r, "PC-" + QByteArray::number(100 + r) + QByteArray(40, 'x'));
        }
        const QString book = tempFile(S("early.wk1"));
        QFile file(book);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sheet.finish());
        file.close();
        // The helpers this process started that the system still knows, running or ended but
        // not yet reaped, as "pid state".
        const auto helpers = [] {
            QStringList out;
            // Matches processes whose parent field in /proc/PID/stat is this test process.
            const QByteArray parent = QByteArray::number(qint64(::getpid()));
            for (const QString& pid : QDir(S("/proc")).entryList(QDir::Dirs)) {
                QFile f(S("/proc/") + pid + S("/stat"));
                if (!pid.at(0).isDigit() || !f.open(QIODevice::ReadOnly))
                    continue;
                // "pid (name) state parent ...": the name may hold spaces and parentheses.
                const QByteArray stat = f.readAll();
                // The name sits between the first "(" and the last ") ", so a name holding either
                // still parses.
                const qsizetype open = stat.indexOf('(');
                const qsizetype close = stat.lastIndexOf(") ");
                if (open < 0 || close < open)
                    continue;
                // After the name come the state and then the parent pid, so rest[0] is the state
                // and rest[1] the parent.
                const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
                if (rest.size() > 1 && rest.at(1) == parent &&
                    stat.mid(open + 1, close - open - 1) == "ty3sheetread")
                    out << pid + u' ' + QString::fromLatin1(rest.at(0));
            }
            return out;
        };

        auto reader = ty3::fileio::openTableReader(book, ty3::fileio::FileKind::Lotus,
                                                   ty3::fileio::TextOptions());
        ReadRow row;
        // Only the first row is taken, leaving the helper blocked on a full pipe.
        QVERIFY(reader->next(row));
        QCOMPARE(row.cells.value(0), S("PC-101") + QString(40, u'x'));
        // The helper is there and alive: the check below can fail.
        const QStringList running = helpers();
        // Exactly one helper must exist and not be a zombie (state Z), or the empty list after
        // reset would prove nothing.
        QCOMPARE(running.size(), 1);
        QVERIFY2(!running.first().endsWith(S(" Z")), qPrintable(running.first()));

        // Destroying the reader must stop the helper and reap it, so neither a running nor a
        // zombie entry remains.
        reader.reset(); // must neither hang nor leave the helper behind
        QCOMPARE(helpers(), QStringList());
    }
};

// Expands to the test's main function for this class.
TY3_TEST_MAIN(TestSheetHelper)
#include "tst_sheethelper.moc"
