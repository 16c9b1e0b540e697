#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include <optional>

class QCalendarWidget;

namespace ty3 {

/// Reads a date as a person types it in the order of `format` (a date format such as
/// "dd/MM/yyyy"): day, month and year as numbers between any of the separators '/', '.', '-' and
/// blanks, the year with four digits or with two (read with ty3::pivotYear), or an ISO date
/// "2024-03-01". An empty text is a null QDate; nullopt when the text is no whole date.
std::optional<QDate> parseTypedDate(const QString& text, const QString& format);

/// A date entry box that may be empty (Null): dates shown with four-digit years in the locale's
/// order, and a calendar that drops down from its button or with Alt+Down / F4.
///
/// A typed year of two digits takes its century by the import's rule. Text that is no date when
/// the focus leaves stays as typed and the box is marked; date() keeps the last date the box
/// held, and problem() says what is wrong, for the save or search that must refuse it.
class DateBox : public QLineEdit {
    Q_OBJECT

public:
    explicit DateBox(QWidget* parent = nullptr);
    ~DateBox() override;

    /// The last whole date typed, picked or set; a null QDate when the box is empty.
    QDate date() const { return m_date; }
    /// Shows the date (a null QDate empties the box); text being typed gives way.
    void setDate(const QDate& date);
    QString format() const { return m_format; }
    /// Whether the text as it stands is a date (or empty).
    bool isAcceptable() const;
    /// "'31/2/2024' is not a date" while the text is no date; empty otherwise.
    QString problem() const;
    /// The date of the text, or ty3::InputError "<caption>: '<text>' is not a date".
    QDate checkedDate(const QString& caption) const;
    /// Whether the box is marked as holding no date.
    bool isMarked() const;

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
    std::optional<QDate> parse(const QString& text) const;
    void showDate();
    void pick(const QDate& date);

    QDate m_date;
    QString m_format;
    QPointer<QWidget> m_popup;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace ty3
