#pragma once

#include "api/ReportPluginEntry.h"
#include "reports/ReportTemplate.h"

#include <QString>

#include <functional>
#include <memory>

namespace ty3::reports {

/// What one report plug-in adds to the common steps of its entry procedure.
struct ReportPlugin {
    /// The report's name as the host asks for it ("MachineDetails", "OrganizationDetails").
    const char* name = "";
    /// Builds and prepares the report window (createReportWindow()).
    std::function<std::unique_ptr<TfrmReport>()> createWindow;
    /// Step 7: adapts the window's queries to the call's criterion; may be empty.
    std::function<void(TfrmReport&, const QString& criterion)> prepare;
    /// Step 3, for reports with a parameter dialog: false when the user cancelled it.
    std::function<bool()> dialog;
    /// False for a report that opens no connection of its own and creates no host data
    /// module: its data sets run on the calling program's connection alone.
    bool ownConnection = true;
};

/// The entry procedure's common steps: the call's values into the plug-in's own connection
/// globals; the parameter dialog, if any; the plug-in's own connection module under a name of its
/// own (the calling program's connection stays untouched), whose opening shows the "Tessaly
/// Report" messages when the database cannot be opened, after which the call returns normally;
/// the report host data module; the report window; the preparation; print, preview (modal), the
/// report designer (modal, on the report's saved layout) or nothing by the report type; and
/// everything freed before it returns. Never lets an exception out: a failure gives
/// TY3_REPORT_FAILED (the caller beeps) with a line on standard error.
int runReportPlugin(const ReportPlugin& plugin, TY3_REPORT_ENTRY_PARAMS) noexcept;

/// The entry of a report that takes the report type alone: no connection values, no
/// connection of its own, no host data module and no preparation; the report window runs on the
/// calling program's connection and is printed, previewed, designed or nothing by the type.
int runReportPlugin(const ReportPlugin& plugin, unsigned char AReportType) noexcept;

} // namespace ty3::reports

/// The export of a report plug-in: TY3_Report_<Report>, running `plugin` (a ReportPlugin).
#define TY3_REPORT_PLUGIN(Report, plugin)                                                          \
    TY3_REPORT_EXPORT int TY3_Report_##Report(TY3_REPORT_ENTRY_PARAMS) noexcept                    \
    {                                                                                              \
        return ty3::reports::runReportPlugin((plugin), AReportType, ADBIntegratedSecurity,         \
                                             ADBType, ADBLocation, ADBServer, ADBName, ADBUserID,  \
                                             ADBPassword, ACriterion);                             \
    }
