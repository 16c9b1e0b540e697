#pragma once

#include "platform/core/Money.h"

#include <QLineEdit>
#include <QVariant>

namespace ty3 {

/// A box for an amount or a number: shows its value in a display format (",$0.00", ",0.## %")
/// and, unless it formats while editing, the plain number while it has the focus. Empty means
/// Null.
///
/// In money mode the value is a ty3::Money with four exact decimals; otherwise a double.
class NumberBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)

public:
    explicit NumberBox(QWidget* parent = nullptr);
    ~NumberBox() override;

    void setMoney(bool money);
    bool isMoney() const { return m_money; }
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return m_format; }
    /// Keeps the display format while the box has the focus: the text is read with the format's
    /// symbols and separators and shown formatted again when the user presses Enter.
    void setFormatWhileEditing(bool on);
    bool formatWhileEditing() const { return m_formatWhileEditing; }

    /// Money, double or a Null QVariant.
    QVariant value() const { return m_value; }
    void setValue(const QVariant& value);
    /// Whether the text as it stands reads as a number (or is empty).
    bool isAcceptable() const;

signals:
    /// The user changed the value (typed text that reads as a number, or cleared the box).
    void valueEdited(const QVariant& value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QVariant parse(const QString& text, bool* ok) const;
    void showValue();

    QVariant m_value;
    QString m_format;
    bool m_money = false;
    bool m_formatWhileEditing = false;
};

} // namespace ty3
