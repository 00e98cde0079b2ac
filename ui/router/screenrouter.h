#pragma once

#include "ui/router/assettable.h"
#include "ui/common/navigator.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

class QQmlEngine;
class QQmlContext;

// Shows one screen at a time inside `host`. A navigation is a full one: the current screen
// item, its context and everything it created are destroyed before the new screen is built.
class ScreenRouter final : public QObject, public Navigator
{
    Q_OBJECT
    Q_PROPERTY(QString route READ route NOTIFY screenChanged)
    Q_PROPERTY(QUrl screenUrl READ screenUrl NOTIFY screenChanged)

public:
    ScreenRouter(QQmlEngine &engine, QQuickItem &host, const AssetTable &assets, QObject *parent = nullptr);
    ~ScreenRouter() override;

    // Navigator: takes effect on the next turn of the event loop, so that the screen asking
    // for the navigation is never destroyed under its own feet.
    void navigate(const QString &route) override;
    // Replaces the current screen at once (start-up, or from the event loop).
    void show(const QString &route);

    [[nodiscard]] QString route() const { return m_route; }
    [[nodiscard]] QUrl screenUrl() const { return m_screenUrl; }
    [[nodiscard]] QQuickItem *screen() const { return m_screen.data(); }

    // The screen file that serves `route`, or the not-found screen when the file resolved
    // is not part of this build.
    [[nodiscard]] QUrl screenFor(const QString &route) const;

signals:
    void screenChanged();
    // Around the destruction of a screen: whatever the old screen left with other parts of
    // the program (subscriptions, callbacks in flight) can be dropped on both.
    void aboutToDiscardScreen();
    void screenDiscarded();

private:
    void destroyCurrent();
    QQuickItem *build(const QUrl &url, QQmlContext *context);

    QQmlEngine &m_engine;
    QQuickItem &m_host;
    const AssetTable &m_assets;
    QPointer<QQuickItem> m_screen;
    QQmlContext *m_context = nullptr;
    QString m_route;
    QUrl m_screenUrl;
};
