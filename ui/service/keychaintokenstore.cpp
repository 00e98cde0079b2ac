#include "keychaintokenstore.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString tokenKey = QStringLiteral("zub-token");

// Errors that mean there is no keyring to talk to (as opposed to "no entry yet").
bool keyringMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError || error == QKeychain::AccessDenied;
}

} // namespace

KeychainTokenStore::KeychainTokenStore(QObject *parent)
    : KeychainTokenStore(QStringLiteral("zub"), defaultFallbackFilePath(), parent)
{
}

KeychainTokenStore::KeychainTokenStore(const QString &keyringService, const QString &fallbackFilePath,
                                       QObject *parent)
    : QObject(parent)
    , m_service(keyringService)
    , m_fallbackPath(fallbackFilePath)
{
    load();
}

QString KeychainTokenStore::defaultFallbackFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/token");
}

void KeychainTokenStore::load()
{
    if (m_loading || m_ready)
        return;
    m_loading = true;
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(tokenKey);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job->error() == QKeychain::NoError) {
            finishLoad(job->textData());
        } else if (job->error() == QKeychain::EntryNotFound) {
            finishLoad(std::nullopt);
        } else {
            switchToFallback(job->errorString());
            finishLoad(readFallbackFile());
        }
    });
    job->start();
}

bool KeychainTokenStore::waitUntilReady(int timeoutMs)
{
    if (m_ready)
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &KeychainTokenStore::ready, &loop, &QEventLoop::quit);
    loop.exec();
    return m_ready;
}

void KeychainTokenStore::finishLoad(std::optional<QString> token)
{
    m_loading = false;
    // A sign-in or log-out that happened meanwhile is newer than what was stored.
    if (!m_changedWhileLoading)
        m_token = std::move(token);
    m_ready = true;
    emit ready();
}

void KeychainTokenStore::switchToFallback(const QString &reason)
{
    if (m_fallback)
        return;
    m_fallback = true;
    qWarning().noquote() << QStringLiteral("No system keyring is available (%1); the sign-in token is kept in").arg(reason)
                         << m_fallbackPath << "(readable only by you).";
}

std::optional<QString> KeychainTokenStore::readFallbackFile() const
{
    QFile file(m_fallbackPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool KeychainTokenStore::writeFallbackFile() const
{
    if (!m_token) {
        return !QFile::exists(m_fallbackPath) || QFile::remove(m_fallbackPath);
    }
    QDir().mkpath(QFileInfo(m_fallbackPath).absolutePath());
    QSaveFile file(m_fallbackPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(m_token->toUtf8());
    return file.commit();
}

bool KeychainTokenStore::setToken(const QString &token)
{
    const std::optional<QString> previous = m_token;
    m_token = token;
    if (m_loading)
        m_changedWhileLoading = true;
    if (m_fallback) {
        if (!writeFallbackFile()) {
            m_token = previous;
            return false;
        }
        return true;
    }
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(tokenKey);
    job->setTextData(token);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job->error() != QKeychain::NoError && keyringMissing(job->error())) {
            switchToFallback(job->errorString());
            if (!writeFallbackFile())
                qWarning().noquote() << "Couldn't keep the sign-in token in" << m_fallbackPath;
        }
    });
    job->start();
    return true;
}

void KeychainTokenStore::clearToken()
{
    m_token.reset();
    if (m_loading)
        m_changedWhileLoading = true;
    if (m_fallback) {
        if (!writeFallbackFile())
            qWarning().noquote() << "Couldn't remove the sign-in token file" << m_fallbackPath;
        return;
    }
    auto *job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(tokenKey);
    job->start();
}
