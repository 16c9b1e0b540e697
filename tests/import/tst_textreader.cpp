// The text readers: well-formed files of each layout, and malformed files that must give a clear
// message (for the file or for the row) and never bring the program down.
#include "platform/core/Errors.h"
#include "platform/fileio/SourceFile.h"
#include "platform/fileio/TextReader.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <iconv.h>

using ty3::fileio::ReadRow;
using ty3::fileio::TextOptions;
using ty3::fileio::TextReader;

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

QString fixture(const QString& name)
{
    return QStringLiteral(TY3_SOURCE_DIR "/tests/import/data/") + name;
}

/// The text in a character set, as the C library's converter writes it.
QByteArray encoded(const QString& text, const char* encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == iconv_t(-1))
        return {};
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* from = in.data();
    char* to = out.data();
    size_t inLeft = size_t(in.size());
    size_t outLeft = size_t(out.size());
    const size_t r = iconv(cd, &from, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return {};
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString file = ty3test::tempRoot() + QLatin1Char('/') + name;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return file;
}

QList<ReadRow> readAll(TextReader& reader)
{
    QList<ReadRow> rows;
    ReadRow row;
    while (reader.next(row))
        rows << row;
    return rows;
}

/// A file being written with the rows it should read back as.
struct Written {
    QByteArray bytes = "A,B,C\r\n";
    qint64 line = 2;
    QList<QStringList> cells;
    QList<qint64> lines;

    /// One row: `raw` as it stands in the file (without its row end), `values` as read back,
    /// `breaks` the line breaks inside its quotes.
    void add(const QByteArray& raw, const QStringList& values, int breaks, const char* end)
    {
        bytes += raw;
        bytes += end;
        cells << values;
        lines << line;
        line += breaks + 1;
    }
    bool save(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};

} // namespace

class TestTextReader : public QObject {
    Q_OBJECT

private slots:
    void quotedDelimited()
    {
        TextOptions options;
        options.delimiter = QLatin1Char(';');
        TextReader reader(fixture(QStringLiteral("networks_quoted.csv")), options);
        QCOMPARE(reader.columnNames(),
                 (QStringList{QStringLiteral("Description"), QStringLiteral("Type"),
                              QStringLiteral("Notes")}));
        const QList<ReadRow> rows = readAll(reader);
        QCOMPARE(rows.size(), 3);
        // Delimiter and doubled quotes inside quotes, a line break inside quotes.
        QCOMPARE(rows[0].cells, (QStringList{QStringLiteral("Main; LAN"),
                                             QStringLiteral("Cat \"6\""), QStringLiteral("a\nb")}));
        QCOMPARE(rows[0].line, 2);
        // LF, an empty line and a lone CR end rows too.
        QCOMPARE(rows[1].cells,
                 (QStringList{QStringLiteral("WAN"), QStringLiteral("Fibre"), QString()}));
        QCOMPARE(rows[1].line, 5);
        QCOMPARE(rows[2].cells,
                 (QStringList{QStringLiteral("DMZ"), QString(), QStringLiteral("x")}));
        QCOMPARE(rows[2].line, 6);
        QCOMPARE(reader.progress(), 1.0);
    }

    void withoutHeader()
    {
        TextOptions options;
        options.headerRow = false;
        TextReader reader(fixture(QStringLiteral("ragged.csv")), options);
        QCOMPARE(reader.columnNames(),
                 (QStringList{QStringLiteral("Column 1"), QStringLiteral("Column 2")}));
        const QList<ReadRow> rows = readAll(reader);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].cells,
                 (QStringList{QStringLiteral("Description"), QStringLiteral("Type")}));
        QCOMPARE(rows[2].cells, QStringList{QStringLiteral("WAN")});
        QCOMPARE(rows[3].cells.size(), 3);
    }

    void fixedWidth()
    {
        TextOptions options;
        options.layout = TextOptions::Layout::FixedWidth;
        options.widths = {20, 10};
        TextReader reader(fixture(QStringLiteral("networks_fixed.txt")), options);
        QCOMPARE(reader.columnNames(),
                 (QStringList{QStringLiteral("Description"), QStringLiteral("Type")}));
        const QList<ReadRow> rows = readAll(reader);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].cells, (QStringList{QStringLiteral("LAN"), QStringLiteral("Ethernet")}));
        QCOMPARE(rows[1].cells, (QStringList{QStringLiteral("WAN"), QStringLiteral("Fibre")}));
        QCOMPARE(rows[1].line, 3);
    }

    void encodings_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("error");
        QTest::newRow("windows-1252") << QStringLiteral("WINDOWS-1252") << QStringLiteral("Büro")
                                      << QStringLiteral("Café €") << QString();
        QTest::newRow("cp1252") << QStringLiteral("cp1252") << QStringLiteral("Büro")
                                << QStringLiteral("Café €") << QString();
        QTest::newRow("latin-1") << QStringLiteral("ISO-8859-1") << QStringLiteral("Büro")
                                 << QStringLiteral("Café \u0080") << QString();
        QTest::newRow("mac roman") << QStringLiteral("MACINTOSH") << QStringLiteral("B\u00B8ro")
                                   << QStringLiteral("Caf\u00C8 \u00C4") << QString();
        // The wrong character set: the row is marked with a hint, the bad bytes shown as such.
        QTest::newRow("utf-8") << QStringLiteral("UTF-8") << QStringLiteral("B\uFFFDro")
                               << QStringLiteral("Caf\uFFFD \uFFFD")
                               << QStringLiteral("not valid UTF-8 text");
    }

    void encodings()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, error);
        const QString file = fixture(QStringLiteral("windows1252.csv"));
        QCOMPARE(ty3::fileio::guessTextOptions(file).encoding, QStringLiteral("WINDOWS-1252"));
        TextOptions options;
        options.encoding = encoding;
        TextReader reader(file, options);
        const QList<ReadRow> rows = readAll(reader);
        QCOMPARE(rows.size(), 1);
        QVERIFY2(error.isEmpty() ? rows[0].error.isEmpty() : rows[0].error.contains(error),
                 qPrintable(rows[0].error));
        QCOMPARE(rows[0].cells, (QStringList{first, second}));
    }

    // Every set the C library's converter knows is offered once, the common ones first, and
    // each one offered is one the reader can read in.
    void offeredEncodings()
    {
        const QList<ty3::fileio::EncodingInfo>& list = ty3::fileio::textEncodings();
        QVERIFY2(list.size() > 150, qPrintable(QString::number(list.size())));
        QCOMPARE(list.at(0).name, QStringLiteral("UTF-8"));
        QCOMPARE(list.at(1).name, QStringLiteral("WINDOWS-1252"));
        QStringList common;
        QSet<QString> seen;
        bool pastCommon = false;
        for (const ty3::fileio::EncodingInfo& e : list) {
            QVERIFY2(!(e.common && pastCommon), qPrintable(e.name));
            pastCommon = pastCommon || !e.common;
            if (e.common)
                common << e.name;
            const QString main = ty3::fileio::canonicalEncoding(e.name);
            QVERIFY2(!main.isEmpty() && !seen.contains(main), qPrintable(e.name));
            seen.insert(main);
            ty3::fileio::TextDecoder decoder(e.name); // throws when it cannot be read in
        }
        for (const char* name : {"MACINTOSH", "ISO-8859-1", "ISO-8859-15", "UTF-16"})
            QVERIFY2(common.contains(QLatin1String(name)), name);
        for (const char* name : {"CP1252", "windows-1252", "mac", "latin1"})
            QVERIFY2(seen.contains(ty3::fileio::canonicalEncoding(QLatin1String(name))), name);
        QVERIFY(ty3::fileio::canonicalEncoding(QStringLiteral("no-such-set")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(ty3::FileError,
                                 ty3::fileio::TextDecoder(QStringLiteral("no-such-set")));
        QVERIFY(ty3::fileio::isUtf8Encoding(QStringLiteral("utf8")));
        QVERIFY(!ty3::fileio::isUtf8Encoding(QStringLiteral("UTF-16")));
    }

    // The decoder takes a text in pieces: a character cut between two reads comes out whole, a
    // byte the set does not have is marked.
    void decoderInPieces()
    {
        ty3::fileio::TextDecoder sjis(QStringLiteral("SHIFT_JIS"));
        QByteArray out;
        sjis.decode("a\x82", 2, out);
        sjis.decode("\xA0"
                    "b",
                    2, out);
        sjis.decode("", 0, out, true);
        QCOMPARE(QString::fromUtf8(out), QStringLiteral("a\u3042b"));

        ty3::fileio::TextDecoder cp1252(QStringLiteral("WINDOWS-1252"));
        out.clear();
        cp1252.decode("x\x81y\x80", 4, out, true);
        QCOMPARE(out, QByteArray("x\xFFy\xE2\x82\xAC"));

        ty3::fileio::TextDecoder utf16(QStringLiteral("UTF-16LE"));
        out.clear();
        utf16.decode("A\0\xE9", 3, out);
        utf16.decode("\0", 1, out, true);
        QCOMPARE(QString::fromUtf8(out), QStringLiteral("A\u00E9"));
        out.clear();
        ty3::fileio::TextDecoder cut(QStringLiteral("UTF-16LE"));
        cut.decode("A\0B", 3, out, true); // half a character at the end
        QCOMPARE(out, QByteArray("A\xFF"));
    }

    // Files of the kind met in the field: an older Mac export with CR line ends and Mac Roman
    // bytes; a UTF-8 file with a few stray bytes (stays UTF-8, only those rows are marked);
    // UTF-16 with its byte order mark.
    void realWorldFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("guessed");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QStringList>("cells"); // every row's cells joined by '|'
        QTest::addColumn<QList<qint64>>("faultyLines");
        QTest::newRow("mac roman, CR")
            << QByteArray("Description,Notes\rCaf\x8E 50%,C:\\Temp\\a_b\rNa\x95ve,100% \\ done\r")
            << QStringLiteral("MACINTOSH") << QStringLiteral("MACINTOSH")
            << QStringList{QStringLiteral("Café 50%|C:\\Temp\\a_b"),
                           QStringLiteral("Naïve|100% \\ done")}
            << QList<qint64>{};
        QTest::newRow("utf-8, stray bytes")
            << QByteArray("Description,Notes\r\nCaf\xC3\xA9,ok\r\nCaf\xE9,bad\r\n"
                          "\xC3\x9C"
                          "ber,ok\r\n")
            << QStringLiteral("UTF-8") << QStringLiteral("UTF-8")
            << QStringList{QStringLiteral("Café|ok"), QStringLiteral("Caf\uFFFD|bad"),
                           QStringLiteral("Über|ok")}
            << QList<qint64>{3};
        // An older Mac's exports, typographic apostrophes and dashes in their names, letters that
        // DOS code pages have as box-drawing signs: Mac Roman, not a DOS code page or a Central
        // European set.
        QTest::newRow("mac roman, CR, apostrophes")
            << QByteArray("Description,Notes\rSean O\xD5Neil,O\xD5Reilly\xD5s Pub\r"
                          "James D\xD5"
                          "Arcy,M\x9Fller & S\x9Ahne\r")
            << QStringLiteral("MACINTOSH") << QStringLiteral("MACINTOSH")
            << QStringList{QStringLiteral("Sean O’Neil|O’Reilly’s Pub"),
                           QStringLiteral("James D’Arcy|Müller & Söhne")}
            << QList<qint64>{};
        QTest::newRow("mac roman, CR, Nordic names")
            << QByteArray("Description,Notes\rS\xBFren Kierkeg\x8Crd,K\xBF"
                          "benhavn\rBj\xBFrn D\xBEhlie,Trondheim \xD0 Oslo\r")
            << QStringLiteral("MACINTOSH") << QStringLiteral("MACINTOSH")
            << QStringList{QStringLiteral("Søren Kierkegård|København"),
                           QStringLiteral("Bjørn Dæhlie|Trondheim – Oslo")}
            << QList<qint64>{};
        QTest::newRow("utf-16 with bom")
            << (QByteArray("\xFF\xFE") +
                QByteArray(reinterpret_cast<const char*>(u"Description;Notes\r\nCafé;50%\r\n"),
                           2 * 29))
            << QStringLiteral("UTF-16") << QStringLiteral("UTF-16")
            << QStringList{QStringLiteral("Café|50%")} << QList<qint64>{};
    }
    void realWorldFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, guessed);
        QFETCH(QString, encoding);
        QFETCH(QStringList, cells);
        QFETCH(QList<qint64>, faultyLines);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("export.csv"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const ty3::fileio::TextGuess guess = ty3::fileio::guessTextOptions(file);
        QCOMPARE(guess.encoding, guessed);
        TextOptions options;
        options.encoding = encoding;
        options.delimiter = guess.delimiter;
        TextReader reader(file, options);
        QCOMPARE(reader.columnNames(),
                 (QStringList{QStringLiteral("Description"), QStringLiteral("Notes")}));
        QStringList read;
        QList<qint64> faulty;
        for (const ReadRow& r : readAll(reader)) {
            read << r.cells.join(QLatin1Char('|'));
            if (!r.error.isEmpty())
                faulty << r.line;
        }
        QCOMPARE(read, cells);
        QCOMPARE(faulty, faultyLines);
    }

    // Files that cannot be read at all: a message naming the file and the cause.
    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QStringLiteral("empty.csv") << QStringLiteral("is empty");
        QTest::newRow("only a BOM and line breaks")
            << QStringLiteral("only_bom.csv") << QStringLiteral("holds no rows");
        QTest::newRow("binary") << QStringLiteral("binary.csv")
                                << QStringLiteral("is not a text file");
        QTest::newRow("utf-16") << QStringLiteral("utf16.csv") << QStringLiteral("UTF-16");
        QTest::newRow("missing") << QStringLiteral("no_such_file.csv")
                                 << QStringLiteral("does not exist");
        QTest::newRow("broken header")
            << QStringLiteral("header_broken.csv") << QStringLiteral("never closed");
    }

    void unreadableFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        try {
            TextReader reader(fixture(file), TextOptions());
            QFAIL("the file was opened");
        } catch (const ty3::FileError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            if (file != QLatin1String("header_broken.csv"))
                QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        }
    }

    // Rows that cannot be read: the row carries the reason, the rows around it are read.
    void brokenRows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("badRow");
        QTest::addColumn<qint64>("badLine");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated in a quote") << QStringLiteral("truncated.csv") << 2 << 1
                                              << qint64(3) << QStringLiteral("never closed");
        // Row 750 opens a quote that is never closed; it pairs with a quote on the next line.
        QTest::newRow("stray quote among 1000 rows")
            << QStringLiteral("machines_1000_three_bad.csv") << 1000 << 749 << qint64(751)
            << QStringLiteral("closing quote");
    }

    void brokenRows()
    {
        QFETCH(QString, file);
        QFETCH(int, rows);
        QFETCH(int, badRow);
        QFETCH(qint64, badLine);
        QFETCH(QString, reason);
        TextReader reader(fixture(file), TextOptions());
        const QList<ReadRow> all = readAll(reader);
        QCOMPARE(all.size(), rows);
        for (int i = 0; i < all.size(); ++i) {
            if (i == badRow) {
                QVERIFY2(all[i].error.contains(reason), qPrintable(all[i].error));
                QCOMPARE(all[i].line, badLine);
            } else {
                QVERIFY2(all[i].error.isEmpty(), qPrintable(all[i].error));
                QCOMPARE(all[i].cells.size(), reader.columnNames().size());
            }
        }
    }

    // A tricky row placed at every position across the end of the reader's first block of the
    // file (64 KiB): a quote, a doubled quote or a CR LF split between two blocks reads the
    // same.
    void rowAtEveryBlockBorder()
    {
        const QByteArray tricky = "\"q\"\"uote\",\"one\r\ntwo\",\"a\rb\"";
        const QStringList trickyCells{QStringLiteral("q\"uote"), QStringLiteral("one\ntwo"),
                                      QStringLiteral("a\nb")};
        constexpr int kBlock = 64 * 1024;
        for (int shift = 0; shift <= tricky.size() + 2; ++shift) {
            Written w;
            // Plain rows up to `shift` bytes before the border.
            int n = 0;
            while (w.bytes.size() < kBlock - shift - 40) {
                const QByteArray id = QByteArray::number(n++);
                w.add("r" + id + ",x,y",
                      {QStringLiteral("r") + QString::fromLatin1(id), QStringLiteral("x"),
                       QStringLiteral("y")},
                      0, "\n");
            }
            const QByteArray pad(qMax(0, kBlock - shift - int(w.bytes.size()) - 5), 'p');
            w.add(pad + ",x,y",
                  {QString::fromLatin1(pad), QStringLiteral("x"), QStringLiteral("y")}, 0, "\n");
            w.add(tricky, trickyCells, 2, "\r\n");
            w.add("last,\"\",z", {QStringLiteral("last"), QString(), QStringLiteral("z")}, 0,
                  "\r\n");
            const QString file = ty3test::tempRoot() + QStringLiteral("/border%1.csv").arg(shift);
            QVERIFY(w.save(file));
            TextReader reader(file, TextOptions());
            const QList<ReadRow> rows = readAll(reader);
            QCOMPARE(rows.size(), w.cells.size());
            for (int i = 0; i < rows.size(); ++i) {
                QVERIFY2(rows[i].error.isEmpty(), qPrintable(rows[i].error));
                QCOMPARE(rows[i].cells, w.cells[i]);
                QCOMPARE(rows[i].line, w.lines[i]);
            }
        }
    }

    // Many rows of every kind over many blocks, with fields longer than a block, row ends of
    // each kind, empty lines and a broken row: each row read back as written, at its line.
    void rowsAcrossBlocks()
    {
        Written w;
        const char* ends[] = {"\r\n", "\n", "\r"};
        int broken = -1;
        for (int i = 0; i < 4000; ++i) {
            const QByteArray id = QByteArray::number(i);
            const QString first = QStringLiteral("row ") + QString::fromLatin1(id);
            const char* end = ends[i % 3];
            switch (i % 9) {
            case 0: {
                // Longer than a block at times, with doubled quotes spread through it.
                QByteArray raw;
                QString value;
                for (int k = 0; k < (i % 4 == 0 ? 9000 : 40); ++k) {
                    raw += "ab\"\"cd,ef ";
                    value += QStringLiteral("ab\"cd,ef ");
                }
                w.add("row " + id + ",\"" + raw + "\",end", {first, value, QStringLiteral("end")},
                      0, end);
                break;
            }
            case 1:
                w.add("row " + id + ",\"two\r\nlines\",\"three\nmore\rlines\"",
                      {first, QStringLiteral("two\nlines"), QStringLiteral("three\nmore\nlines")},
                      3, end);
                break;
            case 2:
                w.add("row " + id + ",\xc3\x9c" + id + ",",
                      {first, QStringLiteral("\u00dc") + QString::fromLatin1(id), QString()}, 0,
                      end);
                break;
            case 3:
                if (broken < 0 && i > 2000) {
                    // Text after a closing quote: this row fails, the next is read.
                    broken = int(w.cells.size());
                    w.add("row " + id + ",\"bad\"x,y", {}, 0, end);
                    break;
                }
                [[fallthrough]];
            default:
                w.add("row " + id + ",plain " + id + ",\"quoted, " + id + "\"",
                      {first, QStringLiteral("plain ") + QString::fromLatin1(id),
                       QStringLiteral("quoted, ") + QString::fromLatin1(id)},
                      0, end);
            }
            if (i % 11 == 0) {
                w.bytes += end; // an empty line (a LF after a CR would end the row instead)
                ++w.line;
            }
        }
        QVERIFY(broken > 0);
        const QString file = ty3test::tempRoot() + QStringLiteral("/long.csv");
        QVERIFY(w.save(file));
        TextReader reader(file, TextOptions());
        const QList<ReadRow> rows = readAll(reader);
        QCOMPARE(rows.size(), w.cells.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].line, w.lines[i]);
            if (i == broken) {
                QVERIFY2(rows[i].error.contains(QStringLiteral("closing quote")),
                         qPrintable(rows[i].error));
                continue;
            }
            QVERIFY2(rows[i].error.isEmpty(), qPrintable(rows[i].error));
            QCOMPARE(rows[i].cells, w.cells[i]);
        }
        QCOMPARE(reader.progress(), 1.0);
    }

    // Rows read as bytes are the rows read as text: the same lines, errors and cells (each
    // cell ended by a zero byte), the first row of a file without a header included, also
    // across blocks and in another character set.
    void rowsAsBytes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QChar>("delimiter");
        QTest::newRow("quoted") << fixture(QStringLiteral("networks_quoted.csv"))
                                << QStringLiteral("UTF-8") << true << QChar(u';');
        QTest::newRow("no header") << fixture(QStringLiteral("ragged.csv"))
                                   << QStringLiteral("UTF-8") << false << QChar(u',');
        QTest::newRow("long") << QString() << QStringLiteral("UTF-8") << true << QChar(u',');
        QTest::newRow("Windows-1252")
            << QString() << QStringLiteral("WINDOWS-1252") << true << QChar(u',');
    }
    void rowsAsBytes()
    {
        QFETCH(QString, file);
        QFETCH(QString, encoding);
        QFETCH(bool, header);
        QFETCH(QChar, delimiter);
        if (file.isEmpty()) {
            QByteArray bytes = "A,B,C\r\n";
            for (int i = 0; i < 3000; ++i) {
                const QByteArray id = QByteArray::number(i);
                bytes += "row " + id + ",\"" + QByteArray(i % 97 == 0 ? 70000 : 30, 'x') +
                         "\"\"q\"\"\r\nnext\rline\",caf\xe9 " + id +
                         (i == 1500 ? ",\"broken\"x\r\n" : "\r\n");
            }
            if (encoding == QLatin1String("UTF-8"))
                bytes.replace("\xe9", "\xc3\xa9");
            file = ty3test::tempRoot() + QStringLiteral("/bytes.csv");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        TextOptions options;
        options.encoding = encoding;
        options.headerRow = header;
        options.delimiter = delimiter;
        TextReader asText(file, options);
        TextReader asBytes(file, options);
        QVERIFY(asBytes.isDelimited());
        const QList<ReadRow> rows = readAll(asText);
        QVERIFY(rows.size() > 2);
        ty3::fileio::RawRow raw;
        for (const ReadRow& expected : rows) {
            QVERIFY(asBytes.nextRaw(raw));
            QCOMPARE(raw.line, expected.line);
            QCOMPARE(raw.error, expected.error);
            QCOMPARE(raw.cells.size(), expected.cells.size());
            for (qsizetype c = 0; c < raw.cells.size(); ++c) {
                QCOMPARE(QString::fromUtf8(raw.cells[c].data, raw.cells[c].size),
                         expected.cells[c]);
                QCOMPARE(raw.cells[c].data[raw.cells[c].size], '\0');
            }
            ReadRow again;
            asBytes.toReadRow(raw, again);
            QCOMPARE(again.cells, expected.cells);
            QCOMPARE(again.line, expected.line);
        }
        QVERIFY(!asBytes.nextRaw(raw));
        QCOMPARE(asBytes.progress(), 1.0);
    }

    // The character set of files that do not say it, from their bytes (written here by the C
    // library's converter): the last row reads back as it was written.
    void detectedCharacterSets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written"); // the set the file is written in
        QTest::addColumn<QString>("detected");
        QTest::addColumn<int>("asciiRows"); // plain rows before the last one
        const QString western = QStringLiteral("Name,City\n") +
                                QStringLiteral("Lefèvre,Besançon – « été »\n").repeated(3) +
                                QStringLiteral("Jürgen Weiß,Köln – Größe\n");
        const QString few = QStringLiteral("Müller,Zürich\n");
        QTest::newRow("mac roman") << western << QByteArray("MACINTOSH") << S("MACINTOSH") << 0;
        QTest::newRow("mac roman, two letters among 200 rows")
            << few << QByteArray("MACINTOSH") << S("MACINTOSH") << 200;
        // "“é" is D2 8E in Mac Roman, which is valid UTF-8 by chance.
        QTest::newRow("mac roman, one pair valid as UTF-8")
            << QStringLiteral("Name,City\nCafé,Zürich\nNaïve,Köln\n“é,ok\n")
            << QByteArray("MACINTOSH") << S("MACINTOSH") << 0;
        // 2 MB of plain rows before the only accented one: the sample reaches it.
        QTest::newRow("mac roman, the letters far into the file")
            << few << QByteArray("MACINTOSH") << S("MACINTOSH") << 80000;
        QTest::newRow("windows-1252")
            << western << QByteArray("WINDOWS-1252") << S("WINDOWS-1252") << 0;
        QTest::newRow("windows-1252, two letters")
            << few << QByteArray("WINDOWS-1252") << S("WINDOWS-1252") << 200;
        QTest::newRow("latin-1 reads as windows-1252")
            << QStringLiteral("Name,City\nJosé Núñez,Málaga\n").repeated(5)
            << QByteArray("ISO-8859-1") << S("WINDOWS-1252") << 0;
        const QString polish =
            QStringLiteral("Imię,Miasto\n") +
            QStringLiteral("Łukasz Wójcik,Łódź, ul. Piotrkowska, źdźbło żółć\n").repeated(20);
        QTest::newRow("windows-1250")
            << polish << QByteArray("WINDOWS-1250") << S("WINDOWS-1250") << 0;
        QTest::newRow("iso-8859-2") << polish << QByteArray("ISO-8859-2") << S("ISO-8859-2") << 0;
        QTest::newRow("dos 850") << QStringLiteral("Name,Ort\n") +
                                        QStringLiteral("Jürgen Weiß,Köln, Größe\n").repeated(20)
                                 << QByteArray("IBM850") << S("IBM850") << 0;
        const QString russian = QStringLiteral("Имя,Город\n") +
                                QStringLiteral("Иванов Пётр,Москва, улица Тверская\n").repeated(20);
        QTest::newRow("windows-1251")
            << russian << QByteArray("WINDOWS-1251") << S("WINDOWS-1251") << 0;
        QTest::newRow("koi8-r") << russian << QByteArray("KOI8-R") << S("KOI8-R") << 0;
        const QString japanese =
            QStringLiteral("名前,場所\n") + QStringLiteral("山田太郎,東京都渋谷区\n").repeated(20);
        // Shift-JIS is read as Windows writes it, in CP932 (the same bytes for these letters).
        QTest::newRow("shift_jis") << japanese << QByteArray("SHIFT_JIS") << S("CP932") << 0;
        // Written on Windows: characters only CP932 has (the wave dash and minus of Windows, the
        // circled and company signs), each read as the maker meant it.
        QTest::newRow("cp932 characters")
            << QStringLiteral("名前,備考\n") +
                   QStringLiteral("山田太郎,東京～大阪\n").repeated(10) +
                   QStringLiteral("㈱テスト－１,①番～②番\n")
            << QByteArray("CP932") << S("CP932") << 0;
        // A few words only, too few for the detector.
        QTest::newRow("shift_jis, a few words")
            << QStringLiteral("品名,数量\nボールペン,10\n消しゴム,5\n") << QByteArray("SHIFT_JIS")
            << S("CP932") << 0;
        QTest::newRow("shift_jis, one line of kana")
            << QStringLiteral("ID,Bez\n1,ノート\n") << QByteArray("SHIFT_JIS") << S("CP932") << 0;
        QTest::newRow("euc-kr as cp949")
            << QStringLiteral("이름,도시\n") +
                   QStringLiteral("김철수,서울특별시 강남구\n").repeated(20)
            << QByteArray("EUC-KR") << S("CP949") << 0;
        QTest::newRow("cp949, a few words")
            << QStringLiteral("이름,메모\n김철수,서울\n") << QByteArray("CP949") << S("CP949") << 0;
        QTest::newRow("big5 as cp950") << QStringLiteral("名稱,備註\n") +
                                              QStringLiteral("電腦設備,資訊部門使用\n").repeated(20)
                                       << QByteArray("BIG5") << S("CP950") << 0;
        QTest::newRow("gb18030") << QStringLiteral("名字,城市\n") +
                                        QStringLiteral("王小明,上海市浦东新区\n").repeated(20)
                                 << QByteArray("GB18030") << S("GB18030") << 0;
        // Without a byte order mark.
        const QString mixed = QStringLiteral("Name,City\n") +
                              QStringLiteral("Müller,東京\nΝίκος,Αθήνα\n").repeated(5);
        QTest::newRow("utf-16le") << mixed << QByteArray("UTF-16LE") << S("UTF-16LE") << 0;
        QTest::newRow("utf-16be") << mixed << QByteArray("UTF-16BE") << S("UTF-16BE") << 0;
        QTest::newRow("utf-32le") << mixed << QByteArray("UTF-32LE") << S("UTF-32LE") << 0;
        QTest::newRow("utf-32be") << mixed << QByteArray("UTF-32BE") << S("UTF-32BE") << 0;
        // With one: the converter's UTF-32 writes it.
        QTest::newRow("utf-32 with bom") << mixed << QByteArray("UTF-32") << S("UTF-32") << 0;
        QTest::newRow("utf-8") << mixed << QByteArray("UTF-8") << S("UTF-8") << 0;
    }
    void detectedCharacterSets()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        QFETCH(QString, detected);
        QFETCH(int, asciiRows);
        QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString header = asciiRows ? QStringLiteral("Name,City") : lines.takeFirst();
        QString all = header + QLatin1Char('\n');
        for (int i = 0; i < asciiRows; ++i)
            all += QStringLiteral("Plain name %1,Plain town %1\n").arg(i);
        all += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        const QByteArray bytes = encoded(all, written.constData());
        QVERIFY(!bytes.isEmpty());
        const QString file = writeFile(QStringLiteral("detected.csv"), bytes);
        const ty3::fileio::TextGuess guess = ty3::fileio::guessTextOptions(file);
        QCOMPARE(guess.encoding, detected);
        QCOMPARE(guess.delimiter, QLatin1Char(','));
        TextOptions options;
        options.encoding = guess.encoding;
        TextReader reader(file, options);
        QCOMPARE(reader.columnNames().join(QLatin1Char(',')), header);
        const QList<ReadRow> rows = readAll(reader);
        QCOMPARE(rows.size(), asciiRows + lines.size());
        QVERIFY2(rows.last().error.isEmpty(), qPrintable(rows.last().error));
        QCOMPARE(rows.last().cells.join(QLatin1Char(',')), lines.last());
    }

    // The column names in a later row: the rows above it (a title, an account's details, a row
    // with a quote never closed, a blank line) are read within the limits of a row and left out,
    // in delimited and in fixed-width text.
    void headerBelowPreamble_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("widths"); // fixed width; empty: delimited by ';'
        QTest::addColumn<qint64>("headerLine");
        QTest::addColumn<QString>("columns");  // joined by '|', or a part of the error
        QTest::addColumn<QStringList>("rows"); // "line:cells joined by '|'"
        const QByteArray statement = "Statement;\r\nAccount;DE12 3456\r\n\"Period;01.12.2025\r\n"
                                     "\r\nDate;Payee;Amount\r\n17.12.2025;Shop;-52,93\r\n"
                                     "05.12.25;\"Rent;\r\nDecember\";-1.299,00\r\n";
        QTest::newRow("delimited")
            << statement << QList<int>{} << qint64(5) << S("Date|Payee|Amount")
            << QStringList{S("6:17.12.2025|Shop|-52,93"),
                           S("7:05.12.25|Rent;\nDecember|-1.299,00")};
        QTest::newRow("delimited, the first row")
            << statement << QList<int>{} << qint64(0) << S("Statement|Column 2")
            << QStringList{S("2:Account|DE12 3456"), S("!3"), S("5:Date|Payee|Amount"),
                           S("6:17.12.2025|Shop|-52,93"),
                           S("7:05.12.25|Rent;\nDecember|-1.299,00")};
        QTest::newRow("fixed width")
            << QByteArray("Inventory list\nprinted 2025-12-17\n\nName      Price\n"
                          "PC-1      12.50\nPC-2       9.99\n")
            << QList<int>{10, 5} << qint64(4) << S("Name|Price")
            << QStringList{S("5:PC-1|12.50"), S("6:PC-2|9.99")};
        QTest::newRow("past the last row")
            << statement << QList<int>{} << qint64(99)
            << S("has no row at line 99 or below it, where the column names were to be")
            << QStringList{};
    }
    void headerBelowPreamble()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, widths);
        QFETCH(qint64, headerLine);
        QFETCH(QString, columns);
        QFETCH(QStringList, rows);
        const QString file = writeFile(QStringLiteral("preamble.txt"), bytes);
        QVERIFY(!file.isEmpty());
        TextOptions options;
        options.delimiter = QLatin1Char(';');
        options.headerLine = headerLine;
        if (!widths.isEmpty()) {
            options.layout = TextOptions::Layout::FixedWidth;
            options.widths = widths;
        }
        try {
            TextReader reader(file, options);
            QCOMPARE(reader.columnNames().join(u'|'), columns);
            QStringList got;
            for (const ReadRow& r : readAll(reader))
                got << (r.error.isEmpty() ? S("%1:%2").arg(r.line).arg(r.cells.join(u'|'))
                                          : S("!%1").arg(r.line));
            QCOMPARE(got, rows);
        } catch (const ty3::FileError& e) {
            QVERIFY2(rows.isEmpty() && e.message().contains(columns), qPrintable(e.message()));
        }
        // The file kinds' reader takes the row from the choices of the wizard.
        if (headerLine > 0 && !rows.isEmpty()) {
            ty3::fileio::SheetOptions sheet;
            sheet.headerLine = headerLine;
            TextOptions plain = options;
            plain.headerLine = 0;
            const auto reader = ty3::fileio::openTableReader(
                file,
                widths.isEmpty() ? ty3::fileio::FileKind::DelimitedText
                                 : ty3::fileio::FileKind::FixedWidthText,
                plain, sheet);
            QCOMPARE(reader->columnNames().join(u'|'), columns);
        }
    }

    // UTF-8 is valid only as the standard has it: no overlong form, no surrogate, nothing above
    // U+10FFFF; a sequence cut off by the end of a sample is allowed only when asked for.
    void strictUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("validCut"); // with a cut end allowed
        QTest::newRow("ascii") << QByteArray("plain") << true << true;
        QTest::newRow("two bytes") << QByteArray("caf\xC3\xA9") << true << true;
        QTest::newRow("U+D7FF") << QByteArray("\xED\x9F\xBF") << true << true;
        QTest::newRow("U+E000") << QByteArray("\xEE\x80\x80") << true << true;
        QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << true << true;
        QTest::newRow("emoji") << QByteArray("\xF0\x9F\x96\xA5") << true << true;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false << false;
        QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << false << false;
        QTest::newRow("overlong four") << QByteArray("\xF0\x80\x80\xAF") << false << false;
        QTest::newRow("surrogate") << QByteArray("half \xED\xA0\x80 char") << false << false;
        QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF") << false << false;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << false;
        QTest::newRow("F5") << QByteArray("\xF5\x80\x80\x80") << false << false;
        QTest::newRow("lone continuation") << QByteArray("a\x80"
                                                         "b")
                                           << false << false;
        QTest::newRow("cut end") << QByteArray("caf\xE2\x82") << false << true;
        QTest::newRow("cut surrogate") << QByteArray("x\xED\xA0") << false << false;
        QTest::newRow("cut overlong") << QByteArray("x\xE0\x80") << false << false;
    }
    void strictUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(bool, validCut);
        QCOMPARE(ty3::fileio::isValidUtf8(bytes.constData(), bytes.size(), false), valid);
        QCOMPARE(ty3::fileio::isValidUtf8(bytes.constData(), bytes.size(), true), validCut);
        // A row holding the bytes is read with its cells, marked faulty when they are not UTF-8.
        if (validCut == valid) {
            const QString file =
                writeFile(QStringLiteral("strict.csv"), "A,B\n\"" + bytes + "\",x\n");
            TextReader reader(file, TextOptions());
            const QList<ReadRow> rows = readAll(reader);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].error.isEmpty(), valid);
        }
    }

    // A row past the limits stops reading with a message that names the limit, as soon as the
    // limit is passed: the rows before it are read, and the rows after it are not.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("header"); // the row is the first of the file
        QTest::addColumn<QString>("message");
        QByteArray wide = "f";
        for (int i = 1; i < 20000; ++i)
            wide += ",f";
        QTest::newRow("20,000 columns in the first line")
            << wide << true
            << QStringLiteral("Line 1 of \u201Climits.csv\u201D has more than 16,384 "
                              "fields, the most a row may have here.");
        QTest::newRow("20,000 fields in a row")
            << wide << false
            << QStringLiteral("Line 3 of \u201Climits.csv\u201D has more than 16,384 "
                              "fields");
        const QByteArray big(TextReader::kMaxFieldBytes + 10, 'x');
        QTest::newRow("a quote never closed")
            << "a,\"" + big << false
            << QStringLiteral("Line 3 of \u201Climits.csv\u201D: field 2 is longer than 16 MB, the "
                              "most one field may hold here. Perhaps the quote that opens it is "
                              "never closed.");
        QTest::newRow("a quote never closed in the header")
            << "\"" + big << true << QStringLiteral("field 1 is longer than 16 MB");
        QTest::newRow("a field without quotes")
            << "a," + big << false
            << QStringLiteral("field 2 is longer than 16 MB, the most one "
                              "field may hold here.");
        QByteArray manyLines;
        const QByteArray line(1024 * 1024, 'y');
        for (int i = 0; i < 66; ++i)
            manyLines += (i ? "," : "") + line;
        QTest::newRow("a row of 66 MB") << manyLines << false
                                        << QStringLiteral("Line 3 of \u201Climits.csv\u201D is "
                                                          "longer than 64 MB, the most one row may "
                                                          "take here.");
    }
    void limits()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, header);
        QFETCH(QString, message);
        // Much more after the row: reading must stop long before the end.
        QByteArray rest;
        for (int i = 0; i < 200000; ++i)
            rest += "\nafter,the row " + QByteArray::number(i);
        QByteArray bytes = header ? row + rest : "A,B\nfirst,row\n" + row + rest;
        const QString file = writeFile(QStringLiteral("limits.csv"), bytes);
        bytes.clear();
        try {
            TextReader reader(file, TextOptions());
            QVERIFY(!header);
            ReadRow first;
            QVERIFY(reader.next(first));
            QCOMPARE(first.cells, (QStringList{QStringLiteral("first"), QStringLiteral("row")}));
            ReadRow next;
            reader.next(next);
            QFAIL("the row past the limit was read");
        } catch (const ty3::FileError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void guessDelimiter()
    {
        QCOMPARE(
            ty3::fileio::guessTextOptions(fixture(QStringLiteral("networks_quoted.csv"))).delimiter,
            QLatin1Char(';'));
        QCOMPARE(
            ty3::fileio::guessTextOptions(fixture(QStringLiteral("machines_refs.csv"))).delimiter,
            QLatin1Char(','));
        // A title without a delimiter above the table: the first line that has one.
        const QString titled =
            writeFile(QStringLiteral("titled.csv"), "Inventory, as of today\r\n"
                                                    "\r\nName;Price;Notes\r\nPC-1;1,5;a, b\r\n");
        QCOMPARE(ty3::fileio::guessTextOptions(titled).delimiter, QLatin1Char(','));
        const QString bare = writeFile(QStringLiteral("bare.csv"),
                                       "Inventory\r\n\r\nName;Price;Notes\r\nPC-1;1,5;a, b\r\n");
        QCOMPARE(ty3::fileio::guessTextOptions(bare).delimiter, QLatin1Char(';'));
    }
};

TY3_TEST_MAIN(TestTextReader)
#include "tst_textreader.moc"
