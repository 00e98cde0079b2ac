/*
 * Lists, creates, updates and deletes a user's folders through the folder store. It validates the
 * name and the three per-folder switches read from the JSON body.
 */
#include "server/src/handlers/foldershandler.h"

#include "server/src/handlers/wire.h"
#include "server/src/http/jsonfields.h"

namespace zubd {

namespace {

// A switch sent as null means "on", as it does when absent from a stored folder.
std::optional<bool> folderSwitch(const nlohmann::json &body, const char *name, JsonFields &f)
{
    // Only an explicit null becomes true here; any other value, or an absent member, is left to
    // JsonFields::boolean.
    const auto it = body.find(name);
    if (it != body.end() && it->is_null())
        return true;
    return f.boolean(name);
}

} // namespace

void FoldersHandler::registerRoutes(Router &router)
{
    using A = Router::Access;
    using B = Router::Body;
    router.add("GET", "/api/folders", A::User, B::None, [this](Call &c) {
        return list(c);
    });
    router.add("POST", "/api/folders", A::User, B::Json, [this](Call &c) {
        return create(c);
    });
    router.add("PATCH", R"(/api/folders/([^/]+))", A::User, B::Json, [this](Call &c) {
        return patch(c);
    });
    router.add("DELETE", R"(/api/folders/([^/]+))", A::User, B::None, [this](Call &c) {
        return remove(c);
    });
}

Reply FoldersHandler::list(Call &call)
{
    return Reply::data(toJsonList(m_s.folders.list(call.userId)));
}

Reply FoldersHandler::create(Call &call)
{
    JsonFields f(call.json);
    const auto name = f.nonEmptyText("name", JsonFields::Need::Required);
    f.within(name, kFolderNameLimit);
    if (!f.ok())
        return Reply::error(400, f.error());
    return Reply::data(toJson(m_s.folders.create(call.userId, *name)), 201);
}

Reply FoldersHandler::patch(Call &call)
{
    JsonFields f(call.json);
    FolderPatch p;
    // Every member is optional. A name, if sent, must be non-empty and within kFolderNameLimit,
    // and each switch goes through folderSwitch.
    p.name = f.nonEmptyText("name");
    f.within(p.name, kFolderNameLimit);
    p.extractTodos = folderSwitch(call.json, "extractTodos", f);
    p.includeInAsk = folderSwitch(call.json, "includeInAsk", f);
    p.autoLink = folderSwitch(call.json, "autoLink", f);
    if (!f.ok())
        return Reply::error(400, f.error());
    // A folder the store does not patch for this user gives 404. The reply is the folder re-read
    // afterwards, which also gives 404 if the read finds nothing.
    if (!m_s.folders.patch(call.userId, call.params.at(0), p))
        return Reply::notFound();
    const auto folder = m_s.folders.get(call.userId, call.params.at(0));
    if (!folder)
        return Reply::notFound();
    return Reply::data(toJson(*folder));
}

Reply FoldersHandler::remove(Call &call)
{
    if (!m_s.folders.remove(call.userId, call.params.at(0)))
        return Reply::notFound();
    // A successful delete echoes the id from the path.
    return Reply::data(nlohmann::json{{"id", call.params.at(0)}});
}

} // namespace zubd
