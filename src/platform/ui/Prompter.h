#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

namespace ty3 {

/// Every modal question, message box, text input, file dialog and beep of the programs goes
/// through here, so that a test can answer them in order and check what was asked.
///
/// The public calls are fixed; implementations override the do*() functions, so that default
/// arguments live in one place. GUI thread only.
class Prompter {
public:
    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~Prompter();

    /// An OK box.
    void message(const QString& text, const QString& caption = {}, Icon icon = Icon::Information)
    {
        doMessage(text, caption, icon);
    }
    /// A box with the given buttons; returns the one chosen. An empty caption means the
    /// application's display name.
    QMessageBox::StandardButton
    question(const QString& text, const QString& caption, QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
             Icon icon = Icon::Question)
    {
        return doQuestion(text, caption, buttons, defaultButton, icon);
    }
    /// One line of text; nullopt when cancelled.
    std::optional<QString> input(const QString& caption, const QString& label,
                                 const QString& initial = {})
    {
        return doInput(caption, label, initial);
    }
    /// Filters in Qt's form ("Text files (*.txt);;All files (*)"); empty when cancelled.
    QString openFileName(const QString& caption, const QString& dir, const QString& filter)
    {
        return doOpenFileName(caption, dir, filter);
    }
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter)
    {
        return doSaveFileName(caption, dir, filter);
    }
    void beep() { doBeep(); }

    /// What pressing Escape would give among the offered buttons: Cancel, Close, Abort, No or
    /// NoToAll in that order, else OK; with no button at all, OK (the box shows one).
    static QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons);

protected:
    virtual void doMessage(const QString& text, const QString& caption, Icon icon) = 0;
    virtual QMessageBox::StandardButton doQuestion(const QString& text, const QString& caption,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton,
                                                   Icon icon) = 0;
    virtual std::optional<QString> doInput(const QString& caption, const QString& label,
                                           const QString& initial) = 0;
    virtual QString doOpenFileName(const QString& caption, const QString& dir,
                                   const QString& filter) = 0;
    virtual QString doSaveFileName(const QString& caption, const QString& dir,
                                   const QString& filter) = 0;
    virtual void doBeep() = 0;
};

/// The application property that holds the process's prompter as a quintptr. Report plug-ins
/// carry their own copy of this library and find the host's prompter through it.
inline constexpr char kPrompterProperty[] = "ty3.prompter";

/// The process's prompter. When none is installed, a QtPrompter owned by the application object
/// is installed on first use (and reused after setPrompter(nullptr)).
Prompter& prompter();

/// Installs a prompter (not owned: it must outlive its registration) and returns the one
/// installed before, or nullptr. nullptr goes back to the default QtPrompter.
Prompter* setPrompter(Prompter* prompter);

/// Installs a prompter for the lifetime of the scope, then puts the previous one back.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter* prompter) : m_previous(setPrompter(prompter)) {}
    explicit ScopedPrompter(Prompter& prompter) : ScopedPrompter(&prompter) {}
    ~ScopedPrompter() { setPrompter(m_previous); }
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    Prompter* m_previous;
};

} // namespace ty3
