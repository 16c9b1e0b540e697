// Layout and pagination, checked on the recording canvas: page breaks, growing memos and the
// elements placed below them, groups and sums, columns, sub-reports, errors.
#include "platform/core/Money.h"
#include "platform/data/MemDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRender.h"
#include "support/TestMain.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace ty3::report;
using ty3::FieldType;
using ty3::MemDataSet;
using ty3::Money;

namespace {

struct Row {
    int id;
    QString type;
    QVariant price; // Money or Null
    QString notes;
};

std::unique_ptr<MemDataSet> items(const QList<Row>& rows)
{
    auto ds = std::make_unique<MemDataSet>(QStringLiteral("qryItems"), nullptr);
    ds->addField(QStringLiteral("ID"), FieldType::Integer);
    ds->addField(QStringLiteral("Type"), FieldType::Text);
    ds->addField(QStringLiteral("Price"), FieldType::Money);
    ds->addField(QStringLiteral("Notes"), FieldType::Text);
    ds->open();
    for (const Row& r : rows) {
        ds->append();
        ds->setValue(QStringLiteral("ID"), r.id);
        ds->setValue(QStringLiteral("Type"), r.type);
        ds->setValue(QStringLiteral("Price"), r.price);
        ds->setValue(QStringLiteral("Notes"), r.notes);
        ds->post();
    }
    return ds;
}

ReportElement text(ElementKind kind, const QString& id, const QRectF& rect, const QString& what)
{
    ReportElement e;
    e.kind = kind;
    e.id = id;
    e.rect = rect;
    e.font.pointSize = 9;
    if (kind == ElementKind::Label)
        e.text = what;
    else
        e.field = what;
    return e;
}

ReportElement pageNofM()
{
    ReportElement e;
    e.kind = ElementKind::SystemVar;
    e.id = QStringLiteral("page");
    e.systemVar = SystemVar::PageNofM;
    e.rect = QRectF(150, 1, 50, 5);
    e.align = HAlign::Right;
    return e;
}

ReportLayout listLayout(double detailHeight)
{
    ReportLayout l;
    l.name = QStringLiteral("List");
    l.pipeline = QStringLiteral("pipItems");
    l.bands.append({BandKind::PageHeader,
                    12,
                    true,
                    {},
                    {text(ElementKind::Label, "head", QRectF(0, 0, 80, 6), "Items")}});
    l.bands.append({BandKind::Detail,
                    detailHeight,
                    true,
                    {},
                    {text(ElementKind::Field, "id", QRectF(0, 0, 20, 4), "ID")}});
    l.bands.append({BandKind::PageFooter, 8, true, {}, {pageNofM()}});
    return l;
}

ReportDocument runReport(const ReportLayout& layout, const ReportData& data,
                         RecordingCanvas& canvas)
{
    ReportEngine engine(layout, data);
    engine.setPrintTime(QDateTime(QDate(2024, 3, 5), QTime(15, 7)));
    ReportDocument doc = engine.run();
    render(doc, canvas);
    return doc;
}

// Every text op drawn on the page inside the body, between the header's and footer's places.
void checkNoOverlap(const RecordingCanvas& canvas)
{
    QList<RecordingCanvas::Item> all = canvas.items();
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            const auto& a = all.at(i);
            const auto& b = all.at(j);
            if (a.page != b.page || a.op.kind != DrawOp::Kind::Text ||
                b.op.kind != DrawOp::Kind::Text)
                continue;
            const QRectF overlap = a.op.rect.intersected(b.op.rect);
            QVERIFY2(overlap.height() < 1e-6 || overlap.width() < 1e-6,
                     qPrintable(QStringLiteral("\"%1\" overlaps \"%2\" on page %3")
                                    .arg(a.op.text, b.op.text)
                                    .arg(a.page + 1)));
        }
    }
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Rows fill each page's body and continue on the next; every page has its header and its
    // "Page N of M"; no row is lost, doubled or drawn over the footer.
    void pagination_data()
    {
        // A letter page of 279.4 mm less margins of 6.35 mm, a header of 12 mm and a footer of
        // 8 mm leaves 246.7 mm for the rows.
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("perPage"); // rows on every page but the last
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 5 << 10.0 << 24 << 1;
        QTest::newRow("exactly full") << 24 << 10.279 << 24 << 1; // 246.696 mm of rows
        QTest::newRow("one over") << 25 << 10.279 << 24 << 2;
        QTest::newRow("many pages") << 130 << 7.5 << 32 << 5; // 4 pages of 32, then 2
        QTest::newRow("no rows") << 0 << 10.0 << 24 << 1;
    }

    void pagination()
    {
        QFETCH(int, rows);
        QFETCH(double, height);
        QFETCH(int, perPage);
        QFETCH(int, pages);
        QList<Row> data;
        for (int i = 1; i <= rows; ++i)
            data.append({i, {}, {}, {}});
        auto ds = items(data);
        ReportData pipes;
        pipes.add(QStringLiteral("PIPITEMS"), ds.get()); // names match without regard to case
        RecordingCanvas canvas;
        const ReportLayout layout = listLayout(height);
        const ReportDocument doc = runReport(layout, pipes, canvas);

        const double bodyTop = 6.35 + 12;
        const double footerTop = 279.401 - 6.35 - 8;
        QCOMPARE(canvas.pageCount(), pages);
        QCOMPARE(doc.pageSize, QSizeF(215.9, 279.401));
        int expected = 1;
        for (int p = 0; p < pages; ++p) {
            const QStringList texts = canvas.texts(p);
            QCOMPARE(texts.first(), QStringLiteral("Items"));
            QCOMPARE(texts.last(), QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
            for (qsizetype i = 1; i + 1 < texts.size(); ++i)
                QCOMPARE(texts.at(i), QString::number(expected++));
            const qsizetype onPage = texts.size() - 2;
            if (p + 1 < pages)
                QCOMPARE(onPage, qsizetype(perPage));
            else
                QCOMPARE(onPage, qsizetype(rows - perPage * (pages - 1)));
        }
        QCOMPARE(expected, rows + 1);
        for (const auto& item : canvas.itemsOf(QStringLiteral("id"))) {
            QVERIFY(item.op.rect.top() >= bodyTop - 1e-6);
            QVERIFY(item.op.rect.bottom() <= footerTop + 1e-6);
        }
    }

    // A region kept together moves to the next page whole instead of being cut; one taller than
    // a page is cut all the same, and nothing is drawn below the footer's top.
    void keepTogether_data()
    {
        QTest::addColumn<int>("lines"); // of the memo inside the region
        QTest::addColumn<bool>("whole");
        QTest::newRow("fits on a page") << 15 << true;
        QTest::newRow("taller than a page") << 80 << false;
    }
    void keepTogether()
    {
        QFETCH(int, lines);
        QFETCH(bool, whole);
        QStringList body;
        for (int i = 1; i <= lines; ++i)
            body.append(QStringLiteral("line %1").arg(i));
        // Row 1 fills most of the first page, so row 2's region does not fit below it.
        QString filler;
        for (int i = 1; i <= 55; ++i)
            filler += QStringLiteral("filler %1\n").arg(i);
        auto ds = items({{1, {}, {}, filler.trimmed()}, {2, {}, {}, body.join(u'\n')}});
        ReportData pipes;
        pipes.add(QStringLiteral("pipItems"), ds.get());
        ReportLayout layout = listLayout(10);
        ReportBand& detail = *layout.band(BandKind::Detail);
        detail.elements.clear();
        ReportElement region;
        region.kind = ElementKind::Region;
        region.id = QStringLiteral("record");
        region.rect = QRectF(0, 0, 200, 10);
        region.stretch = true;
        region.keepTogether = true;
        detail.elements.append(region);
        detail.elements.append(text(ElementKind::Field, "id", QRectF(0, 0, 20, 4), "ID"));
        ReportElement memo = text(ElementKind::Memo, "notes", QRectF(25, 0, 150, 4), "Notes");
        memo.stretch = true;
        detail.elements.append(memo);

        RecordingCanvas canvas;
        runReport(layout, pipes, canvas);
        const auto ids = canvas.itemsOf(QStringLiteral("id"));
        QCOMPARE(ids.size(), 2);
        QList<int> pagesOfRow2;
        for (const auto& item : canvas.itemsOf(QStringLiteral("notes"))) {
            if (item.op.text.startsWith(QLatin1String("line ")) && !pagesOfRow2.contains(item.page))
                pagesOfRow2.append(item.page);
            QVERIFY(item.op.rect.bottom() <= 279.401 - 6.35 - 8 + 1e-6);
        }
        if (whole) {
            // Row 2 starts a page of its own and stays on it.
            QCOMPARE(ids.at(1).page, ids.at(0).page + 1);
            QCOMPARE(pagesOfRow2, QList<int>{ids.at(1).page});
        } else {
            // Cut on the first page where it starts, rather than overflow past the footer.
            QVERIFY(pagesOfRow2.size() >= 2);
        }
        // No visible box: the region only keeps its contents together.
        for (const auto& item : canvas.itemsOf(QStringLiteral("record")))
            QCOMPARE(item.op.penWidth, 0.0);
    }

    // A memo that grows pushes what is placed below it down, and across a page break, without
    // anything overlapping; what is not tied to it stays where it was drawn.
    void memoGrowth()
    {
        QString longText;
        for (int i = 1; i <= 900; ++i)
            longText += QStringLiteral("word%1 ").arg(i);
        auto ds = items({{1, {}, {}, QStringLiteral("Short note.")},
                         {2, {}, {}, longText.trimmed()},
                         {3, {}, {}, QStringLiteral("Line one\nLine two")}});
        ReportData pipes;
        pipes.add(QStringLiteral("pipItems"), ds.get());
        ReportLayout layout = listLayout(20);
        ReportBand& detail = *layout.band(BandKind::Detail);
        detail.elements.clear();
        detail.elements.append(text(ElementKind::Field, "id", QRectF(0, 0, 20, 5), "ID"));
        ReportElement memo = text(ElementKind::Memo, "notes", QRectF(25, 0, 120, 5), "Notes");
        memo.stretch = true;
        detail.elements.append(memo);
        ReportElement after = text(ElementKind::Label, "after", QRectF(25, 8, 60, 5), "After");
        after.shiftRelativeTo = QStringLiteral("notes");
        detail.elements.append(after);
        ReportElement after2 = text(ElementKind::Label, "after2", QRectF(25, 14, 60, 5), "Last");
        after2.shiftRelativeTo = QStringLiteral("after");
        detail.elements.append(after2);
        detail.elements.append(
            text(ElementKind::Label, "beside", QRectF(150, 10, 30, 5), "Beside"));

        RecordingCanvas canvas;
        runReport(layout, pipes, canvas);
        QVERIFY(canvas.pageCount() >= 2);
        checkNoOverlap(canvas);

        // The memo's lines, read across pages, give the whole text in order.
        QStringList words;
        int firstPage = -1;
        int lastPage = -1;
        double lastBottom = 0;
        const auto memoLines = canvas.itemsOf(QStringLiteral("notes"));
        for (const auto& item : memoLines) {
            if (!item.op.text.startsWith(QLatin1String("word")))
                continue;
            words += item.op.text.split(QLatin1Char(' '));
            if (firstPage < 0)
                firstPage = item.page;
            lastPage = item.page;
            lastBottom = item.op.rect.bottom();
        }
        QCOMPARE(words.join(QLatin1Char(' ')), longText.trimmed());
        QVERIFY(lastPage > firstPage);
        // A line break in the text is kept.
        QCOMPARE(canvas.texts().filter(QStringLiteral("Line ")),
                 QStringList({QStringLiteral("Line one"), QStringLiteral("Line two")}));

        // "After" of row 2 sits 3 mm below the memo's last line, on the memo's last page;
        // "Last" 1 mm below "After".
        const auto afters = canvas.itemsOf(QStringLiteral("after"));
        QCOMPARE(afters.size(), 3);
        QCOMPARE(afters.at(1).page, lastPage);
        QVERIFY(qAbs(afters.at(1).op.rect.top() - (lastBottom + 3)) < 1e-6);
        const auto lasts = canvas.itemsOf(QStringLiteral("after2"));
        QVERIFY(qAbs(lasts.at(1).op.rect.top() - (afters.at(1).op.rect.bottom() + 1)) < 1e-6);
        // Row 1's memo does not grow: its "After" stays where it was drawn.
        const auto ids = canvas.itemsOf(QStringLiteral("id"));
        QVERIFY(qAbs(afters.at(0).op.rect.top() - (ids.at(0).op.rect.top() + 8)) < 1e-6);
        // "Beside" is tied to nothing and stays 10 mm below its row's top.
        const auto besides = canvas.itemsOf(QStringLiteral("beside"));
        QCOMPARE(besides.at(1).page, ids.at(1).page);
        QVERIFY(qAbs(besides.at(1).op.rect.top() - (ids.at(1).op.rect.top() + 10)) < 1e-6);
        // Row 3 starts below the grown row 2.
        QCOMPARE(ids.at(2).page, lastPage);
        QVERIFY(ids.at(2).op.rect.top() >= lasts.at(1).op.rect.bottom());
    }

    // Group headers and footers where the grouping value changes, sums over each group and over
    // the whole report, exact to the cent; Null amounts are left out.
    void groupsAndSums()
    {
        const QList<Row> rows{
            {1, "Desktop", QVariant::fromValue(Money::fromUnits(10000005)), {}},
            {2, "Desktop", QVariant::fromValue(Money::fromUnits(-2500000)), {}},
            {3, "Laptop", QVariant(QMetaType::fromType<Money>()), {}},
            {4, "Server", QVariant::fromValue(Money::fromUnits(123456789)), {}},
            {5, "Server", QVariant::fromValue(Money::fromUnits(1)), {}},
        };
        auto ds = items(rows);
        ReportData pipes;
        pipes.add(QStringLiteral("pipItems"), ds.get());
        ReportLayout layout = listLayout(5);
        ReportElement type = text(ElementKind::Field, "type", QRectF(0, 0, 50, 5), "Type");
        layout.bands.insert(1, {BandKind::GroupHeader, 6, true, QStringLiteral("Type"), {type}});
        ReportElement sum = text(ElementKind::Sum, "groupSum", QRectF(100, 0, 40, 5), "Price");
        sum.format = QStringLiteral("$#,0.00;-$#,0.00");
        layout.bands.append({BandKind::GroupFooter, 6, true, QStringLiteral("Type"), {sum}});
        ReportElement total = sum;
        total.id = QStringLiteral("total");
        layout.bands.append({BandKind::Summary, 6, true, {}, {total}});
        ReportElement title = text(ElementKind::Label, "title", QRectF(0, 0, 80, 8), "Title");
        layout.bands.prepend({BandKind::Title, 10, true, {}, {title}});

        RecordingCanvas canvas;
        runReport(layout, pipes, canvas);
        QCOMPARE(canvas.texts(), QStringList({"Items", "Title", "Desktop", "1", "2", "$750.00",
                                              "Laptop", "3", "$0.00", "Server", "4", "5",
                                              "$12,345.68", "$13,095.68", "Page 1 of 1"}));
    }

    // Detail bands fill three columns top to bottom at the given positions, then the next page.
    void columns()
    {
        QList<Row> rows;
        for (int i = 1; i <= 40; ++i)
            rows.append({i, {}, {}, {}});
        auto ds = items(rows);
        ReportData pipes;
        pipes.add(QStringLiteral("pipItems"), ds.get());
        ReportLayout layout;
        layout.pipeline = QStringLiteral("pipItems");
        layout.page.margins = QMarginsF(4.826, 12.7, 0, 6.35);
        layout.columns.count = 3;
        layout.columns.lefts = {4.826, 74.676, 144.526};
        layout.columns.width = 66.802;
        ReportElement id = text(ElementKind::Field, "id", QRectF(1.588, 2, 30, 5), "ID");
        layout.bands.append({BandKind::Detail, 22.754, true, {}, {id}});
        RecordingCanvas canvas;
        runReport(layout, pipes, canvas);

        const int perColumn = int((279.401 - 12.7 - 6.35) / 22.754); // 11
        const auto ids = canvas.itemsOf(QStringLiteral("id"));
        QCOMPARE(ids.size(), 40);
        QCOMPARE(canvas.pageCount(), 2);
        const double lefts[] = {4.826, 74.676, 144.526};
        for (int i = 0; i < 40; ++i) {
            const int onPage = i % (perColumn * 3);
            const int column = onPage / perColumn;
            const int row = onPage % perColumn;
            QCOMPARE(ids.at(i).op.text, QString::number(i + 1));
            QCOMPARE(ids.at(i).page, i / (perColumn * 3));
            QVERIFY(qAbs(ids.at(i).op.rect.left() - (lefts[column] + 1.588)) < 1e-6);
            QVERIFY(qAbs(ids.at(i).op.rect.top() - (12.7 + row * 22.754 + 2)) < 1e-6);
        }
    }

    // A sub-report prints its title, one detail band per row and its sum inside the master's
    // band; what is placed below it moves down by its height, and a sub-report without rows
    // still prints its heading.
    void subReport_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("three rows") << 3;
        QTest::newRow("no rows") << 0;
        QTest::newRow("longer than a page") << 80;
    }

    void subReport()
    {
        QFETCH(int, parts);
        auto master = items({{1, {}, {}, {}}});
        QList<Row> rows;
        for (int i = 1; i <= parts; ++i)
            rows.append({100 + i, {}, QVariant::fromValue(Money::fromUnits(10000 * i)), {}});
        auto detail = items(rows);
        ReportData pipes;
        pipes.add(QStringLiteral("pipItems"), master.get());
        pipes.add(QStringLiteral("pipParts"), detail.get());

        ReportLayout layout = listLayout(12);
        ReportBand& band = *layout.band(BandKind::Detail);
        ReportElement sub;
        sub.kind = ElementKind::SubReport;
        sub.id = QStringLiteral("parts");
        sub.rect = QRectF(10, 6, 150, 4);
        sub.sub = std::make_shared<ReportLayout>();
        sub.sub->pipeline = QStringLiteral("pipParts");
        sub.sub->bands.append(
            {BandKind::Title,
             6,
             true,
             {},
             {text(ElementKind::Label, "heading", QRectF(0, 0, 40, 5), "Parts")}});
        sub.sub->bands.append({BandKind::Detail,
                               5,
                               true,
                               {},
                               {text(ElementKind::Field, "partId", QRectF(0, 0, 20, 4), "ID")}});
        ReportElement sum = text(ElementKind::Sum, "partSum", QRectF(0, 0, 40, 4), "Price");
        sum.format = QStringLiteral("0.00");
        sub.sub->bands.append({BandKind::Summary, 5, true, {}, {sum}});
        band.elements.append(sub);
        ReportElement below = text(ElementKind::Label, "below", QRectF(0, 11, 40, 4), "Below");
        below.shiftRelativeTo = QStringLiteral("parts");
        band.elements.append(below);

        RecordingCanvas canvas;
        runReport(layout, pipes, canvas);
        checkNoOverlap(canvas);
        const QStringList all = canvas.texts();
        QStringList expected{QStringLiteral("Parts")};
        for (int i = 1; i <= parts; ++i)
            expected.append(QString::number(100 + i));
        expected.append(QStringLiteral("%1.00").arg(parts * (parts + 1) / 2));
        expected.append(QStringLiteral("Below"));
        QStringList got = all;
        got.removeAll(QStringLiteral("Items"));
        got.removeIf([](const QString& s) { return s.startsWith(QLatin1String("Page ")); });
        got.removeFirst(); // the master's ID
        QCOMPARE(got, expected);

        const auto heading = canvas.itemsOf(QStringLiteral("heading")).first();
        QVERIFY(qAbs(heading.op.rect.left() - (6.35 + 10)) < 1e-6);
        const auto belowItem = canvas.itemsOf(QStringLiteral("below")).first();
        const auto sumItem = canvas.itemsOf(QStringLiteral("partSum")).first();
        QCOMPARE(belowItem.page, sumItem.page);
        // Drawn 1 mm below the sub-report's end (11 - (6 + 4)).
        QVERIFY(qAbs(belowItem.op.rect.top() - (sumItem.op.rect.top() + 5 + 1)) < 1e-6);
        QCOMPARE(canvas.pageCount(), parts > 40 ? 2 : 1);
    }

    // A sub-report's heading never stays alone at the bottom of a page: it goes to the next
    // page with the first row, whatever the filler above leaves of the page.
    void subReportHeadingKeptWithFirstRow_data()
    {
        QTest::addColumn<int>("fillerLines");
        for (int lines : {60, 63, 64, 65})
            QTest::newRow(qPrintable(QString::number(lines))) << lines;
    }
    void subReportHeadingKeptWithFirstRow()
    {
        QFETCH(int, fillerLines);
        QString filler;
        for (int i = 1; i <= fillerLines; ++i)
            filler += QStringLiteral("filler %1\n").arg(i);
        auto master = items({{1, {}, {}, filler.trimmed()}});
        auto detail = items({{101, {}, {}, {}}, {102, {}, {}, {}}});
        ReportData pipes;
        pipes.add(QStringLiteral("pipItems"), master.get());
        pipes.add(QStringLiteral("pipParts"), detail.get());

        ReportLayout layout = listLayout(12);
        ReportBand& band = *layout.band(BandKind::Detail);
        ReportElement memo = text(ElementKind::Memo, "notes", QRectF(25, 0, 150, 4), "Notes");
        memo.stretch = true;
        band.elements.append(memo);
        ReportElement sub;
        sub.kind = ElementKind::SubReport;
        sub.id = QStringLiteral("parts");
        sub.rect = QRectF(0, 6, 150, 4);
        sub.shiftRelativeTo = QStringLiteral("notes");
        sub.sub = std::make_shared<ReportLayout>();
        sub.sub->pipeline = QStringLiteral("pipParts");
        sub.sub->bands.append(
            {BandKind::Title,
             8,
             true,
             {},
             {text(ElementKind::Label, "heading", QRectF(0, 0, 40, 5), "Parts")}});
        sub.sub->bands.append({BandKind::Detail,
                               5,
                               true,
                               {},
                               {text(ElementKind::Field, "partId", QRectF(0, 0, 20, 4), "ID")}});
        band.elements.append(sub);

        RecordingCanvas canvas;
        runReport(layout, pipes, canvas);
        const auto heading = canvas.itemsOf(QStringLiteral("heading"));
        const auto rows = canvas.itemsOf(QStringLiteral("partId"));
        QCOMPARE(heading.size(), 1);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(heading.first().page, rows.first().page);
        QVERIFY(heading.first().op.rect.top() < rows.first().op.rect.top());
    }

    // In a sub-report, a group's heading never stays alone at the bottom of a page either: it
    // goes to the next page with the group's first row, wherever the filler puts the break.
    void subReportGroupHeadingKeptWithFirstRow_data()
    {
        QTest::addColumn<int>("fillerLines");
        for (int lines = 50; lines <= 66; ++lines)
            QTest::newRow(qPrintable(QString::number(lines))) << lines;
    }
    void subReportGroupHeadingKeptWithFirstRow()
    {
        QFETCH(int, fillerLines);
        QString filler;
        for (int i = 1; i <= fillerLines; ++i)
            filler += QStringLiteral("filler %1\n").arg(i);
        auto master = items({{1, {}, {}, filler.trimmed()}});
        QList<Row> parts;
        for (int i = 0; i < 6; ++i)
            parts.append({101 + i, QString(QChar(u'A' + i / 2)), {}, {}});
        auto detail = items(parts);
        ReportData pipes;
        pipes.add(QStringLiteral("pipItems"), master.get());
        pipes.add(QStringLiteral("pipParts"), detail.get());

        ReportLayout layout = listLayout(12);
        ReportBand& band = *layout.band(BandKind::Detail);
        ReportElement memo = text(ElementKind::Memo, "notes", QRectF(25, 0, 150, 4), "Notes");
        memo.stretch = true;
        band.elements.append(memo);
        ReportElement sub;
        sub.kind = ElementKind::SubReport;
        sub.id = QStringLiteral("parts");
        sub.rect = QRectF(0, 6, 150, 4);
        sub.shiftRelativeTo = QStringLiteral("notes");
        sub.sub = std::make_shared<ReportLayout>();
        sub.sub->pipeline = QStringLiteral("pipParts");
        sub.sub->bands.append({BandKind::GroupHeader,
                               6,
                               true,
                               QStringLiteral("Type"),
                               {text(ElementKind::Field, "group", QRectF(0, 1, 40, 4.5), "Type")}});
        sub.sub->bands.append({BandKind::Detail,
                               5,
                               true,
                               {},
                               {text(ElementKind::Field, "partId", QRectF(0, 0, 20, 4), "ID")}});
        band.elements.append(sub);

        RecordingCanvas canvas;
        runReport(layout, pipes, canvas);
        const auto headings = canvas.itemsOf(QStringLiteral("group"));
        const auto rows = canvas.itemsOf(QStringLiteral("partId"));
        QCOMPARE(headings.size(), 3);
        QCOMPARE(rows.size(), 6);
        for (int g = 0; g < 3; ++g) {
            QCOMPARE(headings.at(g).op.text, QString(QChar(u'A' + g)));
            QCOMPARE(rows.at(2 * g).op.text, QString::number(101 + 2 * g));
            QVERIFY2(headings.at(g).page == rows.at(2 * g).page,
                     qPrintable(QStringLiteral("group %1 alone on page %2")
                                    .arg(headings.at(g).op.text)
                                    .arg(headings.at(g).page + 1)));
        }
    }

    // A layout without a pipeline prints its detail band once; print date and time come from
    // the time the report is given.
    void noPipeline()
    {
        ReportLayout layout;
        ReportElement when;
        when.kind = ElementKind::SystemVar;
        when.id = QStringLiteral("when");
        when.systemVar = SystemVar::PrintDateTime;
        when.format = QStringLiteral("d-mmm-yy h:nn AM/PM");
        when.rect = QRectF(0, 0, 60, 5);
        ReportElement number = pageNofM();
        number.systemVar = SystemVar::PageNumber;
        number.format = QStringLiteral("'#'0");
        number.id = QStringLiteral("number");
        layout.bands.append({BandKind::Detail, 10, true, {}, {when, number}});
        ReportData none;
        RecordingCanvas canvas;
        runReport(layout, none, canvas);
        QCOMPARE(canvas.texts(), QStringList({"5-Mar-24 3:07 PM", "#1"}));
    }

    // The paper of the default printer replaces the layout's unless the layout keeps its own.
    void printerPaper()
    {
        for (const bool follow : {true, false}) {
            ReportLayout layout = listLayout(10);
            layout.page.followDefaultPrinter = follow;
            auto ds = items({{1, {}, {}, {}}});
            ReportData pipes;
            pipes.add(QStringLiteral("pipItems"), ds.get());
            ReportEngine engine(layout, pipes);
            engine.setPrinterPaper(QStringLiteral("A4"), QSizeF(210, 297));
            const ReportDocument doc = engine.run();
            QCOMPARE(doc.pageSize, follow ? QSizeF(210, 297) : QSizeF(215.9, 279.401));
            QCOMPARE(doc.paperName, follow ? QStringLiteral("A4") : QStringLiteral("Letter"));
            // The footer sits at the bottom of the paper used.
            RecordingCanvas canvas;
            render(doc, canvas);
            const auto page = canvas.itemsOf(QStringLiteral("page")).first();
            QVERIFY(qAbs(page.op.rect.top() - (doc.pageSize.height() - 6.35 - 8 + 1)) < 1e-6);
        }
    }

    // Missing pipelines and fields are named in the error; the progress handler can stop a
    // long report.
    void errors()
    {
        auto ds = items({{1, {}, {}, {}}, {2, {}, {}, {}}});
        ReportData pipes;
        pipes.add(QStringLiteral("pipItems"), ds.get());
        ReportLayout layout = listLayout(10);
        layout.pipeline = QStringLiteral("pipMissing");
        try {
            ReportEngine(layout, pipes).run();
            QFAIL("ran without its pipeline");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(QLatin1String("\"pipMissing\"")),
                     qPrintable(e.message()));
        }
        layout = listLayout(10);
        layout.band(BandKind::Detail)->elements.first().field = QStringLiteral("Nope");
        try {
            ReportEngine(layout, pipes).run();
            QFAIL("ran with a missing field");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(QLatin1String("\"Nope\"")), qPrintable(e.message()));
            QVERIFY(e.message().contains(QLatin1String("\"pipItems\"")));
        }
        QList<Row> many;
        for (int i = 0; i < 500; ++i)
            many.append({i, {}, {}, {}});
        auto big = items(many);
        ReportData bigPipes;
        bigPipes.add(QStringLiteral("pipItems"), big.get());
        ReportEngine engine(listLayout(10), bigPipes);
        QList<int> seen;
        engine.setProgress([&seen](int done, int total) {
            seen.append(done);
            return total == 500 && done < 100;
        });
        QVERIFY_THROWS_EXCEPTION(ty3::UserCancelled, engine.run());
        QCOMPARE(seen, QList<int>({50, 100}));
    }
};

TY3_TEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
