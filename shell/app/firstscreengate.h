#pragma once

#include <QObject>
#include <functional>
#include <memory>

class KeychainTokenStore;
class LocalServiceStarter;
class Timer;
class TimerFactory;

// The first screen asks the service for the session as soon as it loads, so it is held back
// until the token store's one read of the keyring has finished and a local service being
// started has settled; the window shows its start state meanwhile. The keyring's wait has no
// upper bound: an unlock prompt may take the user any time, and going ahead without the token
// would send a signed-in user to sign in. The keyring's own answer ends the wait: the token,
// no entry (the fallback file is read at once), or an error (a dismissed prompt, a keyring
// that can't be reached) after which the file is all there is.
class FirstScreenGate final : public QObject
{
public:
    // After this long without an answer the console says what the window waits for.
    static constexpr int kKeyringPatienceMs = 3000;

    FirstScreenGate(KeychainTokenStore &tokens, LocalServiceStarter &service, TimerFactory &timers,
                    std::function<void()> open, QObject *parent = nullptr);
    ~FirstScreenGate() override;

    [[nodiscard]] bool isOpen() const { return m_open; }

private:
    void openWhenReady();

    KeychainTokenStore &m_tokens;
    LocalServiceStarter &m_service;
    std::unique_ptr<Timer> m_patience;
    std::function<void()> m_openScreen;
    bool m_open = false;
};
