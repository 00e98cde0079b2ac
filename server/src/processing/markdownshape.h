#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zubd {

// The client turns a citation "[note:<id>]" into a button only where it stands directly in
// a paragraph's text: not inside emphasis, a link, a code span or a heading, and not in an
// item of a tight list. These shape the answers and digests this server sends so that every
// citation it writes can be pressed and no text a user wrote becomes Markdown structure.

// A user's text (a title, a sentence, a folder name) as Markdown inline text on one line:
// every character that could open a link, emphasis, code, HTML, an entity, a heading, a
// list or a quote is escaped, line breaks become spaces, and citation markers written into
// the text itself are dropped (they would cite a note the answer never chose).
std::string markdownText(std::string_view text);

// `markdown` with every citation made pressable: markers inside emphasis, a link or a code
// span move to just after it, markers in a heading or a code block move to a paragraph of
// their own after it, and lists are loosened so that each item is a paragraph. Markers that
// cite a note outside `citable` are dropped.
std::string citationsInParagraphs(std::string_view markdown, const std::vector<std::string> &citable);

// `markdown` without citation markers (taken with the blanks before them) and without
// task-list boxes ("- [ ] ", "- [x] ") at the start of list items.
std::string withoutCitations(std::string_view markdown);

} // namespace zubd
