#pragma once

#include "platform/ui/Desktop.h"

#include <QString>

#include <span>

/// The help topics the windows open, by the numbers they know them by. A window asks for its
/// topic with `ty3::desktop().showHelp(ty3::help::kMachineEditor)`; the programs install the help
/// window with TY3_InstallHelp(). Every topic has its own page in the help collection built from
/// help/ (topics() lists them, and a test opens each one).
namespace ty3::help {

/// The contents page: Help > Contents of Tessaly and of the report designer of My Reports, and
/// Tessaly's first run.
inline constexpr int kContents = Desktop::kHelpContents;

// Tessaly's own windows.
inline constexpr int kSetCurrentUser = 2;    ///< "Set Current User" (login) dialog
inline constexpr int kAlarms = 15;           ///< alarm list
inline constexpr int kFieldManager = 17;     ///< Field Manager window
inline constexpr int kOptions = 20;          ///< "Program Options"
inline constexpr int kImport = 290;          ///< import chooser "Select data source"
inline constexpr int kPerformanceTips = 300; ///< Help > Performance Tips

// The record editors (their Help command and F1).
inline constexpr int kNetworkEditor = 30;
inline constexpr int kMachineEditor = 40;
inline constexpr int kNetworkInstallationEditor = 50;
inline constexpr int kSoftwareInstallationEditor = 60;
inline constexpr int kPartEditor = 70;
inline constexpr int kSoftwareEditor = 80;
inline constexpr int kMediumEditor = 90;
inline constexpr int kMiscellanyEditor = 100;
inline constexpr int kOrganizationEditor = 110;
inline constexpr int kIndividualEditor = 120;
inline constexpr int kTaskEditor = 130;
inline constexpr int kServiceLogEditor = 140;
inline constexpr int kJournalEditor = 150;
inline constexpr int kPackageEditor = 155; ///< Moldwell's software package editor

// Templates: Moldwell's Help > Contents and the tabs of the template chooser.
inline constexpr int kMoldwell = 180;
inline constexpr int kPartTemplates = 182;
inline constexpr int kMachineTemplates = 184;
inline constexpr int kPackageTemplates = 186;

// Custom fields and hyperlinks.
inline constexpr int kNewCustomField = 202;
inline constexpr int kNewHyperlink = 204;
inline constexpr int kGenericFields = 210; ///< Field Manager's Help button, "New Generic"
inline constexpr int kRemoveCustom = 220;
inline constexpr int kRemoveGeneric = 230;

// The stock dialogs.
inline constexpr int kLoan = 240;
inline constexpr int kReturn = 250;
inline constexpr int kWriteOff = 260;
inline constexpr int kRestock = 270;

/// Help in the report designer (every report's and Vellumar's My Reports).
inline constexpr int kReportDesigner = 600;

// Topics of our own, for Help buttons that were given no topic: numbered apart from the rest.
inline constexpr int kDatabaseLogin = 1001; ///< "Database Login"
inline constexpr int kTransfer = 1002;      ///< the transfer program (TY3Import)
inline constexpr int kExport = 1003;        ///< "Select data to Export" and its export window
inline constexpr int kBrimfeed = 1020;      ///< the file import program (Brimfeed)
inline constexpr int kSearch = 1010;        ///< the search window (F1)
inline constexpr int kVellumar = 1011;      ///< Vellumar's Help > Contents and F1

/// One topic: its number, its page in the collection and the page's title.
struct Topic {
    int number;
    const char* page;
    const char* title;
};

/// Every topic above, each with a page of its own.
std::span<const Topic> topics();
/// The topic of a number, or nullptr.
const Topic* topic(int number);

/// The help collection the programs ship, by file name; it lies beside the programs.
inline constexpr char kCollectionFileName[] = "TSY.qhc";

} // namespace ty3::help

/// Makes the help window the process's help viewer, with the collection beside the program (or
/// the one given). Every program calls it once, after its application object exists.
void TY3_InstallHelp(const QString& collectionFile = {});
