#pragma once

#include <QObject>
#include <QString>
#include <memory>

class Timer;
class TimerFactory;

// The single transient notice at the bottom of the main screen. A new text replaces the
// old one and is shown for five seconds from its last change; showing the text already
// shown changes nothing; a click removes it at once.
class Notice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
public:
    static constexpr int DisplayMs = 5000;

    explicit Notice(TimerFactory &timers, QObject *parent = nullptr);
    ~Notice() override;

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool isVisible() const { return m_visible; }

    Q_INVOKABLE void show(const QString &text);
    Q_INVOKABLE void dismiss();

signals:
    void textChanged();
    void visibleChanged();

private:
    std::unique_ptr<Timer> m_timer;
    QString m_text;
    bool m_visible = false;
};
