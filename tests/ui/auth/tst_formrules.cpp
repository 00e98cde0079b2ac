/*
 * Table-driven Qt tests for the sign-up form rules. emailSyntax passes each row's text to
 * isValidEmailAddress and compares the verdict. signupRules runs validateSignup on a name, email
 * and password and compares all three per-field messages, where an empty string means the field
 * passed. The rows show that the sign-up email rule differs from the syntax check: it wants a dot
 * after the at sign, yet it accepts the address inside surrounding text.
 */
#include "ui/auth/formrules.h"

#include <QTest>

using namespace Qt::StringLiterals;

class FormRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void emailSyntax_data();
    void emailSyntax();
    void signupRules_data();
    void signupRules();
};

void FormRulesTest::emailSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << u"ann@example.com"_s << true;
    QTest::newRow("no dot in domain") << u"a@b"_s << true;
    // Every printable mark in this row is accepted in the local part, so the check is wider than
    // letters, digits and dots.
    QTest::newRow("local marks") << u"a.b+c!#$%&'*/=?^_`{|}~-@x.io"_s << true;
    QTest::newRow("surrounding spaces") << u"  ann@example.com "_s << true;
    QTest::newRow("hyphen inside label") << u"a@my-host.example"_s << true;
    QTest::newRow("no at") << u"ann.example.com"_s << false;
    QTest::newRow("two ats") << u"a@b@c.d"_s << false;
    QTest::newRow("empty local") << u"@example.com"_s << false;
    QTest::newRow("empty domain") << u"ann@"_s << false;
    QTest::newRow("space inside") << u"an n@example.com"_s << false;
    QTest::newRow("empty label") << u"a@b..c"_s << false;
    QTest::newRow("trailing dot") << u"a@b.c."_s << false;
    QTest::newRow("label starts with hyphen") << u"a@-b.c"_s << false;
    // A non-ASCII letter in a domain label fails the syntax check, even though the local part
    // allows many marks.
    QTest::newRow("non-ascii domain") << u"a@bü.de"_s << false;
    // Sixty-four x's form a single domain label, and the row expects rejection, so a label may
    // hold at most 63 characters.
    QTest::newRow("label of 64") << (u"a@"_s + QString(64, u'x') + u".com"_s) << false;
}

void FormRulesTest::emailSyntax()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isValidEmailAddress(text), valid);
}

void FormRulesTest::signupRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("nameError");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");

    // A null QString stands for no message, so comparing against it checks that the field passed.
    const QString ok;
    QTest::newRow("all empty") << QString() << QString() << QString() << u"Name is required"_s << u"Email is required"_s
                               << u"Password is required"_s;
    QTest::newRow("valid") << u"Ann"_s << u"ann@example.com"_s << u"12345678"_s << ok << ok << ok;
    // The syntax check accepts a@b, but the sign-up rule rejects it, so the sign-up rule also
    // requires a dot somewhere after the at sign.
    QTest::newRow("no dot after @") << u"Ann"_s << u"a@b"_s << u"12345678"_s << ok << u"Enter a valid email"_s << ok;
    QTest::newRow("7 characters") << u"Ann"_s << u"a@b.co"_s << u"1234567"_s << ok << ok
                                  << u"Password must be at least 8 characters"_s;
    // Seven digits plus a trailing space make eight characters and pass, so the password length is
    // counted without trimming.
    QTest::newRow("8 characters") << u"Ann"_s << u"a@b.co"_s << u"1234567 "_s << ok << ok << ok;
    QTest::newRow("spaces count") << u"Ann"_s << u"a@b.co"_s << u"        "_s << ok << ok << ok;
    // The name is trimmed before the required check: three spaces count as empty, while two spaces
    // around Ann still pass.
    QTest::newRow("blank name") << u"   "_s << u"a@b.co"_s << u"12345678"_s << u"Name is required"_s << ok << ok;
    QTest::newRow("name with surrounding spaces") << u"  Ann  "_s << u"a@b.co"_s << u"12345678"_s << ok << ok << ok;
    QTest::newRow("blank email") << u"Ann"_s << u"   "_s << u"12345678"_s << ok << u"Email is required"_s << ok;
    QTest::newRow("pattern anywhere in the text") << u"Ann"_s << u"x y@b.c z"_s << u"12345678"_s << ok << ok << ok;
}

void FormRulesTest::signupRules()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, nameError);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);

    const SignupErrors errors = validateSignup(name, email, password);
    QCOMPARE(errors.name, nameError);
    QCOMPARE(errors.email, emailError);
    QCOMPARE(errors.password, passwordError);
}

QTEST_GUILESS_MAIN(FormRulesTest)
#include "tst_formrules.moc"
