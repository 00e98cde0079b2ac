#pragma once

#include <QString>

// The first five words of a transcript, with "..." when there are more.
[[nodiscard]] QString provisionalTitle(const QString &transcript);
