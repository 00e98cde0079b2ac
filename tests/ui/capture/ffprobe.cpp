/*
 * Writes the bytes to a temporary .webm file, runs ffprobe with JSON output of format, streams and
 * packets, and reduces the report to a ProbedAudio. Each of these yields nothing: a process that
 * does not finish within 30 s, a nonzero exit, or any text on stderr. In those cases ffprobe's
 * error text is passed back when a target is given. Only the first stream is read. The length is
 * the latest packet end, pts_time plus duration_time, rather than a format field.
 */
#include "tests/ui/capture/ffprobe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

std::optional<ProbedAudio> probeAudio(const QByteArray &bytes, QString *error)
{
    QTemporaryFile file(u"zub-probe-XXXXXX.webm"_s);
    // If the temporary file cannot be created, nothing is returned and the error text is left as
    // it was.
    if (!file.open())
        return std::nullopt;
    file.write(bytes);
    // The write is flushed because ffprobe opens the file by name in another process while this
    // one still holds it open.
    file.flush();

    QProcess probe;
    probe.start(u"ffprobe"_s,
                {u"-v"_s, u"error"_s, u"-print_format"_s, u"json"_s, u"-show_format"_s, u"-show_streams"_s,
                 u"-show_packets"_s, file.fileName()});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(probe.readAllStandardError());
        return std::nullopt;
    }
    const QByteArray stderrText = probe.readAllStandardError();
    if (!stderrText.isEmpty()) {
        // ffprobe reports damaged data on stderr while still exiting with 0.
        if (error)
            *error = QString::fromUtf8(stderrText);
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject stream = root.value(u"streams"_s).toArray().first().toObject();
    ProbedAudio probed;
    probed.formatName = root.value(u"format"_s).toObject().value(u"format_name"_s).toString();
    probed.codecName = stream.value(u"codec_name"_s).toString();
    // ffprobe reports sample_rate as a JSON string but channels as a number, hence the two
    // different conversions.
    probed.sampleRate = stream.value(u"sample_rate"_s).toString().toInt();
    probed.channels = stream.value(u"channels"_s).toInt();
    const QJsonArray packets = root.value(u"packets"_s).toArray();
    probed.packets = int(packets.size());
    for (const QJsonValue &p : packets) {
        const QJsonObject packet = p.toObject();
        const double end = packet.value(u"pts_time"_s).toString().toDouble()
            + packet.value(u"duration_time"_s).toString().toDouble();
        probed.seconds = std::max(probed.seconds, end);
    }
    return probed;
}
