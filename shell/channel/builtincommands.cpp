/*
 * Registers answers on the shell channel: fixed facts about the product, and live facts about the
 * main window and its screens, read at each call. Every handler ignores its arguments and answers
 * at once, and the channel delivers the reply later. Logical Qt geometry is multiplied by a device
 * pixel ratio and rounded, so callers get physical pixels. The window handlers hold a raw pointer,
 * so the window must outlive the channel's handlers.
 */
#include "shell/channel/builtincommands.h"

#include "shell/channel/shellchannel.h"
#include "shell/config/shellconfig.h"

#include <QCursor>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>
#include <QQuickWindow>
#include <QScreen>
#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

using Completion = ShellChannel::Completion;

// Scales a logical size to physical pixels and rounds each side: 1100 by 760 at scale 1.5 gives
// 1650 by 1140.
QJsonObject sizeJson(QSize size, qreal scale)
{
    return {{u"width"_s, qRound(size.width() * scale)}, {u"height"_s, qRound(size.height() * scale)}};
}

QJsonObject pointJson(QPoint point, qreal scale)
{
    return {{u"x"_s, qRound(point.x() * scale)}, {u"y"_s, qRound(point.y() * scale)}};
}

// A null screen yields JSON null. Each screen is scaled by its own ratio, so a screen 1920 logical
// pixels wide at ratio 2 reports 3840.
QJsonValue monitorJson(const QScreen *screen)
{
    if (!screen)
        return QJsonValue();
    const qreal scale = screen->devicePixelRatio();
    return QJsonObject{{u"name"_s, screen->name()},
                       {u"size"_s, sizeJson(screen->geometry().size(), scale)},
                       {u"position"_s, pointJson(screen->geometry().topLeft(), scale)},
                       {u"scaleFactor"_s, scale}};
}

// The value is captured by copy, so the answer never changes after registration.
void addConstant(ShellChannel &channel, const QString &command, QJsonValue value)
{
    channel.addCommand(command, [value](const QJsonValue &, Completion done) {
        done(value);
    });
}

} // namespace

void addAppCommands(ShellChannel &channel, const ShellConfig &config)
{
    addConstant(channel, u"app.name"_s, config.productName);
    addConstant(channel, u"app.version"_s, config.version);
    addConstant(channel, u"app.identifier"_s, config.identifier);
    addConstant(channel, u"app.shell-version"_s, QString::fromLatin1(qVersion()));
    addConstant(channel, u"app.supports-multiple-windows"_s, false);
}

void addWindowCommands(ShellChannel &channel, QQuickWindow &window, const ShellConfig &config)
{
    // config is copied into each lambda that reads it, so those answers reflect the configuration
    // as it was at registration.
    QQuickWindow *w = &window;
    const auto add = [&](const QString &command, std::function<QJsonValue()> answer) {
        channel.addCommand(command, [answer](const QJsonValue &, Completion done) {
            done(answer());
        });
    };
    // The ratio is read at call time, so moving the window to a screen with another scale changes
    // the answers that follow.
    const auto physical = [w] {
        return w->devicePixelRatio();
    };

    add(u"window.title"_s, [w] {
        return w->title();
    });
    // A window colour with lightness below 128 on the 0 to 255 scale counts as dark; a lightness
    // of 40, for example, answers dark.
    add(u"window.theme"_s, [] {
        // Qt 6.4 has no colour-scheme hint; the palette's window colour tells light from dark.
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? u"dark"_s : u"light"_s;
    });
    add(u"window.is-visible"_s, [w] {
        return w->isVisible();
    });
    add(u"window.is-focused"_s, [w] {
        return w->isActive();
    });
    add(u"window.is-fullscreen"_s, [w] {
        return w->visibility() == QWindow::FullScreen;
    });
    add(u"window.is-maximized"_s, [w] {
        return w->visibility() == QWindow::Maximized;
    });
    add(u"window.is-minimized"_s, [w] {
        return w->visibility() == QWindow::Minimized;
    });
    add(u"window.is-enabled"_s, [] {
        return true;
    });
    add(u"window.is-decorated"_s, [config] {
        return config.mainWindow.decorations;
    });
    add(u"window.is-resizable"_s, [config] {
        return config.mainWindow.resizable;
    });
    add(u"window.is-always-on-top"_s, [config] {
        return config.mainWindow.alwaysOnTop;
    });
    for (const QString &always : {u"window.is-closable"_s, u"window.is-maximizable"_s, u"window.is-minimizable"_s})
        add(always, [] {
            return true;
        });
    add(u"window.inner-size"_s, [w, physical] {
        return sizeJson(w->size(), physical());
    });
    add(u"window.outer-size"_s, [w, physical] {
        // frameGeometry includes the window-system frame, so the outer size can exceed the inner
        // size when the platform draws decorations.
        return sizeJson(w->frameGeometry().size(), physical());
    });
    add(u"window.inner-position"_s, [w, physical] {
        return pointJson(w->geometry().topLeft(), physical());
    });
    add(u"window.outer-position"_s, [w, physical] {
        return pointJson(w->frameGeometry().topLeft(), physical());
    });
    add(u"window.scale-factor"_s, [physical] {
        return physical();
    });
    add(u"window.cursor-position"_s, [physical] {
        // QCursor::pos() is in global logical coordinates and is scaled by the window's ratio, not
        // by the ratio of the screen under the cursor.
        return pointJson(QCursor::pos(), physical());
    });
    add(u"window.current-monitor"_s, [w] {
        return monitorJson(w->screen());
    });
    add(u"window.primary-monitor"_s, [] {
        return monitorJson(QGuiApplication::primaryScreen());
    });
    add(u"window.available-monitors"_s, [] {
        QJsonArray all;
        for (const QScreen *screen : QGuiApplication::screens())
            all.append(monitorJson(screen));
        return all;
    });
    add(u"window.get-all"_s, [config] {
        return QJsonArray{config.mainWindow.label};
    });
    add(u"webview.get-all"_s, [config] {
        return QJsonArray{
            QJsonObject{{u"label"_s, config.mainWindow.label}, {u"windowLabel"_s, config.mainWindow.label}}};
    });
    add(u"webview.position"_s, [] {
        return QJsonObject{{u"x"_s, 0}, {u"y"_s, 0}};
    });
    add(u"webview.size"_s, [w, physical] {
        return sizeJson(w->size(), physical());
    });
    // Toggles between maximised and normal: a minimised or fullscreen window is maximised. The
    // answer is null once the request is made.
    add(u"window.toggle-maximize"_s, [w] {
        if (w->visibility() == QWindow::Maximized)
            w->showNormal();
        else
            w->showMaximized();
        return QJsonValue();
    });
}
