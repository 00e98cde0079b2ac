#pragma once

#include <QObject>

class QWindow;

// Closing the main window (title-bar button, Close Window, its shortcut) only hides it: the
// close is cancelled and the screens keep running behind the tray.
class WindowCloseHandler final : public QObject
{
    Q_OBJECT

public:
    explicit WindowCloseHandler(QWindow &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWindow &m_window;
};
