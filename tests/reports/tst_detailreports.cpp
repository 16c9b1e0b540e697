// The ten detail reports, run through their plug-ins as the programs run them and printed to
// PDF, on both engines: for one record and for all records.
#include "Inventory.h"
#include "ReportHost.h"
#include "api/ModalDriver.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using reporttest::Host;

namespace {

using Lines = QList<QStringList>;

// Captions printed above each asset table (parts, peripherals) and each installation table
// (software, networks).
const QStringList kAssetCaptions{"Description", "Type", "Bar Code Number", "Serial Number"};
const QStringList kInstallCaptions{"Description", "Installed By", "Date Installed"};

// What a report must print for its one record (in order) and which ids it lists for all.
struct Expected {
    // Filter passed to the report for its one record. The number after '=' is also the only id the
    // one-record printout may show.
    QString criterion;
    // Each inner list holds the words of one printed line in order, and the lines are listed in
    // printed order.
    Lines lines;
    // Text that must appear nowhere in the one-record printout.
    QStringList absent;
    QList<int> ids; // the records of the report without a criterion, in order when `ordered`
    // When false, the expected and printed ids are both sorted before comparing.
    bool ordered = false;
};

Expected machineOne(const reporttest::Inventory& inv)
{
    // Every section is filled: custom fields and links, then parts, peripherals, software and
    // networks, each as a heading, its captions and its rows. A caption alone on its line stands
    // for an empty field, and dates print month first under the locale set in initTestCase.
    return {QStringLiteral("ID=") + inv.idText("alpha"),
            {{"Tessaly 3"},
             {"Machine Details"},
             {"ID", inv.idText("alpha")},
             {"Description", "Workstation Alpha"},
             {"Name", "ALPHA"},
             {"Type", "Desktop"},
             {"Location", "Head Office"},
             {"User", "Anna Smith"},
             {"Vendor", "Acme Supplies"},
             {"Make", "Dell"},
             {"Model", "OptiPlex"},
             {"Model Number", "7090"},
             {"Serial Number", "SN-1001"},
             {"Bar Code Number", "BC-1001"},
             {"Warranty Details", "Three years on site"},
             {"Warranty Expiration", "5/31/2026"},
             {"Date Acquired", "3/5/2023"},
             {"Purchase Price", "$1,234.50"},
             {"Date Sold"},
             {"Salvage Value"},
             {"Depreciation Method", "Straight Line"},
             {"Depreciation Rate", "20"},
             // Custom fields and links by their description, without regard to case.
             {"Asset Tag", "AT-77"},
             {"cost centre", "CC-4"},
             {"Warranty Ref", "WR-9"},
             {"Driver page", "https://example.com/drivers"},
             {"Manual", "https://example.com/manual"},
             {"Notes", "Bought for the design team."},
             {"Parts"},
             kAssetCaptions,
             {"Graphics Card", "Expansion Card", "BC-P1", "SN-P1"},
             {"Memory 16GB", "Integrated Circuit"},
             {"Case Fan"},
             {"Peripherals"},
             kAssetCaptions,
             {"Laser Printer", "Printer", "BC-1002", "SN-1002"},
             {"Software"},
             kInstallCaptions,
             {"Office Suite on Alpha", "Bert Jones", "3/6/2023"},
             {"Networks"},
             kInstallCaptions,
             {"Office LAN link", "Bert Jones", "3/7/2023"},
             {"Page 1 of 1"}},
            {"Workstation Beta"},
            // Every machine, the printer attached to the first one too.
            {inv.id["alpha"], inv.id["beta"], inv.id["printer"]}};
}

// Pairs each row name with a builder that turns the fresh inventory's ids into expectations; the
// builders run per row because ids differ from one database to the next. The first word of a name
// is the report to run, so the "bare" entry runs the machine report on a second record.
QList<std::pair<const char*, Expected (*)(const reporttest::Inventory&)>> cases()
{
    return {
        {"MachineDetails", machineOne},
        {"MachineDetails bare",
         [](const reporttest::Inventory& inv) -> Expected {
             // No parts, peripherals, software or networks: the headings without rows.
             return {QStringLiteral("ID=") + inv.idText("beta"),
                     {{"ID", inv.idText("beta")},
                      {"Description", "Workstation Beta"},
                      {"Type", "Server"},
                      {"Notes"},
                      {"Parts"},
                      kAssetCaptions,
                      {"Peripherals"},
                      kAssetCaptions,
                      {"Software"},
                      kInstallCaptions,
                      {"Networks"},
                      kInstallCaptions},
                     {"Graphics Card", "Laser Printer", "Office LAN link", "Asset Tag"},
                     {}};
         }},
        {"SoftwareDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             return {QStringLiteral("ID=") + inv.idText("suite"),
                     {{"Software Details"},
                      {"ID", inv.idText("suite")},
                      {"Product", "Office Suite 2021"},
                      {"Publisher", "Macrohard"},
                      {"Version", "2021"},
                      {"Platform", "Windows"},
                      {"Licence Holder", "IT Department"},
                      {"Vendor site", "https://example.com/suite"},
                      {"Notes"},
                      {"Media"},
                      {"Description", "Location", "Bar Code Number", "Licenses"},
                      {"Office DVD", "Head Office", "BC-M1", "25"}},
                     {"Text Editor"},
                     {inv.id["suite"], inv.id["editor"]}};
         }},
        {"ServiceDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             // Date and time print as separate words, so "9:30" and "AM" are entries of their own;
             // the Closed caption shares its line with the completion date and time.
             return {QStringLiteral("ID=") + inv.idText("service"),
                     {{"Service Details"},
                      {"ID", inv.idText("service")},
                      {"Task", "Fix noise"},
                      {"Network", "Office LAN"},
                      {"Machine", "Workstation Alpha"},
                      {"Part", "Case Fan"},
                      {"Software", "Office Suite 2021"},
                      {"Description", "Replace fan"},
                      {"Vendor", "Acme Supplies"},
                      {"Technician", "Bert Jones"},
                      {"Date Serviced", "1/10/2024", "9:30", "AM"},
                      {"Date Promised", "1/12/2024"},
                      {"Date Delivered", "1/11/2024"},
                      {"Labour Hours", "1.5"},
                      {"Estimated Cost", "$80.00"},
                      {"Actual Cost", "$95.25"},
                      {"Closed", "Date Completed", "1/11/2024", "4:05", "PM"},
                      {"Notes"}},
                     {"Clean keyboard"},
                     {inv.id["service"], inv.id["quick"]}};
         }},
        {"PartDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             // Several fields are printed empty; the negative salvage value prints with its minus
             // sign before the dollar.
             return {QStringLiteral("ID=") + inv.idText("card"),
                     {{"Part Details"},
                      {"ID", inv.idText("card")},
                      {"Description", "Graphics Card"},
                      {"Type", "Expansion Card"},
                      {"Location", "Head Office"},
                      {"Vendor", "Acme Supplies"},
                      {"Make", "Radeon"},
                      {"Model"},
                      {"Model Number"},
                      {"Serial Number", "SN-P1"},
                      {"Bar Code", "BC-P1"},
                      {"Warranty Details"},
                      {"Warranty Expiration"},
                      {"Date Acquired"},
                      {"Purchase Price", "$310.00"},
                      {"Date Sold", "6/30/2024"},
                      {"Salvage Value", "-$12.25"},
                      {"Depreciation Method"},
                      {"Depreciation Rate"},
                      {"Notes"}},
                     {"Memory 16GB"},
                     // Without a criterion: the parts that are in no machine.
                     {inv.id["disk"], inv.id["board"]}};
         }},
        {"OrganizationDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             // The heading uses the American spelling and the name's caption the British; the
             // physical address runs on to a second line.
             return {QStringLiteral("ID=") + inv.idText("acme"),
                     {{"Organization Details"},
                      {"ID", inv.idText("acme")},
                      {"Organisation", "Acme Supplies"},
                      {"Phone Number", "555-0100"},
                      {"Fax Number", "555-0101"},
                      {"Service Vendor", "Sales Vendor"},
                      {"Physical Address", "1 Main Street"},
                      {"Springfield"},
                      {"Postal Address", "PO Box 7"},
                      {"Notes", "Our main supplier."}},
                     {"Head Office", "Macrohard"},
                     {inv.id["acme"], inv.id["office"], inv.id["store"], inv.id["macro"]}};
         }},
        {"MiscellanyDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             // The sum is 3 + 2 from the item's two loans; the second loan has no return date and
             // prints no date.
             return {QStringLiteral("ID=") + inv.idText("usb"),
                     {{"Miscellany Details"},
                      {"ID", inv.idText("usb")},
                      {"Description", "USB Sticks"},
                      {"Total", "50"},
                      {"Location", "Store Room"},
                      {"Minimum", "10"},
                      {"Notes"},
                      {"Usage"},
                      {"Loaned To", "Using", "Return Date"},
                      {"Anna Smith", "3", "2/1/2024"},
                      {"Bert Jones", "2"},
                      // The item's own loans only: not the cables' 7.
                      {"Sum", "5"}},
                     {"Carl Cooper", "Cables"},
                     {inv.id["usb"], inv.id["cables"]}};
         }},
        {"IndividualDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             // The heading reads "Contact Details" although the report is IndividualDetails; the
             // three role captions share a line.
             return {QStringLiteral("ID=") + inv.idText("anna"),
                     {{"Contact Details"},
                      {"ID", inv.idText("anna")},
                      {"Description", "Anna Smith"},
                      {"Organisation", "Acme Supplies"},
                      {"Title", "Ms"},
                      {"First Name", "Anna"},
                      {"Last Name", "Smith"},
                      {"Work Phone", "555-1001"},
                      {"Home Phone", "555-1002"},
                      {"Mobile Phone", "555-1003"},
                      {"Fax", "555-1004"},
                      {"Manager", "Technician", "User"},
                      {"Notes"}},
                     {"Bert Jones", "secrethashvalue", "pbkdf2"},
                     {inv.id["anna"], inv.id["bert"]}};
         }},
        {"TaskDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             // Only one task exists, so the all-records run prints just this id.
             return {QStringLiteral("ID=") + inv.idText("task"),
                     {{"Task Details"},
                      {"ID", inv.idText("task")},
                      {"Description", "Fix noise"},
                      {"Service Entry", "Replace fan"},
                      {"Item ID", inv.idText("alpha")},
                      {"Priority", "High"},
                      {"Assigned By", "Anna Smith"},
                      {"Assigned To", "Bert Jones"},
                      {"Start Date", "1/9/2024"},
                      {"Due Date", "1/15/2024"},
                      {"Estimated Hours", "2"},
                      {"Estimated Cost", "$100.00"},
                      {"Closed", "Date Closed"},
                      {"Notes"}},
                     {},
                     {inv.id["task"]}};
         }},
        {"NetworkDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             return {QStringLiteral("ID=") + inv.idText("lan"),
                     {{"Network Details"},
                      {"ID", inv.idText("lan")},
                      {"Description", "Office LAN"},
                      {"Type", "Ethernet"},
                      {"Notes", "Second floor."}},
                     {"Guest Wi-Fi"},
                     {inv.id["lan"], inv.id["wifi"]}};
         }},
        {"JournalDetails",
         [](const reporttest::Inventory& inv) -> Expected {
             // The only criterion qualified with a table name; the id is still read after '='. Its
             // all-records ids are compared in order.
             return {QStringLiteral("Journal.ID=") + inv.idText("created"),
                     {{"Journal Details"},
                      {"ID", inv.idText("created")},
                      {"Description", "Machine created"},
                      {"Contact", "Anna Smith"},
                      {"Relates To", "Workstation Alpha"},
                      {"Event Date", "3/1/2024", "10:15", "AM"},
                      {"Notes", "Made from the desktop template."}},
                     {"anna moved the printer"},
                     // Not archived, by description without regard to case.
                     {inv.id["moved"], inv.id["created"]},
                     true};
         }},
    };
}

/// A word of a PDF page and its box, in points from the page's top left corner.
struct Word {
    QString text;
    // Spans xMin to xMax and yMin to yMax as pdftotext reports them.
    QRectF box;
};

/// The words of the first page of a PDF, in reading order.
QList<Word> firstPageWords(const QString& pdf)
{
    // pdftotext writes the first page's word boxes as XHTML to standard output.
    const QString xml =
        reporttest::runTool(QStringLiteral("pdftotext"),
                            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                             QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    // Five captures: the four edges, then the word's text.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        out.append(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

/// What stands in the printed check box after the caption `label` on the first page of the PDF:
/// "ticked", "empty", or what was found instead. The box is the only drawing between the caption
/// and the next word on its line; it is looked at on the page drawn at 144 dots an inch.
QString checkBoxAfter(const QString& pdf, const QString& label)
{
    const QList<Word> words = firstPageWords(pdf);
    // pdftotext splits on spaces, so a caption of several words is matched as a run of consecutive
    // words, and the first run that matches wins. For example, "Service Vendor" matched at words i
    // and i + 1 sets last to i + 1.
    const QStringList parts = label.split(u' ');
    int last = -1;
    for (int i = 0; i + parts.size() <= words.size() && last < 0; ++i) {
        bool all = true;
        for (int k = 0; k < parts.size() && all; ++k)
            all = words.at(i + k).text == parts.at(k);
        if (all)
            last = i + int(parts.size()) - 1;
    }
    if (last < 0)
        return QStringLiteral("no caption ") + label;
    const QRectF caption = words.at(last).box;
    // The search ends at most 200 points right of the caption, or sooner at the left edge of the
    // nearest word starting to its right whose top is within 2 points of the caption's, that is, a
    // word on the same line.
    double right = caption.right() + 200;
    for (const Word& w : words) {
        if (w.box.left() > caption.right() && qAbs(w.box.top() - caption.top()) < 2 &&
            w.box.left() < right)
            right = w.box.left();
    }
    const QString base = pdf + QStringLiteral("-page");
    // pdftoppm draws page 1 at 144 dots an inch into one PNG; -singlefile keeps the page number
    // out of its name, so it is base plus ".png".
    reporttest::runTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    const QImage page(base + QStringLiteral(".png"));
    // Without the picture there is nothing to look at, and the message says so.
    if (page.isNull())
        return QStringLiteral("no picture of the page");
    // 144 dots an inch over 72 points an inch.
    const double scale = 2; // dots a point
    // The strip between the caption and the next word, 0.5 point in from each end and 3 points
    // above and below the caption, in dots. It is clipped to the image so every pixel read lies on
    // the page.
    const QRect area =
        QRect(QPoint(int((caption.right() + 0.5) * scale), int((caption.top() - 3) * scale)),
              QPoint(int((right - 0.5) * scale), int((caption.bottom() + 3) * scale)))
            .intersected(page.rect());
    // Grows to the bounding box of every dark dot in the strip, gray below 160. A 3.5 mm box is
    // about 9.9 points, or 19.8 dots, a side, so widths from 14 to 26 with sides within 3 of each
    // other are taken as the box.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(page.pixel(x, y)) < 160)
                ink |= QRect(x, y, 1, 1);
        }
    }
    // A square of 3.5 mm, about 20 dots a side.
    if (ink.width() < 14 || ink.width() > 26 || qAbs(ink.width() - ink.height()) > 3)
        return QStringLiteral("no box: ink in %1,%2 %3x%4")
            .arg(ink.x())
            .arg(ink.y())
            .arg(ink.width())
            .arg(ink.height());
    // Counts dark dots from 4 dots inside each side of the box, so the outline itself is not
    // counted.
    int inside = 0;
    const QRect within = ink.adjusted(4, 4, -4, -4);
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x)
            inside += qGray(page.pixel(x, y)) < 160 ? 1 : 0;
    }
    // No dots inside means an empty box and more than 8 a tick. A count from 1 to 8 is reported as
    // such, so a stray dot fails the test instead of passing as either.
    return inside == 0  ? QStringLiteral("empty")
           : inside > 8 ? QStringLiteral("ticked")
                        : QStringLiteral("%1 dots inside").arg(inside);
}

} // namespace

class TestDetailReports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Expectations such as 5/31/2026 and $1,234.50 need US English formatting.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_SetProgramFolder(reporttest::kBin);
    }

    void cleanup()
    {
        // The main connection and its globals are dropped so that each row runs on its own fresh
        // database.
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // Each report for its one record, then for all: the rows the report has, in order.
    void detailReport_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("all");
        // One row per engine, case and mode: the single record first, then all records.
        const auto list = cases();
        for (const char* engine : {"sqlite", "postgres"}) {
            for (int i = 0; i < list.size(); ++i) {
                const QString name = QString::fromLatin1(list.at(i).first);
                for (const bool all : {false, true}) {
                    // A bare case checks a second record of a report whose all-records row the
                    // first case already covers.
                    if (all && name.endsWith(QLatin1String(" bare")))
                        continue;
                    // Tags read like "sqlite MachineDetails one". The report column is the first
                    // word of the name, and index picks the builder from cases().
                    QTest::newRow(
                        qPrintable(QStringLiteral("%1 %2 %3")
                                       .arg(engine, name,
                                            all ? QStringLiteral("all") : QStringLiteral("one"))))
                        << QString::fromLatin1(engine) << name.section(QLatin1Char(' '), 0, 0) << i
                        << all;
                }
            }
        }
    }
    void detailReport()
    {
        QFETCH(QString, engine);
        QFETCH(QString, report);
        QFETCH(int, index);
        QFETCH(bool, all);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        const reporttest::Inventory inv = reporttest::makeInventory(db);
        // Expectations are rebuilt from this row's inventory, because the ids come from the fresh
        // database.
        const Expected expected = cases().at(index).second(inv);
        Host host(QStringLiteral("detail-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));

        // An empty criterion runs the report over every record.
        Data_Reports_Report(report, rmPrint, all ? QString() : expected.criterion);

        QCOMPARE(host.prompter().beeps(), 0);
        QVERIFY2(host.prompter().asks().isEmpty(), qPrintable(host.prompter().describe()));
        // Exactly one PDF came out of the run.
        QCOMPARE(host.printer().files().size(), 1);
        QCOMPARE(host.printer().choices(), QList<bool>{false}); // printed without asking
        const QString text = host.lastText();
        // When TY3_SHOT_DIR names a folder, the PDF is copied there under the row's tag for
        // inspection.
        const QString shots = qEnvironmentVariable("TY3_SHOT_DIR");
        if (!shots.isEmpty())
            QFile::copy(host.printer().files().first(),
                        shots + QStringLiteral("/i17-%1.pdf")
                                    .arg(QString::fromLatin1(QTest::currentDataTag()))
                                    .replace(u' ', u'-'));
        if (all) {
            QList<int> ids = reporttest::printedIds(text);
            QList<int> want = expected.ids;
            // Unordered reports are compared on the same ids in any order by sorting both lists.
            if (!expected.ordered) {
                std::sort(ids.begin(), ids.end());
                std::sort(want.begin(), want.end());
            }
            QCOMPARE(ids, want);
        } else {
            // checkLines describes the lines not found in order; the text is empty when all of
            // them are there.
            const QString missing = reporttest::checkLines(text, expected.lines);
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
            // Exactly one record was printed: the one whose number follows '=' in the criterion.
            QCOMPARE(reporttest::printedIds(text),
                     QList<int>{expected.criterion.section(u'=', 1).toInt()});
            for (const QString& a : expected.absent)
                QVERIFY2(!text.contains(a),
                         qPrintable(a + QStringLiteral(" was printed\n") + text));
        }
    }

    // The yes/no fields print as check boxes: ticked for a record whose field is set, empty for
    // one whose field is not, in each report that has them.
    void checkBoxes_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        // Each row names a report, the inventory key of a record, the caption printed before the
        // box and what the box must show.
        const struct {
            const char* report;
            const char* record;
            const char* label;
            const char* shown;
        } rows[] = {
            {"IndividualDetails", "anna", "Manager", "ticked"},
            {"IndividualDetails", "anna", "Technician", "empty"},
            {"IndividualDetails", "anna", "User", "ticked"},
            {"IndividualDetails", "bert", "Technician", "ticked"},
            {"IndividualDetails", "bert", "Manager", "empty"},
            {"OrganizationDetails", "acme", "Service Vendor", "ticked"},
            {"OrganizationDetails", "acme", "Sales Vendor", "empty"},
            {"OrganizationDetails", "macro", "Sales Vendor", "ticked"},
            {"ServiceDetails", "service", "Closed", "ticked"},
            {"TaskDetails", "task", "Closed", "empty"},
        };
        // Every row runs on both engines.
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const auto& r : rows) {
                QTest::addRow("%s %s %s %s", engine, r.report, r.record, r.label)
                    << QString::fromLatin1(engine) << QString::fromLatin1(r.report)
                    << QString::fromLatin1(r.record) << QString::fromLatin1(r.label)
                    << QString::fromLatin1(r.shown);
            }
        }
    }
    void checkBoxes()
    {
        QFETCH(QString, engine);
        QFETCH(QString, report);
        QFETCH(QString, record);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        const reporttest::Inventory inv = reporttest::makeInventory(db);
        Host host(QStringLiteral("check-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));

        // The record key is looked up among the fresh inventory's ids.
        Data_Reports_Report(report, rmPrint,
                            QStringLiteral("ID=") + QString::number(inv.id.value(record)));

        QCOMPARE(host.prompter().beeps(), 0);
        QCOMPARE(host.printer().files().size(), 1);
        // Compared with the text checkBoxAfter returns, so a failure shows what was found in place
        // of the box.
        QCOMPARE(checkBoxAfter(host.printer().files().first(), label), shown);
    }
};

TY3_TEST_MAIN(TestDetailReports)
#include "tst_detailreports.moc"
