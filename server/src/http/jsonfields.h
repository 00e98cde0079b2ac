#pragma once

#include "server/src/http/limits.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace zubd {

// Reads members of a request body with their types checked. The first problem is kept
// and reported as the 400's `error`; later reads after a problem return nothing.
class JsonFields
{
public:
    explicit JsonFields(const nlohmann::json &object)
        : m_object(object)
    { }

    enum class Need { Required, Optional };

    std::optional<std::string> text(const char *name, Need need = Need::Optional);
    // Like `text`, but empty after trimming counts as missing.
    std::optional<std::string> nonEmptyText(const char *name, Need need = Need::Optional);
    // Present-and-null is reported as an inner nullopt.
    std::optional<std::optional<std::string>> nullableText(const char *name);
    std::optional<bool> boolean(const char *name, Need need = Need::Optional);
    std::optional<double> number(const char *name, Need need = Need::Optional);
    std::optional<std::vector<std::string>> textList(const char *name, Need need = Need::Optional);
    // Any JSON array (its elements are checked by the caller).
    std::optional<nlohmann::json> array(const char *name, Need need = Need::Optional);

    // Records the refusal when a text read here is longer than `limit` allows.
    void within(const std::optional<std::string> &value, const TextLimit &limit);
    void within(const std::optional<std::vector<std::string>> &values, const TextLimit &limit);

    [[nodiscard]] bool ok() const { return m_error.empty(); }
    [[nodiscard]] const std::string &error() const { return m_error; }
    void fail(const std::string &message)
    {
        if (m_error.empty())
            m_error = message;
    }

private:
    const nlohmann::json *member(const char *name, Need need);

    const nlohmann::json &m_object;
    std::string m_error;
};

} // namespace zubd
