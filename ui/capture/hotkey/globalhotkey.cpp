#include "globalhotkey.h"

#include "gesturerecognizer.h"
#include "shellbridge.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString DownEvent = u"hotkey-down"_s;
const QString UpEvent = u"hotkey-up"_s;

std::optional<int> subscriptionId(const ShellResult &result)
{
    const auto *value = std::get_if<QJsonValue>(&result);
    if (!value || !value->isDouble())
        return std::nullopt;
    return value->toInt();
}

// One registration: the global source's own gesture state and its two subscriptions.
struct Registration
{
    Registration(const GlobalHotkeyEnvironment &env, const HotkeyName &name, const GestureCallbacks &callbacks,
                 std::function<bool()> abandoned)
        : shell(env.shell)
        , accelerator(toAccelerator(name))
        , abandoned(std::move(abandoned))
        , gestures(env.clock, env.timers, guarded(callbacks))
    { }

    // Once the registration is undone or given up, nothing it still holds (an armed hold
    // timer, a late event) may reach the recording: its owner may be gone.
    GestureCallbacks guarded(const GestureCallbacks &c)
    {
        auto on = [this](const std::function<void()> &f) {
            return [this, f] {
                if (active())
                    f();
            };
        };
        auto ask = [this](const std::function<bool()> &f) {
            return [this, f] {
                return active() && f();
            };
        };
        return {on(c.onHoldStart),  on(c.onHoldEnd),    on(c.onToggleStart),
                on(c.onToggleStop), ask(c.isRecording), ask(c.isPushToTalk)};
    }

    [[nodiscard]] bool active() const { return live && !abandoned(); }

    void end()
    {
        live = false;
        cancelSubscriptions();
    }

    void cancelSubscriptions()
    {
        if (downId)
            shell.unlisten(DownEvent, *downId);
        if (upId)
            shell.unlisten(UpEvent, *upId);
        downId.reset();
        upId.reset();
    }

    ShellBridge &shell;
    QString accelerator;
    std::function<bool()> abandoned;
    bool live = true;
    GestureRecognizer gestures;
    std::optional<int> downId;
    std::optional<int> upId;
};

} // namespace

void registerGlobalHotkey(const GlobalHotkeyEnvironment &env, const HotkeyName &name, GestureCallbacks callbacks,
                          std::function<bool()> abandoned, std::function<void(std::optional<GlobalHotkeyCleanup>)> done,
                          std::function<void(const QString &reason)> refused)
{
    auto reg = std::make_shared<Registration>(env, name, callbacks, abandoned);
    std::weak_ptr<Registration> weak = reg;
    ShellBridge *shell = &env.shell;

    // Gives up before the next step; true when the attempt ended here.
    auto stopIfAbandoned = [reg, abandoned, done]() {
        if (!abandoned())
            return false;
        reg->end();
        done(std::nullopt);
        return true;
    };

    auto onRegistered = [reg, done, shell, refused](const ShellResult &result) {
        if (const auto *error = std::get_if<ShellError>(&result)) {
            qWarning().noquote() << u"Couldn't register global hotkey "_s + reg->accelerator + u":"_s << error->message;
            reg->end();
            if (refused)
                refused(error->message);
            done(std::nullopt);
            return;
        }
        GlobalHotkeyCleanup cleanup = [reg, shell](std::function<void()> cleaned) {
            reg->end();
            shell->invoke(QString::fromLatin1(ShellCommand::ShortcutUnregisterAll), QJsonValue(),
                          [cleaned](const ShellResult &) {
                              if (cleaned)
                                  cleaned();
                          });
        };
        done(std::move(cleanup));
    };

    auto onUnregistered = [reg, done, shell, stopIfAbandoned, onRegistered, refused](const ShellResult &result) {
        if (const auto *error = std::get_if<ShellError>(&result)) {
            qWarning().noquote() << u"Couldn't register global hotkey "_s + reg->accelerator + u":"_s << error->message;
            reg->end();
            if (refused)
                refused(error->message);
            done(std::nullopt);
            return;
        }
        if (stopIfAbandoned())
            return;
        const QJsonObject args{{u"shortcuts"_s, QJsonArray{reg->accelerator}}};
        shell->invoke(QString::fromLatin1(ShellCommand::ShortcutRegister), args, onRegistered);
    };

    auto onUpSubscribed = [reg, done, shell, stopIfAbandoned, onUnregistered](const ShellResult &result) {
        reg->upId = subscriptionId(result);
        if (!reg->upId) {
            // A subscription the shell refused: no global hotkey this time, nothing logged.
            reg->end();
            done(std::nullopt);
            return;
        }
        if (stopIfAbandoned())
            return;
        shell->invoke(QString::fromLatin1(ShellCommand::ShortcutUnregisterAll), QJsonValue(), onUnregistered);
    };

    auto onDownSubscribed = [reg, weak, done, shell, stopIfAbandoned, onUpSubscribed](const ShellResult &result) {
        reg->downId = subscriptionId(result);
        if (!reg->downId) {
            reg->end();
            done(std::nullopt);
            return;
        }
        if (stopIfAbandoned())
            return;
        shell->listen(
            UpEvent,
            [weak](const QJsonValue &) {
                if (auto r = weak.lock(); r && r->active())
                    r->gestures.release();
            },
            onUpSubscribed);
    };

    shell->listen(
        DownEvent,
        [weak](const QJsonValue &) {
            // The shell relays one press per physical press of the one registered shortcut.
            if (auto r = weak.lock(); r && r->active())
                r->gestures.press();
        },
        onDownSubscribed);
}

GlobalHotkeyKeeper::GlobalHotkeyKeeper(GlobalHotkeyEnvironment env, GestureCallbacks callbacks)
    : m_env(env)
    , m_callbacks(std::move(callbacks))
    , m_alive(std::make_shared<bool>(true))
{ }

GlobalHotkeyKeeper::~GlobalHotkeyKeeper()
{
    *m_alive = false;
    if (m_pendingCancelled)
        *m_pendingCancelled = true;
    if (m_active)
        (*m_active)({});
}

void GlobalHotkeyKeeper::setHotkey(const HotkeyName &name)
{
    m_next = name;
    if (m_pendingCancelled) {
        // The attempt in flight undoes itself when it finishes; the newest name follows.
        *m_pendingCancelled = true;
        return;
    }
    if (m_cleaning)
        return;
    if (m_active) {
        cleanUp(*std::exchange(m_active, std::nullopt));
        return;
    }
    pump();
}

void GlobalHotkeyKeeper::cleanUp(const GlobalHotkeyCleanup &cleanup)
{
    m_cleaning = true;
    std::weak_ptr<bool> alive = m_alive;
    cleanup([this, alive] {
        if (auto a = alive.lock(); !a || !*a)
            return;
        m_cleaning = false;
        pump();
    });
}

void GlobalHotkeyKeeper::pump()
{
    if (m_pendingCancelled || m_cleaning || !m_next)
        return;
    const HotkeyName name = *std::exchange(m_next, std::nullopt);
    if (name.isEmpty())
        return;
    auto cancelled = std::make_shared<bool>(false);
    m_pendingCancelled = cancelled;
    std::weak_ptr<bool> alive = m_alive;
    setRefusal(QString());
    auto refused = std::make_shared<QString>();
    registerGlobalHotkey(
        m_env, name, m_callbacks,
        [cancelled] {
            return *cancelled;
        },
        [this, alive, cancelled, refused](std::optional<GlobalHotkeyCleanup> cleanup) {
            if (auto a = alive.lock(); !a || !*a) {
                if (cleanup)
                    (*cleanup)({});
                return;
            }
            m_pendingCancelled.reset();
            if (*cancelled) {
                // A registration that finished after it was given up: undone at once.
                if (cleanup)
                    cleanUp(*cleanup);
                else
                    pump();
                return;
            }
            m_active = std::move(cleanup);
            setRefusal(*refused);
        },
        [refused](const QString &reason) {
            *refused = reason;
        });
}

void GlobalHotkeyKeeper::setRefusal(const QString &reason)
{
    if (m_refusal == reason)
        return;
    m_refusal = reason;
    if (m_refusalChanged)
        m_refusalChanged();
}
