/*
 * Turns CommonMark into Qt rich-text HTML by walking the cmark tree with an event iterator: enter
 * writes opening tags and leaf content, and exit writes closing tags. Output goes to a stack of
 * strings. A link or image pushes a fresh string, so its content can be collected and wrapped by
 * the link hook or linkHtml on exit; the bottom string is the result. Quotes, lists and items are
 * counted so that, past MaxNesting, their tags are dropped while their content still flows. Sizes
 * derive from the Style's body and root pixel sizes.
 */
#include "ui/workspace/markdown/markdownrenderer.h"

#include "ui/workspace/markdown/linkpolicy.h"

#include <QByteArray>
#include <cmark.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace Markdown {

namespace {

// Lets unique_ptr free the parsed tree and the iterator through cmark's own free functions on
// every return path.
struct NodeDeleter
{
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};
struct IterDeleter
{
    void operator()(cmark_iter *iter) const { cmark_iter_free(iter); }
};

QString literal(cmark_node *node)
{
    const char *text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Rounds to the nearest whole pixel: 0.6 em at the default 15 px body is 9.0, giving "9px", and
// 0.82 em is 12.3, giving "12px".
QString px(double value)
{
    return QString::number(int(std::lround(value))) + u"px"_s;
}

// A paragraph is tight when its parent is a list item in a list cmark marks tight; such paragraphs
// get no <p>, which keeps list items compact.
bool isTightParagraph(cmark_node *paragraph)
{
    cmark_node *item = cmark_node_parent(paragraph);
    if (!item || cmark_node_get_type(item) != CMARK_NODE_ITEM)
        return false;
    cmark_node *list = cmark_node_parent(item);
    return list && cmark_node_get_list_tight(list);
}

class Renderer
{
public:
    Renderer(const Style &style, const Hooks &hooks)
        : m_style(style)
        , m_hooks(hooks)
    {
        // The bottom string is the document's output and must exist before the first enter writes
        // to it.
        m_out.emplace_back();
    }

    QString run(cmark_node *root)
    {
        std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(root));
        cmark_event_type event;
        while ((event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE) {
            cmark_node *node = cmark_iter_get_node(iter.get());
            if (event == CMARK_EVENT_ENTER)
                enter(node);
            else
                exit(node);
        }
        // By the end, each link's exit and the outermost image's exit have popped the string
        // pushed on entry, so only the bottom string remains.
        return m_out.front();
    }

private:
    // Writes always go to the top of the stack, which is the innermost open link or image.
    QString &out() { return m_out.back(); }
    double em(double factor) const { return factor * m_style.bodyPx; }
    double rem(double factor) const { return factor * m_style.remPx; }
    // flat is tested after enter raises the depth and before exit lowers it, so a node's opening
    // and closing tags agree on whether to appear.
    bool flat() const { return m_nesting > MaxNesting; }
    bool inAlt() const { return m_altDepth > 0; }

    void enter(cmark_node *node)
    {
        const cmark_node_type type = cmark_node_get_type(node);
        if (inAlt()) {
            // Inside an image only the words count: they become the image's label.
            if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_HTML_INLINE)
                out() += escaped(literal(node));
            else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK)
                out() += u' ';
            else if (type == CMARK_NODE_IMAGE)
                ++m_altDepth;
            // A nested image only raises m_altDepth, so exit can tell the outer image's end from
            // an inner one; returning here keeps every switch case, and so every tag, out of the
            // label.
            return;
        }
        switch (type) {
        case CMARK_NODE_DOCUMENT:
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            // The comma expression raises the depth before testing it: with MaxNesting at 16, the
            // 17th nested container and deeper write no tags, yet are still counted so their exits
            // balance.
            if (++m_nesting, !flat())
                out() += u"<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:"_s + px(em(0.6))
                    + u"; margin-bottom:"_s + px(em(0.6))
                    + u";\"><tr><td width=\"3\" style=\"background-color:rgba(232,80,58,0.3);\"></td>"
                      u"<td style=\"padding-left:12px; color:#555555;\">"_s;
            break;
        case CMARK_NODE_LIST:
            if (++m_nesting, !flat()) {
                // An ordered list keeps its first number: a list beginning "3." opens as <ol
                // start="3" ...>.
                if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST)
                    out() += u"<ol start=\""_s + QString::number(cmark_node_get_list_start(node))
                        + u"\" style=\"margin-top:"_s + px(em(0.6)) + u"; margin-bottom:"_s + px(em(0.6)) + u";\">"_s;
                else
                    out()
                        += u"<ul style=\"margin-top:"_s + px(em(0.6)) + u"; margin-bottom:"_s + px(em(0.6)) + u";\">"_s;
            }
            break;
        case CMARK_NODE_ITEM:
            if (++m_nesting, !flat())
                out() += u"<li style=\"margin-bottom:"_s + px(em(0.3)) + u";\">"_s;
            break;
        // A code block is a leaf in cmark, so it is written whole on enter; a trailing newline is
        // chopped so the box does not end with an empty line.
        case CMARK_NODE_CODE_BLOCK: {
            QString code = literal(node);
            if (code.endsWith(u'\n'))
                code.chop(1);
            out() += u"<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\" style=\"margin-top:"_s
                + px(em(0.6)) + u"; margin-bottom:"_s + px(em(0.6))
                + u"; background-color:#f3f2ef;\"><tr><td style=\"padding-top:12px; padding-bottom:12px;"
                  u" padding-left:14px; padding-right:14px;\"><pre style=\"font-size:"_s
                + px(em(0.8)) + u"; margin-top:0px; margin-bottom:0px;\">"_s + escaped(code)
                + u"</pre></td></tr></table>"_s;
            break;
        }
        // Raw HTML blocks are shown as escaped text inside a paragraph, with pre-wrap keeping
        // their line breaks.
        case CMARK_NODE_HTML_BLOCK: {
            QString html = literal(node);
            if (html.endsWith(u'\n'))
                html.chop(1);
            out() += paragraphOpen() + u"<span style=\"white-space:pre-wrap;\">"_s + escaped(html) + u"</span></p>"_s;
            break;
        }
        // Tight list paragraphs open nothing; their exit separates them with <br/> instead.
        case CMARK_NODE_PARAGRAPH:
            if (!isTightParagraph(node))
                out() += paragraphOpen();
            break;
        case CMARK_NODE_HEADING: {
            // Clamping to 1..6 keeps the tag name valid. At the default 16 px root, level 1 is
            // 18.4 px (rounded to 18), level 2 is 16 px, and levels 3 to 6 are 14.4 px (rounded to
            // 14); margins scale from the unrounded size.
            const int level = std::clamp(cmark_node_get_heading_level(node), 1, 6);
            const double size = level == 1 ? rem(1.15) : level == 2 ? rem(1.0) : rem(0.9);
            out() += u"<h"_s + QString::number(level) + u" style=\"font-size:"_s + px(size)
                + u"; font-weight:600; margin-top:"_s + px(1.2 * size) + u"; margin-bottom:"_s + px(0.5 * size)
                + u";\">"_s;
            break;
        }
        case CMARK_NODE_THEMATIC_BREAK:
            out() += u"<hr/>"_s;
            break;
        case CMARK_NODE_TEXT: {
            const QString text = literal(node);
            cmark_node *parent = cmark_node_parent(node);
            // The hook applies only at the bottom of the stack (not inside a link or image) and
            // only when the text's direct parent is a loose paragraph, so text inside emphasis,
            // headings or tight items is simply escaped.
            const bool direct = m_out.size() == 1 && parent && cmark_node_get_type(parent) == CMARK_NODE_PARAGRAPH
                && !isTightParagraph(parent);
            out() += direct && m_hooks.paragraphText ? m_hooks.paragraphText(text) : escaped(text);
            break;
        }
        case CMARK_NODE_SOFTBREAK:
            out() += u' ';
            break;
        case CMARK_NODE_LINEBREAK:
            out() += u"<br/>"_s;
            break;
        case CMARK_NODE_CODE:
            out() += u"<code style=\"background-color:#efeeeb; font-size:"_s + px(em(0.82)) + u";\">"_s
                + escaped(literal(node)) + u"</code>"_s;
            break;
        // Inline HTML is escaped like text, so its tags show literally.
        case CMARK_NODE_HTML_INLINE:
            out() += escaped(literal(node));
            break;
        case CMARK_NODE_EMPH:
            out() += u"<i>"_s;
            break;
        case CMARK_NODE_STRONG:
            out() += u"<span style=\"font-weight:600; color:#1a1a1a;\">"_s;
            break;
        // The link's content renders into its own string until exit wraps it.
        case CMARK_NODE_LINK:
            m_out.emplace_back();
            break;
        // Starts alt mode: from here on, the image's descendants only add words to the new string.
        case CMARK_NODE_IMAGE:
            ++m_altDepth;
            m_out.emplace_back();
            break;
        default:
            break;
        }
    }

    void exit(cmark_node *node)
    {
        const cmark_node_type type = cmark_node_get_type(node);
        if (inAlt()) {
            if (type != CMARK_NODE_IMAGE)
                return;
            // Only the outermost image's exit, which brings the depth back to 0, ends the label;
            // an image inside another image's description lowers the depth from 2 to 1 and
            // returns.
            if (--m_altDepth > 0)
                return;
            // An image is shown as its description, linked to its address.
            const QString label = takeInner();
            out() += link(address(node), label);
            return;
        }
        switch (type) {
        case CMARK_NODE_BLOCK_QUOTE:
            if (!flat())
                out() += u"</td></tr></table>"_s;
            // The depth drops even when flat, so enclosing levels see the same value on exit as
            // they did on enter.
            --m_nesting;
            break;
        case CMARK_NODE_LIST:
            if (!flat())
                out() += cmark_node_get_list_type(node) == CMARK_ORDERED_LIST ? u"</ol>"_s : u"</ul>"_s;
            --m_nesting;
            break;
        case CMARK_NODE_ITEM:
            if (!flat())
                out() += u"</li>"_s;
            --m_nesting;
            break;
        case CMARK_NODE_PARAGRAPH:
            // A tight paragraph followed by a sibling, such as a second paragraph in the same
            // item, ends with a line break instead of </p>.
            if (!isTightParagraph(node))
                out() += u"</p>"_s;
            else if (cmark_node_next(node))
                out() += u"<br/>"_s;
            break;
        case CMARK_NODE_HEADING:
            out() += u"</h"_s + QString::number(std::clamp(cmark_node_get_heading_level(node), 1, 6)) + u'>';
            break;
        case CMARK_NODE_EMPH:
            out() += u"</i>"_s;
            break;
        case CMARK_NODE_STRONG:
            out() += u"</span>"_s;
            break;
        case CMARK_NODE_LINK: {
            const QString inner = takeInner();
            out() += link(address(node), inner);
            break;
        }
        default:
            break;
        }
    }

    QString paragraphOpen() const
    {
        return u"<p style=\"margin-top:"_s + px(em(0.6)) + u"; margin-bottom:"_s + px(em(0.6)) + u";\">"_s;
    }

    // Takes the node's URL and lets LinkPolicy empty it when its scheme is not allowed, so a
    // refused link still shows its content, with an empty href.
    static QString address(cmark_node *node)
    {
        const char *url = cmark_node_get_url(node);
        return LinkPolicy::filterAddress(url ? QString::fromUtf8(url) : QString());
    }

    // Pops the top string, which holds the content collected since the matching link or image
    // entered; each push must be matched by one call.
    QString takeInner()
    {
        QString inner = std::move(m_out.back());
        m_out.pop_back();
        return inner;
    }

    QString link(const QString &address, const QString &inner) const
    {
        return m_hooks.link ? m_hooks.link(address, inner) : linkHtml(address, inner, m_style.linkColor);
    }

    // Held by reference, so the Style and Hooks must outlive the Renderer; toRichText keeps it
    // alive only within its own call.
    const Style &m_style;
    const Hooks &m_hooks;
    std::vector<QString> m_out;
    int m_nesting = 0;
    int m_altDepth = 0;
};

} // namespace

// The address and colour are HTML-escaped because they sit inside attribute values, while
// contentHtml is taken as ready rich text. An empty colour drops the color declaration, leaving
// only text-decoration:none.
QString linkHtml(const QString &address, const QString &contentHtml, const QString &color)
{
    const QString colour = color.isEmpty() ? QString() : u"color:"_s + color.toHtmlEscaped() + u"; "_s;
    return u"<a href=\""_s + address.toHtmlEscaped() + u"\" style=\""_s + colour + u"text-decoration:none;\">"_s
        + contentHtml + u"</a>"_s;
}

QString toRichText(const QString &markdown, const Style &style, const Hooks &hooks)
{
    const QByteArray utf8 = markdown.toUtf8();
    // Parses plain CommonMark with default options; NodeDeleter frees the tree when this function
    // returns.
    std::unique_ptr<cmark_node, NodeDeleter> root(
        cmark_parse_document(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT));
    // A failed parse gives empty text.
    if (!root)
        return {};
    // Merging adjacent text nodes makes each run of text reach the paragraphText hook as one
    // string rather than in pieces.
    cmark_consolidate_text_nodes(root.get());
    return Renderer(style, hooks).run(root.get());
}

} // namespace Markdown
