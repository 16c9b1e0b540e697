// Layouts saved and read back as text, and values in the layouts' display formats.
#include "platform/core/Money.h"
#include "platform/report/ReportFormat.h"
#include "platform/report/ReportLayout.h"
#include "support/TestMain.h"

#include <QTest>

using namespace ty3::report;
using ty3::Money;

namespace {

// Builds a layout that uses most of the model: a three-column page, four bands of different kinds,
// labels, an image, a sum, a memo, a region, a check box inside a nested sub-report, a system
// variable and a line. roundTrip looks things up by band index (1 is the group footer, 2 the
// hidden detail, 3 the page footer) and by the ids "title", "sum", "notes", "parts" and "closed",
// so reordering bands or renaming ids here breaks it.
ReportLayout sampleLayout()
{
    ReportLayout l;
    l.name = QStringLiteral("Machine Details");
    l.passes = 2;
    l.page.paperName = QStringLiteral("A4");
    l.page.size = QSizeF(210, 297);
    // Fractional margins and a zero bottom margin check that small and zero values come back as
    // they were written.
    l.page.margins = QMarginsF(12.7, 6.35, 4.826, 0);
    l.page.followDefaultPrinter = false;
    l.pipeline = QStringLiteral("pipMachines");
    l.columns.count = 3;
    // The columns are 69.85 mm apart (74.676 - 4.826), and with a width of 66.802 that leaves a
    // 3.048 mm gap between columns.
    l.columns.lefts = {4.826, 74.676, 144.526};
    l.columns.width = 66.802;

    // The band's brace order is kind, height, visible, groupBy, elements: roundTrip reads groupBy
    // from the fourth value of the group footer and visible from the third value of the detail
    // band.
    ReportBand title{BandKind::Title, 25, true, {}, {}};
    ReportElement heading;
    heading.id = QStringLiteral("title");
    heading.rect = QRectF(0, 5, 120, 14);
    // The font is the family, the point size and three flags. Its equality is compared as a whole
    // after the round trip.
    heading.font = {QStringLiteral("Times New Roman"), 36, true, true, false};
    // Escaped double quotes, an en dash and a non-ASCII letter check that the writer escapes and
    // encodes text so the reader gets it back unchanged.
    heading.text = QStringLiteral("Machine \"Details\" – ü");
    heading.color = QColor(0x33, 0x66, 0x99);
    heading.align = HAlign::Center;
    title.elements.append(heading);
    ReportElement picture;
    picture.kind = ElementKind::Image;
    picture.rect = QRectF(114, 0, 88.6, 19.3);
    // The length 10 is given explicitly so the embedded zero byte and the bytes after it are kept.
    // Without the length the array would stop at the zero byte, and the image would no longer test
    // binary data in a text format.
    picture.image = QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10);
    title.elements.append(picture);
    l.bands.append(title);

    // The group footer is keyed on the field "Type"; roundTrip checks that this groupBy value is
    // read back.
    ReportBand group{BandKind::GroupFooter, 6, true, QStringLiteral("Type"), {}};
    ReportElement sum;
    sum.kind = ElementKind::Sum;
    sum.id = QStringLiteral("sum");
    sum.rect = QRectF(100, 0, 30, 5);
    sum.field = QStringLiteral("PurchasePrice");
    // The two sections separated by ";" are the formats for positive and negative values (see the
    // money rows in formats_data).
    sum.format = QStringLiteral("$#,0.00;-$#,0.00");
    group.elements.append(sum);
    l.bands.append(group);

    // This detail band is hidden (visible false). roundTrip checks that false is read back and not
    // replaced by a default.
    ReportBand detail{BandKind::Detail, 8, false, {}, {}};
    ReportElement memo;
    memo.kind = ElementKind::Memo;
    memo.id = QStringLiteral("notes");
    memo.rect = QRectF(0, 0, 100, 4);
    memo.field = QStringLiteral("Notes");
    // The memo stretches but does not keep together. roundTrip checks that its keepTogether is
    // false, so flags must be read per element and not leak from the region next to it.
    memo.stretch = true;
    detail.elements.append(memo);
    ReportElement box;
    box.kind = ElementKind::Region;
    box.rect = QRectF(0, 0, 200, 8);
    box.frame = true;
    box.fillColor = QColor(Qt::yellow);
    box.lineWidth = 0.5;
    box.stretch = true;
    // The region sets frame, stretch and keepTogether together with a fill colour and line width;
    // roundTrip checks all of them on band 2, element 1.
    box.keepTogether = true;
    detail.elements.append(box);
    ReportElement sub;
    sub.kind = ElementKind::SubReport;
    sub.id = QStringLiteral("parts");
    sub.rect = QRectF(0, 5, 200, 3);
    // shiftRelativeTo refers to the memo by its id "notes"; roundTrip checks that the reference is
    // kept as text.
    sub.shiftRelativeTo = QStringLiteral("notes");
    // The sub-report owns a whole layout of its own, with its own pipeline and bands. The check
    // box inside it, with id "closed", is later looked up from the outer layout.
    sub.sub = std::make_shared<ReportLayout>();
    sub.sub->pipeline = QStringLiteral("pipParts");
    ReportBand subDetail{BandKind::Detail, 4, true, {}, {}};
    ReportElement tick;
    tick.kind = ElementKind::CheckBox;
    tick.id = QStringLiteral("closed");
    tick.rect = QRectF(0, 0, 4, 4);
    tick.field = QStringLiteral("Closed");
    subDetail.elements.append(tick);
    sub.sub->bands.append(subDetail);
    detail.elements.append(sub);
    l.bands.append(detail);

    ReportBand footer{BandKind::PageFooter, 8, true, {}, {}};
    ReportElement page;
    page.kind = ElementKind::SystemVar;
    // PageNofM is the only system variable written here; roundTrip checks it at band 3, element 0.
    page.systemVar = SystemVar::PageNofM;
    page.rect = QRectF(150, 2, 50, 5);
    footer.elements.append(page);
    ReportElement line;
    line.kind = ElementKind::Line;
    // A line is a rectangle with zero height, so only its length and position matter.
    line.rect = QRectF(0, 0, 203, 0);
    line.color = Qt::gray;
    footer.elements.append(line);
    l.bands.append(footer);
    return l;
}

} // namespace

// Tests for layouts saved to and read back from JSON, for rejecting bad layout text, and for
// formatValue with date, money, number and other values.
class TestReportLayout : public QObject {
    Q_OBJECT

private slots:
    // The expected strings use English month and day names, AM/PM and comma grouping, so the
    // default locale is fixed before any test runs.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Everything a layout says survives saving and reading, sub-reports included.
    void roundTrip()
    {
        // Saving, reading and saving again must give the same bytes. This catches any field the
        // reader drops, even one the checks below do not name, and it needs the writer's output to
        // be deterministic.
        const ReportLayout original = sampleLayout();
        const QByteArray json = toJson(original);
        // The substring includes the space after the colon, so it depends on the writer's spacing
        // as well as on the "tyreport/1" marker that fromJson requires.
        QVERIFY(json.contains("\"format\": \"tyreport/1\""));
        const ReportLayout read = fromJson(json);
        QCOMPARE(toJson(read), json);

        QCOMPARE(read.name, original.name);
        QCOMPARE(read.passes, 2);
        QCOMPARE(read.page.paperName, QStringLiteral("A4"));
        QCOMPARE(read.page.size, QSizeF(210, 297));
        QCOMPARE(read.page.margins, original.page.margins);
        QCOMPARE(read.page.followDefaultPrinter, false);
        QCOMPARE(read.columns.count, 3);
        QCOMPARE(read.columns.lefts, original.columns.lefts);
        QCOMPARE(read.columns.width, 66.802);
        QCOMPARE(read.bands.size(), 4);
        QCOMPARE(read.bands.at(1).groupBy, QStringLiteral("Type"));
        QCOMPARE(read.bands.at(2).visible, false);

        // element() returns a pointer. The heading is checked for null before use; the later
        // lookups use ids known to exist.
        const ReportElement* heading = read.element(QStringLiteral("title"));
        QVERIFY(heading);
        // The text and font are compared with the original element, so the quoted and non-ASCII
        // text need not be typed again here.
        QCOMPARE(heading->text, original.element(QStringLiteral("title"))->text);
        QCOMPARE(heading->font, original.element(QStringLiteral("title"))->font);
        QCOMPARE(heading->color, QColor(0x33, 0x66, 0x99));
        QCOMPARE(heading->align, HAlign::Center);
        // The picture has no id, so it is reached by position: band 0, element 1.
        QCOMPARE(read.bands.at(0).elements.at(1).image, original.bands.at(0).elements.at(1).image);
        const ReportElement* sum = read.element(QStringLiteral("sum"));
        QCOMPARE(sum->kind, ElementKind::Sum);
        QCOMPARE(sum->format, QStringLiteral("$#,0.00;-$#,0.00"));
        const ReportElement& region = read.bands.at(2).elements.at(1);
        QCOMPARE(region.kind, ElementKind::Region);
        QVERIFY(region.frame && region.stretch && region.keepTogether);
        // The memo with id "notes" must keep its own false keepTogether while the region beside it
        // has true.
        QVERIFY(!read.element(QStringLiteral("notes"))->keepTogether);
        QCOMPARE(region.fillColor, QColor(Qt::yellow));
        QCOMPARE(region.lineWidth, 0.5);
        const ReportElement* parts = read.element(QStringLiteral("parts"));
        QCOMPARE(parts->shiftRelativeTo, QStringLiteral("notes"));
        QVERIFY(parts->sub);
        QCOMPARE(parts->sub->pipeline, QStringLiteral("pipParts"));
        // Elements of sub-reports are found by id too.
        QCOMPARE(read.element(QStringLiteral("closed"))->kind, ElementKind::CheckBox);
        // Band 3 is the page footer; its second element is the grey line.
        QCOMPARE(read.bands.at(3).elements.at(0).systemVar, SystemVar::PageNofM);
        QCOMPARE(read.bands.at(3).elements.at(1).color, QColor(Qt::gray));
    }

    // Text that is not a layout of ours is refused with a message, never half read.
    void badLayouts_data()
    {
        // Each row gives bad JSON and a piece of text that the error message must contain.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // A valid format marker and an opened object, which each row completes. Errors after the
        // format check are reached only when the marker passes.
        const QByteArray head = R"({"format": "tyreport/1", )";
        // Bytes that are not JSON and a JSON array that is not an object both give "not readable".
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage") << "not readable";
        QTest::newRow("array") << QByteArray("[1, 2]") << "not readable";
        // A different format name must be named in the message, in quotes.
        QTest::newRow("other format") << QByteArray(R"({"format": "ppReport", "bands": []})")
                                      << "unknown format \"ppReport\"";
        // A missing marker must give "unknown format". The check is a substring match, so a
        // message that adds a name would also pass.
        QTest::newRow("no format") << QByteArray(R"({"bands": []})") << "unknown format";
        QTest::newRow("band kind") << head + R"("bands": [{"kind": "footer", "height": 5}]})"
                                   << "unknown band kind \"footer\"";
        // A band without "height" must be refused, not given a default height.
        QTest::newRow("band height") << head + R"("bands": [{"kind": "detail"}]})"
                                     << "band without a height";
        // A rectangle with three numbers instead of four is refused.
        QTest::newRow("rect") << head + R"("bands": [{"kind": "detail", "height": 5, "elements": )"
                                        R"([{"type": "label", "rect": [0, 0, 5]}]}]})"
                              << "bad element rectangle";
        QTest::newRow("element type")
            << head + R"("bands": [{"kind": "detail", "height": 5, "elements": )"
                      R"([{"type": "chart", "rect": [0, 0, 5, 5]}]}]})"
            << "unknown element type \"chart\"";
        QTest::newRow("colour")
            << head + R"("bands": [{"kind": "detail", "height": 5, "elements": )"
                      R"([{"type": "label", "rect": [0,0,5,5], "color": "nope"}]}]})"
            << "bad colour \"nope\"";
        // Margins of 60 on two sides add up to 120 on a page 100 mm across, more than the page, so
        // no printable area is left.
        QTest::newRow("margins")
            << head + R"("page": {"size": [100, 100], "margins": [60, 0, 60, 0]}})"
            << "without room to print";
    }

    // fromJson must throw ReportError for every row. If it returns normally, QFAIL fails the row,
    // and the message must contain the expected text; the actual message is printed when it does
    // not.
    void badLayouts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            fromJson(json);
            QFAIL("the layout was accepted");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // Each row gives a format string, a value and the exact text formatValue must return.
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // Tuesday 5 March 2024 at 15:07:09.045: the hour 15 shows as 3 in 12-hour formats, and 45
        // ms checks the three-digit "zzz".
        const QDateTime afternoon(QDate(2024, 3, 5), QTime(15, 7, 9, 45));
        // Hour 0 must show as 12 with AM in a 12-hour format: 00:30 becomes "12:30 AM".
        const QDateTime pastMidnight(QDate(2024, 12, 25), QTime(0, 30));
        // Noon is 12 with pm, and a lowercase am/pm in the format gives lowercase output.
        const QDateTime noon(QDate(2024, 12, 25), QTime(12, 0));
        // "mmm" is the short month name and "yy" the two-digit year.
        QTest::newRow("report date") << "dd-mmm-yy" << QVariant(afternoon) << "05-Mar-24";
        QTest::newRow("reminder") << "d-mmm-yy h:nn AM/PM" << QVariant(afternoon)
                                  << "5-Mar-24 3:07 PM";
        QTest::newRow("reminder past midnight")
            << "d-mmm-yy h:nn AM/PM" << QVariant(pastMidnight) << "25-Dec-24 12:30 AM";
        QTest::newRow("noon") << "h:nn am/pm" << QVariant(noon) << "12:00 pm";
        // "A/P" gives a single letter, and "hh" pads the 12-hour hour, so 15:07 becomes "03:07 P".
        QTest::newRow("a/p") << "hh:nn A/P" << QVariant(afternoon) << "03:07 P";
        // "mm" right after an hour means minutes (07), while in the next row it means the month
        // (03).
        QTest::newRow("24-hour, m after h is minutes")
            << "hh:mm:ss.zzz" << QVariant(afternoon) << "15:07:09.045";
        QTest::newRow("month numbers") << "mm/dd/yyyy" << QVariant(afternoon) << "03/05/2024";
        QTest::newRow("names") << "dddd, mmmm d" << QVariant(afternoon) << "Tuesday, March 5";
        QTest::newRow("short names") << "ddd d mmm" << QVariant(afternoon) << "Tue 5 Mar";
        // Text in single or double quotes is printed as is, so the "y" inside "(y)" is not read as
        // a year.
        QTest::newRow("quoted text")
            << "'Due' dd-mmm \"(y)\"" << QVariant(afternoon) << "Due 05-Mar (y)";
        // 12345000 units print as 1,234.50, so one currency unit is 10000 units.
        QTest::newRow("money") << "$#,0.00;-$#,0.00"
                               << QVariant::fromValue(Money::fromUnits(12345000)) << "$1,234.50";
        QTest::newRow("money negative")
            << "$#,0.00;-$#,0.00" << QVariant::fromValue(Money::fromUnits(-12345000))
            << "-$1,234.50";
        // 99999999 units are 9999.9999, which rounds to 10,000.00. A leading comma in this older
        // form of the format still turns on grouping.
        QTest::newRow("money old style")
            << ",$0.00" << QVariant::fromValue(Money::fromUnits(99999999)) << "$10,000.00";
        // With an empty format, money uses grouping, two decimals and a minus sign before the "$".
        QTest::newRow("money default")
            << "" << QVariant::fromValue(Money::fromUnits(-12345000)) << "-$1,234.50";
        // 1234567.891 rounds to two decimals (.89) and gets grouped.
        QTest::newRow("number") << "#,0.00;-#,0.00" << QVariant(1234567.891) << "1,234,567.89";
        // A negative value uses the second section, so -0.5 prints as "-0.50".
        QTest::newRow("number negative") << "#,0.00;-#,0.00" << QVariant(-0.5) << "-0.50";
        // "%" is literal text here: 20 prints as "20 %", not multiplied by 100.
        QTest::newRow("percent is literal") << "0 %" << QVariant(20.0) << "20 %";
        QTest::newRow("integer padded") << "0000" << QVariant(42) << "0042";
        // An integer with an empty format gets no grouping.
        QTest::newRow("integer plain") << "" << QVariant(qlonglong(1234567)) << "1234567";
        QTest::newRow("boolean") << "" << QVariant(true) << "True";
        // A null typed value prints as empty text whatever the format.
        QTest::newRow("null date")
            << "dd-mmm-yy" << QVariant(QMetaType::fromType<QDateTime>()) << "";
        QTest::newRow("null money") << "$#,0.00" << QVariant(QMetaType::fromType<Money>()) << "";
        // A string is returned unchanged even when the format holds date codes.
        QTest::newRow("text") << "dd" << QVariant(QStringLiteral("as is")) << "as is";
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(formatValue(format, value), expected);
    }

    // Without a format a date shows the time only when it has one.
    void defaultDates()
    {
        // With no format, a time of exactly midnight counts as no time, so only the date shows (no
        // colon). Otherwise the date-only text, a space and a 12-hour time follow; "3:07" is in
        // "3:07" and "03:07" but not in "15:07".
        const QDate d(2024, 3, 5);
        const QString date = formatValue({}, QDateTime(d, QTime(0, 0)));
        QVERIFY2(date.contains(QLatin1String("2024")), qPrintable(date));
        QVERIFY(!date.contains(QLatin1Char(':')));
        const QString withTime = formatValue({}, QDateTime(d, QTime(15, 7)));
        QVERIFY(withTime.startsWith(date + QLatin1Char(' ')));
        QVERIFY2(withTime.contains(QLatin1String("3:07")), qPrintable(withTime));
    }
};

TY3_TEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
