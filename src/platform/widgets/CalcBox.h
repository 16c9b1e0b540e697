#pragma once

#include "platform/widgets/NumberBox.h"

#include <QFrame>
#include <QPointer>

#include <optional>

class QLineEdit;
class QPushButton;

namespace ty3 {

/// The small calculator that drops down from a calculator box: digits, + - * /, =, C and OK /
/// Cancel, each also a key ('0'-'9', the decimal point, '+', '-', '*', '/', '=', Backspace,
/// Delete or 'C' to clear, Enter for OK, Escape for Cancel). It works left to right, as a pocket
/// calculator does ("2 + 3 * 4 =" gives 20), and shows fifteen significant digits.
class Calculator : public QFrame {
    Q_OBJECT

public:
    explicit Calculator(QWidget* parent = nullptr);
    ~Calculator() override;

    /// Starts over with the number shown.
    void setValue(double value);
    /// What the display shows: the number being typed or the last result, in the locale's
    /// digits; "Error" after a division by zero.
    QString displayText() const;
    /// Does what the key or button of that character does: '0'-'9', '.', '+', '-', '*', '/', '=',
    /// 'C' (clear), '<' (Backspace).
    void press(QChar key);
    /// The number the display would show after '='; nullopt after an error.
    std::optional<double> result() const;

    QLineEdit* edtDisplay;
    QPushButton* btnOK;
    QPushButton* btnCancel;

signals:
    /// OK: the result as the box reads it (plain, in the locale's digits).
    void accepted(const QString& result);
    void rejected();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    static std::optional<double> apply(double a, QChar op, double b);
    void digit(QChar c);
    void operation(QChar op);
    void equals();
    void clear();
    void accept();
    void showEntry();
    /// The entry as a number ('.' as decimal point).
    double entryValue() const;

    QString m_entry = QStringLiteral("0"); // plain, '.' as decimal point
    double m_accumulator = 0;
    QChar m_pending;        // the operation waiting for its second number
    bool m_startNew = true; // the next digit starts a new number
    bool m_error = false;
};

/// A number box with a calculator: a drop-down button beside the number (or Alt+Down / F4)
/// opens a Calculator that starts from the box's value; OK puts the result into the box as if it
/// had been typed, Cancel (or a click elsewhere) leaves the box as it was.
class CalcBox : public NumberBox {
    Q_OBJECT

public:
    explicit CalcBox(QWidget* parent = nullptr);
    ~CalcBox() override;

    void showCalculator();
    void hideCalculator();
    bool isCalculatorVisible() const;
    /// The drop-down calculator, made on first use.
    Calculator* calculator();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> m_popup;
    Calculator* m_calculator = nullptr;
};

} // namespace ty3
