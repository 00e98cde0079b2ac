#pragma once

#include "ui/service/keyring.h"
#include "ui/service/tokenstore.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// "zub-token" in the system keyring. Where the keyring cannot keep it (no keyring service, a
// refused write), the token is kept in a file that only the user can read, with one console
// warning; that file is read whenever the keyring holds no token. The file also holds a new
// token the keyring is slow to confirm, until it does: a prompt nobody answers may hold the
// write up for ever.
//
// Keyring access is asynchronous: construction starts the one read of the token and ready()
// follows, however long the keyring takes (an unlock prompt); the shell holds the first
// screen until then, so that its requests carry the stored token.
// From then on the copy in memory is the single source of truth and every change is written
// through.
class KeychainTokenStore final : public QObject, public TokenStore
{
    Q_OBJECT

public:
    // How long a keyring write may go unanswered before the token goes to the file as well.
    static constexpr int KeyringPatienceMs = 250;

    explicit KeychainTokenStore(QObject *parent = nullptr);
    KeychainTokenStore(const QString &keyringService, const QString &fallbackFilePath, QObject *parent = nullptr);
    KeychainTokenStore(std::unique_ptr<Keyring> keyring, const QString &fallbackFilePath, QObject *parent = nullptr);
    // A token the keyring has not confirmed yet goes to the file on the way out: the keyring's
    // answer would come to nobody.
    ~KeychainTokenStore() override;

    // "token" in the app's data folder.
    static QString defaultFallbackFilePath();

    // Starts the one read of the stored token (done by the constructor; repeated calls do nothing).
    void load();
    [[nodiscard]] bool isReady() const { return m_ready; }
    // Runs the event loop until the read has finished (true) or `timeoutMs` passed (false).
    [[nodiscard]] bool waitUntilReady(int timeoutMs);
    [[nodiscard]] bool usesFallbackFile() const { return m_fallback; }

    [[nodiscard]] std::optional<QString> token() const override { return m_token; }
    [[nodiscard]] bool setToken(const QString &token) override;
    void clearToken() override;
    void forgetToken(std::function<void(const QString &problem)> done) override;
    [[nodiscard]] QString removalProblem() const override { return m_removalProblem; }

signals:
    void ready();

private:
    void finishLoad(std::optional<QString> token);
    void switchToFallback(const QString &reason);
    // Writes the current token to the keyring, and to the file too when the keyring is slow to
    // confirm, until it does.
    void writeToKeyring(const QString &token);
    [[nodiscard]] std::optional<QString> readFallbackFile() const;
    [[nodiscard]] bool writeFallbackFile() const;
    // writeFallbackFile(), with a console warning when it fails.
    void keepInFallbackFile() const;
    // Removes the file, or at least empties it; false when the token is still in it.
    [[nodiscard]] bool eraseFallbackFile() const;

    std::unique_ptr<Keyring> m_keyring;
    QString m_fallbackPath;
    std::optional<QString> m_token;
    QString m_removalProblem;
    bool m_ready = false;
    bool m_loading = false;
    bool m_changedWhileLoading = false;
    bool m_fallback = false;
    // Keyring writes started, the newest one answered, and whether the file holds a token
    // whose write was still unanswered.
    quint64 m_keyringWrites = 0;
    quint64 m_confirmedWrite = 0;
    bool m_fileHoldsUnconfirmed = false;
};
