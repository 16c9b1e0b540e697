/*
 * Runs the main window's alarm indication. The window's alarm timer runs the alarm check at each
 * tick. When the check finds new alarms, two timers of this object start stepping the header bell
 * and the tray icon through four pictures, each drawn once and kept. Opening the alarm list, by
 * the action, a click on the bell or a click on the tray, stops both timers and returns to the
 * idle picture. The check keeps a flag against a second run starting during the first, and checks
 * that this object still exists after an error box.
 */
#include "tessaly/MainAlarms.h"

#include "api/ConnectionWatch.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "tessaly/DlgAlarms.h"
#include "tessaly/Main.h"
#include "tessaly/TY3_Alarms.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>

namespace {

/// The bell, swung by `angle` degrees about its top; grey and still when not ringing.
QPixmap drawBell(int size, double angle, bool ringing)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws in 32-unit coordinates at any size; for a 16-pixel picture the scale is 0.5.
    p.scale(size / 32.0, size / 32.0);
    // Room for the swing and the strokes inside the picture.
    p.translate(16, 16);
    p.scale(0.8, 0.8);
    p.translate(-16, -16);
    if (ringing) {
        // Short strokes beside the bell on the side it swings away from.
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.6, Qt::SolidLine, Qt::RoundCap));
        // A tilt of -18 gives side 1, so the strokes sit at x = 29 on the right; an upright bell
        // (0) gets no strokes.
        const double side = angle < 0 ? 1.0 : angle > 0 ? -1.0 : 0.0;
        if (side != 0.0) {
            const double x = 16 + side * 13;
            p.drawLine(QPointF(x, 9), QPointF(x + side * 2.5, 7));
            p.drawLine(QPointF(x + side * 0.5, 14), QPointF(x + side * 3.5, 14));
        }
    }
    // Rotates about (16, 4), the bell's top knob, so the bell swings as if hung from it.
    p.translate(16, 4);
    p.rotate(angle);
    p.translate(-16, -4);
    QPainterPath bell;
    bell.moveTo(16, 5);
    bell.cubicTo(24, 5, 24, 14, 25, 20);
    bell.lineTo(28, 25);
    bell.lineTo(4, 25);
    bell.lineTo(7, 20);
    bell.cubicTo(8, 14, 8, 5, 16, 5);
    if (ringing) {
        p.setPen(QPen(QColor(0x7a, 0x5a, 0x00), 1.2));
        p.setBrush(QColor(0xf5, 0xc2, 0x1b));
    } else {
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
        p.setBrush(QColor(0xd0, 0xd0, 0xd0));
    }
    p.drawPath(bell);
    p.drawEllipse(QPointF(16, 27.5), 2.5, 2.5);
    p.drawEllipse(QPointF(16, 3.5), 1.5, 1.5);
    return pm;
}

// Frames 0 and 2 tilt opposite ways and frames 1 and 3 are upright, so the ringing cycle passes
// -18°, 0°, +18° and then the grey still bell of kIdleFrame.
double swing(int frame)
{
    switch (frame) {
    case 0:
        return -18.0;
    case 2:
        return 18.0;
    default:
        return 0.0;
    }
}

} // namespace

TMainAlarms::TMainAlarms(TfrmMain* AMain) : QObject(AMain), m_main(AMain)
{
    setObjectName(QStringLiteral("MainAlarms"));
    m_animation.setInterval(75);
    m_trayCycle.setInterval(130);
    // The modulo wraps frame 3 back to 0, so the pictures repeat while the timer runs.
    connect(&m_animation, &QTimer::timeout, this, [this] { showFrame((m_frame + 1) % kFrames); });
    connect(&m_trayCycle, &QTimer::timeout, this,
            [this] { showTrayIcon((m_trayIcon + 1) % kFrames); });

    QLabel* image = m_main->imgAlarms;
    image->setToolTip(QStringLiteral("Alarms"));
    image->setCursor(Qt::PointingHandCursor);
    image->installEventFilter(this);
    // Starts on the still bell, with the tray icon set but hidden until alarms arrive.
    showFrame(kIdleFrame);

    ty3::Desktop& desktop = ty3::desktop();
    showTrayIcon(kIdleFrame);
    desktop.setTrayVisible(false);
    desktop.setTrayActivated(ty3::handler([this] { trayAlarmClick(); }));

    m_main->actAlarms->setEnabled(true);
    connect(m_main->actAlarms, &QAction::triggered, this,
            ty3::handler([this] { actAlarmsExecute(); }));
    connect(m_main->tmAlarms, &QTimer::timeout, this, [this] { tmAlarmsTimer(); });
    m_main->tmAlarms->start();
}

TMainAlarms::~TMainAlarms()
{
    ty3::Desktop& desktop = ty3::desktop();
    // Clears the tray's click handler so that a later tray click does not reach this object once
    // it is gone.
    desktop.setTrayActivated(nullptr);
    desktop.setTrayVisible(false);
}

void TMainAlarms::tmAlarmsTimer()
{
    // Without the server the check cannot run; the user knows, and is asked again by what they
    // do next, not by this timer.
    if (m_checking || TConnectionWatch::instance().isLost())
        return;
    // The window may go while the error box below is open: the flag is reset only while it is
    // still there.
    const QPointer<TMainAlarms> self(this);
    // The flag is set before any call below, so a tick that arrives during this one returns at
    // once.
    m_checking = true;
    // Resets the flag on every exit, including the early return after the error box.
    const auto checked = qScopeGuard([this, &self] {
        if (self)
            m_checking = false;
    });
    // No tick while an error box of this one is open.
    QTimer* timer = m_main->tmAlarms;
    const bool wasActive = timer->isActive();
    timer->stop();

    bool newAlarms = false;
    try {
        newAlarms = TY3_Alarms_NewAlarms();
        // A successful check clears the flag, so the next failure is shown again.
        m_failureShown = false;
    } catch (const std::exception& e) {
        // A database that has gone away fails at every tick: say so once.
        if (!m_failureShown) {
            m_failureShown = true;
            ty3::showError(e);
            // If this object went while the box was open, nothing more of it or of the timer is
            // touched.
            if (!self)
                return;
        }
    }
    // Only the first detection restarts the pictures; later ticks with new alarms leave a running
    // animation alone.
    if (newAlarms && !IsAnimating())
        startIndication();
    // While the bell rings, every tick plays the sound, whether or not this check found anything
    // new.
    if (IsAnimating()) {
        const QString sound = TY3_Alarms_GetAlarmSound();
        if (!sound.isEmpty())
            ty3::desktop().playSound(sound);
    }
    // Restarts only a timer that was running, so a timer stopped elsewhere stays stopped.
    if (wasActive)
        timer->start();
}

TfrmDlgAlarms* TMainAlarms::AlarmList() const
{
    return m_list.data();
}

void TMainAlarms::actAlarmsExecute()
{
    // The guarded pointer becomes null when the list is destroyed, so the next call makes a new
    // one.
    if (!m_list)
        m_list = new TfrmDlgAlarms(m_main);
    m_list->show();
    m_list->raise();
    m_list->activateWindow();
    stopIndication();
}

void TMainAlarms::trayAlarmClick()
{
    if (!QApplication::activeWindow())
        m_main->showMinimized();
    // Clears the minimized state so a minimized window comes back before it is raised.
    m_main->setWindowState((m_main->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
    actAlarmsExecute();
}

bool TMainAlarms::eventFilter(QObject* watched, QEvent* event)
{
    // Both events are handled, so each click of a double-click runs the action; on the second
    // click the list is already open.
    if (watched == m_main->imgAlarms && (event->type() == QEvent::MouseButtonRelease ||
                                         event->type() == QEvent::MouseButtonDblClick)) {
        // The first click opens the list; the second of a double-click finds it open.
        ty3::guard([this] { actAlarmsExecute(); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TMainAlarms::startIndication()
{
    showFrame(0);
    m_animation.start();
    showTrayIcon(0);
    ty3::desktop().setTrayVisible(true);
    m_trayCycle.start();
}

void TMainAlarms::stopIndication()
{
    m_animation.stop();
    showFrame(kIdleFrame);
    m_trayCycle.stop();
    ty3::desktop().setTrayVisible(false);
    showTrayIcon(kIdleFrame);
}

void TMainAlarms::showFrame(int AFrame)
{
    m_frame = AFrame;
    m_main->imgAlarms->setPixmap(BellFrame(AFrame));
}

void TMainAlarms::showTrayIcon(int AIndex)
{
    m_trayIcon = AIndex;
    ty3::desktop().setTrayIcon(TrayIcon(AIndex), QStringLiteral("Tessaly - new alarms"));
}

QPixmap TMainAlarms::BellFrame(int AFrame)
{
    // Built once on the first call and shared afterwards; value() gives an empty pixmap for an
    // index outside 0–3.
    static const QList<QPixmap> frames = [] {
        QList<QPixmap> out;
        for (int i = 0; i < kFrames; ++i)
            out.append(drawBell(32, swing(i), i != kIdleFrame));
        return out;
    }();
    return frames.value(AFrame);
}

QIcon TMainAlarms::TrayIcon(int AIndex)
{
    static const QList<QIcon> icons = [] {
        QList<QIcon> out;
        for (int i = 0; i < kFrames; ++i) {
            QIcon icon;
            // Three sizes let the tray pick the one nearest its own.
            for (const int size : {16, 22, 32})
                icon.addPixmap(drawBell(size, swing(i), i != kIdleFrame));
            out.append(icon);
        }
        return out;
    }();
    return icons.value(AIndex);
}
