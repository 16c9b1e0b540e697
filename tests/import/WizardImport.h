#pragma once

#include "brimfeed/ImportWizard.h"
#include "brimfeed/TfrmMain.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/WindowTest.h"

#include <QComboBox>
#include <QPushButton>
#include <QStringList>

#include <memory>

namespace ty3test {

/// An import as the user makes it: a fresh database of one engine, the table chosen in
/// Brimfeed's window and OK pressed; the wizard that opens is handed to the test's script. The
/// test queues its answers on `prompter` before run(); a question nobody queued an answer for
/// fails the test function when this goes.
class WizardImport {
public:
    explicit WizardImport(const QString& engine) { freshDatabase(engineFromName(engine)); }

    /// Shows the window with `table` chosen and presses OK; `script` drives the wizard and
    /// returns its result. The window stays until this goes.
    void run(const QString& table, TfrmMain::WizardRunner script)
    {
        m_form = std::make_unique<TfrmMain>();
        m_form->show();
        m_form->findChild<QComboBox*>(QStringLiteral("cboTable"))->setCurrentText(table);
        m_form->setWizardRunner(std::move(script));
        m_form->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    }

    /// For a script: notes what went wrong (the test checks `problems`) and cancels the wizard.
    int fail(const QString& why)
    {
        problems << why;
        return int(QDialog::Rejected);
    }

    ty3::ScriptedPrompter prompter;
    QStringList problems;

private:
    ty3::ScopedPrompter m_scope{prompter};
    FailOnUnanswered m_answered{prompter};
    std::unique_ptr<TfrmMain> m_form; // goes first, while the prompter is still installed
};

} // namespace ty3test
