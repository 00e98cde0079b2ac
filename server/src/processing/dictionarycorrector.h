#pragma once

#include "server/src/storage/storedrecords.h"

#include <string>
#include <vector>

namespace zubd {

// Replaces the ways the transcriber mishears a word with the word itself: whole words and
// phrases only, without regard to case. One pass over the text: where replacements overlap,
// the one starting first wins, and of those the longest; a replaced word is never replaced
// again.
std::string applyDictionary(const std::string &text, const std::vector<DictionaryEntry> &entries);
// The same for several texts with one dictionary.
std::vector<std::string> applyDictionary(std::vector<std::string> texts, const std::vector<DictionaryEntry> &entries);

} // namespace zubd
