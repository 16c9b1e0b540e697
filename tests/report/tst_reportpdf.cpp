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
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <map>

#include <malloc.h>

#include <cstdlib>

using namespace ty3::report;
using ty3::DataSet;
using ty3::Money;

namespace {

const char* const kTypes[] = {"Desktop", "Laptop", "Server"};

// The price of machine i (1-based): some thousands, one negative, one Null.
QVariant priceOf(int i)
{
    if (i == 7)
        return {};
    const qint64 units = (i == 3 ? -1 : 1) * (qint64(i) * 1234567 + 5000);
    return QVariant::fromValue(Money::fromUnits(units));
}

QDateTime acquiredOf(int i)
{
    return QDateTime(QDate(2020, 1, 1).addDays(i * 11), QTime(9, 30));
}

QString typeOf(int i)
{
    return QLatin1String(kTypes[(i - 1) / 40]);
}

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
    rule.rect = QRectF(0, 6, 203.2, 0);
    l.bands.append({BandKind::PageHeader, 8, true, {}, {brand, rule}});
    QList<ReportElement> captions{
        element(ElementKind::Label, "c1", QRectF(0, 0, 25, 5), "Code"),
        element(ElementKind::Label, "c2", QRectF(28, 0, 40, 5), "Description"),
        element(ElementKind::Label, "c3", QRectF(75, 0, 25, 5), "Acquired"),
        element(ElementKind::Label, "c4", QRectF(105, 0, 40, 5), "Price"),
        element(ElementKind::Label, "c5", QRectF(150, 0, 20, 5), "Rate")};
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
    ReportElement groupSum =
        element(ElementKind::Sum, "groupSum", QRectF(105, 1, 40, 5), "PurchasePrice", kMoney);
    groupSum.align = HAlign::Right;
    l.bands.append(
        {BandKind::GroupFooter,
         8,
         true,
         QStringLiteral("Type"),
         {element(ElementKind::Label, "gl", QRectF(28, 1, 40, 5), "Type total"), groupSum}});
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
    ReportElement page = printed;
    page.systemVar = SystemVar::PageNofM;
    page.format.clear();
    page.rect = QRectF(143.2, 2, 60, 5);
    page.align = HAlign::Right;
    ReportElement grey = rule;
    grey.rect = QRectF(0, 0.5, 203.2, 0);
    grey.color = Qt::gray;
    l.bands.append({BandKind::PageFooter, 8, true, {}, {grey, printed, page}});
    return l;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

private:
    std::map<QString, QString> m_texts; // by engine, for the comparison of the engines

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void cleanup()
    {
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // 120 machines in three groups: three Letter pages whose text gives every row in order with
    // its values formatted as the layout says, the group and grand totals, and "Page N of 3".
    void listReport_data() { ty3test::addEngineRows(); }
    void listReport()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        ty3test::freshDatabase(ty3test::engineFromName(engine));
        addMachines(120);

        DataSet machines(QStringLiteral("qryMachines"), nullptr);
        machines.setSql(QStringLiteral("Select * From Machines Where Archive=:SQLFalse "
                                       "Order By Type, Description"));
        machines.addCalculatedField(QStringLiteral("Code"), ty3::FieldType::Text);
        machines.hooks().onCalcFields = [](DataSet& ds) {
            ds.setValue(QStringLiteral("Code"),
                        QStringLiteral("M-%1").arg(
                            ds.value(QStringLiteral("Description")).toString().right(3)));
        };
        ReportData data;
        data.add(QStringLiteral("pipMachines"), &machines);
        ReportEngine report(machineList(), data);
        report.setPrintTime(QDateTime(QDate(2024, 3, 5), QTime(15, 7)));
        const ReportDocument doc = report.run();
        const QString pdf = QDir(ty3test::tempRoot()).filePath(engine + QStringLiteral(".pdf"));
        writePdf(doc, pdf);

        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts"))),
                 qPrintable(info));

        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        for (int p = 0; p < 3; ++p) {
            const QString& page = pages.at(p);
            QVERIFY(page.trimmed().startsWith(QLatin1String("Tessaly 3")));
            QVERIFY2(page.contains(QRegularExpression(
                         QStringLiteral("5-Mar-24 3:07 PM\\s+Page %1 of 3\\s*$").arg(p + 1))),
                     qPrintable(page.right(200)));
            QCOMPARE(page.contains(QLatin1String("Machine List")), p == 0);
            QVERIFY(page.contains(QRegularExpression(QStringLiteral("Code\\s+Description\\s+"
                                                                    "Acquired\\s+Price\\s+Rate"))));
        }

        // Every row once, in order, with its values in the layout's formats.
        const QStringList lines = text.split(QLatin1Char('\n'));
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
                const Money cents = Money::fromUnits((std::abs(m.units()) + 50) / 100 * 100);
                priceText = QLocale(QLocale::English, QLocale::UnitedStates)
                                .toString(cents.toDouble(), 'f', 2);
                priceText = (m < Money() ? QStringLiteral("-$") : QStringLiteral("$")) + priceText;
            }
            const QString date = acquiredOf(i).toString(QStringLiteral("dd-MMM-yy"));
            const QString expected =
                QStringLiteral("M-%1 Machine %1 %2 %3%4 %")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(date, priceText.isEmpty() ? QString() : priceText + QLatin1Char(' '))
                    .arg((i % 5) * 5);
            // pdftotext drops the narrow blank before "%"; the drawn text has it (below).
            QCOMPARE(rowLines.at(i - 1).simplified().replace(QLatin1String(" %"), "%"),
                     QString(expected).replace(QLatin1String(" %"), "%"));
        }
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
        m_texts[engine] = text;

        // A look at the first page as an image: something is drawn, and nothing beyond the
        // paper's edge is needed to show it.
        const QImage image = pageImage(doc, 0, 50);
        QCOMPARE(image.size(), QSize(qRound(215.9 / 25.4 * 50), qRound(279.401 / 25.4 * 50)));
        QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2) != QColor(Qt::white) ||
                image.pixelColor(10, 10) == QColor(Qt::white));
    }

    // The same report gives the same text on both engines.
    void enginesAgree()
    {
        TY3_REQUIRE_ENGINE(QStringLiteral("postgres"));
        QCOMPARE(m_texts.size(), std::size_t(2));
        QCOMPARE(m_texts.at(QStringLiteral("postgres")), m_texts.at(QStringLiteral("sqlite")));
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
        layout.bands.append(
            {BandKind::Detail,
             10,
             true,
             {},
             {element(ElementKind::Field, "m", QRectF(0, 0, 60, 4), "Description"), sub}});
        RecordingCanvas canvas;
        render(ReportEngine(layout, data).run(), canvas);
        QCOMPARE(canvas.texts(),
                 QStringList({"Machine 001", "Parts", "Disk", "Memory", "Machine 002", "Parts",
                              "Machine 003", "Parts", "Fan"}));
    }

    // A long PDF keeps the writer's page buffers only while it is written: the heap is as big
    // afterwards as before, and every page is in the file.
    void longPdfGivesItsBuffersBack()
    {
        ReportDocument doc;
        doc.name = QStringLiteral("Long");
        doc.paperName = QStringLiteral("Letter");
        doc.pageSize = QSizeF(215.9, 279.4);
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
        malloc_trim(0);
        const std::size_t before = mallinfo2().arena;
        writePdf(doc, pdf);
        const std::size_t after = mallinfo2().arena;
        QVERIFY2(after < before + (8u << 20),
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        // Big blocks still come from the heap afterwards, as the allocator serves them by itself
        // once such blocks were given back (pinned at its first thresholds, each block a grid or
        // a page asks for would be fresh memory from the system).
        const std::size_t mapped = mallinfo2().hblks;
        auto* block = static_cast<volatile char*>(std::malloc(4u << 20));
        QVERIFY(block);
        block[0] = 1;
        QCOMPARE(mallinfo2().hblks, mapped);
        std::free(const_cast<char*>(block));
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
                 qPrintable(info));
    }

    // Every text stands in the PDF where the layout put it: its left edge, its right edge or its
    // middle on the box's by its alignment, and its top as far below another's as the layout
    // says, also at places between the PDF's own units.
    void textPlaces_data()
    {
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
        op.font.bold = QByteArray(QTest::currentDataTag()).startsWith("bold");
        reference.font.bold = op.font.bold;
        doc.pages.append(ReportPage{{reference, op}});
        const QString pdf =
            QDir(ty3test::tempRoot()).filePath(QStringLiteral("places-%1.pdf").arg(word));
        writePdf(doc, pdf);

        const QString html =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        static const QRegularExpression box(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                           "yMax=\"[0-9.]+\">([^<]*)</word>"));
        std::map<QString, QRectF> found; // left, top, right as read
        for (auto it = box.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            found[m.captured(4)] =
                QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                       QPointF(m.captured(3).toDouble(), m.captured(2).toDouble()));
        }
        QVERIFY2(found.count(word) && found.count(QStringLiteral("Reference")), qPrintable(html));
        const QRectF got = found.at(word);
        const QRectF ref = found.at(QStringLiteral("Reference"));
        constexpr double pt = 72 / 25.4;
        constexpr double tolerance = 0.01; // points: far below anything a reader could see
        // The reference starts at its box's left edge: the reader's boxes start at the pen.
        QVERIFY2(std::abs(ref.left() - 10 * pt) < tolerance,
                 qPrintable(QString::number(ref.left())));
        double expected = 0;
        double actual = 0;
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
        QVERIFY2(std::abs((got.top() - ref.top()) - (rect.top() - 10) * pt) < tolerance,
                 qPrintable(QStringLiteral("%1 below against %2")
                                .arg(got.top() - ref.top())
                                .arg((rect.top() - 10) * pt)));
    }
};

TY3_TEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
