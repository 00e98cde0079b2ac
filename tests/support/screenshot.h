#pragma once

// Pictures of offscreen QML tests for a reader to look at. A test takes them only when the
// environment variable ZUB_SCREENSHOT_DIR names a folder (made when missing); otherwise they are
// no part of what the test does.
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QString>

// The folder screenshots go to, or empty when none are wanted.
[[nodiscard]] inline QString screenshotFolder()
{
    return qEnvironmentVariable("ZUB_SCREENSHOT_DIR");
}

// Grabs the window as drawn now and saves it as `name` (a PNG file name) in the screenshot
// folder. True when none is wanted; false when the window cannot be grabbed or the file cannot
// be written.
[[nodiscard]] inline bool saveScreenshot(QQuickWindow &window, const QString &name)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        return true;
    const QImage image = window.grabWindow();
    return !image.isNull() && QDir().mkpath(folder) && image.save(folder + u'/' + name);
}
