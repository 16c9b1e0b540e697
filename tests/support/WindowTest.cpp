/*
 * Installs a fresh scripted prompter and recording desktop for each test, and fails the test when
 * something was asked that had no answer queued. startWindows() first checks the previous prompter
 * if its test function was never finished. It then removes each scope before the object that scope
 * installed, and installs new ones. finishWindows() runs the check and then closes the editors
 * still open, while the prompter and desktop stay installed until the next startWindows().
 * m_checked counts the asks already checked, so an ask is reported at most once. FailOnUnanswered
 * runs the same check from its destructor, for a prompter that a single test function owns.
 */
#include "support/WindowTest.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace ty3test {

WindowTest::WindowTest(QObject* parent) : QObject(parent)
{}

WindowTest::~WindowTest()
{
    // Scopes first: each puts back what was installed before it.
    m_scopedDesktop.reset();
    m_scopedPrompter.reset();
}

void WindowTest::startWindows()
{
    if (!m_finished)
        checkAnswered();
    // Each scope is reset before the object it installed, since the scope refers to that object;
    // the desktop pair goes first, as in the destructor.
    m_scopedDesktop.reset();
    m_desktop.reset();
    m_scopedPrompter.reset();
    m_prompter.reset();
    m_prompter = std::make_unique<ty3::ScriptedPrompter>();
    m_scopedPrompter = std::make_unique<ty3::ScopedPrompter>(*m_prompter);
    m_desktop = std::make_unique<ty3::RecordingDesktop>();
    m_scopedDesktop = std::make_unique<ty3::ScopedDesktop>(*m_desktop);
    // The new prompter has no asks yet, so the check starts again from 0.
    m_checked = 0;
    m_finished = false;
}

void WindowTest::finishWindows()
{
    if (!m_finished)
        checkAnswered();
    // Marked finished before the editors close, so the next startWindows() does not check again
    // what the editors ask while closing.
    m_finished = true;
    closeOpenEditors();
}

namespace {

// The message lists the unexpected asks from index `from` on, then everything the prompter was
// asked. Its file and line point here, not at the test.
void failOnUnanswered(const ty3::ScriptedPrompter& prompter, qsizetype from)
{
    const QString unanswered = unansweredAsks(prompter, from);
    // A function that failed already has said what went wrong first.
    if (unanswered.isEmpty() || QTest::currentTestFailed())
        return;
    const QString message =
        QStringLiteral("Asked with no answer queued (answered as Escape would):\n") + unanswered +
        QStringLiteral("\nAll that was asked:\n") + prompter.describe();
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

} // namespace

void WindowTest::checkAnswered()
{
    if (!m_prompter)
        return;
    // With 3 asks checked before and 5 now, only asks 3 and 4 are examined, and m_checked becomes
    // 5.
    const qsizetype from = m_checked;
    m_checked = m_prompter->asks().size();
    failOnUnanswered(*m_prompter, from);
}

FailOnUnanswered::~FailOnUnanswered()
{
    failOnUnanswered(m_prompter, 0);
}

QString unansweredAsks(const ty3::ScriptedPrompter& prompter, qsizetype from)
{
    QStringList lines;
    const QList<ty3::ScriptedPrompter::Ask>& asks = prompter.asks();
    for (qsizetype i = from; i < asks.size(); ++i) {
        if (asks.at(i).unexpected)
            lines.append(ty3::ScriptedPrompter::describe(asks.at(i)));
    }
    return lines.join(QLatin1Char('\n'));
}

void closeOpenEditors()
{
    // By class name: the support code does not link the forms. An editor may own another.
    QList<QPointer<QWidget>> editors;
    // QPointer is used because deleting one editor can delete another it owns. That editor's
    // pointer then turns null, and deleting a null pointer does nothing.
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->inherits("TfrmDlgMenu"))
            editors.append(w);
    }
    for (const QPointer<QWidget>& e : std::as_const(editors))
        delete e.data();
    // Windows released with deleteLater() go only when DeferredDelete events are dispatched; this
    // dispatches them outside the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace ty3test
