#pragma once

/*
 * The one procedure every report plug-in exports. The library VR3_<Report>.so lies in the
 * program's folder and exports TY3_Report_<Report> with this signature and nothing else:
 *
 *   TY3_REPORT_EXPORT int TY3_Report_MachineDetails(TY3_REPORT_ENTRY_PARAMS) noexcept;
 *
 * The texts are UTF-8 and null-terminated, never null, and belong to the caller: they are valid
 * for the length of the call only, so the plug-in copies what it keeps. The procedure returns
 * when the report has been printed, or its preview or designer has been closed. It never lets an
 * exception out and never ends the program; it returns TY3_REPORT_OK, or TY3_REPORT_FAILED when
 * something went wrong (the caller only beeps). The library stays loaded after the call, so the
 * procedure leaves nothing behind: ty3::ReportCall below takes care of the data layer's part.
 */

#ifdef __cplusplus
extern "C" {
#endif

enum { TY3_REPORT_OK = 0, TY3_REPORT_FAILED = 1 };

/* AReportType: 0 print, 1 preview, 2 design (TReportMethod); ADBIntegratedSecurity: 0 or 1. */
typedef int (*TY3_ReportProc)(unsigned char AReportType, unsigned char ADBIntegratedSecurity,
                              const char* ADBType, const char* ADBLocation, const char* ADBServer,
                              const char* ADBName, const char* ADBUserID, const char* ADBPassword,
                              const char* ACriterion);

#ifdef __cplusplus
}
#endif

#define TY3_REPORT_ENTRY_PARAMS                                                                    \
    unsigned char AReportType, unsigned char ADBIntegratedSecurity, const char *ADBType,           \
        const char *ADBLocation, const char *ADBServer, const char *ADBName,                       \
        const char *ADBUserID, const char *ADBPassword, const char *ACriterion

#ifdef __cplusplus
#define TY3_REPORT_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define TY3_REPORT_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus

#include "api/TY3_Constants.h"

#include <QString>

#include <exception>
#include <utility>

namespace ty3 {

/// The plug-in side of one report call, made first thing in the entry procedure. It gives the
/// plug-in's copy of the data layer a clean start (the library is not reloaded between calls),
/// marks it as the report program, and stores the call's connection values in the connection
/// globals. When it goes, it frees a connection module the report left behind, closes every
/// connection of the plug-in's own and clears the globals again, so that the next call finds
/// the plug-in as a fresh load would.
class ReportCall {
public:
    ReportCall(const char* reportName, TY3_REPORT_ENTRY_PARAMS);
    ~ReportCall();
    ReportCall(const ReportCall&) = delete;
    ReportCall& operator=(const ReportCall&) = delete;

    TReportMethod method() const { return m_method; }
    QString criterion() const { return m_criterion; }
    /// The name of the plug-in's own connection ("VR3_<Report>.adoMain"); the host's connection
    /// keeps the main name. Further connections of the plug-in take connectionName(suffix).
    QString connectionName(const QString& suffix = QStringLiteral("adoMain")) const;

private:
    QString m_prefix;
    TReportMethod m_method;
    QString m_criterion;
};

/// Reports a failure of a report call on standard error.
void reportCallFailed(const char* reportName, const QString& why) noexcept;

/// Runs the body of an entry procedure: TY3_REPORT_OK when it returns, TY3_REPORT_FAILED (with
/// a line on standard error) when it throws. Nothing escapes.
template <typename Body> int runReportCall(const char* reportName, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return TY3_REPORT_OK;
    } catch (const std::exception& e) {
        reportCallFailed(reportName, QString::fromUtf8(e.what()));
    } catch (...) {
        reportCallFailed(reportName, QStringLiteral("unknown exception"));
    }
    return TY3_REPORT_FAILED;
}

} // namespace ty3

#endif
