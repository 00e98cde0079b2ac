#include "ui/service/keychaintokenstore.h"

#include "ui/common/storedkeys.h"

#include <QDebug>
#include <algorithm>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

KeychainTokenStore::KeychainTokenStore(QObject *parent)
    : KeychainTokenStore(u"zub"_s, defaultFallbackFilePath(), parent)
{ }

KeychainTokenStore::KeychainTokenStore(const QString &keyringService, const QString &fallbackFilePath, QObject *parent)
    : KeychainTokenStore(std::make_unique<QtKeychainKeyring>(keyringService), fallbackFilePath, parent)
{ }

KeychainTokenStore::KeychainTokenStore(std::unique_ptr<Keyring> keyring, const QString &fallbackFilePath,
                                       QObject *parent)
    : QObject(parent)
    , m_keyring(std::move(keyring))
    , m_fallbackPath(fallbackFilePath)
{
    load();
}

KeychainTokenStore::~KeychainTokenStore()
{
    if (!m_token || m_fallback || m_fileHoldsUnconfirmed || m_confirmedWrite >= m_keyringWrites)
        return;
    keepInFallbackFile();
}

QString KeychainTokenStore::defaultFallbackFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/token"_s;
}

void KeychainTokenStore::load()
{
    if (m_loading || m_ready)
        return;
    m_loading = true;
    QPointer<KeychainTokenStore> self(this);
    m_keyring->read(StoredKey::Token, [self](const Keyring::Reply &reply) {
        if (!self)
            return;
        if (reply.status == Keyring::Status::Ok && !reply.text.isEmpty()) {
            self->finishLoad(reply.text);
            return;
        }
        if (reply.status == Keyring::Status::Unavailable || reply.status == Keyring::Status::Refused)
            self->switchToFallback(reply.error);
        // No entry in a keyring that works: the token may still be in the file, written
        // there when the keyring refused it or before it had confirmed the write.
        std::optional<QString> stored = self->readFallbackFile();
        if (stored)
            self->m_fallback = true;
        self->finishLoad(std::move(stored));
    });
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
    qWarning().noquote() << u"The system keyring can't keep the sign-in token (%1); it is kept in"_s.arg(reason)
                         << m_fallbackPath << "(readable only by you).";
}

std::optional<QString> KeychainTokenStore::readFallbackFile() const
{
    QFile file(m_fallbackPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString token = QString::fromUtf8(file.readAll());
    // An emptied file is a log-out that could not remove it.
    return token.isEmpty() ? std::nullopt : std::optional(token);
}

bool KeychainTokenStore::writeFallbackFile() const
{
    if (!m_token)
        return eraseFallbackFile();
    QDir().mkpath(QFileInfo(m_fallbackPath).absolutePath());
    QSaveFile file(m_fallbackPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(m_token->toUtf8());
    return file.commit();
}

void KeychainTokenStore::keepInFallbackFile() const
{
    if (!writeFallbackFile())
        qWarning().noquote() << "Couldn't keep the sign-in token in" << m_fallbackPath;
}

bool KeychainTokenStore::eraseFallbackFile() const
{
    if (!QFile::exists(m_fallbackPath) || QFile::remove(m_fallbackPath))
        return true;
    QFile file(m_fallbackPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.flush();
}

bool KeychainTokenStore::setToken(const QString &token)
{
    const std::optional<QString> previous = m_token;
    m_token = token;
    m_removalProblem.clear();
    if (m_loading)
        m_changedWhileLoading = true;
    if (m_fallback) {
        if (!writeFallbackFile()) {
            m_token = previous;
            return false;
        }
        return true;
    }
    writeToKeyring(token);
    return true;
}

void KeychainTokenStore::writeToKeyring(const QString &token)
{
    QPointer<KeychainTokenStore> self(this);
    const quint64 write = ++m_keyringWrites;
    // A write can wait for ever on a prompt (a keyring to create, a collection to unlock) or a
    // slow keyring, and a token kept in memory only would be gone at the next start: one the
    // keyring has not taken soon is put in the file too, until the keyring has it. A keyring
    // that answers at once never has the token on disk.
    QTimer::singleShot(KeyringPatienceMs, this, [self, write, token] {
        if (!self || self->m_confirmedWrite >= write || self->m_fallback || self->m_token != token)
            return;
        self->m_fileHoldsUnconfirmed = true;
        self->keepInFallbackFile();
    });
    m_keyring->write(StoredKey::Token, token, [self, write, token](const Keyring::Reply &reply) {
        if (!self)
            return;
        self->m_confirmedWrite = std::max(self->m_confirmedWrite, write);
        if (reply.status == Keyring::Status::Ok) {
            // A later sign-in or a log-out takes care of the file itself.
            if (self->m_fileHoldsUnconfirmed && !self->m_fallback && self->m_token == token) {
                self->m_fileHoldsUnconfirmed = false;
                if (!self->eraseFallbackFile())
                    qWarning().noquote() << "Couldn't remove the sign-in token file" << self->m_fallbackPath;
            }
            return;
        }
        self->switchToFallback(reply.error);
        self->keepInFallbackFile();
    });
}

void KeychainTokenStore::clearToken()
{
    forgetToken({});
}

void KeychainTokenStore::forgetToken(std::function<void(const QString &problem)> done)
{
    m_token.reset();
    m_fileHoldsUnconfirmed = false;
    if (m_loading)
        m_changedWhileLoading = true;
    // The file may hold a token from a time the keyring refused it: it goes in any case.
    const bool fileErased = eraseFallbackFile();
    const QString fileProblem = fileErased ? QString()
                                           : u"Couldn’t remove your saved sign-in — delete %1 to stay signed out"_s.arg(
                                               QDir::toNativeSeparators(m_fallbackPath));
    if (!fileErased)
        qWarning().noquote() << "Couldn't remove the sign-in token file" << m_fallbackPath;
    const auto report = [this, done](const QString &problem) {
        m_removalProblem = problem;
        if (done)
            done(problem);
    };
    if (m_fallback) {
        report(fileProblem);
        return;
    }
    QPointer<KeychainTokenStore> self(this);
    m_keyring->remove(StoredKey::Token, [self, report, fileProblem](const Keyring::Reply &reply) {
        if (!self)
            return;
        if (reply.status == Keyring::Status::Ok || reply.status == Keyring::Status::NotFound) {
            report(fileProblem);
            return;
        }
        qWarning().noquote() << "The keyring refused to remove the sign-in token:" << reply.error;
        // An empty entry reads as no token at all.
        self->m_keyring->write(StoredKey::Token, QString(), [self, report, fileProblem](const Keyring::Reply &overwrite) {
            if (!self)
                return;
            if (overwrite.status == Keyring::Status::Ok && fileProblem.isEmpty()) {
                report({});
                return;
            }
            report(
                fileProblem.isEmpty()
                    ? u"Couldn’t remove your sign-in from the keyring — remove the “zub” entry there to stay signed out"_s
                    : fileProblem);
        });
    });
}
