#pragma once

#include "platform/report/ReportDocument.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace ty3::report {

/// The designer's view of one laid-out page. A click selects the element drawn at that point;
/// the selected element is framed, and dragging it or pressing the arrow keys (1 mm, with Ctrl
/// 0.1 mm) moves it. Shows a message instead of the page when the layout could not be laid out.
class DesignerPageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString message READ message)

public:
    explicit DesignerPageView(QWidget* parent = nullptr);

    void setDocument(ReportDocument document);
    const ReportDocument& document() const { return m_document; }
    /// Shows the text instead of a page (the layout failed to lay out).
    void setMessage(const QString& text);
    QString message() const { return m_message; }

    /// 0-based; clamped to the pages there are.
    void setPage(int page);
    int page() const { return m_page; }
    int pageCount() const { return int(m_document.pages.size()); }
    /// Screen pixels per millimetre of paper.
    void setScale(double pixelsPerMm);
    double scale() const { return m_scale; }
    void setSelectedId(const QString& id);
    QString selectedId() const { return m_selected; }

    /// Millimetres on the paper at a point of the widget, and back.
    QPointF toPaper(const QPointF& widgetPos) const;
    QPointF toWidget(const QPointF& paperMm) const;
    /// The element drawn topmost at a point of the widget; empty when none.
    QString elementAt(const QPointF& widgetPos) const;
    /// Where an element is first drawn on the page shown (a detail band's element is drawn
    /// once per row); empty when it is not on that page.
    QRectF elementRect(const QString& id) const;

    QSize sizeHint() const override;

signals:
    /// The user clicked an element (empty: the paper or nothing).
    void elementClicked(const QString& id);
    /// The user dragged the selected element, or moved it with the keys, by this much.
    void moveRequested(const QPointF& deltaMm);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSizeF pageSizeMm() const;
    void updateSize();

    ReportDocument m_document;
    QString m_message;
    int m_page = 0;
    double m_scale = 96 / 25.4;
    QString m_selected;
    QImage m_image; // the page as last rendered
    int m_imagePage = -1;
    double m_imageScale = 0;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_dragDelta; // millimetres
};

} // namespace ty3::report
