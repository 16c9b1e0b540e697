#pragma once

#include <QVariant>

#include <memory>

class TServiceLog;
class TfrmDlgMenu;

/// Registers the service-log, task and journal editors under "SERVICE", "TASK" and "JOURNAL"
/// and their pages under their class names, so that the main window's Servicing, Tasks and
/// Journal areas, the activity explorer, the record routing and the commands that start a
/// service log or a task open them.
void TY3_RegisterActivityForms();

/// Opens the service-log editor on a new log pre-filled from `ATemplate` (nullptr: a blank
/// log), which the editor owns from now on. A log that names no servicer is serviced by the
/// current user. Returns at once with the editor, or nullptr when no editor is registered.
///
/// A form that opens a log about a change it is saving goes through
/// ty3::details::newServiceLogAfterSave() instead, which waits for the save and keeps to the
/// program's profile; the data layer reaches this through ty3::programHooks().
TfrmDlgMenu* NewServiceLog(std::unique_ptr<TServiceLog> ATemplate);

/// Opens the task editor on a new task about the record `AItemID`, assigned by the current
/// user. Returns at once with the editor, or nullptr when no editor is registered.
TfrmDlgMenu* TaskForItem(const QVariant& AItemID);
