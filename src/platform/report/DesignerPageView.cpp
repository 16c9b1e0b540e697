/*
 * Shows one laid-out page of a ReportDocument in a widget sized to the paper plus a grey border,
 * and turns clicks, drags and arrow keys into selection and move signals. Widget pixels and paper
 * millimetres are related by m_scale and the kGap offset, through toPaper and toWidget. Hit tests
 * run over the page's draw ops in millimetres. The rendered page is cached and rebuilt only when
 * the page or the scale changes. A drag is armed only by a press on the element already selected;
 * it grows m_dragDelta while the frame follows the mouse, and it is sent as moveRequested on
 * release.
 */
#include "platform/report/DesignerPageView.h"

#include "platform/report/ReportRender.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace ty3::report {

namespace {

// Used both for the widget size and for the pixel/millimetre mapping, so the paper drawn and the
// hit tests stay aligned.
constexpr int kGap = 12; // pixels of grey around the paper
constexpr double kMmPerInch = 25.4;
constexpr double kLineGrip = 1.0; // millimetres around a line that still hit it

// Lines, and ops thinner than kLineGrip in either direction, grow by kLineGrip on every side so a
// zero-height rule can still be hit. For example, a line from (10,50) to (60,50) answers anywhere
// in x 9..61, y 49..51.
QRectF hitRect(const DrawOp& op)
{
    // normalized() first, so a line drawn right-to-left or bottom-up still has a positive size.
    QRectF r = op.rect.normalized();
    if (op.kind == DrawOp::Kind::Line || r.width() < kLineGrip || r.height() < kLineGrip)
        r.adjust(-kLineGrip, -kLineGrip, kLineGrip, kLineGrip);
    return r;
}

} // namespace

DesignerPageView::DesignerPageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pagView"));
    setFocusPolicy(Qt::StrongFocus);
    // The Dark role fills the area outside the white paper, giving the grey border.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
    // Sizes the widget from the fallback paper and the default scale before any document arrives.
    updateSize();
}

void DesignerPageView::setDocument(ReportDocument document)
{
    m_document = std::move(document);
    // A new document replaces any failure text.
    m_message.clear();
    // Forces a fresh render, because the new document may share the old page index and scale.
    m_imagePage = -1;
    // With no pages the range is 0..0, so m_page becomes 0 and paintEvent shows the no-pages text.
    m_page = std::clamp(m_page, 0, std::max(0, pageCount() - 1));
    updateSize();
    update();
}

void DesignerPageView::setMessage(const QString& text)
{
    m_message = text;
    update();
}

void DesignerPageView::setPage(int page)
{
    const int clamped = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (clamped == m_page)
        return;
    m_page = clamped;
    update();
}

void DesignerPageView::setScale(double pixelsPerMm)
{
    // Non-positive scales are ignored, and so are changes too small to matter, which also avoids a
    // needless resize and render.
    if (pixelsPerMm <= 0 || std::abs(pixelsPerMm - m_scale) < 1e-9)
        return;
    m_scale = pixelsPerMm;
    updateSize();
    update();
}

void DesignerPageView::setSelectedId(const QString& id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    m_dragging = false;
    m_pressed = false;
    update();
}

QSizeF DesignerPageView::pageSizeMm() const
{
    // This fallback applies whenever the document's page size is invalid or empty.
    return m_document.pageSize.isValid() && !m_document.pageSize.isEmpty() ? m_document.pageSize
                                                                           : QSizeF(215.9, 279.401);
}

void DesignerPageView::updateSize()
{
    const QSizeF mm = pageSizeMm();
    // Rounds up so the fractional edge of the paper fits. For example, 210 mm at 96/25.4 px/mm is
    // 793.7 px, giving 794 + 24 = 818.
    setFixedSize(int(std::ceil(mm.width() * m_scale)) + 2 * kGap,
                 int(std::ceil(mm.height() * m_scale)) + 2 * kGap);
}

QSize DesignerPageView::sizeHint() const
{
    // The size is fixed by updateSize, so the hint is just that size.
    return size();
}

QPointF DesignerPageView::toPaper(const QPointF& widgetPos) const
{
    // The inverse of toWidget. For example, widget (12,12) maps to paper (0,0).
    return (widgetPos - QPointF(kGap, kGap)) / m_scale;
}

QPointF DesignerPageView::toWidget(const QPointF& paperMm) const
{
    return paperMm * m_scale + QPointF(kGap, kGap);
}

QString DesignerPageView::elementAt(const QPointF& widgetPos) const
{
    // This also covers an empty document.
    if (m_page < 0 || m_page >= pageCount())
        return {};
    const QPointF mm = toPaper(widgetPos);
    const QList<DrawOp>& ops = m_document.pages.at(m_page).ops;
    // The last drawn is on top; a small element wins over the region or frame around it.
    QString found;
    double foundArea = 0;
    // The loop runs from the last op, so among equal areas the later-drawn op is kept. For
    // example, a 20×5 label inside a 100×50 region wins whatever the order, because 100 < 5000.
    for (qsizetype i = ops.size() - 1; i >= 0; --i) {
        const DrawOp& op = ops.at(i);
        // Ops without an element id cannot be selected.
        if (op.elementId.isEmpty())
            continue;
        const QRectF r = hitRect(op);
        if (!r.contains(mm))
            continue;
        const double area = r.width() * r.height();
        if (found.isEmpty() || area < foundArea - 1e-6) {
            found = op.elementId;
            foundArea = area;
        }
    }
    return found;
}

QRectF DesignerPageView::elementRect(const QString& id) const
{
    if (id.isEmpty() || m_page < 0 || m_page >= pageCount())
        return {};
    // Returns the first match only, although an element may appear once per detail row.
    for (const DrawOp& op : m_document.pages.at(m_page).ops) {
        if (op.elementId == id)
            return hitRect(op);
    }
    return {};
}

void DesignerPageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QSizeF mm = pageSizeMm();
    const QRectF paper(kGap, kGap, mm.width() * m_scale, mm.height() * m_scale);
    // A translucent copy offset by 3 px serves as the paper's shadow.
    p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 60));
    p.fillRect(paper, Qt::white);
    // Because of the clamps, m_page >= pageCount happens only when there are no pages.
    if (!m_message.isEmpty() || m_page >= pageCount()) {
        p.setPen(Qt::darkRed);
        p.drawText(paper.adjusted(20, 20, -20, -20),
                   Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                   m_message.isEmpty() ? tr("The report has no pages.") : m_message);
        return;
    }
    // pageImage takes dots per inch, hence the factor 25.4. For example, 96/25.4 px/mm gives 96
    // dpi.
    if (m_imagePage != m_page || std::abs(m_imageScale - m_scale) > 1e-9) {
        m_image = pageImage(m_document, m_page, m_scale * kMmPerInch);
        m_imagePage = m_page;
        m_imageScale = m_scale;
    }
    p.drawImage(paper.topLeft(), m_image);

    if (m_selected.isEmpty())
        return;
    // Every piece of the selected element on this page (a detail band's element once per row).
    for (const DrawOp& op : m_document.pages.at(m_page).ops) {
        if (op.elementId != m_selected)
            continue;
        const QRectF r = hitRect(op);
        // The drag offset is added in millimetres before mapping, so every copy of the element
        // moves with the mouse.
        const QRectF shown(toWidget(r.topLeft() + m_dragDelta), r.size() * m_scale);
        p.setBrush(m_dragging ? QBrush(QColor(0, 120, 215, 40)) : QBrush(Qt::NoBrush));
        p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
        // Drawn one pixel outside the element so the dashes do not cover its edge.
        p.drawRect(shown.adjusted(-1, -1, 1, 1));
        p.setBrush(QColor(0, 120, 215));
        p.setPen(Qt::NoPen);
        for (const QPointF& c :
             {shown.topLeft(), shown.topRight(), shown.bottomLeft(), shown.bottomRight()})
            p.drawRect(QRectF(c - QPointF(2, 2), QSizeF(4, 4)));
    }
}

void DesignerPageView::mousePressEvent(QMouseEvent* event)
{
    // Takes focus so that the arrow keys reach keyPressEvent.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QString id = elementAt(event->position());
    // A click on empty paper while something is selected emits an empty id.
    if (id != m_selected)
        emit elementClicked(id);
    // Compares against m_selected as it stands after the signal, so only a press on the selected
    // element arms a drag.
    m_pressed = !id.isEmpty() && id == m_selected;
    m_dragging = false;
    m_pressPos = event->position();
    m_dragDelta = {};
}

void DesignerPageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - m_pressPos;
    // Below the platform's drag distance the press still counts as a click and nothing moves.
    if (!m_dragging && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // Whole tenths of a millimetre, as the property editor shows them.
    const QPointF mm = moved / m_scale;
    // Rounds to 0.1 mm. For example, 37 px at 3.7795 px/mm is 9.79 mm, which becomes 9.8.
    m_dragDelta = QPointF(std::round(mm.x() * 10) / 10, std::round(mm.y() * 10) / 10);
    update();
}

void DesignerPageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release whose delta rounded to zero emits nothing.
    const bool dragged = m_dragging && !m_dragDelta.isNull();
    const QPointF delta = m_dragDelta;
    m_pressed = false;
    m_dragging = false;
    m_dragDelta = {};
    // Clears the drag frame before the receiver acts on the signal.
    update();
    if (dragged)
        emit moveRequested(delta);
}

void DesignerPageView::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected, the keys go to QWidget.
    if (m_selected.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const double step = event->modifiers() & Qt::ControlModifier ? 0.1 : 1.0;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = {-step, 0};
        break;
    case Qt::Key_Right:
        delta = {step, 0};
        break;
    case Qt::Key_Up:
        delta = {0, -step};
        break;
    case Qt::Key_Down:
        delta = {0, step};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    emit moveRequested(delta);
}

} // namespace ty3::report
