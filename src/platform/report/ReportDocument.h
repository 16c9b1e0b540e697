#pragma once

#include "platform/report/ReportLayout.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace ty3::report {

/// The resolution at which the layout measures text and breaks its lines. Every device draws
/// the text with this resolution's glyph advances, scaled to its own, so that a line ends at the
/// same place on the preview, on paper and in a PDF file.
inline constexpr double kLayoutDpi = 1200;

/// One thing to draw on a page, in millimetres from the paper's top left corner.
struct DrawOp {
    enum class Kind {
        Text,     // one line of text, top-aligned in `rect` by `align`
        Line,     // from rect.topLeft() to rect.bottomRight() (one side is 0 long)
        Rect,     // a box filled with `fill` and/or framed with `penWidth`
        Image,    // `image` scaled into `rect`
        CheckBox, // a square box, crossed when `checked`
    };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    ReportFont font;
    HAlign align = HAlign::Left;
    QColor color = Qt::black;
    QColor fill;
    double penWidth = 0;
    QImage image;
    bool checked = false;
    QString elementId; // the layout element it came from

    // While the report is laid out: a page number or count still to be filled in, and whether
    // a page break may cut the op in two (frames and vertical lines).
    std::optional<SystemVar> pageVariable;
    QString format;
    bool splittable = false;
    // An invisible op that keeps what it covers on one page while that fits on a page.
    bool keepTogether = false;
};

struct ReportPage {
    QList<DrawOp> ops;
};

/// A laid-out report: every page with what to draw on it. Painted by the renderer onto a PDF
/// file, page images, a printer or a preview.
struct ReportDocument {
    QString name;
    QString paperName;
    QSizeF pageSize; // millimetres
    QList<ReportPage> pages;
};

/// The Qt font for a layout font (family names such as "Arial" resolve through fontconfig).
QFont toQFont(const ReportFont& font);

} // namespace ty3::report
