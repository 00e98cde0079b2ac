#pragma once

#include <QString>
#include <functional>

// CommonMark (no extensions) to the rich-text subset that Qt's text items draw. Every piece
// of the source reaches the output escaped: raw HTML, block or inline, is shown as the text
// it is; link and image addresses pass LinkPolicy::filterAddress.
namespace Markdown {

struct Style
{
    int bodyPx = 15; // size of body text; "em" values scale from it
    int remPx = 16; // the root size headings are given in
    // A CSS colour, given by the view from its theme; empty leaves links in the text's
    // default link colour.
    QString linkColor;
};

// Ways for a caller to draw some parts itself. Each returns rich text and must escape
// whatever text it includes. (Give lambdas an explicit `-> QString`: a string-builder
// expression returned through std::function would refer to temporaries already gone.)
struct Hooks
{
    // A link: its address (already filtered, possibly empty) and its rendered content.
    std::function<QString(const QString &address, const QString &contentHtml)> link;
    // Plain text standing directly in a paragraph (not inside emphasis, a link, a heading or
    // an item of a tight list).
    std::function<QString(const QString &text)> paragraphText;
};

[[nodiscard]] QString toRichText(const QString &markdown, const Style &style = {}, const Hooks &hooks = {});

// The default drawing of a link, for hooks that only change some links.
[[nodiscard]] QString linkHtml(const QString &address, const QString &contentHtml, const QString &color);

// Containers nested deeper than this are drawn flat, so hostile input cannot make the text
// layout recurse without bound.
inline constexpr int MaxNesting = 16;

} // namespace Markdown
