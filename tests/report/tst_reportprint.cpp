// Bar codes, the label sheet and printing: symbols decoded with zbarimg from rendered pages,
// the paper rules of the default printer, and QPrinter output read back with poppler's tools.
#include "platform/data/MemDataSet.h"
#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPrint.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestMain.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ty3::report;
using ty3::FieldType;
using ty3::MemDataSet;

namespace {

const QSizeF kLetter(215.9, 279.401);
const QSizeF kA4(210, 297);
const QSizeF kA5(148, 210);
const QSizeF kLegal(215.9, 355.6);

// Runs a tool; on failure the text says so, which no expected output contains.
QString run(const QString& program, const QStringList& args)
{
    // Each tool runs to completion before its output is read, with a limit of 120000 ms (two
    // minutes); a tool that hangs or crashes yields the marker text instead of partial output.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("<%1 did not finish>").arg(program);
    // zbarimg exits with 4 when it found no symbol: its empty output says that already.
    if (p.exitCode() != 0 && !(program == QLatin1String("zbarimg") && p.exitCode() == 4))
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    // Only standard output is returned, so an empty string means success with nothing printed; the
    // pdftoppm checks compare against exactly that.
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The symbols zbarimg finds in an image, sorted.
QStringList decode(const QString& image)
{
    // With -q and --raw zbarimg prints just the decoded data, one symbol per line, without the
    // symbology prefix, so each line is the value itself.
    QStringList found =
        run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), image})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted so the comparison does not depend on the order in which zbarimg reports symbols on a
    // page.
    found.sort();
    return found;
}

// Keeps the pictures a developer asked for (TY3_SHOT_DIR) to look at them.
void keepShot(const QString& image, const QString& name)
{
    // An unset or empty variable keeps nothing, so normal test runs leave no files behind.
    const QString dir = qEnvironmentVariable("TY3_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // QFile::copy does not overwrite an existing file, so the previous shot is removed first;
    // otherwise a rerun would keep the old picture.
    QFile::remove(dir + QLatin1Char('/') + name);
    QFile::copy(image, dir + QLatin1Char('/') + name);
}

// One row of the label data set: the ID, the description printed beside it and the value encoded
// as the bar code.
struct Label {
    int id;
    QString description;
    QString barcode;
};

std::unique_ptr<MemDataSet> labels(const QList<Label>& rows)
{
    // The data set is named qryMain; the reports find it through the pipeline name pipBarCodes
    // given to ReportData::add, not through this name.
    auto ds = std::make_unique<MemDataSet>(QStringLiteral("qryMain"), nullptr);
    ds->addField(QStringLiteral("ID"), FieldType::Integer);
    ds->addField(QStringLiteral("Description"), FieldType::Text, 255);
    ds->addField(QStringLiteral("BarcodeNumber"), FieldType::Text, 30);
    // The fields are declared before open(), and each row is appended, filled and posted in that
    // order; the rows appear in the order of the list.
    ds->open();
    for (const Label& r : rows) {
        ds->append();
        ds->setValue(QStringLiteral("ID"), r.id);
        ds->setValue(QStringLiteral("Description"), r.description);
        ds->setValue(QStringLiteral("BarcodeNumber"), r.barcode);
        ds->post();
    }
    return ds;
}

// Machines, parts and media with the kinds of numbers a user types: digits only (the compact
// numeric code set), letters and punctuation, odd lengths.
QList<Label> someLabels(int count)
{
    QList<Label> rows;
    for (int i = 1; i <= count; ++i) {
        QString code;
        // The four cases cycle by i % 4. For i = 1 the code is "M-00001", for i = 2 "part/6b", for
        // i = 3 "SW 2003.3", and for i = 4 100000 + 148 padded to eight digits gives "00100148".
        switch (i % 4) {
        case 0:
            code = QStringLiteral("%1").arg(100000 + i * 37, 8, 10, QLatin1Char('0'));
            break;
        case 1:
            code = QStringLiteral("M-%1").arg(i, 5, 10, QLatin1Char('0'));
            break;
        case 2:
            code = QStringLiteral("part/%1b").arg(i * 3);
            break;
        default:
            code = QStringLiteral("SW %1.%2").arg(2000 + i).arg(i % 7);
            break;
        }
        rows.append({i, QStringLiteral("Item number %1").arg(i), code});
    }
    return rows;
}

ReportElement element(ElementKind kind, const QString& id, const QRectF& rect, const QString& what,
                      const QString& family = QStringLiteral("Arial"))
{
    ReportElement e;
    e.kind = kind;
    e.id = id;
    e.rect = rect;
    // Every element gets size 8 in the given family, with the three flags off.
    e.font = {family, 8, false, false, false};
    (kind == ElementKind::Label ? e.text : e.field) = what;
    return e;
}

// The label sheet: three columns of labels with an ID, a description and a Code 128 symbol.
ReportLayout labelSheetLayout()
{
    ReportLayout l;
    l.name = QStringLiteral("Barcodes");
    l.pipeline = QStringLiteral("pipBarCodes");
    // The left margin equals the first column's left edge, and the right margin is zero, so the
    // columns alone decide how wide the page must be.
    l.page.margins = QMarginsF(4.826, 12.7, 0, 6.35);
    l.columns.count = 3;
    // Columns start 69.85 mm apart. The third ends at 144.526 + 66.802 = 211.328 mm, wider than
    // A4's 210 mm but within Letter's and Legal's 215.9 mm, which decides the paper cases below.
    l.columns.lefts = {4.826, 74.676, 144.526};
    l.columns.width = 66.802;
    const QString courier = QStringLiteral("Courier New");
    ReportElement code =
        element(ElementKind::BarCode, QStringLiteral("code"), QRectF(1.588, 8.731, 63.765, 11.906),
                QStringLiteral("BarcodeNumber"), courier);
    // The column header and footer have zero height; they take no room on the page.
    l.bands.append({BandKind::ColumnHeader, 0, true, {}, {}});
    // Each label is 22.754 mm tall; the bar code element ends at 8.731 + 11.906 = 20.637 mm,
    // inside the band.
    l.bands.append({BandKind::Detail,
                    22.754,
                    true,
                    {},
                    {element(ElementKind::Label, QStringLiteral("idCaption"),
                             QRectF(1.588, 0.794, 10, 3.5), QStringLiteral("ID:"), courier),
                     element(ElementKind::Field, QStringLiteral("id"),
                             QRectF(11.906, 0.794, 50, 3.5), QStringLiteral("ID")),
                     element(ElementKind::Label, QStringLiteral("descCaption"),
                             QRectF(1.588, 4.233, 10, 3.5), QStringLiteral("Desc:"), courier),
                     element(ElementKind::Field, QStringLiteral("desc"),
                             QRectF(11.906, 4.233, 54, 3.5), QStringLiteral("Description")),
                     code}});
    l.bands.append({BandKind::ColumnFooter, 0, true, {}, {}});
    return l;
}

// A plain list that follows the printer's paper.
ReportLayout plainList()
{
    // The list sets no paper or columns of its own, so it fits on any of the papers used below.
    ReportLayout l;
    l.name = QStringLiteral("List");
    l.pipeline = QStringLiteral("pipBarCodes");
    l.bands.append({BandKind::Detail,
                    5,
                    true,
                    {},
                    {element(ElementKind::Field, QStringLiteral("desc"), QRectF(0, 0, 100, 4),
                             QStringLiteral("Description"))}});
    return l;
}

// One bar code alone on a small page.
ReportDocument barcodeDocument(const QString& value, const QRectF& rect, double barWidth = 0.254)
{
    BarcodeStyle style;
    style.moduleWidth = barWidth;
    style.font = {QStringLiteral("Courier New"), 8, false, false, false};
    style.textHeight = 3.5;
    ReportDocument doc;
    doc.name = QStringLiteral("Code");
    doc.paperName = QStringLiteral("Custom");
    // The page is the element's extent plus 15 mm to the right and 10 mm below. For the rect at
    // (10, 5) sized 63.765 × 11.906 this gives 88.765 × 26.906 mm.
    doc.pageSize = QSizeF(rect.right() + 15, rect.bottom() + 10);
    // The single page holds only the ops barcodeOps builds for the value inside rect, so every op
    // on it belongs to the symbol.
    doc.pages.append({barcodeOps(value, rect, style, QStringLiteral("code"))});
    return doc;
}

bool inside(const QRectF& outer, const QRectF& r)
{
    // The tolerance absorbs rounding in the sums of bar positions, so an op touching an edge still
    // counts as inside.
    constexpr double e = 1e-6;
    return r.left() >= outer.left() - e && r.right() <= outer.right() + e &&
           r.top() >= outer.top() - e && r.bottom() <= outer.bottom() + e;
}

} // namespace

// Each slot is one test; a slot ending in _data supplies the rows that QFETCH reads in the slot of
// the same name.
class TestReportPrint : public QObject {
    Q_OBJECT

private slots:
    void barcodesDecode_data();
    void barcodesDecode();
    void barcodesWithoutSymbol();
    void barcodeLayoutJson();
    void labelSheet();
    void paperOfThePrinter_data();
    void paperOfThePrinter();
    void printerOutput();
    void noPrinterOffersPdf_data();
    void noPrinterOffersPdf();
};

void TestReportPrint::barcodesDecode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("width"); // of the element, mm
    // All rows use the 63.765 mm width of the label sheet's bar code element.
    QTest::newRow("digits (numeric code set)") << QStringLiteral("0012345678") << 63.765;
    QTest::newRow("odd number of digits") << QStringLiteral("123456789") << 63.765;
    QTest::newRow("letters and punctuation") << QStringLiteral("AB-12/cd") << 63.765;
    QTest::newRow("lower case and blank") << QStringLiteral("sw 2024.3") << 63.765;
    QTest::newRow("mixed, switching code sets") << QStringLiteral("X1234567890y") << 63.765;
    // 30 characters do not fit at 0.254 mm a bar: the symbol is narrowed to the element.
    QTest::newRow("30 letters, narrowed")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd") << 63.765;
}

void TestReportPrint::barcodesDecode()
{
    QFETCH(QString, value);
    QFETCH(double, width);
    // The element starts at (10, 5) so the symbol has blank paper on every side when rendered.
    const QRectF rect(10, 5, width, 11.906);
    const ReportDocument doc = barcodeDocument(value, rect);
    const Code128 code = encodeCode128(value);
    QVERIFY2(code.isValid(), qPrintable(code.error));

    // Every bar inside the element, none narrower than the module the element allows.
    int bars = 0;
    // These start at values any real bar replaces, so after the loop they hold the narrowest bar
    // and the symbol's outer edges.
    double narrowest = 1e9;
    double leftmost = 1e9;
    double rightmost = 0;
    QString text;
    for (const DrawOp& op : doc.pages.at(0).ops) {
        QVERIFY2(inside(rect, op.rect), qPrintable(value));
        if (op.kind == DrawOp::Kind::Rect) {
            ++bars;
            narrowest = std::min(narrowest, op.rect.width());
            leftmost = std::min(leftmost, op.rect.left());
            rightmost = std::max(rightmost, op.rect.right());
        } else if (op.kind == DrawOp::Kind::Text) {
            text = op.text;
        }
    }
    // Each bar of the encoding becomes one Rect op; the human-readable value is the only Text op.
    QCOMPARE(bars, int(code.bars.size()));
    // The module is 0.254 mm unless the symbol would not fit. For example, 300 modules in 63.765
    // mm gives 0.21255 mm, so the bars are narrowed to that.
    const double module = std::min(0.254, width / code.modules);
    QVERIFY(std::abs(narrowest - module) < 1e-6);
    // The span from the first bar's left edge to the last bar's right edge must equal modules ×
    // module, so code.modules covers exactly the drawn symbol.
    QVERIFY(std::abs((rightmost - leftmost) - module * code.modules) < 1e-6);
    QCOMPARE(text, value);

    // Read back by a scanner from the printed page.
    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/code-XXXXXX"));
    const QString pdf = dir.filePath(QStringLiteral("code.pdf"));
    writePdf(doc, pdf);
    const QString png = dir.filePath(QStringLiteral("code"));
    // With -singlefile pdftoppm writes the one page to the prefix plus ".png", hence the suffix
    // added when decoding. At 600 dpi a 0.254 mm module is 6 pixels wide.
    QCOMPARE(run(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, png}),
             QString());
    // The scanner must find exactly one symbol, and its data must equal the value.
    QCOMPARE(decode(png + QStringLiteral(".png")), QStringList{value});
}

void TestReportPrint::barcodesWithoutSymbol()
{
    const QRectF rect(5, 5, 60, 12);
    // Nothing at all for an empty value.
    QVERIFY(barcodeDocument(QString(), rect).pages.at(0).ops.isEmpty());
    QVERIFY(!encodeCode128(QString()).isValid());
    // Characters Code 128 cannot carry: the value as text, no bars, and a reason.
    const QString value = QStringLiteral("\u65E5\u672C 42");
    const Code128 code = encodeCode128(value);
    QVERIFY(!code.isValid());
    QVERIFY2(code.error.contains(value), qPrintable(code.error));
    // Without a valid encoding the page falls back to a single Text op holding the value.
    const QList<DrawOp> ops = barcodeDocument(value, rect).pages.at(0).ops;
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops.at(0).kind, DrawOp::Kind::Text);
    QCOMPARE(ops.at(0).text, value);
    // Without human-readable text the bars take the whole height and no text is drawn.
    BarcodeStyle bare;
    bare.humanReadable = false;
    bare.textHeight = 3.5;
    // With humanReadable off, textHeight is ignored: every op is a bar as tall as the element.
    const QList<DrawOp> bars = barcodeOps(QStringLiteral("42"), rect, bare);
    QVERIFY(!bars.isEmpty());
    for (const DrawOp& op : bars) {
        QCOMPARE(op.kind, DrawOp::Kind::Rect);
        QCOMPARE(op.rect.height(), rect.height());
    }
}

void TestReportPrint::barcodeLayoutJson()
{
    ReportLayout l = labelSheetLayout();
    // element() returns a pointer into the layout, so the edits below change l itself before it is
    // serialised.
    ReportElement* code = l.element(QStringLiteral("code"));
    QVERIFY(code);
    code->barWidth = 0.3;
    code->humanReadable = false;
    const ReportLayout back = fromJson(toJson(l));
    const ReportElement* read = back.element(QStringLiteral("code"));
    QVERIFY(read);
    QCOMPARE(read->kind, ElementKind::BarCode);
    QCOMPARE(read->field, QStringLiteral("BarcodeNumber"));
    QCOMPARE(read->barWidth, 0.3);
    QCOMPARE(read->humanReadable, false);
    // The round trip keeps the column positions as well as the bar code settings.
    QCOMPARE(back.columns.lefts, l.columns.lefts);

    QString bad = QString::fromUtf8(toJson(l));
    const QRegularExpression width(QStringLiteral("\"barWidth\"\\s*:\\s*0.3"));
    // This precondition guards the replace below: if the pattern did not match, the JSON would
    // stay valid and the throw check would test nothing.
    QVERIFY(bad.contains(width));
    bad.replace(width, QStringLiteral("\"barWidth\": -1"));
    // A negative bar width must make fromJson throw ReportError rather than load the layout.
    QVERIFY_THROWS_EXCEPTION(ReportError, fromJson(bad.toUtf8()));
}

void TestReportPrint::labelSheet()
{
    const QList<Label> rows = someLabels(40);
    auto ds = labels(rows);
    ReportData data;
    data.add(QStringLiteral("pipBarCodes"), ds.get());
    ReportEngine engine(labelSheetLayout(), data);
    // The default printer has A4, on which the third column would stick out: Letter stays.
    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/labels-XXXXXX"));
    // The target reports A4 as the default printer's paper.
    PdfPrintTarget target(dir.path(), {QStringLiteral("A4"), kA4});
    // usePrinterPaper is applied before run(), since the engine picks the paper when it lays out
    // pages.
    usePrinterPaper(engine, target);
    const ReportDocument doc = engine.run();
    QCOMPARE(doc.paperName, QStringLiteral("Letter"));
    QCOMPARE(doc.pageSize, kLetter);

    // Every label inside the page and inside its column, one symbol per row.
    const QList<double> lefts{4.826, 74.676, 144.526};
    const QRectF page(QPointF(0, 0), doc.pageSize);
    QSet<double> columnsUsed;
    int symbols = 0;
    for (const ReportPage& p : doc.pages) {
        for (const DrawOp& op : p.ops) {
            QVERIFY2(inside(page, op.rect), qPrintable(op.elementId));
            // An op belongs to a column if it lies within [left, left + 66.802]; an op matching no
            // column crosses a column edge and fails the test.
            const auto column = std::find_if(lefts.begin(), lefts.end(), [&](double left) {
                return op.rect.left() >= left - 1e-6 && op.rect.right() <= left + 66.802 + 1e-6;
            });
            QVERIFY2(column != lefts.end(), qPrintable(op.elementId + op.text));
            columnsUsed.insert(*column);
            // Each bar code draws one Text op with its value, so counting them counts symbols.
            if (op.elementId == QLatin1String("code") && op.kind == DrawOp::Kind::Text)
                ++symbols;
        }
    }
    QCOMPARE(symbols, rows.size());
    // Forty labels must spread over all three columns.
    QCOMPARE(columnsUsed.size(), 3);

    printReport(doc, target);
    QCOMPARE(target.files().size(), 1);
    const QString pdf = target.files().at(0);
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(doc.pages.size()))),
        qPrintable(info));
    // Letter in points is 215.9 / 25.4 × 72 = 612 by 279.4 / 25.4 × 72 = 792.
    QVERIFY2(info.contains(QStringLiteral("612 x 792 pts")), qPrintable(info));

    // The scanner reads every label's number from the printed pages.
    const QString prefix = dir.filePath(QStringLiteral("sheet"));
    // Without -singlefile, pdftoppm writes one PNG per page named prefix-N.png, which the loop
    // below opens page by page.
    QCOMPARE(run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"),
                                              QStringLiteral("-png"), pdf, prefix}),
             QString());
    QStringList decoded;
    for (int p = 1; p <= doc.pages.size(); ++p) {
        const QString png = QStringLiteral("%1-%2.png").arg(prefix).arg(p);
        QVERIFY2(QFile::exists(png), qPrintable(png));
        keepShot(png, QStringLiteral("i16-labels-%1.png").arg(p));
        decoded += decode(png);
    }
    decoded.sort();
    QStringList expected;
    for (const Label& r : rows)
        expected.append(r.barcode);
    expected.sort();
    QCOMPARE(decoded, expected);

    // And the words of every label.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Each label has one "ID:" caption, so the count equals the number of rows.
    QCOMPARE(text.count(QStringLiteral("ID:")), rows.size());
    for (const Label& r : rows)
        QVERIFY2(text.contains(r.description), qPrintable(r.description));
}

void TestReportPrint::paperOfThePrinter_data()
{
    QTest::addColumn<bool>("labels");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QString>("printerName");
    QTest::addColumn<QSizeF>("printerSize");
    QTest::addColumn<bool>("takesPrinterPaper");

    // A list follows the printer's paper whenever there is one. With an empty name and a null
    // size, or with follow off, Letter stays.
    QTest::newRow("list, A4 printer") << false << true << "A4" << kA4 << true;
    QTest::newRow("list, A5 printer") << false << true << "A5" << kA5 << true;
    QTest::newRow("list, no printer") << false << true << "" << QSizeF() << false;
    QTest::newRow("list keeping its paper") << false << false << "A4" << kA4 << false;
    // Labels take the printer's paper only if all three columns fit: A4 is 1.328 mm too narrow, A5
    // is smaller still, and Legal is as wide as Letter.
    QTest::newRow("labels, A4 too narrow") << true << true << "A4" << kA4 << false;
    QTest::newRow("labels, A5 too small") << true << true << "A5" << kA5 << false;
    QTest::newRow("labels, Legal") << true << true << "Legal" << kLegal << true;
    QTest::newRow("labels, no printer") << true << true << "" << QSizeF() << false;
}

void TestReportPrint::paperOfThePrinter()
{
    QFETCH(bool, labels);
    QFETCH(bool, follow);
    QFETCH(QString, printerName);
    QFETCH(QSizeF, printerSize);
    QFETCH(bool, takesPrinterPaper);

    // The global qualifier is needed because the bool labels fetched above hides the function of
    // that name.
    auto ds = ::labels(someLabels(5));
    ReportData data;
    data.add(QStringLiteral("pipBarCodes"), ds.get());
    ReportLayout layout = labels ? labelSheetLayout() : plainList();
    layout.page.followDefaultPrinter = follow;
    ReportEngine engine(layout, data);
    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/paper-XXXXXX"));
    PdfPrintTarget target(dir.path(), {printerName, printerSize});
    usePrinterPaper(engine, target);
    const ReportDocument doc = engine.run();
    // In every case where the printer's paper is not taken, the document keeps Letter.
    QCOMPARE(doc.paperName, takesPrinterPaper ? printerName : QStringLiteral("Letter"));
    QCOMPARE(doc.pageSize, takesPrinterPaper ? printerSize : kLetter);
    // Whichever paper was chosen, the layout must fit on it.
    QCOMPARE(fitsOnPaper(layout, doc.pageSize), true);

    // The printed paper is the document's, whatever the printer had.
    printReport(doc, target);
    const QString info = run(QStringLiteral("pdfinfo"), {target.files().at(0)});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    // pdfinfo gives points: millimetres / 25.4 × 72. For A5, 148 mm is about 419.5 pts. One point
    // of slack covers pdfinfo's rounding.
    QVERIFY(std::abs(m.captured(1).toDouble() - doc.pageSize.width() / 25.4 * 72) < 1.0);
    QVERIFY(std::abs(m.captured(2).toDouble() - doc.pageSize.height() / 25.4 * 72) < 1.0);
}

void TestReportPrint::printerOutput()
{
    // Enough labels for three pages.
    const QList<Label> rows = someLabels(80);
    auto ds = labels(rows);
    ReportData data;
    data.add(QStringLiteral("pipBarCodes"), ds.get());
    ReportEngine engine(labelSheetLayout(), data);
    // usePrinterPaper is not called, so the layout keeps its own paper.
    const ReportDocument doc = engine.run();
    // If, for example, eleven rows of three fit on a page, that is 33 labels per page, and 80
    // labels take 33 + 33 + 14, which is three pages.
    QCOMPARE(doc.pages.size(), 3);

    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/print-XXXXXX"));
    const QString written = dir.filePath(QStringLiteral("written.pdf"));
    writePdf(doc, written);
    PdfPrintTarget target(dir.path());
    printReport(doc, target);
    // A single print records a single entry in choices(), and it is false.
    QCOMPARE(target.choices(), QList<bool>{false});
    const QString printed = target.files().at(0);
    const QString text = run(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Item number 80")), qPrintable(text.left(300)));
    // The printed file and the file written by writePdf must yield identical text, so printing
    // renders the same content as the PDF output.
    QCOMPARE(text, run(QStringLiteral("pdftotext"), {written, QStringLiteral("-")}));
    const QString info = run(QStringLiteral("pdfinfo"), {printed});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info));

    // A page range chosen in the printer dialog prints those pages only.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString second = dir.filePath(QStringLiteral("second.pdf"));
    printer.setOutputFileName(second);
    printer.setPrintRange(QPrinter::PageRange);
    // A range of 2 to 2 on the QPrinter, as a print dialog would set it, makes printOn emit only
    // the second page.
    printer.setFromTo(2, 2);
    printOn(printer, doc);
    const QString secondText = run(QStringLiteral("pdftotext"), {second, QStringLiteral("-")});
    QVERIFY2(run(QStringLiteral("pdfinfo"), {second})
                 .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
             qPrintable(second));
    // -f 2 -l 2 extracts only page 2 of the full printout, which is the reference for the one-page
    // file.
    const QString page2 = run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                               QStringLiteral("2"), printed, QStringLiteral("-")});
    // Without this check, two empty extractions would also compare equal.
    QVERIFY(!secondText.trimmed().isEmpty());
    QCOMPARE(secondText, page2);

    // A printer that cannot start: a FileError naming where it went.
    PdfPrintTarget nowhere(dir.filePath(QStringLiteral("missing/folder")));
    QVERIFY_THROWS_EXCEPTION(ty3::FileError, printReport(doc, nowhere));
}

void TestReportPrint::noPrinterOffersPdf_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("fileName"); // empty: the file dialog is cancelled
    QTest::addColumn<QString>("written");  // the file that holds the report; empty: none
    QTest::newRow("saved") << true << QStringLiteral("list.pdf") << QStringLiteral("list.pdf");
    QTest::newRow("saved, the suffix added")
        << true << QStringLiteral("list") << QStringLiteral("list.pdf");
    QTest::newRow("declined") << false << QString() << QString();
    QTest::newRow("no file chosen") << true << QString() << QString();
    // The folder does not exist, so writing fails and no file is left.
    QTest::newRow("a folder that is not there")
        << true << QStringLiteral("missing/list.pdf") << QString();
}

// With no printer installed, Print says so and offers a PDF file instead, written by the
// report's own PDF output; never silent, and a failure to write is shown.
void TestReportPrint::noPrinterOffersPdf()
{
    QFETCH(bool, accept);
    QFETCH(QString, fileName);
    QFETCH(QString, written);
    auto ds = labels(someLabels(5));
    ReportData data;
    data.add(QStringLiteral("pipBarCodes"), ds.get());
    ReportEngine engine(plainList(), data);
    const ReportDocument doc = engine.run();
    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/noprinter-XXXXXX"));
    // The empty paper and the false third argument give a target without a printer, as the next
    // check confirms.
    PdfPrintTarget target(dir.filePath(QStringLiteral("printer")), {}, false);
    QVERIFY(!target.hasPrinter());

    ty3::ScriptedPrompter prompter;
    // Installing the scripted prompter for this scope routes printReport's questions and dialogs
    // to the scripted answers.
    ty3::ScopedPrompter scoped(prompter);
    prompter.answerButton(accept ? QMessageBox::Yes : QMessageBox::No);
    if (accept)
        prompter.answerFile(fileName.isEmpty() ? QString() : dir.filePath(fileName));
    printReport(doc, target);

    // Nothing reaches the printer target in any row; only the offered PDF may be written.
    QVERIFY(target.files().isEmpty());
    // No prompt may appear that has no scripted answer.
    QVERIFY2(prompter.unexpected().isEmpty(), qPrintable(prompter.describe()));
    const QList<ty3::ScriptedPrompter::Ask>& asks = prompter.asks();
    QVERIFY(!asks.isEmpty());
    // The first prompt is always the question that names the missing printer and offers a PDF.
    QCOMPARE(asks.at(0).kind, ty3::ScriptedPrompter::Kind::Question);
    QVERIFY2(asks.at(0).text.contains(QStringLiteral("no printer")), qPrintable(asks.at(0).text));
    QVERIFY(asks.at(0).text.contains(QStringLiteral("PDF")));
    if (!written.isEmpty()) {
        QCOMPARE(asks.size(), 2);
        QCOMPARE(asks.at(1).kind, ty3::ScriptedPrompter::Kind::SaveFile);
        const QString pdf = dir.filePath(written);
        QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const Label& r : someLabels(5))
            QVERIFY2(text.contains(r.description), qPrintable(text));
    } else if (accept && !fileName.isEmpty()) {
        // Writing failed: the user is told why, with the error icon.
        QCOMPARE(asks.size(), 3);
        QCOMPARE(asks.at(2).kind, ty3::ScriptedPrompter::Kind::Message);
        QCOMPARE(asks.at(2).icon, ty3::Prompter::Icon::Critical);
    } else {
        // Declined: only the question. Accepted but no file chosen: the question and the file
        // dialog.
        QCOMPARE(asks.size(), accept ? 2 : 1);
    }
    // Only PDF files directly in the temporary directory are listed, so a row that writes nothing
    // must leave no file, partial or otherwise.
    const QStringList pdfs = QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(pdfs, written.isEmpty() ? QStringList() : QStringList{written});
}

TY3_TEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
