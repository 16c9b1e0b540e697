#include "platform/widgets/NumberBox.h"

#include "platform/widgets/DisplayFormat.h"

#include <QFocusEvent>

namespace ty3 {

NumberBox::NumberBox(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const QVariant v = parse(text, &ok);
        if (!ok)
            return;
        m_value = v;
        emit valueEdited(v);
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // What does not read as a number is dropped for the value held.
        if (!hasFocus() || m_formatWhileEditing)
            showValue();
    });
}

NumberBox::~NumberBox() = default;

void NumberBox::setMoney(bool money)
{
    m_money = money;
    setValue(m_value);
}

void NumberBox::setDisplayFormat(const QString& format)
{
    m_format = format;
    showValue();
}

void NumberBox::setFormatWhileEditing(bool on)
{
    m_formatWhileEditing = on;
    showValue();
}

void NumberBox::setValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        m_value = QVariant();
    } else if (m_money) {
        const auto m = Money::fromVariant(value);
        m_value = m ? QVariant::fromValue(*m) : QVariant();
    } else {
        m_value = value.metaType() == QMetaType::fromType<Money>()
                      ? QVariant(value.value<Money>().toDouble())
                      : QVariant(value.toDouble());
    }
    showValue();
}

bool NumberBox::isAcceptable() const
{
    bool ok = false;
    parse(text(), &ok);
    return ok;
}

QVariant NumberBox::parse(const QString& text, bool* ok) const
{
    *ok = true;
    if (text.trimmed().isEmpty())
        return {};
    if (m_money) {
        const auto m = display::parseMoney(text);
        *ok = m.has_value();
        return m ? QVariant::fromValue(*m) : QVariant();
    }
    const auto d = display::parseNumber(text);
    *ok = d.has_value();
    return d ? QVariant(*d) : QVariant();
}

void NumberBox::showValue()
{
    QString text;
    if (m_value.isValid() && !m_value.isNull()) {
        if (hasFocus() && !m_formatWhileEditing) {
            // Plain while typing: the grouping and symbols of the format only get in the way.
            text = m_money ? display::formatMoney(QStringLiteral("0.####"), m_value.value<Money>())
                           : display::formatNumber(QStringLiteral("0.###############"),
                                                   m_value.toDouble());
        } else {
            text = display::formatValue(m_format, m_value);
        }
    }
    if (text != this->text())
        setText(text);
}

void NumberBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    showValue();
    selectAll();
}

void NumberBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    showValue();
}

} // namespace ty3
