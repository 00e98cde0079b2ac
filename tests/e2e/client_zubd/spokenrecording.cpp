/*
 * Turns a sentence into the bytes and length of a WebM recording by running three command-line
 * tools in turn. espeak-ng writes a WAV into the work folder, ffmpeg encodes it beside it, and
 * ffprobe reports the encoded file's duration. Each step runs only when the one before left no
 * error. The first error ends the chain and leaves the recording's other members unset.
 */
#include "tests/e2e/client_zubd/spokenrecording.h"

#include <QFile>
#include <QProcess>
#include <cmath>

namespace {

// Runs a tool to its end; the reason when it could not run or failed.
QString run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(30'000))
        return program + QStringLiteral(" could not be started: ") + process.errorString();
    // Closing the write channel gives the tool end of input at once, so a tool that reads stdin
    // cannot wait forever.
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000))
        return program + QStringLiteral(" did not finish");
    // A crash and a nonzero exit code both count as failure, and standard error becomes the
    // reason.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    if (output)
        *output = process.readAllStandardOutput();
    return {};
}

} // namespace

SpokenRecording speakToWebm(const QString &sentence, const QString &workFolder)
{
    SpokenRecording recording;
    const QString wav = workFolder + QStringLiteral("/speech.wav");
    const QString webm = workFolder + QStringLiteral("/recording.webm");

    // Speaks at 140 words per minute, and -w writes the speech to the WAV file instead of playing
    // it.
    recording.error = run(QStringLiteral("espeak-ng"),
                          {QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-w"), wav, sentence});
    if (!recording.error.isEmpty())
        return recording;
    // -y overwrites a file left in the folder, and the audio becomes Opus at 32 kbit/s.
    recording.error = run(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-y"), QStringLiteral("-i"), wav, QStringLiteral("-c:a"),
                           QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("32k"), webm});
    if (!recording.error.isEmpty())
        return recording;

    QByteArray duration;
    // With nw=1:nk=1 ffprobe prints only the number, e.g. "2.874000", which is parsed below.
    recording.error
        = run(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), webm},
              &duration);
    if (!recording.error.isEmpty())
        return recording;
    bool parsed = false;
    const double seconds = duration.trimmed().toDouble(&parsed);
    if (!parsed || seconds <= 0) {
        recording.error = QStringLiteral("ffprobe reported no duration: ") + QString::fromLatin1(duration);
        return recording;
    }
    // Rounded to the nearest whole second: 2.874 gives 3, 2.4 gives 2.
    recording.durationSec = static_cast<int>(std::lround(seconds));

    QFile file(webm);
    if (!file.open(QIODevice::ReadOnly)) {
        recording.error = QStringLiteral("cannot read ") + webm;
        return recording;
    }
    recording.webm = file.readAll();
    return recording;
}
