#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class QIcon;

// The alarm routines of the client: the check the main window runs on its timer, and the
// per-user values kept under "\Software\Corvane\Tessaly 3".

/// Brings `Alarms` up to date (re-arms snoozed alarms whose time has come, deletes those whose
/// condition has ended, raises those whose kind the `Options` row switches on) in one transaction,
/// and tells whether any alarm is newer than the last check; then the alarm lists are refreshed
/// (when there are new ones) and the time of this check becomes the last check. Only one check
/// runs at a time: a call made while one runs returns false at once. Throws ty3::DatabaseError
/// when a statement fails; nothing is changed then and the last check keeps its old time.
bool TY3_Alarms_NewAlarms();

/// "Last Checked Alarms" as a date-time, or Null when the value does not exist.
QVariant TY3_Alarms_GetLastChecked();
/// Writes "Last Checked Alarms" (a date number: days since 30 December 1899).
void TY3_Alarms_SetLastChecked(const QDateTime& ADateTime);
/// "Alarm Sound": the WAV file the main window plays for new alarms; empty when missing.
QString TY3_Alarms_GetAlarmSound();

/// How the alarm list shows an `AlarmType`: its text, and its picture (0 to 10); the picture is
/// -1 and the text the type itself for a type the list does not know.
QString TY3_Alarms_Caption(const QString& AAlarmType);
int TY3_Alarms_ImageIndex(const QString& AAlarmType);
/// The pictures of the alarm kinds, by index.
QIcon TY3_Alarms_Image(int AIndex);
