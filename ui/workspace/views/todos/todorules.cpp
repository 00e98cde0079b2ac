#include "ui/workspace/views/todos/todorules.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace todos {

std::vector<int> openRows(const QList<ws::Todo> &list)
{
    std::vector<int> rows;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).done)
            rows.push_back(int(i));
    }
    return rows;
}

std::vector<int> doneRows(const QList<ws::Todo> &list)
{
    std::vector<int> rows;
    for (qsizetype i = 0; i < list.size() && rows.size() < std::size_t(DoneShown); ++i) {
        if (list.at(i).done)
            rows.push_back(int(i));
    }
    return rows;
}

QString exportMarkdown(const QList<ws::Todo> &open)
{
    // Static so the pattern is compiled once; the Unicode option lets \s match non-ASCII white
    // space too.
    static const QRegularExpression whiteSpaceRun(u"\\s+"_s, QRegularExpression::UseUnicodePropertiesOption);
    QStringList lines;
    lines.reserve(open.size());
    for (const ws::Todo &todo : open) {
        QString line = u"- [ ] "_s + todo.text;
        if (todo.folder)
            line += u" #"_s + QString(todo.folder->name).replace(whiteSpaceRun, u"-"_s);
        lines.append(line);
    }
    // An empty list gives an empty string.
    return lines.join(u'\n');
}

QString exportNotice(int count)
{
    return u"✓ "_s + QString::number(count) + (count == 1 ? u" todo"_s : u" todos"_s)
        + u" copied as markdown — paste into Notion, Todoist, or anywhere"_s;
}

QString sourceLinkText(const QString &noteTitle)
{
    return (noteTitle.isEmpty() ? u"Source note"_s : noteTitle) + u" →"_s;
}

} // namespace todos
