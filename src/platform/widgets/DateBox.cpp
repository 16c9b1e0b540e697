/*
 * Turns typed text into dates and keeps a line edit's text, its last whole date and its entry mark
 * in step. parseTypedDate splits the text into three digit runs and assigns them to day, month and
 * year by the order of the display format. The box runs every edit, focus change and check through
 * it. A parsed edit updates the stored date and emits dateEdited only when the date changes; text
 * that is no date leaves the stored date alone and is marked when the focus leaves. The calendar
 * popup is built on first use, and a picked date takes a path like a typed one.
 */
#include "platform/widgets/DateBox.h"

#include "platform/core/Errors.h"
#include "platform/core/PivotYear.h"
#include "platform/widgets/DisplayFormat.h"
#include "platform/widgets/DropDownIcon.h"
#include "platform/widgets/EntryMark.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <utility>

namespace ty3 {

namespace {

/// The order of day, month and year in a date format: the positions 0..2 of 'd', 'M' and 'y'.
struct FieldOrder {
    int day = 0;
    int month = 1;
    int year = 2;
};

// Ranks each letter by how many of the other two come before it: "dd/MM/yyyy" gives day 0, month
// 1, year 2, and "M/d/yyyy" gives day 1, month 0, year 2. A format lacking any of the three
// letters falls back to day, month, year.
FieldOrder orderOf(const QString& format)
{
    const qsizetype d = format.indexOf(QLatin1Char('d'));
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    const qsizetype y = format.indexOf(QLatin1Char('y'));
    if (d < 0 || m < 0 || y < 0)
        return {};
    const auto rank = [&](qsizetype at) { return int(at > d) + int(at > m) + int(at > y); };
    return {rank(d), rank(m), rank(y)};
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-') || c.isSpace();
}

} // namespace

// Separators only end a run, so "3//1/24" still gives three runs. With "dd/MM/yyyy" the runs "3",
// "1", "24" become day 3, month 1 and a two-digit year read by pivotYear. A three-digit year, or a
// day or month of three digits, is refused, and QDate's own check refuses days such as 31/2.
std::optional<QDate> parseTypedDate(const QString& input, const QString& format)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return QDate();
    // Three runs of digits with separators between them, nothing else.
    QStringList runs;
    QString run;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            run += c;
        } else if (isSeparator(c)) {
            if (!run.isEmpty())
                runs.append(std::exchange(run, QString()));
        } else {
            return std::nullopt;
        }
    }
    if (!run.isEmpty())
        runs.append(run);
    if (runs.size() != 3)
        return std::nullopt;
    FieldOrder order = orderOf(format);
    // A year of four digits in front is an ISO date whatever the locale's order.
    if (runs[0].size() == 4)
        order = {2, 1, 0};
    const QString& dayText = runs[order.day];
    const QString& monthText = runs[order.month];
    const QString& yearText = runs[order.year];
    if (dayText.size() > 2 || monthText.size() > 2)
        return std::nullopt;
    int year = yearText.toInt();
    if (yearText.size() == 2)
        year = pivotYear(year);
    else if (yearText.size() != 4 || year < 1000)
        return std::nullopt;
    const QDate d(year, monthText.toInt(), dayText.toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

DateBox::DateBox(QWidget* parent) : QLineEdit(parent), m_format(display::dateFormat())
{
    setPlaceholderText(m_format.toLower());
    QAction* drop = addAction(dropDownIcon(this), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("actCalendar"));
    drop->setToolTip(tr("Calendar"));
    connect(drop, &QAction::triggered, this, &DateBox::showCalendar);
    // Partial text that is no date yet changes nothing. An empty box parses as a null date, so
    // clearing it emits dateEdited with a null QDate; retyping the date already held only clears
    // the mark.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto d = parse(text);
        if (!d)
            return;
        unmarkEntry(this);
        if (*d == m_date)
            return;
        m_date = *d;
        emit dateEdited(m_date);
    });
}

DateBox::~DateBox()
{
    delete m_popup;
}

void DateBox::setDate(const QDate& date)
{
    // Any invalid date is stored as the null date, and the text is replaced even while the user is
    // typing.
    m_date = date.isValid() ? date : QDate();
    unmarkEntry(this);
    showDate();
}

bool DateBox::isAcceptable() const
{
    return parse(text()).has_value();
}

QString DateBox::problem() const
{
    if (isAcceptable())
        return {};
    return tr("'%1' is not a date").arg(text().trimmed());
}

QDate DateBox::checkedDate(const QString& caption) const
{
    const auto d = parse(text());
    if (!d) {
        // markEntry needs a mutable widget, so this const check casts const away to mark the box
        // before it throws.
        markEntry(const_cast<DateBox*>(this), problem());
        throw InputError(caption + QStringLiteral(": ") + problem());
    }
    return *d;
}

bool DateBox::isMarked() const
{
    return isEntryMarked(this);
}

std::optional<QDate> DateBox::parse(const QString& text) const
{
    return parseTypedDate(text, m_format);
}

void DateBox::showDate()
{
    const QString text = m_date.isValid() ? m_date.toString(m_format) : QString();
    // setText runs only when the text differs, so a box already showing the date is left
    // untouched.
    if (text != this->text())
        setText(text);
}

QCalendarWidget* DateBox::calendar()
{
    // Both a click and an activation on the calendar go to pick.
    if (!m_popup) {
        m_popup = new QWidget(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
    }
    return m_calendar;
}

void DateBox::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    QCalendarWidget* cal = calendar();
    // Opens on the held date, or on today when the box is empty, just below the box.
    cal->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    cal->setFocus();
}

void DateBox::hideCalendar()
{
    if (m_popup)
        m_popup->hide();
}

bool DateBox::isCalendarVisible() const
{
    return m_popup && m_popup->isVisible();
}

void DateBox::pick(const QDate& date)
{
    hideCalendar();
    setFocus();
    unmarkEntry(this);
    // Picking the date already held still rewrites the text, replacing unfinished or marked text,
    // but emits nothing.
    if (date == m_date) {
        showDate();
        return;
    }
    m_date = date;
    showDate();
    emit dateEdited(m_date);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    // F4 and Alt+Down open the calendar and are not passed on to the line edit.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Focus moving into the open calendar popup does not count as leaving the box, so its text is
    // left as it is.
    if (isCalendarVisible())
        return;
    // A date is shown in full ("3/1/24" as "03/01/2024"); text that is no date stays as typed,
    // marked, for the save to refuse.
    if (isAcceptable())
        showDate();
    else
        markEntry(this, problem());
}

} // namespace ty3
