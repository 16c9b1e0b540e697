#pragma once

#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"

#include <QObject>

class QAction;
#include <QString>

/// The report data module: only the dialog that looks for the template editor.
class TdmReports : public QObject {
    Q_OBJECT
public:
    explicit TdmReports(QObject* parent = nullptr);

    TOpenDialog* const dlgSelectFile;
};

extern TdmReports* dmReports;

/// Runs a report: loads "VR3_" + AReportName + ".so" from the program's folder, calls its
/// "TY3_Report_" + AReportName with the report type, the connection globals and the criterion,
/// and waits for it. Any failure (no library, no procedure, a failing report) ends in a beep
/// through the prompt interface and a line on standard error; nothing is shown and nothing is
/// thrown. The screen cursor is the same afterwards as before.
void Data_Reports_Report(const QString& AReportName, TReportMethod AReportType,
                         const QString& ACriterion);

/// Whether the report's plug-in ("VR3_" + AReportName + ".so") is there beside the program, so
/// that the commands that run it can be offered.
bool Data_Reports_Available(const QString& AReportName);

/// Why the report cannot be run here (its plug-in is missing), for the tool tip of a greyed
/// command; empty when it can.
QString Data_Reports_Unavailable(const QString& AReportName);

/// A command that runs a report: enabled when `AOtherwiseEnabled` and the report's plug-in is
/// there; its tool tip is `AHint`, or the reason when the plug-in is missing.
void Data_Reports_Offer(QAction* ACommand, const QString& AReportName, bool AOtherwiseEnabled,
                        const QString& AHint);
