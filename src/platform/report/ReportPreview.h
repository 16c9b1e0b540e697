#pragma once

#include "platform/report/ReportDocument.h"

#include <QDialog>

class QAction;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace ty3::report {

class PrintTarget;

/// The print preview of a laid-out report: one page at a time, first/prior/next/last and a page
/// number box, zoom to the whole page, the page width or 100 %, printing (through the print
/// target, with the printer dialog) and saving as a PDF file. Failures go to the standard error
/// box; the window stays open.
///
/// Object names for tests: actions "actFirst", "actPrior", "actNext", "actLast", "actWholePage",
/// "actPageWidth", "actActualSize", "actPrint", "actSavePdf", "actClose"; the page number box
/// "spnPage", the page count "lblPageCount", the scroll area "scrPage" and the page "imgPage".
class ReportPreview : public QDialog {
    Q_OBJECT

public:
    enum class Zoom { WholePage, PageWidth, ActualSize };

    /// `target`: where Print sends the report; the process's print target when null.
    explicit ReportPreview(ReportDocument document, QWidget* parent = nullptr,
                           PrintTarget* target = nullptr);
    ~ReportPreview() override;

    const ReportDocument& document() const { return m_document; }
    int pageCount() const { return int(m_document.pages.size()); }
    /// 0-based.
    int currentPage() const { return m_page; }
    Zoom zoom() const { return m_zoom; }
    /// Screen pixels per millimetre of paper as now shown.
    double scale() const { return m_scale; }

    /// Shows a page (0-based, clamped to the pages there are).
    void showPage(int page);
    void setZoom(Zoom zoom);

    void first() { showPage(0); }
    void prior() { showPage(m_page - 1); }
    void next() { showPage(m_page + 1); }
    void last() { showPage(pageCount() - 1); }
    /// Print with the printer dialog; false when the user cancelled or printing failed.
    bool print();
    /// Asks for a file name and writes the report there as PDF; false when nothing was written.
    bool saveAsPdf();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* addAction(const char* name, const QString& text, const QKeySequence& key);
    double fittingScale() const;
    void refresh();
    void updateActions();

    ReportDocument m_document;
    PrintTarget* m_target;
    int m_page = 0;
    Zoom m_zoom = Zoom::WholePage;
    double m_scale = 0;
    int m_shownPage = -1;

    QAction* m_first = nullptr;
    QAction* m_prior = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_wholePage = nullptr;
    QAction* m_pageWidth = nullptr;
    QAction* m_actualSize = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_image = nullptr;
};

/// Where "Save as PDF" starts: the report's name, as a PDF file in the user's documents folder
/// (the home folder when there is none).
QString defaultPdfPath(const QString& reportName);

/// Shows the preview modally and returns when the user closes it.
void previewReport(const ReportDocument& document, QWidget* parent = nullptr);

} // namespace ty3::report
