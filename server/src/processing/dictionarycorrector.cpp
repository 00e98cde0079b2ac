#include "server/src/processing/dictionarycorrector.h"

#include "server/src/processing/text.h"

#include <cctype>

namespace zubd {

namespace {

bool isWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80 || c == '\'';
}

std::string replaceWhole(const std::string &text, const std::string &from, const std::string &to)
{
    if (from.empty())
        return text;
    const std::string lowerText = lowerAscii(text);
    const std::string lowerFrom = lowerAscii(from);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto hit = lowerText.find(lowerFrom, pos);
        if (hit == std::string::npos)
            break;
        const std::size_t end = hit + lowerFrom.size();
        const bool startOk = hit == 0 || !isWordChar(text[hit - 1]);
        const bool endOk = end == text.size() || !isWordChar(text[end]);
        if (startOk && endOk) {
            out.append(text, pos, hit - pos);
            out.append(to);
        } else {
            out.append(text, pos, end - pos);
        }
        pos = end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

} // namespace

std::string applyDictionary(const std::string &text, const std::vector<DictionaryEntry> &entries)
{
    std::string out = text;
    for (const auto &entry : entries) {
        for (const auto &replacement : entry.replacements) {
            const auto from = trim(replacement);
            if (!from.empty())
                out = replaceWhole(out, from, entry.target);
        }
    }
    return out;
}

} // namespace zubd
