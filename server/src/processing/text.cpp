/*
 * Supplies the text helpers the processing code shares: ASCII lowercasing, trimming and space
 * squeezing, splitting into lowercase words, stop-word filtering, a suffix stemmer, sentence
 * splitting, shortening with an ellipsis and replacing invalid UTF-8. stems chains words,
 * contentWords and stem, so inflected forms of a word come out as the same stem. Bytes of 0x80 and
 * above count as word bytes, so non-ASCII words stay whole. The functions take string_view and
 * return new strings; the only state is the stop-word set, built on first use.
 */
#include "server/src/processing/text.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <unordered_set>

namespace zubd {

namespace {

bool isWordByte(unsigned char c)
{
    // Apostrophes count so that contractions such as "don't" stay one word.
    return std::isalnum(c) || c == '\'' || c >= 0x80;
}

// Entries must be lowercase, since lookups take the lowercased output of words().
constexpr std::string_view kStopWords[]
    = {"a",     "about", "above",  "after", "again", "all",  "am",    "an",     "and",   "any",  "are",    "as",
       "at",    "be",    "been",   "being", "but",   "by",   "can",   "could",  "did",   "do",   "does",   "doing",
       "don't", "down",  "for",    "from",  "had",   "has",  "have",  "having", "he",    "her",  "here",   "hers",
       "him",   "his",   "how",    "i",     "i'm",   "if",   "in",    "into",   "is",    "it",   "it's",   "its",
       "just",  "me",    "more",   "most",  "my",    "no",   "not",   "now",    "of",    "off",  "on",     "once",
       "only",  "or",    "other",  "our",   "out",   "over", "own",   "same",   "she",   "so",   "some",   "such",
       "than",  "that",  "the",    "their", "them",  "then", "there", "these",  "they",  "this", "those",  "through",
       "to",    "too",   "under",  "until", "up",    "very", "was",   "we",     "were",  "what", "when",   "where",
       "which", "while", "who",    "whom",  "why",   "will", "with",  "would",  "you",   "your", "yours",  "um",
       "uh",    "like",  "really", "also",  "get",   "got",  "going", "gonna",  "let's", "lets", "should", "need",
       "want",  "think", "know",   "yeah",  "okay",  "ok",   "well",  "s",      "t",     "re",   "ve"};

constexpr std::size_t kLongestStemmedWord = 40;

bool isVowelAt(std::string_view w, std::size_t i)
{
    switch (w[i]) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
        return true;
    case 'y':
        // y is a vowel after a consonant ("happy") and a consonant first or after a vowel ("yes",
        // "toy").
        return i > 0 && !isVowelAt(w, i - 1);
    default:
        return false;
    }
}

bool hasVowel(std::string_view w)
{
    for (std::size_t i = 0; i < w.size(); ++i)
        if (isVowelAt(w, i))
            return true;
    return false;
}

// Vowel-consonant sequences in a stem ("tr" 0, "plan" 1, "decid" 2).
int measure(std::string_view w)
{
    // Counts each vowel-to-consonant change: "plan" is p, l, a, n, so one change.
    int m = 0;
    bool vowel = false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const bool v = isVowelAt(w, i);
        if (!v && vowel)
            ++m;
        vowel = v;
    }
    return m;
}

// Ends consonant-vowel-consonant, the last not w, x or y: "hop", "car", not "snow".
bool endsShort(std::string_view w)
{
    const auto n = w.size();
    return n >= 3 && !isVowelAt(w, n - 3) && isVowelAt(w, n - 2) && !isVowelAt(w, n - 1) && w[n - 1] != 'w'
        && w[n - 1] != 'x' && w[n - 1] != 'y';
}

bool endsWith(std::string_view w, std::string_view suffix)
{
    return w.size() >= suffix.size() && w.substr(w.size() - suffix.size()) == suffix;
}

} // namespace

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (auto &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view text)
{
    // Only ASCII spaces, tabs and line breaks are trimmed; input of nothing else gives an empty
    // string.
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string squeezeSpaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = true;
            continue;
        }
        // Whitespace runs become one space; leading and trailing runs vanish because a space is
        // written only before a following character.
        if (space && !out.empty())
            out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        // "'Tis the planner's" gives "tis", "the" and "planner's".
        while (i < text.size() && !isWordByte(static_cast<unsigned char>(text[i])))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && isWordByte(static_cast<unsigned char>(text[i])))
            ++i;
        // Apostrophes quote a word rather than belong to it.
        std::size_t b = start;
        std::size_t e = i;
        while (b < e && text[b] == '\'')
            ++b;
        while (e > b && text[e - 1] == '\'')
            --e;
        if (b < e)
            out.push_back(lowerAscii(text.substr(b, e - b)));
    }
    return out;
}

bool isStopWord(std::string_view lowerWord)
{
    // The keys view the constexpr literals, which live for the whole program.
    static const std::unordered_set<std::string_view> set(std::begin(kStopWords), std::end(kStopWords));
    return set.count(lowerWord) > 0;
}

std::vector<std::string> contentWords(std::string_view text)
{
    auto all = words(text);
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const std::string &w) {
                                 return isStopWord(w);
                             }),
              all.end());
    return all;
}

std::string stem(std::string_view lowerWord)
{
    // No English word is this long; anything longer is kept as it is, which also keeps the
    // vowel tests (a run of y's looks back letter by letter) short.
    if (lowerWord.size() > kLongestStemmedWord)
        return std::string(lowerWord);
    std::string w(lowerWord);
    // The possessive goes before the letter check, so "planner's" is still stemmed.
    if (endsWith(w, "'s"))
        w.resize(w.size() - 2);
    // Words under three letters, or holding digits or non-ASCII bytes, come back unchanged.
    if (w.size() < 3 || !std::all_of(w.begin(), w.end(), [](char c) {
            return c >= 'a' && c <= 'z';
        }))
        return w;
    // "caresses" becomes "caress", "ponies" "poni" and "cats" "cat"; "bus", "this" and
    // three-letter words such as "gas" keep their s.
    if (endsWith(w, "sses"))
        w.resize(w.size() - 2);
    else if (endsWith(w, "ies"))
        w.resize(w.size() - 2);
    else if (w.back() == 's' && !endsWith(w, "ss") && !endsWith(w, "us") && !endsWith(w, "is") && w.size() > 3)
        w.pop_back();

    bool cut = false;
    // "agreed" becomes "agree" because "agr" has measure 1; "feed" stays, as "f" has measure 0.
    if (endsWith(w, "eed")) {
        if (measure(std::string_view(w).substr(0, w.size() - 3)) > 0)
            w.pop_back();
    } else if (endsWith(w, "ed") && hasVowel(std::string_view(w).substr(0, w.size() - 2))) {
        w.resize(w.size() - 2);
        cut = true;
    } else if (endsWith(w, "ing") && hasVowel(std::string_view(w).substr(0, w.size() - 3))) {
        w.resize(w.size() - 3);
        cut = true;
    }
    if (cut) {
        // "planned" meets "plan", "hoped" meets "hope" and "called" keeps its double l.
        const auto n = w.size();
        // "planned" cuts to "plann" and loses the doubled n; "hoped" cuts to "hop", which has
        // measure 1 and ends short, so it gains its e back.
        if (endsWith(w, "at") || endsWith(w, "bl") || endsWith(w, "iz"))
            w.push_back('e');
        else if (n >= 2 && w[n - 1] == w[n - 2] && !isVowelAt(w, n - 1) && w[n - 1] != 'l' && w[n - 1] != 's'
                 && w[n - 1] != 'z')
            w.pop_back();
        else if (measure(w) == 1 && endsShort(w))
            w.push_back('e');
    }
    // "happy" becomes "happi", matching "happies" from the plural step; "sky" keeps its y because
    // "sk" has no vowel.
    if (w.size() > 2 && w.back() == 'y' && hasVowel(std::string_view(w).substr(0, w.size() - 1)))
        w.back() = 'i';
    // "decide" and "decid(ed)" both end without the e; "care" keeps it, apart from "car".
    if (w.back() == 'e') {
        const auto rest = std::string_view(w).substr(0, w.size() - 1);
        // "decide": "decid" has measure 2, so the e goes; "care": "car" has measure 1 and ends
        // short, so the e stays.
        if (measure(rest) > 1 || (measure(rest) == 1 && !endsShort(rest)))
            w.pop_back();
    }
    return w;
}

std::vector<std::string> stems(std::string_view text)
{
    auto all = contentWords(text);
    for (auto &w : all)
        w = stem(w);
    return all;
}

std::vector<std::string> sentences(std::string_view text)
{
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        // Markdown list markers are not part of the sentence.
        const auto start = current.find_first_not_of("-*# \t\r");
        if (start != std::string::npos)
            out.push_back(squeezeSpaces(std::string_view(current).substr(start)));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            flush();
            continue;
        }
        current.push_back(c);
        // A stop ends a sentence only before a space, a newline or the end, so "v1.2 is out. Next"
        // splits into "v1.2 is out." and "Next".
        if ((c == '.' || c == '!' || c == '?') && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n'))
            flush();
    }
    flush();
    return out;
}

std::string shorten(std::string_view text, std::size_t maxChars)
{
    if (text.size() <= maxChars)
        return std::string(text);
    std::size_t cut = maxChars;
    // Steps back off UTF-8 continuation bytes so a multibyte character is never cut in half.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    const auto space = text.substr(0, cut).find_last_of(' ');
    // A space is preferred only past half the limit: with a limit of 10, "hello wonderful" cuts at
    // 10 because its space at 5 is not past 5, giving "hello wond…".
    if (space != std::string_view::npos && space > maxChars / 2)
        cut = space;
    return trim(text.substr(0, cut)) + "…";
}

std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length and each following byte must be a continuation byte;
        // otherwise one byte is replaced with U+FFFD and the scan moves on by one.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

} // namespace zubd
