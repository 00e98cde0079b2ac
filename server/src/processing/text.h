#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zubd {

std::string lowerAscii(std::string_view text);
std::string trim(std::string_view text);
// Collapses runs of white space to one space and trims.
std::string squeezeSpaces(std::string_view text);

// Lower-cased word tokens (ASCII letters, digits, apostrophes; other UTF-8 bytes are kept
// inside words so that non-English words still match themselves).
std::vector<std::string> words(std::string_view text);
// The tokens that carry meaning: `words` without common function words.
std::vector<std::string> contentWords(std::string_view text);
bool isStopWord(std::string_view lowerWord);

// A lower-case English word reduced to a common stem, so that word forms meet: "decide",
// "decided" and "deciding" all give "decid". Light suffix stripping (plurals, -ed, -ing, a
// final e), in the spirit of the index's own stemmers; words with other than ASCII letters
// are kept as they are.
std::string stem(std::string_view lowerWord);
// `contentWords`, each stemmed.
std::vector<std::string> stems(std::string_view text);

// Sentences split at ., ! and ? followed by space, and at line breaks; trimmed, non-empty.
std::vector<std::string> sentences(std::string_view text);

// At most `maxChars` bytes, cut at a word boundary and never inside a UTF-8 sequence.
std::string shorten(std::string_view text, std::size_t maxChars);

// Ensures valid UTF-8 by replacing broken sequences (outside services can send anything).
std::string validUtf8(std::string_view text);

} // namespace zubd
