/*
 * Tells whether a tray is there to take an icon without asking Qt's tray code. It checks first for
 * a StatusNotifier watcher on the session bus, then, on X11, for an owner of the XEmbed tray
 * selection of the display's screen. A service watcher on the same bus name turns later
 * registrations and unregistrations into hostAppeared and hostLost.
 */
#include "shell/app/trayhostwatch.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

const QString kWatcherService = u"org.kde.StatusNotifierWatcher"_s;

bool statusNotifierWatcherRegistered()
{
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // A missing bus interface or a failed call counts as no watcher.
    return bus && bus->isServiceRegistered(kWatcherService).value();
}

// The screen number of the display Qt opened ("host:0.1" is screen 1).
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The dot is looked for only after the last colon, so a dot in the host name is not taken for
    // the screen separator; "host:0" has none and gives screen 0.
    const qsizetype dot = display.indexOf('.', colon + 1);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    // A screen part that is not a number falls back to 0.
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

// An XEmbed system tray: someone owns the screen's _NET_SYSTEM_TRAY_Sn selection.
bool xembedTrayOwned()
{
    // On a platform other than X11 there is no X11 native interface, so only the bus answer
    // counts.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(displayScreen());
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, true, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    // xcb replies are allocated for the caller, who frees them.
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A failed request gives no reply, which counts as no owner.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

} // namespace

TrayHostWatch::TrayHostWatch(QObject *parent)
    : QObject(parent)
    , m_watcher(new QDBusServiceWatcher(
          kWatcherService, QDBusConnection::sessionBus(),
          QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this))
{
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatch::hostAppeared);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TrayHostWatch::hostLost);
}

bool TrayHostWatch::present()
{
    return statusNotifierWatcherRegistered() || xembedTrayOwned();
}
