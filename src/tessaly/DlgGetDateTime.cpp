/*
 * Asks the user when a reminder should come back and returns the answer as a date-time. The user
 * picks either a count of minutes, hours, days or weeks from now, or a later day, which is taken
 * at midnight. Editing the boxes of a choice selects that choice's radio button. OK either stores
 * the result in SelectedDate and accepts, or leaves the dialog open when the chosen day has
 * already begun. TY3_GetReminderDateTime runs the dialog modally and hands back SelectedDate, or a
 * null date-time when the user cancels.
 */
#include "tessaly/DlgGetDateTime.h"

#include "common/FormRegistry.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/DateBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

// The dialog's starting width in pixels, and also its minimum, so the user can widen the dialog
// but never make it narrower.
constexpr int kDesignWidth = 300;

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

TfrmDlgGetDateTime::TfrmDlgGetDateTime(QWidget* AOwner)
    : QDialog(AOwner), lblRemind(new QLabel(S("Remind me again "), this)),
      radIn(new QRadioButton(S("In"), this)), spnPeriods(new QSpinBox(this)),
      cboPeriodType(new QComboBox(this)), radOn(new QRadioButton(S("On the following day"), this)),
      ebOnDate(new ty3::DateBox(this)), btnOK(new QPushButton(S("OK"), this)),
      btnCancel(new QPushButton(S("Cancel"), this)),
      FormStorage1(
          new ty3::FormStorage(this, S(ty3::kProductKey) + S("\\Tessaly"), S("GetDateTimePicker")))
{
    setObjectName(S("frmDlgGetDateTime"));
    setWindowTitle(S("Reminder"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A null variant of date-time type, so callers get the same type whether or not a time was
    // chosen.
    SelectedDate = QVariant(QMetaType(QMetaType::QDateTime));

    lblRemind->setObjectName(S("lblRemind"));
    QFont bold = lblRemind->font();
    bold.setBold(true);
    lblRemind->setFont(bold);
    radIn->setObjectName(S("radIn"));
    radOn->setObjectName(S("radOn"));
    // The dialog opens on "In" with 15 of the first unit, which reads as fifteen minutes from now.
    radIn->setChecked(true);
    spnPeriods->setObjectName(S("spnPeriods"));
    // The count is kept in sixteen bits.
    spnPeriods->setRange(1, std::numeric_limits<quint16>::max());
    spnPeriods->setValue(15);
    cboPeriodType->setObjectName(S("cboPeriodType"));
    // The unit can be typed as well as picked. NoInsert keeps typed text out of the list, so the
    // four units stay its only items.
    cboPeriodType->setEditable(true);
    cboPeriodType->setInsertPolicy(QComboBox::NoInsert);
    cboPeriodType->addItems({S("Minutes"), S("Hours"), S("Days"), S("Weeks")});
    cboPeriodType->setCurrentIndex(0);
    ebOnDate->setObjectName(S("ebOnDate"));
    ebOnDate->setDate(QDate::currentDate());
    btnOK->setObjectName(S("btnOK"));
    btnCancel->setObjectName(S("btnCancel"));
    btnOK->setDefault(true);

    auto* choices = new QGridLayout;
    choices->setColumnMinimumWidth(0, 16);
    choices->addWidget(radIn, 0, 0);
    auto* in = new QHBoxLayout;
    in->addWidget(spnPeriods);
    in->addWidget(cboPeriodType, 1);
    choices->addLayout(in, 0, 1);
    choices->addWidget(radOn, 1, 0, 1, 2);
    choices->addWidget(ebOnDate, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRemind);
    layout->addLayout(choices);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Touching a choice's boxes chooses it.
    connect(spnPeriods, &QSpinBox::valueChanged, radIn, [this] { radIn->setChecked(true); });
    connect(cboPeriodType, &QComboBox::currentTextChanged, radIn,
            [this] { radIn->setChecked(true); });
    // Typing chooses the day at the first key, before the text is a whole date: a text that
    // never becomes one must be refused at OK, not passed over for the other choice.
    connect(ebOnDate, &QLineEdit::textEdited, radOn, [this] { radOn->setChecked(true); });
    connect(ebOnDate, &ty3::DateBox::dateEdited, radOn, [this] { radOn->setChecked(true); });
    // Cancel clears SelectedDate before rejecting, so a time stored earlier cannot leak out after
    // a cancel.
    connect(btnOK, &QPushButton::clicked, this, ty3::handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    FormStorage1->setPlacement(true);
    // The height stays as designed; the width may only grow.
    resize(kDesignWidth, sizeHint().height());
    setMinimumWidth(kDesignWidth);
    // The fixed height is taken from the layout's size hint once every widget has been added, so
    // the hint is complete by this point.
    setFixedHeight(sizeHint().height());
}

TfrmDlgGetDateTime::~TfrmDlgGetDateTime() = default;

void TfrmDlgGetDateTime::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs only on the first show. A dialog that is hidden and shown again keeps wherever it was
    // moved to.
    if (m_placed)
        return;
    m_placed = true;
    // Centred on the screen until the user has placed it.
    if (!FormStorage1->readValue(S("Geometry")).isValid()) {
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmDlgGetDateTime::btnOKClick()
{
    const QDateTime now = QDateTime::currentDateTime();
    if (radIn->isChecked()) {
        // The count fits in 64 bits, so the products below cannot overflow. For example, 15
        // Minutes gives now plus 900 seconds, and 3 Weeks gives now plus 21 days.
        const qint64 count = quint16(spnPeriods->value());
        const QString unit = cboPeriodType->currentText();
        // A typed unit that matches none of the four names leaves the time at now.
        QDateTime at = now;
        if (unit == QLatin1String("Minutes"))
            at = now.addSecs(count * 60);
        else if (unit == QLatin1String("Hours"))
            at = now.addSecs(count * 3600);
        else if (unit == QLatin1String("Days"))
            at = now.addDays(count);
        else if (unit == QLatin1String("Weeks"))
            at = now.addDays(count * 7);
        SelectedDate = at;
        accept();
        return;
    }
    // Whatever checkedDate returns is tested below. A date that is not valid is refused in the
    // same way as a day that has already begun.
    const QDate day = ebOnDate->checkedDate(S("Date"));
    const QDateTime midnight(day, QTime(0, 0));
    // Midnight of today has always passed by now, so today is refused and tomorrow is the earliest
    // day accepted.
    if (!day.isValid() || now >= midnight) {
        ty3::prompter().message(S("Please select a date and time which has not already passed."),
                                S("Date precedes today"), ty3::Prompter::Icon::Warning);
        return;
    }
    SelectedDate = midnight;
    accept();
}

void TfrmDlgGetDateTime::btnCancelClick()
{
    SelectedDate = QVariant(QMetaType(QMetaType::QDateTime));
    reject();
}

QVariant TY3_GetReminderDateTime(QWidget* AOwner)
{
    // The dialog lives on the stack and its result is read after exec returns. SelectedDate is set
    // only on the paths that call accept.
    TfrmDlgGetDateTime dialog(AOwner);
    if (dialog.exec() != QDialog::Accepted)
        return QVariant(QMetaType(QMetaType::QDateTime));
    return dialog.SelectedDate;
}
