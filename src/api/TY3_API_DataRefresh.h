#pragma once

#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QStatusBar;

/// One registration of one data set with one speaker: the after-post and after-cancel handlers
/// the data set had before, and whether a refresh of it is pending.
class TRefreshListener {
public:
    explicit TRefreshListener(ty3::DataSet* ADataSet);

    const ty3::DataSet::Handler& AfterPostProcedure() const { return FAfterPostProcedure; }
    const ty3::DataSet::Handler& AfterCancelProcedure() const { return FAfterCancelProcedure; }
    ty3::DataSet* DataSet() const { return FDataSet.data(); }
    /// Set when the speaker's last refresh skipped the data set because it was being edited.
    bool Queued() const { return FQueued; }
    void SetQueued(bool AQueued) { FQueued = AQueued; }

private:
    friend class TRefreshSpeaker;
    ty3::DataSet::Handler FAfterPostProcedure;
    ty3::DataSet::Handler FAfterCancelProcedure;
    QPointer<ty3::DataSet> FDataSet;
    bool FQueued = false;
};

/// The listeners of one table. Registering installs the speaker's after-post and after-cancel
/// handlers on the data set in place of its own, which the listener keeps and calls first, so a
/// data set registered with several speakers runs its own handler and then each speaker's
/// refresh in the order of registration. Remove registrations in the reverse order.
class TRefreshSpeaker {
public:
    TRefreshSpeaker();
    /// Removes every listener, putting each data set's handlers back.
    ~TRefreshSpeaker();
    TRefreshSpeaker(const TRefreshSpeaker&) = delete;
    TRefreshSpeaker& operator=(const TRefreshSpeaker&) = delete;

    /// Registers a data set; nothing happens when it is registered here already.
    void AddListener(ty3::DataSet* ADataSet);
    /// Undoes a registration; nothing happens when the data set is not registered.
    void RemoveListener(ty3::DataSet* ADataSet);
    /// Registers every data set of another speaker, taking its listeners from the last.
    void AddListeners(const TRefreshSpeaker* RefreshSpeaker);
    /// Removes every listener, from the last to the first.
    void ClearListeners();
    /// Position of the data set's listener (searched from the last), -1 when absent.
    int ListenerIndex(const ty3::DataSet* ADataSet) const;
    /// Re-queries every listener, keeping each one's row; never throws.
    void Refresh();

    /// The handlers registration installs.
    void AfterPost(ty3::DataSet& DataSet);
    void AfterCancel(ty3::DataSet& DataSet);

    int Count() const { return int(FList.size()); }
    TRefreshListener* Items(int Index) const { return FList.at(std::size_t(Index)).get(); }
    TRefreshListener* operator[](int Index) const { return Items(Index); }

private:
    std::vector<std::unique_ptr<TRefreshListener>> FList;
};

/// Re-queries one data set keeping its row on "ID". A data set opened on use (and not being
/// edited) is closed instead, to be read again by its next user (true). A closed data set is
/// opened (true); one being edited or inserted is left alone and only its calculated fields are
/// worked out again (false); otherwise it is re-queried with its controls disabled and errors
/// swallowed, and put back on the row with the same "ID", or left on its first row when that row
/// is gone (true).
bool TY3_API_DataRefresh_Refresh(ty3::DataSet* ADataSet);

/// Sets the refresh bus's timer (when there is a bus) from the current row of the Options list,
/// its "Refresh_Enabled" and "Refresh_Interval"; nothing while the list has no row.
void TY3_API_DataRefresh_ApplyOptions(const ty3::DataSet& AOptions);

/// The refresh bus: one speaker per table and a timer that re-queries every listener at the
/// interval the Options row sets.
class TdmRefresh : public QObject {
    Q_OBJECT
public:
    explicit TdmRefresh(QObject* parent = nullptr);
    ~TdmRefresh() override;

    // One speaker per table (the field and its property name; the table in the comment).
    TRefreshSpeaker FrsMonitorItems;     // MonitorItems
    TRefreshSpeaker FrsMonitorAlerts;    // MonitorAlerts
    TRefreshSpeaker FrsMonitorMachines;  // MonitorMachines
    TRefreshSpeaker FrsAliases;          // Aliases
    TRefreshSpeaker FrsNetworks;         // Networks
    TRefreshSpeaker FrsNetworkInstalls;  // NetworkInstalls
    TRefreshSpeaker FrsMachines;         // Machines
    TRefreshSpeaker FrsIndividuals;      // Contacts
    TRefreshSpeaker FrsJournals;         // Journal
    TRefreshSpeaker FrsService;          // Service
    TRefreshSpeaker FrsParts;            // Parts
    TRefreshSpeaker FrsSoftware;         // Software
    TRefreshSpeaker FrsSoftwareInstalls; // SoftwareInstalls
    TRefreshSpeaker FrsSoftwarePackages; // SoftwarePackages
    TRefreshSpeaker FrsOrganisations;    // Organisations
    TRefreshSpeaker FrsTasks;            // Tasks
    TRefreshSpeaker FrsMiscellany;       // Miscellany
    TRefreshSpeaker FrsMiscUses;         // MiscUses
    TRefreshSpeaker FrsSoftwareMedia;    // Media
    TRefreshSpeaker FrsCustom;           // CustomFields
    TRefreshSpeaker FrsLinks;            // Hyperlinks
    TRefreshSpeaker FrsAlarms;           // Alarms

    TRefreshSpeaker* MonitorItems() { return &FrsMonitorItems; }
    TRefreshSpeaker* MonitorAlerts() { return &FrsMonitorAlerts; }
    TRefreshSpeaker* MonitorMachines() { return &FrsMonitorMachines; }
    TRefreshSpeaker* Aliases() { return &FrsAliases; }
    TRefreshSpeaker* Networks() { return &FrsNetworks; }
    TRefreshSpeaker* NetworkInstalls() { return &FrsNetworkInstalls; }
    TRefreshSpeaker* Machines() { return &FrsMachines; }
    TRefreshSpeaker* Individuals() { return &FrsIndividuals; }
    TRefreshSpeaker* Journals() { return &FrsJournals; }
    TRefreshSpeaker* Service() { return &FrsService; }
    TRefreshSpeaker* Parts() { return &FrsParts; }
    TRefreshSpeaker* Software() { return &FrsSoftware; }
    TRefreshSpeaker* SoftwareInstalls() { return &FrsSoftwareInstalls; }
    TRefreshSpeaker* SoftwarePackages() { return &FrsSoftwarePackages; }
    TRefreshSpeaker* Organisations() { return &FrsOrganisations; }
    TRefreshSpeaker* Tasks() { return &FrsTasks; }
    TRefreshSpeaker* Miscellany() { return &FrsMiscellany; }
    TRefreshSpeaker* MiscUses() { return &FrsMiscUses; }
    TRefreshSpeaker* SoftwareMedia() { return &FrsSoftwareMedia; }
    TRefreshSpeaker* Custom() { return &FrsCustom; }
    TRefreshSpeaker* Links() { return &FrsLinks; }
    TRefreshSpeaker* Alarms() { return &FrsAlarms; }

    /// Timer interval := AInterval seconds, then enabled := AEnabled. An interval of 0 or less
    /// means no automatic refresh.
    void SetRefreshOptions(bool AEnabled, int AInterval);
    /// The status bar the timer writes to (not owned; nullptr for none). It also says when the
    /// server cannot be reached.
    void SetStatusBar(QStatusBar* AStatusBar);
    /// The Options row, read again at every refresh of all lists (not owned; nullptr for none).
    void SetOptions(ty3::DataSet* AOptions);

    QTimer* tmRefresh() { return &FtmRefresh; }

    /// The timer's work: RefreshAll(), with a word in the status bar.
    void tmRefreshTimer();
    /// Re-queries every listener of every speaker but Alarms, once each, leaving out the data
    /// sets of the speakers in `done` (refreshed already), then the Options row; the speakers'
    /// own queued flags stay.
    void RefreshAll(const QList<const TRefreshSpeaker*>& done = {});

private:
    QTimer FtmRefresh;
    QPointer<QStatusBar> FStatusBar;
    QPointer<ty3::DataSet> FOptions;
    bool FEnabled = false;
};

/// The program's refresh module: set by the first TdmRefresh created, cleared when it goes.
extern TdmRefresh* dmRefresh;

/// A data module's listeners on the refresh bus (`dmRefresh` when the first is added). Removed
/// in the reverse order, so that each data set gets its own handlers back; merely forgotten when
/// that bus has gone first (its speakers let go of their listeners then).
class TRefreshRegistrations {
public:
    void Add(TRefreshSpeaker& ASpeaker, ty3::DataSet* ADataSet);
    void RemoveAll();
    bool empty() const { return FList.empty(); }

private:
    QPointer<TdmRefresh> FRefresh;
    std::vector<std::pair<TRefreshSpeaker*, ty3::DataSet*>> FList;
};
