#pragma once

#include "platform/ui/Prompter.h"

#include <QList>

#include <deque>
#include <variant>

namespace ty3 {

/// A prompter for tests: answers come from a queue filled in advance, and every call is recorded.
///
/// Questions take a queued button, inputs a queued text (or a cancel), file dialogs a queued file
/// name (empty = cancelled). Message boxes have only OK: they are recorded but take no answer.
/// A call takes the next answer only when it fits (the right kind, a button that is offered);
/// otherwise, or when the queue is empty, the call is recorded as unexpected, the answer stays
/// queued, and the call gets what Escape would give: escapeButton() of the offered buttons,
/// nullopt, an empty file name; a warning naming the call is logged too. Nothing ever waits.
/// Beeps are only counted.
class ScriptedPrompter final : public Prompter {
public:
    enum class Kind { Message, Question, Input, OpenFile, SaveFile };

    struct Ask {
        Kind kind = Kind::Message;
        QString caption;
        /// The message or question; the label of an input.
        QString text;
        /// The initial text of an input.
        QString initial;
        /// The folder and filter of a file dialog.
        QString dir;
        QString filter;
        /// Offered buttons of a question (OK for a message) and the default one.
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        Icon icon = Icon::None;
        /// No fitting answer was queued.
        bool unexpected = false;
        /// What the call returned: the button of a question (OK for a message), the text of an
        /// input (nullopt = cancelled), the file name of a file dialog.
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        std::optional<QString> reply;
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    ScriptedPrompter& answerButton(QMessageBox::StandardButton button);
    ScriptedPrompter& answerInput(const std::optional<QString>& text);
    ScriptedPrompter& cancelInput() { return answerInput(std::nullopt); }
    ScriptedPrompter& answerFile(const QString& fileName);

    const QList<Ask>& asks() const { return m_asks; }
    QList<Ask> unexpected() const;
    int beeps() const { return m_beeps; }
    /// Answers not yet taken.
    qsizetype pendingAnswers() const { return qsizetype(m_answers.size()); }
    /// Forgets answers, asks and beeps.
    void clear();

    /// One line per ask, for failure messages:
    /// `question "Save changes?" caption "Tessaly" [Yes|No|Cancel] default Yes -> No`.
    QString describe() const;
    static QString describe(const Ask& ask);
    static QString kindName(Kind kind);
    /// "Yes|No|Cancel".
    static QString buttonNames(QMessageBox::StandardButtons buttons);

protected:
    void doMessage(const QString& text, const QString& caption, Icon icon) override;
    QMessageBox::StandardButton doQuestion(const QString& text, const QString& caption,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           Icon icon) override;
    std::optional<QString> doInput(const QString& caption, const QString& label,
                                   const QString& initial) override;
    QString doOpenFileName(const QString& caption, const QString& dir,
                           const QString& filter) override;
    QString doSaveFileName(const QString& caption, const QString& dir,
                           const QString& filter) override;
    void doBeep() override;

private:
    struct ButtonAnswer {
        QMessageBox::StandardButton button;
    };
    struct InputAnswer {
        std::optional<QString> text;
    };
    struct FileAnswer {
        QString fileName;
    };
    using Answer = std::variant<ButtonAnswer, InputAnswer, FileAnswer>;

    QString fileName(Kind kind, const QString& caption, const QString& dir, const QString& filter);
    void record(Ask ask);

    std::deque<Answer> m_answers;
    QList<Ask> m_asks;
    int m_beeps = 0;
};

} // namespace ty3
