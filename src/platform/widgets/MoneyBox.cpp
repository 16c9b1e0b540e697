#include "platform/widgets/MoneyBox.h"

#include <QKeyEvent>
#include <QLocale>

namespace ty3 {

namespace {

// The locale's thousands separator as one character; none where it takes more.
QChar groupSeparator()
{
    const QString group = QLocale().groupSeparator();
    return group.size() == 1 ? group.at(0) : QChar();
}

bool isPoint(QChar c, QChar group)
{
    const QString point = QLocale().decimalPoint();
    // A '.' typed where the locale writes ',' still means the decimal point.
    return (point.size() == 1 && c == point.at(0)) || (c == QLatin1Char('.') && c != group);
}

} // namespace

MoneyBox::MoneyBox(QWidget* parent) : NumberBox(parent)
{
    setKind(Kind::Money);
    setFormatWhileEditing(true);
    // After the box has read the text (its own connection comes first).
    connect(this, &QLineEdit::textEdited, this, &MoneyBox::regroup);
}

MoneyBox::~MoneyBox() = default;

std::optional<QString> MoneyBox::groupedAsTyped(const QString& text)
{
    const QChar group = groupSeparator();
    QString sign;
    QString whole;
    QString rest; // the point and the fraction
    bool digits = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            sign = c;
        } else if (c.isDigit() && rest.isEmpty()) {
            whole += c;
            digits = true;
        } else if (!group.isNull() && c == group && rest.isEmpty()) {
            continue;
        } else if (isPoint(c, group) && rest.isEmpty()) {
            rest = c;
        } else if (c.isDigit()) {
            rest += c;
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    if (!group.isNull()) {
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, group);
    }
    return sign + whole + rest;
}

void MoneyBox::keyPressEvent(QKeyEvent* event)
{
    // What the key changes is known only here: pasted and dropped text keeps its own form.
    m_before = text();
    NumberBox::keyPressEvent(event);
    m_before.reset();
}

void MoneyBox::regroup(const QString& typed)
{
    if (m_regrouping || !m_before)
        return;
    const QString before = *m_before;
    const QChar group = groupSeparator();
    if (group.isNull())
        return;
    // Only separators the box set may move: the text before was grouped as the box groups it,
    // and the key put in none of its own.
    if (!before.isEmpty() && groupedAsTyped(before) != before)
        return;
    qsizetype head = 0;
    while (head < before.size() && head < typed.size() && before.at(head) == typed.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < typed.size() - head &&
           before.at(before.size() - 1 - tail) == typed.at(typed.size() - 1 - tail))
        ++tail;
    if (typed.mid(head, typed.size() - head - tail).contains(group))
        return;
    const std::optional<QString> grouped = groupedAsTyped(typed);
    if (!grouped || *grouped == typed)
        return;
    // The cursor stays behind the same digit.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < cursorPosition() && i < typed.size(); ++i) {
        if (typed.at(i) != group)
            ++kept;
    }
    qsizetype cursor = 0;
    while (cursor < grouped->size() && kept > 0) {
        if (grouped->at(cursor) != group)
            --kept;
        ++cursor;
    }
    m_regrouping = true;
    setText(*grouped);
    setCursorPosition(int(cursor));
    // The value follows the text as it does for a key.
    emit textEdited(*grouped);
    m_regrouping = false;
}

} // namespace ty3
