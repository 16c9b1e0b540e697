#pragma once

#include "platform/widgets/NumberBox.h"

class QToolButton;

namespace ty3 {

/// A box for a whole number with spin arrows: the up and down buttons beside the number (held
/// down, they repeat), the Up and Down keys and the mouse wheel step the value by one, Page Up and
/// Page Down by ten. Typed text is read as any number box reads it; a step starts from the number
/// the text holds (0 when it is empty) and leaves text that is no number as it is. Without bounds
/// (minimum and maximum both 0, as at first) a step stops only at the ends of an int.
class SpinNumberBox : public NumberBox {
    Q_OBJECT

public:
    explicit SpinNumberBox(QWidget* parent = nullptr);
    ~SpinNumberBox() override;

    /// The bounds a step keeps to; both 0 means none.
    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    /// Steps the value as `steps` presses of the up arrow (down for a negative count) would, and
    /// tells it as typing would. False when the text is no number to step from, or a bound is
    /// reached already.
    bool stepBy(int steps);

    QToolButton* btnUp;
    QToolButton* btnDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeButtons();
    void updateButtons();

    int m_minimum = 0;
    int m_maximum = 0;
};

} // namespace ty3
