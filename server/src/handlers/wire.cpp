#include "handlers/wire.h"

#include "storage/clock.h"

namespace zubd {

using nlohmann::json;

namespace {

json parsedArray(const std::optional<std::string> &text)
{
    if (!text)
        return json::array();
    auto parsed = json::parse(*text, nullptr, false);
    return parsed.is_array() ? parsed : json::array();
}

json nullable(const std::optional<std::string> &v)
{
    return v ? json(*v) : json(nullptr);
}

} // namespace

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
                {"folderId", nullable(n.folderId)}};
}

json toJson(const Note &n)
{
    json out = toJson(static_cast<const NoteSummary &>(n));
    out["raw"] = n.raw;
    out["clean"] = n.clean;
    out["modeOutput"] = nullable(n.modeOutput);
    out["activeMode"] = nullable(n.activeMode);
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
    if (!s.speaker.empty())
        out["speaker"] = s.speaker;
    return out;
}

} // namespace zubd
