#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zubd {

struct User
{
    std::string id;
    std::string name;
    std::string email;
    std::optional<std::int64_t> onboardedAt;
    std::string hotkey;
};

struct NoteSummary
{
    std::string id;
    std::string title;
    std::int64_t createdAt = 0;
    std::string preview;
    std::optional<std::string> folderId;
};

struct Note : NoteSummary
{
    std::string raw;
    std::string clean;
    std::optional<std::string> modeOutput;
    std::optional<std::string> activeMode;
    double durationSec = 0;
    std::optional<std::string> segmentsJson;
    std::optional<std::string> relatedIdsJson;
};

// A note found by a search: its list entry and the stretch of its text around the first match.
struct NoteHit : NoteSummary
{
    std::string snippet;
};

// Members absent from a PATCH stay as they are; `folderId` distinguishes "absent" from
// "set to null".
struct NotePatch
{
    std::optional<std::string> title;
    std::optional<std::string> raw;
    std::optional<std::string> clean;
    std::optional<std::optional<std::string>> modeOutput;
    std::optional<std::optional<std::string>> activeMode;
    std::optional<double> durationSec;
    std::optional<std::optional<std::string>> segmentsJson;
    std::optional<std::optional<std::string>> folderId;
};

// The text of a note as the processors read it: the cleaned text when there is one.
struct NoteText
{
    std::string id;
    std::string title;
    std::string text;
    std::int64_t createdAt = 0;
};

struct Folder
{
    std::string id;
    std::string name;
    bool extractTodos = true;
    bool includeInAsk = true;
    bool autoLink = true;
};

struct FolderPatch
{
    std::optional<std::string> name;
    std::optional<bool> extractTodos;
    std::optional<bool> includeInAsk;
    std::optional<bool> autoLink;
};

struct Mode
{
    std::string id;
    std::string name;
    std::string prompt;
};

struct Todo
{
    std::string id;
    std::string text;
    bool done = false;
    std::optional<std::string> noteId;
    std::string noteTitle;
    std::optional<std::string> folderName;
};

struct DictionaryEntry
{
    std::string id;
    std::string target;
    std::vector<std::string> replacements;
};

} // namespace zubd
