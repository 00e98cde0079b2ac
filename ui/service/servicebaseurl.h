#pragma once

#include <QString>
#include <QUrl>

// The origin every request goes to, fixed when the program is built.
[[nodiscard]] QUrl serviceBaseUrl();

// Empty when `origin` may be used; otherwise why not. Anything but a loopback address must be
// reached over https, so that the bearer token never crosses a network in the clear.
[[nodiscard]] QString serviceUrlProblem(const QUrl &origin);

// The interface is always hosted by the desktop shell in this program.
[[nodiscard]] constexpr bool isDesktopShell()
{
    return true;
}
