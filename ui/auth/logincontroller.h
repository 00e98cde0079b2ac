#pragma once

#include "ui/auth/authform.h"

// The sign-in screen: e-mail and password exchanged for a token, then the main screen.
class LoginController : public AuthForm
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    // The fields' own hints when they block submission (not the error box).
    Q_PROPERTY(QString emailHint READ emailHint NOTIFY emailHintChanged)
    Q_PROPERTY(QString passwordHint READ passwordHint NOTIFY passwordHintChanged)
    // Recordings on this computer still waiting to be sent, which go once their account signs
    // in again; empty when there are none.
    Q_PROPERTY(QString waitingNotice READ waitingNotice CONSTANT)

public:
    explicit LoginController(QObject *parent = nullptr);

    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] QString emailHint() const { return m_emailHint; }
    [[nodiscard]] QString passwordHint() const { return m_passwordHint; }
    [[nodiscard]] QString waitingNotice() const { return m_waitingNotice; }
    // Where the waiting recordings are looked for; the user's spool folder unless a test
    // says otherwise before the screen completes.
    void setSpoolFolder(const QString &folder) { m_spoolFolder = folder; }

    [[nodiscard]] static QString waitingNoticeFor(int recordings);

    Q_INVOKABLE void submit();

    // A log-out that could not remove the token says so here.
    void componentComplete() override;

signals:
    void emailChanged();
    void passwordChanged();
    void emailHintChanged();
    void passwordHintChanged();

private:
    void setEmailHint(const QString &hint);
    void setPasswordHint(const QString &hint);

    QString m_email;
    QString m_password;
    QString m_emailHint;
    QString m_passwordHint;
    QString m_spoolFolder;
    QString m_waitingNotice;
};
