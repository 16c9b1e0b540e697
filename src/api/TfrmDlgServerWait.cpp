#include "api/TfrmDlgServerWait.h"

#include "platform/data/ServerWait.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// How often the dialog looks whether the answer has come.
constexpr int kPollMs = 25;

} // namespace

TfrmDlgServerWait::TfrmDlgServerWait(ty3::ServerWait& wait, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint), m_wait(wait)
{
    setObjectName(QStringLiteral("frmDlgServerWait"));
    setWindowTitle(QStringLiteral("Waiting for the Server"));
    setWindowModality(Qt::ApplicationModal);

    labMessage = new QLabel(
        wait.cancellable()
            ? QStringLiteral("Waiting for the database server to answer: another user may be "
                             "working on the same records, or the server is busy. Cancel stops "
                             "the work; nothing of it is kept.")
            : QStringLiteral("Waiting for the database server to finish saving: the server is "
                             "busy, or it waits for a disk or another server of its own. The "
                             "save is in the server's hands now and can no longer be stopped."),
        this);
    labMessage->setObjectName(QStringLiteral("labMessage"));
    labMessage->setWordWrap(true);
    labStatus = new QLabel(this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setWordWrap(true);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(labStatus, 1);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labMessage);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    connect(btnCancel, &QPushButton::clicked, this, &TfrmDlgServerWait::reject);
    tmPoll.setObjectName(QStringLiteral("tmPoll"));
    tmPoll.setInterval(kPollMs);
    connect(&tmPoll, &QTimer::timeout, this, [this] { poll(); });
    tmPoll.start();
    labStatus->setText(QStringLiteral("Waiting..."));
}

void TfrmDlgServerWait::reject()
{
    if (!m_wait.cancellable()) {
        // A save the server is finishing: stopping the wait here would only leave its outcome
        // unknown, so the box stays and says why.
        m_outcomeTold = true;
        btnCancel->setEnabled(false);
        labStatus->setText(QStringLiteral("The save cannot be stopped now: whether it was kept "
                                          "will be known when the server answers."));
        // The answer takes more lines than the count it replaces.
        adjustSize();
        return;
    }
    // Closing the box (Cancel, Escape, the frame) cancels the statement; the box stays until
    // the server has stopped it.
    if (!m_wait.cancelRequested()) {
        m_wait.cancel();
        btnCancel->setEnabled(false);
        labStatus->setText(QStringLiteral("Cancelling..."));
    }
}

void TfrmDlgServerWait::poll()
{
    // Looked at until the dialog is gone: it may be shown only after the answer came.
    if (m_wait.finished()) {
        accept();
        return;
    }
    if (m_wait.cancelRequested() || m_outcomeTold)
        return;
    const int seconds = int(m_wait.waited().count() / 1000);
    if (seconds > 0 && seconds != m_shownSeconds) {
        m_shownSeconds = seconds;
        labStatus->setText(seconds == 1 ? QStringLiteral("Waited 1 second so far.")
                                        : QStringLiteral("Waited %1 seconds so far.").arg(seconds));
    }
}

namespace {

void showWait(ty3::ServerWait& wait, const QString& message)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return; // no windows to keep alive
    // The busy cursor of the work under way would hide that the box takes clicks.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TfrmDlgServerWait dlg(wait);
    if (!message.isEmpty())
        dlg.labMessage->setText(message);
    dlg.exec();
}

} // namespace

void TY3_ServerWaitPrompt(ty3::ServerWait& wait)
{
    showWait(wait, {});
}

void TY3_ReportQueryWaitPrompt(ty3::ServerWait& wait)
{
    showWait(wait, QStringLiteral("Waiting for the report's query to finish: it reads much data, "
                                  "or waits for records another user holds. Cancel stops it."));
}
