#pragma once

#include "ui/workspace/model/clientrecords.h"

#include <QList>
#include <QString>
#include <vector>

// Pure rules of the Todos view.
namespace todos {

// Done todos listed under "Done"; later ones are not shown.
inline constexpr int DoneShown = 10;

// Rows (indices into the list) of the open todos, in list order.
[[nodiscard]] std::vector<int> openRows(const QList<ws::Todo> &list);
// Rows of the first ten done todos, in list order.
[[nodiscard]] std::vector<int> doneRows(const QList<ws::Todo> &list);

// "- [ ] text" plus " #Folder-name" when the todo has a folder (every run of white space in
// the name becomes one "-"); lines joined by a line feed, none after the last.
[[nodiscard]] QString exportMarkdown(const QList<ws::Todo> &open);
// "✓ 3 todos copied as markdown — paste into Notion, Todoist, or anywhere" ("1 todo").
[[nodiscard]] QString exportNotice(int count);
// The source link's text: the note's title, or "Source note", followed by " →".
[[nodiscard]] QString sourceLinkText(const QString &noteTitle);

} // namespace todos
