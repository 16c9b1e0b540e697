// A report written as PDF is never half-written: on a full disk (a small disk of its own) the
// PDF that was there stays as it was, nothing else is left, and the message says the disk is
// full, whether the report is saved from the preview, printed to a file or written directly;
// with room, the PDF is whole (poppler's pdfinfo reads every page).

#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPrint.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/FileSystems.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace ty3::report;
using ty3::ScriptedPrompter;

namespace {

using ty3test::readFile;
using ty3test::writeFile;

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

QString pdfInfo(const QString& file)
{
    QProcess p;
    p.start(S("pdfinfo"), {file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

DrawOp textOp(const QString& text, double top)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.rect = QRectF(20, top, 170, 6);
    op.text = text;
    op.font.family = S("DejaVu Sans");
    op.font.pointSize = 10;
    return op;
}

/// A report of `pages` A4 pages of text, and on each a picture of noise, which no packer
/// makes smaller: large enough to fill a small disk.
ReportDocument document(int pages)
{
    ReportDocument doc;
    doc.name = S("Machine Details");
    doc.paperName = S("A4");
    doc.pageSize = QSizeF(210, 297);
    QRandomGenerator random(47);
    for (int p = 0; p < pages; ++p) {
        ReportPage page;
        for (int line = 0; line < 40; ++line)
            page.ops << textOp(S("Page %1, line %2: Grüße, café").arg(p + 1).arg(line + 1),
                               20 + line * 6);
        const int side = pages == 1 ? 1000 : 160;
        QImage noise(side, side, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                row[x] = random.generate() | 0xFF000000u;
        }
        DrawOp picture;
        picture.kind = DrawOp::Kind::Image;
        picture.rect = QRectF(20, 270, 20, 20);
        picture.image = noise;
        page.ops << picture;
        doc.pages << page;
    }
    return doc;
}

} // namespace

class TestPdfFile : public QObject {
    Q_OBJECT

private slots:
    void fullDiskKeepsTheOldPdf_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("pages");
        QTest::newRow("written, one page") << S("written") << 1;
        QTest::newRow("written, many pages") << S("written") << 12;
        QTest::newRow("printed to a file") << S("printed") << 12;
        QTest::newRow("saved from the preview") << S("preview") << 12;
    }
    void fullDiskKeepsTheOldPdf()
    {
        QFETCH(QString, way);
        QFETCH(int, pages);
        ty3test::SmallDisk disk(192 * 1024);
        TY3_REQUIRE_SMALL_DISK(disk);
        const QString target = disk.filePath(S("Machine Details.pdf"));
        writeFile(target, "%PDF-1.4 the earlier report");
        const ReportDocument doc = document(pages);

        QString message;
        if (way == QLatin1String("preview")) {
            ScriptedPrompter prompts;
            ty3::ScopedPrompter scoped(prompts);
            const ty3test::FailOnUnanswered answered(prompts);
            prompts.answerFile(target);
            ReportPreview preview(doc);
            QVERIFY(!preview.saveAsPdf());
            QCOMPARE(prompts.asks().size(), 2);
            QCOMPARE(prompts.asks().at(1).kind, ScriptedPrompter::Kind::Message);
            message = prompts.asks().at(1).text;
        } else {
            try {
                if (way == QLatin1String("printed")) {
                    QPrinter printer(QPrinter::HighResolution);
                    printer.setOutputFormat(QPrinter::PdfFormat);
                    printer.setOutputFileName(target);
                    printOn(printer, doc);
                } else {
                    writePdf(doc, target);
                }
                QFAIL("the PDF was written on a full disk");
            } catch (const ty3::FileError& e) {
                message = e.message();
            }
        }
        QVERIFY2(message.contains(u'"' + target + S("\" cannot be written: the disk is full.")),
                 qPrintable(message));
        QVERIFY2(message.contains(S("The file that was there before has been left as it was.")),
                 qPrintable(message));
        QVERIFY2(!message.contains(S("new page")), qPrintable(message));
        QCOMPARE(readFile(target), QByteArray("%PDF-1.4 the earlier report"));
        QCOMPARE(disk.files(), QStringList{S("Machine Details.pdf")});
    }

    // With room for it: the whole PDF, in place of the earlier one.
    void withRoomTheWholePdf()
    {
        ty3test::SmallDisk disk(4 * 1024 * 1024);
        TY3_REQUIRE_SMALL_DISK(disk);
        const QString target = disk.filePath(S("Machine Details.pdf"));
        writeFile(target, "%PDF-1.4 the earlier report");
        writePdf(document(12), target);
        const QString info = pdfInfo(target);
        QVERIFY2(QRegularExpression(S("Pages:\\s+12\\n")).match(info).hasMatch(), qPrintable(info));
        QVERIFY2(QRegularExpression(S("Title:\\s+Machine Details\\n")).match(info).hasMatch(),
                 qPrintable(info));
        QCOMPARE(disk.files(), QStringList{S("Machine Details.pdf")});

        // Printed to a file, pages 2 to 3 only.
        const QString printed = disk.filePath(S("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        printOn(printer, document(12));
        QVERIFY2(QRegularExpression(S("Pages:\\s+2\\n")).match(pdfInfo(printed)).hasMatch(),
                 qPrintable(pdfInfo(printed)));
        QCOMPARE(disk.files(), (QStringList{S("Machine Details.pdf"), S("printed.pdf")}));
    }
};

TY3_TEST_MAIN(TestPdfFile)
#include "tst_pdffile.moc"
