#pragma once

#include "platform/ui/Desktop.h"

#include <QObject>
#include <QPointer>

class QSoundEffect;
class QSystemTrayIcon;

namespace ty3 {

/// The desktop of a running program: QDesktopServices for documents, QProcess for programs,
/// QSoundEffect for sounds and QSystemTrayIcon for the tray. Sound and tray are made on first use
/// and skipped quietly where the machine has no audio output or no tray.
class QtDesktop : public QObject, public Desktop {
public:
    explicit QtDesktop(QObject* parent = nullptr);
    ~QtDesktop() override;

protected:
    bool doOpenUrl(const QUrl& url) override;
    bool doStartProgram(const QString& path, const QStringList& arguments) override;
    void doPlaySound(const QString& wavFile) override;
    void doShowHelp(int topic) override;
    void doSetTrayIcon(const QIcon& icon, const QString& toolTip) override;
    void doSetTrayVisible(bool visible) override;

private:
    QSystemTrayIcon* tray();

    QPointer<QSoundEffect> m_sound;
    QPointer<QSystemTrayIcon> m_tray;
    QIcon m_trayIcon;
    QString m_trayToolTip;
};

} // namespace ty3
