/*
 * Binds shortcuts through the desktop portal's GlobalShortcuts D-Bus interface, and turns its
 * Activated and Deactivated signals into press and release reports. Portal methods answer in two
 * steps: a method reply carrying a Request object path, then a Response signal on that path.
 * callWithResponse therefore subscribes to the predicted path before calling, and moves the
 * subscription if the reply names another path. apply chains CreateSession and then BindShortcuts,
 * and only when both succeed do the new session and list replace m_session and m_held. m_down
 * records which shortcut ids are pressed, so a repeated Activated yields one press and a stray
 * Deactivated is ignored.
 */
#include "shell/shortcuts/portalshortcutbackend.h"

#include "shell/shortcuts/portalresponse.h"
#include "ui/common/keys/keytable.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <xkbcommon/xkbcommon.h>

using namespace Qt::StringLiterals;

namespace {

const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;
const QString kRequestInterface = u"org.freedesktop.portal.Request"_s;

// One element of the array of structures that BindShortcuts takes: the shortcut id and its
// property map.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

// Marshals the pair as one D-Bus structure, so QDBusArgument can carry a whole PortalShortcuts
// list once the constructor registers the metatypes.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The accelerator's own text serves as the portal shortcut id. Signal handlers match ids by
// regenerating this text for each entry in m_held.
QString shortcutId(const Accelerator &accelerator)
{
    return QString::fromStdString(accelerator.text());
}

// Why a request ended without what was asked, in the user's terms. Response code 1 is the
// user's own "cancel" in the desktop's dialog; 2 is anything else, and the portal, or our own
// call when it failed, may say more in "error".
QString refusal(uint code, const QVariantMap &results, const QString &what)
{
    if (code == 1)
        return u"binding "_s + what + u" was cancelled in the desktop's dialog"_s;
    QString text = u"the desktop portal did not grant "_s + what;
    const QString detail = results.value(u"error"_s).toString();
    if (!detail.isEmpty())
        text += u": "_s + detail;
    return text;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

std::unique_ptr<PortalShortcutBackend> PortalShortcutBackend::create(const QDBusConnection &bus)
{
    // Probes the portal by reading the GlobalShortcuts interface's version property, blocking for
    // up to 2000 ms. An error reply or a timeout means no backend is created.
    if (!bus.isConnected())
        return nullptr;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << kInterface << u"version"_s;
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return nullptr;
    return std::unique_ptr<PortalShortcutBackend>(new PortalShortcutBackend(bus));
}

PortalShortcutBackend::PortalShortcutBackend(const QDBusConnection &bus)
    : m_bus(bus)
{
    // Must run before BindShortcuts marshals a PortalShortcuts list.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    // Subscribed once for the object's lifetime. Signals from other sessions, including this
    // object's earlier ones, are filtered in the slots by comparing against m_session.
    m_bus.connect(kService, kPath, kInterface, u"Activated"_s, this, SLOT(onActivated(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, u"Deactivated"_s, this, SLOT(onDeactivated(QDBusMessage)));
}

PortalShortcutBackend::~PortalShortcutBackend()
{
    // Closes the held session so the portal lets its shortcuts go. The call is asynchronous and is
    // not waited on.
    if (!m_session.isEmpty())
        closeSession(m_session);
}

void PortalShortcutBackend::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

QString PortalShortcutBackend::preferredTrigger(const Accelerator &accelerator)
{
    QString trigger;
    for (const keys::Modifier &modifier : keys::modifiers) {
        if (accelerator.modifiers & keys::modifierBit(modifier))
            trigger += QLatin1StringView(modifier.portalName) + u'+';
    }
    // The buffer is zero-filled and only a positive length from xkb_keysym_get_name is used. A
    // code with no keysym, or a name that does not fit, falls back to the raw code text.
    char name[64] = {};
    const std::uint32_t keysym = keys::x11KeysymByCode(accelerator.code);
    if (keysym != 0 && xkb_keysym_get_name(keysym, name, sizeof name) > 0)
        trigger += QString::fromLatin1(name);
    else
        trigger += QString::fromStdString(accelerator.code);
    return trigger;
}

QString PortalShortcutBackend::nextToken()
{
    // Unique within the process: the pid plus a counter that only grows. For example, the third
    // token ends in "_3". The portal builds request and session paths from these tokens, so a
    // reused token would collide.
    return u"zub"_s + QString::number(QCoreApplication::applicationPid()) + u'_' + QString::number(++m_tokenCounter);
}

void PortalShortcutBackend::callWithResponse(const QString &method, QList<QVariant> arguments, const QString &token,
                                             ResponseHandler handler)
{
    // Parented to the backend, so pending receivers die with it. After its first response it
    // deletes itself.
    auto *receiver = new PortalResponse(handler, this);
    // Listen before calling: the Response may come before the call's own reply.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString expected = kPath + u"/request/"_s + sender + u'/' + token;
    m_bus.connect(kService, expected, kRequestInterface, u"Response"_s, receiver, SLOT(response(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // The watcher is parented to the receiver, and the receiver is the connection's context, so
    // the reply is dropped if the receiver has already gone.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), receiver);
    connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
            [this, receiver, expected](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    // A failed call reaches the same handler as response code 2 with the D-Bus
                    // error message. PortalResponse's one-shot guard then ignores any later
                    // Response.
                    receiver->response(2, {{u"error"_s, reply.error().message()}});
                    return;
                }
                const QString actual = reply.value().path();
                if (actual != expected) {
                    // Older portals choose the request path themselves.
                    m_bus.disconnect(kService, expected, kRequestInterface, u"Response"_s, receiver,
                                     SLOT(response(uint, QVariantMap)));
                    // The subscription is moved after the call returns, so a Response sent before
                    // this point on a path that was not predicted would be missed.
                    m_bus.connect(kService, actual, kRequestInterface, u"Response"_s, receiver,
                                  SLOT(response(uint, QVariantMap)));
                }
            });
}

// Fire-and-forget; any error from Close is not observed.
void PortalShortcutBackend::closeSession(const QString &sessionPath)
{
    m_bus.asyncCall(
        QDBusMessage::createMethodCall(kService, sessionPath, u"org.freedesktop.portal.Session"_s, u"Close"_s));
}

void PortalShortcutBackend::apply(const std::vector<Accelerator> &shortcuts, Done done)
{
    // An empty set closes the current session instead of binding an empty list. It also clears
    // held and pressed state, and it always succeeds.
    if (shortcuts.empty()) {
        if (!m_session.isEmpty())
            closeSession(m_session);
        m_session.clear();
        m_held.clear();
        m_down.clear();
        done(std::nullopt);
        return;
    }

    const QString sessionToken = nextToken();
    // Two fresh tokens are used. The request handle token makes the Response path predictable, and
    // the session token names the new session.
    const QVariantMap options{{u"handle_token"_s, nextToken()}, {u"session_handle_token"_s, sessionToken}};
    callWithResponse(u"CreateSession"_s, {options}, options[u"handle_token"_s].toString(),
                     [this, shortcuts, done](uint code, const QVariantMap &results) {
                         const QString session = results.value(u"session_handle"_s).toString();
                         // A success code without a session handle also counts as failure. refusal
                         // then reports "did not grant", because the code is not 1.
                         if (code != 0 || session.isEmpty()) {
                             done(refusal(code, results, u"a global shortcut session"_s));
                             return;
                         }
                         // All accelerators go into a single BindShortcuts call, each with the
                         // same fixed description and its own preferred trigger.
                         PortalShortcuts list;
                         for (const Accelerator &accelerator : shortcuts) {
                             list.append({shortcutId(accelerator),
                                          {{u"description"_s, u"zub recording key"_s},
                                           {u"preferred_trigger"_s, preferredTrigger(accelerator)}}});
                         }
                         const QString token = nextToken();
                         callWithResponse(
                             u"BindShortcuts"_s,
                             {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(list), QString(),
                              QVariantMap{{u"handle_token"_s, token}}},
                             token, [this, session, shortcuts, done](uint bindCode, const QVariantMap &bound) {
                                 // On refusal only the new session is closed. m_session and m_held
                                 // stay as they were, so the previously bound shortcuts keep
                                 // working.
                                 if (bindCode != 0) {
                                     closeSession(session);
                                     QStringList names;
                                     for (const Accelerator &a : shortcuts)
                                         names << shortcutId(a);
                                     done(refusal(bindCode, bound, u"the shortcut "_s + names.join(u", "_s)));
                                     return;
                                 }
                                 // The old session is closed only after the new one is bound.
                                 // m_down is cleared because signals for the old session no longer
                                 // pass the session check, so ids pressed there would never be
                                 // released.
                                 if (!m_session.isEmpty())
                                     closeSession(m_session);
                                 m_session = session;
                                 m_held = shortcuts;
                                 m_down.clear();
                                 done(std::nullopt);
                             });
                     });
}

namespace {

// The session and shortcut id that Activated and Deactivated ("osta{sv}") carry first.
std::pair<QString, QString> sessionAndShortcut(const QDBusMessage &signal)
{
    const QList<QVariant> args = signal.arguments();
    // Too few arguments give an empty pair, which the session check in both slots rejects.
    if (args.size() < 2)
        return {};
    return {args[0].value<QDBusObjectPath>().path(), args[1].toString()};
}

} // namespace

void PortalShortcutBackend::onActivated(const QDBusMessage &signal)
{
    const auto [session, shortcutId_] = sessionAndShortcut(signal);
    // Ignores other sessions, and ignores a repeated Activated for an id already down. An id not
    // in m_held is not recorded.
    if (session.isEmpty() || session != m_session || m_down.contains(shortcutId_))
        return;
    for (const Accelerator &accelerator : m_held) {
        if (shortcutId(accelerator) == shortcutId_) {
            m_down.insert(shortcutId_);
            if (m_listener)
                m_listener(accelerator, State::Pressed);
            return;
        }
    }
}

void PortalShortcutBackend::onDeactivated(const QDBusMessage &signal)
{
    const auto [session, shortcutId_] = sessionAndShortcut(signal);
    // QSet::remove returns false when the id was not down, so a release without a matching press
    // is dropped. The id leaves m_down before the m_held lookup.
    if (session.isEmpty() || session != m_session || !m_down.remove(shortcutId_))
        return;
    for (const Accelerator &accelerator : m_held) {
        if (shortcutId(accelerator) == shortcutId_) {
            if (m_listener)
                m_listener(accelerator, State::Released);
            return;
        }
    }
}
