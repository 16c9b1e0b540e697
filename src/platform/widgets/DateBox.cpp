#include "platform/widgets/DateBox.h"

#include "platform/widgets/DisplayFormat.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace ty3 {

namespace {

// The drop-down button: the style's own arrow.
QIcon arrowIcon(const QWidget* w)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOption opt;
    opt.initFrom(w);
    opt.rect = pm.rect();
    w->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, &p, w);
    return QIcon(pm);
}

} // namespace

DateBox::DateBox(QWidget* parent) : QLineEdit(parent), m_format(display::dateFormat())
{
    setPlaceholderText(m_format.toLower());
    QAction* drop = addAction(arrowIcon(this), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("actCalendar"));
    drop->setToolTip(tr("Calendar"));
    connect(drop, &QAction::triggered, this, &DateBox::showCalendar);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto d = parse(text);
        if (!d || *d == m_date)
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
    m_date = date.isValid() ? date : QDate();
    showDate();
}

bool DateBox::isAcceptable() const
{
    return parse(text()).has_value();
}

std::optional<QDate> DateBox::parse(const QString& text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    const QDate d = QDate::fromString(t, m_format);
    // A year of fewer digits is still being typed.
    if (!d.isValid() || d.year() < 1000)
        return std::nullopt;
    return d;
}

void DateBox::showDate()
{
    const QString text = m_date.isValid() ? m_date.toString(m_format) : QString();
    if (text != this->text())
        setText(text);
}

QCalendarWidget* DateBox::calendar()
{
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
    if (date == m_date)
        return;
    m_date = date;
    showDate();
    emit dateEdited(m_date);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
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
    // Text that is no whole date gives way to the date held.
    if (!isCalendarVisible())
        showDate();
}

} // namespace ty3
