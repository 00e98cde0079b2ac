// How long the interface thread stalls while a recording goes to the spool on a slow disk.
//
// A recording of SECONDS seconds (30 by default) on the event loop: a 50 ms timer stands for
// the level meter, a 1000 ms timer hands a 3 KiB chunk to the spool file, as the recorder
// does. The file's sink is the real file with a flush that takes 200 ms. Reported: the longest
// and the 99th-percentile gap between meter updates, for the spool as the client runs it
// (writes on its worker) and for the same writes waited for on the interface thread (how the
// client spooled before). The meter's own period is 50 ms: "late" is the stall beyond it.
// The benchmark tree builds it with the others; it needs only the spool and Qt Core.
#include "ui/capture/spool/audiospool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int MeterMs = 50;
constexpr int ChunkMs = 1000;
constexpr int FlushMs = 200;

class SlowFlush final : public spool::Sink
{
public:
    explicit SlowFlush(std::unique_ptr<spool::Sink> file)
        : m_file(std::move(file))
    { }
    std::optional<QString> write(QByteArrayView bytes) override { return m_file->write(bytes); }
    std::optional<QString> flush() override
    {
        QThread::msleep(FlushMs);
        return m_file->flush();
    }
    void truncate(qint64 size) override { m_file->truncate(size); }

private:
    std::unique_ptr<spool::Sink> m_file;
};

struct Gaps
{
    double longestMs = 0;
    double p99Ms = 0;
    int chunks = 0;
};

Gaps record(int seconds, bool waitOnInterfaceThread)
{
    QTemporaryDir dir;
    AudioSpool spool(dir.path() + u"/spool"_s, [](std::unique_ptr<spool::Sink> file) {
        return std::make_unique<SlowFlush>(std::move(file));
    });
    auto created = spool.create(u"n1"_s, u"audio/webm;codecs=opus"_s, u"u1"_s);
    if (auto *error = std::get_if<QString>(&created)) {
        std::fprintf(stderr, "cannot create the spool file: %s\n", qPrintable(*error));
        return {};
    }
    auto &writer = std::get<std::unique_ptr<SpoolWriter>>(created);

    std::vector<double> gaps;
    QElapsedTimer sinceMeter;
    QElapsedTimer total;
    Gaps result;
    QEventLoop loop;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        if (sinceMeter.isValid())
            gaps.push_back(double(sinceMeter.nsecsElapsed()) / 1e6);
        sinceMeter.restart();
        if (total.elapsed() >= qint64(seconds) * 1000)
            loop.quit();
    });
    QTimer chunks;
    chunks.setTimerType(Qt::PreciseTimer);
    const QByteArray chunk(3 * 1024, 'a');
    QObject::connect(&chunks, &QTimer::timeout, [&] {
        if (auto error = writer->append(spool::Record::Audio, chunk))
            std::fprintf(stderr, "write failed: %s\n", qPrintable(*error));
        if (waitOnInterfaceThread)
            writer->waitForWrites();
        ++result.chunks;
    });
    total.start();
    meter.start(MeterMs);
    chunks.start(ChunkMs);
    loop.exec();
    writer->waitForWrites();

    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        result.longestMs = gaps.back();
        result.p99Ms = gaps.at(std::min(gaps.size() - 1, size_t(0.99 * double(gaps.size()))));
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    std::printf("Interface-thread stall while spooling a %d s recording, flush %d ms, meter every %d ms\n", seconds,
                FlushMs, MeterMs);
    for (const bool waited : {true, false}) {
        const Gaps gaps = record(seconds, waited);
        std::printf("  %-42s longest gap %7.1f ms (%6.1f ms late)   p99 %7.1f ms   (%d chunks)\n",
                    waited ? "writes waited for on the thread (before)" : "writes on the spool's worker (now)",
                    gaps.longestMs, gaps.longestMs - MeterMs, gaps.p99Ms, gaps.chunks);
    }
    return 0;
}
