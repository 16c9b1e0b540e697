/*
 * Reads, checks and shows the value of a number entry of one of three kinds: money, whole number
 * or plain number. parse() is the single reader of text, returning either a value or a problem
 * message; isAcceptable(), problem(), checkedValue() and textTyped() all go through it. Typing
 * updates m_value only when the text parses, so a bad text leaves the last good value in place.
 * Focus changes and editingFinished re-show m_value, plain while focused unless formatWhileEditing
 * is on and in the display format otherwise. They then mark the entry with the problem or clear
 * its mark.
 */
#include "platform/widgets/NumberBox.h"

#include "platform/core/Errors.h"
#include "platform/widgets/DisplayFormat.h"
#include "platform/widgets/EntryMark.h"

#include <QFocusEvent>
#include <QLocale>

#include <cmath>
#include <limits>

namespace ty3 {

namespace {

bool isNullValue(const QVariant& v)
{
    // Both an invalid and a null variant count as no value.
    return !v.isValid() || v.isNull();
}

// The largest whole amount ty3::Money holds.
constexpr qint64 kMoneyWholeMax = std::numeric_limits<qint64>::max() / Money::Scale;
// The largest whole number a double keeps exactly (2^53): past it the digits typed are lost.
constexpr double kNumberWholeMax = 9007199254740992.0;

// A bound as messages give it: grouped digits for a whole number.
QString boundText(double bound)
{
    const QLocale locale;
    // A whole bound prints as an integer so the locale groups it: 2147483647 gives "2,147,483,647"
    // in an English locale; the 1e18 cap keeps the cast inside qint64.
    if (std::isfinite(bound) && bound == std::trunc(bound) && std::abs(bound) < 1e18)
        return locale.toString(qint64(bound));
    return locale.toString(bound, 'g', QLocale::FloatingPointShortest);
}

} // namespace

NumberBox::NumberBox(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, &NumberBox::textTyped);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // While the box keeps the focus, only a box that formats while editing reformats; others
        // keep the plain text.
        if (isAcceptable() && (!hasFocus() || m_formatWhileEditing))
            showValue();
    });
}

NumberBox::~NumberBox() = default;

void NumberBox::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // Re-setting the held value converts it to the new kind, e.g. a number 3.0 becomes int 3 when
    // switched to whole number.
    setValue(m_value);
}

void NumberBox::setMoney(bool money)
{
    setKind(money ? Kind::Money : Kind::Number);
}

void NumberBox::setDisplayFormat(const QString& format)
{
    m_format = format;
    if (isAcceptable())
        showValue();
}

void NumberBox::setFormatWhileEditing(bool on)
{
    m_formatWhileEditing = on;
    if (isAcceptable())
        showValue();
}

void NumberBox::setRange(double least, double most)
{
    m_ranged = true;
    // The bounds are ordered, so setRange(10, 1) means 1..10; the text shown is not rechecked
    // until the next parse.
    m_least = std::min(least, most);
    m_most = std::max(least, most);
}

void NumberBox::clearRange()
{
    m_ranged = false;
    m_least = m_most = 0;
}

void NumberBox::setValue(const QVariant& value)
{
    const bool isMoneyValue = value.metaType() == QMetaType::fromType<Money>();
    if (isNullValue(value)) {
        m_value = QVariant();
    } else if (m_kind == Kind::Money) {
        const auto m = Money::fromVariant(value);
        // A value Money cannot take becomes Null.
        m_value = m ? QVariant::fromValue(*m) : QVariant();
    } else {
        const double d = isMoneyValue ? value.value<Money>().toDouble() : value.toDouble();
        // Kept as int only when integral and within int: 3.0 gives int 3, but 3.5 or 1e12 stay
        // double.
        const bool whole = m_kind == Kind::WholeNumber && std::isfinite(d) && d == std::trunc(d) &&
                           d >= std::numeric_limits<int>::min() &&
                           d <= std::numeric_limits<int>::max();
        m_value = whole ? QVariant(int(d)) : QVariant(d);
    }
    // A value set by code clears any mark left by bad typing.
    unmarkEntry(this);
    showValue();
}

bool NumberBox::isAcceptable() const
{
    // Empty text parses to Null with no problem, so it is acceptable.
    QString why;
    parse(text(), &why);
    return why.isEmpty();
}

QString NumberBox::problem() const
{
    QString why;
    parse(text(), &why);
    return why;
}

QVariant NumberBox::checkedValue(const QString& caption) const
{
    QString why;
    const QVariant v = parse(text(), &why);
    if (!why.isEmpty()) {
        markEntry(const_cast<NumberBox*>(this), why);
        // The entry is marked before throwing, so the box shows the problem once the error is
        // reported with the caption in front.
        throw InputError(caption + QStringLiteral(": ") + why);
    }
    // The value as typed: the text shown once the focus left may carry fewer digits.
    return v.isNull() ? QVariant() : m_value;
}

bool NumberBox::isMarked() const
{
    return isEntryMarked(this);
}

QVariant NumberBox::parse(const QString& input, QString* problem) const
{
    problem->clear();
    const QString text = input.trimmed();
    if (text.isEmpty())
        return {};
    // Text that cannot be reduced to a plain number is refused outright.
    const auto plain = display::plainNumber(text);
    if (!plain) {
        *problem = tr("'%1' is not a number").arg(text);
        return {};
    }
    // The sign picks which bound a too-big magnitude is reported against.
    const bool negative = plain->startsWith(QLatin1Char('-'));
    const auto tooSmall = [&](double least) {
        *problem = tr("'%1' is too small (at least %2)").arg(text, boundText(least));
        return QVariant();
    };
    const auto tooLarge = [&](double most) {
        *problem = tr("'%1' is too large (at most %2)").arg(text, boundText(most));
        return QVariant();
    };
    // Past what the kind holds: the narrower of its bounds and the box's range is said.
    const auto outOfRange = [&](double least, double most) {
        // With a whole-number box ranged 0..100, "99999999999" gives most = min(2147483647, 100) =
        // 100, so "at most 100".
        if (m_ranged) {
            least = std::max(least, m_least);
            most = std::min(most, m_most);
        }
        return negative ? tooSmall(least) : tooLarge(most);
    };
    QVariant value;
    switch (m_kind) {
    case Kind::Money: {
        const auto m = Money::parse(*plain);
        // Any failure of Money::parse on a plain number is reported as out of range.
        if (!m)
            return outOfRange(double(-kMoneyWholeMax), double(kMoneyWholeMax));
        value = QVariant::fromValue(*m);
        break;
    }
    case Kind::WholeNumber: {
        const qsizetype point = plain->indexOf(QLatin1Char('.'));
        const QString fraction = point < 0 ? QString() : plain->mid(point + 1);
        // A fraction of zeros only is allowed: "12.00" reads as 12, while "12.50" is refused.
        for (const QChar c : fraction) {
            if (c != QLatin1Char('0')) {
                *problem = tr("'%1' is not a whole number").arg(text);
                return {};
            }
        }
        bool ok = false;
        // Digits past qint64 fail toLongLong and are reported as out of range too.
        const qint64 n = (point < 0 ? *plain : plain->left(point)).toLongLong(&ok);
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return outOfRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        value = QVariant(int(n));
        break;
    }
    case Kind::Number: {
        bool ok = false;
        const double d = plain->toDouble(&ok);
        // Past 2^53 the typed digits would be lost, so such numbers are refused.
        if (!ok || !std::isfinite(d) || std::abs(d) > kNumberWholeMax)
            return outOfRange(-kNumberWholeMax, kNumberWholeMax);
        value = QVariant(d);
        break;
    }
    }
    // The box's range is checked after the kind's bounds, with Money compared as a double.
    if (m_ranged) {
        const double d = m_kind == Kind::Money ? value.value<Money>().toDouble() : value.toDouble();
        if (d < m_least)
            return tooSmall(m_least);
        if (d > m_most)
            return tooLarge(m_most);
    }
    return value;
}

void NumberBox::textTyped(const QString& text)
{
    QString why;
    const QVariant v = parse(text, &why);
    // A bad text leaves m_value and the mark untouched; the mark comes at focus out or on
    // checkedValue().
    if (!why.isEmpty())
        return;
    unmarkEntry(this);
    m_value = v;
    emit valueEdited(v);
}

void NumberBox::enterText(const QString& text)
{
    setText(text);
    // As typing does: the value (or the pending text) reaches whoever listens.
    emit textEdited(text);
    if (!isAcceptable())
        markEntry(this, problem());
    else if (!hasFocus() || m_formatWhileEditing)
        showValue();
}

void NumberBox::showValue()
{
    QString text;
    if (m_value.isValid() && !m_value.isNull()) {
        // Focused without formatWhileEditing, the value shows plainly: up to 4 decimals for money
        // and 15 otherwise.
        if (hasFocus() && !m_formatWhileEditing) {
            // Plain while typing: the grouping and symbols of the format only get in the way.
            switch (m_kind) {
            case Kind::Money:
                text = display::formatMoney(QStringLiteral("0.####"), m_value.value<Money>());
                break;
            case Kind::WholeNumber:
            case Kind::Number:
                text =
                    display::formatNumber(QStringLiteral("0.###############"), m_value.toDouble());
                break;
            }
        } else {
            text = display::formatValue(m_format, m_value);
        }
    }
    // Only a changed text is set, so an unchanged one keeps its cursor and selection.
    if (text != this->text())
        setText(text);
}

void NumberBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Text that is no value stays as typed, for the user to mend.
    if (!isAcceptable())
        return;
    showValue();
    // Selecting everything lets the first key typed replace the value.
    selectAll();
}

void NumberBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving the box re-shows an acceptable value in its display format, or marks the entry with
    // its problem.
    if (isAcceptable()) {
        showValue();
        unmarkEntry(this);
    } else {
        markEntry(this, problem());
    }
}

} // namespace ty3
