#include "platform/core/LocalZone.h"

#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace ty3 {

void settleLocalZone()
{
    // An empty TZ is UTC to the C library: set, so left alone as well.
    if (std::getenv("TZ"))
        return;
    // Without the file the library takes UTC, and would take it the same way with TZ naming it.
    if (::access("/etc/localtime", R_OK) != 0)
        return;
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace ty3
