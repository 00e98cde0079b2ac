#include "ui/workspace/views/shared/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool SystemClipboard::writeText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Some platforms refuse silently; reading back is the only way to know.
    return clipboard->text() == text;
}
