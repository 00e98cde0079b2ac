#pragma once

#include "shell/shortcuts/shortcutbackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

// System-wide shortcuts through the desktop portal's GlobalShortcuts interface (Wayland).
// Each new set of shortcuts is bound in a fresh portal session; the previous session is
// closed only once the new one holds its shortcuts, so a refusal keeps what was held.
class PortalShortcutBackend final : public QObject, public ShortcutBackend
{
    Q_OBJECT

public:
    // Nothing when the session bus has no portal offering GlobalShortcuts.
    static std::unique_ptr<PortalShortcutBackend> create(const QDBusConnection &bus = QDBusConnection::sessionBus());
    ~PortalShortcutBackend() override;

    void setListener(Listener listener) override;
    void apply(const std::vector<Accelerator> &shortcuts, Done done) override;

    // The trigger the portal is asked for: "LOGO+space", "CTRL+SHIFT+a", "F5".
    [[nodiscard]] static QString preferredTrigger(const Accelerator &accelerator);

private slots:
    void onActivated(const QDBusMessage &signal);
    void onDeactivated(const QDBusMessage &signal);

private:
    explicit PortalShortcutBackend(const QDBusConnection &bus);
    using ResponseHandler = std::function<void(uint code, const QVariantMap &results)>;
    // Calls a portal method that answers through a Request object's Response signal.
    void callWithResponse(const QString &method, QList<QVariant> arguments, const QString &token,
                          ResponseHandler handler);
    void closeSession(const QString &sessionPath);
    [[nodiscard]] QString nextToken();

    QDBusConnection m_bus;
    QString m_session;
    std::vector<Accelerator> m_held;
    QSet<QString> m_down;
    Listener m_listener;
    int m_tokenCounter = 0;
};
