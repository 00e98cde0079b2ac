#include "ui/workspace/markdown/linkpolicy.h"

#include <QStringList>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace LinkPolicy {

namespace {

// The scheme of an address, or none when it is relative. A colon only ends a scheme when
// no '/', '?' or '#' comes before it ("a/b:c" and "?x:y" are relative).
std::optional<QStringView> schemeOf(const QString &address)
{
    const qsizetype colon = address.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QStringView before = QStringView(address).left(colon);
    for (QChar c : before) {
        if (c == u'/' || c == u'?' || c == u'#')
            return std::nullopt;
    }
    return before;
}

bool isAllowedScheme(QStringView scheme)
{
    static const QStringList allowed{u"http"_s, u"https"_s, u"irc"_s, u"ircs"_s, u"mailto"_s, u"xmpp"_s};
    return std::any_of(allowed.cbegin(), allowed.cend(), [scheme](const QString &s) {
        return scheme.compare(s, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

bool isAllowedAddress(const QString &address)
{
    const std::optional<QStringView> scheme = schemeOf(address);
    return !scheme || isAllowedScheme(*scheme);
}

QString filterAddress(const QString &address)
{
    return isAllowedAddress(address) ? address : QString();
}

bool isOpenable(const QString &address)
{
    const std::optional<QStringView> scheme = schemeOf(address);
    return scheme && isAllowedScheme(*scheme);
}

} // namespace LinkPolicy
