/*
 * Backs the sign-in screen. QML writes the e-mail and password properties, and each edit clears
 * that field's hint. submit() checks the two fields, then passes them with the app's API and token
 * store to tokenLogin. A failed login shows the result's error and clears busy, while a successful
 * one navigates to "/" and leaves busy set. When the component completes, the token store's
 * removal problem becomes the error, and the number of spooled recordings becomes the fixed
 * waiting notice.
 */
#include "ui/auth/logincontroller.h"

#include "ui/service/appservices.h"
#include "ui/capture/spool/audiospool.h"
#include "ui/auth/formrules.h"
#include "ui/common/navigator.h"
#include "ui/service/tokenlogin.h"
#include "ui/service/tokenstore.h"

LoginController::LoginController(QObject *parent)
    : AuthForm(parent)
{ }

void LoginController::componentComplete()
{
    AuthForm::componentComplete();
    // Without services there is no token store to ask, so the error keeps whatever the base class
    // left in it.
    if (services())
        setError(services()->tokens().removalProblem());
    m_waitingNotice = waitingNoticeFor(
        AudioSpool::waitingRecordings(m_spoolFolder.isEmpty() ? AudioSpool::defaultFolder() : m_spoolFolder));
}

QString LoginController::waitingNoticeFor(int recordings)
{
    // Zero or a negative count gives an empty notice, which the screen reads as nothing waiting.
    if (recordings <= 0)
        return {};
    if (recordings == 1)
        return QStringLiteral(
            "1 recording is still waiting to be transcribed — it will be sent when you sign in again");
    return QStringLiteral(
               "%1 recordings are still waiting to be transcribed — they will be sent when you sign in again")
        .arg(recordings);
}

void LoginController::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
    // A hint from the last submit goes away on any edit and comes back only if the next submit
    // fails the same check.
    setEmailHint({});
}

void LoginController::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
    setPasswordHint({});
}

void LoginController::submit()
{
    // A second submit while a login is pending, or before services exist, does nothing.
    if (busy() || !services())
        return;
    // The fields' own checks come first and only the first failing field speaks, as a
    // browser form does.
    const QString emailProblem = emailFieldHint(m_email, true);
    if (!emailProblem.isEmpty()) {
        setEmailHint(emailProblem);
        return;
    }
    const QString passwordProblem = requiredFieldHint(m_password);
    if (!passwordProblem.isEmpty()) {
        setPasswordHint(passwordProblem);
        return;
    }

    setError({});
    setBusy(true);
    AppServices *app = services();
    tokenLogin(app->api(), app->tokens(), m_email, m_password, this, [this, app](const LoginResult &result) {
        if (!result.ok) {
            setError(result.error);
            setBusy(false);
            return;
        }
        // Busy until the screen is gone.
        app->navigator().navigate(QStringLiteral("/"));
    });
}

void LoginController::setEmailHint(const QString &hint)
{
    if (m_emailHint == hint)
        return;
    m_emailHint = hint;
    emit emailHintChanged();
}

void LoginController::setPasswordHint(const QString &hint)
{
    if (m_passwordHint == hint)
        return;
    m_passwordHint = hint;
    emit passwordHintChanged();
}
