#pragma once

#include "platform/ui/Desktop.h"

#include <QList>

namespace ty3 {

/// A desktop for tests: nothing reaches the real desktop; every call that passed the rules of
/// Desktop is recorded, and the test decides whether opening and starting succeed.
class RecordingDesktop final : public Desktop {
public:
    struct Start {
        QString path;
        QStringList arguments;
    };

    RecordingDesktop();
    ~RecordingDesktop() override;

    /// What doOpenUrl and doStartProgram report; true unless set otherwise.
    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }
    void setStartSucceeds(bool succeeds) { m_startSucceeds = succeeds; }

    /// URLs handed to the desktop (refused targets never get here).
    const QList<QUrl>& opened() const { return m_opened; }
    const QList<Start>& started() const { return m_started; }
    const QStringList& sounds() const { return m_sounds; }
    const QList<int>& helpTopics() const { return m_helpTopics; }
    /// How often the tray icon was set, and the last tool tip.
    int trayIconChanges() const { return m_trayIconChanges; }
    QString trayToolTip() const { return m_trayToolTip; }

    /// Acts as a click on the tray icon.
    void activateTray() { trayActivated(); }

    void clear();

protected:
    bool doOpenUrl(const QUrl& url) override;
    bool doStartProgram(const QString& path, const QStringList& arguments) override;
    void doPlaySound(const QString& wavFile) override;
    void doShowHelp(int topic) override;
    void doSetTrayIcon(const QIcon& icon, const QString& toolTip) override;
    void doSetTrayVisible(bool visible) override;

private:
    bool m_openSucceeds = true;
    bool m_startSucceeds = true;
    QList<QUrl> m_opened;
    QList<Start> m_started;
    QStringList m_sounds;
    QList<int> m_helpTopics;
    int m_trayIconChanges = 0;
    QString m_trayToolTip;
};

} // namespace ty3
