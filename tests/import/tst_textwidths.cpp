// Text widths in the file import on both engines: a cell fits its column when it holds no more
// characters than the engines count (code points), so a full field ending in an emoji imports
// whole; a cell that does not fit is refused for its row, never cut; fixed-width columns are
// counted in characters, so a column never ends inside one.

#include "api/Connection.h"
#include "brimfeed/ImportProfile.h"
#include "brimfeed/ImportRun.h"
#include "brimfeed/ImportTable.h"
#include "platform/data/Sql.h"
#include "platform/fileio/TextReader.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

const QString kEmoji = S("\U0001F600");

QString writeFile(const QTemporaryDir& dir, const QString& name, const QString& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(text.toUtf8());
    return path;
}

TImportProfile profileFor(const QString& table, const QStringList& fileColumns)
{
    TImportProfile profile;
    profile.table = table;
    for (const TImportField& f : importFields(table)) {
        if (fileColumns.contains(f.name, Qt::CaseInsensitive))
            profile.columnMap.insert(f.name, f.name);
    }
    return profile;
}

} // namespace

class TestTextWidths : public QObject {
    Q_OBJECT

private slots:
    void cellsFitByCharacters_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("fixedWidth");
        QTest::addColumn<QString>("make");    // the cell of the 50-character column Make
        QTest::addColumn<QString>("refusal"); // empty: imported as it stands
        const QString x49 = S("x").repeated(49), x50 = S("x").repeated(50);
        struct Case {
            const char* name;
            QString make;
            const char* refusal;
        };
        const Case cases[] = {
            {"emoji in the last place", x49 + kEmoji, ""},
            {"emojis only", kEmoji.repeated(50), ""},
            {"other script", S("\u8868").repeated(50), ""},
            {"one emoji too many", x50 + kEmoji,
             "\u201CMake\u201D is 51 characters long; it takes at most 50"},
            {"emojis too many", kEmoji.repeated(51),
             "\u201CMake\u201D is 51 characters long; it takes at most 50"},
        };
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const bool fixed : {false, true}) {
                for (const Case& c : cases) {
                    QTest::addRow("%s, %s: %s", engine, fixed ? "fixed width" : "delimited", c.name)
                        << S(engine) << fixed << c.make << S(c.refusal);
                }
            }
        }
    }

    void cellsFitByCharacters()
    {
        QFETCH(QString, engine);
        QFETCH(bool, fixedWidth);
        QFETCH(QString, make);
        QFETCH(QString, refusal);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        QTemporaryDir dir(ty3test::tempRoot() + S("/widths-XXXXXX"));

        ty3::fileio::TextOptions options;
        QString text;
        if (fixedWidth) {
            // Description 12 characters wide (the emojis in it count once each), Make 60.
            options.layout = ty3::fileio::TextOptions::Layout::FixedWidth;
            options.widths = {12, 60};
            text = S("Description Make\n") + kEmoji.repeated(4) + S("PC-1    ") + make + S("\n");
        } else {
            text = S("Description,Make\n") + kEmoji.repeated(4) + S("PC-1,") + make + S("\n");
        }
        const QString file = writeFile(dir, S("machines.txt"), text);
        QVERIFY(!file.isEmpty());
        ty3::fileio::TextReader reader(file, options);
        QCOMPARE(reader.columnNames(), (QStringList{S("Description"), S("Make")}));
        TImportRun run(S("Machines"), profileFor(S("Machines"), reader.columnNames()));
        const TImportResult result = run.run(reader);

        const auto rows =
            ty3::sql::rows(ty3::mainConnection(), S("SELECT Description, Make FROM Machines"));
        if (refusal.isEmpty()) {
            QVERIFY2(result.failures.isEmpty(), qPrintable(TY3_ImportReport(result)));
            QCOMPARE(result.imported, 1);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.at(0).value(0).toString(), kEmoji.repeated(4) + S("PC-1"));
            QCOMPARE(rows.at(0).value(1).toString(), make);
        } else {
            QCOMPARE(result.imported, 0);
            QCOMPARE(result.failures.size(), 1);
            QVERIFY2(result.failures.at(0).reason.contains(refusal),
                     qPrintable(result.failures.at(0).reason));
            QCOMPARE(rows.size(), 0);
        }
    }
};

TY3_TEST_MAIN(TestTextWidths)
#include "tst_textwidths.moc"
