/*
 * Holds the single table of the main screen's views, with one row for each of the six ViewId
 * values, and looks a row up by its id.
 */
#include "ui/workspace/frame/viewtable.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

std::span<const ViewEntry> viewTable()
{
    // A function-local static, so it is built once, on the first call, and every span returned
    // points at the same storage.
    static const std::array table{
        ViewEntry{ViewId::Home, u"home"_s, u"Home"_s, u"home"_s, u"HomeView.qml"_s},
        ViewEntry{ViewId::Ask, u"ask"_s, u"Ask"_s, u"ask"_s, u"AskView.qml"_s},
        ViewEntry{ViewId::Todos, u"todos"_s, u"Todos"_s, u"todos"_s, u"TodosView.qml"_s},
        ViewEntry{ViewId::Search, u"search"_s, u"Search"_s, u"search"_s, u"SearchView.qml"_s},
        ViewEntry{ViewId::Sessions, u"sessions"_s, u"Sessions"_s, u"sessions"_s, u"SessionsView.qml"_s},
        ViewEntry{ViewId::Settings, u"settings"_s, u"Settings"_s, u"settings"_s, u"SettingsView.qml"_s},
    };
    return table;
}

const ViewEntry &viewEntry(ViewId id)
{
    const auto table = viewTable();
    const auto found = std::ranges::find(table, id, &ViewEntry::id);
    // The check runs only in debug builds; each of the six ids has a row in the table.
    Q_ASSERT(found != table.end());
    return *found;
}
