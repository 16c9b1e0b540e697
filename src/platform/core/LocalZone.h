#pragma once

namespace ty3 {

/// Where the system leaves the TZ variable unset, names the system's own zone file in it
/// (":/etc/localtime"). The zone is the same either way, but with TZ unset the C library looks
/// at that file again at every conversion of a local time: a system call for each date a list,
/// report or export shows. A TZ that is set (by the user, a test or a benchmark) is left as it
/// is. Called first thing in main(), before anything converts a time; a change of the system's
/// zone then shows at the program's next start.
void settleLocalZone();

} // namespace ty3
