/*
 * Holds the table that ties each help topic number to its page and title, and installs the help
 * window from it. topics() hands out the table whole, and topic() searches it by number.
 * TY3_InstallHelp turns the table into the window's setup. The contents topic becomes the contents
 * page and every other topic a numbered page, with the collection file beside the program unless
 * another is given.
 */
#include "api/HelpTopics.h"

#include "platform/ui/HelpWindow.h"

#include <QCoreApplication>
#include <QDir>

namespace ty3::help {

namespace {

// The one table of the topics. The pages live in help/pages; the titles are the pages' own.
constexpr Topic kTopics[] = {
    {kContents, "index.html", "Tessaly Help"},
    {kSetCurrentUser, "set-current-user.html", "Set Current User"},
    {kAlarms, "alarms.html", "Alarms"},
    {kFieldManager, "field-manager.html", "Field Manager"},
    {kOptions, "options.html", "Program Options"},
    {kNetworkEditor, "network-editor.html", "Network editor"},
    {kMachineEditor, "machine-editor.html", "Machine editor"},
    {kNetworkInstallationEditor, "network-installation-editor.html", "Network installation editor"},
    {kSoftwareInstallationEditor, "software-installation-editor.html",
     "Software installation editor"},
    {kPartEditor, "part-editor.html", "Part editor"},
    {kSoftwareEditor, "software-editor.html", "Software product editor"},
    {kMediumEditor, "medium-editor.html", "Medium editor"},
    {kMiscellanyEditor, "miscellany-editor.html", "Miscellany editor"},
    {kOrganizationEditor, "organization-editor.html", "Organization editor"},
    {kIndividualEditor, "individual-editor.html", "Individual editor"},
    {kTaskEditor, "task-editor.html", "Task editor"},
    {kServiceLogEditor, "service-log-editor.html", "Service log editor"},
    {kJournalEditor, "journal-editor.html", "Journal entry editor"},
    {kPackageEditor, "package-editor.html", "Software package editor"},
    {kMoldwell, "moldwell.html", "Moldwell, the template editor"},
    {kPartTemplates, "template-selection-parts.html", "Choosing a part template"},
    {kMachineTemplates, "template-selection-machines.html", "Choosing a machine template"},
    {kPackageTemplates, "template-selection-packages.html", "Choosing a software package"},
    {kNewCustomField, "new-custom-field.html", "New Custom Field"},
    {kNewHyperlink, "new-hyperlink.html", "New Hyperlink"},
    {kGenericFields, "generic-fields.html", "Generic fields and hyperlinks"},
    {kRemoveCustom, "remove-custom.html", "Removing a custom field or hyperlink"},
    {kRemoveGeneric, "remove-generic.html", "Removing a generic field or hyperlink"},
    {kLoan, "loan.html", "Loan"},
    {kReturn, "return.html", "Return"},
    {kWriteOff, "write-off.html", "Write off"},
    {kRestock, "restock.html", "Restock"},
    {kImport, "import.html", "Importing data"},
    {kPerformanceTips, "performance-tips.html", "Performance Tips"},
    {kReportDesigner, "report-designer.html", "Designing reports"},
    {kDatabaseLogin, "database-login.html", "Database Login"},
    {kTransfer, "transfer.html", "Copying another database"},
    {kExport, "export.html", "Exporting data"},
    {kBrimfeed, "brimfeed.html", "Importing a file"},
    {kSearch, "search.html", "Search"},
    {kVellumar, "vellumar.html", "Vellumar, the report explorer"},
};

} // namespace

// The array converts to a span over all its entries. It has static storage, so the span stays
// valid for the whole run.
std::span<const Topic> topics()
{
    return kTopics;
}

// A linear scan: the first entry with the number wins, and an unknown number gives nullptr.
const Topic* topic(int number)
{
    for (const Topic& t : kTopics) {
        if (t.number == number)
            return &t;
    }
    return nullptr;
}

} // namespace ty3::help

void TY3_InstallHelp(const QString& collectionFile)
{
    ty3::HelpWindow::Setup setup;
    // An empty argument means kCollectionFileName in the folder of the running program. Any other
    // text is used as given, relative or not.
    setup.collectionFile = collectionFile.isEmpty()
                               ? QDir(QCoreApplication::applicationDirPath())
                                     .filePath(QString::fromLatin1(ty3::help::kCollectionFileName))
                               : collectionFile;
    // The kContents entry goes only to contentsPage; every other entry is keyed by its number in
    // topicPages, so kContents is not among the numbered pages.
    for (const ty3::help::Topic& t : ty3::help::topics()) {
        if (t.number == ty3::help::kContents)
            setup.contentsPage = QString::fromLatin1(t.page);
        else
            setup.topicPages.insert(t.number, QString::fromLatin1(t.page));
    }
    // The window's settings key and section are fixed here, the same for every program that calls
    // this.
    setup.settingsKey = QStringLiteral("\\Help");
    setup.settingsSection = QStringLiteral("Window");
    setup.title = QStringLiteral("Tessaly Help");
    // Handed over only after every field of the setup is filled in.
    ty3::installHelpWindow(setup);
}
