#pragma once

#include "shell/shortcuts/accelerator.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The operating system's hot-key facility. The service hands it the complete set of
// shortcuts it should hold; the backend reports each press and each release.
class ShortcutBackend
{
public:
    enum class State { Pressed, Released };
    using Listener = std::function<void(const Accelerator &, State)>;
    // Nothing on success, else a message saying why the set could not be held. On failure
    // the backend keeps the set it held before.
    using Done = std::function<void(const std::optional<QString> &error)>;

    virtual ~ShortcutBackend() = default;

    virtual void setListener(Listener listener) = 0;
    virtual void apply(const std::vector<Accelerator> &shortcuts, Done done) = 0;
};

// Backend for platforms without a usable facility: every registration fails with `reason`;
// an empty set is always accepted.
class UnsupportedShortcutBackend final : public ShortcutBackend
{
public:
    explicit UnsupportedShortcutBackend(QString reason)
        : m_reason(std::move(reason))
    { }
    void setListener(Listener) override { }
    void apply(const std::vector<Accelerator> &shortcuts, Done done) override
    {
        done(shortcuts.empty() ? std::nullopt : std::optional<QString>(m_reason));
    }

private:
    QString m_reason;
};
