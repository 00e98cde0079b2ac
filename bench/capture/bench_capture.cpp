// Figures for the capture path: one meter reading, the encoder's CPU per second of audio,
// and the upload size per minute of speech.
#include "ui/capture/encoder/opuswebmencoder.h"
#include "bench/capture/speech.h"
#include "ui/capture/meter/voicemeter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <numbers>
#include <vector>

namespace {

// CPU time used by the calling thread alone, so time spent waiting or on other threads is not
// counted; nanoseconds are divided by 1e9 to give seconds.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Only check() is timed: the samples are pushed once before the loop, so every iteration reads the
// same buffered audio.
void BM_VoiceMeterCheck(benchmark::State &state)
{
    VoiceMeter meter;
    // Interleaved stereo: 2 × 2400 floats are 2400 frames, which is 50 ms at 48 kHz. In the fill
    // below, i / 2 is integer division, so both channels of a frame get the same 440 Hz sample at
    // amplitude 0.3 (i = 0 and i = 1 share t = 0).
    std::vector<float> frames(2 * 2400);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(0.3 * std::sin(2 * std::numbers::pi * 440 * double(i / 2) / 48000));
    meter.push(frames.data(), 2400, 2);
    double energy = 0;
    for (auto _ : state) {
        // Adding each result into energy and passing it to DoNotOptimize keeps the compiler from
        // dropping the call.
        energy += meter.check();
        benchmark::DoNotOptimize(energy);
    }
}
BENCHMARK(BM_VoiceMeterCheck)->Unit(benchmark::kMicrosecond);

// A minute of continuous speech through the encoder as the recorder feeds it (10 ms
// periods, a chunk every second).
void BM_EncodeMinuteOfSpeech(benchmark::State &state)
{
    // Static, so espeak-ng runs once for all runs of this benchmark. An empty result means no
    // speech could be made.
    static const Speech speech = makeSpeech(60.0);
    if (speech.samples.empty()) {
        state.SkipWithError("no speech (is espeak-ng installed?)");
        return;
    }
    // One 10 ms period in samples; at 48000 Hz this is 480.
    const int period = speech.sampleRate / 100;
    qsizetype bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        // The CPU time includes creating the encoder and finishing it, not just the writes.
        const double cpuStart = threadCpuSeconds();
        auto created = OpusWebmEncoder::create({speech.sampleRate, 1});
        // If create returned its other alternative, std::get throws std::bad_variant_access.
        auto &encoder = *std::get<std::unique_ptr<OpusWebmEncoder>>(created);
        bytes = 0;
        size_t at = 0;
        int periods = 0;
        // Only whole periods are written. A tail shorter than one period is not encoded.
        while (at + size_t(period) <= speech.samples.size()) {
            (void)encoder.write(speech.samples.data() + at, period);
            at += size_t(period);
            // Every 100 periods (one second) the encoded chunk is taken, as the recorder does.
            if (++periods % 100 == 0)
                bytes += encoder.takeChunk().size();
        }
        // bytes and cpu are reset or overwritten on each iteration, so the counters describe the
        // last iteration only.
        bytes += encoder.finish().size();
        cpu = threadCpuSeconds() - cpuStart;
    }
    const double audioSeconds = double(speech.samples.size()) / speech.sampleRate;
    // KiB per minute: for 60 s of audio the ×60/60 cancels, leaving the total size in KiB.
    state.counters["upload_KB_per_min"] = double(bytes) / 1024.0 / audioSeconds * 60.0;
    // For example, 0.6 s of CPU for 60 s of audio gives 1 % of one core.
    state.counters["cpu_pct_of_one_core"] = cpu / audioSeconds * 100.0;
}
// The number of iterations is fixed at three, because each one encodes a full minute.
BENCHMARK(BM_EncodeMinuteOfSpeech)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
