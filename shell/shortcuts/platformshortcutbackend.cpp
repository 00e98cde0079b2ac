#include "shell/shortcuts/platformshortcutbackend.h"
#include "shell/shortcuts/portalshortcutbackend.h"
#include "shell/shortcuts/x11shortcutbackend.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

// Test-only: ZUB_TEST_SHORTCUTS_THROUGH_PORTAL=1 makes an X11 session use the desktop portal
// instead of its own grabs, so that the end-to-end tests can drive a real portal stack
// (xdg-desktop-portal, its KDE backend and kglobalaccel) on the X display they have; a real
// compositor's Wayland session cannot run there. No user setting; nothing else reads it.
bool testWantsPortalOnX11()
{
    return qEnvironmentVariable("ZUB_TEST_SHORTCUTS_THROUGH_PORTAL") == u"1"_s;
}

std::unique_ptr<ShortcutBackend> portalOrReason()
{
    if (std::unique_ptr<PortalShortcutBackend> portal = PortalShortcutBackend::create())
        return portal;
    return std::make_unique<UnsupportedShortcutBackend>(
        u"global shortcuts are unavailable: this session's desktop portal offers no GlobalShortcuts interface"_s);
}

} // namespace

std::unique_ptr<ShortcutBackend> createPlatformShortcutBackend()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == u"xcb"_s) {
        if (testWantsPortalOnX11())
            return portalOrReason();
        if (std::unique_ptr<X11ShortcutBackend> x11 = X11ShortcutBackend::create())
            return x11;
        return std::make_unique<UnsupportedShortcutBackend>(u"global shortcuts are unavailable: no X11 connection"_s);
    }
    if (platform.startsWith(u"wayland"_s))
        return portalOrReason();
    return std::make_unique<UnsupportedShortcutBackend>(u"global shortcuts are not supported on the \""_s + platform
                                                        + u"\" platform"_s);
}
