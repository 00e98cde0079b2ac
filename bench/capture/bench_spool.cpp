// Two figures for the recordings kept on disk until their transcript is stored:
//
// 1. Spooling cost while recording: a minute of espeak-ng speech encoded as the recorder does,
//    each one-second chunk appended to a spool file (one write, one fdatasync). Reported: CPU
//    time of the appends as a share of one core, write system calls per chunk (from
//    /proc/self/io), and the wall time of one append (the flush to the disk included).
// 2. Recovery latency: a recording whose upload failed because the service was unreachable;
//    the service comes back at a random moment; time until the transcript is stored on it
//    (the loopback fake service transcribes at once, so this is the client's own delay).
#include "ui/capture/spool/audiospool.h"
#include "ui/common/clock.h"
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "ui/service/networkapiclient.h"
#include "ui/capture/encoder/opuswebmencoder.h"
#include "bench/capture/speech.h"
#include "ui/workspace/model/tempid.h"
#include "ui/common/timer.h"
#include "ui/capture/pipeline/transcriptionpipeline.h"
#include "ui/workspace/model/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

long long writeSyscalls()
{
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(p * double(values.size()))));
}

void spoolingCost(const QString &folder)
{
    const Speech speech = makeSpeech(60.0);
    auto created = OpusWebmEncoder::create({speech.sampleRate, 1});
    auto &encoder = *std::get<std::unique_ptr<OpusWebmEncoder>>(created);
    std::vector<QByteArray> chunks;
    const qsizetype period = speech.sampleRate / 100;
    for (qsizetype at = 0; at + period <= qsizetype(speech.samples.size()); at += period) {
        (void)encoder.write(speech.samples.data() + at, period);
        if ((at / period + 1) % 100 == 0)
            chunks.push_back(encoder.takeChunk());
    }
    chunks.push_back(encoder.finish());

    AudioSpool spool(folder);
    auto writer = std::move(std::get<std::unique_ptr<SpoolWriter>>(spool.create(makeTempId(0), u"audio/webm"_s)));
    std::vector<double> wallMs;
    double cpuMs = 0;
    const long long writesBefore = writeSyscalls();
    for (const QByteArray &chunk : chunks) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadCpuMs();
        if (auto error = writer->append(spool::Record::Audio, chunk))
            std::fprintf(stderr, "append failed: %s\n", qPrintable(*error));
        cpuMs += threadCpuMs() - cpu;
        wallMs.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    const long long writes = writeSyscalls() - writesBefore;
    const double seconds = double(chunks.size()); // one chunk per second of recording
    std::printf("spooling, %zu one-second chunks (%.1f KiB in all)\n", chunks.size(),
                double(QFile(writer->path()).size()) / 1024.0);
    std::printf("  CPU of the appends: %.3f ms per chunk = %.4f %% of one core\n", cpuMs / seconds,
                cpuMs / (seconds * 1000.0) * 100.0);
    std::printf("  write() calls per chunk: %.2f\n", double(writes) / seconds);
    std::printf("  wall time of one append (write + fdatasync): median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                percentile(wallMs, 0.5), percentile(wallMs, 0.95), percentile(wallMs, 1.0));
}

void recoveryLatency(const QString &folder, int runs)
{
    std::vector<double> latencies;
    for (int run = 0; run < runs; ++run) {
        FakeService fake;
        bool up = false;
        fake.on("POST", u"/api/transcribe"_s).handle([&up](const RecordedRequest &) {
            return up ? FakeReply::json(200, QJsonObject{{u"transcript"_s, u"call Ana about the launch"_s}})
                      : FakeReply::none();
        });
        fake.on("PATCH", u"/api/notes/n1"_s).handle([&up](const RecordedRequest &) {
            return up ? FakeReply::json(200, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, u"n1"_s}}}})
                      : FakeReply::none();
        });
        MemoryTokenStore tokens;
        MemoryKeyValueStore store;
        SystemClock clock;
        QtTimerFactory timers;
        NetworkApiClient api(fake.baseUrl(), tokens, QString());
        Workspace workspace({api, store, clock, timers});
        AudioSpool spool(folder + u"/run"_s + QString::number(run));
        {
            // What a run that could not reach the service left behind.
            auto writer = std::move(std::get<std::unique_ptr<SpoolWriter>>(spool.create(u"n1"_s, u"audio/webm"_s)));
            (void)writer->append(spool::Record::Audio, QByteArray(4000, 'a'));
        }
        AudioSpool recovering(spool.folder());
        TranscriptionPipeline pipeline({workspace, timers, &recovering});
        pipeline.recoverSpooled();

        // Down for 6 to 10 s (long enough for the waits to reach their longest), then back.
        QElapsedTimer sinceBack;
        const int downMs = 6000 + int(QRandomGenerator::global()->bounded(4000));
        QTimer::singleShot(downMs, [&] {
            up = true;
            sinceBack.start();
        });
        QEventLoop loop;
        QObject::connect(&pipeline, &TranscriptionPipeline::transcriptStored, &loop, [&] {
            latencies.push_back(double(sinceBack.nsecsElapsed()) / 1e6);
            loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        if (latencies.size() != size_t(run + 1)) {
            std::fprintf(stderr, "run %d: no transcript within 30 s\n", run);
            return;
        }
    }
    std::printf("recovery, %d runs: from the service's return to the transcript stored: median %.0f ms, max %.0f ms\n",
                runs, percentile(latencies, 0.5), percentile(latencies, 1.0));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    spoolingCost(dir.filePath(u"spool"_s));
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    recoveryLatency(dir.path(), runs);
    return 0;
}
