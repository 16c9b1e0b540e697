/*
 * Runs the periodic alarm check and keeps the per-user alarm values under the product's settings
 * key. TY3_Alarms_NewAlarms passes the last check time, the main connection and an option-flag
 * lookup to the alarm procedure. It refreshes the alarm lists only when new alarms appeared, then
 * stores the check's time. The kShown table drives both captions and pictures: a type's position
 * in it is its picture index, and the pictures are drawn once, on first request.
 */
#include "tessaly/TY3_Alarms.h"

#include "api/AlarmProcedures.h"
#include "api/Connection.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_ProgramHooks.h"
#include "common/FormRegistry.h"
#include "platform/settings/Settings.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QScopedValueRollback>

namespace {

const QString kLastChecked = QStringLiteral("Last Checked Alarms");
const QString kAlarmSound = QStringLiteral("Alarm Sound");

// A fresh settings object on the product key for each call; nothing is cached between reads and
// writes.
ty3::Settings productKey()
{
    return ty3::Settings(QString::fromLatin1(ty3::kProductKey));
}

/// How the list shows each kind, in picture order; the last four are never raised here.
struct Shown {
    const char* type;
    const char* caption;
    const char* mark; // the sign drawn on the picture
    unsigned colour;  // its background
};

const Shown kShown[] = {
    {"Alarm_Overdue_Task", "Task overdue", "T", 0xd9822b},
    {"Alarm_Overdue_Service", "Servicing overdue", "S", 0xd9822b},
    {"Alarm_Overdue_Miscellany", "Miscellany overdue", "L", 0xd9822b},
    {"Alarm_UnderStock_Miscellany", "Below minimum stock level", "\u2193", 0x7b52ab},
    {"Alarm_NoWarranty_Machine", "Machine warranty expired", "M", 0xc0392b},
    {"Alarm_NoWarranty_Part", "Part warranty expired", "P", 0xc0392b},
    // "maintenence": the spelling these texts have always had; reports and searches match it.
    {"Alarm_ContractExpired", "Software maintenence contract expired", "C", 0xc0392b},
    {"Alarm_New_Device", "New device detected", "+", 0x2e8b57},
    {"Alarm_New_Software", "New software detected", "+", 0x2e7bb0},
    {"Alarm_Missing_Device", "Device not found", "?", 0x2e8b57},
    {"Alarm_Missing_Software", "Software not found", "?", 0x2e7bb0},
};

// Draws a filled circle with the kind's mark in white, at 16 and 32 pixels. The circle is inset by
// half a pixel so its antialiased edge stays inside the pixmap.
QIcon drawImage(const Shown& s)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(s.colour));
        p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        QFont f(QStringLiteral("Sans"));
        f.setBold(true);
        // The mark is sized as size*11/16 pixels: 11 on the 16-pixel picture and 22 on the
        // 32-pixel one.
        f.setPixelSize(size * 11 / 16);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromUtf8(s.mark));
        // The painter is ended before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

bool TY3_Alarms_NewAlarms()
{
    // A check waiting on an error box must not start another under it.
    static bool running = false;
    // A call made while a check is still running, such as from the timer while an error box is
    // open, returns false without checking.
    if (running)
        return false;
    // The rollback clears the flag on every exit, a thrown error included.
    const QScopedValueRollback<bool> busy(running, true);

    const QVariant last = TY3_Alarms_GetLastChecked();
    ty3::ProgramHooks& hooks = ty3::programHooks();
    const ty3::alarms::CheckResult result = ty3::alarms::runCheck(
        ty3::mainConnection(), [&hooks](const QString& flag) { return hooks.OptionFlag(flag); },
        last.isNull() ? QDateTime() : last.toDateTime());
    // Lists are refreshed only when there are new alarms, and only if the refresh module exists.
    if (result.newAlarms && dmRefresh)
        dmRefresh->FrsAlarms.Refresh();
    // Reached only when runCheck returns, so a thrown error leaves the stored time unchanged; the
    // time stored is the one the check reported.
    TY3_Alarms_SetLastChecked(result.checkedAt);
    return result.newAlarms;
}

QVariant TY3_Alarms_GetLastChecked()
{
    const QDateTime value = productKey().readDateTime(kLastChecked);
    // An invalid stored value becomes a Null QVariant that still carries the QDateTime type.
    return value.isValid() ? QVariant(value) : QVariant(QMetaType(QMetaType::QDateTime));
}

void TY3_Alarms_SetLastChecked(const QDateTime& ADateTime)
{
    ty3::Settings key = productKey();
    key.writeDateTime(kLastChecked, ADateTime);
    key.sync();
}

QString TY3_Alarms_GetAlarmSound()
{
    return productKey().readString(kAlarmSound);
}

QString TY3_Alarms_Caption(const QString& AAlarmType)
{
    const int index = TY3_Alarms_ImageIndex(AAlarmType);
    // For example, "Alarm_Overdue_Task" has index 0 and shows as "Task overdue"; an unknown type
    // gives -1 and is returned unchanged.
    return index < 0 ? AAlarmType : QString::fromUtf8(kShown[index].caption);
}

int TY3_Alarms_ImageIndex(const QString& AAlarmType)
{
    for (int i = 0; i < int(std::size(kShown)); ++i) {
        // Case-insensitive and first match wins; the index found is also the picture index.
        if (AAlarmType.compare(QLatin1String(kShown[i].type), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QIcon TY3_Alarms_Image(int AIndex)
{
    // Built once, on the first call, in kShown order.
    static const QList<QIcon> images = [] {
        QList<QIcon> out;
        for (const Shown& s : kShown)
            out.append(drawImage(s));
        return out;
    }();
    // Any index out of range, -1 included, gives an empty icon.
    return AIndex >= 0 && AIndex < images.size() ? images.at(AIndex) : QIcon();
}
