#pragma once

#include "ui/workspace/model/clientrecords.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace sessions {

// Rows of the notes listed: every note without a filter, else the notes filed in that
// folder; in list order. A filter naming a folder that no longer exists lists nothing.
[[nodiscard]] std::vector<int> listedRows(const QList<ws::Note> &notes, const std::optional<QString> &folderFilter);

// The list's text when it is empty.
[[nodiscard]] QString emptyText(bool filtered);

} // namespace sessions
