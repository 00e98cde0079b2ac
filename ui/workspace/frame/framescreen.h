#pragma once

#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/frame/viewid.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the frame and its sidebar ask of the screen that places them (the main screen, in the
// module above this one): the screen's parts, the layout, whether the drawer is out, and where
// the sidebar's destinations, its recent notes and the logo lead.
class FrameScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main screen is the frame's screen")
    Q_PROPERTY(ViewContext *context READ context CONSTANT)
    Q_PROPERTY(bool narrowLayout READ narrowLayout NOTIFY narrowLayoutChanged)
    Q_PROPERTY(bool sidebarOpen READ sidebarOpen WRITE setSidebarOpen NOTIFY sidebarOpenChanged)

public:
    using QObject::QObject;

    [[nodiscard]] virtual ViewContext *context() const = 0;
    [[nodiscard]] virtual bool narrowLayout() const = 0;
    [[nodiscard]] virtual bool sidebarOpen() const = 0;
    virtual void setSidebarOpen(bool open) = 0;

    // A sidebar destination: shows that view and closes the drawer.
    Q_INVOKABLE virtual void navigate(ViewIds::ViewId view) = 0;
    // A note of the sidebar's Recent list.
    Q_INVOKABLE virtual void openRecent(const QString &noteId) = 0;
    // The logo: home, without touching the drawer.
    Q_INVOKABLE virtual void goHome() = 0;

signals:
    void narrowLayoutChanged();
    void sidebarOpenChanged();
};
