/*
 * A modal print preview that shows one page of a laid-out report as an image in a scroll area. The
 * constructor builds the toolbar actions, the page number box, the zoom group and the scroll area.
 * Every navigation goes through showPage, which clamps the page, syncs the actions and calls
 * refresh. refresh renders with pageImage only when the page or the scale has changed, using
 * m_shownPage and m_scale as its cache. Resize and show events call refresh again so that a fitted
 * zoom follows the window, and Print and Save as PDF run inside guard.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ReportPrint.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace ty3::report {

namespace {

// Converts between logical DPI and the pixels per millimetre that the zoom works in, and back to
// per-inch for rendering.
constexpr double kMmPerInch = 25.4;
constexpr int kPaperGap = 12; // pixels of grey around the page

} // namespace

QString defaultPdfPath(const QString& reportName)
{
    // The user's documents, never the folder the program happens to run in.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents location that is empty or not an existing folder falls back to the home folder.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    QString name = reportName.trimmed();
    // A report's name is no path: separators would point the dialog somewhere else.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // After trimming and replacing separators, a name such as " Sales/East " becomes "Sales_East";
    // a blank name, "." or ".." becomes "Report.pdf".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Report");
    return QDir(dir).filePath(name + QStringLiteral(".pdf"));
}

ReportPreview::ReportPreview(ReportDocument document, QWidget* parent, PrintTarget* target)
    : QDialog(parent), m_document(std::move(document)), m_target(target)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_document.name.isEmpty() ? tr("Print Preview")
                                             : tr("Print Preview - %1").arg(m_document.name));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbrPreview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    QAction* print = addAction("actPrint", tr("&Print..."), QKeySequence::Print);
    QAction* savePdf = addAction("actSavePdf", tr("Save as P&DF..."), QKeySequence::Save);
    bar->addAction(print);
    bar->addAction(savePdf);
    bar->addSeparator();

    m_first = addAction("actFirst", tr("First"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_prior = addAction("actPrior", tr("Prior"), QKeySequence(Qt::Key_PageUp));
    m_next = addAction("actNext", tr("Next"), QKeySequence(Qt::Key_PageDown));
    m_last = addAction("actLast", tr("Last"), QKeySequence(Qt::CTRL | Qt::Key_End));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("spnPage"));
    // The range keeps a minimum of 1 so the box stays valid when the document has no pages; the
    // label then reads " of 0 ".
    m_pageBox->setRange(1, std::max(1, pageCount()));
    m_pageBox->setKeyboardTracking(false);
    m_pageCount = new QLabel(tr(" of %1 ").arg(pageCount()), this);
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    bar->addAction(m_first);
    bar->addAction(m_prior);
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageCount);
    bar->addAction(m_next);
    bar->addAction(m_last);
    bar->addSeparator();

    // An empty key sequence makes addAction skip the shortcut.
    m_wholePage = addAction("actWholePage", tr("Whole Page"), {});
    m_pageWidth = addAction("actPageWidth", tr("Page Width"), {});
    m_actualSize = addAction("actActualSize", tr("100 %"), {});
    auto* zoomGroup = new QActionGroup(this);
    for (QAction* a : {m_wholePage, m_pageWidth, m_actualSize}) {
        a->setCheckable(true);
        zoomGroup->addAction(a);
        bar->addAction(a);
    }
    // Matches the WholePage default of m_zoom.
    m_wholePage->setChecked(true);
    bar->addSeparator();
    QAction* close = addAction("actClose", tr("&Close"), QKeySequence(Qt::Key_Escape));
    bar->addAction(close);

    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("imgPage"));
    m_image->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_image);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    connect(print, &QAction::triggered, this, [this] { this->print(); });
    connect(savePdf, &QAction::triggered, this, [this] { saveAsPdf(); });
    connect(close, &QAction::triggered, this, &QDialog::accept);
    connect(m_first, &QAction::triggered, this, [this] { first(); });
    connect(m_prior, &QAction::triggered, this, [this] { prior(); });
    connect(m_next, &QAction::triggered, this, [this] { next(); });
    connect(m_last, &QAction::triggered, this, [this] { last(); });
    // The box is 1-based and showPage is 0-based; with keyboard tracking off, typing fires only
    // when editing finishes, not on every digit.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    connect(m_wholePage, &QAction::triggered, this, [this] { setZoom(Zoom::WholePage); });
    connect(m_pageWidth, &QAction::triggered, this, [this] { setZoom(Zoom::PageWidth); });
    connect(m_actualSize, &QAction::triggered, this, [this] { setZoom(Zoom::ActualSize); });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableSize();
        // Three quarters of the width and nine tenths of the height, e.g. 1920x1040 available
        // gives 1440x936.
        resize(avail.width() * 3 / 4, avail.height() * 9 / 10);
    } else {
        resize(800, 900);
    }
    // Sets the enabled states and the box value for page 0 before the first render.
    updateActions();
    refresh();
}

ReportPreview::~ReportPreview() = default;

QAction* ReportPreview::addAction(const char* name, const QString& text, const QKeySequence& key)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Window context, together with adding the action to the dialog itself, makes the key work
        // anywhere in the preview window.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    QWidget::addAction(action);
    return action;
}

void ReportPreview::showPage(int page)
{
    // With no pages the upper bound is max(0, -1) = 0. The early return still lets through a page
    // that was never rendered, since m_shownPage starts at -1.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == m_page && m_shownPage == page)
        return;
    m_page = page;
    updateActions();
    refresh();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(Zoom zoom)
{
    // Checks the matching action so that a zoom set from code keeps the toolbar in step.
    m_zoom = zoom;
    (zoom == Zoom::WholePage   ? m_wholePage
     : zoom == Zoom::PageWidth ? m_pageWidth
                               : m_actualSize)
        ->setChecked(true);
    refresh();
}

double ReportPreview::fittingScale() const
{
    const QSizeF paper = m_document.pageSize;
    // At 96 logical DPI this is 96 / 25.4 ≈ 3.78 pixels per mm. An empty paper size also falls
    // back to it, avoiding a division by zero.
    const double actual = logicalDpiX() / kMmPerInch;
    if (m_zoom == Zoom::ActualSize || paper.isEmpty())
        return actual;
    const QSize view = m_scroll->maximumViewportSize();
    const double width = (view.width() - 2 * kPaperGap) / paper.width();
    if (m_zoom == Zoom::PageWidth) {
        // Room for the vertical scroll bar the taller page will need.
        const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
        return std::max(0.2, (view.width() - bar - 2 * kPaperGap) / paper.width());
    }
    const double height = (view.height() - 2 * kPaperGap) / paper.height();
    // Whole page takes the smaller fit: for an 800x900 viewport and Letter paper, the width gives
    // (800-24)/215.9 ≈ 3.59 and the height gives (900-24)/279.4 ≈ 3.14, so 3.14 is used. The floor
    // of 0.2 keeps the scale positive in a tiny viewport.
    return std::max(0.2, std::min(width, height));
}

void ReportPreview::refresh()
{
    if (m_document.pages.isEmpty()) {
        m_image->setText(tr("The report has no pages."));
        m_image->adjustSize();
        return;
    }
    const double scale = fittingScale();
    // Resize events come often; a change of scale under 0.005 keeps the current image rather than
    // rendering again.
    if (m_shownPage == m_page && std::abs(scale - m_scale) < 0.005)
        return;
    m_scale = scale;
    m_shownPage = m_page;
    // The pixels-per-mm scale goes back to pixels per inch for rendering.
    QImage image = pageImage(m_document, m_page, scale * kMmPerInch);
    // Ratio 1 makes one image pixel fill one logical pixel, so the shown size matches the scale.
    image.setDevicePixelRatio(1);
    m_image->setPixmap(QPixmap::fromImage(image));
    // The gap on each side leaves a grey border; the scroll area scrolls once this size exceeds
    // the viewport.
    m_image->setFixedSize(image.size() + QSize(2 * kPaperGap, 2 * kPaperGap));
}

void ReportPreview::updateActions()
{
    const int count = pageCount();
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < count);
    m_last->setEnabled(m_page + 1 < count);
    // Without the blocker, setValue would emit valueChanged and re-enter showPage.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page + 1);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Refits the whole-page or page-width zoom to the new viewport.
    refresh();
}

void ReportPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The viewport has its final size only once the dialog is shown, so the first fitted render is
    // redone here.
    refresh();
}

bool ReportPreview::print()
{
    bool printed = false;
    PrintTarget& target = m_target ? *m_target : printTarget();
    // As every Print command does without a printer.
    if (!target.hasPrinter())
        return offerPdfInstead(m_document);
    // printed stays false when the call throws and guard handles it.
    guard([&] { printed = target.print(m_document, true, this); });
    return printed;
}

bool ReportPreview::saveAsPdf()
{
    bool saved = false;
    guard([&] { saved = saveReportAsPdf(m_document); });
    return saved;
}

void previewReport(const ReportDocument& document, QWidget* parent)
{
    // The dialog takes its own copy of the document; exec blocks until it closes.
    ReportPreview preview(document, parent);
    preview.exec();
}

} // namespace ty3::report
