/*
 * Opens the first screen exactly once, when the token store is ready and the service has settled,
 * whichever comes last. The constructor and both signals call openWhenReady, which checks the two
 * conditions and the open flag.
 */
#include "shell/app/firstscreengate.h"

#include "ui/service/keychaintokenstore.h"
#include "shell/service/localservice.h"
#include "ui/common/timer.h"

#include <QDebug>

FirstScreenGate::FirstScreenGate(KeychainTokenStore &tokens, LocalServiceStarter &service, TimerFactory &timers,
                                 std::function<void()> open, QObject *parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_service(service)
    , m_patience(timers.createTimer())
    , m_openScreen(std::move(open))
{
    connect(&m_tokens, &KeychainTokenStore::ready, this, &FirstScreenGate::openWhenReady);
    connect(&m_service, &LocalServiceStarter::settled, this, &FirstScreenGate::openWhenReady);
    // The patience timer only logs; it never opens the screen.
    if (!m_tokens.isReady()) {
        m_patience->start(kKeyringPatienceMs, false, [this] {
            if (!m_tokens.isReady())
                qInfo(
                    "Waiting for the system keyring to hand over the sign-in token (it may be asking to be unlocked)");
        });
    }
    openWhenReady();
}

FirstScreenGate::~FirstScreenGate() = default;

void FirstScreenGate::openWhenReady()
{
    // The open flag makes any later ready or settled signal do nothing.
    if (m_open || !m_tokens.isReady() || !m_service.isSettled())
        return;
    m_open = true;
    m_patience->stop();
    if (m_openScreen)
        m_openScreen();
}
