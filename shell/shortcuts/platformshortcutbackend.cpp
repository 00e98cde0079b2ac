#include "shell/shortcuts/platformshortcutbackend.h"
#include "shell/shortcuts/portalshortcutbackend.h"
#include "shell/shortcuts/x11shortcutbackend.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

std::unique_ptr<ShortcutBackend> createPlatformShortcutBackend()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == u"xcb"_s) {
        if (std::unique_ptr<X11ShortcutBackend> x11 = X11ShortcutBackend::create())
            return x11;
        return std::make_unique<UnsupportedShortcutBackend>(u"global shortcuts are unavailable: no X11 connection"_s);
    }
    if (platform.startsWith(u"wayland"_s)) {
        if (std::unique_ptr<PortalShortcutBackend> portal = PortalShortcutBackend::create())
            return portal;
        return std::make_unique<UnsupportedShortcutBackend>(
            u"global shortcuts are unavailable: this Wayland session's desktop portal offers no GlobalShortcuts interface"_s);
    }
    return std::make_unique<UnsupportedShortcutBackend>(u"global shortcuts are not supported on the \""_s + platform
                                                        + u"\" platform"_s);
}
