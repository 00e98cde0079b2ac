#include "server/src/handlers/todoshandler.h"

#include "server/src/handlers/wire.h"
#include "server/src/http/jsonfields.h"

namespace zubd {

void TodosHandler::registerRoutes(Router &router)
{
    using A = Router::Access;
    using B = Router::Body;
    router.add("GET", "/api/todos", A::User, B::None, [this](Call &c) {
        return list(c);
    });
    router.add("POST", "/api/todos", A::User, B::Json, [this](Call &c) {
        return create(c);
    });
    router.add("PATCH", R"(/api/todos/([^/]+))", A::User, B::Json, [this](Call &c) {
        return patch(c);
    });
    router.add("DELETE", R"(/api/todos/([^/]+))", A::User, B::None, [this](Call &c) {
        return remove(c);
    });
}

Reply TodosHandler::list(Call &call)
{
    return Reply::data(toJsonList(m_s.todos.list(call.userId)));
}

Reply TodosHandler::create(Call &call)
{
    JsonFields f(call.json);
    // nonEmptyText trims the text, so "  buy milk " is stored as "buy milk", and a blank text is a
    // 400.
    const auto text = f.nonEmptyText("text", JsonFields::Need::Required);
    if (!f.ok())
        return Reply::error(400, f.error());
    return Reply::data(toJson(m_s.todos.create(call.userId, *text)), 201);
}

Reply TodosHandler::patch(Call &call)
{
    JsonFields f(call.json);
    const auto done = f.boolean("done", JsonFields::Need::Required);
    if (!f.ok())
        return Reply::error(400, f.error());
    // A false result from setDone becomes 404.
    if (!m_s.todos.setDone(call.userId, call.params.at(0), *done))
        return Reply::notFound();
    for (const auto &t : m_s.todos.list(call.userId))
        if (t.id == call.params.at(0))
            return Reply::data(toJson(t));
    return Reply::notFound();
}

Reply TodosHandler::remove(Call &call)
{
    if (!m_s.todos.remove(call.userId, call.params.at(0)))
        return Reply::notFound();
    return Reply::data(nlohmann::json{{"id", call.params.at(0)}});
}

} // namespace zubd
