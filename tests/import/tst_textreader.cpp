// The text readers: well-formed files of each layout, and malformed files that must give a clear
// message (for the file or for the row) and never bring the program down.
#include "platform/core/Errors.h"
#include "platform/fileio/TextReader.h"
#include "support/TestMain.h"

#include <QTest>

using ty3::fileio::ReadRow;
using ty3::fileio::TextEncoding;
using ty3::fileio::TextOptions;
using ty3::fileio::TextReader;

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(TY3_SOURCE_DIR "/tests/import/data/") + name;
}

QList<ReadRow> readAll(TextReader& reader)
{
    QList<ReadRow> rows;
    ReadRow row;
    while (reader.next(row))
        rows << row;
    return rows;
}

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
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("error");
        QTest::newRow("windows-1252") << int(TextEncoding::Windows1252) << QStringLiteral("Büro")
                                      << QStringLiteral("Café €") << QString();
        QTest::newRow("latin-1") << int(TextEncoding::Latin1) << QStringLiteral("Büro")
                                 << QStringLiteral("Café \u0080") << QString();
        // The wrong character set: the row is refused with a hint, nothing is made up.
        QTest::newRow("utf-8") << int(TextEncoding::Utf8) << QString() << QString()
                               << QStringLiteral("not valid UTF-8 text");
    }

    void encodings()
    {
        QFETCH(int, encoding);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, error);
        const QString file = fixture(QStringLiteral("windows1252.csv"));
        QCOMPARE(int(ty3::fileio::guessTextOptions(file).encoding), int(TextEncoding::Windows1252));
        TextOptions options;
        options.encoding = TextEncoding(encoding);
        TextReader reader(file, options);
        const QList<ReadRow> rows = readAll(reader);
        QCOMPARE(rows.size(), 1);
        QVERIFY2(error.isEmpty() ? rows[0].error.isEmpty() : rows[0].error.contains(error),
                 qPrintable(rows[0].error));
        if (error.isEmpty())
            QCOMPARE(rows[0].cells, (QStringList{first, second}));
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

    void guessDelimiter()
    {
        QCOMPARE(
            ty3::fileio::guessTextOptions(fixture(QStringLiteral("networks_quoted.csv"))).delimiter,
            QLatin1Char(';'));
        QCOMPARE(
            ty3::fileio::guessTextOptions(fixture(QStringLiteral("machines_refs.csv"))).delimiter,
            QLatin1Char(','));
    }
};

TY3_TEST_MAIN(TestTextReader)
#include "tst_textreader.moc"
