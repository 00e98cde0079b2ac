#pragma once

#include "ui/common/keyvaluestore.h"
#include "ui/common/navigator.h"
#include "ui/service/tokenstore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// In-memory stand-ins for the persistent stores and the router, for tests.

class MemoryTokenStore final : public TokenStore
{
public:
    [[nodiscard]] std::optional<QString> token() const override { return m_token; }
    [[nodiscard]] bool setToken(const QString &token) override
    {
        if (refuseWrites)
            return false;
        m_token = token;
        return true;
    }
    void clearToken() override { m_token.reset(); }
    [[nodiscard]] QString removalProblem() const override { return removalProblemText; }

    bool refuseWrites = false;
    // What the latest log-out could not remove, as the sign-in screen is told.
    QString removalProblemText;

private:
    std::optional<QString> m_token;
};

class MemoryKeyValueStore final : public KeyValueStore
{
public:
    [[nodiscard]] std::optional<QString> value(const QString &key) const override
    {
        const auto found = m_values.find(key);
        return found == m_values.end() ? std::nullopt : std::optional<QString>(*found);
    }
    void setValue(const QString &key, const QString &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

// Remembers every full navigation instead of performing it.
class RecordingNavigator final : public Navigator
{
public:
    void navigate(const QString &route) override { routes.append(route); }
    QStringList routes;
};
