// GIO first: its headers name struct members "signals", which Qt defines as a keyword.
#include <gio/gio.h>

#include "ui/gnome/gnomekeybindings.h"
#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// GNOME's list of custom shortcut paths lives under this schema and key; each path holds an entry
// of the relocatable entry schema with these three keys.
constexpr const char *kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char *kListKey = "custom-keybindings";
constexpr const char *kEntrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char *kEntryKeys[] = {"name", "command", "binding"};

// Deleters that release GIO's schemas, settings objects and string arrays when their owners go out
// of scope.
struct SchemaUnref
{
    void operator()(GSettingsSchema *schema) const { g_settings_schema_unref(schema); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;
struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;
struct StrvFree
{
    void operator()(gchar **strv) const { g_strfreev(strv); }
};

// Looked up rather than opened by name: GSettings ends the process when asked for a schema
// that is not installed.
Schema lookup(const char *id)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    // TRUE also searches the default source's parent sources; the result is null when the schema
    // is unknown.
    return Schema(g_settings_schema_source_lookup(source, id, TRUE));
}

Settings openList()
{
    Schema schema = lookup(kListSchema);
    return schema ? Settings(g_settings_new_full(schema.get(), nullptr, nullptr)) : nullptr;
}

Settings openEntry(const QString &path)
{
    Schema schema = lookup(kEntrySchema);
    if (!schema)
        return nullptr;
    const QByteArray utf8 = path.toUtf8();
    // The relocatable entry schema is opened at the given path; a null backend means the default
    // one.
    return Settings(g_settings_new_full(schema.get(), nullptr, utf8.constData()));
}

QString readString(GSettings *settings, const char *key)
{
    // g_settings_get_string returns a newly allocated copy, freed here after conversion.
    gchar *value = g_settings_get_string(settings, key);
    QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

bool writeString(GSettings *settings, const char *key, const QString &value)
{
    // False when GSettings refuses the write, as it does for a key that is not writable.
    return g_settings_set_string(settings, key, value.toUtf8().constData());
}

bool writeList(GSettings *list, const QStringList &paths)
{
    // The byte arrays stay alive in their own vector so the pointers in strv remain valid for the
    // write; the array ends in a null, as GIO string arrays do.
    std::vector<QByteArray> utf8;
    std::vector<const gchar *> strv;
    for (const QString &path : paths)
        utf8.push_back(path.toUtf8());
    for (const QByteArray &bytes : utf8)
        strv.push_back(bytes.constData());
    strv.push_back(nullptr);
    return g_settings_set_strv(list, kListKey, strv.data());
}

// A path is a settings path: it may be written with or without its last slash.
bool samePath(const QString &a, const QString &b)
{
    // E.g. "/a/zub/" and "/a/zub" compare equal; every trailing slash goes.
    auto trimmed = [](QString path) {
        while (path.endsWith(u'/'))
            path.chop(1);
        return path;
    };
    return trimmed(a) == trimmed(b);
}

} // namespace

const QString GnomeCustomKeybindings::OwnPath
    = u"/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/zub/"_s;

bool GnomeCustomKeybindings::available()
{
    Schema list = lookup(kListSchema);
    // Both schemas must exist, and the list schema must carry the list key.
    return list && g_settings_schema_has_key(list.get(), kListKey) && lookup(kEntrySchema);
}

QStringList GnomeCustomKeybindings::listedPaths()
{
    Settings list = openList();
    if (!list)
        return {};
    // The returned array is freed on scope exit; a null array reads as empty.
    std::unique_ptr<gchar *, StrvFree> paths(g_settings_get_strv(list.get(), kListKey));
    QStringList out;
    for (gchar **path = paths.get(); path && *path; ++path)
        out << QString::fromUtf8(*path);
    return out;
}

GnomeKeybinding GnomeCustomKeybindings::read(const QString &path)
{
    Settings entry = openEntry(path);
    if (!entry)
        return {};
    return {readString(entry.get(), "name"), readString(entry.get(), "command"), readString(entry.get(), "binding")};
}

std::optional<GnomeKeybinding> GnomeCustomKeybindings::own()
{
    // Matches with or without the trailing slash, but reads at OwnPath itself.
    for (const QString &path : listedPaths()) {
        if (samePath(path, OwnPath))
            return read(OwnPath);
    }
    return std::nullopt;
}

std::variant<GnomeKeybinding, GnomeKeybindingError> GnomeCustomKeybindings::add(const GnomeKeybinding &keybinding)
{
    Settings list = openList();
    Settings entry = openEntry(OwnPath);
    if (!list || !entry)
        return GnomeKeybindingError{u"GNOME's keyboard shortcut settings are not installed"_s};
    // The entry first: GNOME reads it as soon as the list names it.
    const bool written = writeString(entry.get(), "name", keybinding.name)
        && writeString(entry.get(), "command", keybinding.command)
        && writeString(entry.get(), "binding", keybinding.binding);
    // The list is read again and extended only when zub's path is not in it yet, so repeated adds
    // list it once.
    QStringList paths = listedPaths();
    const bool listed = std::any_of(paths.cbegin(), paths.cend(), [](const QString &path) {
        return samePath(path, OwnPath);
    });
    if (!listed)
        paths << OwnPath;
    // An already listed path needs no write and counts as written.
    const bool listWritten = listed || writeList(list.get(), paths);
    // Flushes pending writes before the result is judged and read back.
    g_settings_sync();
    // The three entry writes are chained with &&, so a failed one skips the rest; the list is
    // still written, and the error is reported only here.
    if (!written || !listWritten)
        return GnomeKeybindingError{u"GNOME's settings did not take the shortcut (they may be read-only here)"_s};
    // On success returns what the store now holds at OwnPath.
    return read(OwnPath);
}

std::optional<GnomeKeybindingError> GnomeCustomKeybindings::remove()
{
    Settings list = openList();
    Settings entry = openEntry(OwnPath);
    if (!list || !entry)
        return GnomeKeybindingError{u"GNOME's keyboard shortcut settings are not installed"_s};
    QStringList paths = listedPaths();
    const qsizetype before = paths.size();
    paths.removeIf([](const QString &path) {
        return samePath(path, OwnPath);
    });
    // The list is written only when something was taken out of it.
    const bool listWritten = paths.size() == before || writeList(list.get(), paths);
    // Each entry key goes back to its schema default, whether or not the path was listed.
    for (const char *key : kEntryKeys)
        g_settings_reset(entry.get(), key);
    g_settings_sync();
    // Only a failed list write is reported; the resets give no result.
    if (!listWritten)
        return GnomeKeybindingError{u"GNOME's settings did not let the shortcut go (they may be read-only here)"_s};
    return std::nullopt;
}
