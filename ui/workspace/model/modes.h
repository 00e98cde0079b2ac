#pragma once

#include "ui/workspace/model/clientrecords.h"

#include <QList>

// The modes every workspace starts with, and keeps while the service has none.
[[nodiscard]] QList<ws::Mode> defaultModes();
// The emoji shown for a mode loaded from the service (which stores no icon).
[[nodiscard]] QString modeIconForName(const QString &name);
