#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// The one window the program declares.
struct WindowConfig
{
    QString label;
    QString title;
    QString url; // path of the packaged screen it opens at
    QSize innerSize;
    QSize minimumInnerSize;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
    bool centred = false;
    bool decorations = true;
    bool shadow = true;
    bool fullscreen = false;
    bool maximized = false;
    bool alwaysOnTop = false;
};

// Everything the shell fixes at build time. Read-only once start-up is over.
struct ShellConfig
{
    QString productName;
    QString version;
    QString identifier;
    QString description;
    // Origin of the packaged screens; only callers from it may use the shell's commands.
    QString packagedOrigin;
    WindowConfig mainWindow;
    // Bundle icons, in order; the first PNG is the default window icon.
    QStringList bundleIcons;
    // The default window icon as 32×32 RGBA pixels.
    QImage defaultWindowIcon;
};

// Builds the compiled-in configuration. Throws std::runtime_error when a built-in resource
// it needs is missing from the executable.
[[nodiscard]] ShellConfig builtInShellConfig();
