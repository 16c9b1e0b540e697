#include "api/ConnectionWatch.h"

#include "api/Connection.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/ui/Handler.h"

#include <QApplication>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QTimer>

namespace {

// How soon the question is asked again while a box or a transaction is in the way.
constexpr int kWaitForTurnMs = 200;

bool tellsError(const std::exception& error)
{
    const auto* failure = dynamic_cast<const ty3::DatabaseError*>(&error);
    if (!failure || failure->failure() != ty3::DbFailure::ConnectionLost)
        return false;
    const TConnectionWatch& watch = TConnectionWatch::instance();
    return !watch.connectionName().isEmpty() &&
           (watch.isLost() ||
            ty3::connectionBroken(QSqlDatabase::database(watch.connectionName(), false)));
}

} // namespace

TConnectionWatch& TConnectionWatch::instance()
{
    // Lives as long as the program; its signals reach the windows that are still there.
    static TConnectionWatch* watch = [] {
        auto* w = new TConnectionWatch;
        w->setObjectName(QStringLiteral("ConnectionWatch"));
        return w;
    }();
    return *watch;
}

void TConnectionWatch::watch(const QString& connectionName, Prompt prompt)
{
    m_connectionName = connectionName;
    m_prompt = std::move(prompt);
    m_lost = false;
    ty3::sql::setFailureObserver([](ty3::DbFailure failure) { observe(int(failure)); });
    ty3::setErrorTeller(m_prompt ? &tellsError : nullptr);
}

void TConnectionWatch::unwatch()
{
    m_connectionName.clear();
    m_prompt = nullptr;
    m_lost = false;
    ty3::sql::setFailureObserver(nullptr);
    ty3::setErrorTeller(nullptr);
}

void TConnectionWatch::observe(int failure)
{
    if (ty3::DbFailure(failure) == ty3::DbFailure::ConnectionLost)
        instance().failureNoticed();
}

void TConnectionWatch::failureNoticed()
{
    if (m_connectionName.isEmpty() || m_checkPending || m_asking)
        return;
    // Looked at once the statement that failed has been answered by its caller.
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] { check(); });
}

void TConnectionWatch::checkNow()
{
    m_checkPending = true;
    check();
}

void TConnectionWatch::check()
{
    m_checkPending = false;
    if (m_connectionName.isEmpty() || m_asking)
        return;
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!ty3::connectionBroken(db))
        return; // another connection, or one that recovered: nothing to tell
    if (!m_lost) {
        m_lost = true;
        emit lost();
    }
    if (!m_prompt)
        return;
    // Not in the middle of a piece of work, nor over a box the user is reading.
    if (ty3::transactionUnderWay(db) ||
        qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        m_checkPending = true;
        QTimer::singleShot(kWaitForTurnMs, this, [this] { check(); });
        return;
    }
    m_asking = true;
    try {
        m_prompt(*this);
    } catch (...) {
        // The prompt tells its own failures; the connection stays lost.
    }
    m_asking = false;
}

bool TConnectionWatch::reconnect(QString* why)
{
    if (m_connectionName.isEmpty())
        return false;
    try {
        ty3::reopenConnection(m_connectionName);
    } catch (const ty3::Error& e) {
        if (why)
            *why = e.message();
        return false;
    }
    m_lost = false;
    emit restored();
    return true;
}
