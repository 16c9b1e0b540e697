/*
 * Adds spin arrows to a whole-number box. The two auto-repeating buttons sit inside its right
 * edge, and they, the arrow and page keys and the mouse wheel all go through stepBy(). stepBy()
 * works out a clamped target and enters it as typed text, so the box reads and reports it as it
 * would typing. placeButtons() lays the buttons out again on every resize and keeps a right text
 * margin free for them. updateButtons() ties the buttons' enabled state to the box being enabled
 * and editable.
 */
#include "platform/widgets/SpinNumberBox.h"

#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace ty3 {

namespace {

constexpr int kPageStep = 10;

// Each button is a child of the box, so it moves and dies with it; auto-repeat turns a held button
// into a stream of clicks, one step each.
QToolButton* arrowButton(QWidget* box, const char* name, Qt::ArrowType arrow, const QString& tip)
{
    auto* b = new QToolButton(box);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(arrow);
    b->setToolTip(tip);
    b->setAutoRepeat(true);
    b->setAutoRaise(true);
    // The box keeps the focus: the arrows only step what it shows.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::ArrowCursor);
    return b;
}

} // namespace

SpinNumberBox::SpinNumberBox(QWidget* parent)
    : NumberBox(parent), btnUp(arrowButton(this, "btnUp", Qt::UpArrow, tr("Up"))),
      btnDown(arrowButton(this, "btnDown", Qt::DownArrow, tr("Down")))
{
    setKind(Kind::WholeNumber);
    connect(btnUp, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { stepBy(-1); });
    placeButtons();
}

SpinNumberBox::~SpinNumberBox() = default;

void SpinNumberBox::setRange(int minimum, int maximum)
{
    // Bounds given the wrong way round are reordered: setRange(10, 1) keeps 1 to 10.
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
}

bool SpinNumberBox::stepBy(int steps)
{
    // Text that is no number is left as typed rather than overwritten by a stepped value.
    if (steps == 0 || isReadOnly() || !isEnabled() || !isAcceptable())
        return false;
    // Since both 0 means unbounded, a range of exactly 0 to 0 cannot be kept.
    const bool unbounded = m_minimum == 0 && m_maximum == 0;
    const qint64 least = unbounded ? std::numeric_limits<int>::min() : m_minimum;
    const qint64 most = unbounded ? std::numeric_limits<int>::max() : m_maximum;
    const QVariant held = value();
    // Working in 64 bits lets the sum pass an int's end before the clamp: from INT_MAX, one step
    // up gives 2147483648, clamped back to INT_MAX and then refused as no change.
    const qint64 from = text().trimmed().isEmpty() || held.isNull() ? 0 : held.toLongLong();
    const qint64 to = std::clamp(from + steps, least, most);
    // Empty text still takes the clamped number: with bounds 0 to 10, a step down from an empty
    // box gives clamp(-1) = 0, equal to `from` but entered as "0".
    if (to == from && !text().trimmed().isEmpty())
        return false;
    enterText(QString::number(to));
    return true;
}

void SpinNumberBox::keyPressEvent(QKeyEvent* event)
{
    int steps = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        steps = 1;
        break;
    case Qt::Key_Down:
        steps = -1;
        break;
    case Qt::Key_PageUp:
        steps = kPageStep;
        break;
    case Qt::Key_PageDown:
        steps = -kPageStep;
        break;
    default:
        // Any other key keeps the box's ordinary editing.
        NumberBox::keyPressEvent(event);
        return;
    }
    stepBy(steps);
    event->accept();
}

void SpinNumberBox::wheelEvent(QWheelEvent* event)
{
    // Only the box being edited: a list scrolled past it keeps its values.
    const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    // One notch gives 120 units, one step; a smaller high-resolution delta divides to 0 and goes
    // on to the base class.
    if (!hasFocus() || steps == 0) {
        NumberBox::wheelEvent(event);
        return;
    }
    stepBy(steps);
    event->accept();
}

void SpinNumberBox::resizeEvent(QResizeEvent* event)
{
    NumberBox::resizeEvent(event);
    // The buttons are placed by absolute geometry, not by a layout, so every resize must place
    // them again.
    placeButtons();
}

void SpinNumberBox::changeEvent(QEvent* event)
{
    NumberBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange ||
        event->type() == QEvent::StyleChange)
        updateButtons();
}

void SpinNumberBox::placeButtons()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // With a frame of 1 and a height of 24: inner 22, up button 11 high at y 1, down button 11
    // high at y 12; the floor of 2 keeps both at least one pixel high.
    const int inner = std::max(2, height() - 2 * frame);
    const int upper = inner / 2;
    const int left = this->width() - frame - width;
    btnUp->setGeometry(left, frame, width, upper);
    btnDown->setGeometry(left, frame + upper, width, inner - upper);
    // Keeps typed text from running under the buttons.
    setTextMargins(0, 0, width, 0);
    updateButtons();
}

void SpinNumberBox::updateButtons()
{
    const bool on = isEnabled() && !isReadOnly();
    btnUp->setEnabled(on);
    btnDown->setEnabled(on);
}

} // namespace ty3
