#pragma once

#include "server/src/storage/storedrecords.h"

#include <string>
#include <vector>

namespace zubd {

// Replaces the ways the transcriber mishears a word with the word itself: whole words and
// phrases only, without regard to case.
std::string applyDictionary(const std::string &text, const std::vector<DictionaryEntry> &entries);

} // namespace zubd
