#pragma once

#include <QString>
#include <QStringView>

// The e-mail entry field's own syntax check: the "valid e-mail address" production of HTML
// (local part of atext and dots, "@", dot-separated labels of letters, digits and hyphens).
// Leading and trailing whitespace is ignored, as an e-mail field strips it.
[[nodiscard]] bool isValidEmailAddress(QStringView text);

// The hint shown under an e-mail or required field that blocks submission; empty when the
// field passes.
[[nodiscard]] QString requiredFieldHint(QStringView text);
[[nodiscard]] QString emailFieldHint(QStringView text, bool required);

struct SignupErrors
{
    QString name;
    QString email;
    QString password;
    [[nodiscard]] bool any() const { return !name.isEmpty() || !email.isEmpty() || !password.isEmpty(); }
};

// The sign-up rules, one message per field, all at once.
[[nodiscard]] SignupErrors validateSignup(const QString &name, const QString &email, const QString &password);
