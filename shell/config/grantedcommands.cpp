/*
 * Builds the set of commands the main window's packaged screens may call, and a larger set of
 * every command the shell knows, and checks callers against them. Both sets are built once, on
 * first use, as function-local statics. checkPermission tests in a fixed order: unknown command,
 * withheld command, wrong window label, then wrong origin. The message therefore names the first
 * rule that fails.
 */
#include "shell/config/grantedcommands.h"

#include "ui/common/shellbridge.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Joins each name to its service with a dot: service path with names basename and dirname gives
// path.basename and path.dirname.
QSet<QString> withPrefix(const QString &service, const QStringList &names)
{
    QSet<QString> out;
    for (const QString &name : names)
        out.insert(service + u'.' + name);
    return out;
}

QSet<QString> buildGranted()
{
    QSet<QString> granted;
    granted += withPrefix(u"app"_s,
                          {u"name"_s, u"version"_s, u"identifier"_s, u"bundle-type"_s, u"shell-version"_s,
                           u"supports-multiple-windows"_s, u"register-listener"_s, u"remove-listener"_s});
    // The event names come from ShellCommand constants, the same ones ShellChannel uses for listen
    // and unlisten, so both spell them alike.
    granted += {QString::fromLatin1(ShellCommand::EventEmit), u"event.emit-to"_s,
                QString::fromLatin1(ShellCommand::EventListen), QString::fromLatin1(ShellCommand::EventUnlisten)};
    // The register-all shortcut command is left out here and added only to the known set.
    granted
        += {QString::fromLatin1(ShellCommand::ShortcutIsRegistered),
            QString::fromLatin1(ShellCommand::ShortcutRegister), QString::fromLatin1(ShellCommand::ShortcutUnregister),
            QString::fromLatin1(ShellCommand::ShortcutUnregisterAll)};
    granted += withPrefix(u"image"_s, {u"new"_s, u"from-bytes"_s, u"from-path"_s, u"rgba"_s, u"size"_s});
    granted += withPrefix(u"menu"_s,
                          {u"new"_s,
                           u"create-default"_s,
                           u"get"_s,
                           u"items"_s,
                           u"append"_s,
                           u"prepend"_s,
                           u"insert"_s,
                           u"remove"_s,
                           u"remove-at"_s,
                           u"popup"_s,
                           u"is-checked"_s,
                           u"is-enabled"_s,
                           u"set-text"_s,
                           u"set-enabled"_s,
                           u"set-checked"_s,
                           u"set-icon"_s,
                           u"set-accelerator"_s,
                           u"set-as-app-menu"_s,
                           u"set-as-window-menu"_s,
                           u"set-as-help-menu"_s,
                           u"set-as-windows-menu"_s});
    granted += withPrefix(u"path"_s,
                          {u"resolve"_s, u"resolve-directory"_s, u"normalize"_s, u"basename"_s, u"dirname"_s,
                           u"extname"_s, u"is-absolute"_s});
    granted += withPrefix(u"resources"_s, {u"close"_s});
    granted += withPrefix(u"tray"_s,
                          {u"new"_s, u"get-by-id"_s, u"remove-by-id"_s, u"set-icon"_s, u"set-icon-as-template"_s,
                           u"set-menu"_s, u"set-show-menu-on-left-click"_s, u"set-temp-dir-path"_s, u"set-title"_s,
                           u"set-tooltip"_s, u"set-visible"_s});
    // Being granted registers no handler; ShellChannel answers a granted command that has no
    // handler with a not-implemented error.
    granted += withPrefix(u"webview"_s, {u"get-all"_s, u"toggle-devtools"_s, u"position"_s, u"size"_s});
    granted += withPrefix(u"window"_s,
                          {u"title"_s,
                           u"theme"_s,
                           u"is-visible"_s,
                           u"is-always-on-top"_s,
                           u"is-closable"_s,
                           u"is-decorated"_s,
                           u"is-enabled"_s,
                           u"is-focused"_s,
                           u"is-fullscreen"_s,
                           u"is-maximizable"_s,
                           u"is-maximized"_s,
                           u"is-minimizable"_s,
                           u"is-minimized"_s,
                           u"is-resizable"_s,
                           u"inner-position"_s,
                           u"outer-position"_s,
                           u"inner-size"_s,
                           u"outer-size"_s,
                           u"scale-factor"_s,
                           u"cursor-position"_s,
                           u"current-monitor"_s,
                           u"primary-monitor"_s,
                           u"available-monitors"_s,
                           u"monitor-from-point"_s,
                           u"activity-name"_s,
                           u"scene-identifier"_s,
                           u"get-all"_s,
                           u"toggle-maximize"_s});
    return granted;
}

} // namespace

const QSet<QString> &grantedCommands()
{
    // C++ runs this initialisation exactly once, even when several threads make the first call.
    // Start-up first reaches it on the builder thread.
    static const QSet<QString> granted = buildGranted();
    return granted;
}

const QSet<QString> &knownCommands()
{
    // Granted commands plus the withheld register-all command, so that command is reported as not
    // allowed instead of not found.
    static const QSet<QString> known
        = grantedCommands() + QSet<QString>{QString::fromLatin1(ShellCommand::ShortcutRegisterAll)};
    return known;
}

// Example: a granted command from window main with a different origin yields NotAllowed, and the
// message names that origin. An unknown name yields NotFound before any caller field is read.
PermissionCheck checkPermission(const CallerContext &caller, const QString &command, const QString &allowedLabel,
                                const QString &packagedOrigin)
{
    const QString quotedCommand = u'"' + command + u'"';
    if (!knownCommands().contains(command))
        return {Verdict::NotFound, u"command "_s + quotedCommand + u" not found"_s};
    if (!grantedCommands().contains(command))
        return {Verdict::NotAllowed, u"command "_s + quotedCommand + u" is not allowed"_s};
    // Label and origin must match exactly, and QString comparison is case-sensitive, so a label of
    // Main fails against main.
    if (caller.windowLabel != allowedLabel)
        return {Verdict::NotAllowed,
                u"command "_s + quotedCommand + u" is not allowed for window \""_s + caller.windowLabel + u'"'};
    if (caller.origin != packagedOrigin)
        return {Verdict::NotAllowed,
                u"command "_s + quotedCommand + u" is not allowed from origin \""_s + caller.origin + u'"'};
    return {Verdict::Allowed, {}};
}
