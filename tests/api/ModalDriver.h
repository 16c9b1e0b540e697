#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <utility>

namespace ty3test {

/// Answers modal dialogs while the code under test runs them: polls the active modal widget and
/// hands each new one, in order, to the next queued step, which must close it. A dialog that no
/// step expects, or one still open at the deadline, is cancelled and noted in failures(), so a
/// test never hangs.
class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    explicit ModalDriver(int deadlineMs = 30000) : m_deadline(deadlineMs)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start();
    }

    /// The next modal widget must have this object name; `step` fills it in and closes it.
    void expect(const QString& objectName, Step step)
    {
        m_steps.push_back({objectName, std::move(step)});
    }

    int handled() const { return m_handled; }
    bool allHandled() const { return m_steps.empty(); }
    const QStringList& failures() const { return m_failures; }

private:
    struct Expected {
        QString objectName;
        Step step;
    };

    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (w->property("ty3test.handled").toBool()) {
            if (m_deadline.hasExpired())
                closeStuck(w, QStringLiteral("still open at the deadline: "));
            return;
        }
        w->setProperty("ty3test.handled", true);
        if (m_steps.empty()) {
            closeStuck(w, QStringLiteral("unexpected modal widget: "));
            return;
        }
        Expected next = std::move(m_steps.front());
        m_steps.pop_front();
        if (w->objectName() != next.objectName) {
            closeStuck(w, QStringLiteral("expected %1, got: ").arg(next.objectName));
            return;
        }
        ++m_handled;
        next.step(w);
    }

    // Cancel where the dialog has a Cancel button: closing some dialogs by their frame means
    // "try again", which would only bring them back.
    void closeStuck(QWidget* w, const QString& why)
    {
        m_failures.append(why + w->objectName());
        if (auto* cancel = w->findChild<QAbstractButton*>(QStringLiteral("btnCancel")))
            cancel->click();
        else if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }

    QTimer m_timer;
    QDeadlineTimer m_deadline;
    std::deque<Expected> m_steps;
    QStringList m_failures;
    int m_handled = 0;
};

} // namespace ty3test
