#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Timer;
class TimerFactory;

// The single transient notice at the bottom of the main screen. A new text replaces the
// old one and is shown for five seconds from its last change; showing the text already
// shown changes nothing; a click removes it at once. A notice may offer one action (a
// button such as "Undo"); it lasts as long as the notice that offers it.
class Notice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    // Empty text: the notice offers no action.
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY actionChanged)
public:
    static constexpr int DisplayMs = 5000;

    explicit Notice(TimerFactory &timers, QObject *parent = nullptr);
    ~Notice() override;

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool isVisible() const { return m_visible; }
    [[nodiscard]] QString actionLabel() const { return m_actionLabel; }

    Q_INVOKABLE void show(const QString &text);
    // Shows `text` with a button labelled `actionLabel` that runs `action` and removes the
    // notice. Always shown for the full five seconds, even when the text is the one shown.
    void showWithAction(const QString &text, const QString &actionLabel, std::function<void()> action);
    Q_INVOKABLE void dismiss();
    // The action's button: runs the action once, then removes the notice.
    Q_INVOKABLE void triggerAction();

signals:
    void textChanged();
    void visibleChanged();
    void actionChanged();

private:
    void setText(const QString &text);
    void setAction(const QString &label, std::function<void()> action);
    void showFor5s();

    std::unique_ptr<Timer> m_timer;
    QString m_text;
    bool m_visible = false;
    QString m_actionLabel;
    std::function<void()> m_action;
};
