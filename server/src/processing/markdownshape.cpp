/*
 * Rewrites Markdown one line at a time so that citation markers end up where they can be pressed,
 * and also escapes or strips text for the other two entry points. containersOf splits each line
 * into its blockquote and list markers and the content after them. citationsInParagraphs follows
 * fenced code blocks across lines. It uses takeMarkers to lift markers out of code blocks and
 * headings and writes them as a paragraph afterwards. It adds blank lines between list items and
 * passes ordinary content to shapeInline, which moves markers out of open spans. markerAt is the
 * one recognizer of a marker for all of them.
 */
#include "server/src/processing/markdownshape.h"

#include "server/src/processing/text.h"

#include <algorithm>
#include <cctype>

namespace zubd {

namespace {

// Only space and tab count as blanks. A carriage return or any other whitespace is treated as text
// by dropTrailingBlanks, containersOf and the emphasis rules.
bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool isAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The length of the citation marker starting at `at`, or 0; its identifier goes to `id`.
std::size_t markerAt(std::string_view text, std::size_t at, std::string *id = nullptr)
{
    // A marker is "[note:", then one or more lower-case ASCII letters or digits, then "]".
    // Anything else gives 0, including upper case or an empty id. For "[note:ab12]" the length is
    // 6 + 4 + 1 = 11, and `id` gets "ab12".
    constexpr std::string_view open = "[note:";
    if (text.substr(at, open.size()) != open)
        return 0;
    std::size_t i = at + open.size();
    const std::size_t start = i;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= '0' && text[i] <= '9')))
        ++i;
    if (i == start || i >= text.size() || text[i] != ']')
        return 0;
    if (id)
        *id = std::string(text.substr(start, i - start));
    return i + 1 - at;
}

void dropTrailingBlanks(std::string &s)
{
    while (!s.empty() && isSpace(s.back()))
        s.pop_back();
}

std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop runs while start <= size, so a trailing newline yields a final empty line and an
    // empty text yields one empty line. A carriage return at the end of a line is dropped, so CRLF
    // text splits the same way as LF text.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const auto &l : lines)
        out += l + "\n";
    return trim(out);
}

bool isThematicBreak(std::string_view s)
{
    // This needs three or more of a single mark among -, * and _, with only spaces or tabs between
    // them. "- - -" and "***" pass, "-*-" and "--" do not, and an empty string fails on the count.
    char mark = 0;
    int count = 0;
    for (char c : s) {
        if (isSpace(c))
            continue;
        if ((c != '-' && c != '*' && c != '_') || (mark && c != mark))
            return false;
        mark = c;
        ++count;
    }
    return count >= 3;
}

// The blockquote and list markers a line starts with: what the line's own text is
// contained in.
struct Containers
{
    std::string prefix; // the markers as written
    std::string continuation; // what a further line of the same innermost block starts with
    std::string quotes; // the blockquote markers alone, for a blank line inside them
    bool startsItem = false; // the innermost container is a list item this line opens
    std::size_t markerAt = 0; // where that item's marker stands
    std::string_view content; // the rest of the line
};

Containers containersOf(std::string_view line)
{
    // Each round peels one container off at `i`: either a '>' after at most three blanks, together
    // with one space after it, or a list marker. For "> 1. text", the first round gives prefix ">
    // ". The second adds "1. " to the prefix and three spaces to the continuation, with markerAt
    // 2. That leaves content "text" and quotes ">".
    Containers c;
    std::size_t i = 0;
    for (;;) {
        std::size_t j = i;
        while (j < line.size() && isSpace(line[j]))
            ++j;
        if (j < line.size() && line[j] == '>' && j - i <= 3) {
            ++j;
            if (j < line.size() && line[j] == ' ')
                ++j;
            c.prefix += line.substr(i, j - i);
            c.continuation += line.substr(i, j - i);
            c.quotes += line.substr(i, j - i);
            // A quote opened after an item makes the quote the innermost container, so a line
            // starting "- > x" does not count as starting an item.
            c.startsItem = false;
            i = j;
            continue;
        }
        // Without this check, a thematic break such as "* * *" would read as a bullet item; here
        // it ends the containers and stays content.
        if (isThematicBreak(line.substr(j)))
            break;
        std::size_t k = j;
        if (k < line.size() && (line[k] == '-' || line[k] == '+' || line[k] == '*')) {
            ++k;
        } else {
            // An ordered marker is one to nine digits followed by '.' or ')'. A tenth digit fails
            // the check, and the line then has no marker.
            while (k < line.size() && k - j < 9 && std::isdigit(static_cast<unsigned char>(line[k])))
                ++k;
            if (k == j || k >= line.size() || (line[k] != '.' && line[k] != ')'))
                break;
            ++k;
        }
        // The marker must be followed by a blank or the end of the line. So "-x" and "1.5" are
        // text, while a bare "-" opens an empty item.
        if (k < line.size() && !isSpace(line[k]))
            break;
        while (k < line.size() && isSpace(line[k]))
            ++k;
        c.prefix += line.substr(i, k - i);
        // The item's further lines align under its text, so the continuation carries the marker's
        // width as spaces.
        c.continuation += std::string(k - i, ' ');
        c.startsItem = true;
        c.markerAt = j;
        i = k;
    }
    c.content = line.substr(i);
    // The trailing blank is dropped so that a quotes line standing alone, used as a paragraph
    // break inside a quote, holds just the '>' markers.
    dropTrailingBlanks(c.quotes);
    return c;
}

bool isBlank(std::string_view line)
{
    // A line of only blanks and '>' counts as blank, which is what a break inside a blockquote
    // looks like.
    for (char c : line)
        if (!isSpace(c) && c != '>')
            return false;
    return true;
}

std::size_t indentOf(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t");
    return first == std::string_view::npos ? line.size() : first;
}

// Whether the item line `n` opens has no sibling: a list of one item is tight however it is
// spaced, so its text can only be made a paragraph by taking it out of the list.
bool isLoneItem(const std::vector<std::string> &lines, std::size_t n)
{
    // Only the innermost item's column is compared. A line whose innermost item stands further in
    // belongs to this item and lets the scan go on.
    const std::size_t column = containersOf(lines[n]).markerAt;
    // A line of another item at the same column is a sibling; one further in belongs to an
    // item of this list; anything else ends the list.
    const auto sibling = [&](std::size_t m, bool &ends) {
        const Containers c = containersOf(lines[m]);
        if (c.startsItem && c.markerAt == column)
            return true;
        ends = c.startsItem ? c.markerAt < column : indentOf(lines[m]) <= column;
        return false;
    };
    bool ends = false;
    // Blank lines are skipped in both directions, so spacing never decides the answer. For "- a",
    // "  more", "- b" with n = 0: "  more" is indented past column 0 and does not end the scan,
    // then "- b" at column 0 is a sibling, so the item is not lone.
    for (std::size_t m = n; m-- > 0 && !ends;)
        if (!isBlank(lines[m]) && sibling(m, ends))
            return false;
    ends = false;
    for (std::size_t m = n + 1; m < lines.size() && !ends; ++m)
        if (!isBlank(lines[m]) && sibling(m, ends))
            return false;
    return true;
}

bool isHeading(std::string_view content)
{
    std::size_t i = 0;
    // A heading is up to three leading spaces, then one to six '#', then a blank or the end. "##
    // Plan" and "#" are headings; "#######" and "#tag" are not.
    while (i < content.size() && i < 3 && content[i] == ' ')
        ++i;
    std::size_t hashes = 0;
    while (i + hashes < content.size() && content[i + hashes] == '#')
        ++hashes;
    return hashes >= 1 && hashes <= 6 && (i + hashes == content.size() || isSpace(content[i + hashes]));
}

bool isSetextUnderline(std::string_view line)
{
    const auto t = trim(line);
    // An underline is indented at most three spaces and, after trimming, is all '=' or all '-'. A
    // single "-" also qualifies; citationsInParagraphs asks only under an unprefixed line that
    // holds a marker.
    if (t.empty() || line.find_first_not_of(' ') > 3)
        return false;
    return std::all_of(t.begin(), t.end(),
                       [](char c) {
                           return c == '=';
                       })
        || std::all_of(t.begin(), t.end(), [](char c) {
               return c == '-';
           });
}

// The fence a line opens or closes ("```", "~~~~"), or empty.
std::string fenceOf(std::string_view content)
{
    const auto t = trim(content);
    // Only the opening run of at least three is returned, so "```cpp" gives "```". The run is what
    // a closing fence is later measured against.
    if (t.size() < 3 || (t[0] != '`' && t[0] != '~'))
        return {};
    std::size_t n = 0;
    while (n < t.size() && t[n] == t[0])
        ++n;
    return n >= 3 ? t.substr(0, n) : std::string();
}

bool isCitable(const std::string &id, const std::vector<std::string> &citable)
{
    return std::find(citable.begin(), citable.end(), id) != citable.end();
}

// The text without its markers; the citable ones are added to `taken`.
std::string takeMarkers(std::string_view text, const std::vector<std::string> &citable, std::vector<std::string> &taken)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::string id;
        // The blanks before a removed marker go too, so "done [note:a]." becomes "done.". Each
        // citable marker enters `taken` once, in the order first met. A marker whose id is not
        // citable is simply dropped.
        if (const auto n = markerAt(text, i, &id)) {
            dropTrailingBlanks(out);
            if (isCitable(id, citable) && !isCitable("[note:" + id + "]", taken))
                taken.push_back("[note:" + id + "]");
            i += n;
            continue;
        }
        out += text[i++];
    }
    return out;
}

std::string spaced(const std::vector<std::string> &markers)
{
    std::string out;
    for (const auto &m : markers)
        out += (out.empty() ? "" : " ") + m;
    return out;
}

// One line of paragraph text with every marker inside emphasis, a link or a code span moved
// to just after it.
std::string shapeInline(std::string_view s, const std::vector<std::string> &citable)
{
    std::string out;
    // `held` keeps citable markers met inside a construct. `brackets` counts open '['. `emphasis`
    // is a stack of the delimiter character of each open run, one entry per run whatever its
    // length.
    std::vector<std::string> held;
    int brackets = 0;
    std::vector<char> emphasis;
    std::size_t code = 0; // backticks of the open code span
    const auto nested = [&] {
        return brackets > 0 || !emphasis.empty() || code > 0;
    };
    const auto release = [&] {
        if (held.empty() || nested())
            return;
        out += " " + spaced(held);
        held.clear();
    };
    const auto runAt = [&](std::size_t i) {
        std::size_t n = 0;
        while (i + n < s.size() && s[i + n] == s[i])
            ++n;
        return n;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        std::string id;
        // Markers are looked for before anything else, so one inside a code span is also moved
        // out. A citable marker outside every construct stays where it is. A held one loses the
        // blanks before it. A marker whose id is not citable is dropped together with its blanks.
        if (const auto n = markerAt(s, i, &id)) {
            const std::string marker(s.substr(i, n));
            i += n;
            if (!isCitable(id, citable) || nested()) {
                dropTrailingBlanks(out);
                if (isCitable(id, citable))
                    held.push_back(marker);
            } else {
                out += marker;
            }
            continue;
        }
        if (code > 0) {
            const std::size_t n = c == '`' ? runAt(i) : 1;
            out += s.substr(i, n);
            i += n;
            // Only a backtick run of exactly the opening length closes the span; shorter or longer
            // runs inside it are copied as they are.
            if (c == '`' && n == code) {
                code = 0;
                release();
            }
            continue;
        }
        // A backslash and the character after it are copied together, so an escaped '[', '*' or
        // '`' opens nothing.
        if (c == '\\' && i + 1 < s.size()) {
            out += s.substr(i, 2);
            i += 2;
            continue;
        }
        if (c == '`') {
            code = runAt(i);
            out += s.substr(i, code);
            i += code;
            continue;
        }
        if (c == '[') {
            ++brackets;
            out += c;
            ++i;
            continue;
        }
        if (c == ']' && brackets > 0) {
            --brackets;
            out += c;
            ++i;
            // A link's destination or label belongs to it: the markers follow them.
            if (brackets == 0 && i < s.size() && (s[i] == '(' || s[i] == '[')) {
                const char open = s[i];
                const char close = open == '(' ? ')' : ']';
                int depth = 0;
                // The destination or label is copied through its matching close, counting nested
                // brackets of its own kind. If it never closes, the rest of the line is copied.
                while (i < s.size()) {
                    out += s[i];
                    if (s[i] == open)
                        ++depth;
                    else if (s[i] == close && --depth == 0) {
                        ++i;
                        break;
                    }
                    ++i;
                }
            }
            // release does nothing while any other construct is still open, so markers held inside
            // a link that sits inside emphasis wait for the emphasis to close.
            release();
            continue;
        }
        if (c == '*' || c == '_') {
            const std::size_t n = runAt(i);
            const char before = i > 0 ? s[i - 1] : ' ';
            const char after = i + n < s.size() ? s[i + n] : ' ';
            out += s.substr(i, n);
            i += n;
            // An underscore run between letters or digits, as in "snake_case", neither opens nor
            // closes.
            if (c == '_' && isAlnum(before) && isAlnum(after))
                continue;
            // A run closes when a non-blank precedes it and the innermost open run uses the same
            // character; otherwise it opens if a non-blank follows. For "see *this [note:a]* now",
            // the first '*' opens and the marker is held. The second '*' follows ']' and closes,
            // giving "see *this* [note:a] now".
            if (!isSpace(before) && !emphasis.empty() && emphasis.back() == c) {
                emphasis.pop_back();
                release();
            } else if (!isSpace(after)) {
                emphasis.push_back(c);
            }
            continue;
        }
        out += c;
        ++i;
    }
    // What never closed was no span after all; its markers end the line.
    if (!held.empty()) {
        dropTrailingBlanks(out);
        out += " " + spaced(held);
    }
    return out;
}

} // namespace

std::string markdownText(std::string_view text)
{
    std::vector<std::string> none;
    // takeMarkers with nothing citable removes every marker along with the blanks before it; the
    // rest goes through squeezeSpaces before escaping.
    const auto flat = squeezeSpaces(takeMarkers(text, {}, none));
    std::string out;
    // digitsOnly stays true while every character so far is a digit. So "12. items" becomes "12\.
    // items", while a '.' after any other character, or at the very start, is left alone.
    bool digitsOnly = true;
    for (char c : flat) {
        switch (c) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '[':
        case ']':
        case '(':
        case ')':
        case '<':
        case '>':
        case '#':
        case '&':
        case '!':
        case '|':
        case '~':
        case '+':
        case '-':
        case '=':
        case '{':
        case '}':
            out += '\\';
            break;
        case '.':
            // "1." at the start would open an ordered list.
            if (digitsOnly && !out.empty())
                out += '\\';
            break;
        default:
            break;
        }
        digitsOnly = digitsOnly && std::isdigit(static_cast<unsigned char>(c));
        out += c;
    }
    return out;
}

std::string citationsInParagraphs(std::string_view markdown, const std::vector<std::string> &citable)
{
    // A text with no marker at all is returned as it came, with its lists and headings untouched.
    if (markdown.find("[note:") == std::string_view::npos)
        return std::string(markdown);
    const auto lines = linesOf(markdown);
    std::vector<std::string> out;
    std::string fence;
    Containers fenceContainers;
    std::vector<std::string> fenced;
    // Collected markers become a paragraph of their own. First comes a break line holding only the
    // quote markers, then the markers at the continuation indent, so they stay inside the same
    // quote or item.
    const auto pushMarkersAfter = [&](const Containers &c, const std::vector<std::string> &markers) {
        if (markers.empty())
            return;
        out.push_back(c.quotes);
        out.push_back(c.continuation + spaced(markers));
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string &line = lines[n];
        const Containers c = containersOf(line);
        if (!fence.empty()) {
            const auto closes = fenceOf(c.content);
            // A closing fence uses the opening character, is at least as long, and carries nothing
            // else. "````" closes "```", while "~~~" and "``` x" do not.
            if (!closes.empty() && closes[0] == fence[0] && closes.size() >= fence.size()
                && trim(c.content) == closes) {
                out.push_back(line);
                pushMarkersAfter(fenceContainers, fenced);
                fence.clear();
                fenced.clear();
            } else {
                // Markers inside a code block are taken out of the whole line. They are written
                // after the fence closes, under the containers of the line that opened it.
                out.push_back(takeMarkers(line, citable, fenced));
            }
            continue;
        }
        if (const auto opens = fenceOf(c.content); !opens.empty()) {
            fence = opens;
            fenceContainers = c;
            out.push_back(takeMarkers(line, citable, fenced));
            continue;
        }
        // Each item of a list becomes a paragraph of its own.
        if (c.startsItem && !out.empty() && !isBlank(out.back()))
            out.push_back(c.quotes);
        if (isHeading(c.content)) {
            std::vector<std::string> taken;
            // The heading keeps its text but loses its markers, which follow as a separate
            // paragraph.
            out.push_back(c.prefix + takeMarkers(c.content, citable, taken));
            pushMarkersAfter(c, taken);
            continue;
        }
        // A paragraph line underlined with "===" or "---" is a heading too. This branch runs only
        // for lines with a marker and no containers, and it consumes the underline by advancing n.
        if (c.prefix.empty() && n + 1 < lines.size() && !isBlank(line) && isSetextUnderline(lines[n + 1])
            && line.find("[note:") != std::string::npos) {
            std::vector<std::string> taken;
            out.push_back(takeMarkers(line, citable, taken));
            out.push_back(lines[++n]);
            pushMarkersAfter(c, taken);
            continue;
        }
        // A list of one item loses its marker and keeps its place in what contains it.
        const std::string prefix = c.startsItem && isLoneItem(lines, n) ? line.substr(0, c.markerAt) : c.prefix;
        // Any other line counts as paragraph text and is shaped inline behind its prefix. For a
        // lone item, that prefix is whatever stood before the marker.
        out.push_back(prefix + shapeInline(c.content, citable));
    }
    // A fence still open at the end still gets its markers written. After a closed fence `fenced`
    // is empty, so this adds nothing.
    pushMarkersAfter(fenceContainers, fenced);
    return joined(out);
}

std::string withoutCitations(std::string_view markdown)
{
    std::vector<std::string> out;
    std::vector<std::string> none;
    // Every line is handled alike, including lines inside code blocks, and takeMarkers with
    // nothing citable drops every marker.
    for (const auto &line : linesOf(markdown)) {
        const Containers c = containersOf(line);
        std::string content = takeMarkers(c.content, {}, none);
        // A task box is "[ ]", "[x]" or "[X]" at the start of an item's content, followed by a
        // blank or the end. "- [x] Buy milk" becomes "- Buy milk".
        if (c.startsItem && content.size() >= 3 && content[0] == '[' && content[2] == ']'
            && (content[1] == ' ' || content[1] == 'x' || content[1] == 'X')
            && (content.size() == 3 || isSpace(content[3])))
            content = trim(std::string_view(content).substr(3));
        out.push_back(c.prefix + content);
    }
    return joined(out);
}

} // namespace zubd
