/*
 * Maps a request URL to an entry of an asset table. Query and fragment are cut off, along with any
 * scheme and authority; then a trailing slash is removed, the path is percent-decoded, and keys
 * are tried in order, ending with index.html. The media type comes from the matched key's
 * extension, otherwise from the start of the content, with plain text as the last resort.
 */
#include "ui/router/assetresolver.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString assetRequestPath(QStringView url)
{
    // The index of the first '?' or '#', or the full length when there is none.
    const qsizetype cut = [&] {
        for (qsizetype i = 0; i < url.size(); ++i) {
            if (url[i] == u'?' || url[i] == u'#')
                return i;
        }
        return url.size();
    }();
    QStringView path = url.first(cut);
    const qsizetype schemeEnd = path.indexOf(u"://");
    if (schemeEnd >= 0) {
        const QStringView rest = path.sliced(schemeEnd + 3);
        const qsizetype slash = rest.indexOf(u'/');
        path = slash < 0 ? QStringView() : rest.sliced(slash);
    }
    return path.toString();
}

QString percentDecodePath(QStringView path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype literalStart = 0;
    // Literal runs go back in as UTF-8 so that the whole path is decoded in one pass: an
    // encoded byte may complete a sequence, and surrogate pairs stay whole.
    const auto flushLiteral = [&](qsizetype end) {
        bytes.append(path.sliced(literalStart, end - literalStart).toUtf8());
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        // A '%' needs two more characters after it; incomplete or non-hex escapes stay literal.
        if (path[i] != u'%' || i + 2 >= path.size())
            continue;
        const int high = hexValue(path[i + 1]);
        const int low = hexValue(path[i + 2]);
        if (high < 0 || low < 0)
            continue;
        flushLiteral(i);
        // The two hex digits become one byte; for example, "%41" adds 0x41.
        bytes.append(char(high * 16 + low));
        i += 2;
        literalStart = i + 1;
    }
    flushLiteral(path.size());
    // Bytes that are not valid UTF-8 become replacement characters.
    return QString::fromUtf8(bytes);
}

QByteArray assetMediaType(const QString &key, const QByteArray &content)
{
    // The extension of the matched key decides first; content signatures are checked only for svg,
    // ico and png.
    if (key.endsWith(u".html"_s))
        return "text/html"_ba;
    if (key.endsWith(u".js"_s))
        return "text/javascript"_ba;
    if (key.endsWith(u".css"_s))
        return "text/css"_ba;
    if (key.endsWith(u".svg"_s) || content.startsWith("<svg"))
        return "image/svg+xml"_ba;
    if (key.endsWith(u".ico"_s) || content.startsWith(QByteArray("\0\0\1\0", 4)))
        return "image/x-icon"_ba;
    if (key.endsWith(u".png"_s) || content.startsWith("\x89PNG"))
        return "image/png"_ba;
    return "text/plain"_ba;
}

std::optional<ResolvedAsset> resolveAsset(const AssetTable &table, QStringView url)
{
    QString path = assetRequestPath(url);
    // "docs/" is looked up as "docs".
    if (path.endsWith(u'/'))
        path.chop(1);
    path = percentDecodePath(path);
    // An empty path serves index.html.
    if (path.isEmpty())
        path = u"index.html"_s;
    else if (path.startsWith(u'/'))
        path.remove(0, 1);

    // For "docs" the keys tried are "/docs", "/docs.html", "/docs/index.html" and "/index.html".
    // Because of that last key, an unknown path falls back to the index page, and nothing is
    // returned only when the table has no index page.
    const QString candidates[] = {
        u"/"_s + path,
        u"/"_s + path + u".html"_s,
        u"/"_s + path + u"/index.html"_s,
        u"/index.html"_s,
    };
    for (const QString &key : candidates) {
        if (std::optional<QByteArray> content = table.content(key)) {
            QByteArray mediaType = assetMediaType(key, *content);
            return ResolvedAsset{key, std::move(*content), std::move(mediaType)};
        }
    }
    return std::nullopt;
}
