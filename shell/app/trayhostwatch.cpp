#include "shell/app/trayhostwatch.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

TrayHostWatch::TrayHostWatch(QObject *parent)
    : QObject(parent)
    , m_watcher(new QDBusServiceWatcher(u"org.kde.StatusNotifierWatcher"_s, QDBusConnection::sessionBus(),
                                        QDBusServiceWatcher::WatchForUnregistration, this))
{
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TrayHostWatch::hostLost);
}

bool TrayHostWatch::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}
