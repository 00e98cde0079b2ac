#pragma once

#include <QObject>

class QDBusServiceWatcher;

// Whether the desktop has a tray to show zub's icon in, and word when a StatusNotifier host
// (the tray of KDE and of GNOME's extensions) comes or goes on the session bus.
//
// Qt decides once, at the first tray icon or question about the tray, whether its icons go
// on D-Bus, and keeps that answer for the process's life: asked while no StatusNotifier
// watcher runs, it never puts an icon there, even when a tray comes later. So the shell asks
// the bus itself, and makes the icon only when there is a tray to take it (`present`) or once
// one appears (`hostAppeared`).
class TrayHostWatch final : public QObject
{
    Q_OBJECT

public:
    explicit TrayHostWatch(QObject *parent = nullptr);

    // A StatusNotifier watcher on the session bus, or (X11) an XEmbed tray on the screen.
    // Asks nothing of Qt's tray code.
    [[nodiscard]] static bool present();

signals:
    void hostAppeared();
    void hostLost();

private:
    QDBusServiceWatcher *m_watcher = nullptr;
};
