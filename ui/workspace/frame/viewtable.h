#pragma once

#include "ui/workspace/frame/viewid.h"

#include <QString>
#include <span>

// One row per view of the main screen. The sidebar, the drawer and the frame all draw from
// this table; a view nobody has built yet has no source and shows its title only.
struct ViewEntry
{
    ViewId id;
    // Names the view's items: "nav-todos", "layer-todos".
    QString key;
    QString title;
    // The icon's base name: icons/<icon>-grey.svg, -dark.svg and -accent.svg.
    QString icon;
    // The view's QML file, relative to the main screen's module; empty: the placeholder page.
    QString source;
};

[[nodiscard]] std::span<const ViewEntry> viewTable();
[[nodiscard]] const ViewEntry &viewEntry(ViewId id);
