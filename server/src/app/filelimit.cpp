/*
 * Lifts the process's soft open-file limit to its hard limit when it can and returns the limit
 * then in force. An unlimited value is reported as 2^30 so that callers can subtract from it.
 */
#include "server/src/app/filelimit.h"

#include <sys/resource.h>

namespace zubd {

long raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // When raising fails, the old soft limit stays in force and is the one returned.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return 1L << 30;
    return static_cast<long>(limit.rlim_cur);
}

} // namespace zubd
