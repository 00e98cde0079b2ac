#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWindow;

// Closing the main window (title-bar button, Close Window, its shortcut) never ends zub: the
// close is cancelled. With a tray to bring it back the window hides; without one (a desktop
// with no tray host) a hidden window could not be found again, so it is minimised instead,
// and the first such close tells the user where zub went.
class WindowCloseHandler final : public QObject
{
    Q_OBJECT

public:
    using TrayAvailable = std::function<bool()>;
    using Tell = std::function<void()>;

    WindowCloseHandler(QWindow &window, TrayAvailable trayAvailable, Tell tellStillRunning);

    // The tray went away: a window hidden behind it would be lost, so it comes back minimised.
    void trayLost();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWindow &m_window;
    TrayAvailable m_trayAvailable;
    Tell m_tellStillRunning;
    bool m_told = false;
};
