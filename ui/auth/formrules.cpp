/*
 * Checks sign-in and sign-up input. A strict e-mail syntax test, built from per-character and
 * per-label rules, feeds the field hints. Sign-up validation uses a looser pattern and returns one
 * message per field.
 */
#include "ui/auth/formrules.h"

#include <QRegularExpression>

namespace {

bool isAtext(QChar c)
{
    // Only ASCII counts, so letters and digits from other scripts are refused even though
    // isLetterOrNumber accepts them.
    if (c.unicode() > 0x7f)
        return false;
    if (c.isLetterOrNumber())
        return true;
    static const QString marks = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
    return marks.contains(c);
}

bool isLabel(QStringView label)
{
    // A label has 1 to 63 characters and may not begin or end with a hyphen.
    if (label.isEmpty() || label.size() > 63)
        return false;
    for (QChar c : label) {
        if (c.unicode() > 0x7f || !(c.isLetterOrNumber() || c == u'-'))
            return false;
    }
    return label.front() != u'-' && label.back() != u'-';
}

} // namespace

bool isValidEmailAddress(QStringView text)
{
    const QStringView address = text.trimmed();
    const qsizetype at = address.indexOf(u'@');
    // Exactly one "@" is allowed, and not at position 0, so "a@b@c" and "@x" both fail.
    if (at <= 0 || at != address.lastIndexOf(u'@'))
        return false;
    const QStringView local = address.first(at);
    for (QChar c : local) {
        if (!isAtext(c))
            return false;
    }
    const QStringView domain = address.sliced(at + 1);
    if (domain.isEmpty())
        return false;
    // An empty label fails, so "a@b..c" and "a@b." are refused, while a domain without dots such
    // as "a@localhost" passes.
    for (QStringView label : domain.split(u'.')) {
        if (!isLabel(label))
            return false;
    }
    return true;
}

QString requiredFieldHint(QStringView text)
{
    return text.isEmpty() ? QStringLiteral("Please fill in this field.") : QString();
}

QString emailFieldHint(QStringView text, bool required)
{
    if (text.isEmpty())
        return required ? requiredFieldHint(text) : QString();
    if (!isValidEmailAddress(text))
        return QStringLiteral("Please enter an email address, like name@example.com.");
    return {};
}

SignupErrors validateSignup(const QString &name, const QString &email, const QString &password)
{
    // Something, "@", something, ".", something, each a run without whitespace.
    static const QRegularExpression loose(QStringLiteral("\\S+@\\S+\\.\\S+"));

    SignupErrors errors;
    if (name.trimmed().isEmpty())
        errors.name = QStringLiteral("Name is required");
    // Emptiness is judged on the trimmed text, but the pattern may match anywhere inside the
    // untrimmed text.
    if (email.trimmed().isEmpty())
        errors.email = QStringLiteral("Email is required");
    else if (!loose.match(email).hasMatch())
        errors.email = QStringLiteral("Enter a valid email");
    // The password is not trimmed, so spaces count toward the eight characters.
    if (password.isEmpty())
        errors.password = QStringLiteral("Password is required");
    else if (password.size() < 8)
        errors.password = QStringLiteral("Password must be at least 8 characters");
    return errors;
}
