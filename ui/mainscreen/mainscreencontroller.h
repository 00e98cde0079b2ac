#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/frame/viewid.h"

class AudioInputCatalog;

// The main screen's own state around its parts: which layout the window width calls for,
// whether the drawer is out, and the frame's actions (sidebar destinations, recent notes,
// logo). It builds the screen's ViewContext from the engine's AppServices and gives it the
// system's microphone list.
class MainScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ViewContext *context READ context CONSTANT)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(bool narrowLayout READ narrowLayout NOTIFY narrowLayoutChanged)
    Q_PROPERTY(bool sidebarOpen READ sidebarOpen WRITE setSidebarOpen NOTIFY sidebarOpenChanged)

public:
    static constexpr qreal NarrowMaxWidth = 767;

    explicit MainScreenController(QObject *parent = nullptr);
    ~MainScreenController() override;

    [[nodiscard]] ViewContext *context() const { return m_context.get(); }
    [[nodiscard]] qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    [[nodiscard]] bool narrowLayout() const { return m_narrow; }
    [[nodiscard]] bool sidebarOpen() const { return m_sidebarOpen; }
    void setSidebarOpen(bool open);

    [[nodiscard]] static bool isNarrow(qreal windowWidth) { return windowWidth <= NarrowMaxWidth; }

    // The requests of the screen's load: the five lists and the statistics.
    Q_INVOKABLE void start();
    // A sidebar destination: shows that view and closes the drawer.
    Q_INVOKABLE void navigate(ViewIds::ViewId view);
    // A note of the sidebar's Recent list.
    Q_INVOKABLE void openRecent(const QString &noteId);
    // The logo: home, without touching the drawer.
    Q_INVOKABLE void goHome();

    void classBegin() override;
    void componentComplete() override { }

signals:
    void windowWidthChanged();
    void narrowLayoutChanged();
    void sidebarOpenChanged();

private:
    // Outlives the context that hands it to the views.
    std::unique_ptr<AudioInputCatalog> m_audioInputs;
    std::unique_ptr<ViewContext> m_context;
    qreal m_windowWidth = 1100;
    bool m_narrow = false;
    bool m_sidebarOpen = false;
};
