#pragma once

// The set-up and tear-down that the tests of windows share.
//
// To adopt it: derive the test class from ty3test::WindowTest instead of QObject (keep
// Q_OBJECT); call startWindows() where the test made its prompter (init(), or the function that
// opens the database and makes the data modules); call finishWindows() first in cleanup(), then
// tear down what the test made itself. Queue answers on m_prompter and read what the desktop was
// asked from m_desktop, as before; drop the test's own prompter, desktop and their scopes.
//
// finishWindows() fails the test function when a question, an input or a file dialog came that
// nobody queued an answer for (the prompter answers it as Escape would, which hides a wrong
// flow), then closes the record editors still open and lets the windows deleted later go. The
// prompter and desktop stay installed for the rest of cleanup() (closing a window may still ask)
// and until the next startWindows(): no real box or program is ever reached.

#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ty3test {

class WindowTest : public QObject {
public:
    explicit WindowTest(QObject* parent = nullptr);
    ~WindowTest() override;

protected:
    /// A fresh scripted prompter and recording desktop, installed for the whole process. The
    /// ones before are checked first when their test function has not been finished.
    void startWindows();
    /// First in cleanup(): the check for unanswered questions, then the open editors closed.
    void finishWindows();

    std::unique_ptr<ty3::ScriptedPrompter> m_prompter;
    std::unique_ptr<ty3::RecordingDesktop> m_desktop;

private:
    void checkAnswered();

    std::unique_ptr<ty3::ScopedPrompter> m_scopedPrompter;
    std::unique_ptr<ty3::ScopedDesktop> m_scopedDesktop;
    qsizetype m_checked = 0; // asks of m_prompter already checked
    bool m_finished = true;
};

/// The questions, inputs and file dialogs `prompter` met with no answer queued, one a line; empty
/// when every one had its answer.
QString unansweredAsks(const ty3::ScriptedPrompter& prompter, qsizetype from = 0);

/// Closes (deletes) every record editor still open, then what was left to deleteLater().
void closeOpenEditors();

/// For a prompter of one test function's own: when this goes (declare it after the prompter), a
/// question nobody queued an answer for fails the function, as finishWindows() does.
class FailOnUnanswered {
public:
    explicit FailOnUnanswered(const ty3::ScriptedPrompter& prompter) : m_prompter(prompter) {}
    ~FailOnUnanswered();
    FailOnUnanswered(const FailOnUnanswered&) = delete;
    FailOnUnanswered& operator=(const FailOnUnanswered&) = delete;

private:
    const ty3::ScriptedPrompter& m_prompter;
};

} // namespace ty3test
