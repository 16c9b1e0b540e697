#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include <optional>

class QCalendarWidget;

namespace ty3 {

/// A date entry box that may be empty (Null): four-digit years in the locale's order, and a
/// calendar that drops down from its button or with Alt+Down / F4.
class DateBox : public QLineEdit {
    Q_OBJECT

public:
    explicit DateBox(QWidget* parent = nullptr);
    ~DateBox() override;

    /// A null QDate when the box is empty.
    QDate date() const { return m_date; }
    void setDate(const QDate& date);
    QString format() const { return m_format; }
    /// Whether the text as it stands is a date (or empty).
    bool isAcceptable() const;

    void showCalendar();
    void hideCalendar();
    bool isCalendarVisible() const;
    /// The drop-down calendar, made on first use.
    QCalendarWidget* calendar();

signals:
    /// The user changed the date: typed a whole date, cleared the box or picked from the calendar.
    void dateEdited(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    /// A whole date with a four-digit year; nullopt when the text is not one.
    std::optional<QDate> parse(const QString& text) const;
    void showDate();
    void pick(const QDate& date);

    QDate m_date;
    QString m_format;
    QPointer<QWidget> m_popup;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace ty3
