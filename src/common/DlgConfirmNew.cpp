/*
 * Builds the question asked before a new record can go on to its sub-items: a wrapped message, OK
 * and Cancel buttons and a "don't ask again" check box. Every answer goes through choose(), which
 * stores 1 or 2 in UserSelection and ends the modal loop. The buttons, Enter and Escape on the
 * form, and the same keys on the focused check box (through the event filter) all reach it.
 */
#include "common/DlgConfirmNew.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TfrmDlgConfirmNew::TfrmDlgConfirmNew(QWidget* parent)
    : QDialog(parent), Label1(new QLabel(this)), btnCreate(new QToolButton(this)),
      btnCancel(new QToolButton(this)), chkDontAsk(new QCheckBox(this))
{
    setObjectName(QStringLiteral("frmDlgConfirmNew"));
    setWindowTitle(QStringLiteral("Confirm new item"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Label1->setObjectName(QStringLiteral("Label1"));
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    chkDontAsk->setObjectName(QStringLiteral("chkDontAsk"));

    Label1->setWordWrap(true);
    Label1->setText(QStringLiteral(
        "To edit links, custom fields and other sub items you first have to save the changes to "
        "this new item so that it is entered into the database. Save changes to the new item "
        "before proceeding?"));
    btnCreate->setText(QStringLiteral("OK"));
    btnCancel->setText(QStringLiteral("Cancel"));
    for (QToolButton* b : {btnCreate, btnCancel}) {
        b->setAutoRaise(true);
        b->setMinimumWidth(80);
    }
    chkDontAsk->setText(QStringLiteral("Don't ask me about this again"));
    // Sends the check box's key presses through eventFilter() first, so Enter and Escape still
    // answer while it has the focus.
    chkDontAsk->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkDontAsk);
    buttons->addStretch();
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // With the width fixed, the word-wrapped label makes the box taller rather than wider.
    setFixedWidth(420);

    connect(btnCreate, &QToolButton::clicked, this, [this] { choose(1); });
    connect(btnCancel, &QToolButton::clicked, this, [this] { choose(2); });
}

TfrmDlgConfirmNew::~TfrmDlgConfirmNew() = default;

void TfrmDlgConfirmNew::choose(int selection)
{
    UserSelection = selection;
    // The answer is in UserSelection; how the box closed says nothing more.
    done(selection == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmDlgConfirmNew::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(1);
        return;
    case Qt::Key_Escape:
        choose(2);
        return;
    default:
        // Every other key keeps QDialog's own handling.
        QDialog::keyPressEvent(event);
    }
}

bool TfrmDlgConfirmNew::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and Escape on the check box answer as they do on the form.
    if (watched == chkDontAsk && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Reuses the form's key handling so both places map the same keys to the same answers.
            keyPressEvent(static_cast<QKeyEvent*>(event));
            // Returning true consumes the key, so the check box does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
