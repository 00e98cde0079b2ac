#pragma once

namespace zubd {

// Raises the soft limit on open files to the hard limit and returns the limit now in force
// (-1 when it cannot be read). Every connection costs a descriptor, and a listener that runs
// out of them can only turn clients away.
long raiseOpenFileLimit();

} // namespace zubd
