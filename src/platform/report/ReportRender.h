#pragma once

#include "platform/report/ReportDocument.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;

namespace ty3::report {

/// Where the pages of a laid-out report go. The renderer calls beginPage(), draw() for every op
/// of the page in order, then endPage().
class ReportCanvas {
public:
    virtual ~ReportCanvas() = default;
    virtual void beginPage(int index, const QSizeF& pageSizeMm) = 0;
    virtual void draw(const DrawOp& op) = 0;
    virtual void endPage() {}
};

/// Draws on a QPainter whose device has `dotsPerMm` device pixels per millimetre with its
/// origin at the paper's corner: a PDF writer, an image, a printer, a preview widget.
/// `newPage` is called before every page but the first (QPdfWriter::newPage, QPrinter::newPage);
/// returning false stops the output with a FileError.
class PainterCanvas : public ReportCanvas {
public:
    PainterCanvas(QPainter& painter, double dotsPerMm, std::function<bool()> newPage = {});
    void beginPage(int index, const QSizeF& pageSizeMm) override;
    void draw(const DrawOp& op) override;

private:
    QPainter& m_painter;
    double m_scale;
    std::function<bool()> m_newPage;
    bool m_first = true;
    // The painter's font and pen as last set for a text; other ops change the pen.
    std::optional<ReportFont> m_textFont;
    std::optional<QColor> m_textColor;
};

/// Keeps what would be drawn, for tests of layout and pagination without any output device.
class RecordingCanvas : public ReportCanvas {
public:
    struct Item {
        int page;
        DrawOp op;
    };
    void beginPage(int index, const QSizeF& pageSizeMm) override;
    void draw(const DrawOp& op) override;

    int pageCount() const { return m_pages; }
    const QList<Item>& items() const { return m_items; }
    /// The texts drawn, in drawing order; on one page when `page` is not -1.
    QStringList texts(int page = -1) const;
    /// The items of one layout element, in drawing order.
    QList<Item> itemsOf(const QString& elementId) const;

private:
    int m_pages = 0;
    int m_page = -1;
    QList<Item> m_items;
};

/// Sends the pages first..last (last -1: to the end) to the canvas.
void render(const ReportDocument& document, ReportCanvas& canvas, int first = 0, int last = -1);
/// Paints one page (the preview and the printer draw page by page).
void paintPage(const ReportDocument& document, int page, QPainter& painter, double dotsPerMm);
/// Writes the report as a PDF file on the report's paper, the pages first..last (last -1: to the
/// end). The file at `path` is replaced only by a complete PDF; throws FileError naming the
/// cause when it cannot be written, and the file there before is then left as it was.
void writePdf(const ReportDocument& document, const QString& path, int first = 0, int last = -1);
/// One page as a white image at `dpi`.
QImage pageImage(const ReportDocument& document, int page, double dpi);

} // namespace ty3::report
