// The entry procedure of the report plug-ins, as a host calls it: the preview, what a call
// leaves behind in the host, the plug-ins' exports, a database that does not open, the report
// types, saved layouts and the printer's paper.
#include "Inventory.h"
#include "ReportHost.h"
#include "api/ModalDriver.h"
#include "platform/report/ReportLayout.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QSqlQuery>
#include <QTest>

using reporttest::connectionNames;
using reporttest::Host;
using ty3test::ModalDriver;

namespace {

// The ten plug-in names. Each is passed as the first argument of Data_Reports_Report and also
// forms the plug-in's file name and its exported symbol, as exportsOnlyItsEntry checks.
// hostUntouched relies on index 8 being NetworkDetails.
const QStringList kPlugins{"MachineDetails",    "SoftwareDetails",     "ServiceDetails",
                           "PartDetails",       "OrganizationDetails", "MiscellanyDetails",
                           "IndividualDetails", "TaskDetails",         "NetworkDetails",
                           "JournalDetails"};

// The exact text of the last message after a failed open. databaseDoesNotOpen compares the final
// prompt with it character for character, so any change in wording must be made here too.
const QString kClosing = QStringLiteral(
    "Tessaly Report will now close because you did not specify a valid Tessaly database.");

// The host's connection globals, for comparing before and after calls.
QStringList hostGlobals()
{
    // Turns every global into a string so that one snapshot compares with another as a single
    // QStringList. Integer and enum globals go through QString::number, so DBSQLDateType is
    // compared by its numeric value. Both snapshots use the same order.
    return {DBType,
            DBLocation,
            DBServer,
            DBName,
            DBUserID,
            DBPassword,
            QString::number(DBIntegratedSecurity),
            QString::number(int(DBSQLDateType)),
            TY3_ProgramMessageName(),
            ty3::mainConnectionName()};
}

// Saves a layout under a name the way the report family stores it.
void storeLayout(const QSqlDatabase& db, const QString& name, const QByteArray& bytes)
{
    // Writes one Report_Items row: folder 0, item type 1, the bytes in Template and their count in
    // ItemSize. ItemSize always matches the bytes passed, whether they form a real layout or not.
    reporttest::insertRow(db, QStringLiteral("Report_Items"),
                          {{QStringLiteral("FolderId"), 0},
                           {QStringLiteral("ItemName"), name},
                           {QStringLiteral("ItemSize"), int(bytes.size())},
                           {QStringLiteral("ItemType"), 1},
                           {QStringLiteral("Template"), bytes}});
}

// A small layout of the network report: its own title and the ID and type of each network.
QByteArray ownNetworkLayout()
{
    using namespace ty3::report;
    // Builds the layout in code and returns it serialised by toJson. The stored bytes are
    // therefore in the form that the report family's own writer produces.
    ReportLayout l;
    l.name = QStringLiteral("Network Details");
    l.pipeline = QStringLiteral("pipNetworks");
    ReportElement title;
    title.id = QStringLiteral("title");
    title.text = QStringLiteral("Our Networks");
    title.rect = QRectF(0, 0, 150, 8);
    // A title band 10 high that holds only the text "Our Networks". savedLayout looks for that
    // text to tell this layout apart from the built-in one.
    l.bands.append({BandKind::Title, 10, true, {}, {title}});
    ReportElement id;
    id.kind = ElementKind::Field;
    id.id = QStringLiteral("id");
    id.field = QStringLiteral("ID");
    id.rect = QRectF(0, 0, 30, 5);
    // Copied from the ID element, so it keeps kind Field and the same height. It then gets its own
    // id, its field Type, and a position 40 units to the right.
    ReportElement type = id;
    type.id = QStringLiteral("type");
    type.field = QStringLiteral("Type");
    type.rect = QRectF(40, 0, 60, 5);
    // The detail band holds only the two value fields and no captions. The printed ID and type
    // therefore sit together on one line, which is how savedLayout checks them when this layout is
    // used.
    l.bands.append({BandKind::Detail, 6, true, {}, {id, type}});
    return toJson(l);
}

} // namespace

class TestReportCall : public QObject {
    Q_OBJECT

private slots:
    // A fixed US English locale keeps formatted values stable whatever the machine's settings are;
    // machinePreview expects the price as "$1,234.50".
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The program folder is the same kBin folder in which exportsOnlyItsEntry finds the
        // plug-in files.
        TY3_SetProgramFolder(reporttest::kBin);
    }

    // Runs after every row of every test function. It closes adoMain and clears the connection
    // globals, so the next row starts from its own fresh database.
    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // The preview of one machine opens modally; printed from there, it gives the machine's
    // captions and values, its custom fields and links in order.
    void machinePreview_data() { ty3test::addEngineRows(); }
    void machinePreview()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        const reporttest::Inventory inv = reporttest::makeInventory(db);
        // The host's name includes the engine, so each engine row gets its own host.
        Host host(QStringLiteral("preview-") + engine);

        QString title;
        QString pageCount;
        QImage shot;
        ModalDriver driver;
        // Runs when the ReportPreview window is shown modally. It records the title, the page
        // count and a screenshot, then prints before it closes. That order is what gives the
        // single printer choice and the printed text checked below.
        driver.expect(QStringLiteral("ReportPreview"), [&](QWidget* w) {
            title = w->windowTitle();
            // If the page-count label is absent, pageCount stays empty and the comparison with "of
            // 1" fails.
            if (auto* count = w->findChild<QLabel*>(QStringLiteral("lblPageCount")))
                pageCount = count->text().trimmed();
            shot = w->grab().toImage();
            w->findChild<QAction*>(QStringLiteral("actPrint"))->trigger();
            w->findChild<QAction*>(QStringLiteral("actClose"))->trigger();
        });
        // The criterion "ID=<id of alpha>" limits the report to that one machine, which is why a
        // single page is expected.
        Data_Reports_Report(QStringLiteral("MachineDetails"), rmPreview,
                            QStringLiteral("ID=") + inv.idText("alpha"));

        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        // Exactly one handled window proves that the preview opened once and that no other modal
        // window appeared in its place.
        QCOMPARE(driver.handled(), 1);
        QCOMPARE(host.prompter().beeps(), 0);
        QCOMPARE(title, QStringLiteral("Print Preview - Machine Details"));
        QCOMPARE(pageCount, QStringLiteral("of 1"));
        QVERIFY(!shot.isNull());
        // The screenshot and the PDF are saved only when TY3_SHOT_DIR is set; no check depends on
        // them.
        const QString shots = qEnvironmentVariable("TY3_SHOT_DIR");
        if (!shots.isEmpty())
            shot.save(shots + QStringLiteral("/i17-preview-%1.png").arg(engine));
        // Printed from the preview: with the printer's dialog, to the PDF printer here.
        QCOMPARE(host.printer().choices(), QList<bool>{true});
        if (!shots.isEmpty())
            QFile::copy(host.printer().files().first(),
                        shots + QStringLiteral("/i17-machine-%1.pdf").arg(engine));
        // checkLines returns a description of each expected line missing from the printed text, or
        // an empty string when all are found. A one-item entry is a heading; a two-item entry is a
        // caption followed by its value.
        const QString missing =
            reporttest::checkLines(host.lastText(), {{"Machine Details"},
                                                     {"ID", inv.idText("alpha")},
                                                     {"Description", "Workstation Alpha"},
                                                     {"Name", "ALPHA"},
                                                     {"Type", "Desktop"},
                                                     {"Location", "Head Office"},
                                                     {"User", "Anna Smith"},
                                                     {"Vendor", "Acme Supplies"},
                                                     {"Purchase Price", "$1,234.50"},
                                                     {"Depreciation Rate", "20"},
                                                     {"Asset Tag", "AT-77"},
                                                     {"cost centre", "CC-4"},
                                                     {"Warranty Ref", "WR-9"},
                                                     {"Driver page", "https://example.com/drivers"},
                                                     {"Manual", "https://example.com/manual"},
                                                     {"Notes", "Bought for the design team."},
                                                     {"Parts"}});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // Twenty calls in a row, each report twice: the host's globals, connections and prompter
    // stay as they were, and the host's connection keeps working.
    void hostUntouched_data() { ty3test::addEngineRows(); }
    void hostUntouched()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        const reporttest::Inventory inv = reporttest::makeInventory(db);
        Host host(QStringLiteral("untouched-") + engine);
        // Snapshots are taken before any call. The prompter's address is kept as well, to prove
        // that the host's prompter object itself is never swapped.
        const QStringList globals = hostGlobals();
        const QStringList names = connectionNames();
        ty3::Prompter* const prompter = &ty3::prompter();

        // Twenty calls over ten plug-ins: call % 10 picks each report exactly twice,
        // NetworkDetails at calls 8 and 18.
        for (int call = 0; call < 20; ++call) {
            const QString report = kPlugins.at(call % kPlugins.size());
            Data_Reports_Report(report, rmPrint, QString());
            QCOMPARE(host.prompter().beeps(), 0);
            // Each rmPrint call with an empty criterion adds one printer file, so after call n
            // there are n + 1 files.
            QCOMPARE(host.printer().files().size(), call + 1);
            QCOMPARE(hostGlobals(), globals);
            QCOMPARE(connectionNames(), names);
            QCOMPARE(&ty3::prompter(), prompter);
            QVERIFY(db.isOpen());
            // The host reads and writes on its connection as before.
            const int id =
                reporttest::record(db, "NETWORK", "Networks", QStringLiteral("Net %1").arg(call));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Networks WHERE ID <= %1").arg(id)));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), call + 3); // the inventory's two and those added
        }
        // No question was asked across all twenty calls.
        QVERIFY2(host.prompter().asks().isEmpty(), qPrintable(host.prompter().describe()));
        // The network report of the 19th call saw what the host wrote before it.
        QCOMPARE(kPlugins.at(18 % kPlugins.size()), QStringLiteral("NetworkDetails"));
        const QString text = reporttest::pdfText(host.printer().files().at(18));
        QVERIFY2(text.contains(QStringLiteral("Net 17")), qPrintable(text));
        // inv is kept only so the inventory is built; Q_UNUSED keeps the compiler quiet.
        Q_UNUSED(inv);
    }

    // Each plug-in makes its entry procedure, and nothing else, visible to the host.
    void exportsOnlyItsEntry_data()
    {
        QTest::addColumn<QString>("report");
        for (const QString& r : kPlugins)
            QTest::newRow(qPrintable(r)) << r;
    }
    void exportsOnlyItsEntry()
    {
        QFETCH(QString, report);
        // Each plug-in's file is expected at kBin/VR3_<report>.so.
        const QString file =
            reporttest::kBin + QStringLiteral("/VR3_") + report + QStringLiteral(".so");
        QVERIFY2(QFile::exists(file), qPrintable(file));
        // nm with these options lists only the defined dynamic symbols, one per line, each name
        // followed by a space. The section call keeps just that name.
        const QString out = reporttest::runTool(
            QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                   QStringLiteral("--format=posix"), file});
        QStringList symbols;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            symbols.append(line.section(u' ', 0, 0));
        // The whole list must equal the single name TY3_Report_<report>, so any extra export
        // fails.
        QCOMPARE(symbols, QStringList{QStringLiteral("TY3_Report_") + report});
    }

    // A database that does not open: the opening routine's messages, named "Tessaly Report",
    // then the call returns normally (no beep, nothing printed) and the host goes on.
    void databaseDoesNotOpen_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("how");
        // Three failures: an SQLite file that was moved away, an SQLite file that holds no
        // database, and a PostgreSQL server that rejects the password.
        QTest::newRow("file is gone") << "sqlite"
                                      << "gone";
        QTest::newRow("not a database") << "sqlite"
                                        << "garbage";
        QTest::newRow("server refuses the login") << "postgres"
                                                  << "password";
    }
    void databaseDoesNotOpen()
    {
        QFETCH(QString, engine);
        QFETCH(QString, how);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        const QStringList globals = hostGlobals();
        // Saved so that the wrong-password row can put the global back before the follow-up call.
        const QString password = DBPassword;
        Host host(QStringLiteral("unopened-") + how);
        ModalDriver driver;
        if (how == QLatin1String("gone")) {
            // Points the settings at a file that does not exist in the host's folder. The empty
            // answerFile reply means the file chooser returns no choice.
            ty3::Settings().writeString(QStringLiteral("Database Location"),
                                        host.folder() + QStringLiteral("/moved.mdb"));
            host.prompter().answerFile(QString()); // no other file chosen
        } else if (how == QLatin1String("garbage")) {
            const QString file = host.folder() + QStringLiteral("/notes.mdb");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of 'x': a file that exists but cannot be opened as a database.
            f.write(QByteArray(4096, 'x'));
            f.close();
            ty3::Settings().writeString(QStringLiteral("Database Location"), file);
            host.prompter().answerFile(QString());
        } else {
            // Only the global changes. The login dialog that then appears is cancelled with its
            // btnCancel button.
            DBPassword = password + QStringLiteral("-wrong");
            driver.expect(QStringLiteral("frmDlgDBLogin"), [](QWidget* w) {
                w->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
            });
        }

        Data_Reports_Report(QStringLiteral("NetworkDetails"), rmPrint, QString());

        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        // In the PostgreSQL row this proves that the login dialog did appear. The SQLite rows
        // expect no window.
        QVERIFY(driver.allHandled());
        QCOMPARE(host.prompter().beeps(), 0);
        QVERIFY(host.printer().files().isEmpty());
        const auto& asks = host.prompter().asks();
        QVERIFY2(!asks.isEmpty(), "nothing was shown");
        // Earlier prompts from the opening routine are allowed, but the last one must be the
        // closing text under "Database error", and none may be unexpected.
        QCOMPARE(asks.last().text, kClosing);
        QCOMPARE(asks.last().caption, QStringLiteral("Database error"));
        QVERIFY2(host.prompter().unexpected().isEmpty(), qPrintable(host.prompter().describe()));
        // Only the host's adoMain connection remains, and it is still open.
        QCOMPARE(connectionNames(), QStringList{QStringLiteral("adoMain")});
        QVERIFY(db.isOpen());

        // The host goes on, and the next call with good settings prints.
        DBPassword = password;
        // The password is restored first because this row changed it itself. Every other global
        // must be exactly as before the failed call.
        QCOMPARE(hostGlobals(), globals);
        // Rewritten because the SQLite rows pointed Database Location at a bad file.
        reporttest::writeDatabaseSettings();
        Data_Reports_Report(QStringLiteral("NetworkDetails"), rmPrint, QString());
        QCOMPARE(host.prompter().beeps(), 0);
        // One file in total, because the failed call printed nothing.
        QCOMPARE(host.printer().files().size(), 1);
    }

    // Report types: print and preview output, a type the plug-ins do not know outputs nothing;
    // a criterion the view cannot take fails with a beep. (Design: tst_designer.)
    void reportTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<int>("printed");
        QTest::addColumn<int>("beeps");
        // 3 is passed straight through the TReportMethod cast; the row expects no output and no
        // beep.
        QTest::newRow("unknown type") << 3 << "" << 0 << 0;
        // A criterion naming a column the view lacks: nothing printed and one beep.
        QTest::newRow("bad criterion") << int(rmPrint) << "NoSuchColumn=1" << 0 << 1;
        QTest::newRow("print") << int(rmPrint) << "" << 1 << 0;
    }
    void reportTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, criterion);
        QFETCH(int, printed);
        QFETCH(int, beeps);
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        reporttest::writeDatabaseSettings();
        reporttest::makeInventory(db);
        // The host name comes from the data tag with spaces turned into hyphens, for example
        // "types-bad-criterion".
        Host host(QStringLiteral("types-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        // In the beeping row the failing query may log warnings; a pattern of "." lets each
        // ignoreMessage accept one warning of any text.
        if (beeps > 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
        if (beeps > 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
        ModalDriver driver(5000); // nothing may be shown

        // No window is expected here, so any modal window would show up in driver.failures().
        Data_Reports_Report(QStringLiteral("NetworkDetails"), TReportMethod(type), criterion);

        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(host.prompter().beeps(), beeps);
        QVERIFY(host.prompter().asks().isEmpty());
        QCOMPARE(host.printer().files().size(), printed);
        QCOMPARE(connectionNames(), QStringList{QStringLiteral("adoMain")});
    }

    // A layout saved under the report's layout name replaces the built-in one; one that cannot
    // be read, or one saved under another name, leaves the built-in layout.
    void savedLayout_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("used");
        // Three rows per engine. "saved" is a readable layout under the report's name,
        // "unreadable" has the same name but bytes that are no layout, and "other name" is
        // readable but stored as "My Networks".
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString e = QString::fromLatin1(engine);
            ty3test::newEngineRow(e, qPrintable(e + QStringLiteral(" saved")))
                << QStringLiteral("Network Details") << true << true;
            ty3test::newEngineRow(e, qPrintable(e + QStringLiteral(" unreadable")))
                << QStringLiteral("Network Details") << false << false;
            ty3test::newEngineRow(e, qPrintable(e + QStringLiteral(" other name")))
                << QStringLiteral("My Networks") << true << false;
        }
    }
    void savedLayout()
    {
        QFETCH(QString, engine);
        QFETCH(QString, name);
        QFETCH(bool, readable);
        QFETCH(bool, used);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        const reporttest::Inventory inv = reporttest::makeInventory(db);
        // The readable rows store the layout built above; the unreadable row stores a short byte
        // string that is not a layout.
        storeLayout(db, name, readable ? ownNetworkLayout() : QByteArray("\x01\x02 not a layout"));
        Host host(QStringLiteral("layout-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));

        Data_Reports_Report(QStringLiteral("NetworkDetails"), rmPrint,
                            QStringLiteral("ID=") + inv.idText("lan"));

        QCOMPARE(host.prompter().beeps(), 0);
        const QString text = host.lastText();
        // Exactly one of the two titles may appear: the stored title when the layout was used, and
        // the built-in title otherwise.
        QCOMPARE(text.contains(QStringLiteral("Our Networks")), used);
        QCOMPARE(text.contains(QStringLiteral("Network Details")), !used);
        // The stored layout has no captions, so ID and type appear as one line of values. The
        // built-in layout prints caption and value pairs.
        const QString missing = reporttest::checkLines(
            text, used ? QList<QStringList>{{inv.idText("lan"), "Ethernet"}}
                       : QList<QStringList>{{"ID", inv.idText("lan")}, {"Type", "Ethernet"}});
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    // A host whose connection goes by another name: the report reads through the plug-in's own
    // connection to the same database.
    void hostConnectionUnderAnotherName()
    {
        const QString name = QStringLiteral("hostdb");
        // The host's connection is named hostdb rather than adoMain.
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite, name);
        reporttest::writeDatabaseSettings();
        const reporttest::Inventory inv = reporttest::makeInventory(db);
        Host host(QStringLiteral("other-name"));

        Data_Reports_Report(QStringLiteral("NetworkDetails"), rmPrint, QString());

        QCOMPARE(host.prompter().beeps(), 0);
        // printedIds collects the IDs found in the printed text. They are sorted because the print
        // order is not checked; only lan and wifi may appear.
        QList<int> ids = reporttest::printedIds(host.lastText());
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<int>{inv.id["lan"], inv.id["wifi"]}));
        // After the call only hostdb exists, so the plug-in's own connection has been removed.
        QCOMPARE(connectionNames(), QStringList{name});
        // cleanup closes only adoMain, so this test closes hostdb and sets the main connection
        // name back for the tests that follow.
        ty3::closeConnection(name);
        ty3::setMainConnectionName(QStringLiteral("adoMain"));
    }

    // The report takes the paper of the default printer; with no printer it keeps Letter.
    void printerPaper_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("pageSize");
        // pdfinfo reports A4 as 595 x 842 points and Letter as 612 x 792 points.
        QTest::newRow("A4 printer") << "A4"
                                    << "595 x 842 pts (A4)";
        QTest::newRow("no printer") << ""
                                    << "612 x 792 pts (letter)";
    }
    void printerPaper()
    {
        QFETCH(QString, paper);
        QFETCH(QString, pageSize);
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        reporttest::writeDatabaseSettings();
        reporttest::makeInventory(db);
        ty3::report::PrinterPaper printerPaper;
        // The A4 printer is given its 210 by 297 size. The no-printer row leaves printerPaper
        // default-constructed.
        if (!paper.isEmpty())
            printerPaper = {paper, QSizeF(210, 297)};
        Host host(QStringLiteral("paper-") + (paper.isEmpty() ? QStringLiteral("none") : paper),
                  printerPaper);

        Data_Reports_Report(QStringLiteral("MachineDetails"), rmPrint, QString());

        QCOMPARE(host.printer().files().size(), 1);
        const QString info =
            reporttest::runTool(QStringLiteral("pdfinfo"), {host.printer().files().first()});
        // MultilineOption lets ^ and $ match the single "Page size:" line within pdfinfo's full
        // output, and the capture takes the rest of that line.
        const QRegularExpression line(QStringLiteral("^Page size:\\s+(.*)$"),
                                      QRegularExpression::MultilineOption);
        QCOMPARE(line.match(info).captured(1).trimmed(), pageSize);
    }
};

TY3_TEST_MAIN(TestReportCall)
#include "tst_reportcall.moc"
