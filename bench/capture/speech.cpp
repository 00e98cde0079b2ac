/*
 * Speaks a fixed English passage with espeak-ng into a temporary WAV file and reads it as 16-bit
 * mono PCM, turning the samples into floats. The clip is repeated until the requested length is
 * reached. An empty Speech comes back when the file cannot be opened or no rate or "data" marker
 * is found.
 */
#include "bench/capture/speech.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>

Speech makeSpeech(double seconds)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    // The exit status is ignored; a failure shows up when the file is opened below.
    QProcess::execute(QStringLiteral("espeak-ng"),
                      {QStringLiteral("-w"), wav,
                       QStringLiteral("I think the launch should move to Thursday. Ana needs the final numbers "
                                      "before the review, and we still have to call the printer about the "
                                      "brochures. Remember to buy milk on the way home, and book the train "
                                      "for next week's workshop in Lyon.")});
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "espeak-ng produced no audio\n");
        return {};
    }
    const QByteArray bytes = file.readAll();
    // A plain PCM WAV: 16-bit mono; the rate sits at byte 24, samples after the "data" chunk.
    Speech speech;
    speech.sampleRate = int(qFromLittleEndian<quint32>(bytes.constData() + 24));
    // Samples start 8 bytes after the first "data" marker: 4 bytes of id and 4 bytes of size.
    const qsizetype data = bytes.indexOf("data");
    if (data < 0 || speech.sampleRate <= 0)
        return {};
    std::vector<float> once;
    // The i + 1 < size check ignores an odd trailing byte. Dividing by 32768 maps −32768 to −1.0.
    for (qsizetype i = data + 8; i + 1 < bytes.size(); i += 2)
        once.push_back(float(qFromLittleEndian<qint16>(bytes.constData() + i)) / 32768.0f);
    const size_t wanted = size_t(seconds * speech.sampleRate);
    // Whole copies are appended first, then a partial one. For example, a 10 s clip with 25 s
    // wanted gives two full copies and half a copy. The once.empty() check stops an endless loop
    // when there are no samples.
    while (speech.samples.size() < wanted && !once.empty())
        speech.samples.insert(speech.samples.end(), once.begin(),
                              once.begin() + qsizetype(std::min(once.size(), wanted - speech.samples.size())));
    return speech;
}
