/*
 * Maps each Speaker value to the matching speaker of the refresh bus and asks it to re-query, so
 * data routines need only name the enum.
 */
#include "api/RefreshCalls.h"

#include "api/TY3_API_DataRefresh.h"

namespace ty3::refresh {

namespace {

// Each enum value returns the bus accessor of the same name. A value outside the enum falls
// through to nullptr.
TRefreshSpeaker* speakerOf(TdmRefresh& bus, Speaker speaker)
{
    switch (speaker) {
    case Speaker::Machines:
        return bus.Machines();
    case Speaker::Parts:
        return bus.Parts();
    case Speaker::Networks:
        return bus.Networks();
    case Speaker::NetworkInstalls:
        return bus.NetworkInstalls();
    case Speaker::Software:
        return bus.Software();
    case Speaker::SoftwareInstalls:
        return bus.SoftwareInstalls();
    case Speaker::SoftwarePackages:
        return bus.SoftwarePackages();
    case Speaker::SoftwareMedia:
        return bus.SoftwareMedia();
    case Speaker::Individuals:
        return bus.Individuals();
    case Speaker::Organisations:
        return bus.Organisations();
    case Speaker::Miscellany:
        return bus.Miscellany();
    case Speaker::Service:
        return bus.Service();
    case Speaker::Tasks:
        return bus.Tasks();
    case Speaker::Journals:
        return bus.Journals();
    case Speaker::Custom:
        return bus.Custom();
    case Speaker::Links:
        return bus.Links();
    }
    return nullptr;
}

} // namespace

// dmRefresh is read at each call, so a bus made or removed later is seen. A speaker that comes
// back null is skipped.
void refresh(Speaker speaker)
{
    // Programs without a bus (the transfer tool) and tests without one have nothing to tell.
    if (!dmRefresh)
        return;
    if (TRefreshSpeaker* s = speakerOf(*dmRefresh, speaker))
        s->Refresh();
}

} // namespace ty3::refresh
