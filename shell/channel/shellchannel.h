#pragma once

#include "shell/config/grantedcommands.h"
#include "ui/common/shellbridge.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

// The page-to-shell command channel and the shell-to-page event broadcast. Every call is
// checked against the permission list; every completion and every event delivery runs
// later, from the event loop of the channel's thread, never inside the caller's call.
class ShellChannel final : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const ShellResult &)>;
    using CommandHandler = std::function<void(const QJsonValue &args, Completion done)>;
    using EventHandler = std::function<void(const QJsonValue &payload)>;

    ShellChannel(QString allowedLabel, QString packagedOrigin, QObject *parent = nullptr);

    // Gives the channel the implementation of `command`. Granted commands without one
    // answer with an error saying so.
    void addCommand(const QString &command, CommandHandler handler);

    void invoke(const CallerContext &caller, const QString &command, const QJsonValue &args, Completion done);

    // Subscribes (the event.listen command); `done` receives the subscription id.
    void listen(const CallerContext &caller, const QString &event, EventHandler handler, Completion done);
    // Cancels a subscription (the event.unlisten command); unknown ids are ignored.
    void unlisten(const CallerContext &caller, const QString &event, int subscriptionId);

    // Queues `payload` for every current listener of `event`. A listener removed before
    // its turn comes is skipped.
    void broadcast(const QString &event, const QJsonValue &payload);

    [[nodiscard]] int listenerCount(const QString &event) const;

signals:
    // Someone started listening to `event`.
    void listenerAdded(const QString &event);

private:
    void complete(Completion done, ShellResult result);
    void registerEventCommands();

    QString m_allowedLabel;
    QString m_packagedOrigin;
    QHash<QString, CommandHandler> m_commands;
    // Ordered by id, so that listeners are called in subscription order.
    QHash<QString, std::map<int, EventHandler>> m_listeners;
    int m_nextSubscription = 1;
};
