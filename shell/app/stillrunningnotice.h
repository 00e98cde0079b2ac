#pragma once

#include <QString>

// What the user is told the first time closing the window minimises it: the recording key,
// when one is held system-wide, is the way back to recording.
[[nodiscard]] QString stillRunningText(const QString &recordingShortcut);

// Says `text` as a desktop notification; where no notification service answers, in a small
// window of its own, so that the words are never lost.
void showStillRunningNotice(const QString &text);
