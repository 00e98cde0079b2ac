#pragma once

#include "tokenstore.h"

#include <QObject>
#include <QString>
#include <optional>

// "zub-token" in the system keyring (Secret Service, KWallet, macOS Keychain, Windows
// Credential Store through QtKeychain). Where no keyring service exists, the token is kept in
// a file that only the user can read, with one console warning.
//
// Keyring access is asynchronous: construction starts the one read of the token and ready()
// follows; the shell waits for it (waitUntilReady) before the first screen sends requests.
// From then on the copy in memory is the single source of truth and every change is written
// through.
class KeychainTokenStore final : public QObject, public TokenStore
{
    Q_OBJECT

public:
    explicit KeychainTokenStore(QObject *parent = nullptr);
    KeychainTokenStore(const QString &keyringService, const QString &fallbackFilePath, QObject *parent = nullptr);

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

signals:
    void ready();

private:
    void finishLoad(std::optional<QString> token);
    void switchToFallback(const QString &reason);
    [[nodiscard]] std::optional<QString> readFallbackFile() const;
    [[nodiscard]] bool writeFallbackFile() const;

    QString m_service;
    QString m_fallbackPath;
    std::optional<QString> m_token;
    bool m_ready = false;
    bool m_loading = false;
    bool m_changedWhileLoading = false;
    bool m_fallback = false;
};
