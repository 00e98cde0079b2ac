/*
 * Holds global shortcuts on X11 by grabbing keys on the root window and reading raw xcb events
 * through a native event filter. apply grabs new accelerators first, and releases unwanted grabs
 * only if every new grab succeeded, so a failed change keeps the old set. Every grab is repeated
 * for each combination of CapsLock and the NumLock bit, so those locks do not disable it. Modifier
 * bits come from the server's modifier mapping in m_masks, and a keymap change makes followKeymap
 * regrab under the new map. m_held tracks the one grab currently pressed, so auto-repeat and
 * releases are matched to it.
 */
#include "shell/shortcuts/x11shortcutbackend.h"

#include "ui/common/keys/keytable.h"

#include <QDebug>
#include <QGuiApplication>
#include <algorithm>
#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a struct member "explicit"; keep the C++ keyword out of its way.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

using namespace Qt::StringLiterals;

namespace {

// The X error code that grab reports as the shortcut being held by another program.
constexpr std::uint8_t kBadAccess = 10;

QString quotedText(const Accelerator &accelerator)
{
    return u'"' + QString::fromStdString(accelerator.text()) + u'"';
}

} // namespace

// Starts from the fixed masks in keys::modifiers. readModifierMasks overwrites the ones that
// depend on the keymap.
X11ShortcutBackend::ModifierMasks::ModifierMasks()
{
    for (std::size_t i = 0; i < keys::modifiers.size(); ++i)
        byModifier[i] = keys::modifiers[i].x11Mask;
}

// ORs the mask of each modifier set in the accelerator. A modifier whose mask is 0 adds nothing,
// which is why grab refuses such an accelerator before calling this.
std::uint16_t X11ShortcutBackend::ModifierMasks::of(std::uint8_t modifiers) const
{
    std::uint16_t mask = 0;
    for (std::size_t i = 0; i < keys::modifiers.size(); ++i) {
        if (modifiers & keys::modifierBit(keys::modifiers[i]))
            mask |= byModifier[i];
    }
    return mask;
}

std::unique_ptr<X11ShortcutBackend> X11ShortcutBackend::create()
{
    // Only when Qt runs with an X11 native interface that has a connection. Otherwise it returns
    // null, and the backend for another platform or an explanation is used instead.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return nullptr;
    return std::unique_ptr<X11ShortcutBackend>(new X11ShortcutBackend(connection, screen->root));
}

X11ShortcutBackend::X11ShortcutBackend(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root)
    , m_symbols(xcb_key_symbols_alloc(connection))
{
    // If the modifier mapping cannot be read, the defaults from the ModifierMasks constructor
    // stay.
    if (const std::optional<ModifierMasks> masks = readModifierMasks())
        m_masks = *masks;
    // Without this the server reports auto-repeat as release/press pairs.
    xcb_xkb_use_extension(m_connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
    xcb_xkb_per_client_flags(m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    xcb_flush(m_connection);
    // Where XKB is in use the server reports keymap changes as XKB events (the toolkit has
    // asked for them on this connection) instead of the core MappingNotify.
    if (const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id); xkb && xkb->present)
        m_xkbFirstEvent = xkb->first_event;
    // Lets the backend see every native event the application receives, including key events on
    // the root window and keymap notifications.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ShortcutBackend::~X11ShortcutBackend()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // Ungrab requests are unchecked and only queued, hence the flush afterwards.
    for (const Grab &g : m_grabs)
        ungrab(g);
    xcb_flush(m_connection);
    xcb_key_symbols_free(m_symbols);
}

std::optional<X11ShortcutBackend::ModifierMasks> X11ShortcutBackend::readModifierMasks() const
{
    xcb_get_modifier_mapping_reply_t *reply
        = xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply);
    // The mapping has eight rows (Shift, Lock, Control, Mod1 to Mod5), each holding
    // keycodes_per_modifier keycodes laid out row by row, so slot i of row r is at r * perModifier
    // + i.
    const int perModifier = reply->keycodes_per_modifier;
    ModifierMasks masks;
    // Keymap-derived masks and NumLock start at 0, so a modifier absent from the map ends with no
    // bit. grab later refuses any shortcut that needs such a modifier.
    masks.numLock = 0;
    for (std::size_t i = 0; i < keys::modifiers.size(); ++i) {
        if (keys::modifiers[i].x11MaskFromKeymap)
            masks.byModifier[i] = 0;
    }
    // Rows 3 to 7 are Mod1…Mod5; which one carries Alt, Super and NumLock depends on the keymap.
    for (int row = 3; row < 8; ++row) {
        // For example, row 3 gives 1 << 3 = 8, the Mod1 bit.
        const auto mask = std::uint16_t(1u << row);
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = keycodes[row * perModifier + i];
            if (keycode == 0)
                continue;
            // Checks the first four keysym columns of each keycode, so a modifier placed on a
            // shifted level is still found. When a keysym appears on several rows, the last row
            // wins.
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(m_symbols, keycode, column);
                if (sym == XK_Num_Lock)
                    masks.numLock = mask;
                for (std::size_t m = 0; m < keys::modifiers.size(); ++m) {
                    const keys::Modifier &modifier = keys::modifiers[m];
                    if (modifier.x11MaskFromKeymap
                        && (sym == modifier.left.x11Keysym || sym == modifier.right.x11Keysym))
                        masks.byModifier[m] = mask;
                }
            }
        }
    }
    free(reply);
    return masks;
}

std::vector<std::uint16_t> X11ShortcutBackend::lockVariants() const
{
    // X matches the grab state exactly, so each grab is repeated for every lock combination: two
    // variants without a NumLock bit, four with one.
    if (m_masks.numLock == 0)
        return {0, XCB_MOD_MASK_LOCK};
    return {0, XCB_MOD_MASK_LOCK, m_masks.numLock, std::uint16_t(XCB_MOD_MASK_LOCK | m_masks.numLock)};
}

void X11ShortcutBackend::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

std::optional<QString> X11ShortcutBackend::grab(const Accelerator &accelerator, Grab &out)
{
    // Uses the first keycode that produces the keysym. A missing keysym or keycode fails before
    // any request is sent.
    const std::uint32_t keysym = keys::x11KeysymByCode(accelerator.code);
    xcb_keycode_t *keycodes = keysym ? xcb_key_symbols_get_keycode(m_symbols, keysym) : nullptr;
    const xcb_keycode_t keycode = keycodes ? keycodes[0] : 0;
    free(keycodes);
    if (keycode == 0)
        return u"the keyboard has no key for shortcut "_s + quotedText(accelerator);

    // A modifier without a bit of its own would leave the grab on the bare key: every press
    // of it, anywhere, would be taken.
    for (std::size_t i = 0; i < keys::modifiers.size(); ++i) {
        if ((accelerator.modifiers & keys::modifierBit(keys::modifiers[i])) && m_masks.byModifier[i] == 0)
            return u"shortcut "_s + quotedText(accelerator) + u" needs the "_s
                + QLatin1StringView(keys::modifiers[i].acceleratorName)
                + u" modifier, which the keyboard map does not have"_s;
    }
    const std::uint16_t modifiers = m_masks.of(accelerator.modifiers);

    // Filled before grabbing, so ungrab can undo the variants that did succeed.
    out = Grab{accelerator, keycode, modifiers};
    std::vector<xcb_void_cookie_t> cookies;
    // All variants are queued first and then each cookie is checked, so no error is left unread.
    for (const std::uint16_t locks : lockVariants()) {
        // owner_events off: the press comes to the root window even while our own window
        // has the focus, so the shortcut behaves the same whatever is in front.
        cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, std::uint16_t(modifiers | locks), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::optional<QString> failure;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            // Only the first error becomes the message, but every error is freed.
            if (!failure) {
                failure = error->error_code == kBadAccess
                    ? QString(u"shortcut "_s + quotedText(accelerator) + u" is already held by another program"_s)
                    : QString(u"the X server refused shortcut "_s + quotedText(accelerator) + u" (error "_s
                              + QString::number(error->error_code) + u')');
            }
            free(error);
        }
    }
    // On any failure every variant is ungrabbed, leaving no partial grab behind.
    if (failure)
        ungrab(out);
    return failure;
}

void X11ShortcutBackend::ungrab(const Grab &grab)
{
    for (const std::uint16_t locks : lockVariants())
        xcb_ungrab_key(m_connection, grab.keycode, m_root, std::uint16_t(grab.modifiers | locks));
}

void X11ShortcutBackend::apply(const std::vector<Accelerator> &shortcuts, Done done)
{
    // The keymap may have changed a moment ago, its notice still on the way: new grabs are
    // made under the map as it is now.
    if (const std::optional<ModifierMasks> masks = readModifierMasks(); masks && *masks != m_masks)
        followKeymap();
    // wanted tests the requested set; held tests the grabs already made.
    const auto wanted = [&](const Accelerator &a) {
        return std::find(shortcuts.begin(), shortcuts.end(), a) != shortcuts.end();
    };
    const auto held = [&](const Accelerator &a) {
        return std::any_of(m_grabs.begin(), m_grabs.end(), [&](const Grab &g) {
            return g.accelerator == a;
        });
    };

    std::vector<Grab> added;
    // Accelerators already grabbed are kept untouched. On the first failure, the grabs made in
    // this call are released, leaving exactly the previous set.
    for (const Accelerator &accelerator : shortcuts) {
        if (held(accelerator))
            continue;
        Grab grabbed;
        if (std::optional<QString> error = grab(accelerator, grabbed)) {
            for (const Grab &g : added)
                ungrab(g);
            xcb_flush(m_connection);
            done(error);
            return;
        }
        added.push_back(grabbed);
    }
    // Reached only when every new grab succeeded; unwanted grabs are released in the same pass
    // that removes them.
    std::erase_if(m_grabs, [&](const Grab &g) {
        if (wanted(g.accelerator))
            return false;
        ungrab(g);
        return true;
    });
    m_grabs.insert(m_grabs.end(), added.begin(), added.end());
    // If the pressed shortcut is no longer wanted, its hold is dropped so a later release of that
    // key is not matched.
    if (m_held && !wanted(m_held->accelerator))
        m_held.reset();
    xcb_flush(m_connection);
    done(std::nullopt);
}

bool X11ShortcutBackend::isKeymapChange(const xcb_generic_event_t &event) const
{
    // The top bit marks events sent with SendEvent; masking it off treats those like any other.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY)
        return reinterpret_cast<const xcb_mapping_notify_event_t &>(event).request != XCB_MAPPING_POINTER;
    // All XKB events share one event type, and the kind field tells them apart.
    if (!m_xkbFirstEvent || type != *m_xkbFirstEvent)
        return false;
    // Every XKB event carries its kind in the same place.
    const std::uint8_t kind = reinterpret_cast<const xcb_xkb_map_notify_event_t &>(event).xkbType;
    return kind == XCB_XKB_MAP_NOTIFY || kind == XCB_XKB_NEW_KEYBOARD_NOTIFY;
}

void X11ShortcutBackend::followKeymap()
{
    // Let go under the old map, read the new one, grab again.
    for (const Grab &g : m_grabs)
        ungrab(g);
    // The key symbols table caches the mapping, so it is rebuilt before the masks and keycodes are
    // read again.
    xcb_key_symbols_free(m_symbols);
    m_symbols = xcb_key_symbols_alloc(m_connection);
    if (const std::optional<ModifierMasks> masks = readModifierMasks())
        m_masks = *masks;
    std::vector<Grab> kept;
    for (const Grab &g : m_grabs) {
        Grab again;
        // A grab that fails under the new map is dropped with a warning, so the other shortcuts
        // survive.
        if (std::optional<QString> error = grab(g.accelerator, again)) {
            qWarning().noquote() << "A global shortcut stopped working after the keyboard map changed:" << *error;
            continue;
        }
        kept.push_back(again);
    }
    m_grabs = std::move(kept);
    xcb_flush(m_connection);
    if (m_held && std::none_of(m_grabs.begin(), m_grabs.end(), [&](const Grab &g) {
            return g.accelerator == m_held->accelerator;
        })) {
        // Its release will no longer come to us: it ends here, or push-to-talk would run on.
        const Accelerator accelerator = m_held->accelerator;
        m_held.reset();
        if (m_listener)
            m_listener(accelerator, State::Released);
    }
}

bool X11ShortcutBackend::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Events other than xcb events pass through untouched.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if (isKeymapChange(*event)) {
        followKeymap();
        return false; // the toolkit follows the keymap too
    }
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    // Only events reported to the root window, where the grabs are made, are handled here. Other
    // windows' key events are left to Qt.
    if (key->event != m_root)
        return false;

    if (type == XCB_KEY_RELEASE) {
        // A release is matched by keycode alone, so the hold still ends if the modifiers were let
        // go first.
        if (!m_held || m_held->keycode != key->detail)
            return false;
        const Accelerator accelerator = m_held->accelerator;
        m_held.reset();
        if (m_listener)
            m_listener(accelerator, State::Released);
        // Returning true consumes the event so Qt does not also process it.
        return true;
    }

    // State bits outside m_masks.all() are masked off before the comparison. This lets a press
    // carrying lock bits match the grab made for its lock variant.
    const std::uint16_t relevant = m_masks.all();
    for (const Grab &g : m_grabs) {
        if (g.keycode != key->detail || (key->state & relevant) != g.modifiers)
            continue;
        // A press while the key is already held is the keyboard's auto-repeat.
        if (m_held && m_held->keycode == g.keycode)
            return true;
        // Only one hold is tracked at a time; a new matching press replaces m_held.
        m_held = g;
        if (m_listener)
            m_listener(g.accelerator, State::Pressed);
        return true;
    }
    // The key is still held while its modifiers change: still the same hold.
    return m_held && m_held->keycode == key->detail;
}
