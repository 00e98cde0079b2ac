#pragma once

// Screenshots of offscreen QML tests, written next to the test binary for a reader to look at.
#include <QImage>
#include <QQuickWindow>
#include <QString>

#ifndef ZUB_SCREENSHOT_DIR
#error "Define ZUB_SCREENSHOT_DIR for the test that takes screenshots"
#endif

// Grabs the window as drawn now and saves it as `name` (a PNG file name). False when the
// window cannot be grabbed or the file cannot be written.
[[nodiscard]] inline bool saveScreenshot(QQuickWindow &window, const QString &name)
{
    const QImage image = window.grabWindow();
    return !image.isNull() && image.save(QStringLiteral(ZUB_SCREENSHOT_DIR) + u'/' + name);
}
