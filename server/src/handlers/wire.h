#pragma once

#include "server/src/processing/throwbacks.h"
#include "server/src/processing/transcriber.h"
#include "server/src/storage/storedrecords.h"

#include <nlohmann/json.hpp>

namespace zubd {

// Records in the form they travel in.
nlohmann::json toJson(const User &u);
nlohmann::json toJson(const NoteSummary &n);
nlohmann::json toJson(const Note &n);
// The list entry with the `snippet` around the match.
nlohmann::json toJson(const NoteHit &n);
nlohmann::json toJson(const Folder &f);
nlohmann::json toJson(const Mode &m);
nlohmann::json toJson(const Todo &t);
nlohmann::json toJson(const DictionaryEntry &d);
nlohmann::json toJson(const Throwback &t);
nlohmann::json toJson(const Segment &s);

// {"data":[…]} for the notes list, written straight to text.
std::string noteListJson(const std::vector<NoteSummary> &notes);

template<typename T>
nlohmann::json toJsonList(const std::vector<T> &items)
{
    auto out = nlohmann::json::array();
    for (const auto &item : items)
        out.push_back(toJson(item));
    return out;
}

} // namespace zubd
