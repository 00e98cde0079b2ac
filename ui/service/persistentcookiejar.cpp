/*
 * Keeps a QNetworkCookieJar's cookies in a text file, one Set-Cookie style line per cookie. The
 * constructor loads the file once, and every change the base jar accepts through setCookiesFromUrl
 * or deleteCookie rewrites the whole file. Only cookies whose expiry date is still in the future
 * are written or read back, so session cookies stay in memory only. An empty path turns both
 * loading and saving off.
 */
#include "ui/service/persistentcookiejar.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QSaveFile>

PersistentCookieJar::PersistentCookieJar(const QString &filePath, QObject *parent)
    : QNetworkCookieJar(parent)
    , m_filePath(filePath)
{
    load();
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    // Only a change the base jar reports leads to a save, so a reply whose cookies were all
    // rejected leaves the file as it is.
    const bool changed = QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
    if (changed)
        save();
    return changed;
}

bool PersistentCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    const bool deleted = QNetworkCookieJar::deleteCookie(cookie);
    if (deleted)
        save();
    return deleted;
}

void PersistentCookieJar::load()
{
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QList<QNetworkCookie> cookies;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(line)) {
            if (!cookie.isSessionCookie() && cookie.expirationDate() > now && !cookie.domain().isEmpty())
                cookies.append(cookie);
        }
    }
    // setAllCookies replaces the whole jar. Cookies that have expired, carry no expiry or have no
    // domain were dropped above.
    setAllCookies(cookies);
}

void PersistentCookieJar::save() const
{
    if (m_filePath.isEmpty())
        return;
    const QFileInfo info(m_filePath);
    QDir().mkpath(info.absolutePath());

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the previous file intact.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Couldn't save the service cookies to" << m_filePath << ':' << file.errorString();
        return;
    }
    // Restrict the file before anything is written into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QNetworkCookie &cookie : allCookies()) {
        if (cookie.isSessionCookie() || cookie.expirationDate() <= now)
            continue;
        file.write(cookie.toRawForm(QNetworkCookie::Full));
        file.write("\n");
    }
    if (!file.commit())
        qWarning().noquote() << "Couldn't save the service cookies to" << m_filePath << ':' << file.errorString();
}
