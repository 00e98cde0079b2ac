/*
 * Declares the sign-up form's QML element. It adds name, e-mail and password inputs to the
 * AuthForm base, plus three read-only per-field error strings and a separate e-mail hint. QML
 * writes the inputs and calls submit(), and only submit() changes the errors and the hint.
 */
#pragma once

#include "ui/auth/authform.h"

// The sign-up screen: validation of the three fields, account creation, then sign-in.
class SignupController : public AuthForm
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldErrorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldErrorsChanged)
    // The e-mail field's own syntax hint, shown instead of submitting.
    Q_PROPERTY(QString emailHint READ emailHint NOTIFY emailHintChanged)

public:
    explicit SignupController(QObject *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString emailError() const { return m_emailError; }
    [[nodiscard]] QString passwordError() const { return m_passwordError; }
    [[nodiscard]] QString emailHint() const { return m_emailHint; }

    Q_INVOKABLE void submit();

signals:
    void nameChanged();
    void emailChanged();
    void passwordChanged();
    // Emitted once for any change among nameError, emailError and passwordError, so bindings to
    // all three re-read together.
    void fieldErrorsChanged();
    void emailHintChanged();

private:
    void setFieldErrors(const QString &name, const QString &email, const QString &password);
    void setEmailHint(const QString &hint);
    // Runs only after the service reports the account created. It reads m_email and m_password as
    // they are when that reply arrives.
    void signInAfterSignup();

    QString m_name;
    QString m_email;
    QString m_password;
    QString m_nameError;
    QString m_emailError;
    QString m_passwordError;
    // Kept apart from m_emailError: this hint comes from the field's own syntax check, and while
    // it is set validateSignup does not run at all.
    QString m_emailHint;
};
