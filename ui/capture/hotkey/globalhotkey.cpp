/*
 * Registers the hotkey as the program's system-wide shortcut and keeps it in step with the chosen
 * key. registerGlobalHotkey runs a fixed chain of asynchronous shell calls: subscribe to
 * hotkey-down, then hotkey-up, then unregister every shortcut, then register the new accelerator.
 * Each answer starts the next step, and `abandoned` is checked between steps. A Registration
 * carries the state of one attempt and passes every gesture through its own active() check.
 * GlobalHotkeyKeeper runs these attempts one at a time, and a new one starts only after the
 * previous registration has been undone.
 */
#include "ui/capture/hotkey/globalhotkey.h"

#include "ui/capture/hotkey/gesturerecognizer.h"
#include "ui/capture/hotkey/shellshortcuts.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// One registration: the global source's own gesture state and its two subscriptions.
struct Registration final : RecordingGestures
{
    // The recognizer reports to this object rather than to `recording`, so every gesture from it
    // passes the active() check. Members are built in declaration order, so `recording` is bound
    // before `gestures` is built.
    Registration(const GlobalHotkeyEnvironment &env, const HotkeyName &name, RecordingGestures &recording,
                 std::function<bool()> abandoned)
        : shortcuts(env.shell)
        , accelerator(toAccelerator(name))
        , abandoned(std::move(abandoned))
        , recording(recording)
        , gestures(env.clock, env.timers, *this)
    { }

    // Once the registration is undone or given up, nothing it still holds (an armed hold
    // timer, a late event) may reach the recording: its owner may be gone.
    void onHoldStart() override
    {
        if (active())
            recording.onHoldStart();
    }
    void onHoldEnd() override
    {
        if (active())
            recording.onHoldEnd();
    }
    void onToggleStart() override
    {
        if (active())
            recording.onToggleStart();
    }
    void onToggleStop() override
    {
        if (active())
            recording.onToggleStop();
    }
    bool isRecording() const override { return active() && recording.isRecording(); }
    bool isPushToTalk() const override { return active() && recording.isPushToTalk(); }

    // False after end() or once the keeper has given up on this attempt. Each override above
    // returns false or does nothing from that point on.
    [[nodiscard]] bool active() const { return live && !abandoned(); }

    // Only the subscriptions are cancelled here; the shell shortcut itself is undone by the
    // clean-up's unregisterAll.
    void end()
    {
        live = false;
        cancelSubscriptions();
    }

    // Ids are reset so that a second end(), for example from a clean-up after a failed step,
    // unlistens nothing twice.
    void cancelSubscriptions()
    {
        if (downId)
            shortcuts.unlisten(ShellShortcuts::Event::HotkeyDown, *downId);
        if (upId)
            shortcuts.unlisten(ShellShortcuts::Event::HotkeyUp, *upId);
        downId.reset();
        upId.reset();
    }

    ShellShortcuts shortcuts;
    QString accelerator;
    std::function<bool()> abandoned;
    bool live = true;
    RecordingGestures &recording;
    GestureRecognizer gestures;
    std::optional<int> downId;
    std::optional<int> upId;
};

} // namespace

// Each chain lambda holds `reg` strongly, as does the final clean-up, so the Registration lives
// until the chain ends or the clean-up is dropped. The two event handlers hold it only weakly, so
// a press arriving after that finds it gone.
void registerGlobalHotkey(const GlobalHotkeyEnvironment &env, const HotkeyName &name, RecordingGestures &recording,
                          std::function<bool()> abandoned, std::function<void(std::optional<GlobalHotkeyCleanup>)> done,
                          std::function<void(const QString &reason)> refused)
{
    auto reg = std::make_shared<Registration>(env, name, recording, abandoned);
    std::weak_ptr<Registration> weak = reg;
    const ShellShortcuts shortcuts(env.shell);

    // Gives up before the next step; true when the attempt ended here.
    auto stopIfAbandoned = [reg, abandoned, done]() {
        if (!abandoned())
            return false;
        reg->end();
        done(std::nullopt);
        return true;
    };

    // Last step, with no abandoned check after it: a registration that finishes after being given
    // up still yields its clean-up, and the keeper undoes it at once.
    auto onRegistered = [reg, done, shortcuts, refused](const ShellResult &result) {
        if (const auto *error = std::get_if<ShellError>(&result)) {
            qWarning().noquote() << u"Couldn't register global hotkey "_s + reg->accelerator + u":"_s << error->message;
            reg->end();
            if (refused)
                refused(error->message);
            done(std::nullopt);
            return;
        }
        // Ends the registration before asking the shell, so a press relayed while the unregister
        // is in flight reaches nothing.
        GlobalHotkeyCleanup cleanup = [reg, shortcuts](std::function<void()> cleaned) {
            reg->end();
            shortcuts.unregisterAll([cleaned](const ShellResult &) {
                if (cleaned)
                    cleaned();
            });
        };
        done(std::move(cleanup));
    };

    // Every earlier shortcut is removed before the new one is registered, so the program never
    // holds two.
    auto onUnregistered = [reg, done, shortcuts, stopIfAbandoned, onRegistered, refused](const ShellResult &result) {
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
        shortcuts.registerShortcut(reg->accelerator, onRegistered);
    };

    // Both subscriptions now exist, so any later end() cancels both.
    auto onUpSubscribed = [reg, done, shortcuts, stopIfAbandoned, onUnregistered](std::optional<int> id) {
        reg->upId = id;
        if (!reg->upId) {
            // A subscription the shell refused: no global hotkey this time, nothing logged.
            reg->end();
            done(std::nullopt);
            return;
        }
        if (stopIfAbandoned())
            return;
        shortcuts.unregisterAll(onUnregistered);
    };

    auto onDownSubscribed = [reg, weak, done, shortcuts, stopIfAbandoned, onUpSubscribed](std::optional<int> id) {
        reg->downId = id;
        if (!reg->downId) {
            reg->end();
            done(std::nullopt);
            return;
        }
        if (stopIfAbandoned())
            return;
        shortcuts.listen(
            ShellShortcuts::Event::HotkeyUp,
            [weak] {
                if (auto r = weak.lock(); r && r->active())
                    r->gestures.release();
            },
            onUpSubscribed);
    };

    // First step of the chain; everything after it runs from the shell's answers.
    shortcuts.listen(
        ShellShortcuts::Event::HotkeyDown,
        [weak] {
            // The shell relays one press per physical press of the one registered shortcut.
            if (auto r = weak.lock(); r && r->active())
                r->gestures.press();
        },
        onDownSubscribed);
}

// `m_alive` lets callbacks that outlive the keeper find out that it is gone, through a weak
// pointer.
GlobalHotkeyKeeper::GlobalHotkeyKeeper(GlobalHotkeyEnvironment env, RecordingGestures &gestures)
    : m_env(env)
    , m_gestures(gestures)
    , m_alive(std::make_shared<bool>(true))
{ }

// Marking the pending attempt cancelled makes it undo itself when it answers, and its done
// callback then sees `m_alive` false and runs the clean-up with no follow-up. The active
// registration is undone here with an empty `done`.
GlobalHotkeyKeeper::~GlobalHotkeyKeeper()
{
    *m_alive = false;
    if (m_pendingCancelled)
        *m_pendingCancelled = true;
    if (m_active)
        (*m_active)({});
}

// Only the newest name is kept in `m_next`. For example, changing "F5" to "F6" while the "F5"
// attempt is in flight sets the cancel flag. The "F5" chain stops at its next check, or it
// finishes and is undone, and pump() then registers "F6".
void GlobalHotkeyKeeper::setHotkey(const HotkeyName &name)
{
    m_next = name;
    if (m_pendingCancelled) {
        // The attempt in flight undoes itself when it finishes; the newest name follows.
        *m_pendingCancelled = true;
        return;
    }
    // The clean-up in progress calls pump() when the shell answers.
    if (m_cleaning)
        return;
    if (m_active) {
        cleanUp(*std::exchange(m_active, std::nullopt));
        return;
    }
    pump();
}

// `m_cleaning` blocks pump() until the shell confirms that the old shortcut is gone.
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

// Starts at most one attempt, and only when none is in flight or being undone.
void GlobalHotkeyKeeper::pump()
{
    if (m_pendingCancelled || m_cleaning || !m_next)
        return;
    const HotkeyName name = *std::exchange(m_next, std::nullopt);
    // An empty name registers nothing; any earlier shortcut has already been undone by this point.
    if (name.isEmpty())
        return;
    auto cancelled = std::make_shared<bool>(false);
    m_pendingCancelled = cancelled;
    std::weak_ptr<bool> alive = m_alive;
    // Cleared while the attempt runs, as refusal() promises.
    setRefusal(QString());
    // Filled by the `refused` callback, which runs before `done`, so the reason is in place when
    // `done` stores it.
    auto refused = std::make_shared<QString>();
    registerGlobalHotkey(
        m_env, name, m_gestures,
        [cancelled] {
            return *cancelled;
        },
        [this, alive, cancelled, refused](std::optional<GlobalHotkeyCleanup> cleanup) {
            // The keeper is gone: whatever was registered is undone without going back into it.
            if (auto a = alive.lock(); !a || !*a) {
                if (cleanup)
                    (*cleanup)({});
                return;
            }
            // Cleared first so that the cleanUp() or pump() below is not blocked by this same
            // attempt.
            m_pendingCancelled.reset();
            if (*cancelled) {
                // A registration that finished after it was given up: undone at once.
                if (cleanup)
                    cleanUp(*cleanup);
                else
                    pump();
                return;
            }
            // Holds nothing when the shell refused; the refusal is then the reason that was
            // recorded, or empty.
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
