#pragma once

#include <QString>
#include <functional>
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
    // Like clearToken(), then `done` with a text for the user when the token may still be
    // found at the next start (empty when it is gone for good).
    virtual void forgetToken(std::function<void(const QString &problem)> done)
    {
        clearToken();
        if (done)
            done(QString());
    }
    // What the latest forgetToken() reported; cleared by the next setToken().
    [[nodiscard]] virtual QString removalProblem() const { return {}; }
};
