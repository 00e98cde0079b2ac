#pragma once

#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "ui/workspace/frame/framescreen.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/frame/viewid.h"

class AudioInputCatalog;

// The main screen's own state around its parts: which layout the window width calls for,
// whether the drawer is out, and the frame's actions (sidebar destinations, recent notes,
// logo). It builds the screen's ViewContext from the engine's AppServices and gives it the
// system's microphone list.
class MainScreenController : public FrameScreen, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    // The views' keys work (and the menu's view entries act) while the frame shows, not while
    // the first-run flow covers it.
    Q_PROPERTY(bool viewKeysActive READ viewKeysActive WRITE setViewKeysActive NOTIFY viewKeysActiveChanged)

public:
    static constexpr qreal NarrowMaxWidth = 767;

    explicit MainScreenController(QObject *parent = nullptr);
    ~MainScreenController() override;

    [[nodiscard]] ViewContext *context() const override { return m_context.get(); }
    [[nodiscard]] qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    [[nodiscard]] bool narrowLayout() const override { return m_narrow; }
    [[nodiscard]] bool sidebarOpen() const override { return m_sidebarOpen; }
    void setSidebarOpen(bool open) override;

    [[nodiscard]] static bool isNarrow(qreal windowWidth) { return windowWidth <= NarrowMaxWidth; }
    [[nodiscard]] bool viewKeysActive() const { return m_viewKeysActive; }
    void setViewKeysActive(bool active);

    // The key sequences of a view's shortcut ("search": Ctrl+F and Ctrl+4), from the table of
    // zub's shortcuts that the menu bar shows too.
    Q_INVOKABLE QVariantList viewSequences(const QString &viewKey) const;

    // The requests of the screen's load: the five lists and the statistics.
    Q_INVOKABLE void start();
    void navigate(ViewIds::ViewId view) override;
    void openRecent(const QString &noteId) override;
    void goHome() override;

    void classBegin() override;
    void componentComplete() override { }

signals:
    void windowWidthChanged();
    void viewKeysActiveChanged();

private:
    // The menu bar's view entries, relayed by the shell.
    void listenToMenu();
    void menuAsked(const QString &action);

    struct MenuSubscription;
    std::shared_ptr<MenuSubscription> m_menu;
    bool m_viewKeysActive = false;
    // Outlives the context that hands it to the views.
    std::unique_ptr<AudioInputCatalog> m_audioInputs;
    std::unique_ptr<ViewContext> m_context;
    qreal m_windowWidth = 1100;
    bool m_narrow = false;
    bool m_sidebarOpen = false;
};
