/*
 * Carries out the desktop requests of a running program through Qt. URLs go to QDesktopServices,
 * but a local file that does not exist is refused first. Programs start detached only when the
 * path is an executable file. Sounds play through one QSoundEffect that is made on first use. The
 * tray icon is built lazily by tray() from the icon and tool tip that doSetTrayIcon keeps. Without
 * a QApplication, sounds and the tray are skipped.
 */
#include "platform/ui/QtDesktop.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QSoundEffect>
#include <QSystemTrayIcon>

namespace ty3 {

namespace {

bool hasWidgets()
{
    // True only under a QApplication; a QCoreApplication or QGuiApplication alone fails the cast,
    // so every widget-based feature below is skipped.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

QtDesktop::QtDesktop(QObject* parent) : QObject(parent)
{}

QtDesktop::~QtDesktop()
{
    delete m_tray;
    delete m_sound;
}

bool QtDesktop::doOpenUrl(const QUrl& url)
{
    // A missing local file fails here without reaching the desktop; any URL that is not a local
    // file is passed on unchecked.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

bool QtDesktop::doStartProgram(const QString& path, const QStringList& arguments)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), arguments);
}

void QtDesktop::doPlaySound(const QString& wavFile)
{
    if (!hasWidgets() || QMediaDevices::audioOutputs().isEmpty())
        return;
    // Made absolute so the comparison below matches a repeat of the same file, whatever form the
    // path was given in.
    const QUrl source = QUrl::fromLocalFile(QFileInfo(wavFile).absoluteFilePath());
    if (!m_sound)
        m_sound = new QSoundEffect(this);
    // The alarm repeats its sound on a timer; one still playing is left to finish.
    if (m_sound->isPlaying() && m_sound->source() == source)
        return;
    m_sound->stop();
    m_sound->setSource(source);
    m_sound->play();
}

void QtDesktop::doShowHelp(int topic)
{
    if (helpViewer())
        helpViewer()(topic);
    else
        qWarning("ty3::QtDesktop: no help window for topic %d", topic);
}

QSystemTrayIcon* QtDesktop::tray()
{
    // Made only on a call where widgets and a system tray both exist; until then, the icon and
    // tool tip just wait in the two members.
    if (!m_tray && hasWidgets() && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(m_trayIcon, this);
        m_tray->setToolTip(m_trayToolTip);
        QObject::connect(m_tray, &QSystemTrayIcon::activated, this,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             // Only a click or a double click reaches trayActivated();
                             // context-menu and middle clicks are ignored.
                             if (reason == QSystemTrayIcon::Trigger ||
                                 reason == QSystemTrayIcon::DoubleClick)
                                 trayActivated();
                         });
    }
    return m_tray;
}

void QtDesktop::doSetTrayIcon(const QIcon& icon, const QString& toolTip)
{
    m_trayIcon = icon;
    m_trayToolTip = toolTip;
    // Before the tray exists, the values are only kept; tray() applies them when it creates the
    // icon.
    if (m_tray) {
        m_tray->setIcon(icon);
        m_tray->setToolTip(toolTip);
    }
}

// Showing builds the tray when needed, but hiding never builds one, so a hide before any show does
// nothing.
void QtDesktop::doSetTrayVisible(bool visible)
{
    // No tray (a bare X server, the test platform): the icon is skipped quietly.
    if (QSystemTrayIcon* t = visible ? tray() : m_tray.data())
        t->setVisible(visible);
}

} // namespace ty3
