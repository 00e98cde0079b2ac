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

// The services that reach outside the process (the zub service, the keyring and settings files,
// the shell, the window's router, the clock and timers), given by pointer so that a test can
// hand in fakes. The bundle outlives the AppServices made from it.
struct ExternalServices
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

// Everything a screen's controllers need from outside, handed over by the shell (or by a
// test) per QML engine. Controllers created from QML find it with AppServices::of(this).
class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppServices(const ExternalServices &external, QObject *parent = nullptr);

    // Makes `services` the instance that QML code and controllers of `engine` see.
    static void attach(QQmlEngine *engine, AppServices *services);
    // The instance attached to the engine that created `qmlObject`, or nullptr.
    static AppServices *of(const QObject *qmlObject);
    static AppServices *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    ApiClient &api() const { return *m_external.api; }
    TokenStore &tokens() const { return *m_external.tokens; }
    KeyValueStore &store() const { return *m_external.store; }
    ShellBridge &shell() const { return *m_external.shell; }
    Navigator &navigator() const { return *m_external.navigator; }
    Clock &clock() const { return *m_external.clock; }
    TimerFactory &timers() const { return *m_external.timers; }
    [[nodiscard]] QUrl serviceOrigin() const;
    [[nodiscard]] const std::function<bool(const QUrl &)> &openExternalUrl() const
    {
        return m_external.openExternalUrl;
    }

private:
    ExternalServices m_external;
};
