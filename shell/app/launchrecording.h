#pragma once

#include <QObject>

class ShellChannel;

// `zub --toggle-recording` with no zub running starts zub and records: the toggle is held
// until the main screen listens for it, then handed over once. A second launch's toggle goes
// to the running instance instead.
class LaunchRecording final : public QObject
{
    Q_OBJECT

public:
    explicit LaunchRecording(ShellChannel &channel, QObject *parent = nullptr);

private:
    QMetaObject::Connection m_waiting;
};

// Whether a launch that records starts without showing the window: when the user chose to
// start zub at login, zub's place is in the background.
[[nodiscard]] bool recordingLaunchStartsHidden();
