/*
 * Looks up the catalogue's sample classes by report name, loads each one's page picture from the
 * resources, and shows it in a borderless window with a painted "Sample Only" mark over it. The
 * window puts the picture label and the mark on one plain canvas inside a scroll area that does
 * not resize its widget, so scrSampleResize places both and sizes the canvas by hand. The window
 * filters its scroll area's viewport so that each viewport resize runs scrSampleResize again. The
 * constructor also runs it once, so the first layout is in place before any resize arrives.
 */
#include "vellumar/SampleTemplate.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The mark's offset from the picture's top-left corner, in pixels. scrSampleResize adds it to the
// picture's origin, so the mark moves with the page.
constexpr QPoint kMarkAt{100, 100};
// The mark widget's fixed size. paintEvent turns the text about the centre of this box.
constexpr QSize kMarkSize{265, 105};

} // namespace

std::span<const TSampleClass> TY3_SampleClasses()
{
    return kSampleClasses;
}

const TSampleClass* TY3_FindSampleClass(const QString& report)
{
    // A linear search in which the first class whose report name matches exactly, case included,
    // wins.
    for (const TSampleClass& s : kSampleClasses) {
        if (report == QLatin1String(s.report))
            return &s;
    }
    // No class has that report name, so callers must handle the null.
    return nullptr;
}

// The resource path is built from the report name. A name with no matching image gives a null
// pixmap.
QPixmap TY3_SamplePicture(const TSampleClass& sample)
{
    // Made when the program is built, by printing the first page of each report.
    return QPixmap(QStringLiteral(":/samples/%1.png").arg(QLatin1String(sample.report)));
}

// --- The mark ----------------------------------------------------------------------------------

TSampleMark::TSampleMark(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("labSampleOnly"));
    // Clicks pass through the mark to the picture and the scroll area beneath it. With no system
    // background, only the painted text covers the picture.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(kMarkSize);
}

void TSampleMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(35);
    font.setBold(true);
    p.setFont(font);
    const QString text = this->text();
    // The text is measured before the painter is turned, so the box is in unturned coordinates.
    // Its width centres the text about the origin.
    const QRectF box = QFontMetricsF(font).boundingRect(text);
    // Turned about the middle of the label, rising to the right.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(-20);
    // drawText takes the left end of the baseline, so putting the baseline a quarter of the box
    // height below the centre lowers the glyphs into the middle. For example, a box 40 high puts
    // the baseline 10 below the centre.
    const QPointF origin(-box.width() / 2, box.height() / 4);
    // Raised: a grey shadow towards the lower right, a light edge towards the upper left.
    p.setPen(QColor(128, 128, 128));
    p.drawText(origin + QPointF(2, 2), text);
    p.setPen(QColor(255, 160, 160));
    p.drawText(origin + QPointF(-1, -1), text);
    p.setPen(Qt::red);
    p.drawText(origin, text);
}

// --- The sample window -------------------------------------------------------------------------

TfrmSample::TfrmSample(const TSampleClass& sampleClass, QWidget* owner)
    : QWidget(owner), scrSample(new QScrollArea(this)), imgSample(new QLabel),
      labSampleOnly(new TSampleMark), m_class(sampleClass), m_canvas(new QWidget)
{
    setObjectName(QStringLiteral("frmSample"));
    setProperty("sampleClass", ClassName());
    setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(scrSample);

    scrSample->setObjectName(QStringLiteral("scrSample"));
    // With this off, the scroll area keeps the canvas at the size scrSampleResize gives it. That
    // is what lets the canvas be larger than the viewport and scroll.
    scrSample->setWidgetResizable(false);
    scrSample->setWidget(m_canvas);
    imgSample->setObjectName(QStringLiteral("imgSample"));
    // The label and the mark are children of the canvas at absolute positions, not in a layout,
    // and only scrSampleResize moves them.
    imgSample->setParent(m_canvas);
    imgSample->setPixmap(TY3_SamplePicture(m_class));
    imgSample->resize(imgSample->pixmap().size());
    labSampleOnly->setParent(m_canvas);
    // Raising the mark keeps it painted above the picture label.
    labSampleOnly->raise();
    // The viewport's resizes drive the layout, not this window's, because the viewport is the area
    // the picture is centred in.
    scrSample->viewport()->installEventFilter(this);
    scrSampleResize();
}

QPoint TfrmSample::PictureOrigin(const QSize& picture, const QSize& visible)
{
    // Integer division rounds toward zero, as the window's arithmetic does.
    const int left =
        picture.width() < visible.width() ? (visible.width() - picture.width()) / 2 : 0;
    // For example, a 699 × 904 picture in an 800 × 600 viewport gets left (800 - 699) / 2 = 50 and
    // top 0, because 904 is not less than 600.
    const int top =
        picture.height() < visible.height() ? (visible.height() - picture.height()) / 2 : 0;
    return {left, top};
}

void TfrmSample::scrSampleResize()
{
    const QSize visible = scrSample->viewport()->size();
    const QSize picture = imgSample->size();
    const QPoint origin = PictureOrigin(picture, visible);
    imgSample->move(origin);
    // The mark stays on the page wherever the page sits.
    labSampleOnly->move(origin + kMarkAt);
    // The canvas covers at least the viewport, which gives the centred picture room. On an axis
    // where the picture is larger, the canvas grows to the picture's size, and that sets the
    // scroll bars' range.
    m_canvas->resize(std::max(visible.width(), picture.width()),
                     std::max(visible.height(), picture.height()));
}

bool TfrmSample::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the viewport matter here. Other events, and events of other objects, pass on
    // untouched.
    if (watched == scrSample->viewport() && event->type() == QEvent::Resize)
        scrSampleResize();
    // The base filter still decides, so this filter never consumes the event itself.
    return QWidget::eventFilter(watched, event);
}
