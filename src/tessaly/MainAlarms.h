#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class TfrmDlgAlarms;
class TfrmMain;

/// The main window's alarm indication. Every tick of `tmAlarms` runs the alarm check; when it
/// finds new alarms the bell in the header (`imgAlarms`) starts ringing and the tray icon shows
/// and cycles, and from then on each tick plays the "Alarm Sound" too, until the user opens the
/// alarm list ("Alarms" in the View menu, or a click on the bell or the tray icon). A failing
/// check is shown once, not at every tick, until a check succeeds again.
class TMainAlarms : public QObject {
    Q_OBJECT
public:
    /// Takes over the window's `tmAlarms`, `imgAlarms` and `actAlarms`, and starts the timer.
    explicit TMainAlarms(TfrmMain* AMain);
    ~TMainAlarms() override;

    static constexpr int kFrames = 4;
    static constexpr int kIdleFrame = 3;

    /// One tick of `tmAlarms`.
    void tmAlarmsTimer();
    /// "Alarms": shows the alarm list (the one already open, if any), stops the bell and hides
    /// the tray icon.
    void actAlarmsExecute();
    /// A click or double-click on the tray icon: brings the program forward, then "Alarms".
    void trayAlarmClick();

    bool IsAnimating() const { return m_animation.isActive(); }
    /// The bell's frame shown now (kIdleFrame while it is still).
    int Frame() const { return m_frame; }
    /// The alarm list this window opened, while it is open.
    TfrmDlgAlarms* AlarmList() const;

    /// The pictures: the bell's frames and the tray's icons.
    static QPixmap BellFrame(int AFrame);
    static QIcon TrayIcon(int AIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startIndication();
    void stopIndication();
    void showFrame(int AFrame);
    void showTrayIcon(int AIndex);

    TfrmMain* m_main;
    QTimer m_animation; // the bell, 75 ms a frame
    QTimer m_trayCycle; // the tray icon, 130 ms an icon
    int m_frame = kIdleFrame;
    int m_trayIcon = kIdleFrame;
    bool m_checking = false;
    bool m_failureShown = false;
    QPointer<TfrmDlgAlarms> m_list;
};
