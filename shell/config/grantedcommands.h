#pragma once

#include <QSet>
#include <QString>

// The shell commands the packaged screens of the main window may call.
[[nodiscard]] const QSet<QString> &grantedCommands();

// Every command the shell has, granted or not (the register-all command of the global
// shortcut service exists but is withheld).
[[nodiscard]] const QSet<QString> &knownCommands();

enum class Verdict { Allowed, NotAllowed, NotFound };

struct CallerContext
{
    QString windowLabel;
    QString origin;
};

struct PermissionCheck
{
    Verdict verdict = Verdict::NotFound;
    QString message; // empty when allowed
};

// Allowed only for a granted command called from the window labelled `allowedLabel` by a
// screen served from `packagedOrigin`.
[[nodiscard]] PermissionCheck checkPermission(const CallerContext &caller, const QString &command,
                                              const QString &allowedLabel, const QString &packagedOrigin);
