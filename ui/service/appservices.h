#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <QtQml/qqmlregistration.h>

class ApiClient;
class TokenStore;
class KeyValueStore;
class ShellBridge;
class Navigator;
class Clock;
class TimerFactory;
class QQmlEngine;
class QJSEngine;

// Everything a screen's controllers need from outside, handed over by the shell (or by a
// test) per QML engine. Controllers created from QML find it with AppServices::of(this).
class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Parts
    {
        ApiClient *api = nullptr;
        TokenStore *tokens = nullptr;
        KeyValueStore *store = nullptr;
        ShellBridge *shell = nullptr;
        Navigator *navigator = nullptr;
        Clock *clock = nullptr;
        TimerFactory *timers = nullptr;
        // The service origin, for the few addresses a browser opens (Google sign-in). Empty:
        // serviceBaseUrl().
        QUrl serviceOrigin;
        // Opens an address in the user's browser. Empty: the desktop's default handler.
        std::function<bool(const QUrl &)> openExternalUrl;
    };

    explicit AppServices(const Parts &parts, QObject *parent = nullptr);

    // Makes `services` the instance that QML code and controllers of `engine` see.
    static void attach(QQmlEngine *engine, AppServices *services);
    // The instance attached to the engine that created `qmlObject`, or nullptr.
    static AppServices *of(const QObject *qmlObject);
    static AppServices *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    ApiClient &api() const { return *m_parts.api; }
    TokenStore &tokens() const { return *m_parts.tokens; }
    KeyValueStore &store() const { return *m_parts.store; }
    ShellBridge &shell() const { return *m_parts.shell; }
    Navigator &navigator() const { return *m_parts.navigator; }
    Clock &clock() const { return *m_parts.clock; }
    TimerFactory &timers() const { return *m_parts.timers; }
    [[nodiscard]] QUrl serviceOrigin() const;
    [[nodiscard]] const std::function<bool(const QUrl &)> &openExternalUrl() const { return m_parts.openExternalUrl; }

private:
    Parts m_parts;
};
