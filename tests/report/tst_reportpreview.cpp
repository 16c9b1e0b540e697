// The preview window under offscreen, driven through its object names: page navigation, zoom,
// printing and saving as PDF, failures shown through the prompter.
#include "platform/data/MemDataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPrint.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestMain.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ty3::report;
using ty3::FieldType;
using ty3::MemDataSet;
using ty3::ScriptedPrompter;

namespace {

// Runs pdftotext with -layout and "-" as output, so the text comes back on stdout with its column
// positions kept and two PDFs can be compared as plain strings. On a timeout of 60 seconds or a
// nonzero exit it returns a marker naming the file, so a contains check fails and two failed
// extractions of different files still differ.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed on %1>").arg(pdf);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A list of `rows` lines with a heading and "Page N of M" on every page.
ReportDocument listDocument(int rows)
{
    // The data set lives on this function's stack and is handed to ReportData by address, so the
    // engine is run here while it is still alive and only the finished document is returned.
    MemDataSet ds(QStringLiteral("qryRows"), nullptr);
    ds.addField(QStringLiteral("Name"), FieldType::Text);
    ds.open();
    // Rows are numbered from 1, so the last detail line reads "Row number N"; the print and save
    // tests look for "Row number 100" and "Row number 30".
    for (int i = 1; i <= rows; ++i) {
        ds.append();
        ds.setValue(QStringLiteral("Name"), QStringLiteral("Row number %1").arg(i));
        ds.post();
    }
    ReportData data;
    data.add(QStringLiteral("pipRows"), &ds);
    ReportLayout l;
    l.name = QStringLiteral("Rows");
    l.pipeline = QStringLiteral("pipRows");
    ReportElement heading;
    heading.kind = ElementKind::Label;
    heading.id = QStringLiteral("heading");
    heading.rect = QRectF(0, 0, 150, 10);
    heading.text = QStringLiteral("Preview Rows");
    heading.font = {QStringLiteral("Times New Roman"), 24, true, true, false};
    l.bands.append({BandKind::PageHeader, 14, true, {}, {heading}});
    ReportElement name;
    name.kind = ElementKind::Field;
    name.id = QStringLiteral("name");
    name.rect = QRectF(0, 0, 100, 5);
    name.field = QStringLiteral("Name");
    l.bands.append({BandKind::Detail, 6, true, {}, {name}});
    ReportElement page;
    page.kind = ElementKind::SystemVar;
    page.id = QStringLiteral("page");
    page.systemVar = SystemVar::PageNofM;
    // The page-number box starts where the 150 wide heading ends and reaches 200 from the band's
    // left, with its text right-aligned inside it.
    page.rect = QRectF(150, 0, 50, 5);
    page.align = HAlign::Right;
    l.bands.append({BandKind::PageFooter, 8, true, {}, {page}});
    ReportEngine engine(l, data);
    return engine.run();
}

// Keeps a picture of the window when a developer asked for it (TY3_SHOT_DIR).
void keepShot(QWidget& window, const QString& name)
{
    // Nothing is written unless TY3_SHOT_DIR is set and the folder can be made, so ordinary runs
    // leave no files behind.
    const QString dir = qEnvironmentVariable("TY3_SHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        window.grab().save(dir + QLatin1Char('/') + name);
}

// Looks a widget or action up by object name anywhere below parent, and logs a warning naming it
// when nothing matches. On a miss it returns null, so callers that use the result unchecked
// (shown, the isEnabled checks) depend on the name existing, while trigger checks it first.
template <class T> T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// The page the preview displays right now, read back from the imgPage label's pixmap; comparing
// these images is how the tests tell pages and zoom levels apart.
QImage shown(ReportPreview& preview)
{
    return child<QLabel>(preview, "imgPage")->pixmap().toImage();
}

// QVERIFY returns from this helper only, so a missing action marks the test failed but the calling
// test goes on with its next steps.
void trigger(ReportPreview& preview, const char* action)
{
    QAction* a = child<QAction>(preview, action);
    QVERIFY(a);
    a->trigger();
}

// A page with one wrapped Notes text in a 60 mm wide box 20 mm from the paper's left edge.
ReportDocument notesDocument(const QString& notes, const ReportFont& font)
{
    MemDataSet ds(QStringLiteral("qryNotes"), nullptr);
    ds.addField(QStringLiteral("Notes"), FieldType::Text);
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("Notes"), notes);
    ds.post();
    ReportData data;
    data.add(QStringLiteral("pipNotes"), &ds);
    ReportLayout l;
    l.name = QStringLiteral("Notes");
    l.pipeline = QStringLiteral("pipNotes");
    ReportElement memo;
    memo.kind = ElementKind::Memo;
    memo.id = QStringLiteral("notes");
    memo.rect = QRectF(0, 0, 60, 5);
    // Stretch is set so the memo can take as many lines as its text needs; the resolution test
    // expects several drawing operations on the one page.
    memo.stretch = true;
    memo.field = QStringLiteral("Notes");
    memo.font = font;
    l.bands.append({BandKind::Detail, 6, true, {}, {memo}});
    ReportEngine engine(l, data);
    return engine.run();
}

// The right-most column of the image holding ink, -1 for a blank page.
int rightmostInk(const QImage& page)
{
    // Converting to RGB32 lets every scan line be read as QRgb values, whatever format the
    // rendered page or the PNG from pdftoppm arrived in.
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    int found = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Each row is scanned from the right but only down to the best column found so far, since
        // only a column further right can change the answer; once a row has ink at x=500, later
        // rows look at x>500 only.
        for (int x = image.width() - 1; x > found; --x) {
            // A pixel counts as ink when its gray level is below 160 of 255, so the white
            // background and pale anti-aliasing fringes are ignored.
            if (qGray(line[x]) < 160) {
                found = x;
                break;
            }
        }
    }
    return found;
}

} // namespace

// Each private slot is one test function; a slot ending in _data supplies the rows that the slot
// of the same name runs once each.
class TestReportPreview : public QObject {
    Q_OBJECT

private slots:
    void navigation();
    void zoom();
    void printMatchesDirectPrint();
    void saveAsPdf();
    void pdfStartsInDocuments_data();
    void pdfStartsInDocuments();
    void failuresAreShown();
    void printWithoutPrinterOffersPdf();
    void wrapsAlikeAtEveryResolution_data();
    void wrapsAlikeAtEveryResolution();
};

void TestReportPreview::navigation()
{
    // 100 rows, a header and a footer on every page; the comparison just after pins the page count
    // at three, which the navigation steps below rely on.
    const ReportDocument doc = listDocument(100); // three pages
    QCOMPARE(doc.pages.size(), 3);
    ReportPreview preview(doc);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    auto* pageBox = child<QSpinBox>(preview, "spnPage");
    QVERIFY(pageBox);
    QCOMPARE(child<QLabel>(preview, "lblPageCount")->text().trimmed(), QStringLiteral("of 3"));
    QCOMPARE(pageBox->value(), 1);
    QVERIFY(!child<QAction>(preview, "actFirst")->isEnabled());
    QVERIFY(!child<QAction>(preview, "actPrior")->isEnabled());
    // Kept to check later that other pages look different and that returning to the first page
    // draws the same pixels.
    const QImage first = shown(preview);
    QVERIFY(!first.isNull());

    trigger(preview, "actNext");
    // currentPage() counts from 0 while the spin box shows numbers from 1: the second page is
    // currentPage 1 and spin box value 2.
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(pageBox->value(), 2);
    const QImage second = shown(preview);
    QCOMPARE(second.size(), first.size());
    QVERIFY(second != first);

    trigger(preview, "actLast");
    QCOMPARE(preview.currentPage(), 2);
    QCOMPARE(pageBox->value(), 3);
    QVERIFY(!child<QAction>(preview, "actNext")->isEnabled());
    QVERIFY(!child<QAction>(preview, "actLast")->isEnabled());
    QVERIFY(shown(preview) != second && shown(preview) != first);
    trigger(preview, "actNext"); // stays on the last page
    QCOMPARE(preview.currentPage(), 2);

    trigger(preview, "actPrior");
    QCOMPARE(preview.currentPage(), 1);
    // Going back renders exactly the image seen on the first visit, so page images can be compared
    // for equality.
    QCOMPARE(shown(preview), second);

    // Typing a page number goes there; the keyboard's page keys move too.
    pageBox->setValue(3);
    // Setting the spin box to 3 moves to currentPage 2, showing the box drives navigation; Page Up
    // sent to the window then steps back one page.
    QCOMPARE(preview.currentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), 1);
    trigger(preview, "actFirst");
    QCOMPARE(preview.currentPage(), 0);
    QCOMPARE(shown(preview), first);
    QVERIFY(child<QAction>(preview, "actNext")->isEnabled());
}

void TestReportPreview::zoom()
{
    const ReportDocument doc = listDocument(10);
    ReportPreview preview(doc);
    preview.resize(900, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* scroll = child<QScrollArea>(preview, "scrPage");
    // The viewport size with no scroll bars showing, the bound every fitted page image is checked
    // against.
    const QSize view = scroll->maximumViewportSize();

    // Whole page: all of it in view, as tall as the window allows.
    QCOMPARE(preview.zoom(), ReportPreview::Zoom::WholePage);
    keepShot(preview, QStringLiteral("i16-preview-whole.png"));
    const QImage whole = shown(preview);
    QVERIFY(whole.width() <= view.width() && whole.height() <= view.height());
    // The whole page must also fill the viewport's height to within 40 pixels, so a page shrunk
    // far below the window fails.
    QVERIFY(whole.height() >= view.height() - 40);

    trigger(preview, "actPageWidth");
    QCOMPARE(preview.zoom(), ReportPreview::Zoom::PageWidth);
    keepShot(preview, QStringLiteral("i16-preview-width.png"));
    const QImage width = shown(preview);
    QVERIFY(width.width() > whole.width());
    QVERIFY(width.width() <= view.width());
    // Page width must nearly fill the viewport's width, within 60 pixels, while never exceeding
    // it.
    QVERIFY(width.width() >= view.width() - 60);

    // 100 %: the paper's own size on the screen.
    trigger(preview, "actActualSize");
    const QImage actual = shown(preview);
    // Millimetres divided by 25.4 give inches, times logical DPI give pixels; a 210 wide page at
    // 96 dpi is 793.7, which qRound makes 794 pixels.
    QCOMPARE(actual.width(), qRound(doc.pageSize.width() / 25.4 * preview.logicalDpiX()));
    QVERIFY(actual.size() != width.size());

    // A larger window fits a larger whole page.
    trigger(preview, "actWholePage");
    // Back at whole page the first size returns, so the fitted size depends on the window alone.
    QCOMPARE(shown(preview).size(), whole.size());
    preview.resize(1100, 1000);
    // QTRY_VERIFY polls because the resize reaches the preview through events, and the page is
    // fitted again only after the event loop has run.
    QTRY_VERIFY(shown(preview).height() > whole.height());
}

void TestReportPreview::printMatchesDirectPrint()
{
    const ReportDocument doc = listDocument(100);
    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/preview-XXXXXX"));
    PdfPrintTarget target(dir.path());
    // For this scope every print goes to the PDF target, which writes each job to a file in dir
    // and records in choices() whether the printer dialog was offered.
    ty3::report::ScopedPrintTarget scoped(target);

    // The direct print becomes files().at(0); the preview's print below becomes files().at(1).
    printReport(doc);
    ReportPreview preview(doc);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    trigger(preview, "actNext"); // printing from another page still prints them all
    trigger(preview, "actPrint");
    QCOMPARE(target.files().size(), 2);
    // Printed directly without a dialog, from the preview with the printer dialog.
    QCOMPARE(target.choices(), (QList<bool>{false, true}));
    const QString direct = pdfText(target.files().at(0));
    QVERIFY2(direct.contains(QStringLiteral("Row number 100")), qPrintable(direct.left(200)));
    QVERIFY(direct.contains(QStringLiteral("Page 3 of 3")));
    // The two files have identical text, so printing from the preview, even from page two, gives
    // all three pages as the direct print does.
    QCOMPARE(pdfText(target.files().at(1)), direct);
    QVERIFY(preview.isVisible());
}

void TestReportPreview::saveAsPdf()
{
    const ReportDocument doc = listDocument(30);
    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/save-XXXXXX"));
    ScriptedPrompter prompts;
    ty3::ScopedPrompter scoped(prompts);
    // The first save dialog is answered with a name lacking an extension, the second with an empty
    // string, which cancels.
    prompts.answerFile(dir.filePath(QStringLiteral("rows"))).answerFile(QString());
    ReportPreview preview(doc);
    trigger(preview, "actSavePdf");
    trigger(preview, "actSavePdf"); // cancelled: nothing written
    QCOMPARE(prompts.asks().size(), 2);
    QCOMPARE(prompts.asks().at(0).kind, ScriptedPrompter::Kind::SaveFile);
    QVERIFY(prompts.unexpected().isEmpty());
    // Only rows.pdf exists: the .pdf suffix was added to the answered name and the cancelled save
    // wrote nothing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rows.pdf")});

    const QString written = dir.filePath(QStringLiteral("written.pdf"));
    writePdf(doc, written);
    const QString saved = pdfText(dir.filePath(QStringLiteral("rows.pdf")));
    QVERIFY(saved.contains(QStringLiteral("Row number 30")));
    // The saved file matches what writePdf produces for the same document.
    QCOMPARE(saved, pdfText(written));
}

void TestReportPreview::pdfStartsInDocuments_data()
{
    QTest::addColumn<QString>("reportName");
    QTest::addColumn<bool>("documentsExist");
    QTest::addColumn<QString>("expected"); // below the home folder
    QTest::newRow("named") << QStringLiteral("Machine Details") << true
                           << QStringLiteral("Documents/Machine Details.pdf");
    QTest::newRow("unnamed") << QString() << true << QStringLiteral("Documents/Report.pdf");
    // Both "/" and "\" in the report name become "_"; a name of ".." falls back to Report just as
    // an empty name does.
    QTest::newRow("separators") << QStringLiteral("Sales/2024\\Q1") << true
                                << QStringLiteral("Documents/Sales_2024_Q1.pdf");
    QTest::newRow("dots") << QStringLiteral("..") << true << QStringLiteral("Documents/Report.pdf");
    QTest::newRow("no documents folder")
        << QStringLiteral("Rows") << false << QStringLiteral("Rows.pdf");
}

void TestReportPreview::pdfStartsInDocuments()
{
    QFETCH(QString, reportName);
    QFETCH(bool, documentsExist);
    QFETCH(QString, expected);
    // A home folder of the test's own, so that nothing is made in the user's.
    QTemporaryDir home(ty3test::tempRoot() + QStringLiteral("/home-XXXXXX"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // The scope guard puts HOME back on every way out of the test, including a failing QFETCH or
    // QVERIFY that returns early.
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    if (documentsExist)
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));

    ReportDocument doc = listDocument(2);
    doc.name = reportName;
    ScriptedPrompter prompts;
    ty3::ScopedPrompter scoped(prompts);
    // An empty answer cancels, so saveAsPdf returns false, but the ask still records the folder
    // and name that were offered.
    prompts.answerFile(QString()); // looked at, then cancelled
    ReportPreview preview(doc);
    QVERIFY(!preview.saveAsPdf());
    QCOMPARE(prompts.asks().size(), 1);
    const QString start = prompts.asks().at(0).dir;
    QCOMPARE(start, QDir(home.path()).filePath(expected));
    // The suggested path must not lie inside the application's own folder.
    QVERIFY(!start.startsWith(QCoreApplication::applicationDirPath() + QLatin1Char('/')));
}

void TestReportPreview::failuresAreShown()
{
    const ReportDocument doc = listDocument(5);
    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/fail-XXXXXX"));
    ScriptedPrompter prompts;
    ty3::ScopedPrompter scoped(prompts);
    const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
    // The target points at a folder that does not exist, and the save answer lies in the same
    // folder, so both printing and saving fail.
    PdfPrintTarget target(missing);
    prompts.answerFile(missing + QStringLiteral("/rows.pdf"));
    ReportPreview preview(doc, nullptr, &target);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    QVERIFY(!preview.print());
    QVERIFY(!preview.saveAsPdf());
    // Three asks: the print failure message, the save dialog, then the save failure message naming
    // rows.pdf.
    QCOMPARE(prompts.asks().size(), 3);
    QCOMPARE(prompts.asks().at(0).kind, ScriptedPrompter::Kind::Message);
    QCOMPARE(prompts.asks().at(0).icon, ty3::Prompter::Icon::Critical);
    QVERIFY2(prompts.asks().at(0).text.contains(QStringLiteral("could not be printed")),
             qPrintable(prompts.describe()));
    QCOMPARE(prompts.asks().at(2).kind, ScriptedPrompter::Kind::Message);
    QVERIFY2(prompts.asks().at(2).text.contains(QStringLiteral("rows.pdf")),
             qPrintable(prompts.describe()));
    QVERIFY(preview.isVisible());
    // A failed print leaves no file recorded by the target, and the window stays open after both
    // failures.
    QVERIFY(target.files().isEmpty());
}

// The preview's Print with no printer installed does what every Print command does then: it
// offers the PDF file, written like Save as PDF.
void TestReportPreview::printWithoutPrinterOffersPdf()
{
    const ReportDocument doc = listDocument(12);
    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/noprinter-XXXXXX"));
    ScriptedPrompter prompts;
    ty3::ScopedPrompter scoped(prompts);
    // The target here is built with false as its last argument, for the case of no printer
    // installed.
    PdfPrintTarget target(dir.filePath(QStringLiteral("printer")), {}, false);
    // Answers are queued in order: the first print gets Yes to the question and then the file
    // path, the second print gets No.
    prompts.answerButton(QMessageBox::Yes).answerFile(dir.filePath(QStringLiteral("rows.pdf")));
    prompts.answerButton(QMessageBox::No);
    ReportPreview preview(doc, nullptr, &target);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    QVERIFY(preview.print());
    QVERIFY(!preview.print()); // declined: nothing more asked, nothing written
    QVERIFY2(prompts.unexpected().isEmpty(), qPrintable(prompts.describe()));
    QCOMPARE(prompts.asks().size(), 3);
    QCOMPARE(prompts.asks().at(0).kind, ScriptedPrompter::Kind::Question);
    QVERIFY(prompts.asks().at(0).text.contains(QStringLiteral("no printer")));
    QCOMPARE(prompts.asks().at(1).kind, ScriptedPrompter::Kind::SaveFile);
    QCOMPARE(prompts.asks().at(2).kind, ScriptedPrompter::Kind::Question);
    // Nothing went through the print target; the one file in dir is rows.pdf, written by the
    // offered save.
    QVERIFY(target.files().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rows.pdf")});
    const QString written = dir.filePath(QStringLiteral("written.pdf"));
    writePdf(doc, written);
    QCOMPARE(pdfText(dir.filePath(QStringLiteral("rows.pdf"))), pdfText(written));
    QVERIFY(preview.isVisible());
}

void TestReportPreview::wrapsAlikeAtEveryResolution_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<ReportFont>("font");
    // A long run with no spaces and no break chances, far wider than the 60 wide box, so the wrap
    // has to break inside a word.
    const QString unbroken =
        QStringLiteral("\\\\fileserver\\share\\") + QStringLiteral("Wimbledon").repeated(30);
    QTest::newRow("unbroken, sans") << unbroken << ReportFont{};
    QTest::newRow("unbroken, serif")
        << QStringLiteral("iiiiWWWWmmmm").repeated(25)
        << ReportFont{QStringLiteral("Times New Roman"), 9, false, false, false};
    QTest::newRow("unbroken, bold mono")
        << QStringLiteral("0123456789").repeated(30)
        << ReportFont{QStringLiteral("Courier New"), 11, true, false, false};
    QTest::newRow("words")
        << QStringLiteral("Replaced the fan and cleaned the heat sink. ").repeated(12)
        << ReportFont{QStringLiteral("Arial"), 12, false, true, false};
}

void TestReportPreview::wrapsAlikeAtEveryResolution()
{
    QFETCH(QString, notes);
    QFETCH(ReportFont, font);
    const ReportDocument doc = notesDocument(notes, font);
    QCOMPARE(doc.pages.size(), 1);
    QVERIFY(doc.pages.at(0).ops.size() > 3); // wrapped over several lines
    // The right edge of the first operation's rectangle, in millimetres on the page; no ink may
    // pass it at any resolution.
    const double rightMm = doc.pages.at(0).ops.at(0).rect.right();

    // The preview at its zoom steps, a screen, the printers' resolutions: the text never
    // reaches past its box, which the PDF keeps to as well.
    for (const double dpi : {30.0, 47.0, 72.0, 96.0, 120.0, 150.0, 300.0, 600.0}) {
        const QImage page = pageImage(doc, 0, dpi);
        if (!qEnvironmentVariableIsEmpty("TY3_SHOT_DIR") && dpi == 96.0)
            page.save(qEnvironmentVariable("TY3_SHOT_DIR") + QStringLiteral("/notes-") +
                      QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        // Millimetres to pixels, rounded up, plus one pixel of slack: a box ending at 80 mm at 96
        // dpi gives 302.36, ceil 303, limit 304.
        const int limit = int(std::ceil(rightMm * dpi / 25.4)) + 1;
        const int ink = rightmostInk(page);
        // rightmostInk returns -1 for a blank page, so this first catches a page where nothing was
        // drawn at all.
        QVERIFY2(ink > 0, qPrintable(QStringLiteral("nothing drawn at %1 dpi").arg(dpi)));
        QVERIFY2(ink <= limit, qPrintable(QStringLiteral("at %1 dpi the text reaches pixel %2, "
                                                         "its box ends at %3")
                                              .arg(dpi)
                                              .arg(ink)
                                              .arg(limit)));
    }

    QTemporaryDir dir(ty3test::tempRoot() + QStringLiteral("/wrap-XXXXXX"));
    const QString pdf = dir.filePath(QStringLiteral("notes.pdf"));
    writePdf(doc, pdf);
    QProcess p;
    // pdftoppm renders the PDF at 96 dpi; -singlefile makes it write notes.png with no page-number
    // suffix, the name loaded below.
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("notes"))});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QImage fromPdf(dir.filePath(QStringLiteral("notes.png")));
    QVERIFY(!fromPdf.isNull());
    const int pdfInk = rightmostInk(fromPdf);
    QVERIFY(pdfInk > 0);
    QVERIFY2(pdfInk <= int(std::ceil(rightMm * 96 / 25.4)) + 1,
             qPrintable(QString::number(pdfInk)));
    // The preview at the same resolution ends its lines where the PDF does.
    QVERIFY2(std::abs(rightmostInk(pageImage(doc, 0, 96)) - pdfInk) <= 2,
             qPrintable(QStringLiteral("preview %1, PDF %2")
                            .arg(rightmostInk(pageImage(doc, 0, 96)))
                            .arg(pdfInk)));
}

// The test class is declared in this .cpp, so its moc output is included after it for Q_OBJECT to
// build.
TY3_TEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
