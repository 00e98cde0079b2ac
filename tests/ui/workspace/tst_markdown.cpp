// Markdown to rich text: raw HTML stays text, addresses are filtered, blocks keep their shape.
#include "ui/workspace/markdown/markdownrenderer.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {
// The text a reader would see, as Qt's rich text draws it.
QString shownText(const QString &richText)
{
    QTextDocument document;
    // Parsing through QTextDocument decodes entities, so "&lt;b&gt;" in the rich text compares as
    // "<b>" in the plain text.
    document.setHtml(richText);
    return document.toPlainText();
}

QStringList hrefs(const QString &richText)
{
    QStringList found;
    // This only matches hrefs in double quotes that directly follow "<a ", and it collects them in
    // document order; the static pattern is compiled once for all rows.
    static const QRegularExpression href(u"<a href=\"([^\"]*)\""_s);
    for (const auto &match : href.globalMatch(richText))
        found.append(match.captured(1));
    return found;
}
} // namespace

class MarkdownTest : public QObject
{
    Q_OBJECT

private slots:
    void rendering_data()
    {
        QTest::addColumn<QString>("markdown");
        // A row passes only if every fragment in contains appears and no fragment in absent
        // appears anywhere in the output.
        QTest::addColumn<QStringList>("contains"); // fragments of the rich text
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QString>("shown"); // the text as drawn; empty: not checked

        // The onclick attribute must come out escaped; the absent fragment "<b " proves that no
        // real tag was emitted.
        QTest::newRow("inline raw HTML is text")
            << u"Hello <b onclick=\"x()\">bold</b> world"_s
            << QStringList{u"&lt;b onclick=&quot;x()&quot;&gt;bold&lt;/b&gt;"_s} << QStringList{u"<b "_s}
            << u"Hello <b onclick=\"x()\">bold</b> world"_s;
        QTest::newRow("HTML block is text")
            << u"<div>\n<script>alert(1)</script>\n</div>"_s << QStringList{u"&lt;script&gt;alert(1)&lt;/script&gt;"_s}
            << QStringList{u"<script"_s, u"<div"_s} << u"<div>\n<script>alert(1)</script>\n</div>"_s;
        QTest::newRow("image tag in HTML") << u"<img src=x onerror=alert(1)>"_s << QStringList{u"&lt;img"_s}
                                           << QStringList{u"<img"_s} << u"<img src=x onerror=alert(1)>"_s;
        // An entity already in the source stays an entity, while a bare & becomes &amp;, so the
        // drawn text is "a <b> & c".
        QTest::newRow("entities stay entities")
            << u"a &lt;b&gt; & c"_s << QStringList{u"a &lt;b&gt; &amp; c"_s} << QStringList{} << u"a <b> & c"_s;
        // Only the h1 style is pinned in full; for h2 and h3 only the font size is checked.
        QTest::newRow("heading levels")
            << u"# One\n\n## Two\n\n### Three"_s
            << QStringList{u"<h1 style=\"font-size:18px; font-weight:600; margin-top:22px; margin-bottom:9px;\">One</h1>"_s,
                           u"<h2 style=\"font-size:16px;"_s, u"<h3 style=\"font-size:14px;"_s}
            << QStringList{} << QString();
        QTest::newRow("strong and emphasis")
            << u"**bold** and *soft*"_s
            << QStringList{u"<span style=\"font-weight:600; color:#1a1a1a;\">bold</span>"_s, u"<i>soft</i>"_s}
            << QStringList{} << u"bold and soft"_s;
        // "<p " being absent shows that items of a tight list are not wrapped in paragraphs.
        QTest::newRow("nested lists") << u"- one\n  1. inner a\n  2. inner b\n- two"_s
                                      << QStringList{u"<ul "_s, u"<ol start=\"1\""_s, u"inner a"_s, u"</ol>"_s,
                                                     u"</ul>"_s}
                                      << QStringList{u"<p "_s} << QString();
        // The list's start attribute is taken from its first number, here 3.
        QTest::newRow("ordered list start")
            << u"3. three\n4. four"_s << QStringList{u"<ol start=\"3\""_s} << QStringList{} << QString();
        // Inside the pre block, markup is escaped while the newline and the two-space indent are
        // kept exactly.
        QTest::newRow("code block keeps markup as text")
            << u"```\n<b>x</b> & y\n  indented\n```"_s
            << QStringList{u"<pre style=\"font-size:12px; margin-top:0px; margin-bottom:0px;\">&lt;b&gt;x&lt;/b&gt; &amp; y\n  indented</pre>"_s}
            << QStringList{u"<b>"_s} << QString();
        QTest::newRow("inline code") << u"run `rm -rf <dir>` now"_s
                                     << QStringList{u"<code style="_s, u"rm -rf &lt;dir&gt;</code>"_s} << QStringList{}
                                     << u"run rm -rf <dir> now"_s;
        QTest::newRow("block quote") << u"> quoted"_s
                                     << QStringList{u"rgba(232,80,58,0.3)"_s, u"color:#555555;"_s, u"quoted"_s}
                                     << QStringList{} << QString();
        // Strikethrough, tables and task lists must come through as literal text.
        QTest::newRow("extensions are not parsed") << u"~~gone~~\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n- [ ] task"_s
                                                   << QStringList{u"~~gone~~"_s, u"| a | b |"_s, u"[ ] task"_s}
                                                   << QStringList{u"<s>"_s, u"<del"_s, u"<input"_s} << QString();
        // Two trailing spaces give a hard break, drawn as <br/>, while a plain newline becomes a
        // space, so "a  \nb\nc" renders as "a<br/>b c".
        QTest::newRow("hard and soft breaks")
            << u"a  \nb\nc"_s << QStringList{u"a<br/>b c"_s} << QStringList{} << QString();
    }

    void rendering()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        QFETCH(QString, shown);
        const QString html = Markdown::toRichText(markdown);
        for (const QString &fragment : contains)
            QVERIFY2(html.contains(fragment), qPrintable(u"missing "_s + fragment + u" in "_s + html));
        for (const QString &fragment : absent)
            QVERIFY2(!html.contains(fragment), qPrintable(u"unexpected "_s + fragment + u" in "_s + html));
        // Rows with an empty shown value are checked only against their fragments.
        if (!shown.isEmpty())
            QCOMPARE(shownText(html), shown);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("href");
        // The & inside the address is written as &amp; within the attribute.
        QTest::newRow("http") << u"[a](http://example.org/x?y=1&z=2)"_s << u"http://example.org/x?y=1&amp;z=2"_s;
        QTest::newRow("https") << u"[a](https://example.org)"_s << u"https://example.org"_s;
        QTest::newRow("irc") << u"[a](irc://irc.example.org/zub)"_s << u"irc://irc.example.org/zub"_s;
        QTest::newRow("ircs") << u"[a](ircs://irc.example.org)"_s << u"ircs://irc.example.org"_s;
        // The scheme is matched without regard to case, and the address keeps its original case.
        QTest::newRow("mailto upper case") << u"[a](MAILTO:me@example.org)"_s << u"MAILTO:me@example.org"_s;
        QTest::newRow("xmpp") << u"[a](xmpp:me@example.org)"_s << u"xmpp:me@example.org"_s;
        QTest::newRow("autolink") << u"<https://example.org>"_s << u"https://example.org"_s;
        QTest::newRow("relative") << u"[a](notes/today)"_s << u"notes/today"_s;
        // Refused addresses still produce exactly one anchor, whose href is empty; that is why the
        // expected value is an empty string rather than no entry at all.
        QTest::newRow("javascript") << u"[a](javascript:alert(1))"_s << QString();
        // The scheme is refused even when an entity tab is hidden inside it.
        QTest::newRow("javascript by entity") << u"[a](java&#x09;script:alert(1))"_s << QString();
        QTest::newRow("javascript autolink") << u"<javascript:alert(1)>"_s << QString();
        QTest::newRow("data") << u"[a](data:text/html,x)"_s << QString();
        QTest::newRow("file") << u"[a](file:///etc/passwd)"_s << QString();
        QTest::newRow("vbscript upper case") << u"[a](VBSCRIPT:x)"_s << QString();
        // Addresses taken from reference definitions go through the same filter.
        QTest::newRow("reference link") << u"[a][r]\n\n[r]: javascript:x"_s << QString();
        // Images come out as links to their address, not as img tags.
        QTest::newRow("image allowed") << u"![pic](https://example.org/p.png)"_s << u"https://example.org/p.png"_s;
        QTest::newRow("image refused") << u"![pic](data:image/png;base64,AAAA)"_s << QString();
        // A quote inside the address becomes &quot;, so it cannot close the attribute early.
        QTest::newRow("attribute quote cannot escape")
            << u"[a](http://x/\"onmouseover=\"y)"_s << u"http://x/&quot;onmouseover=&quot;y"_s;
    }

    void addresses()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, href);
        // Each input must yield exactly one href; a second anchor or a missing one fails the
        // comparison.
        QCOMPARE(hrefs(Markdown::toRichText(markdown)), QStringList{href});
    }

    void imageShowsItsDescription()
    {
        const QString html = Markdown::toRichText(u"![a *pretty* <b>cat</b>](cat.png)"_s);
        // The image description is drawn as plain text: emphasis is flattened, and inline HTML
        // stays literal and escaped.
        QCOMPARE(shownText(html), u"a pretty <b>cat</b>"_s);
        QVERIFY(!html.contains(u"<img"_s));
    }

    void hooksDrawParagraphTextAndLinks()
    {
        Markdown::Hooks hooks;
        QStringList seen;
        // Whatever the hook returns is inserted as is, so the hook escapes the text itself.
        hooks.paragraphText = [&seen](const QString &text) -> QString {
            seen.append(text);
            return u"[P:"_s + text.toHtmlEscaped() + u']';
        };
        // This hook receives the checked address and the already rendered link text, and its
        // return value replaces the whole anchor.
        hooks.link = [](const QString &address, const QString &content) -> QString {
            return u"[L:"_s + address + u'|' + content + u']';
        };
        const QString html = Markdown::toRichText(
            u"see [note:abc1] and *[note:x]* [site](https://e.org)\n\n# [note:h]\n\n- [note:tight]\n- b"_s, {}, hooks);
        // Only plain text runs directly inside paragraphs reach paragraphText. The text inside
        // *...*, the heading, tight list items and the link's own text do not, which leaves "see
        // [note:abc1] and " and the single space before the link.
        QCOMPARE(seen, (QStringList{u"see [note:abc1] and "_s, u" "_s}));
        QVERIFY(html.contains(u"<i>[note:x]</i>"_s));
        QVERIFY(html.contains(u"[L:https://e.org|site]"_s));
        QVERIFY(html.contains(u"[note:h]</h1>"_s));
        QVERIFY(html.contains(u"[note:tight]"_s));
    }

    void deepNestingIsDrawnFlat()
    {
        // Five thousand nested quote markers; block quotes are drawn as tables, and this checks
        // that their count stops at MaxNesting while the text is still shown.
        const QString html = Markdown::toRichText(QString(5000, u'>') + u" deep"_s);
        QVERIFY(html.count(u"<table"_s) <= Markdown::MaxNesting);
        QCOMPARE(shownText(html).trimmed(), u"deep"_s);
    }
};

QTEST_MAIN(MarkdownTest)
#include "tst_markdown.moc"
