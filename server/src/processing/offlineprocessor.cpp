#include "server/src/processing/offlineprocessor.h"

#include "server/src/processing/bm25.h"
#include "server/src/processing/markdownshape.h"
#include "server/src/processing/text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace zubd {

namespace {

// These are matched against a whole token's core, so "um," and "(Uh." are fillers while "umbrella"
// is not.
constexpr std::string_view kFillers[] = {"um", "umm", "uh", "uhh", "uhm", "er", "erm", "ah", "ahh", "hmm", "mm", "mhm"};

bool isFiller(const std::string &lowerCore)
{
    return std::find(std::begin(kFillers), std::end(kFillers), lowerCore) != std::end(kFillers);
}

// The word without surrounding punctuation, lower-cased.
std::string core(const std::string &token)
{
    // ASCII punctuation is stripped from both ends except apostrophes. "(Don't," gives "don't",
    // and a token of only punctuation gives an empty string.
    std::size_t b = 0;
    std::size_t e = token.size();
    while (b < e && std::ispunct(static_cast<unsigned char>(token[b])) && token[b] != '\'')
        ++b;
    while (e > b && std::ispunct(static_cast<unsigned char>(token[e - 1])) && token[e - 1] != '\'')
        --e;
    return lowerAscii(token.substr(b, e - b));
}

char trailingMark(const std::string &token)
{
    if (token.empty())
        return 0;
    const char c = token.back();
    return (c == '.' || c == '!' || c == '?' || c == ',' || c == ';' || c == ':') ? c : 0;
}

bool containsAny(const std::string &lowerText, std::initializer_list<std::string_view> needles)
{
    // The text is padded with a space at each end so that needles written with spaces match a
    // whole word at the start or end too: " must " finds "must go" but not "mustard". Needles
    // without spaces match anywhere, so "task" also matches inside "tasks". A word followed by
    // punctuation, as in "must,", misses a space-padded needle.
    const std::string padded = " " + lowerText + " ";
    for (auto n : needles)
        if (padded.find(n) != std::string::npos)
            return true;
    return false;
}

std::string capitalised(std::string s)
{
    // Leading spaces and punctuation are skipped to reach the first letter, so "(hello" becomes
    // "(Hello". Any other first character, such as a digit, stops the search and leaves the text
    // unchanged.
    for (auto &c : s) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        }
        if (!std::ispunct(static_cast<unsigned char>(c)) && c != ' ')
            break;
    }
    return s;
}

std::string withFullStop(std::string s)
{
    s = trim(s);
    // Trailing commas, semicolons and colons give way to the stop, so "okay so," becomes "okay
    // so.". An empty string stays empty.
    while (!s.empty() && (s.back() == ',' || s.back() == ';' || s.back() == ':'))
        s.pop_back();
    if (!s.empty() && s.back() != '.' && s.back() != '!' && s.back() != '?')
        s.push_back('.');
    return s;
}

bool isQuestion(const std::string &sentence)
{
    const auto lower = lowerAscii(sentence);
    if (!lower.empty() && lower.back() == '?')
        return true;
    static constexpr std::string_view starts[]
        = {"what ",    "why ",  "how ",     "when ",  "where ",   "who ",  "which ",  "should we", "can we",
           "could we", "do we", "is there", "are we", "i wonder", "does ", "will we", "shall we"};
    // Starts are matched as prefixes of the lower-cased sentence. "what" needs a following space,
    // so "whatever works" is not a question.
    return std::any_of(std::begin(starts), std::end(starts), [&](std::string_view s) {
        return lower.rfind(s, 0) == 0;
    });
}

bool isAction(const std::string &lower)
{
    return containsAny(lower,
                       {" need to ",     " needs to ",     " have to ",       " has to ",    " must ",     " should ",
                        " remember to ", " don't forget ", " do not forget ", " todo ",      " to-do ",    " to do: ",
                        " let's ",       " i'll ",         " we'll ",         " i will ",    " we will ",  " gotta ",
                        " got to ",      " going to ",     " make sure ",     " follow up ", " schedule ", " call ",
                        " email ",       " send ",         " buy ",           " book ",      " fix "});
}

bool isTodo(const std::string &lower)
{
    return containsAny(
        lower, {" need to ",       " needs to ",  " have to ", " has to ", " must ",  " remember to ", " don't forget ",
                " do not forget ", " todo ",      " to-do ",   " to do: ", " gotta ", " got to ",      " make sure ",
                " i should ",      " we should ", " i'll ",    " i will ", " we'll ", " we will ",     " let's "});
}

bool isDecision(const std::string &lower)
{
    return containsAny(lower,
                       {" decided ", " decide ", " decision ", " agreed ", " agree ", " going with ", " go with ",
                        " settled ", " chose ", " choose ", " the plan is ", " we'll use ", " we will use ",
                        " final "});
}

bool isIdea(const std::string &lower)
{
    return containsAny(lower,
                       {" idea ", " ideas ", " what if ", " maybe ", " might ", " could ", " how about ", " imagine ",
                        " it would be ", " wouldn't it ", " perhaps ", " concept ", " try "});
}

// The todo as an instruction: "I need to call the bank tomorrow." -> "Call the bank tomorrow"
std::string todoText(const std::string &sentence)
{
    static constexpr std::string_view leads[] = {"and then ",
                                                 "and ",
                                                 "so ",
                                                 "also ",
                                                 "okay ",
                                                 "ok ",
                                                 "oh ",
                                                 "then ",
                                                 "i really need to ",
                                                 "i need to ",
                                                 "we need to ",
                                                 "i have to ",
                                                 "we have to ",
                                                 "i've got to ",
                                                 "i got to ",
                                                 "i gotta ",
                                                 "we gotta ",
                                                 "remember to ",
                                                 "don't forget to ",
                                                 "do not forget to ",
                                                 "i must ",
                                                 "we must ",
                                                 "i should ",
                                                 "we should ",
                                                 "i'll ",
                                                 "we'll ",
                                                 "i will ",
                                                 "we will ",
                                                 "let's ",
                                                 "let us ",
                                                 "i'm going to ",
                                                 "we're going to ",
                                                 "make sure to ",
                                                 "make sure ",
                                                 "todo: ",
                                                 "todo ",
                                                 "to do: ",
                                                 "to-do: ",
                                                 "please "};
    // Leads are stepped over in place: a sentence of nothing but "and and and …" costs one
    // pass, not a copy per word.
    const std::string lower = lowerAscii(sentence);
    const std::string_view whole(sentence);
    const auto skipSpace = [&](std::size_t at) {
        while (at < whole.size() && (whole[at] == ' ' || whole[at] == '\t' || whole[at] == '\r' || whole[at] == '\n'))
            ++at;
        return at;
    };
    std::size_t begin = skipSpace(0);
    bool stripped = true;
    while (stripped) {
        stripped = false;
        for (auto lead : leads) {
            // Each strip restarts the search at the top of the list, so leads can stack. "And then
            // remember to buy milk!" loses "and then " and then "remember to ", leaving "Buy
            // milk". "make sure to " stands before "make sure " so that the longer lead is taken
            // whole.
            if (lower.compare(begin, lead.size(), lead) == 0) {
                begin = skipSpace(begin + lead.size());
                stripped = true;
                break;
            }
        }
    }
    auto s = trim(whole.substr(begin));
    // Trailing full stops, exclamation marks and commas go; a question mark stays.
    while (!s.empty() && (s.back() == '.' || s.back() == '!' || s.back() == ','))
        s.pop_back();
    return capitalised(shorten(s, 200));
}

std::size_t totalSize(const std::vector<std::string> &items, std::size_t extraEach)
{
    std::size_t n = 0;
    for (const auto &item : items)
        n += item.size() + extraEach;
    return n;
}

std::string bullets(const std::vector<std::string> &items)
{
    std::string out;
    out.reserve(totalSize(items, 3));
    for (const auto &item : items) {
        out += "- ";
        out += item;
        out += '\n';
    }
    // The last newline is removed so that callers can append the next section with their own
    // separators. An empty list gives an empty string.
    if (!out.empty())
        out.pop_back();
    return out;
}

// A list whose items are paragraphs (a blank line between them), so that a citation ending
// an item stands directly in paragraph text.
std::string looseBullets(const std::vector<std::string> &items)
{
    std::string out;
    out.reserve(totalSize(items, 4));
    for (const auto &item : items) {
        // Items are separated by a blank line, and the result has no trailing newline.
        out += out.empty() ? "- " : "\n\n- ";
        out += item;
    }
    return out;
}

// Sentences ranked by the frequency of their content words in the whole text.
std::vector<std::size_t> rankSentences(const std::vector<std::string> &all)
{
    // Frequencies count every occurrence across the whole text. A sentence scores the sum of its
    // content words' frequencies divided by 1 + 0.3 per word, which damps long sentences: two
    // words seen three times each score 6 / 1.6 = 3.75. A sentence with no content words scores 0,
    // and stable_sort keeps the earlier sentence first on a tie.
    std::unordered_map<std::string, double> freq;
    for (const auto &s : all)
        for (const auto &w : contentWords(s))
            freq[w] += 1;
    std::vector<std::pair<double, std::size_t>> scored;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto ws = contentWords(all[i]);
        double sum = 0;
        for (const auto &w : ws)
            sum += freq[w];
        scored.emplace_back(ws.empty() ? 0 : sum / (1.0 + static_cast<double>(ws.size()) * 0.3), i);
    }
    std::stable_sort(scored.begin(), scored.end(), [](auto &a, auto &b) {
        return a.first > b.first;
    });
    std::vector<std::size_t> order;
    for (auto &[score, i] : scored)
        order.push_back(i);
    return order;
}

} // namespace

std::string OfflineProcessor::tidy(const std::string &transcript)
{
    // Tokens are split on space, tab, CR and LF, so the original spacing is lost and words are
    // later joined with single spaces.
    std::vector<std::string> tokens;
    {
        std::string current;
        for (char c : transcript) {
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
                if (!current.empty())
                    tokens.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(c);
            }
        }
        if (!current.empty())
            tokens.push_back(std::move(current));
    }

    std::vector<std::string> kept;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto &token = tokens[i];
        const auto c = core(token);
        const char mark = trailingMark(token);
        // A filler is dropped. In "going um." its stop moves on to give "going.", unless there is
        // no earlier word or that word already ends in a mark.
        if (isFiller(c)) {
            // A sentence end carried by the filler moves to the word before it.
            if ((mark == '.' || mark == '?' || mark == '!') && !kept.empty() && !trailingMark(kept.back()))
                kept.back().push_back(mark);
            continue;
        }
        // "th- the": a cut-off start of the next word.
        if (token.size() > 1 && token.back() == '-' && i + 1 < tokens.size()) {
            const auto next = core(tokens[i + 1]);
            const auto stem = lowerAscii(token.substr(0, token.size() - 1));
            // The stem is the lower-cased token before its '-'. "Th-" is dropped before "the",
            // while "pre-" before "post" stays.
            if (next.rfind(stem, 0) == 0)
                continue;
        }
        // "I I think", "the the": repeated words collapse, keeping the later punctuation.
        if (!kept.empty() && !c.empty() && core(kept.back()) == c && !trailingMark(kept.back())) {
            // The later token replaces the earlier one, so "the the," becomes "the,". An earlier
            // word ending in punctuation, as in "I, I", stops the collapse and both words stay.
            kept.back() = token;
            continue;
        }
        kept.push_back(token);
    }

    std::string joined;
    joined.reserve(transcript.size());
    for (auto &t : kept) {
        std::string word = t;
        const auto lower = lowerAscii(word);
        if (lower == "i" || lower.rfind("i'", 0) == 0)
            word[0] = 'I';
        if (!joined.empty())
            joined.push_back(' ');
        joined += word;
    }
    std::string out;
    out.reserve(joined.size() + joined.size() / 8);
    // Each sentence gets a closing mark and a capital first letter. A transcript with no tokens
    // left gives an empty string.
    for (const auto &s : sentences(joined)) {
        if (!out.empty())
            out.push_back(' ');
        out += capitalised(withFullStop(s));
    }
    return out;
}

Outcome<std::string> OfflineProcessor::clean(const std::string &transcript)
{
    const auto text = tidy(transcript);
    // An empty result, such as a transcript of nothing but fillers, fails rather than returning
    // nothing.
    if (text.empty())
        return Outcome<std::string>::fail("There is nothing to clean in this transcript.");
    return Outcome<std::string>::ok(text);
}

OfflineProcessor::Intent OfflineProcessor::intentOf(const std::string &modePrompt)
{
    const auto lower = lowerAscii(modePrompt);
    // The checks run in order and the first hit wins, so a prompt mentioning both actions and
    // decisions gets Actions. Matching is by substring, and a prompt that matches nothing gets a
    // summary.
    if (containsAny(lower, {"action", "todo", "to-do", "task", "next step", "follow-up", "follow up"}))
        return Intent::Actions;
    if (containsAny(lower, {"decision", "decide", "agreed", "conclusion"}))
        return Intent::Decisions;
    if (containsAny(lower, {"question", "unknowns", "open issue", "unanswered"}))
        return Intent::Questions;
    if (containsAny(lower, {"idea", "brainstorm", "inspiration"}))
        return Intent::Ideas;
    return Intent::Summary;
}

Outcome<std::string> OfflineProcessor::applyMode(const std::string &transcript, const std::string &modePrompt)
{
    const auto all = sentences(tidy(transcript));
    if (all.empty())
        return Outcome<std::string>::fail("There is nothing to process in this transcript.");
    const Intent intent = intentOf(modePrompt);
    if (intent == Intent::Summary) {
        // The best three sentences, or all of them if there are fewer, are put back in text order
        // before joining, so the summary reads in the transcript's order.
        const std::size_t keep = std::min<std::size_t>(3, all.size());
        auto order = rankSentences(all);
        order.resize(keep);
        std::sort(order.begin(), order.end());
        std::string out = "## Summary\n\n";
        for (std::size_t k = 0; k < order.size(); ++k)
            out += (k ? " " : "") + all[order[k]];
        return Outcome<std::string>::ok(out);
    }
    std::vector<std::string> picked;
    for (const auto &s : all) {
        const auto lower = lowerAscii(s);
        // Questions are tested on the sentence as written, because isQuestion lower-cases it by
        // itself. Action items become task-box lines such as "[ ] Call the bank", which bullets
        // turns into "- [ ] Call the bank".
        const bool match = intent == Intent::Actions ? isAction(lower)
            : intent == Intent::Decisions            ? isDecision(lower)
            : intent == Intent::Questions            ? isQuestion(s)
                                                     : isIdea(lower);
        if (match)
            picked.push_back(intent == Intent::Actions ? "[ ] " + todoText(s) : s);
    }
    static const std::map<Intent, std::pair<std::string, std::string>> titles{
        {Intent::Actions, {"## Action items", "No action items found."}},
        {Intent::Decisions, {"## Decisions", "No decisions found."}},
        {Intent::Questions, {"## Open questions", "No questions found."}},
        {Intent::Ideas, {"## Ideas", "No ideas found."}},
    };
    const auto &[title, none] = titles.at(intent);
    // With nothing picked, the body is the italic fallback, for example "_No decisions found._".
    return Outcome<std::string>::ok(title + "\n\n" + (picked.empty() ? "_" + none + "_" : bullets(picked)));
}

Outcome<std::string> OfflineProcessor::answer(const std::string &question, const std::vector<ChatTurn> &history,
                                              const std::vector<NoteText> &notes)
{
    // Stems on both sides: "What did we decide?" is answered by "we decided".
    auto terms = stems(question);
    // A short follow-up ("and when?") borrows the subject of the previous question.
    if (terms.size() < 2) {
        // Only the latest user turn is borrowed, and its stems are appended after the question's
        // own.
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (it->role == "user") {
                for (auto &w : stems(it->text))
                    terms.push_back(w);
                break;
            }
        }
    }
    // Each term of the question counts once for every time it was asked; a sentence scores
    // the terms it holds, looked up word by word.
    std::unordered_map<std::string, double> weight;
    // A term that appears twice among the question's terms weighs 2.
    for (const auto &t : terms)
        weight[t] += 1;
    std::vector<std::string> lines;
    for (const auto &note : notes) {
        const auto all = sentences(note.text);
        std::vector<std::pair<double, std::size_t>> scored;
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::unordered_set<std::string_view> found;
            double hits = 0;
            const auto ws = stems(all[i]);
            // `found` counts each term once per sentence. With weights dentist 2 and book 1, a
            // sentence holding "dentist" twice and "book" once scores 3. The views point into
            // `weight`'s keys, which do not move while the loop runs.
            for (const auto &w : ws)
                if (const auto it = weight.find(w); it != weight.end() && found.insert(it->first).second)
                    hits += it->second;
            if (hits > 0)
                scored.emplace_back(hits, i);
        }
        // Stable sorting keeps the earlier sentence on equal scores. The best two are then put
        // back in their order within the note.
        std::stable_sort(scored.begin(), scored.end(), [](auto &a, auto &b) {
            return a.first > b.first;
        });
        if (scored.size() > 2)
            scored.resize(2);
        std::sort(scored.begin(), scored.end(), [](auto &a, auto &b) {
            return a.second < b.second;
        });
        std::string line;
        for (auto &[score, i] : scored)
            line += (line.empty() ? "" : " ") + all[i];
        // When the only note has no matching sentence, its first sentence stands in, so a question
        // about a single non-empty note always gets something from it.
        if (line.empty() && notes.size() == 1 && !all.empty())
            line = all.front();
        // The note's own words are quoted as text: nothing in them becomes Markdown.
        if (!line.empty())
            lines.push_back(markdownText(shorten(line, 400)) + " [note:" + note.id + "]");
        // At most four notes contribute, taken in the order given; notes that yield no line do not
        // count towards the four.
        if (lines.size() >= 4)
            break;
    }
    // Finding nothing is still a successful Outcome, with a plain reply.
    if (lines.empty())
        return Outcome<std::string>::ok("I couldn't find anything about that in your notes.");
    // One finding is a paragraph: a list of one item is tight however it is spaced.
    return Outcome<std::string>::ok("Here is what your notes say:\n\n"
                                    + (lines.size() == 1 ? lines.front() : looseBullets(lines)));
}

Outcome<std::string> OfflineProcessor::digest(const std::vector<DayNote> &todaysNotes,
                                              const std::vector<Todo> &openTodos)
{
    std::string out = "## Your day";
    if (todaysNotes.empty())
        out += "\n\nYou haven't recorded any notes today.";
    // Folders in the order the day first used them; notes outside any folder come last.
    std::vector<std::optional<std::string>> folders;
    std::unordered_map<std::string, std::vector<const DayNote *>> inFolder;
    std::vector<const DayNote *> unfiled;
    // A folder enters `folders` when its group gets its first note, which keeps the order of first
    // use. The nullopt entry for unfiled notes is added after the loop, so it always comes last.
    for (const auto &n : todaysNotes) {
        if (!n.folder) {
            unfiled.push_back(&n);
            continue;
        }
        auto &group = inFolder[*n.folder];
        if (group.empty())
            folders.push_back(n.folder);
        group.push_back(&n);
    }
    if (!unfiled.empty())
        folders.push_back(std::nullopt);
    for (const auto &folder : folders) {
        // Folder names are escaped with markdownText; "No folder" is fixed text.
        out += "\n\n### " + (folder ? markdownText(*folder) : std::string("No folder")) + "\n\n";
        std::vector<std::string> items;
        for (const DayNote *note : folder ? inFolder[*folder] : unfiled) {
            const DayNote &n = *note;
            const auto all = sentences(n.text);
            std::string gist;
            // The gist is the note's top-ranked sentence, cut to 240 by shorten. A title that is
            // blank after trimming shows as "Untitled", and both title and gist are escaped.
            if (!all.empty())
                gist = shorten(all[rankSentences(all).front()], 240);
            const std::string title = trim(n.title).empty() ? "Untitled" : trim(n.title);
            items.push_back("**" + markdownText(title) + "**" + (gist.empty() ? "" : " — " + markdownText(gist)));
        }
        out += bullets(items);
    }
    if (!openTodos.empty()) {
        out += "\n\n### Open todos\n\n";
        std::vector<std::string> items;
        for (const auto &t : openTodos)
            items.push_back(markdownText(t.text));
        out += bullets(items);
    }
    // count(1, "note") gives "1 note" and count(0, "note") gives "0 notes". The footer is written
    // even on a day with no notes.
    const auto count = [](std::size_t n, const std::string &one) {
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    out += "\n\n" + count(todaysNotes.size(), "note") + " today · " + count(openTodos.size(), "open todo") + ".";
    return Outcome<std::string>::ok(out);
}

Outcome<std::vector<std::string>> OfflineProcessor::extractTodos(const std::string &text)
{
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const auto &s : sentences(tidy(text))) {
        if (isQuestion(s) || !isTodo(lowerAscii(s)))
            continue;
        auto todo = todoText(s);
        if (contentWords(todo).empty())
            continue;
        if (seen.insert(todo).second)
            out.push_back(std::move(todo));
    }
    return Outcome<std::vector<std::string>>::ok(out);
}

} // namespace zubd
