#include "reports/ReportEntry.h"

#include "api/DataSetSchemaSupport.h"
#include "api/TdmAPI.h"
#include "platform/core/Errors.h"
#include "reports/Data_Main.h"

namespace ty3::reports {

namespace {

// Frees the plug-in's connection module however the call ends (step 9).
struct ConnectionModule {
    ~ConnectionModule()
    {
        delete dmAPI;
        dmAPI = nullptr;
    }
};

struct HostDataModule {
    std::unique_ptr<reporting::TdmMain> module;
    ~HostDataModule() { reporting::dmMain = nullptr; }
};

void dispatch(TfrmReport& window, TReportMethod method)
{
    switch (method) {
    case rmPrint:
        window.repMain->setDevice(ReportComponent::Device::Printer);
        window.repMain->Print();
        return;
    case rmPreview:
        window.repMain->setDevice(ReportComponent::Device::Screen);
        window.repMain->Print();
        return;
    case rmDesign:
        window.ShowDesigner();
        return;
    }
    // Any other report type outputs nothing.
}

// The plug-in's window, prepared for the criterion, does what was asked and is gone.
void runWindow(const ReportPlugin& plugin, const QString& criterion, TReportMethod method)
{
    const std::unique_ptr<TfrmReport> window = plugin.createWindow();
    if (plugin.prepare)
        plugin.prepare(*window, criterion);
    dispatch(*window, method);
}

} // namespace

int runReportPlugin(const ReportPlugin& plugin, unsigned char AReportType,
                    unsigned char ADBIntegratedSecurity, const char* ADBType,
                    const char* ADBLocation, const char* ADBServer, const char* ADBName,
                    const char* ADBUserID, const char* ADBPassword, const char* ACriterion) noexcept
{
    return runReportCall(plugin.name, [&] {
        // Steps 1 and 2: the texts copied, the connection globals of this plug-in set.
        ReportCall call(plugin.name, AReportType, ADBIntegratedSecurity, ADBType, ADBLocation,
                        ADBServer, ADBName, ADBUserID, ADBPassword, ACriterion);
        if (plugin.dialog && !plugin.dialog())
            return;

        if (!plugin.ownConnection) {
            // The calling program's connection serves the report window; nothing of our own.
            installDataSetSupport();
            runWindow(plugin, call.criterion(), call.method());
            return;
        }

        ConnectionModule freeConnectionModule;
        dmAPI = new TdmAPI(call.connectionName());
        if (!dmAPI->Connected())
            return; // the opening routine has told the user

        // The window goes before the host data module, on every way out.
        HostDataModule host;
        host.module =
            std::make_unique<reporting::TdmMain>(call.connectionName(QStringLiteral("dmMain")));
        reporting::dmMain = host.module.get();
        runWindow(plugin, call.criterion(), call.method());
    });
}

int runReportPlugin(const ReportPlugin& plugin, unsigned char AReportType) noexcept
{
    return runReportCall(plugin.name, [&] {
        installDataSetSupport();
        runWindow(plugin, QString(), static_cast<TReportMethod>(AReportType));
    });
}

} // namespace ty3::reports
