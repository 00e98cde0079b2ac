#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class CaptureState;
class Clock;
class Navigation;
class ServiceApi;
class Timer;
class TimerFactory;
class ViewContext;
class Workspace;

// The home dashboard: greeting, recent cards, the day's count and digest, throwbacks, and
// the record button with the recording key's glyph.
class HomeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // Set once by the view: the controller takes its parts from it.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString hotkeyGlyph READ hotkeyGlyph NOTIFY hotkeyGlyphChanged)

    Q_PROPERTY(QString greeting READ greeting NOTIFY greetingChanged)
    Q_PROPERTY(QString sessionsText READ sessionsText NOTIFY listsChanged)
    Q_PROPERTY(bool showSeeAll READ showSeeAll NOTIFY listsChanged)
    Q_PROPERTY(bool showRecordingCard READ showRecordingCard NOTIFY listsChanged)
    Q_PROPERTY(bool showEmptyState READ showEmptyState NOTIFY listsChanged)
    // [{ id, title, preview, date }] of the note cards shown.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY listsChanged)
    Q_PROPERTY(int todayCount READ todayCount NOTIFY listsChanged)
    Q_PROPERTY(int openTodos READ openTodos NOTIFY listsChanged)
    Q_PROPERTY(QString openTodosText READ openTodosText NOTIFY listsChanged)
    // [{ id, label, title, preview }]
    Q_PROPERTY(QVariantList throwbacks READ throwbacks NOTIFY listsChanged)

    Q_PROPERTY(QString digestText READ digestText NOTIFY digestChanged)
    Q_PROPERTY(bool digestBusy READ digestBusy NOTIFY digestChanged)
    Q_PROPERTY(QString digestButtonText READ digestButtonText NOTIFY digestChanged)
    // "Written at 10:42", and whether notes were added or deleted since: the digest is not
    // requested again by itself (each request is a processing request), it says it is out
    // of date and the button refreshes it.
    Q_PROPERTY(QString digestWrittenText READ digestWrittenText NOTIFY digestChanged)
    Q_PROPERTY(bool digestStale READ digestStale NOTIFY digestChanged)

public:
    static constexpr int RecentCards = 4;

    struct Dependencies
    {
        Workspace &workspace;
        Navigation &navigation;
        CaptureState &capture;
        ServiceApi &service;
        Clock &clock;
        TimerFactory &timers;
    };

    explicit HomeController(QObject *parent = nullptr);
    ~HomeController() override;

    // Takes its parts; only the first call counts.
    void bind(const Dependencies &deps);
    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);
    [[nodiscard]] QString hotkeyGlyph() const;

    [[nodiscard]] QString greeting() const { return m_greeting; }
    [[nodiscard]] QString sessionsText() const;
    [[nodiscard]] bool showSeeAll() const;
    [[nodiscard]] bool showRecordingCard() const;
    [[nodiscard]] bool showEmptyState() const;
    [[nodiscard]] QVariantList cards() const;
    [[nodiscard]] int todayCount() const;
    [[nodiscard]] int openTodos() const;
    [[nodiscard]] QString openTodosText() const;
    [[nodiscard]] QVariantList throwbacks() const;

    [[nodiscard]] QString digestText() const { return m_digest; }
    [[nodiscard]] bool digestBusy() const { return m_digestBusy; }
    [[nodiscard]] QString digestButtonText() const;
    [[nodiscard]] QString digestWrittenText() const;
    [[nodiscard]] bool digestStale() const { return m_digestStale; }

    // Recomputes the greeting from the clock (each time the view is drawn anew) and waits
    // for its next change, so that a view left open turns to "Good afternoon" at noon.
    Q_INVOKABLE void refreshGreeting();
    Q_INVOKABLE void reviewDay();
    Q_INVOKABLE void openNote(const QString &id);
    Q_INVOKABLE void startRecording();

signals:
    void contextChanged();
    void hotkeyGlyphChanged();
    void greetingChanged();
    void listsChanged();
    void digestChanged();

private:
    void setDigestBusy(bool busy);
    void notesAddedOrDeleted();

    ViewContext *m_context = nullptr;
    std::optional<Dependencies> m_deps;
    QString m_greeting;
    std::unique_ptr<Timer> m_greetingTimer;
    QString m_digest;
    bool m_digestBusy = false;
    bool m_digestStale = false;
    qint64 m_digestWrittenMs = 0;
};
