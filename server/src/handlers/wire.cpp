/*
 * Turns stored records into the JSON shapes sent to clients. Most records go through
 * nlohmann::json objects. The notes list is instead written directly into a string with its own
 * escaping. Timestamps are rendered with isoDateTime, optional texts become null, and stored JSON
 * texts for segments and related ids are parsed back into arrays.
 */
#include "server/src/handlers/wire.h"

#include "server/src/storage/wallclock.h"

namespace zubd {

using nlohmann::json;

namespace {

// Absent text, text that does not parse, and JSON that is not an array all give an empty array.
// With exceptions disabled, parse returns a discarded value rather than throwing.
json parsedArray(const std::optional<std::string> &text)
{
    if (!text)
        return json::array();
    auto parsed = json::parse(*text, nullptr, false);
    return parsed.is_array() ? parsed : json::array();
}

json jsonOrNull(const std::optional<std::string> &v)
{
    return v ? json(*v) : json(nullptr);
}

void appendString(std::string &out, const std::string &text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20) {
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
}

} // namespace

std::string noteListJson(const std::vector<NoteSummary> &notes)
{
    // Every text here came in through the JSON parser or the transcribers, so it is valid
    // UTF-8; previews are cut by the database at character boundaries.
    std::string out;
    // The capacity is an initial size guess; the string still grows past it if needed.
    out.reserve(64 + notes.size() * 320);
    out += "{\"data\":[";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto &n = notes[i];
        if (i)
            out.push_back(',');
        // Writes the same five members as toJson(const NoteSummary &), without building a json
        // object per note.
        out += "{\"id\":";
        appendString(out, n.id);
        out += ",\"title\":";
        appendString(out, n.title);
        out += ",\"createdAt\":";
        appendString(out, isoDateTime(n.createdAt));
        out += ",\"preview\":";
        appendString(out, n.preview);
        out += ",\"folderId\":";
        if (n.folderId)
            appendString(out, *n.folderId);
        else
            out += "null";
        out.push_back('}');
    }
    out += "]}";
    return out;
}

json toJson(const User &u)
{
    return json{{"id", u.id},
                {"name", u.name},
                {"email", u.email},
                {"onboardedAt", u.onboardedAt ? json(isoDateTime(*u.onboardedAt)) : json(nullptr)},
                {"hotkey", u.hotkey}};
}

json toJson(const NoteSummary &n)
{
    return json{{"id", n.id},
                {"title", n.title},
                {"createdAt", isoDateTime(n.createdAt)},
                {"preview", n.preview},
                {"folderId", jsonOrNull(n.folderId)}};
}

json toJson(const NoteHit &n)
{
    // The base summary supplies the list members, and the hit adds only its snippet.
    json out = toJson(static_cast<const NoteSummary &>(n));
    out["snippet"] = n.snippet;
    return out;
}

json toJson(const Note &n)
{
    // A full note is its summary plus text, mode, duration and the two parsed JSON arrays.
    json out = toJson(static_cast<const NoteSummary &>(n));
    out["raw"] = n.raw;
    out["clean"] = n.clean;
    out["modeOutput"] = jsonOrNull(n.modeOutput);
    out["activeMode"] = jsonOrNull(n.activeMode);
    out["durationSec"] = n.durationSec;
    out["segments"] = parsedArray(n.segmentsJson);
    out["relatedIds"] = parsedArray(n.relatedIdsJson);
    return out;
}

json toJson(const Folder &f)
{
    return json{{"id", f.id},
                {"name", f.name},
                {"extractTodos", f.extractTodos},
                {"includeInAsk", f.includeInAsk},
                {"autoLink", f.autoLink}};
}

json toJson(const Mode &m)
{
    return json{{"id", m.id}, {"name", m.name}, {"prompt", m.prompt}};
}

json toJson(const Todo &t)
{
    json out{{"id", t.id}, {"text", t.text}, {"done", t.done}};
    if (t.noteId) {
        out["note"] = json{{"id", *t.noteId}, {"title", t.noteTitle}};
        if (t.folderName)
            out["folder"] = json{{"name", *t.folderName}};
    }
    return out;
}

json toJson(const DictionaryEntry &d)
{
    return json{{"id", d.id}, {"target", d.target}, {"replacements", d.replacements}};
}

json toJson(const Throwback &t)
{
    return json{{"id", t.id}, {"label", t.label}, {"title", t.title}, {"preview", t.preview}};
}

json toJson(const Segment &s)
{
    json out{{"text", s.text}, {"start", s.start}, {"end", s.end}};
    // An empty speaker is left out of the object rather than sent as an empty string.
    if (!s.speaker.empty())
        out["speaker"] = s.speaker;
    return out;
}

} // namespace zubd
