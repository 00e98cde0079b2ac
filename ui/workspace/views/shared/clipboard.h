#pragma once

#include <QString>

// The system clipboard, as views write plain text to it.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // Whether the clipboard holds the text afterwards.
    [[nodiscard]] virtual bool writeText(const QString &text) = 0;
};

// The application's clipboard (needs a QGuiApplication).
class SystemClipboard final : public Clipboard
{
public:
    [[nodiscard]] bool writeText(const QString &text) override;
};
