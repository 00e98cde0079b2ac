/*
 * Subscribes to the portal's SettingChanged signal on the session bus, then asks once,
 * asynchronously, for the animations switch. Both the answer and later signals pass through unwrap
 * and set reduced to the opposite of the switch. Without a session bus neither happens and reduced
 * stays false.
 */
#include "ui/common/qml/motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {
const QString PortalService = u"org.freedesktop.portal.Desktop"_s;
const QString PortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString SettingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString Group = u"org.gnome.desktop.interface"_s;
const QString Key = u"enable-animations"_s;

// The portal wraps values in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Loops because the value may be nested twice; it stops at the first value that is not a
    // QDBusVariant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

Motion::Motion(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Connected before the read is sent, so a change made while the read is pending still arrives.
    bus.connect(PortalService, PortalPath, SettingsInterface, u"SettingChanged"_s, this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readPortal();
}

Motion *Motion::create(QQmlEngine *, QJSEngine *)
{
    // One per engine; the engine owns it.
    return new Motion;
}

void Motion::setReduced(bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    emit reducedChanged();
}

void Motion::readPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface, u"Read"_s);
    call << Group << Key;
    // Waits at most 2000 ms; a timeout comes back as an error reply and leaves reduced as it is.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError())
            return; // no portal: motion stays on
        const QVariant value = unwrap(QVariant::fromValue(reply.value()));
        // Only a boolean answer counts; anything else leaves the current value.
        if (value.typeId() == QMetaType::Bool)
            setReduced(!value.toBool());
    });
}

void Motion::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group != Group || key != Key)
        return;
    const QVariant v = unwrap(value.variant());
    // Other groups and keys were filtered out above; a non-boolean value is ignored here too.
    if (v.typeId() == QMetaType::Bool)
        setReduced(!v.toBool());
}
