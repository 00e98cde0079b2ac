/*
 * Chooses which note rows the Sessions list shows, and the text it shows when empty.
 */
#include "ui/workspace/views/sessions/sessionrules.h"

using namespace Qt::StringLiterals;

namespace sessions {

std::vector<int> listedRows(const QList<ws::Note> &notes, const std::optional<QString> &folderFilter)
{
    std::vector<int> rows;
    rows.reserve(std::size_t(notes.size()));
    for (qsizetype i = 0; i < notes.size(); ++i) {
        // A nullopt filter lists every row; otherwise the note's folderId must equal the filter.
        if (!folderFilter || notes.at(i).folderId == folderFilter)
            rows.push_back(int(i));
    }
    return rows;
}

QString emptyText(bool filtered)
{
    return filtered ? u"No sessions in this folder yet"_s
                    : u"No sessions yet — hit record to capture your first thought"_s;
}

} // namespace sessions
