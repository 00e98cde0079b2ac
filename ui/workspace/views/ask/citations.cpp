/*
 * Finds, removes and renders note citation markers, and maps note ids to and from button
 * addresses. The marker functions first look for the literal "[note:" and return early without it,
 * so most text skips the regular expression. The marker pattern and noteIdOf accept the same id
 * characters, so an id taken from text survives the round trip through a button's address.
 */
#include "ui/workspace/views/ask/citations.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace Citations {

namespace {

const QRegularExpression &marker()
{
    // Static, so the pattern compiles once. Ids with upper-case letters or other characters do not
    // match and stay plain text.
    static const QRegularExpression pattern(u"\\[note:([a-z0-9]+)\\]"_s);
    return pattern;
}

const QString &addressPrefix()
{
    static const QString prefix = u"zub-note:"_s;
    return prefix;
}

// The first `count` characters, never splitting a character that takes two UTF-16 units.
QString firstCharacters(const QString &text, int count)
{
    // end counts UTF-16 units while taken counts characters, and a surrogate pair advances end by
    // 2. For "a😀b" with a count of 2, end becomes 3, keeping "a😀".
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(end);
}

} // namespace

QStringList citedIds(const QString &text)
{
    QStringList ids;
    if (!text.contains(u"[note:"))
        return ids;
    for (const QRegularExpressionMatch &match : marker().globalMatch(text)) {
        const QString id = match.captured(1);
        // Duplicates are dropped, and first appearance decides the order: "[note:b] [note:a]
        // [note:b]" gives b, then a.
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QString stripped(const QString &text)
{
    if (!text.contains(u"[note:"))
        return text;
    // The blanks that set a marker apart from the words before it go with it, so that
    // "first [note:a1]." reads "first." and "*see [note:a1]*" stays emphasis.
    static const QRegularExpression withBlanks(u"[ \\t]*\\[note:[a-z0-9]+\\]"_s);
    QString result = text;
    // Only spaces and tabs before a marker are removed, never newlines, so line structure is kept.
    return result.remove(withBlanks);
}

QString label(const std::optional<QString> &title)
{
    // A missing title and an empty title both give "note".
    const QString name = title && !title->isEmpty() ? firstCharacters(*title, LabelTitleChars) : u"note"_s;
    return name + u" →"_s;
}

QString address(const QString &noteId)
{
    return addressPrefix() + noteId;
}

std::optional<QString> noteIdOf(const QString &address)
{
    if (!address.startsWith(addressPrefix()))
        return std::nullopt;
    const QString id = address.mid(addressPrefix().size());
    // Empty ids and ids with any character outside a–z and 0–9 are refused, which matches what the
    // marker pattern can capture.
    const bool valid = !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
    return valid ? std::optional<QString>(id) : std::nullopt;
}

QString withButtons(const QString &text, const std::function<std::optional<QString>(const QString &id)> &titleOf,
                    const ButtonStyle &style)
{
    // Without markers, the whole text is simply escaped.
    if (!text.contains(u"[note:"))
        return text.toHtmlEscaped();
    QString html;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : marker().globalMatch(text)) {
        // The text between markers is escaped piece by piece, and the button markup is built only
        // from escaped values.
        html += QStringView(text).mid(done, match.capturedStart() - done).toString().toHtmlEscaped();
        const QString id = match.captured(1);
        // Rich text has no padded inline boxes: non-breaking spaces give the tint its margin.
        html += u"<a href=\""_s + address(id).toHtmlEscaped() + u"\" style=\"color:"_s + style.color.toHtmlEscaped()
            + u"; background-color:"_s + style.background.toHtmlEscaped() + u"; font-size:"_s
            + QString::number(style.pixelSize) + u"px; font-weight:600; text-decoration:none;\">&nbsp;"_s
            + label(titleOf ? titleOf(id) : std::nullopt).toHtmlEscaped() + u"&nbsp;</a>"_s;
        // Moves past the marker, so the next stretch of plain text starts after it.
        done = match.capturedEnd();
    }
    // The tail after the last marker, which is empty when a marker ends the text.
    html += QStringView(text).mid(done).toString().toHtmlEscaped();
    return html;
}

} // namespace Citations
