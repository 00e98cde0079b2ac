/*
 * Exposes the home dashboard to QML as one object that reads from a Workspace held through a
 * QPointer. Only the greeting and the digest are stored here. The other derived properties have no
 * backing field, so they are computed on each read and all share the one listsChanged signal. The
 * digest text, busy flag and button text move together on digestChanged. startRecording does no
 * recording itself; it only raises startRecordingRequested for whoever is connected to it.
 */
#pragma once

#include "workspace.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The home dashboard: greeting, recent cards, the day's count and digest, throwbacks. The
// capture layer supplies the recording key's glyph and answers startRecordingRequested.
class HomeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Workspace *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(QString hotkeyGlyph READ hotkeyGlyph WRITE setHotkeyGlyph NOTIFY hotkeyGlyphChanged)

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

public:
    // A fixed count kept public as a compile-time constant, so it can be read without an instance.
    static constexpr int RecentCards = 4;

    explicit HomeController(QObject *parent = nullptr);

    [[nodiscard]] Workspace *workspace() const { return m_workspace; }
    // The workspace is held through a QPointer, so after that workspace is destroyed this getter
    // returns null rather than a dangling pointer.
    void setWorkspace(Workspace *workspace);
    [[nodiscard]] QString hotkeyGlyph() const { return m_hotkeyGlyph; }
    void setHotkeyGlyph(const QString &glyph);

    [[nodiscard]] QString greeting() const { return m_greeting; }
    [[nodiscard]] QString sessionsText() const;
    [[nodiscard]] bool showSeeAll() const;
    [[nodiscard]] bool showRecordingCard() const;
    [[nodiscard]] bool showEmptyState() const;
    // Built anew on every read, because no member holds the cards; QML re-reads it when
    // listsChanged fires.
    [[nodiscard]] QVariantList cards() const;
    [[nodiscard]] int todayCount() const;
    [[nodiscard]] int openTodos() const;
    [[nodiscard]] QString openTodosText() const;
    [[nodiscard]] QVariantList throwbacks() const;

    [[nodiscard]] QString digestText() const { return m_digest; }
    [[nodiscard]] bool digestBusy() const { return m_digestBusy; }
    // The button text is announced on digestChanged, the same signal as the text and the busy
    // flag, so the three are always re-read together.
    [[nodiscard]] QString digestButtonText() const;

    // Recomputes the greeting from the clock (each time the view is drawn anew).
    Q_INVOKABLE void refreshGreeting();
    Q_INVOKABLE void reviewDay();
    Q_INVOKABLE void openNote(const QString &id);
    // Only emits; nothing else changes state here, so pressing record has no effect unless
    // something is connected to startRecordingRequested.
    Q_INVOKABLE void startRecording() { emit startRecordingRequested(); }

signals:
    void workspaceChanged();
    void hotkeyGlyphChanged();
    void greetingChanged();
    // This single signal drives nine properties: any emission makes QML re-read all of them, even
    // when only one has changed.
    void listsChanged();
    void digestChanged();
    void startRecordingRequested();

private:
    // Private, so QML can read digestBusy but never set it; the flag changes only from inside the
    // controller.
    void setDigestBusy(bool busy);

    QPointer<Workspace> m_workspace;
    QString m_hotkeyGlyph;
    QString m_greeting;
    QString m_digest;
    bool m_digestBusy = false;
};
