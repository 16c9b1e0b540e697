#pragma once

#include <QDateTime>
#include <QDialog>
#include <QVariant>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace ty3 {
class DateBox;
class FormStorage;
} // namespace ty3

/// Asks when an alarm should come back: in a number of minutes, hours, days or weeks from now,
/// or on a later day (at midnight). Modal, on top of the other windows.
class TfrmDlgGetDateTime : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgGetDateTime(QWidget* AOwner = nullptr);
    ~TfrmDlgGetDateTime() override;

    /// "In": the current time plus the count in the chosen unit. "On the following day": that
    /// day at midnight, refused (the dialog stays open) when it has begun already.
    void btnOKClick();
    void btnCancelClick();

    /// The chosen date-time; Null until OK accepts one, and after Cancel.
    QVariant SelectedDate;

    QLabel* lblRemind;
    QRadioButton* radIn;
    QSpinBox* spnPeriods;
    QComboBox* cboPeriodType;
    QRadioButton* radOn;
    ty3::DateBox* ebOnDate;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    ty3::FormStorage* FormStorage1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_placed = false;
};

/// Shows the reminder dialog modally over `AOwner`; the chosen date-time, or Null when the user
/// cancelled.
QVariant TY3_GetReminderDateTime(QWidget* AOwner);
