#pragma once

// The sample classes of the report catalogue, one per report; shared by the program and by the
// build step that draws their pictures.

/// One sample window class of the catalogue: the class name and the report it shows (the report
/// name of the plug-in call). The classes differ only in their picture, so they are data here.
struct TSampleClass {
    const char* className; // "TfrmSample_MachineDetails"
    const char* report;    // "MachineDetails"
};

/// The 27 sample classes, in the catalogue's order.
inline constexpr TSampleClass kSampleClasses[] = {
    {"TfrmSample_TechnicianPerformance", "TechnicianPerformance"},
    {"TfrmSample_TotalCostOfOwnership", "TotalCostOfOwnership"},
    {"TfrmSample_SoftwareLegitimacy", "SoftwareLegitimacy"},
    {"TfrmSample_VendorPerformance", "VendorPerformance"},
    {"TfrmSample_Alarms", "Alarms"},
    {"TfrmSample_InProgress", "InProgress"},
    {"TfrmSample_NetworkDetails", "NetworkDetails"},
    {"TfrmSample_MachineDetails", "MachineDetails"},
    {"TfrmSample_PartDetails", "PartDetails"},
    {"TfrmSample_SoftwareDetails", "SoftwareDetails"},
    {"TfrmSample_MiscellanyDetails", "MiscellanyDetails"},
    {"TfrmSample_OrganisationDetails", "OrganizationDetails"},
    {"TfrmSample_IndividualDetails", "IndividualDetails"},
    {"TfrmSample_TaskDetails", "TaskDetails"},
    {"TfrmSample_ServiceDetails", "ServiceDetails"},
    {"TfrmSample_JournalDetails", "JournalDetails"},
    {"TfrmSample_NetworkHistory", "NetworkHistory"},
    {"TfrmSample_MachineHistory", "MachineHistory"},
    {"TfrmSample_PartHistory", "PartHistory"},
    {"TfrmSample_SoftwareHistory", "SoftwareHistory"},
    {"TfrmSample_OrganisationHistory", "OrganizationHistory"},
    {"TfrmSample_TechnicianHistory", "TechnicianHistory"},
    {"TfrmSample_Barcodes", "Barcodes"},
    {"TfrmSample_ContactList", "ContactList"},
    {"TfrmSample_NetworkSummary", "NetworkSummary"},
    {"TfrmSample_MachineSummary", "MachineSummary"},
    {"TfrmSample_SoftwareSummary", "SoftwareSummary"},
};
