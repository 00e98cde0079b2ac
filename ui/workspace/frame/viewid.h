#pragma once

#include <QObject>

// Holds the enum of the main screen's views; never instantiated.
class ViewIds : public QObject
{
    Q_OBJECT

public:
    // The main screen's views, in the sidebar's order. QML reads them as ViewId.Home,
    // ViewId.Todos, …
    enum class ViewId {
        Home,
        Ask,
        Todos,
        Search,
        Sessions,
        Settings,
    };
    Q_ENUM(ViewId)

    ViewIds() = delete;
};

using ViewId = ViewIds::ViewId;
