#pragma once

#include "platform/core/Money.h"

#include <QLineEdit>
#include <QVariant>

namespace ty3 {

/// A box for an amount or a number: shows its value in a display format (",$0.00", ",0.## %")
/// and, unless it formats while editing, the plain number while it has the focus. Empty means
/// Null.
///
/// Its kind says what it holds: an amount of money (a ty3::Money with four exact decimals), a
/// number (a double) or a whole number (an int, as an integer column holds it). Text that is not
/// such a value (a letter, "2.5" for a whole number, more than its column holds, a number outside
/// the box's range) is never read as another: when the focus leaves, it stays as typed and the box
/// is marked; value() keeps the last value the box held, and problem() says what is wrong, for the
/// save that must refuse it.
class NumberBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)

public:
    enum class Kind { Number, Money, WholeNumber };

    explicit NumberBox(QWidget* parent = nullptr);
    ~NumberBox() override;

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    /// Money, or a number.
    void setMoney(bool money);
    bool isMoney() const { return m_kind == Kind::Money; }
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return m_format; }
    /// Keeps the display format while the box has the focus: the text is read with the format's
    /// symbols and separators and shown formatted again when the user presses Enter.
    void setFormatWhileEditing(bool on);
    bool formatWhileEditing() const { return m_formatWhileEditing; }

    /// The values the box takes, where its column holds fewer than its kind does (a rate from 0
    /// to 100 per cent): a number outside them is refused as one too large or too small. Without
    /// a range a number is held as its column holds it: money to the largest amount, a whole
    /// number as an integer column, a number as long as its whole part is kept exactly (to
    /// 9,007,199,254,740,992).
    void setRange(double least, double most);
    void clearRange();
    bool hasRange() const { return m_ranged; }
    double least() const { return m_least; }
    double most() const { return m_most; }

    /// Money, double, int or a Null QVariant: the last value typed or set.
    QVariant value() const { return m_value; }
    /// Shows the value; text being typed gives way.
    void setValue(const QVariant& value);
    /// Whether the text as it stands reads as a value of the box's kind (or is empty).
    bool isAcceptable() const;
    /// What is wrong with the text ("'12x' is not a number"); empty while it is a value.
    QString problem() const;
    /// value() while the text is a value, Null while it is empty, or, after marking the box,
    /// ty3::InputError "<caption>: '<text>' is not a number".
    QVariant checkedValue(const QString& caption) const;
    /// Whether the box is marked as holding no value.
    bool isMarked() const;
    /// Replaces the text as the user typing it would (the calculator's result).
    void enterText(const QString& text);

signals:
    /// The user changed the value (typed text that reads as a value, or cleared the box).
    void valueEdited(const QVariant& value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    /// The value of the text; `problem` says why there is none (empty text: Null, no problem).
    QVariant parse(const QString& text, QString* problem) const;
    void textTyped(const QString& text);
    void showValue();

    QVariant m_value;
    QString m_format;
    Kind m_kind = Kind::Number;
    bool m_formatWhileEditing = false;
    bool m_ranged = false;
    double m_least = 0;
    double m_most = 0;
};

} // namespace ty3
