// The recording control on the offscreen platform: what it shows while a recording runs,
// its buttons, and a screenshot in the build folder for a look by eye.
#include "tests/ui/capture/fakemicrophone.h"
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "tests/support/faketime.h"
#include "ui/service/networkapiclient.h"
#include "ui/capture/recording/recordingcontroller.h"
#include "tests/support/screenshot.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/model/workspace.h"

#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives the recording pill through a RecordingController built on fakes: a fake service,
// in-memory token and key-value stores, fake time and fake microphones. Each test loads the pill's
// host QML into a QQuickView with the controller as an initial property, then checks what the pill
// shows as recording starts, pauses, resumes and stops. Time only moves when the test advances the
// fake clock, so the timer text follows the test's own steps. The first test also saves
// screenshots when a screenshot folder is set.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)

using namespace Qt::StringLiterals;

class TestRecordingPill : public QObject
{
    Q_OBJECT

private:
    // Looks up a descendant of the root item by objectName and returns null when none matches or
    // the type differs.
    template<typename T = QQuickItem>
    T *child(QQuickView &view, const char *name)
    {
        return view.rootObject()->findChild<T *>(QString::fromLatin1(name));
    }

    void click(QQuickView &view, QQuickItem *item)
    {
        // QTest::mouseClick takes window coordinates, so the item's centre is mapped to scene
        // coordinates first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void showsTheRunningRecording()
    {
        FakeService fake;
        fake.on("POST", u"/api/notes"_s).reply(200, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, u"n1"_s}}}});
        MemoryTokenStore tokens;
        MemoryKeyValueStore store;
        FakeTime time;
        NetworkApiClient api(fake.baseUrl(), tokens, QString());
        Workspace workspace({api, store, time, time});
        Navigation navigation(workspace);
        FakeMicrophones microphones;
        int stopped = 0;
        // The callback only counts how many times the controller hands back a finished recording;
        // the test expects exactly one after Stop.
        RecordingController recorder({workspace, navigation, microphones, time, time},
                                     [&stopped](std::shared_ptr<RecordingContext>) {
                                         ++stopped;
                                     });

        QQuickView view;
        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        view.setInitialProperties({{u"recorder"_s, QVariant::fromValue(&recorder)}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(ZUB_PILL_HOST)));
        // If loading fails, the first QML error becomes the failure message.
        QVERIFY2(view.status() == QQuickView::Ready,
                 qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto *pill = child(view, "recordingPill");
        QVERIFY(pill);
        // The pill stays hidden until a recording starts.
        QVERIFY(!pill->isVisible());

        recorder.startRecording();
        QVERIFY(pill->isVisible());
        // Twenty-five 100 ms steps of fake time make 2500 ms, which the timer shows as 0:02, so it
        // counts whole seconds only.
        for (int i = 0; i < 25; ++i) {
            microphones.last->speak(100, 0.5, true);
            time.advance(100);
        }
        QCOMPARE(recorder.timerText(), u"0:02"_s);
        auto *bars = child(view, "levelBars");
        QCOMPARE(bars->childItems().size(), 16 + 1); // the bars and their Repeater
        // Checks that the window can be rendered to an image on the offscreen platform.
        QVERIFY(!view.grabWindow().isNull());
        // Screenshots are taken only when a screenshot folder is configured, so normal runs skip
        // the waits.
        if (!screenshotFolder().isEmpty()) {
            QTest::qWait(500); // the picture shows the rise and the bar animations settled
            QVERIFY(saveScreenshot(view, u"recording-pill.png"_s));
        }

        auto *pause = child(view, "pauseButton");
        QCOMPARE(pause->property("text").toString(), u"Pause recording"_s);
        // The same button both pauses and resumes, and its text follows the controller's paused
        // state.
        click(view, pause);
        QVERIFY(recorder.paused());
        QCOMPARE(pause->property("text").toString(), u"Resume recording"_s);
        if (!screenshotFolder().isEmpty()) {
            QTest::qWait(300);
            QVERIFY(saveScreenshot(view, u"recording-pill-paused.png"_s));
        }
        click(view, pause);
        QVERIFY(!recorder.paused());

        auto *stop = child(view, "stopButton");
        QCOMPARE(stop->property("text").toString(), u"Stop recording"_s);
        click(view, stop);
        QVERIFY(!recorder.recording());
        QVERIFY(!pill->isVisible());
        // QTRY_COMPARE polls, so the stop callback may arrive after the click returns.
        QTRY_COMPARE(stopped, 1);
    }

    // Runs the rise test once with motion and once with reduced motion.
    void risesTwentyPixelsUnlessMotionIsReduced_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }

    void risesTwentyPixelsUnlessMotionIsReduced()
    {
        QFETCH(bool, reduced);
        FakeService fake;
        MemoryTokenStore tokens;
        MemoryKeyValueStore store;
        FakeTime time;
        NetworkApiClient api(fake.baseUrl(), tokens, QString());
        Workspace workspace({api, store, time, time});
        Navigation navigation(workspace);
        FakeMicrophones microphones;
        RecordingController recorder({workspace, navigation, microphones, time, time},
                                     [](std::shared_ptr<RecordingContext>) {});
        QQuickView view;
        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        // reducedMotion is set before the source loads, so the pill already knows the setting when
        // the recording starts.
        view.setInitialProperties({{u"recorder"_s, QVariant::fromValue(&recorder)}, {u"reducedMotion"_s, reduced}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(ZUB_PILL_HOST)));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *pill = child(view, "recordingPill");
        auto *rise = pill->findChild<QObject *>(u"pillRise"_s);
        auto *pillUp = pill->findChild<QObject *>(u"pillUp"_s);
        QVERIFY(rise && pillUp);

        recorder.startRecording();
        QVERIFY(pill->isVisible());
        // The rise animation runs only when motion is not reduced.
        QCOMPARE(pillUp->property("running").toBool(), !reduced);
        if (reduced) {
            // With reduced motion the pill appears in place and fully opaque at once, without any
            // animation frames.
            QCOMPARE(rise->property("y").toReal(), 0.0);
            QCOMPARE(pill->opacity(), 1.0);
        } else {
            QCOMPARE(pill->property("riseDistance").toReal(), 20.0);
            // The offset first sits between 0 and the 20 pixel rise distance, then eases back to 0
            // while the opacity reaches 1.
            QTRY_VERIFY(rise->property("y").toReal() > 0);
            QVERIFY(rise->property("y").toReal() <= 20.0);
            QTRY_COMPARE(rise->property("y").toReal(), 0.0);
            QTRY_COMPARE(pill->opacity(), 1.0);
        }
        // Stops the recording before the fakes go out of scope.
        recorder.stopRecording();
    }
};

QTEST_MAIN(TestRecordingPill)
#include "tst_recordingpill.moc"
