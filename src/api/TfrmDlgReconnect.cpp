#include "api/TfrmDlgReconnect.h"

#include "api/ConnectionWatch.h"
#include "api/TdmAPI.h"
#include "platform/data/ServerProbe.h"
#include "platform/ui/BusyCursor.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>

namespace {

// How often the dialog looks whether the server answered an attempt.
constexpr int kProbeLookMs = 25;

} // namespace

TfrmDlgReconnect::TfrmDlgReconnect(TConnectionWatch& watch, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint), m_watch(watch)
{
    setObjectName(QStringLiteral("frmDlgReconnect"));
    setWindowTitle(QStringLiteral("Connection Lost"));
    setWindowModality(Qt::ApplicationModal);

    labMessage = new QLabel(
        QStringLiteral("The connection to the database server was lost: the server stopped or "
                       "the network failed. %1 connects again as soon as it can. Changes that "
                       "were not saved stay in their windows: save them again once connected.")
            .arg(TY3_ProgramMessageName()),
        this);
    labMessage->setObjectName(QStringLiteral("labMessage"));
    labMessage->setWordWrap(true);
    labStatus = new QLabel(this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setWordWrap(true);

    btnRetry = new QPushButton(QStringLiteral("Retry Now"), this);
    btnRetry->setObjectName(QStringLiteral("btnRetry"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnRetry->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRetry);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labMessage);
    layout->addWidget(labStatus);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    tmRetry.setObjectName(QStringLiteral("tmRetry"));
    tmRetry.setInterval(1000);
    connect(&tmRetry, &QTimer::timeout, this, [this] { tick(); });
    tmProbe.setObjectName(QStringLiteral("tmProbe"));
    tmProbe.setInterval(kProbeLookMs);
    connect(&tmProbe, &QTimer::timeout, this, [this] { probeAnswered(); });
    connect(btnRetry, &QPushButton::clicked, this, [this] { attempt(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first attempt as soon as the dialog is up: a server that restarts is back at once.
    QTimer::singleShot(0, this, [this] { attempt(); });
}

TfrmDlgReconnect::~TfrmDlgReconnect() = default;

void TfrmDlgReconnect::attempt()
{
    if (m_probe)
        return;
    tmRetry.stop();
    ++m_attempts;
    labStatus->setText(QStringLiteral("Connecting (attempt %1)...").arg(m_attempts));
    btnRetry->setEnabled(false);
    const QSqlDatabase db = QSqlDatabase::database(m_watch.connectionName(), false);
    if (db.isValid() && db.driverName() == QLatin1String("QPSQL")) {
        // The server is reached from a helper thread first: a server that does not answer
        // holds up nothing here.
        m_probe = std::make_unique<ty3::ServerProbe>(db);
        tmProbe.start();
        return;
    }
    QString why;
    const bool ok = m_watch.reconnect(&why);
    attemptEnded(ok, why);
}

void TfrmDlgReconnect::probeAnswered()
{
    if (!m_probe || !m_probe->finished())
        return;
    tmProbe.stop();
    const std::unique_ptr<ty3::ServerProbe> probe = std::move(m_probe);
    if (!probe->succeeded()) {
        attemptEnded(
            false, QStringLiteral("%1 could not connect to the database \"%2\" again: %3")
                       .arg(TY3_ProgramMessageName(),
                            QSqlDatabase::database(m_watch.connectionName(), false).databaseName(),
                            probe->failure()));
        return;
    }
    // The server answers: the connection itself is opened again here, where it belongs.
    QString why;
    bool ok = false;
    {
        ty3::BusyCursor busy;
        ok = m_watch.reconnect(&why);
    }
    attemptEnded(ok, why);
}

void TfrmDlgReconnect::attemptEnded(bool connected, const QString& why)
{
    btnRetry->setEnabled(true);
    if (connected) {
        accept();
        return;
    }
    m_lastFailure = why;
    m_secondsLeft = kRetrySeconds;
    showCountdown();
    tmRetry.start();
}

void TfrmDlgReconnect::reject()
{
    // At once, also while an attempt waits for the server: the attempt is dropped.
    tmProbe.stop();
    tmRetry.stop();
    m_probe.reset();
    QDialog::reject();
}

void TfrmDlgReconnect::tick()
{
    if (--m_secondsLeft <= 0) {
        attempt();
        return;
    }
    showCountdown();
}

void TfrmDlgReconnect::showCountdown()
{
    labStatus->setText(
        QStringLiteral("Attempt %1 failed: %2\nNext attempt in %3 seconds.")
            .arg(QString::number(m_attempts), m_lastFailure, QString::number(m_secondsLeft)));
    // The reason may take several lines: the window grows with it instead of cutting it.
    adjustSize();
}

bool TY3_ReconnectPrompt(TConnectionWatch& watch)
{
    TfrmDlgReconnect dlg(watch);
    return dlg.exec() == QDialog::Accepted;
}
