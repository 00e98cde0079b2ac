#pragma once

#include "recordingcontext.h"

#include <QObject>
#include <QString>
#include <memory>

class Workspace;

// What becomes of a stopped recording: the upload for transcription, then the note update,
// the cleaning, the active mode and the enrichment side by side. Each run works only on its
// own recording's context, so several may overlap without crossing notes.
class TranscriptionPipeline : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool transcribing READ transcribing NOTIFY transcribingChanged)

public:
    static constexpr qsizetype MinimumAudioBytes = 1000;

    explicit TranscriptionPipeline(Workspace &workspace, QObject *parent = nullptr);

    [[nodiscard]] bool transcribing() const { return m_transcribing; }

    void transcribeRecording(const std::shared_ptr<RecordingContext> &context);
    void cleanTranscript(const QString &noteId, const QString &transcript);
    void applyActiveMode(const QString &noteId, const QString &transcript);

signals:
    void transcribingChanged();

private:
    void discardNote(const std::shared_ptr<RecordingContext> &context);
    void enrich(const QString &noteId);
    void setTranscribing(bool on);

    Workspace &m_workspace;
    bool m_transcribing = false;
};
