#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QAbstractButton;
class QWidget;

namespace ty3 {

/// Everything the programs ask of the desktop besides prompts: opening links and documents,
/// starting a sibling program, playing a sound, the tray icon and the help window. One per
/// process, registered on the application object like the prompter, so that a test can record
/// the calls and a report plug-in reaches the host's.
///
/// The public calls are fixed and carry the rules that must hold whatever the implementation
/// (an executable is never opened); implementations override the do*() functions. GUI thread only.
class Desktop {
public:
    enum class OpenResult {
        Opened,
        /// Not a web or mail link nor a document: an executable, a script, an unknown scheme.
        Refused,
        /// Allowed, but nothing could open it (no such file, no program for it).
        Failed,
    };

    /// The help window's table of contents, for showHelp().
    static constexpr int kHelpContents = -1;

    virtual ~Desktop();

    /// Opens a link or a document the way the desktop opens it for the user: "http", "https",
    /// "ftp" and "mailto" links, and local files or folders ("file:" URLs or plain paths) that
    /// are not programs. Anything else is refused and never reaches the desktop.
    OpenResult openDocument(const QString& target);

    /// Starts a program detached from this one; false when it could not be started. The path
    /// must name an existing file: nothing is looked up on PATH.
    bool startProgram(const QString& path, const QStringList& arguments = {});

    /// Starts playing a WAV file and returns at once. While the same file is still playing it is
    /// not started again. An empty name plays nothing; without an audio device nothing plays.
    void playSound(const QString& wavFile);

    /// A topic of the program's help, or kHelpContents.
    void showHelp(int topic) { doShowHelp(topic); }
    /// Installed by installHelpWindow() (HelpWindow.h); until then help requests are only logged.
    void setHelpViewer(std::function<void(int topic)> viewer) { m_helpViewer = std::move(viewer); }

    /// The one tray icon of the process; hidden until asked for. Without a tray nothing shows,
    /// but the asked state is kept.
    void setTrayIcon(const QIcon& icon, const QString& toolTip = {});
    void setTrayVisible(bool visible);
    bool isTrayVisible() const { return m_trayVisible; }
    /// Called when the user clicks or double-clicks the tray icon.
    void setTrayActivated(std::function<void()> handler) { m_trayActivated = std::move(handler); }

    /// The URL a target stands for when it may be opened, or an invalid URL when it may not.
    static QUrl documentUrl(const QString& target);
    /// A local file that starting would run: executable bits, desktop entries, Windows programs
    /// and scripts that a file manager may hand to an interpreter.
    static bool isProgramFile(const QString& path);
    /// A program's file on this platform from the name the system knows it by: "Moldwell.exe"
    /// becomes "moldwell".
    static QString executableName(const QString& programName);
    /// The sibling program beside the running one: programFolder() plus executableName().
    static QString siblingProgram(const QString& programName);
    /// The folder sibling programs are looked for in: the running program's, unless a test has
    /// pointed it at a folder of its own (empty goes back to the program's).
    static QString programFolder();
    static void setProgramFolder(const QString& folder);

protected:
    virtual bool doOpenUrl(const QUrl& url) = 0;
    virtual bool doStartProgram(const QString& path, const QStringList& arguments) = 0;
    virtual void doPlaySound(const QString& wavFile) = 0;
    virtual void doShowHelp(int topic) = 0;
    virtual void doSetTrayIcon(const QIcon& icon, const QString& toolTip) = 0;
    virtual void doSetTrayVisible(bool visible) = 0;

    /// For implementations: the user activated the tray icon.
    void trayActivated();
    /// For implementations: the viewer installed by the help window, if any.
    const std::function<void(int)>& helpViewer() const { return m_helpViewer; }

private:
    std::function<void(int)> m_helpViewer;
    std::function<void()> m_trayActivated;
    bool m_trayVisible = false;
};

/// The application property that holds the process's desktop as a quintptr.
inline constexpr char kDesktopProperty[] = "ty3.desktop";

/// The process's desktop; a QtDesktop owned by the application object when none is installed.
Desktop& desktop();

/// Installs a desktop (not owned) and returns the one installed before, or nullptr. nullptr goes
/// back to the default QtDesktop.
Desktop* setDesktop(Desktop* desktop);

/// F1 anywhere in the window does what its Help button does.
void helpKey(QWidget* window, QAbstractButton* helpButton);
/// F1 anywhere in the window shows the help topic.
void helpKey(QWidget* window, int topic);

/// Installs a desktop for the lifetime of the scope.
class ScopedDesktop {
public:
    explicit ScopedDesktop(Desktop& desktop) : m_previous(setDesktop(&desktop)) {}
    ~ScopedDesktop() { setDesktop(m_previous); }
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;

private:
    Desktop* m_previous;
};

} // namespace ty3
