#pragma once

#include <QNetworkCookieJar>
#include <QString>

// Cookies of the service origin, kept across restarts in a file only the user can read
// (mode 0600). Cookies without an expiry date live for this run only, as in a browser.
class PersistentCookieJar final : public QNetworkCookieJar
{
    Q_OBJECT

public:
    // `filePath` empty: nothing is written.
    explicit PersistentCookieJar(const QString &filePath, QObject *parent = nullptr);

    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

private:
    void load();
    void save() const;

    QString m_filePath;
};
