#pragma once

#include "shortcutbackend.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// System-wide shortcuts on X11: passive key grabs on the root window, one for each state
// of the NumLock and CapsLock locks, so that a lock never hides a shortcut. Each physical
// hold yields one press and one release, however long the key auto-repeats.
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
    struct Grab
    {
        Accelerator accelerator;
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    X11ShortcutBackend(xcb_connection_t *connection, xcb_window_t root);
    void readModifierMasks();
    [[nodiscard]] std::optional<QString> grab(const Accelerator &accelerator, Grab &out);
    void ungrab(const Grab &grab);
    [[nodiscard]] std::vector<std::uint16_t> lockVariants() const;

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    xcb_key_symbols_t *m_symbols;
    std::uint16_t m_altMask = XCB_MOD_MASK_1;
    std::uint16_t m_superMask = XCB_MOD_MASK_4;
    std::uint16_t m_numLockMask = XCB_MOD_MASK_2;
    std::vector<Grab> m_grabs;
    // The grab whose key is down, while it is held.
    std::optional<Grab> m_held;
    Listener m_listener;
};
