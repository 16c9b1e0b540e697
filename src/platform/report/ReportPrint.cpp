/*
 * Routes laid-out reports to the process's print target, which is kept on the application object
 * as an integer property so that every copy of this library in the process finds the same one.
 * printTarget() makes a QtPrintTarget owned by the application when none is registered, and
 * setPrintTarget() swaps another in or out. printReport() asks the target whether there is a
 * printer, and otherwise offers a PDF file through the prompter. Both print targets end in
 * printOn(), which hands PDF file output to writePdf() and draws any other output page by page
 * through a PainterCanvas.
 */
#include "platform/report/ReportPrint.h"

#include "platform/core/Errors.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVariant>

namespace ty3::report {

namespace {

// Holds the address of the application-owned QtPrintTarget, apart from kPrintTargetProperty, so
// that after setPrintTarget(nullptr) the default target is found again and not made a second time.
constexpr char kDefaultPrintTargetProperty[] = "ty3.defaultPrintTarget";

// As with the prompter: a plain integer, since a plug-in's copy of this library has its own
// type information.
PrintTarget* fromProperty(const QObject* app, const char* name)
{
    // An unset property reads as an invalid QVariant and gives nullptr; a stored integer is cast
    // back to the pointer it was made from in toProperty().
    const QVariant v = app->property(name);
    return v.isValid() ? reinterpret_cast<PrintTarget*>(v.value<quintptr>()) : nullptr;
}

void toProperty(QObject* app, const char* name, PrintTarget* target)
{
    // nullptr stores an invalid QVariant, so fromProperty() then reads the property as unset
    // rather than as a zero address.
    app->setProperty(name,
                     target ? QVariant::fromValue(reinterpret_cast<quintptr>(target)) : QVariant());
}

// Owned by the application object through a QObject, so it goes when the application goes.
class DefaultTargetHolder : public QObject {
public:
    // Parented to the application, the holder and its QtPrintTarget member are deleted with the
    // application object.
    explicit DefaultTargetHolder(QObject* parent) : QObject(parent) {}
    QtPrintTarget target;
};

// A page wider than high, say 297 x 210 mm, is transposed to 210 x 297 and set as landscape, since
// QPageSize describes paper upright; FuzzyMatch lets a size close to a standard paper take that
// paper's size.
void setPaper(QPrinter& printer, const ReportDocument& document)
{
    QSizeF size = document.pageSize;
    const bool landscape = size.width() > size.height();
    if (landscape)
        size.transpose();
    printer.setPageSize(
        QPageSize(size, QPageSize::Millimeter, document.paperName, QPageSize::FuzzyMatch));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The layout places everything from the paper's corner, margins included.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

PrintTarget::~PrintTarget() = default;

// --- QtPrintTarget ---------------------------------------------------------------------------

bool QtPrintTarget::hasPrinter()
{
    // True only when the system names a default printer; an installed printer that is not the
    // default does not count here.
    return !QPrinterInfo::defaultPrinter().isNull();
}

PrinterPaper QtPrintTarget::defaultPaper()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // A missing default printer and one without a valid default page size both give the empty
    // PrinterPaper, which isValid() rejects.
    if (info.isNull())
        return {};
    const QPageSize size = info.defaultPageSize();
    if (!size.isValid())
        return {};
    return {size.name(), size.size(QPageSize::Millimeter)};
}

bool QtPrintTarget::print(const ReportDocument& document, bool choose, QWidget* parent)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Starts from the default printer when there is one, so the dialog opens on it and a print
    // without the dialog goes there.
    QPrinter printer(QPrinter::HighResolution);
    if (!info.isNull())
        printer.setPrinterName(info.printerName());
    // Set before the dialog so that it shows the report's own paper and orientation.
    setPaper(printer, document);
    if (choose) {
        QPrintDialog dialog(&printer, parent);
        // The range offered runs from 1 to the page count, at least 1 so that an empty report
        // still gives a valid range; the range chosen is read back in printOn().
        dialog.setMinMax(1, std::max(1, int(document.pages.size())));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    } else if (info.isNull()) {
        // Only a print without the dialog needs a default printer; with the dialog the user may
        // still pick a printer or a file.
        throw FileError(QStringLiteral("There is no printer to print the report on."));
    }
    BusyCursor busy;
    printOn(printer, document);
    return true;
}

// --- PdfPrintTarget --------------------------------------------------------------------------

PdfPrintTarget::PdfPrintTarget(QString folder, PrinterPaper paper, bool printerInstalled)
    : m_folder(std::move(folder)), m_paper(std::move(paper)), m_printerInstalled(printerInstalled)
{}

bool PdfPrintTarget::print(const ReportDocument& document, bool choose, QWidget*)
{
    // Numbered from the count already written: the first print goes to print-1.pdf, the second to
    // print-2.pdf, in the folder given at construction.
    const QString path =
        QDir(m_folder).filePath(QStringLiteral("print-%1.pdf").arg(m_files.size() + 1));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // PDF format with an output file name sends printOn() down its writePdf() branch, so the file
    // is written whole or not at all.
    printer.setOutputFileName(path);
    printOn(printer, document);
    // Recorded only after printOn() returns, so a print that throws adds nothing to files() or
    // choices().
    m_files.append(path);
    m_choices.append(choose);
    return true;
}

// --- Registration ----------------------------------------------------------------------------

PrintTarget& printTarget()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is nothing to register on, so one function-local
    // QtPrintTarget serves every such call.
    if (!app) {
        static QtPrintTarget withoutApplication;
        return withoutApplication;
    }
    if (PrintTarget* current = fromProperty(app, kPrintTargetProperty))
        return *current;
    // The default target is made once per application; its address is kept under its own property
    // so later calls reuse it.
    PrintTarget* fallback = fromProperty(app, kDefaultPrintTargetProperty);
    if (!fallback) {
        fallback = &(new DefaultTargetHolder(app))->target;
        toProperty(app, kDefaultPrintTargetProperty, fallback);
    }
    // Registered as current, so the next call finds it at the first lookup.
    toProperty(app, kPrintTargetProperty, fallback);
    return *fallback;
}

PrintTarget* setPrintTarget(PrintTarget* target)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("ty3::report::setPrintTarget: no application object to register it on");
        return nullptr;
    }
    // Gives back what was registered, nullptr when nothing was; passing nullptr clears the current
    // target, and the next printTarget() falls back to the default.
    PrintTarget* previous = fromProperty(app, kPrintTargetProperty);
    toProperty(app, kPrintTargetProperty, target);
    return previous;
}

// --- Printing --------------------------------------------------------------------------------

void usePrinterPaper(ReportEngine& engine, PrintTarget& target)
{
    // An invalid paper, as when there is no default printer, leaves the engine's paper as it was.
    const PrinterPaper paper = target.defaultPaper();
    if (paper.isValid())
        engine.setPrinterPaper(paper.name, paper.size);
}

void printReport(const ReportDocument& document, PrintTarget& target)
{
    // Without a printer the report is offered as a PDF instead, and this returns without printing
    // whatever the user answers.
    if (!target.hasPrinter()) {
        offerPdfInstead(document);
        return;
    }
    // false: no dialog, so the target prints on its default printer; a FileError goes on to the
    // caller.
    target.print(document, false, nullptr);
}

bool offerPdfInstead(const ReportDocument& document)
{
    const QMessageBox::StandardButton answer = prompter().question(
        QCoreApplication::translate("ty3::report", "There is no printer installed, so the report "
                                                   "cannot be printed.\n\nDo you want to save it "
                                                   "as a PDF file instead?"),
        QCoreApplication::translate("ty3::report", "Print"), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes, Prompter::Icon::Question);
    if (answer != QMessageBox::Yes)
        return false;
    bool saved = false;
    // Runs inside guard(), so a failure to write is shown there; saved keeps false when
    // saveReportAsPdf() throws before it returns.
    guard([&] { saved = saveReportAsPdf(document); });
    return saved;
}

bool saveReportAsPdf(const ReportDocument& document)
{
    QString path = prompter().saveFileName(
        QCoreApplication::translate("ty3::report", "Save as PDF"), defaultPdfPath(document.name),
        QCoreApplication::translate("ty3::report", "PDF files (*.pdf)"));
    if (path.isEmpty())
        return false;
    // Only a name with no suffix at all gets .pdf: report becomes report.pdf, while report.txt is
    // kept as given.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    BusyCursor busy;
    writePdf(document, path);
    return true;
}

void printOn(QPrinter& printer, const ReportDocument& document)
{
    // An empty report neither starts the printer nor writes a file.
    if (document.pages.isEmpty())
        return;
    // The range comes from the print dialog; it must be read before the paper is set again.
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    // fromPage() and toPage() count from 1 and are 0 when unset: a dialog range 2 to 4 gives first
    // 1 and last 3, and no range gives 0 and -1, which render() and writePdf() read as all pages.
    const int first = range ? printer.fromPage() - 1 : 0;
    const int last = range && printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    // Printed to a file: written as every PDF is, complete or not at all.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        try {
            writePdf(document, printer.outputFileName(), first, last);
        } catch (const FileError& e) {
            // The writer's message is kept and prefixed, so the user sees it was the print that
            // failed.
            throw FileError(QStringLiteral("The report could not be printed: %1").arg(e.message()));
        }
        return;
    }
    printer.setDocName(QStringLiteral("Report"));
    // Applied again because the dialog may have changed paper or orientation; the report is drawn
    // on its own paper.
    setPaper(printer, document);
    QPainter painter;
    // begin() fails when the printer or file cannot be opened; the message then names the file for
    // PDF output and the printer otherwise.
    if (!painter.begin(&printer)) {
        const QString where = printer.outputFormat() == QPrinter::PdfFormat
                                  ? printer.outputFileName()
                                  : printer.printerName();
        throw FileError(QStringLiteral("The report could not be printed on \"%1\".").arg(where));
    }
    // resolution() is in dots per inch, so dividing by 25.4 gives dots per millimetre: 600 dpi
    // gives about 23.6. newPage() is called before every page but the first.
    PainterCanvas canvas(painter, printer.resolution() / 25.4,
                         [&printer] { return printer.newPage(); });
    try {
        render(document, canvas, first, last);
    } catch (...) {
        // On any failure the job is aborted before the painter ends, and the exception is passed
        // on unchanged.
        printer.abort();
        painter.end();
        throw;
    }
    painter.end();
}

} // namespace ty3::report
