#pragma once

#include "shell/app/launchoptions.h"

class QQuickWindow;
class ShellChannel;

// A test harness that wants to see the running shell (its channel and window). Only test
// executables pass one; the product's entry point passes none.
class ShellProbe
{
public:
    virtual ~ShellProbe() = default;
    virtual void attach(ShellChannel &channel, QQuickWindow &window) = 0;
};

// Builds the application and runs its event loop; answers the exit status.
int run(const LaunchOptions &options = {});
int runWithProbe(ShellProbe *probe, const LaunchOptions &options = {});
