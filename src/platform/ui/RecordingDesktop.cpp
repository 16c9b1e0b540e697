/*
 * Records each desktop request in the lists that tests read. Opens and starts are answered with
 * the preset success flags, and no real desktop is touched.
 */
#include "platform/ui/RecordingDesktop.h"

namespace ty3 {

RecordingDesktop::RecordingDesktop() = default;
RecordingDesktop::~RecordingDesktop() = default;

void RecordingDesktop::clear()
{
    m_opened.clear();
    m_started.clear();
    m_sounds.clear();
    m_helpTopics.clear();
    // The two success flags are not reset here; they keep whatever the test set.
    m_trayIconChanges = 0;
    m_trayToolTip.clear();
}

bool RecordingDesktop::doOpenUrl(const QUrl& url)
{
    m_opened.append(url);
    return m_openSucceeds;
}

bool RecordingDesktop::doStartProgram(const QString& path, const QStringList& arguments)
{
    m_started.append({path, arguments});
    return m_startSucceeds;
}

void RecordingDesktop::doPlaySound(const QString& wavFile)
{
    m_sounds.append(wavFile);
}

void RecordingDesktop::doShowHelp(int topic)
{
    m_helpTopics.append(topic);
    // A help window installed by the test still sees the request.
    if (helpViewer())
        helpViewer()(topic);
}

void RecordingDesktop::doSetTrayIcon(const QIcon&, const QString& toolTip)
{
    // Counts every call, even one that sets the same icon again; the icon itself is not kept.
    ++m_trayIconChanges;
    m_trayToolTip = toolTip;
}

// Visibility is not recorded.
void RecordingDesktop::doSetTrayVisible(bool)
{}

} // namespace ty3
