/*
 * Builds the report choice dialogs. Each has a group of check boxes built from a table of names
 * and captions, OK and Cancel buttons, and a form storage. The storage keeps each box's checked
 * state under a per-program settings key and a section. OK starts disabled and is re-evaluated on
 * every toggle. The buttons and a bare Esc set the result to 1 or 2 before closing, and the
 * destructor saves the boxes. The three dialogs differ only in their names, captions, sizes,
 * sections and choices, and take their boxes by index.
 */
#include "reports/ReportDialogs.h"

#include "api/TdmAPI.h"
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* flatButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setAutoRaise(true);
    // Auto-raised flat buttons at least 75 wide, matching each other in the button row.
    b->setMinimumWidth(75);
    return b;
}

} // namespace

TdlgReportChoices::TdlgReportChoices(const QString& objectName, const QString& caption,
                                     QSize designSize, const QString& groupCaption,
                                     const QList<Choice>& choices, const QString& section)
    : QDialog(nullptr), grpItems(new QGroupBox(groupCaption, this)),
      btnOK(flatButton(this, "btnOK", "OK")), btnCancel(flatButton(this, "btnCancel", "Cancel")),
      FormStorage1(new ty3::FormStorage(this, storageKeyPath(), section))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    grpItems->setObjectName(QStringLiteral("grpItems"));

    auto* boxes = new QVBoxLayout(grpItems);
    QStringList stored;
    for (const Choice& c : choices) {
        auto* box = new QCheckBox(QString::fromLatin1(c.caption), grpItems);
        box->setObjectName(QString::fromLatin1(c.name));
        boxes->addWidget(box);
        // Restoring a box runs this too, so OK follows the restored states.
        connect(box, &QCheckBox::toggled, this, [this] { choicesClick(); });
        m_choices.append(box);
        // Each stored property is a box's object name plus ".Checked", for example
        // chkParts.Checked, so renaming a choice leaves its saved state unread.
        stored.append(box->objectName() + QStringLiteral(".Checked"));
    }
    // New check boxes start unchecked, so OK stays off until a box is toggled on.
    btnOK->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(grpItems, 1);
    layout->addLayout(buttons);

    // The list holds one property per box created above, so it must be set after the loop.
    FormStorage1->setStoredProperties(stored);
    connect(btnOK, &QToolButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QToolButton::clicked, this, [this] { btnCancelClick(); });

    // The designed size, grown where the fonts here need more and wide enough for the whole
    // title; centred on the screen.
    resize(designSize.expandedTo(sizeHint()).expandedTo(QSize(ty3::titleWidth(this), 0)));
    // Moves the dialog's rect centre onto the centre of the screen's available area; the move is
    // skipped when the dialog has no screen.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TdlgReportChoices::~TdlgReportChoices()
{
    // Saving here writes the states whichever way the dialog ended: OK, Cancel, Esc or its frame.
    FormStorage1->save();
}

QString TdlgReportChoices::storageKeyPath()
{
    // The calling program's folder followed by the file name the choices were kept under.
    return QStringLiteral("Tessaly Report\\") + ty3::Settings::escapeKeyPart(TY3_ProgramFolder());
}

void TdlgReportChoices::choicesClick()
{
    bool any = false;
    for (const QCheckBox* box : std::as_const(m_choices))
        any = any || box->isChecked();
    btnOK->setEnabled(any);
}

void TdlgReportChoices::btnOKClick()
{
    FResult = 1;
    done(QDialog::Accepted);
}

void TdlgReportChoices::btnCancelClick()
{
    FResult = 2;
    done(QDialog::Rejected);
}

void TdlgReportChoices::keyPressEvent(QKeyEvent* event)
{
    // Only Esc without modifiers cancels with result 2; any other key, Esc with a modifier
    // included, goes to QDialog's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TdlgReportChoices::reject()
{
    // Closed by the window frame: the result stays as it was (0 runs the report).
    done(QDialog::Rejected);
}

// The box indices follow the order of the choice table, so choice(0) is the first box listed,
// chkServicing.
TdlgInProgress::TdlgInProgress()
    : TdlgReportChoices(QStringLiteral("dlgInProgress"), QStringLiteral("Work In Progress"),
                        QSize(265, 150), QStringLiteral("Include which items in report?"),
                        {{"chkServicing", "Current Servicing"},
                         {"chkTasks", "Outstanding Tasks"},
                         {"chkAlarms", "Alarms"}},
                        QStringLiteral("Dialog_InProgress")),
      chkServicing(choice(0)), chkTasks(choice(1)), chkAlarms(choice(2))
{}

TdlgBarcodes::TdlgBarcodes()
    : TdlgReportChoices(
          QStringLiteral("dlgBarcodes"), QStringLiteral("Barcodes"), QSize(288, 149),
          QStringLiteral("Generate bar codes for which items?"),
          {{"chkMachines", "Machines"}, {"chkParts", "Parts"}, {"chkSoftware", "Software Media"}},
          QStringLiteral("Dialog_Barcodes")),
      chkMachines(choice(0)), chkParts(choice(1)), chkSoftware(choice(2))
{}

TdlgTotalCostOfOwnership::TdlgTotalCostOfOwnership()
    : TdlgReportChoices(
          QStringLiteral("dlgTotalCostOfOwnership"), QStringLiteral("Total Cost of Ownership"),
          QSize(288, 149), QStringLiteral("Include which items in report?"),
          {{"chkMachines", "Machines"}, {"chkParts", "Parts"}, {"chkSoftware", "Software"}},
          QStringLiteral("Dialog_TotalCostOfOwnership")),
      chkMachines(choice(0)), chkParts(choice(1)), chkSoftware(choice(2))
{}
