#pragma once

#include <QObject>

class QDBusServiceWatcher;

// Whether the desktop has a tray to show zub's icon in, and word when a StatusNotifier host
// (the tray of KDE and of GNOME's extensions) comes or goes on the session bus.
class TrayHostWatch final : public QObject
{
    Q_OBJECT

public:
    explicit TrayHostWatch(QObject *parent = nullptr);

    // Asked anew each time: a tray host may come and go while zub runs.
    [[nodiscard]] static bool available();

signals:
    void hostLost();

private:
    QDBusServiceWatcher *m_watcher = nullptr;
};
