/*
 * Builds the fixed configuration in code and loads the 32×32 window icon from Qt's resource
 * system. It throws if the icon is absent or has any other size.
 */
#include "shell/config/shellconfig.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

ShellConfig builtInShellConfig()
{
    ShellConfig config;
    config.productName = u"zub"_s;
    config.version = u"0.1.0"_s;
    config.identifier = u"app.zub.desktop"_s;
    config.description = u"zub — for people who think out loud"_s;
    config.packagedOrigin = u"zub://localhost"_s;

    WindowConfig &window = config.mainWindow;
    window.label = u"main"_s;
    window.title = u"zub."_s;
    window.url = u"/index.html"_s;
    window.innerSize = QSize(1100, 760);
    window.minimumInnerSize = QSize(720, 520);

    config.bundleIcons = {u"icons/32x32.png"_s, u"icons/128x128.png"_s, u"icons/128x128@2x.png"_s, u"icons/icon.icns"_s,
                          u"icons/icon.ico"_s};

    const QImage icon(u":/zub/icons/32x32.png"_s);
    if (icon.isNull())
        throw std::runtime_error("the default window icon is missing from the executable");
    // Converting to RGBA8888 gives callers one known pixel layout whatever the PNG stored. The
    // size check after conversion still sees the original dimensions, because conversion keeps
    // them.
    config.defaultWindowIcon = icon.convertToFormat(QImage::Format_RGBA8888);
    if (config.defaultWindowIcon.size() != QSize(32, 32))
        throw std::runtime_error("the default window icon is not 32x32");
    return config;
}
