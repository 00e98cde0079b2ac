#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// One custom keyboard shortcut of GNOME's settings daemon: what the user sees it called, the
// command it runs and its key in GNOME's accelerator syntax ("<Super>space").
struct GnomeKeybinding
{
    QString name;
    QString command;
    QString binding;

    friend bool operator==(const GnomeKeybinding &, const GnomeKeybinding &) = default;
};

struct GnomeKeybindingError
{
    QString message;
};

// zub's own custom shortcut in GNOME's settings (the media-keys plugin's list of custom
// keybindings, each a relocatable settings object at its own path), read and written through
// GIO's GSettings: GNOME reads it from the same store (dconf on a desktop, the keyfile
// backend in tests) and starts using a change at once. zub's entry lives at a path of its
// own, so a second add replaces it instead of adding another, and the user's other shortcuts
// are never touched.
class GnomeCustomKeybindings
{
public:
    // The path of zub's entry.
    static const QString OwnPath;

    // Whether GNOME's schemas for custom shortcuts are installed (they are wherever GNOME is):
    // without them nothing here may be called.
    [[nodiscard]] static bool available();

    // The paths in GNOME's list, in its order.
    [[nodiscard]] static QStringList listedPaths();
    // The entry at a path.
    [[nodiscard]] static GnomeKeybinding read(const QString &path);
    // zub's entry, when GNOME lists it.
    [[nodiscard]] static std::optional<GnomeKeybinding> own();

    // Writes zub's entry and lists it once.
    static std::variant<GnomeKeybinding, GnomeKeybindingError> add(const GnomeKeybinding &keybinding);
    // Takes zub's entry out of the list and forgets its values; nothing when it is not there.
    static std::optional<GnomeKeybindingError> remove();
};
