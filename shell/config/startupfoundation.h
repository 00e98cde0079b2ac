#pragma once

#include "ui/router/assettable.h"
#include "shell/config/shellconfig.h"

#include <QSet>
#include <QString>

// What start-up builds before anything else: the configuration, the permission list and
// the packaged asset table.
struct ShellFoundation
{
    ShellConfig config;
    QSet<QString> granted;
    AssetTable assets;
};

// Builds the foundation on its own thread with an 8 MiB stack and waits for it. Does not
// return when that fails: a thread that cannot be created is fatal, and a build that fails
// ends the process with status 101 after one line on standard error.
[[nodiscard]] ShellFoundation buildStartupFoundation();
