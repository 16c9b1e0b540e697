#pragma once

#include "platform/report/ReportDocument.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace ty3::report {

class ReportEngine;

/// The paper a printer is set to.
struct PrinterPaper {
    QString name;
    QSizeF size; // millimetres
    bool isValid() const { return size.isValid() && !size.isEmpty(); }
};

/// Where printed reports go: the desktop's printers, or a PDF file in tests. One per process,
/// registered on the application object like the prompter, so that a report plug-in prints
/// through the host's. GUI thread only.
class PrintTarget {
public:
    virtual ~PrintTarget();

    /// The paper of the default printer; invalid when there is no printer.
    virtual PrinterPaper defaultPaper() = 0;
    /// Whether there is a printer to print on at all.
    virtual bool hasPrinter() { return true; }
    /// Prints the report on the report's paper. With `choose` the user first picks the printer,
    /// pages and copies (`parent` owns that dialog); false when the user cancelled there.
    /// Throws FileError when there is no printer or the output fails.
    virtual bool print(const ReportDocument& document, bool choose, QWidget* parent) = 0;
};

/// The desktop's printers through QPrinter: the default printer, or the one picked in
/// QPrintDialog.
class QtPrintTarget : public PrintTarget {
public:
    PrinterPaper defaultPaper() override;
    /// A default printer is set up.
    bool hasPrinter() override;
    bool print(const ReportDocument& document, bool choose, QWidget* parent) override;
};

/// Prints into PDF files through QPrinter's PDF output, one file per print in a folder, as if
/// the default printer had the given paper. Never shows a dialog: a choice is accepted. Made
/// without a printer, it stands for a desktop with no printer installed.
class PdfPrintTarget : public PrintTarget {
public:
    explicit PdfPrintTarget(QString folder, PrinterPaper paper = {}, bool printerInstalled = true);

    PrinterPaper defaultPaper() override { return m_paper; }
    bool hasPrinter() override { return m_printerInstalled; }
    bool print(const ReportDocument& document, bool choose, QWidget* parent) override;

    /// The files written, in order ("print-1.pdf", …); whether each print asked for a choice.
    const QStringList& files() const { return m_files; }
    const QList<bool>& choices() const { return m_choices; }

private:
    QString m_folder;
    PrinterPaper m_paper;
    bool m_printerInstalled;
    QStringList m_files;
    QList<bool> m_choices;
};

/// The application property that holds the process's print target as a quintptr.
inline constexpr char kPrintTargetProperty[] = "ty3.printTarget";

/// The process's print target; a QtPrintTarget owned by the application object when none is
/// installed.
PrintTarget& printTarget();
/// Installs a print target (not owned) and returns the one installed before, or nullptr.
/// nullptr goes back to the default QtPrintTarget.
PrintTarget* setPrintTarget(PrintTarget* target);

/// Installs a print target for the lifetime of the scope.
class ScopedPrintTarget {
public:
    explicit ScopedPrintTarget(PrintTarget& target) : m_previous(setPrintTarget(&target)) {}
    ~ScopedPrintTarget() { setPrintTarget(m_previous); }
    ScopedPrintTarget(const ScopedPrintTarget&) = delete;
    ScopedPrintTarget& operator=(const ScopedPrintTarget&) = delete;

private:
    PrintTarget* m_previous;
};

/// Before a report runs, to any output: it takes the paper of the default printer (the layout
/// decides whether it follows it; a label sheet keeps a paper on which its labels fit).
void usePrinterPaper(ReportEngine& engine, PrintTarget& target = printTarget());

/// Prints a laid-out report on the default printer, without asking. With no printer installed
/// it offers to save the report as a PDF file instead (offerPdfInstead()). Throws FileError when
/// the printer fails.
void printReport(const ReportDocument& document, PrintTarget& target = printTarget());

/// Every Print command with no printer installed: says so and offers to save the report as a
/// PDF file; asks for the file and writes it. A failure to write is shown in the standard error
/// box. True when the file was written.
bool offerPdfInstead(const ReportDocument& document);

/// Asks for a PDF file name (starting at defaultPdfPath()) and writes the report there; a name
/// without a suffix takes ".pdf". False when cancelled. Throws FileError when writing fails.
bool saveReportAsPdf(const ReportDocument& document);

/// Draws the report on a prepared printer (any QPrinter output: a printer or a PDF file), the
/// pages of its from/to range (all when unset), on the report's paper with the corner as
/// origin. A PDF file is written by writePdf(). Throws FileError when the printer cannot be
/// started or the file cannot be written.
void printOn(QPrinter& printer, const ReportDocument& document);

} // namespace ty3::report
