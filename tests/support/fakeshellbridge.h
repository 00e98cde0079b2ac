#pragma once

#include "ui/common/shellbridge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <deque>

// A shell that keeps its shortcuts and subscriptions in memory. Completions wait in a queue
// until the test calls flush(), so every in-between state can be looked at.
class FakeShellBridge final : public ShellBridge
{
public:
    struct Subscription
    {
        QString event;
        std::function<void(const QJsonValue &)> handler;
    };

    void invoke(const QString &command, const QJsonValue &args, std::function<void(const ShellResult &)> done) override
    {
        log << command;
        m_queue.push_back([this, command, args, done] {
            if (failNext.contains(command)) {
                const QString message = failNext.take(command);
                done(ShellError{message});
                return;
            }
            if (command == QLatin1String(ShellCommand::ShortcutUnregisterAll)) {
                shortcuts.clear();
            } else if (command == QLatin1String(ShellCommand::ShortcutRegister)) {
                for (const QJsonValue &accelerator : args.toObject().value(QStringLiteral("shortcuts")).toArray())
                    shortcuts << accelerator.toString();
            }
            done(QJsonValue());
        });
    }

    void listen(const QString &event, std::function<void(const QJsonValue &)> handler,
                std::function<void(const ShellResult &)> done) override
    {
        log << QStringLiteral("listen ") + event;
        m_queue.push_back([this, event, handler, done] {
            const int id = ++m_lastId;
            subscriptions.insert(id, {event, handler});
            done(QJsonValue(id));
        });
    }

    void unlisten(const QString &event, int subscriptionId) override
    {
        log << QStringLiteral("unlisten ") + event;
        subscriptions.remove(subscriptionId);
    }

    // Runs queued completions (and any they queue) until none is left.
    void flush()
    {
        while (!m_queue.empty()) {
            auto next = std::move(m_queue.front());
            m_queue.pop_front();
            next();
        }
    }

    // Runs only the oldest queued completion.
    void step()
    {
        if (m_queue.empty())
            return;
        auto next = std::move(m_queue.front());
        m_queue.pop_front();
        next();
    }

    void emitEvent(const QString &event)
    {
        const auto current = subscriptions; // handlers may unsubscribe
        for (const Subscription &s : current) {
            if (s.event == event)
                s.handler(QJsonValue());
        }
    }

    [[nodiscard]] int subscriptionsTo(const QString &event) const
    {
        int n = 0;
        for (const Subscription &s : subscriptions)
            n += s.event == event ? 1 : 0;
        return n;
    }

    QStringList log;
    QStringList shortcuts;
    QMap<int, Subscription> subscriptions;
    QMap<QString, QString> failNext; // command -> error message for its next call

private:
    std::deque<std::function<void()>> m_queue;
    int m_lastId = 0;
};
