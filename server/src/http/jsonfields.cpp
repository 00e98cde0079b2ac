/*
 * Reads typed members from a JSON request object, with each reader returning an empty optional
 * when the member is absent or wrong. The first problem is recorded through fail, and every reader
 * checks ok() before reading again, so later calls report nothing new. Callers read all their
 * members and then check ok() once. Texts containing NUL are refused in every text reader.
 */
#include "server/src/http/jsonfields.h"

#include "server/src/processing/text.h"

namespace zubd {

const nlohmann::json *JsonFields::member(const char *name, Need need)
{
    // After a failure, every reader stops here or in its own ok() check, so fail is not called
    // again.
    if (!ok())
        return nullptr;
    const auto it = m_object.find(name);
    // null is not a value of any of these types; members that may be null are read with
    // nullableText.
    if (it == m_object.end()) {
        if (need == Need::Required)
            fail(std::string("`") + name + "` is required");
        return nullptr;
    }
    // A member that is present but null is returned as is, and the typed reader then refuses it.
    return &*it;
}

std::optional<std::string> JsonFields::text(const char *name, Need need)
{
    const auto *v = member(name, need);
    if (!v)
        return std::nullopt;
    if (!v->is_string()) {
        fail(std::string("`") + name + "` must be a text");
        return std::nullopt;
    }
    auto value = v->get<std::string>();
    // PostgreSQL cannot store U+0000 in text; refusing it everywhere keeps both engines alike.
    if (value.find('\0') != std::string::npos) {
        fail(std::string("`") + name + "` must not contain NUL characters");
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> JsonFields::nonEmptyText(const char *name, Need need)
{
    auto v = text(name, need);
    if (!v)
        return std::nullopt;
    // The trimmed value is what the caller receives; for example, " a " comes back as "a".
    auto trimmed = trim(*v);
    if (trimmed.empty()) {
        fail(std::string("`") + name + "` must not be empty");
        return std::nullopt;
    }
    return trimmed;
}

// Has three results: absent gives an empty outer optional, null gives an engaged outer with an
// empty inner, and a string gives both. A failure also gives an empty outer, so callers must still
// check ok().
std::optional<std::optional<std::string>> JsonFields::nullableText(const char *name)
{
    if (!ok())
        return std::nullopt;
    const auto it = m_object.find(name);
    if (it == m_object.end())
        return std::nullopt;
    if (it->is_null())
        return std::optional<std::string>{};
    if (!it->is_string()) {
        fail(std::string("`") + name + "` must be a text or null");
        return std::nullopt;
    }
    if (it->get_ref<const std::string &>().find('\0') != std::string::npos) {
        fail(std::string("`") + name + "` must not contain NUL characters");
        return std::nullopt;
    }
    return std::optional<std::string>{it->get<std::string>()};
}

// Adds no error when the value is absent or a read already failed; otherwise overLimit's message
// becomes the failure.
void JsonFields::within(const std::optional<std::string> &value, const TextLimit &limit)
{
    if (!ok() || !value)
        return;
    if (auto refusal = overLimit(*value, limit))
        fail(*refusal);
}

void JsonFields::within(const std::optional<std::vector<std::string>> &values, const TextLimit &limit)
{
    if (!values)
        return;
    // Each item is checked against the same limit, and the first one over it is the failure.
    for (const auto &value : *values)
        within(std::optional<std::string>(value), limit);
}

std::optional<bool> JsonFields::boolean(const char *name, Need need)
{
    const auto *v = member(name, need);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean()) {
        fail(std::string("`") + name + "` must be true or false");
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<double> JsonFields::number(const char *name, Need need)
{
    const auto *v = member(name, need);
    if (!v)
        return std::nullopt;
    if (!v->is_number()) {
        fail(std::string("`") + name + "` must be a number");
        return std::nullopt;
    }
    // Integers are accepted too and converted to double.
    return v->get<double>();
}

std::optional<std::vector<std::string>> JsonFields::textList(const char *name, Need need)
{
    const auto *v = member(name, need);
    if (!v)
        return std::nullopt;
    if (!v->is_array()) {
        fail(std::string("`") + name + "` must be an array of texts");
        return std::nullopt;
    }
    std::vector<std::string> out;
    // One item that is not a string, or that holds a NUL, fails the whole list.
    for (const auto &item : *v) {
        if (!item.is_string() || item.get_ref<const std::string &>().find('\0') != std::string::npos) {
            fail(std::string("`") + name + "` must be an array of texts");
            return std::nullopt;
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::optional<nlohmann::json> JsonFields::array(const char *name, Need need)
{
    const auto *v = member(name, need);
    if (!v)
        return std::nullopt;
    if (!v->is_array()) {
        fail(std::string("`") + name + "` must be an array");
        return std::nullopt;
    }
    // Returns a copy of the array; its items are not checked here.
    return *v;
}

} // namespace zubd
