// Any input renders without crashing; the rich text holds only the renderer's own tags (so
// no raw HTML from the input survives), and every address in it passes the link policy.
#include "ui/workspace/markdown/linkpolicy.h"
#include "ui/workspace/markdown/markdownrenderer.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Element names the check accepts. Any other name, whether in an opening or a closing tag, aborts
// the run, and the match is exact and case-sensitive.
const QSet<QString> OwnTags{u"p"_s,    u"h1"_s,   u"h2"_s, u"h3"_s,    u"h4"_s, u"h5"_s, u"h6"_s,
                            u"ul"_s,   u"ol"_s,   u"li"_s, u"table"_s, u"tr"_s, u"td"_s, u"pre"_s,
                            u"code"_s, u"span"_s, u"i"_s,  u"a"_s,     u"br"_s, u"hr"_s};

// Prints the reason and the whole rendered text, then aborts so that the fuzzer records the input
// as a crash.
[[noreturn]] void fail(const char *what, const QString &html)
{
    std::fprintf(stderr, "%s\n%s\n", what, html.toUtf8().constData());
    std::abort();
}

// Undoes attribute escaping so that the policy sees the address as a browser would. "&amp;" is
// replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
QString unescape(QString value)
{
    value.replace(u"&quot;"_s, u"\""_s).replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
    return value.replace(u"&amp;"_s, u"&"_s);
}

void check(const QString &html)
{
    qsizetype at = 0;
    // Walks each '<' in turn. The name is the run of letters and digits after an optional '/', so
    // "<br/>" yields "br", while "<!--" yields an empty name that fails the set.
    while ((at = html.indexOf(u'<', at)) >= 0) {
        const qsizetype end = html.indexOf(u'>', at);
        if (end < 0)
            fail("unterminated tag", html);
        QStringView tag = QStringView(html).mid(at + 1, end - at - 1);
        if (tag.startsWith(u'/'))
            tag = tag.mid(1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && tag.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        if (!OwnTags.contains(tag.left(nameEnd).toString()))
            fail("foreign tag", html);
        // Only the first href in a tag is checked, and its value ends at the next double quote.
        const qsizetype href = tag.indexOf(u"href=\"");
        if (href >= 0) {
            const qsizetype start = href + 6;
            const qsizetype close = tag.indexOf(u'"', start);
            if (close < 0)
                fail("unterminated address", html);
            if (!LinkPolicy::isAllowedAddress(unescape(tag.mid(start, close - start).toString())))
                fail("refused address kept", html);
        }
        at = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so every byte string is a usable input.
    const QString markdown = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    check(Markdown::toRichText(markdown));
    return 0;
}
