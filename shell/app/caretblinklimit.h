#pragma once

#include "ui/common/timer.h"

#include <QObject>
#include <functional>
#include <memory>

class QStyleHints;

// The text caret blinks while the user works and holds still a while after they stop, as
// GTK's caret does after its blink timeout. A caret that blinks for ever redraws the window
// twice a second, and a field that takes the focus by itself (Search, Ask) would keep a main
// screen left alone drawing for as long as it stays open.
//
// Watches the application's input: a key, a press, a focus change or input-method text sets
// the desktop's blink time again; BlinkForMs after the last of them the caret stops blinking
// (blink time 0, the caret shown steadily). The timer runs only while the focus is on
// something that takes text, so a screen with no caret is not woken to stop one. Where the
// desktop has blinking off, nothing changes.
class CaretBlinkLimit final : public QObject
{
public:
    static constexpr int BlinkForMs = 10'000;

    // Whether the focused object takes text: by default, whether the application's focus
    // object answers that it takes input-method text.
    using FocusTakesText = std::function<bool()>;

    CaretBlinkLimit(QStyleHints &hints, TimerFactory &timers, FocusTakesText focusTakesText = {},
                    QObject *parent = nullptr);
    ~CaretBlinkLimit() override;

    [[nodiscard]] bool resting() const { return m_resting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wake();
    void rest();

    QStyleHints &m_hints;
    FocusTakesText m_focusTakesText;
    const int m_desktopFlashTime;
    std::unique_ptr<Timer> m_timer;
    bool m_resting = false;
};
