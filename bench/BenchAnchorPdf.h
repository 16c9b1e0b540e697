/*
 * Draws a laid-out report's pages straight onto a PDF with QPainter, as a baseline to time
 * against. anchorOnce walks each page's draw operations in order, skips those shows() finds
 * invisible, scales each rectangle from millimetres to device dots and paints it by kind.
 * alignmentOf maps the report's horizontal alignment to Qt flags. The painter's font carries over
 * between operations and is replaced only when an operation's font differs.
 */
#pragma once

// What the report benchmarks time their layouts against.

#include "platform/report/ReportRender.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace bench {

// The anchor: the same elements (texts in their fonts, colours and alignment, lines, boxes, check
// boxes with their pens) at the same places, straight onto a QPdfWriter. Only what shows is drawn:
// the invisible boxes that keep a heading with its first row draw nothing in the report either.
inline Qt::Alignment alignmentOf(ty3::report::HAlign a)
{
    // Center and Right map to their Qt flags; any other value falls to AlignLeft.
    return a == ty3::report::HAlign::Center
               ? Qt::AlignHCenter
               : (a == ty3::report::HAlign::Right ? Qt::AlignRight : Qt::AlignLeft);
}

inline bool shows(const ty3::report::DrawOp& op)
{
    // A text op shows only with text, a rect only with a pen or a valid fill; lines, check boxes
    // and images always draw.
    switch (op.kind) {
    case ty3::report::DrawOp::Kind::Text:
        return !op.text.isEmpty();
    case ty3::report::DrawOp::Kind::Rect:
        return op.penWidth > 0 || op.fill.isValid();
    default:
        return true;
    }
}

inline void anchorOnce(const ty3::report::ReportDocument& doc, const QString& pdf)
{
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // Dots per millimetre: at 1200 dpi a 10 mm edge becomes about 472 dots.
    const double s = writer.resolution() / 25.4;
    ty3::report::ReportFont current;
    // A size of 0 keeps current unequal to any op font with a real size, so the first such text op
    // sets the painter's font.
    current.pointSize = 0;
    const auto scaled = [s](const QRectF& r) {
        return QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s);
    };
    const auto pen = [s](const ty3::report::DrawOp& op) {
        // Pens scale like rects but never drop below one dot; flat caps end lines exactly at their
        // coordinates.
        QPen p(op.color, std::max(op.penWidth * s, 1.0));
        p.setCapStyle(Qt::FlatCap);
        return p;
    };
    for (qsizetype p = 0; p < doc.pages.size(); ++p) {
        // Page 0 is the writer's first page already; each later page needs newPage first.
        if (p > 0)
            writer.newPage();
        for (const ty3::report::DrawOp& op : doc.pages.at(p).ops) {
            if (!shows(op))
                continue;
            const QRectF r = scaled(op.rect);
            switch (op.kind) {
            case ty3::report::DrawOp::Kind::Text:
                if (!(op.font == current)) {
                    painter.setFont(ty3::report::toQFont(op.font));
                    current = op.font;
                }
                painter.setPen(op.color);
                // Text hangs from the rect's top, and TextDontClip lets it run past the rect
                // instead of being cut.
                painter.drawText(r, int(alignmentOf(op.align) | Qt::AlignTop | Qt::TextDontClip),
                                 op.text);
                break;
            case ty3::report::DrawOp::Kind::Line:
                painter.setPen(pen(op));
                // A line op keeps its two ends as the rect's top-left and bottom-right corners.
                painter.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ty3::report::DrawOp::Kind::Rect:
                painter.setPen(op.penWidth > 0 ? pen(op) : QPen(Qt::NoPen));
                painter.setBrush(op.fill.isValid() ? QBrush(op.fill) : QBrush(Qt::NoBrush));
                painter.drawRect(r);
                // Resetting the brush keeps this fill out of the check boxes, which draw with
                // whatever brush is set.
                painter.setBrush(Qt::NoBrush);
                break;
            case ty3::report::DrawOp::Kind::CheckBox: {
                painter.setPen(pen(op));
                painter.drawRect(r);
                if (op.checked) {
                    // The cross is inset by a fifth of each side: a 5 mm box gets a 3 mm cross.
                    const QRectF in = r.adjusted(r.width() * 0.2, r.height() * 0.2,
                                                 -r.width() * 0.2, -r.height() * 0.2);
                    painter.drawLine(in.topLeft(), in.bottomRight());
                    painter.drawLine(in.bottomLeft(), in.topRight());
                }
                break;
            }
            case ty3::report::DrawOp::Kind::Image:
                painter.drawImage(r, op.image);
                break;
            }
        }
    }
    painter.end();
}

} // namespace bench
