// A list report over the database, written as PDF and read back with poppler's tools, on both
// engines; and master/detail pipelines with a calculated field.
#include "api/Connection.h"
#include "api/TY3_API_Data.h"
#include "api/TY3_Constants.h"
#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sql.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRender.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>

#include <sys/resource.h>

using namespace ty3::report;
using ty3::DataSet;
using ty3::Money;

namespace {

// The group names in the order the report sorts them. typeOf puts 40 machines in each, so count
// must stay at or below 120 for the index to stay in range.
const char* const kTypes[] = {"Desktop", "Laptop", "Server"};

// The price of machine i (1-based): some thousands, one negative, one Null.
QVariant priceOf(int i)
{
    // Machine 7 has no price: it is stored as a typed null, prints no price and is left out of
    // every sum.
    if (i == 7)
        return {};
    // For example, i = 1 gives 1239567 units ($123.96), and i = 3 gives -(3703701 + 5000) =
    // -3708701 units (-$370.87).
    const qint64 units = (i == 3 ? -1 : 1) * (qint64(i) * 1234567 + 5000);
    return QVariant::fromValue(Money::fromUnits(units));
}

QDateTime acquiredOf(int i)
{
    // Machine i was acquired 11·i days after 1 Jan 2020 at 9:30; i = 1 gives 12-Jan-20.
    return QDateTime(QDate(2020, 1, 1).addDays(i * 11), QTime(9, 30));
}

QString typeOf(int i)
{
    // (i - 1) / 40 sends 1..40 to Desktop, 41..80 to Laptop and 81..120 to Server.
    return QLatin1String(kTypes[(i - 1) / 40]);
}

// Inserts machines 1..count with new ids, converting dates and money through the dialect so each
// engine stores them in its own form. Archive is false so the list query's Archive filter keeps
// every row.
void addMachines(int count)
{
    const QSqlDatabase db = ty3::mainConnection();
    const ty3::Dialect& d = TY3_Dialect();
    for (int i = 1; i <= count; ++i) {
        const int id = TY3_API_Data_NewID(QStringLiteral("MACHINE"));
        const QVariant price = priceOf(i);
        ty3::sql::exec(db,
                       QStringLiteral("INSERT INTO Machines (ID, Description, Type, DateAcquired, "
                                      "PurchasePrice, DepreciationRate, Archive, Template, "
                                      "System) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, QStringLiteral("Machine %1").arg(i, 3, 10, QLatin1Char('0')), typeOf(i),
                        d.dateTimeValue(acquiredOf(i)),
                        price.isValid() ? d.moneyValue(price.value<Money>())
                                        : QVariant(QMetaType::fromType<double>()),
                        double(i % 5) * 5.0, false, false, false});
    }
}

// Builds a 9-point element. For labels, `what` becomes the printed text; for every other kind it
// is the data field name.
ReportElement element(ElementKind kind, const QString& id, const QRectF& rect, const QString& what,
                      const QString& format = {})
{
    ReportElement e;
    e.kind = kind;
    e.id = id;
    e.rect = rect;
    e.font.pointSize = 9;
    e.format = format;
    (kind == ElementKind::Label ? e.text : e.field) = what;
    return e;
}

const QString kMoney = QStringLiteral("$#,0.00;-$#,0.00");

// The list report: a title on the first page only, a page header and column captions on every
// page, a header and a footer with a sum for each Type group, one detail row per machine, a
// grand-total summary and a page footer with the print time and "Page N of M".
ReportLayout machineList()
{
    ReportLayout l;
    l.name = QStringLiteral("Machine List");
    l.pipeline = QStringLiteral("pipMachines");
    ReportElement title =
        element(ElementKind::Label, "title", QRectF(0, 0, 200, 14), "Machine List");
    title.font = {QStringLiteral("Times New Roman"), 28, true, true, false};
    l.bands.append({BandKind::Title, 18, true, {}, {title}});
    ReportElement brand = element(ElementKind::Label, "brand", QRectF(0, 0, 60, 5), "Tessaly 3");
    brand.font.bold = true;
    ReportElement rule;
    rule.kind = ElementKind::Line;
    // The rule runs 203.2 mm across, the same right edge as the page-number box in the footer
    // (143.2 + 60).
    rule.rect = QRectF(0, 6, 203.2, 0);
    l.bands.append({BandKind::PageHeader, 8, true, {}, {brand, rule}});
    QList<ReportElement> captions{
        element(ElementKind::Label, "c1", QRectF(0, 0, 25, 5), "Code"),
        element(ElementKind::Label, "c2", QRectF(28, 0, 40, 5), "Description"),
        element(ElementKind::Label, "c3", QRectF(75, 0, 25, 5), "Acquired"),
        element(ElementKind::Label, "c4", QRectF(105, 0, 40, 5), "Price"),
        element(ElementKind::Label, "c5", QRectF(150, 0, 20, 5), "Rate")};
    // The Price caption is right-aligned to match the right-aligned prices below it.
    captions[3].align = HAlign::Right;
    for (ReportElement& c : captions)
        c.font.bold = true;
    l.bands.append({BandKind::ColumnHeader, 6, true, {}, captions});
    l.bands.append({BandKind::GroupHeader,
                    7,
                    true,
                    QStringLiteral("Type"),
                    {element(ElementKind::Field, "type", QRectF(0, 1, 60, 5), "Type")}});
    QList<ReportElement> row{
        element(ElementKind::Field, "code", QRectF(0, 0, 25, 4), "Code"),
        element(ElementKind::Field, "desc", QRectF(28, 0, 40, 4), "Description"),
        element(ElementKind::Field, "date", QRectF(75, 0, 25, 4), "DateAcquired", "dd-mmm-yy"),
        element(ElementKind::Field, "price", QRectF(105, 0, 40, 4), "PurchasePrice", kMoney),
        element(ElementKind::Field, "rate", QRectF(150, 0, 20, 4), "DepreciationRate", "0 %")};
    row[3].align = HAlign::Right;
    l.bands.append({BandKind::Detail, 4.6, true, {}, row});
    // The group sum adds PurchasePrice over the rows of one Type group; null prices add nothing.
    ReportElement groupSum =
        element(ElementKind::Sum, "groupSum", QRectF(105, 1, 40, 5), "PurchasePrice", kMoney);
    groupSum.align = HAlign::Right;
    l.bands.append(
        {BandKind::GroupFooter,
         8,
         true,
         QStringLiteral("Type"),
         {element(ElementKind::Label, "gl", QRectF(28, 1, 40, 5), "Type total"), groupSum}});
    // The grand total copies the group sum's field, format, box and alignment under a new id. In
    // the summary band it covers every row.
    ReportElement total = groupSum;
    total.id = QStringLiteral("total");
    l.bands.append(
        {BandKind::Summary,
         10,
         true,
         {},
         {element(ElementKind::Label, "tl", QRectF(28, 2, 40, 5), "Grand total"), total}});
    ReportElement printed;
    printed.kind = ElementKind::SystemVar;
    printed.systemVar = SystemVar::PrintDateTime;
    printed.format = QStringLiteral("d-mmm-yy h:nn AM/PM");
    printed.rect = QRectF(0, 2, 60, 5);
    printed.font = {QStringLiteral("Times New Roman"), 9, false, false, false};
    // The page-number element copies the print-time element's font and box, drops its date format
    // and moves to the right edge.
    ReportElement page = printed;
    page.systemVar = SystemVar::PageNofM;
    page.format.clear();
    page.rect = QRectF(143.2, 2, 60, 5);
    page.align = HAlign::Right;
    // The footer line copies the header rule, half a millimetre down and in grey.
    ReportElement grey = rule;
    grey.rect = QRectF(0, 0.5, 203.2, 0);
    grey.color = Qt::gray;
    l.bands.append({BandKind::PageFooter, 8, true, {}, {grey, printed, page}});
    return l;
}

// Runs a tool for up to 60 s. On a timeout or non-zero exit it returns a marker holding the tool's
// stderr instead of the output, so the caller's checks fail and print that message.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The list report of `machines` machines on a fresh database of the engine, with a fixed print
/// time.
ReportDocument machineListDocument(const QString& engine, int machines)
{
    // Each call starts from a fresh database on the named engine, so two calls cannot see each
    // other's rows.
    ty3test::freshDatabase(ty3test::engineFromName(engine));
    addMachines(machines);
    DataSet list(QStringLiteral("qryMachines"), nullptr);
    // Ordering by Type and then Description gives the group order and row order that listReport
    // expects.
    list.setSql(QStringLiteral("Select * From Machines Where Archive=:SQLFalse "
                               "Order By Type, Description"));
    // Code is not a column; the hook fills it for each row as "M-" plus the last three characters
    // of the description, so "Machine 007" becomes "M-007".
    list.addCalculatedField(QStringLiteral("Code"), ty3::FieldType::Text);
    list.hooks().onCalcFields = [](DataSet& ds) {
        ds.setValue(QStringLiteral("Code"),
                    QStringLiteral("M-%1").arg(
                        ds.value(QStringLiteral("Description")).toString().right(3)));
    };
    ReportData data;
    // The name must match the layout's pipeline "pipMachines".
    data.add(QStringLiteral("pipMachines"), &list);
    ReportEngine report(machineList(), data);
    // A fixed print time makes every footer read "5-Mar-24 3:07 PM", which listReport matches
    // exactly.
    report.setPrintTime(QDateTime(QDate(2024, 3, 5), QTime(15, 7)));
    return report.run();
}

/// The text of a report written as PDF, as pdftotext reads it back.
QString pdfText(const ReportDocument& doc, const QString& name)
{
    // The PDF goes to the test's temporary directory under the given name, so calls with different
    // names do not overwrite each other.
    const QString pdf = QDir(ty3test::tempRoot()).filePath(name + QStringLiteral(".pdf"));
    writePdf(doc, pdf);
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

/// The size of this process's address space, as the system counts it.
qint64 addressSpace()
{
    // Reads VmSize (in kB) from /proc/self/status and returns it in bytes. This is the same
    // address-space size that RLIMIT_AS limits. Returns -1 when the file or the line is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression size(QStringLiteral("VmSize:\\s+(\\d+) kB"));
    const QRegularExpressionMatch m = size.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : -1;
}

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Runs after every test: closes the "adoMain" connection and clears connection globals, so the
    // next freshDatabase starts with nothing open.
    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // 120 machines in three groups: three Letter pages whose text gives every row in order with
    // its values formatted as the layout says, the group and grand totals, and "Page N of 3".
    void listReport_data() { ty3test::addEngineRows(); }
    // One row per engine: builds the 120-machine report, writes it as PDF and checks the file
    // three ways: pdfinfo, the text from pdftotext, and a rendered image of page 1.
    void listReport()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const ReportDocument doc = machineListDocument(engine, 120);
        const QString pdf = QDir(ty3test::tempRoot()).filePath(engine + QStringLiteral(".pdf"));
        writePdf(doc, pdf);

        // The layout sets no page, so these check the default paper: 612 x 792 points is 8.5 x 11
        // inches.
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts"))),
                 qPrintable(info));

        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // pdftotext separates pages with form feeds, so splitting on them gives one string per
        // page.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        for (int p = 0; p < 3; ++p) {
            const QString& page = pages.at(p);
            QVERIFY(page.trimmed().startsWith(QLatin1String("Tessaly 3")));
            // The footer ends each page: the fixed print time, then "Page N of 3" with that page's
            // own number.
            QVERIFY2(page.contains(QRegularExpression(
                         QStringLiteral("5-Mar-24 3:07 PM\\s+Page %1 of 3\\s*$").arg(p + 1))),
                     qPrintable(page.right(200)));
            // The title band prints on the first page only.
            QCOMPARE(page.contains(QLatin1String("Machine List")), p == 0);
            QVERIFY(page.contains(QRegularExpression(QStringLiteral("Code\\s+Description\\s+"
                                                                    "Acquired\\s+Price\\s+Rate"))));
        }

        // Every row once, in order, with its values in the layout's formats.
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Only detail rows start with a code such as "M-001". Exactly 120 such lines means no row
        // was lost, duplicated or split across pages.
        QStringList rowLines = lines.filter(QRegularExpression(QStringLiteral("^\\s*M-\\d{3}")));
        QCOMPARE(rowLines.size(), 120);
        std::map<QString, Money> groupTotals;
        Money grand;
        for (int i = 1; i <= 120; ++i) {
            const QVariant price = priceOf(i);
            QString priceText;
            if (price.isValid()) {
                const Money m = price.value<Money>();
                groupTotals[typeOf(i)] += m;
                grand += m;
                // The expected price is rounded half up to whole cents on the absolute value, and
                // the sign is added separately. For example, 1239567 units give (1239567 + 50) /
                // 100 · 100 = 1239600, printed as "$123.96".
                const Money cents = Money::fromUnits((std::abs(m.units()) + 50) / 100 * 100);
                priceText = QLocale(QLocale::English, QLocale::UnitedStates)
                                .toString(cents.toDouble(), 'f', 2);
                priceText = (m < Money() ? QStringLiteral("-$") : QStringLiteral("$")) + priceText;
            }
            // Qt's "dd-MMM-yy" gives the same text as the layout's "dd-mmm-yy".
            const QString date = acquiredOf(i).toString(QStringLiteral("dd-MMM-yy"));
            // Both %1 markers get the padded number, so i = 1 expects "M-001 Machine 001 12-Jan-20
            // $123.96 5 %". Machine 7 has no price, so its price part and the space after it are
            // left out.
            const QString expected =
                QStringLiteral("M-%1 Machine %1 %2 %3%4 %")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(date, priceText.isEmpty() ? QString() : priceText + QLatin1Char(' '))
                    .arg((i % 5) * 5);
            // pdftotext drops the narrow blank before "%"; the drawn text has it (below).
            QCOMPARE(rowLines.at(i - 1).simplified().replace(QLatin1String(" %"), "%"),
                     QString(expected).replace(QLatin1String(" %"), "%"));
        }
        // The recording canvas shows the text as drawn, before pdftotext loses the space before
        // "%". itemsOf picks the 120 items of the element with id "rate".
        RecordingCanvas canvas;
        render(doc, canvas);
        const auto rates = canvas.itemsOf(QStringLiteral("rate"));
        QCOMPARE(rates.size(), 120);
        for (int i = 1; i <= 120; ++i)
            QCOMPARE(rates.at(i - 1).op.text, QStringLiteral("%1 %").arg((i % 5) * 5));
        // Groups in order, each with its total; the grand total at the end.
        QStringList groupLines = lines.filter(QRegularExpression(
            QStringLiteral("^\\s*(Desktop|Laptop|Server|Type total|Grand total)")));
        QStringList expectedGroups;
        // Uses the same half-up rounding to cents as the rows, then divides by 100 to get the
        // amount in dollars.
        auto money = [](Money m) {
            const QString n = QLocale(QLocale::English, QLocale::UnitedStates)
                                  .toString(double((std::abs(m.units()) + 50) / 100) / 100, 'f', 2);
            return (m < Money() ? QStringLiteral("-$") : QStringLiteral("$")) + n;
        };
        for (const char* t : kTypes) {
            expectedGroups << QLatin1String(t)
                           << QStringLiteral("Type total ") + money(groupTotals[QLatin1String(t)]);
        }
        expectedGroups << QStringLiteral("Grand total ") + money(grand);
        for (QString& g : groupLines)
            g = g.simplified();
        QCOMPARE(groupLines, expectedGroups);

        // The first page as an image, on the paper's own size: every text is drawn where the
        // layout put it (dark pixels in its box) and nothing is drawn anywhere else.
        const double dpi = 50;
        const QImage image = pageImage(doc, 0, dpi);
        // Letter paper at 50 dpi: 215.9 / 25.4 · 50 = 425 px wide and 279.401 / 25.4 · 50 ≈ 550 px
        // high.
        QCOMPARE(image.size(), QSize(qRound(215.9 / 25.4 * dpi), qRound(279.401 / 25.4 * dpi)));
        const double perMm = dpi / 25.4;
        // Turns a millimetre box into pixels (about 1.97 px per mm at 50 dpi), cutting off
        // fractions and growing the box by `grow` pixels on every side.
        const auto pixels = [perMm](const QRectF& mm, int grow) {
            return QRect(QPoint(int(mm.left() * perMm) - grow, int(mm.top() * perMm) - grow),
                         QPoint(int(mm.right() * perMm) + grow, int(mm.bottom() * perMm) + grow));
        };
        // Counts the pixels darker than middle grey inside the area, clipped to the image.
        const auto dark = [&image](const QRect& area) {
            int n = 0;
            const QRect inside = area.intersected(image.rect());
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x)
                    n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
            return n;
        };
        RecordingCanvas drawn;
        render(doc, drawn, 0, 0);
        QRegion used;
        int texts = 0;
        for (const RecordingCanvas::Item& item : drawn.items()) {
            // Every drawn item, text or not, marks its box grown by 3 px as allowed. The margin
            // covers smoothed edges and the rounding in `pixels`.
            used += pixels(item.op.rect, 3);
            // Every text that is not blank must leave at least one dark pixel inside its own box,
            // so text drawn in the wrong place fails here.
            if (item.op.kind == DrawOp::Kind::Text && !item.op.text.trimmed().isEmpty()) {
                ++texts;
                QVERIFY2(dark(pixels(item.op.rect, 0)) > 0, qPrintable(item.op.text));
            }
        }
        // More than 40 texts on page 1 guards against a check that passes only because almost
        // nothing was drawn.
        QVERIFY(texts > 40);
        int stray = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Any pixel that is not pure white outside every allowed box counts as stray, so
                // the page must show nothing the layout did not put there.
                if (!used.contains(QPoint(x, y)) && image.pixel(x, y) != qRgb(255, 255, 255))
                    ++stray;
            }
        }
        QCOMPARE(stray, 0);
    }

    // The same report gives the same text on both engines.
    void enginesAgree()
    {
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        QString texts[2];
        int i = 0;
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString name = QString::fromLatin1(engine);
            // Both engines get the same 120 machines on a fresh database. cleanup closes the first
            // engine's connection before the second one starts.
            texts[i++] = pdfText(machineListDocument(name, 120), QStringLiteral("agree-") + name);
            cleanup();
        }
        QVERIFY(texts[0].contains(QStringLiteral("Grand total")));
        // The whole text must match, including prices and dates that each engine stores in its own
        // form.
        QCOMPARE(texts[1], texts[0]);
    }

    // A sub-report over a detail pipeline follows the master row; a master row without detail
    // rows still prints, with the sub-report's heading.
    void masterDetail_data() { ty3test::addEngineRows(); }
    void masterDetail()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        addMachines(3);
        const QSqlDatabase db = ty3::mainConnection();
        // The ids come in description order, so index 0 is Machine 001 and index 2 is Machine 003.
        const QList<QSqlRecord> ids =
            ty3::sql::rows(db, QStringLiteral("Select ID From Machines Order By Description"));
        QCOMPARE(ids.size(), 3);
        // Parts on the first and third machine.
        const QList<std::pair<int, QString>> parts{{0, "Disk"}, {0, "Memory"}, {2, "Fan"}};
        for (const auto& [machine, name] : parts) {
            const int id = TY3_API_Data_NewID(QStringLiteral("PART"));
            ty3::sql::exec(db,
                           QStringLiteral("INSERT INTO Parts (ID, Description, AttachmentID, "
                                          "Archive, Template, System) VALUES (?, ?, ?, ?, ?, ?)"),
                           {id, name, ids.at(machine).value(0), false, false, false});
        }
        DataSet machines(QStringLiteral("qryMachines"), nullptr);
        machines.setSql(QStringLiteral("Select * From Machines Order By Description"));
        ty3::DataSource src(QStringLiteral("srcMachines"), &machines, nullptr);
        DataSet machineParts(QStringLiteral("tblParts"), nullptr);
        // The detail query takes the :ID value from the master source, so it moves with the
        // current master row; masterDetail's expected output relies on this.
        machineParts.setSql(
            QStringLiteral("Select * From Parts Where AttachmentID=:ID Order By Description"));
        machineParts.setMasterSource(&src);
        ReportData data;
        data.add(QStringLiteral("pipMachines"), &machines);
        data.add(QStringLiteral("pipParts"), &machineParts);

        ReportLayout layout;
        layout.pipeline = QStringLiteral("pipMachines");
        ReportElement sub;
        sub.kind = ElementKind::SubReport;
        sub.id = QStringLiteral("parts");
        sub.rect = QRectF(10, 5, 100, 5);
        sub.sub = std::make_shared<ReportLayout>();
        sub.sub->pipeline = QStringLiteral("pipParts");
        sub.sub->bands.append({BandKind::Title,
                               5,
                               true,
                               {},
                               {element(ElementKind::Label, "h", QRectF(0, 0, 30, 4), "Parts")}});
        sub.sub->bands.append(
            {BandKind::Detail,
             5,
             true,
             {},
             {element(ElementKind::Field, "p", QRectF(0, 0, 60, 4), "Description")}});
        // Each master row prints its description and then the sub-report, which adds a "Parts"
        // title followed by that machine's parts.
        layout.bands.append(
            {BandKind::Detail,
             10,
             true,
             {},
             {element(ElementKind::Field, "m", QRectF(0, 0, 60, 4), "Description"), sub}});
        RecordingCanvas canvas;
        render(ReportEngine(layout, data).run(), canvas);
        // The drawn texts in order: each machine, then "Parts", then its parts in description
        // order.
        QCOMPARE(canvas.texts(),
                 QStringList({"Machine 001", "Parts", "Disk", "Memory", "Machine 002", "Parts",
                              "Machine 003", "Parts", "Fan"}));
    }

    // A long PDF keeps the writer's page buffers only while it is written: a process under a
    // memory limit writes it again and again, and is afterwards as big as before; every page is
    // in the file.
    void longPdfGivesItsBuffersBack()
    {
        // The memory limit applies to the whole process and cannot be raised again once the hard
        // limit is lowered. The test therefore runs itself again in a child process, marked by the
        // environment variable, and the parent only checks the child.
        if (!qEnvironmentVariableIsSet("TY3_LIMITED_CHILD")) {
            // The work runs in a child process of its own, which limits itself.
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TY3_LIMITED_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // The child is given only this test's name, so it runs just this function.
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("longPdfGivesItsBuffersBack")});
            QVERIFY(child.waitForFinished(240000));
            const QString output = QString::fromLocal8Bit(child.readAll());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(output));
            // A passing line for this function shows that the child really ran the check, not only
            // that it exited with 0.
            QVERIFY2(output.contains(QStringLiteral("PASS   : TestReportPdf::"
                                                    "longPdfGivesItsBuffersBack()")),
                     qPrintable(output));
            return;
        }
        ReportDocument doc;
        doc.name = QStringLiteral("Long");
        doc.paperName = QStringLiteral("Letter");
        doc.pageSize = QSizeF(215.9, 279.4);
        // 40 pages of 50 lines each, with Latin accented and Cyrillic text so the writer has to
        // embed font data. Lines run from 10 mm down to 260 mm, inside Letter height.
        constexpr int pages = 40;
        for (int p = 0; p < pages; ++p) {
            ReportPage page;
            for (int line = 0; line < 50; ++line) {
                DrawOp op;
                op.rect = QRectF(10, 10 + line * 5, 150, 5);
                op.text = QStringLiteral("Page %1, line %2: Überprüfung Сервер").arg(p).arg(line);
                page.ops.append(op);
            }
            doc.pages.append(page);
        }
        const QString pdf = QDir(ty3test::tempRoot()).filePath(QStringLiteral("long.pdf"));
        // Room for the writing (its buffers, the fonts), not for buffers kept page after page.
        const qint64 start = addressSpace();
        QVERIFY(start > 0);
        // 96 MiB (100663296 bytes) above the current size, set as both the soft and the hard limit
        // on the address space.
        constexpr qint64 kRoom = qint64(96) << 20;
        const rlimit limit{rlim_t(start + kRoom), rlim_t(start + kRoom)};
        QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
        // Three full writes under the limit: page buffers kept from page to page or from write to
        // write would run out of room and make a write fail.
        for (int round = 0; round < 3; ++round)
            writePdf(doc, pdf);
        // Afterwards the process is as big as before, as the system counts it.
        const qint64 after = addressSpace();
        // Afterwards the address space must be less than 8 MiB bigger than at the start.
        QVERIFY2(after < start + (qint64(8) << 20),
                 qPrintable(
                     QStringLiteral("%1 MiB more than before the PDF").arg((after - start) >> 20)));
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
                 qPrintable(info));
    }

    // Every text stands in the PDF where the layout put it: its left edge, its right edge or its
    // middle on the box's by its alignment, and its top as far below another's as the layout
    // says, also at places between the PDF's own units.
    void textPlaces_data()
    {
        // Boxes at fractional millimetre positions and in each alignment. The word is printed in
        // its box next to a fixed reference word.
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("word");
        QTest::newRow("left") << QRectF(30, 40, 60, 5) << int(HAlign::Left) << "Lefty";
        QTest::newRow("left between units")
            << QRectF(31.2347, 52.9861, 60, 5) << int(HAlign::Left) << "Wayward";
        QTest::newRow("right") << QRectF(20.5, 70.25, 120.125, 5) << int(HAlign::Right)
                               << "Rightmost";
        QTest::newRow("centre") << QRectF(45.0313, 90.7777, 80.333, 5) << int(HAlign::Center)
                                << "Middling";
        QTest::newRow("bold, far down")
            << QRectF(150.9, 250.123, 40, 5) << int(HAlign::Right) << "Heavy";
    }
    void textPlaces()
    {
        QFETCH(QRectF, rect);
        QFETCH(int, align);
        QFETCH(QString, word);
        ReportDocument doc;
        doc.name = QStringLiteral("Places");
        doc.paperName = QStringLiteral("Letter");
        doc.pageSize = QSizeF(215.9, 279.4);
        DrawOp reference;
        reference.rect = QRectF(10, 10, 40, 5);
        reference.text = QStringLiteral("Reference");
        DrawOp op = reference;
        op.rect = rect;
        op.text = word;
        op.align = HAlign(align);
        // Rows whose tag starts with "bold" draw both words in bold, so the two words share one
        // font and their tops can be compared.
        op.font.bold = QByteArray(QTest::currentDataTag()).startsWith("bold");
        reference.font.bold = op.font.bold;
        doc.pages.append(ReportPage{{reference, op}});
        const QString pdf =
            QDir(ty3test::tempRoot()).filePath(QStringLiteral("places-%1.pdf").arg(word));
        writePdf(doc, pdf);

        const QString html =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        // Captures xMin, yMin, xMax and the word from pdftotext's -bbox output; yMax is not used.
        static const QRegularExpression box(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                           "yMax=\"[0-9.]+\">([^<]*)</word>"));
        std::map<QString, QRectF> found; // left, top, right as read
        for (auto it = box.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            // Each word is stored as a zero-height box at its top. It is keyed by its text, so the
            // two words must differ, which every row's word does.
            found[m.captured(4)] =
                QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                       QPointF(m.captured(3).toDouble(), m.captured(2).toDouble()));
        }
        QVERIFY2(found.count(word) && found.count(QStringLiteral("Reference")), qPrintable(html));
        const QRectF got = found.at(word);
        const QRectF ref = found.at(QStringLiteral("Reference"));
        // Points per millimetre, about 2.8346; for example the reference's left edge at 10 mm is
        // about 28.35 pt.
        constexpr double pt = 72 / 25.4;
        constexpr double tolerance = 0.01; // points: far below anything a reader could see
        // The reference starts at its box's left edge: the reader's boxes start at the pen.
        QVERIFY2(std::abs(ref.left() - 10 * pt) < tolerance,
                 qPrintable(QString::number(ref.left())));
        double expected = 0;
        double actual = 0;
        // The point to compare depends on the alignment: the left edge, the right edge (for
        // "right": (20.5 + 120.125) · 2.8346 ≈ 398.62 pt) or the middle of the word against the
        // middle of the box.
        switch (HAlign(align)) {
        case HAlign::Left:
            expected = rect.left() * pt;
            actual = got.left();
            break;
        case HAlign::Right:
            expected = rect.right() * pt;
            actual = got.right();
            break;
        case HAlign::Center:
            expected = rect.center().x() * pt;
            actual = (got.left() + got.right()) / 2;
            break;
        }
        QVERIFY2(std::abs(actual - expected) < tolerance,
                 qPrintable(QStringLiteral("%1 against %2").arg(actual).arg(expected)));
        // Only the gap between the two tops is compared, so the offset between a box's top and
        // where the reader puts a word's top cancels out. For "left", (40 - 10) · 2.8346 ≈ 85.04
        // pt.
        QVERIFY2(std::abs((got.top() - ref.top()) - (rect.top() - 10) * pt) < tolerance,
                 qPrintable(QStringLiteral("%1 below against %2")
                                .arg(got.top() - ref.top())
                                .arg((rect.top() - 10) * pt)));
    }
};

TY3_TEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
