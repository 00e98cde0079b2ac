// From the moment the 200 ms hold expires to the first microphone frame, while the service
// takes 500 ms to create the note: capture must never wait for the service.
#include "ui/common/clock.h"
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "ui/capture/hotkey/gesturerecognizer.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/service/networkapiclient.h"
#include "ui/capture/audio/qtaudiosource.h"
#include "ui/capture/recording/recordingcontroller.h"
#include "ui/common/timer.h"
#include "ui/capture/pipeline/transcriptionpipeline.h"
#include "ui/workspace/model/workspace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

// Builds the real recording stack against a fake service and runs ten press, hold and release
// trials. It prints the spread of the delay from the start callback to the first captured frame,
// and the median time spent inside startRecording().
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Without a default input no frame can ever arrive, so the run stops here with status 1.
    if (QMediaDevices::defaultAudioInput().isNull()) {
        std::fprintf(stderr, "no audio input: start a sound server first (run-latency.sh does)\n");
        return 1;
    }

    FakeService fake;
    // Note creation answers only after 500 ms. A start that waited for this reply would push every
    // latency above 500 ms.
    fake.on("POST", u"/api/notes"_s).delay(500).reply(200, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, u"n1"_s}}}});
    // Transcription answers at once with an empty transcript, so each finished recording completes
    // through the pipeline.
    fake.on("POST", u"/api/transcribe"_s).reply(200, QJsonObject{{u"transcript"_s, QString()}});
    MemoryTokenStore tokens;
    MemoryKeyValueStore store;
    SystemClock clock;
    QtTimerFactory timers;
    NetworkApiClient api(fake.baseUrl(), tokens, QString());
    Workspace workspace({api, store, clock, timers});
    Navigation navigation(workspace);
    QtAudioSourceFactory microphones;
    TranscriptionPipeline pipeline({workspace, timers});
    // Every recording the controller finishes is passed, as its context, to the pipeline for
    // transcription.
    RecordingController recorder({workspace, navigation, microphones, clock, timers},
                                 [&pipeline](std::shared_ptr<RecordingContext> c) {
                                     pipeline.transcribeRecording(c);
                                 });

    QElapsedTimer sinceHoldExpiry;
    std::vector<double> latencies;
    std::vector<double> startCost; // of which: the start itself, microphone opening included
    bool pushToTalk = false;
    // The first callback starts a push-to-talk recording and is where timing begins. The clock
    // restarts just before startRecording(), so startCost holds the time spent inside that call.
    // The second callback clears the flag and stops. The third and fourth start and stop without
    // touching the flag. The last two report the recording state and the flag.
    GestureRecognizer gestures(clock, timers,
                               {[&] {
                                    sinceHoldExpiry.start();
                                    pushToTalk = true;
                                    recorder.startRecording();
                                    startCost.push_back(double(sinceHoldExpiry.nsecsElapsed()) / 1e6);
                                },
                                [&] {
                                    pushToTalk = false;
                                    recorder.stopRecording();
                                },
                                [&] {
                                    recorder.startRecording();
                                },
                                [&] {
                                    recorder.stopRecording();
                                },
                                [&] {
                                    return recorder.recording();
                                },
                                [&] {
                                    return pushToTalk;
                                }});
    // Each first frame records the time since the most recent restart of sinceHoldExpiry.
    QObject::connect(&recorder, &RecordingController::firstFrameCaptured, &app, [&] {
        latencies.push_back(double(sinceHoldExpiry.nsecsElapsed()) / 1e6);
    });

    constexpr int Trials = 10;
    int trial = 0;
    // Each call presses, releases 900 ms later, then calls itself again 700 ms after that. Because
    // the check is trial++ == Trials, the eleventh call quits, after ten trials of about 1.6 s
    // each.
    std::function<void()> next = [&] {
        if (trial++ == Trials) {
            app.quit();
            return;
        }
        gestures.press();
        QTimer::singleShot(900, &app, [&] {
            gestures.release();
            QTimer::singleShot(700, &app, next);
        });
    };
    // A zero delay runs the first trial from inside app.exec(), once the event loop is running.
    QTimer::singleShot(0, &app, next);
    app.exec();

    // An empty list means no trial captured a frame.
    if (latencies.empty()) {
        std::fprintf(stderr, "no microphone frame arrived\n");
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("hold expiry -> first microphone frame (service answers after 500 ms), %zu trials:\n",
                latencies.size());
    // The median is the element at index size / 2. With ten values this is index 5, the upper of
    // the two middle values.
    std::printf("  min %.1f ms   median %.1f ms   max %.1f ms\n", latencies.front(), latencies[latencies.size() / 2],
                latencies.back());
    std::sort(startCost.begin(), startCost.end());
    // startCost is filled only by the start callback, so its count can differ from the count of
    // latencies.
    std::printf("  of which startRecording() itself: median %.1f ms\n", startCost[startCost.size() / 2]);
    return 0;
}
