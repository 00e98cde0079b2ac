#pragma once

#include "ui/common/keys/keytable.h"
#include "shell/shortcuts/shortcutbackend.h"

#include <QAbstractNativeEventFilter>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// System-wide shortcuts on X11: passive key grabs on the root window, one for each state
// of the NumLock and CapsLock locks, so that a lock never hides a shortcut. Each physical
// hold yields one press and one release, however long the key auto-repeats. Which modifier
// bits carry Alt, Super and NumLock is read from the keymap, again whenever it changes; a
// shortcut whose modifier has no bit is refused, never grabbed as its bare key.
class X11ShortcutBackend final : public ShortcutBackend, public QAbstractNativeEventFilter
{
public:
    // Nothing when the application does not run on an X11 connection.
    static std::unique_ptr<X11ShortcutBackend> create();
    ~X11ShortcutBackend() override;

    void setListener(Listener listener) override;
    void apply(const std::vector<Accelerator> &shortcuts, Done done) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    // The X modifier bit of each modifier of the key table, in its order, and NumLock's; 0
    // where the keymap gives none. Until the map is read, the usual bits.
    struct ModifierMasks
    {
        ModifierMasks();
        std::array<std::uint16_t, keys::modifiers.size()> byModifier;
        std::uint16_t numLock = XCB_MOD_MASK_2;
        // The X bits of an accelerator's modifiers.
        [[nodiscard]] std::uint16_t of(std::uint8_t modifiers) const;
        [[nodiscard]] std::uint16_t all() const { return of(0xff); }
        friend bool operator==(const ModifierMasks &, const ModifierMasks &) = default;
    };
    struct Grab
    {
        Accelerator accelerator;
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    X11ShortcutBackend(xcb_connection_t *connection, xcb_window_t root);
    // Nothing when the server did not answer.
    [[nodiscard]] std::optional<ModifierMasks> readModifierMasks() const;
    [[nodiscard]] bool isKeymapChange(const xcb_generic_event_t &event) const;
    // Grabs every held shortcut again under the new keymap.
    void followKeymap();
    [[nodiscard]] std::optional<QString> grab(const Accelerator &accelerator, Grab &out);
    void ungrab(const Grab &grab);
    [[nodiscard]] std::vector<std::uint16_t> lockVariants() const;

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_key_symbols_t *m_symbols;
    ModifierMasks m_masks;
    // First event number of the XKB extension, when the server has it.
    std::optional<std::uint8_t> m_xkbFirstEvent;
    std::vector<Grab> m_grabs;
    // The grab whose key is down, while it is held.
    std::optional<Grab> m_held;
    Listener m_listener;
};
