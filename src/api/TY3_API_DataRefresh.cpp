#include "api/TY3_API_DataRefresh.h"

#include "api/ConnectionWatch.h"
#include "api/DataSetSchemaSupport.h"
#include "platform/data/ServerWait.h"

#include <QStatusBar>

#include <climits>

TdmRefresh* dmRefresh = nullptr;

namespace {
const QString kDisconnectedText =
    QStringLiteral("Not connected to the database server: the lists show what was read before.");
} // namespace

TRefreshListener::TRefreshListener(ty3::DataSet* ADataSet) : FDataSet(ADataSet)
{}

// --- TRefreshSpeaker ----------------------------------------------------------------------------

TRefreshSpeaker::TRefreshSpeaker() = default;

TRefreshSpeaker::~TRefreshSpeaker()
{
    // A speaker that goes first must not leave its handlers on data sets that live on.
    ClearListeners();
}

int TRefreshSpeaker::ListenerIndex(const ty3::DataSet* ADataSet) const
{
    if (!ADataSet)
        return -1;
    for (int i = Count() - 1; i >= 0; --i) {
        if (FList[std::size_t(i)]->FDataSet == ADataSet)
            return i;
    }
    return -1;
}

void TRefreshSpeaker::AddListener(ty3::DataSet* ADataSet)
{
    if (!ADataSet || ListenerIndex(ADataSet) >= 0)
        return;
    auto listener = std::make_unique<TRefreshListener>(ADataSet);
    ty3::DataSet::Hooks& hooks = ADataSet->hooks();
    listener->FAfterPostProcedure = hooks.afterPost;
    listener->FAfterCancelProcedure = hooks.afterCancel;
    hooks.afterPost = [this](ty3::DataSet& ds) { AfterPost(ds); };
    hooks.afterCancel = [this](ty3::DataSet& ds) { AfterCancel(ds); };
    FList.push_back(std::move(listener));
}

void TRefreshSpeaker::RemoveListener(ty3::DataSet* ADataSet)
{
    const int i = ListenerIndex(ADataSet);
    if (i < 0)
        return;
    std::unique_ptr<TRefreshListener> listener = std::move(FList[std::size_t(i)]);
    FList.erase(FList.begin() + i);
    if (ty3::DataSet* ds = listener->FDataSet.data()) {
        ds->hooks().afterPost = listener->FAfterPostProcedure;
        ds->hooks().afterCancel = listener->FAfterCancelProcedure;
    }
}

void TRefreshSpeaker::AddListeners(const TRefreshSpeaker* RefreshSpeaker)
{
    if (!RefreshSpeaker || RefreshSpeaker == this)
        return;
    for (int i = RefreshSpeaker->Count() - 1; i >= 0; --i)
        AddListener(RefreshSpeaker->Items(i)->DataSet());
}

void TRefreshSpeaker::ClearListeners()
{
    while (!FList.empty()) {
        TRefreshListener* last = FList.back().get();
        if (last->FDataSet) {
            RemoveListener(last->FDataSet.data());
        } else {
            FList.pop_back(); // its data set is gone: nothing to put back
        }
    }
}

void TRefreshSpeaker::Refresh()
{
    const quint64 cancels = ty3::ServerWait::userCancels();
    for (int i = Count() - 1; i >= 0; --i) {
        // The user stopped a list that waited for the server: the others would only wait again.
        if (ty3::ServerWait::userCancels() != cancels)
            break;
        if (i >= Count())
            continue; // a refresh handler removed listeners meanwhile
        TRefreshListener* listener = FList[std::size_t(i)].get();
        ty3::DataSet* ds = listener->FDataSet.data();
        if (!ds)
            continue;
        try {
            listener->FQueued = !TY3_API_DataRefresh_Refresh(ds);
        } catch (...) {
            // The bus never reports: the post or cancel that triggered it stands.
        }
    }
}

void TRefreshSpeaker::AfterPost(ty3::DataSet& DataSet)
{
    const int i = ListenerIndex(&DataSet);
    if (i >= 0) {
        const ty3::DataSet::Handler saved = FList[std::size_t(i)]->FAfterPostProcedure;
        if (saved)
            saved(DataSet);
    }
    Refresh();
}

void TRefreshSpeaker::AfterCancel(ty3::DataSet& DataSet)
{
    const int i = ListenerIndex(&DataSet);
    if (i < 0)
        return;
    TRefreshListener* listener = FList[std::size_t(i)].get();
    const bool queued = listener->FQueued;
    // The handlers registered before this one run on every cancel: a data set's own after-cancel
    // handler must not go silent because it was registered with a speaker.
    const ty3::DataSet::Handler saved = listener->FAfterCancelProcedure;
    if (saved)
        saved(DataSet);
    if (!queued)
        return;
    try {
        if (TY3_API_DataRefresh_Refresh(&DataSet)) {
            const int j = ListenerIndex(&DataSet);
            if (j >= 0)
                FList[std::size_t(j)]->FQueued = false;
        }
    } catch (...) {
        // Swallowed: the cancel stands.
    }
}

// --- One data set -------------------------------------------------------------------------------

bool TY3_API_DataRefresh_Refresh(ty3::DataSet* ADataSet)
{
    if (!ADataSet)
        return false;
    if (ADataSet->isOpenOnUse() && !ADataSet->isEditing() &&
        (!ADataSet->isKeptAfterUse() || !ADataSet->isOpen())) {
        // Read again by its next user, if it has one; a list nobody uses is not read at all.
        ADataSet->close();
        return true;
    }
    if (!ADataSet->isOpen()) {
        ADataSet->open();
        return true;
    }
    if (ADataSet->isEditing()) {
        // The user's edit stays; calculated values follow it.
        ADataSet->calculateFields();
        return false;
    }
    const bool hasId = ADataSet->hasField(QStringLiteral("ID"));
    const QVariant id = hasId ? ADataSet->value(QStringLiteral("ID")) : QVariant();
    ADataSet->disableControls();
    try {
        // A failed re-query keeps the rows the data set had (it is never left closed).
        ADataSet->requery();
        if (hasId && id.isValid() && !id.isNull())
            ADataSet->locate(QStringLiteral("ID"), id);
    } catch (...) {
        // Swallowed: the data set keeps whatever state the failure left.
    }
    ADataSet->enableControls();
    return true;
}

// --- TdmRefresh ---------------------------------------------------------------------------------

TdmRefresh::TdmRefresh(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmRefresh"));
    ty3::installDataSetSupport(); // created before every module that opens data sets
    FtmRefresh.setObjectName(QStringLiteral("tmRefresh"));
    FtmRefresh.setParent(this);
    connect(&FtmRefresh, &QTimer::timeout, this, &TdmRefresh::tmRefreshTimer);
    // The lists say that they may be old while the server cannot be reached, and are read again
    // once it can.
    TConnectionWatch& watch = TConnectionWatch::instance();
    connect(&watch, &TConnectionWatch::lost, this, [this] {
        if (FStatusBar)
            FStatusBar->showMessage(kDisconnectedText);
    });
    connect(&watch, &TConnectionWatch::restored, this, [this] {
        if (FStatusBar)
            FStatusBar->clearMessage();
        RefreshAll();
    });
    if (!dmRefresh)
        dmRefresh = this;
}

void TdmRefresh::SetOptions(ty3::DataSet* AOptions)
{
    FOptions = AOptions;
}

TdmRefresh::~TdmRefresh()
{
    FtmRefresh.stop();
    if (dmRefresh == this)
        dmRefresh = nullptr;
}

void TRefreshRegistrations::Add(TRefreshSpeaker& ASpeaker, ty3::DataSet* ADataSet)
{
    if (FList.empty())
        FRefresh = dmRefresh;
    ASpeaker.AddListener(ADataSet);
    FList.emplace_back(&ASpeaker, ADataSet);
}

void TRefreshRegistrations::RemoveAll()
{
    if (FRefresh) {
        for (auto it = FList.rbegin(); it != FList.rend(); ++it)
            it->first->RemoveListener(it->second);
    }
    FList.clear();
    FRefresh = nullptr;
}

void TY3_API_DataRefresh_ApplyOptions(const ty3::DataSet& AOptions)
{
    if (!dmRefresh || AOptions.currentRow() < 0)
        return;
    dmRefresh->SetRefreshOptions(AOptions.value(QStringLiteral("Refresh_Enabled")).toBool(),
                                 AOptions.value(QStringLiteral("Refresh_Interval")).toInt());
}

void TdmRefresh::SetRefreshOptions(bool AEnabled, int AInterval)
{
    // Seconds to milliseconds without overflow; a QTimer of 0 ms would fire without pause, so an
    // interval of 0 or less switches the refresh off.
    const int seconds = std::min(AInterval, INT_MAX / 1000);
    FtmRefresh.setInterval(seconds > 0 ? seconds * 1000 : 0);
    FEnabled = AEnabled && seconds > 0;
    if (FEnabled)
        FtmRefresh.start();
    else
        FtmRefresh.stop();
}

void TdmRefresh::SetStatusBar(QStatusBar* AStatusBar)
{
    FStatusBar = AStatusBar;
    if (FStatusBar && TConnectionWatch::instance().isLost())
        FStatusBar->showMessage(kDisconnectedText);
}

void TdmRefresh::tmRefreshTimer()
{
    // Without a server every list would fail and ask about it again: the user has been asked,
    // and the next thing they do that needs the server asks again.
    if (TConnectionWatch::instance().isLost())
        return;
    // Nor while a statement waits for the server: the connection is in use until it ends.
    if (ty3::ServerWait::underWay())
        return;
    if (FStatusBar)
        FStatusBar->showMessage(QStringLiteral("Auto refreshing database..."));
    FtmRefresh.stop();
    RefreshAll();
    // Enabled again only when nothing switched the refresh off meanwhile.
    if (FEnabled)
        FtmRefresh.start();
    if (FStatusBar && !TConnectionWatch::instance().isLost())
        FStatusBar->clearMessage();
}

void TdmRefresh::RefreshAll(const QList<const TRefreshSpeaker*>& done)
{
    // Every data set once, however many speakers it belongs to; the alarm list has its own
    // cycle. The real speakers' queued flags are left as they were.
    TRefreshSpeaker all;
    for (TRefreshSpeaker* s :
         {&FrsAliases,    &FrsMonitorItems,     &FrsMonitorAlerts, &FrsMonitorMachines,
          &FrsNetworks,   &FrsNetworkInstalls,  &FrsMachines,      &FrsParts,
          &FrsTasks,      &FrsService,          &FrsOrganisations, &FrsIndividuals,
          &FrsSoftware,   &FrsSoftwareInstalls, &FrsSoftwareMedia, &FrsSoftwarePackages,
          &FrsMiscellany, &FrsMiscUses,         &FrsJournals,      &FrsCustom,
          &FrsLinks})
        all.AddListeners(s);
    for (const TRefreshSpeaker* s : done) {
        for (int i = 0; s && i < s->Count(); ++i)
            all.RemoveListener(s->Items(i)->DataSet());
    }
    const quint64 cancels = ty3::ServerWait::userCancels();
    all.Refresh();
    all.ClearListeners();
    // The options another client changed (the refresh interval among them) take effect here
    // too; their data set passes the refresh settings on when it opens.
    if (FOptions && ty3::ServerWait::userCancels() == cancels) {
        try {
            TY3_API_DataRefresh_Refresh(FOptions);
        } catch (...) {
            // As for every list: the refresh never reports.
        }
    }
}
