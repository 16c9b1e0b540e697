#include "platform/report/ReportRender.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <malloc.h>

namespace ty3::report {

QFont toQFont(const ReportFont& f)
{
    QFont font(f.family);
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

namespace {

constexpr double kMmPerInch = 25.4;

Qt::Alignment alignmentOf(HAlign a)
{
    switch (a) {
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

// --- PainterCanvas ---------------------------------------------------------------------------

PainterCanvas::PainterCanvas(QPainter& painter, double dotsPerMm, std::function<bool()> newPage)
    : m_painter(painter), m_scale(dotsPerMm), m_newPage(std::move(newPage))
{}

void PainterCanvas::beginPage(int, const QSizeF&)
{
    if (!m_first && m_newPage && !m_newPage())
        throw FileError(QStringLiteral("The report could not start a new page."));
    m_first = false;
}

void PainterCanvas::draw(const DrawOp& op)
{
    const double s = m_scale;
    const QRectF r(op.rect.left() * s, op.rect.top() * s, op.rect.width() * s,
                   op.rect.height() * s);
    QPainter& p = m_painter;
    switch (op.kind) {
    case DrawOp::Kind::Text: {
        if (op.text.isEmpty())
            return;
        // Drawn in the layout's own units and scaled down (or up) to the device: the glyphs
        // advance as they did when the line was measured, whatever the device's resolution and
        // its font hinting. Drawn at the device's size, a line of small hinted glyphs grows
        // wider than measured and runs out of its box.
        const double layoutDotsPerMm = kLayoutDpi / kMmPerInch;
        const double k = s / layoutDotsPerMm;
        // Most texts follow one in the same font.
        if (!m_textFont || !(*m_textFont == op.font)) {
            QFont font = toQFont(op.font);
            // The painter sizes a font by its device's resolution; this gives the layout's size.
            const int deviceDpi = p.device() ? p.device()->logicalDpiY() : 0;
            if (deviceDpi > 0)
                font.setPointSizeF(op.font.pointSize * kLayoutDpi / deviceDpi);
            p.setFont(font);
            m_textFont = op.font;
        }
        if (!m_textColor || *m_textColor != op.color) {
            p.setPen(op.color);
            m_textColor = op.color;
        }
        const int flags =
            int(alignmentOf(op.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip);
        const QSizeF size(op.rect.width() * layoutDotsPerMm, op.rect.height() * layoutDotsPerMm);
        if (k == 1) {
            // A device at the layout's resolution (a PDF file) draws the text where it stands: a
            // transform set and reset around every text makes the PDF writer restate its whole
            // graphics state twice a text.
            p.drawText(QRectF(r.topLeft(), size), flags, op.text);
            return;
        }
        const QTransform base = p.transform();
        p.setTransform(QTransform(k, 0, 0, k, r.left(), r.top()) * base);
        p.drawText(QRectF(QPointF(0, 0), size), flags, op.text);
        p.setTransform(base);
        return;
    }
    case DrawOp::Kind::Line: {
        m_textColor.reset();
        QPen pen(op.color, std::max(op.penWidth * s, 1.0));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    }
    case DrawOp::Kind::Rect:
        if (op.penWidth <= 0 && !op.fill.isValid())
            return; // a region that only keeps its contents together
        m_textColor.reset();
        p.setPen(op.penWidth > 0 ? QPen(op.color, std::max(op.penWidth * s, 1.0)) : Qt::NoPen);
        p.setBrush(op.fill.isValid() ? QBrush(op.fill) : Qt::NoBrush);
        p.drawRect(r);
        p.setBrush(Qt::NoBrush);
        return;
    case DrawOp::Kind::Image:
        p.drawImage(r, op.image);
        return;
    case DrawOp::Kind::CheckBox: {
        m_textColor.reset();
        p.setPen(QPen(op.color, std::max(op.penWidth * s, 1.0)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        if (op.checked) {
            const QRectF in =
                r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
            p.drawLine(in.topLeft(), in.bottomRight());
            p.drawLine(in.bottomLeft(), in.topRight());
        }
        return;
    }
    }
}

// --- RecordingCanvas -------------------------------------------------------------------------

void RecordingCanvas::beginPage(int index, const QSizeF&)
{
    m_page = index;
    ++m_pages;
}

void RecordingCanvas::draw(const DrawOp& op)
{
    m_items.append({m_page, op});
}

QStringList RecordingCanvas::texts(int page) const
{
    QStringList out;
    for (const Item& i : m_items) {
        if (i.op.kind == DrawOp::Kind::Text && (page < 0 || i.page == page))
            out.append(i.op.text);
    }
    return out;
}

QList<RecordingCanvas::Item> RecordingCanvas::itemsOf(const QString& elementId) const
{
    QList<Item> out;
    for (const Item& i : m_items) {
        if (i.op.elementId == elementId)
            out.append(i);
    }
    return out;
}

// --- Output ----------------------------------------------------------------------------------

void render(const ReportDocument& document, ReportCanvas& canvas, int first, int last)
{
    const int end =
        last < 0 ? int(document.pages.size()) - 1 : std::min(last, int(document.pages.size()) - 1);
    for (int p = std::max(first, 0); p <= end; ++p) {
        canvas.beginPage(p, document.pageSize);
        for (const DrawOp& op : document.pages.at(p).ops)
            canvas.draw(op);
        canvas.endPage();
    }
}

void paintPage(const ReportDocument& document, int page, QPainter& painter, double dotsPerMm)
{
    PainterCanvas canvas(painter, dotsPerMm);
    render(document, canvas, page, page);
}

namespace {

/// Qt's PDF writer takes two buffers of 16 MiB for every page it compresses and lets them go at
/// once. With the allocator's own thresholds the heap then grows and shrinks by them at every
/// page: thousands of system calls and fresh pages in a long report, and the time of a print
/// varying several-fold with what else the heap holds. While a PDF is written the buffers stay
/// with the process; afterwards what is free goes back to the system. Setting a threshold turns
/// off the allocator's own raising of it for the rest of the program (set back to 128 KiB, every
/// big block a grid or a page asks for later would be fresh memory again): they are left at the
/// most it raises them to by itself.
class KeepPageBuffers {
public:
    KeepPageBuffers()
    {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
    }
    ~KeepPageBuffers()
    {
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        malloc_trim(0);
    }
    KeepPageBuffers(const KeepPageBuffers&) = delete;
    KeepPageBuffers& operator=(const KeepPageBuffers&) = delete;
};

} // namespace

void writePdf(const ReportDocument& document, const QString& path, int first, int last)
{
    const KeepPageBuffers buffers;
    // Through a temporary file beside the target: a PDF is never left half-written, and a
    // file of that name stays as it was unless the new one is complete.
    AtomicFile file(path);
    {
        QPdfWriter writer(file.device());
        writer.setCreator(QStringLiteral("Tessaly 3"));
        writer.setTitle(document.name);
        // The paper's own size (Letter stays exactly 612 x 792 points); the layout places
        // everything from the paper's corner, margins included.
        writer.setPageSize(QPageSize(document.pageSize, QPageSize::Millimeter, document.paperName,
                                     QPageSize::FuzzyMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.check();
            throw file.failure(QStringLiteral("the PDF output could not be started"));
        }
        PainterCanvas canvas(painter, writer.resolution() / kMmPerInch,
                             [&writer] { return writer.newPage(); });
        try {
            render(document, canvas, first, last);
        } catch (const FileError&) {
            painter.end();
            // A page the writer could not start: the file's own failure says why.
            file.check();
            throw;
        } catch (...) {
            painter.end();
            throw;
        }
        const bool ended = painter.end();
        file.check();
        if (!ended)
            throw file.failure(QStringLiteral("the PDF output could not be completed"));
    }
    file.commit();
}

QImage pageImage(const ReportDocument& document, int page, double dpi)
{
    const double dotsPerMm = dpi / kMmPerInch;
    QImage image(QSize(qRound(document.pageSize.width() * dotsPerMm),
                       qRound(document.pageSize.height() * dotsPerMm)),
                 QImage::Format_RGB32);
    const int dpm = qRound(dotsPerMm * 1000);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(document, page, painter, dotsPerMm);
    return image;
}

} // namespace ty3::report
