#pragma once

// Finding items by object name, and letting a Quick window go, for the offscreen screen tests
// and the probes built into the real binary.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

// The first item called `name` under `root`; with `visibleOnly`, one that is shown (an item
// under a hidden one is not).
inline QQuickItem *findItem(QQuickItem *root, const QString &name, bool visibleOnly = false)
{
    if (!root || (visibleOnly && !root->isVisible()))
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

// Destroys a window after its renderer has given back the scene graph and textures: hidden
// first, and the deferred deletions run on both sides of the window going.
template<typename Window>
void releaseWindow(std::unique_ptr<Window> &window)
{
    if (!window)
        return;
    window->hide();
    window->releaseResources();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
