#pragma once

#include <QString>
#include <optional>

// The interface's small persistent store (its names: storedkeys.h). Values survive restarts.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;
    [[nodiscard]] virtual std::optional<QString> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};
