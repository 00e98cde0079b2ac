/*
 * Lists, adds and deletes a user's dictionary entries through the dictionary store. Each entry is
 * a target word with a list of replacement words.
 */
#include "server/src/handlers/dictionaryhandler.h"

#include "server/src/handlers/wire.h"
#include "server/src/http/jsonfields.h"
#include "server/src/processing/text.h"

namespace zubd {

void DictionaryHandler::registerRoutes(Router &router)
{
    using A = Router::Access;
    using B = Router::Body;
    router.add("GET", "/api/dictionary", A::User, B::None, [this](Call &c) {
        return list(c);
    });
    router.add("POST", "/api/dictionary", A::User, B::Json, [this](Call &c) {
        return create(c);
    });
    router.add("DELETE", "/api/dictionary", A::User, B::None, [this](Call &c) {
        return remove(c);
    });
}

Reply DictionaryHandler::list(Call &call)
{
    return Reply::data(toJsonList(m_s.dictionary.list(call.userId)));
}

Reply DictionaryHandler::create(Call &call)
{
    JsonFields f(call.json);
    const auto target = f.nonEmptyText("target", JsonFields::Need::Required);
    const auto replacements = f.textList("replacements");
    f.within(target, kDictionaryWordLimit);
    // Replacements are trimmed and blank ones dropped before the limit check, so [" a ", " "]
    // reaches the store as ["a"].
    std::vector<std::string> cleaned;
    for (const auto &r : replacements.value_or(std::vector<std::string>{})) {
        auto t = trim(r);
        if (!t.empty())
            cleaned.push_back(std::move(t));
    }
    f.within(std::optional(cleaned), kDictionaryWordLimit);
    if (!f.ok())
        return Reply::error(400, f.error());
    // The store may still refuse the entry, and its refusal text becomes the 400 message.
    auto added = m_s.dictionary.add(call.userId, *target, cleaned);
    if (!added.entry)
        return Reply::error(400, added.refusal);
    return Reply::data(toJson(*added.entry));
}

Reply DictionaryHandler::remove(Call &call)
{
    // The id comes from the query string, not the path. An id that fails plausibleId gives 404,
    // and so does one that matches no entry of this user.
    const auto it = call.query.find("id");
    if (it == call.query.end() || it->second.empty())
        return Reply::error(400, "The query member `id` is required");
    if (!Router::plausibleId(it->second) || !m_s.dictionary.remove(call.userId, it->second))
        return Reply::notFound();
    return Reply::data(nlohmann::json{{"id", it->second}});
}

} // namespace zubd
