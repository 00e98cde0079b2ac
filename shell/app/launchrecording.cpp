/*
 * Passes a launch's recording toggle to the main screen once it listens, and says whether such a
 * launch starts hidden.
 */
#include "shell/app/launchrecording.h"

#include "shell/channel/shellchannel.h"
#include "ui/common/shellbridge.h"

#ifdef ZUB_HAS_WORKSPACE
#include "ui/workspace/views/settings/autostartentry.h"
#endif

LaunchRecording::LaunchRecording(ShellChannel &channel, QObject *parent)
    : QObject(parent)
{
    const QString event = QString::fromLatin1(ShellEvent::ToggleRecording);
    m_waiting = connect(&channel, &ShellChannel::listenerAdded, this, [this, &channel, event](const QString &added) {
        if (added != event)
            return;
        // Disconnecting before broadcasting keeps the hand-over to one, even if a listener for the
        // event is added again.
        disconnect(m_waiting);
        channel.broadcast(event, QJsonValue(QJsonValue::Null));
    });
}

bool recordingLaunchStartsHidden()
{
#ifdef ZUB_HAS_WORKSPACE
    return AutostartEntry::forThisProgram().enabled();
#else
    // Without the workspace there is no autostart entry to read, so the window shows.
    return false;
#endif
}
