#pragma once

#include "ui/workspace/model/clientrecords.h"
#include "ui/workspace/model/notecontent.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class CaptureState;
class ModeController;
class Navigation;
class Timer;
class TimerFactory;
class ViewContext;
class Workspace;

// The note view's own state (move menu, copy confirmation, the free instruction field) and
// what it shows of the selected note, derived once per change for the QML view.
class NoteViewController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // Set once by the view: the controller takes its parts from it.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(bool moveMenuOpen READ moveMenuOpen WRITE setMoveMenuOpen NOTIFY moveMenuOpenChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString customPrompt READ customPrompt WRITE setCustomPrompt NOTIFY customPromptChanged)

    Q_PROPERTY(QString title READ title NOTIFY noteChanged)
    Q_PROPERTY(QString date READ date NOTIFY noteChanged)
    Q_PROPERTY(QString folderId READ folderId NOTIFY noteChanged)
    Q_PROPERTY(QString folderName READ folderName NOTIFY noteChanged)
    // Empty when no segment names a speaker.
    Q_PROPERTY(QString speakersChip READ speakersChip NOTIFY noteChanged)
    // "transcribing", "processing", "cleaning", "chooser", "empty", "speakers", "plain", "markdown".
    Q_PROPERTY(NoteContentCases::ContentCase contentCase READ contentCase NOTIFY noteChanged)
    Q_PROPERTY(QString tabText READ tabText NOTIFY noteChanged)
    // [{ heading, text }] of the speaker view.
    Q_PROPERTY(QVariantList paragraphs READ paragraphs NOTIFY noteChanged)
    Q_PROPERTY(bool showRelated READ showRelated NOTIFY noteChanged)
    // [{ id, title }] of the related notes that are in the list.
    Q_PROPERTY(QVariantList related READ related NOTIFY noteChanged)
    Q_PROPERTY(bool showRerun READ showRerun NOTIFY noteChanged)
    // The note's recorded audio is kept, waiting for its transcript to reach the service.
    Q_PROPERTY(bool audioWaiting READ audioWaiting NOTIFY noteChanged)
    // Why the service refused the note's recorded audio for good; empty when it did not.
    Q_PROPERTY(QString refusalReason READ refusalReason NOTIFY noteChanged)

public:
    static constexpr int CopiedMs = 1500;

    struct Dependencies
    {
        Workspace &workspace;
        Navigation &navigation;
        CaptureState &capture;
        ModeController &modes;
        TimerFactory &timers;
    };

    explicit NoteViewController(QObject *parent = nullptr);
    ~NoteViewController() override;

    // Takes its parts; only the first call counts.
    void bind(const Dependencies &deps);
    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);
    [[nodiscard]] bool moveMenuOpen() const { return m_moveMenuOpen; }
    void setMoveMenuOpen(bool open);
    [[nodiscard]] bool copied() const { return m_copied; }
    [[nodiscard]] QString customPrompt() const { return m_customPrompt; }
    void setCustomPrompt(const QString &text);

    [[nodiscard]] QString title() const { return m_note.title; }
    [[nodiscard]] QString date() const { return m_note.date; }
    [[nodiscard]] QString folderId() const { return m_note.folderId.value_or(QString()); }
    [[nodiscard]] QString folderName() const;
    [[nodiscard]] QString speakersChip() const;
    [[nodiscard]] NoteContentCases::ContentCase contentCase() const;
    [[nodiscard]] QString tabText() const;
    [[nodiscard]] QVariantList paragraphs() const;
    [[nodiscard]] bool showRelated() const { return m_note.relatedIds && !m_note.relatedIds->isEmpty(); }
    [[nodiscard]] QVariantList related() const;
    [[nodiscard]] bool showRerun() const;
    [[nodiscard]] bool audioWaiting() const;
    [[nodiscard]] QString refusalReason() const;

    // Writes text to the clipboard and tells whether it holds it afterwards.
    using ClipboardWriter = std::function<bool(const QString &)>;
    void setClipboardWriter(ClipboardWriter writer) { m_writeClipboard = std::move(writer); }

    Q_INVOKABLE void rename(const QString &title);
    Q_INVOKABLE void moveTo(const QString &folderId);
    // The delete button: the note goes at once and can be brought back from the notice.
    Q_INVOKABLE void deleteNote();
    Q_INVOKABLE void copyNoteText();
    // A mode of the chooser: it becomes the active mode and runs over the note.
    Q_INVOKABLE void chooseMode(const QString &modeId);
    // A mode of the "Re-run as" row: runs without changing the active mode.
    Q_INVOKABLE void rerunMode(const QString &modeId);
    // The free instruction field's Enter.
    Q_INVOKABLE void submitCustomPrompt();
    // The footer's microphone.
    Q_INVOKABLE void startRecording();
    // "Retry transcription": the kept audio goes out again now rather than at the next backoff.
    Q_INVOKABLE void retryTranscription();
    // A refused recording's "Save recording…" and "Discard".
    Q_INVOKABLE void saveRecording();
    Q_INVOKABLE void discardRecording();

signals:
    void contextChanged();
    void moveMenuOpenChanged();
    void copiedChanged();
    void customPromptChanged();
    void noteChanged();
    // The selected note's raw transcript changed (the content area scrolls to its end).
    void rawChanged();

private:
    void refresh();
    void setCopied(bool copied);

    ViewContext *m_context = nullptr;
    std::optional<Dependencies> m_deps;
    QString m_noteId;
    ws::Note m_note;
    bool m_moveMenuOpen = false;
    bool m_copied = false;
    QString m_customPrompt;
    std::unique_ptr<Timer> m_copiedTimer;
    ClipboardWriter m_writeClipboard;
};
