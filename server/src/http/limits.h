#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zubd {

// The longest texts zubd takes from a user, in Unicode characters (code points) rather than
// bytes, so that a name in any script gets the same room. Longer input is refused with the
// message from `overLimit`, never cut: a silently shortened name is a name the user did not
// write. The client keeps its fields to the same numbers.
struct TextLimit
{
    std::size_t maxChars;
    std::string_view what; // the subject of the refusal, e.g. "A folder name"
};

inline constexpr TextLimit kFolderNameLimit{80, "A folder name"};
inline constexpr TextLimit kModeNameLimit{60, "A mode name"};
inline constexpr TextLimit kNoteTitleLimit{200, "A note title"};
// Both the word and each of the ways it is misheard.
inline constexpr TextLimit kDictionaryWordLimit{100, "A dictionary word"};
inline constexpr TextLimit kQuestionLimit{2000, "A question"};
inline constexpr TextLimit kSearchLimit{2000, "A search"};

// Code points of UTF-8 text: every byte that does not continue a sequence. Bytes of broken
// sequences each count once, so the count never exceeds the size.
inline std::size_t characterCount(std::string_view text)
{
    std::size_t n = 0;
    for (const char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0U) != 0x80U)
            ++n;
    return n;
}

// The refusal for `text` when it is longer than `limit`, e.g. "A folder name can be at most
// 80 characters"; nothing when it fits.
inline std::optional<std::string> overLimit(std::string_view text, const TextLimit &limit)
{
    // A text of at most maxChars bytes cannot hold more characters; most never get counted.
    if (text.size() <= limit.maxChars || characterCount(text) <= limit.maxChars)
        return std::nullopt;
    return std::string(limit.what) + " can be at most " + std::to_string(limit.maxChars) + " characters";
}

} // namespace zubd
