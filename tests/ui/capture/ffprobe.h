#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// What ffprobe makes of a WebM recording.
struct ProbedAudio
{
    QString formatName;
    QString codecName;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0; // end of the last packet
    int packets = 0;
};

// Runs ffprobe on the bytes; nothing when it rejects them (its error text in `error`).
std::optional<ProbedAudio> probeAudio(const QByteArray &file, QString *error = nullptr);
