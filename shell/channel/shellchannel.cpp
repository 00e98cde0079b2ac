/*
 * Holds named command handlers and per-event listener maps, and passes every page call through
 * checkPermission before touching them. Subscriptions pass the same check under the event.listen
 * and event.unlisten entries. Replies and event deliveries are posted to the channel's event loop
 * through complete() and broadcast(), so callers never see a callback inside their own call. The
 * two event-emitting commands are registered at construction and feed broadcast().
 */
#include "shell/channel/shellchannel.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

ShellChannel::ShellChannel(QString allowedLabel, QString packagedOrigin, QObject *parent)
    : QObject(parent)
    , m_allowedLabel(std::move(allowedLabel))
    , m_packagedOrigin(std::move(packagedOrigin))
{
    registerEventCommands();
}

void ShellChannel::addCommand(const QString &command, CommandHandler handler)
{
    // Inserting under an existing name replaces the earlier handler, including the event commands
    // registered in the constructor.
    m_commands.insert(command, std::move(handler));
}

void ShellChannel::complete(Completion done, ShellResult result)
{
    if (!done)
        return;
    // The reply is queued even when the handler answers synchronously. Qt drops the queued call if
    // the channel is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), result = std::move(result)] {
            done(result);
        },
        Qt::QueuedConnection);
}

void ShellChannel::invoke(const CallerContext &caller, const QString &command, const QJsonValue &args, Completion done)
{
    const PermissionCheck check = checkPermission(caller, command, m_allowedLabel, m_packagedOrigin);
    if (check.verdict != Verdict::Allowed) {
        complete(std::move(done), ShellError{check.message});
        return;
    }
    const auto handler = m_commands.constFind(command);
    if (handler == m_commands.cend()) {
        complete(std::move(done), ShellError{u"command \""_s + command + u"\" is not implemented"_s});
        return;
    }
    (*handler)(args, [this, done = std::move(done)](const ShellResult &result) mutable {
        complete(std::move(done), result);
    });
}

void ShellChannel::listen(const CallerContext &caller, const QString &event, EventHandler handler, Completion done)
{
    const QString command = QString::fromLatin1(ShellCommand::EventListen);
    const PermissionCheck check = checkPermission(caller, command, m_allowedLabel, m_packagedOrigin);
    if (check.verdict != Verdict::Allowed) {
        complete(std::move(done), ShellError{check.message});
        return;
    }
    if (event.isEmpty() || !handler) {
        complete(std::move(done), ShellError{u"event.listen needs an event name and a handler"_s});
        return;
    }
    // Ids come from one counter shared by all events and starting at 1, so ids are unique across
    // events: the first two listens return 1 and 2 even when their events differ.
    const int id = m_nextSubscription++;
    m_listeners[event].emplace(id, std::move(handler));
    // listenerAdded is emitted synchronously, before the queued id reaches the caller.
    complete(std::move(done), QJsonValue(id));
    emit listenerAdded(event);
}

void ShellChannel::unlisten(const CallerContext &caller, const QString &event, int subscriptionId)
{
    const QString command = QString::fromLatin1(ShellCommand::EventUnlisten);
    // A refused caller gets no error, just as an unknown event or id does.
    if (checkPermission(caller, command, m_allowedLabel, m_packagedOrigin).verdict != Verdict::Allowed)
        return;
    const auto found = m_listeners.find(event);
    if (found == m_listeners.end())
        return;
    found->erase(subscriptionId);
    // Removing the emptied map makes listenerCount answer 0 and lets broadcast return early.
    if (found->empty())
        m_listeners.erase(found);
}

void ShellChannel::broadcast(const QString &event, const QJsonValue &payload)
{
    const auto found = m_listeners.constFind(event);
    if (found == m_listeners.cend())
        return;
    // One call is queued for each listener present now; a listener added after this broadcast gets
    // nothing from it.
    for (const auto &[id, handler] : *found) {
        QMetaObject::invokeMethod(
            this,
            [this, event, id = id, payload] {
                // Look the handler up again: it may have been removed since the broadcast.
                const auto listeners = m_listeners.constFind(event);
                if (listeners == m_listeners.cend())
                    return;
                const auto entry = listeners->find(id);
                if (entry != listeners->end()) {
                    const EventHandler handler = entry->second; // the handler may unlisten itself
                    handler(payload);
                }
            },
            Qt::QueuedConnection);
    }
}

int ShellChannel::listenerCount(const QString &event) const
{
    const auto found = m_listeners.constFind(event);
    return found == m_listeners.cend() ? 0 : int(found->size());
}

void ShellChannel::registerEventCommands()
{
    // A page may raise events of its own; they reach every listener, the shell's included.
    addCommand(QString::fromLatin1(ShellCommand::EventEmit), [this](const QJsonValue &args, Completion done) {
        const QString event = args[u"event"_s].toString();
        if (event.isEmpty()) {
            done(ShellError{u"event.emit needs an event name"_s});
            return;
        }
        broadcast(event, args[u"payload"_s]);
        done(QJsonValue());
    });
    addCommand(u"event.emit-to"_s, [this](const QJsonValue &args, Completion done) {
        const QString event = args[u"event"_s].toString();
        if (event.isEmpty()) {
            done(ShellError{u"event.emit-to needs an event name"_s});
            return;
        }
        // Every listener lives in the one window; a target naming another window reaches no one.
        const QString target = args[u"target"_s].toString();
        // An empty target counts as the main window.
        if (target.isEmpty() || target == m_allowedLabel)
            broadcast(event, args[u"payload"_s]);
        done(QJsonValue());
    });
}
