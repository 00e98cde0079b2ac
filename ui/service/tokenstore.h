#pragma once

#include <QString>
#include <optional>

// Where "zub-token" lives. Reads are synchronous (the store keeps the current value in
// memory); writes are persisted by the implementation.
class TokenStore
{
public:
    virtual ~TokenStore() = default;
    [[nodiscard]] virtual std::optional<QString> token() const = 0;
    // False when the store refused the write.
    [[nodiscard]] virtual bool setToken(const QString &token) = 0;
    virtual void clearToken() = 0;
};
