#include "ui/auth/sessiongate.h"

#include "ui/service/appservices.h"
#include "ui/common/keyvaluestore.h"
#include "ui/common/navigator.h"
#include "ui/service/serviceapi.h"
#include "ui/common/storedkeys.h"
#include "ui/service/tokenlogin.h"
#include "ui/service/tokenstore.h"

namespace {
const QString unnamedAccount = QStringLiteral("unnamed");
} // namespace

SessionGate::SessionGate(QObject *parent)
    : QObject(parent)
{ }

void SessionGate::setServices(AppServices *services)
{
    m_services = services;
    if (m_services)
        setAccount(m_services->store().value(StoredKey::Account).value_or(QString()));
}

QString SessionGate::hotkey() const
{
    return m_services ? m_services->store().value(StoredKey::Hotkey).value_or(QString()) : QString();
}

void SessionGate::setAccount(const QString &id)
{
    if (m_account == id)
        return;
    m_account = id;
    emit accountChanged();
}

void SessionGate::setAutoCheck(bool autoCheck)
{
    if (m_autoCheck == autoCheck)
        return;
    m_autoCheck = autoCheck;
    emit autoCheckChanged();
}

void SessionGate::componentComplete()
{
    if (!m_services)
        setServices(AppServices::of(this));
    if (!m_services) {
        qWarning("SessionGate: no AppServices attached to this QML engine");
        return;
    }
    if (m_autoCheck)
        checkSession();
}

void SessionGate::checkSession()
{
    if (!m_services)
        return;
    const bool onboardedHere = m_services->store().value(StoredKey::Onboarded).has_value();
    ServiceApi(m_services->api()).getProfile(this, [this, onboardedHere](const Fetched<UserProfile> &reply) {
        KeyValueStore &store = m_services->store();
        if (reply.status == 401) {
            // Whoever signs in next may be someone else.
            store.remove(StoredKey::Account);
            setAccount({});
            m_services->navigator().navigate(QStringLiteral("/login"));
            emit checked();
            return;
        }
        if (reply.ok()) {
            // A service whose profile names no account cannot tell its users apart to us:
            // one stand-in name, so that waiting recordings are still finished.
            const QString account = reply.data->id.isEmpty() ? unnamedAccount : reply.data->id;
            store.setValue(StoredKey::Account, account);
            setAccount(account);
            if (!reply.data->onboardedAt.isEmpty()) {
                store.setValue(StoredKey::Onboarded, QStringLiteral("1"));
                const QString key = reply.data->hotkey;
                if (!key.isEmpty()) {
                    store.setValue(StoredKey::Hotkey, key);
                    emit hotkeyAdopted(key);
                }
            } else {
                // The service knows better than this machine.
                store.remove(StoredKey::Onboarded);
                setOnboarding(true);
            }
            emit checked();
            return;
        }
        // No answer we can read: this machine's memory decides.
        if (!onboardedHere)
            setOnboarding(true);
        emit checked();
    });
}

void SessionGate::logOut()
{
    if (!m_services)
        return;
    // Fire and forget, while the token is still there to be sent: the service revokes it, so
    // the log-out holds even where this machine cannot forget the token.
    ServiceApi(m_services->api()).revokeToken(nullptr);
    // Recordings of this account that still wait stay on disk, bound to it; the sign-in
    // screen says so, and they go when this account signs in again.
    m_services->store().remove(StoredKey::Account);
    setAccount({});
    Navigator *navigator = &m_services->navigator();
    // The sign-in screen shows what could not be removed (TokenStore::removalProblem).
    m_services->tokens().forgetToken([navigator](const QString &) {
        navigator->navigate(QStringLiteral("/login"));
    });
}

void SessionGate::endOnboarding()
{
    setOnboarding(false);
}

void SessionGate::setOnboarding(bool on)
{
    if (m_onboarding == on)
        return;
    m_onboarding = on;
    emit onboardingChanged();
}
