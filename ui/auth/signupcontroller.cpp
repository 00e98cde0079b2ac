/*
 * Backs the sign-up screen. submit() runs two checks in order: first the e-mail field's own hint,
 * which stops before anything else, then validateSignup over all three fields, whose messages are
 * published together. Only when both pass does it call the service's signup. A NoReply or Refused
 * outcome sets the error box and clears busy. Created moves on to signInAfterSignup, which logs in
 * with the same e-mail and password and navigates to "/" on success or "/login" otherwise, with
 * busy still set.
 */
#include "ui/auth/signupcontroller.h"

#include "ui/service/appservices.h"
#include "ui/auth/formrules.h"
#include "ui/common/navigator.h"
#include "ui/service/serviceapi.h"
#include "ui/service/tokenlogin.h"

SignupController::SignupController(QObject *parent)
    : AuthForm(parent)
{ }

void SignupController::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void SignupController::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
    // Only the e-mail edit clears its hint. The field errors from validateSignup stay until the
    // next submit recomputes them.
    setEmailHint({});
}

void SignupController::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
}

void SignupController::submit()
{
    if (busy() || !services())
        return;
    // The e-mail field's own check: a value that is no address at all stops here.
    const QString hint = emailFieldHint(m_email, false);
    if (!hint.isEmpty()) {
        setEmailHint(hint);
        return;
    }

    const SignupErrors errors = validateSignup(m_name, m_email, m_password);
    // The errors are stored before the early return, so a clean submit also wipes the messages of
    // an earlier failing one.
    setFieldErrors(errors.name, errors.email, errors.password);
    if (errors.any())
        return;

    setError({});
    setBusy(true);
    ServiceApi(services()->api()).signup(m_name, m_email, m_password, this, [this](const SignupOutcome &outcome) {
        switch (outcome.kind) {
        case SignupOutcome::Kind::NoReply:
            setError(QStringLiteral("Something went wrong. Please try again."));
            setBusy(false);
            return;
        case SignupOutcome::Kind::Refused:
            // A refusal that carries no message from the service falls back to the generic text.
            setError(outcome.message.isEmpty() ? QStringLiteral("Signup failed. Please try again.") : outcome.message);
            setBusy(false);
            return;
        case SignupOutcome::Kind::Created:
            signInAfterSignup();
            return;
        }
    });
}

void SignupController::signInAfterSignup()
{
    AppServices *app = services();
    tokenLogin(app->api(), app->tokens(), m_email, m_password, this, [app](const LoginResult &result) {
        // The account exists either way; without a token the user signs in by hand.
        app->navigator().navigate(result.ok ? QStringLiteral("/") : QStringLiteral("/login"));
    });
}

void SignupController::setFieldErrors(const QString &name, const QString &email, const QString &password)
{
    // One signal covers all three errors, so it fires once per call, and only when at least one of
    // them changed.
    if (m_nameError == name && m_emailError == email && m_passwordError == password)
        return;
    m_nameError = name;
    m_emailError = email;
    m_passwordError = password;
    emit fieldErrorsChanged();
}

void SignupController::setEmailHint(const QString &hint)
{
    if (m_emailHint == hint)
        return;
    m_emailHint = hint;
    emit emailHintChanged();
}
