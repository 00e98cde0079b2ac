#include "server/src/processing/dictionarycorrector.h"

#include "server/src/processing/text.h"

#include <cctype>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace zubd {

namespace {

bool isWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80 || c == '\'';
}

// The length of the piece of `text` starting at `at`: a whole run of word characters, or a
// single other character. Texts and replacements are cut the same way, so a replacement
// matches exactly where its pieces follow each other in the text.
std::size_t pieceLength(std::string_view text, std::size_t at)
{
    if (!isWordChar(text[at]))
        return 1;
    std::size_t end = at + 1;
    while (end < text.size() && isWordChar(text[end]))
        ++end;
    return end - at;
}

// Every replacement of every entry in one tree of pieces, so that a text is corrected in one
// pass however many replacements there are: at each piece the tree is followed as far as the
// text allows, and the longest replacement ending where a word ends wins.
class ReplacementTree
{
public:
    explicit ReplacementTree(const std::vector<DictionaryEntry> &entries)
    {
        m_targets.push_back(nullptr);
        for (const auto &entry : entries)
            for (const auto &replacement : entry.replacements)
                add(lowerAscii(trim(replacement)), entry.target);
    }

    [[nodiscard]] bool empty() const { return m_targets.size() == 1; }

    std::string apply(const std::string &text) const
    {
        const std::string lower = lowerAscii(text);
        const std::string_view view(lower);
        std::string out;
        out.reserve(text.size());
        std::string key;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t first = pieceLength(view, at);
            // A match starts at a word's start, or at a character that follows no word.
            const bool canStart = isWordChar(text[at]) || at == 0 || !isWordChar(text[at - 1]);
            std::size_t matchEnd = 0;
            const std::string *target = nullptr;
            std::uint32_t node = 0;
            for (std::size_t end = at; canStart && end < text.size();) {
                const std::size_t length = pieceLength(view, end);
                node = child(node, view.substr(end, length), key);
                if (node == 0)
                    break;
                end += length;
                if (m_targets[node] && (end == text.size() || !isWordChar(text[end]))) {
                    matchEnd = end;
                    target = m_targets[node];
                }
            }
            if (target) {
                out += *target;
                at = matchEnd;
            } else {
                out.append(text, at, first);
                at += first;
            }
        }
        return out;
    }

private:
    void add(const std::string &lowerReplacement, const std::string &target)
    {
        if (lowerReplacement.empty())
            return;
        std::uint32_t node = 0;
        const std::string_view view(lowerReplacement);
        for (std::size_t at = 0; at < view.size();) {
            const std::size_t length = pieceLength(view, at);
            auto [it, added] = m_children.try_emplace(edgeKey(node, view.substr(at, length)),
                                                      static_cast<std::uint32_t>(m_targets.size()));
            if (added)
                m_targets.push_back(nullptr);
            node = it->second;
            at += length;
        }
        // The first entry naming a replacement keeps it.
        if (!m_targets[node])
            m_targets[node] = &target;
    }

    // `key` is the caller's buffer, reused so that a lookup allocates nothing.
    std::uint32_t child(std::uint32_t node, std::string_view piece, std::string &key) const
    {
        key.assign(reinterpret_cast<const char *>(&node), sizeof node);
        key.append(piece);
        const auto it = m_children.find(key);
        return it == m_children.end() ? 0 : it->second;
    }

    static std::string edgeKey(std::uint32_t node, std::string_view piece)
    {
        std::string key(reinterpret_cast<const char *>(&node), sizeof node);
        key.append(piece);
        return key;
    }

    // Node 0 is the root; a node's target is set where a replacement ends.
    std::vector<const std::string *> m_targets;
    // Keyed by the parent node's number followed by the piece.
    std::unordered_map<std::string, std::uint32_t> m_children;
};

} // namespace

std::string applyDictionary(const std::string &text, const std::vector<DictionaryEntry> &entries)
{
    const ReplacementTree tree(entries);
    return tree.empty() ? text : tree.apply(text);
}

std::vector<std::string> applyDictionary(std::vector<std::string> texts, const std::vector<DictionaryEntry> &entries)
{
    const ReplacementTree tree(entries);
    if (!tree.empty())
        for (auto &text : texts)
            text = tree.apply(text);
    return texts;
}

} // namespace zubd
