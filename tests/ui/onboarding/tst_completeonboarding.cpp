// The end of onboarding against the loopback FakeService: the flow's last step (the
// onboarded flag, the chosen modes, the "Journal" fallback, a custom mode) and
// completeOnboarding in the main screen (the local flag, the switch, the key, the modes
// replaced locally and then on the service in the right order).
#include "ui/onboarding/completeonboarding.h"
#include "tests/ui/capture/fakemicrophone.h"
#include "tests/support/fakeservice.h"
#include "tests/support/fakestores.h"
#include "tests/support/faketime.h"
#include "ui/service/networkapiclient.h"
#include "ui/onboarding/onboardingflow.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/model/workspace.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Wraps a payload in the {"data": ...} envelope the fake uses for mode lists and single records.
QJsonObject dataOf(const QJsonValue &value)
{
    return {{u"data"_s, value}};
}

// A mode record as the fake returns it. The prompt is a fixed "p" because the tests compare ids
// and names only.
QJsonObject modeRecord(const QString &id, const QString &name)
{
    return {{u"id"_s, id}, {u"name"_s, name}, {u"prompt"_s, u"p"_s}};
}

} // namespace

// init builds fresh fakes and default routes before each test, and cleanup tears them down, so no
// test sees another's requests or stored values.
class TestCompleteOnboarding : public QObject
{
    Q_OBJECT

private:
    // Owned through the QObject parent, but cleanup deletes it explicitly once the workspace that
    // reaches it through `api` is gone.
    FakeService *fake = nullptr;
    std::unique_ptr<MemoryTokenStore> tokens;
    std::unique_ptr<MemoryKeyValueStore> store;
    std::unique_ptr<FakeTime> time;
    std::unique_ptr<NetworkApiClient> api;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<ServiceApi> service;
    std::unique_ptr<FakeMicrophones> microphones;
    // Every request, in the order it arrived.
    QList<QPair<QString, qint64>> arrivals;
    // Started in init; gives each entry in arrivals its elapsed milliseconds.
    QElapsedTimer clock;

    // endings and reloads count calls of the completion's end and reload callbacks, and currentKey
    // is what its key getter returns. init resets all three.
    int endings = 0;
    int reloads = 0;
    QString currentKey = u"Meta"_s;

    // Bundles the store and workspace with three callbacks: one counts endings, one returns
    // currentKey as the key in use, and one counts reloads.
    OnboardingCompletion completion()
    {
        return {*store, *workspace,
                [this] {
                    ++endings;
                },
                [this] {
                    return currentKey;
                },
                [this] {
                    ++reloads;
                }};
    }

    // `chosen` is captured by reference, so it must outlive the flow; startZubbing writes the
    // handed-over modes into it.
    std::unique_ptr<OnboardingFlow> makeFlow(QList<ChosenMode> &chosen)
    {
        auto flow = std::make_unique<OnboardingFlow>(
            OnboardingFlow::Dependencies{*service, *store, *microphones, *time, *time},
            [&chosen](const QList<ChosenMode> &modes) {
                chosen = modes;
            });
        // Straight to the modes: set up, skip the microphone (narrow, so no key pick).
        flow->setNarrow(true);
        // Narrow, so setUp leads straight to the microphone and skip goes on to Modes, as the step
        // table expects.
        flow->setUp();
        flow->skip();
        return flow;
    }

    // Ids of the workspace's modes in list order, to watch local replacement and the later swap to
    // server ids.
    [[nodiscard]] QStringList localIds() const
    {
        QStringList ids;
        for (const ws::Mode &mode : workspace->modes()->items())
            ids << mode.id;
        return ids;
    }

private slots:
    // Defaults for each test: the server lists old1 and old2, both DELETEs succeed, PATCH /api/me
    // succeeds, and POST answers with id "srv-" plus the posted name.
    void init()
    {
        fake = new FakeService(this);
        tokens = std::make_unique<MemoryTokenStore>();
        (void)tokens->setToken(u"secret"_s);
        store = std::make_unique<MemoryKeyValueStore>();
        time = std::make_unique<FakeTime>();
        api = std::make_unique<NetworkApiClient>(fake->baseUrl(), *tokens, QString());
        fake->watch(*api);
        workspace = std::make_unique<Workspace>(Workspace::Dependencies{*api, *store, *time, *time});
        service = std::make_unique<ServiceApi>(*api);
        microphones = std::make_unique<FakeMicrophones>();
        endings = 0;
        reloads = 0;
        currentKey = u"Meta"_s;
        arrivals.clear();
        clock.start();
        // Logs "METHOD path" with the elapsed time for every request, so the order of sending can
        // be checked.
        connect(fake, &FakeService::requestReceived, this, [this](const RecordedRequest &request) {
            arrivals.append({QString::fromLatin1(request.method) + u' ' + request.path, clock.elapsed()});
        });

        fake->on("GET", u"/api/modes"_s)
            .reply(200, dataOf(QJsonArray{modeRecord(u"old1"_s, u"Testing"_s), modeRecord(u"old2"_s, u"Meeting"_s)}));
        fake->on("DELETE", u"/api/modes/old1"_s).reply(200, QJsonObject{{u"ok"_s, true}});
        fake->on("DELETE", u"/api/modes/old2"_s).reply(200, QJsonObject{{u"ok"_s, true}});
        // The id comes from the posted name, so "Action items" gets "srv-Action items" and each
        // local mode can be matched to its answer.
        fake->on("POST", u"/api/modes"_s).handle([](const RecordedRequest &request) {
            const QString name = request.json().value(u"name"_s).toString();
            return FakeReply::json(200, dataOf(modeRecord(u"srv-"_s + name, name)));
        });
        fake->on("PATCH", u"/api/me"_s).reply(200, dataOf(QJsonObject{}));
    }

    // The workspace goes before the fake, and `fake` is left dangling until init sets it again.
    void cleanup()
    {
        workspace.reset();
        delete fake;
    }

    // By default only decisions (0) and actions (1) are on. Toggling 3 on and 0 off leaves actions
    // then questions, in preset order rather than toggle order.
    void startZubbingMarksTheAccountAndHandsOverTheEnabledPresets()
    {
        QList<ChosenMode> chosen;
        auto flow = makeFlow(chosen);
        QCOMPARE(flow->currentStep(), OnboardingStep::Modes);
        flow->togglePreset(3); // Questions on
        flow->togglePreset(0); // Decisions off
        flow->startZubbing();
        QCOMPARE(flow->currentStep(), OnboardingStep::Finished);
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.at(0).id, u"actions"_s);
        QCOMPARE(chosen.at(1).id, u"questions"_s);
        QCOMPARE(chosen.at(1).emoji, u"🔍"_s);
        // The onboarded flag is sent asynchronously, so QTRY waits for the PATCH before its body
        // is compared.
        QTRY_VERIFY(fake->last("PATCH", u"/api/me"_s).has_value());
        QCOMPARE(fake->last("PATCH", u"/api/me"_s)->json(), (QJsonObject{{u"onboarded"_s, true}}));
    }

    // Turning off both defaults leaves nothing on, so the flow hands over the Journal fallback,
    // and completeOnboarding creates it on the service.
    void allPresetsOffGiveOneJournal()
    {
        QList<ChosenMode> chosen;
        auto flow = makeFlow(chosen);
        flow->togglePreset(0);
        flow->togglePreset(1);
        flow->startZubbing();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).name, u"Journal"_s);

        completeOnboarding(completion(), chosen);
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/modes"_s).size(), 1);
        QCOMPARE(
            fake->last("POST", u"/api/modes"_s)->json(),
            (QJsonObject{{u"name"_s, u"Journal"_s},
                         {u"prompt"_s, u"Clean up the transcript. Keep my voice and tone. Just make it readable."_s}}));
        // The local id starts as "journal" and becomes the server's "srv-Journal" once the POST
        // answers.
        QTRY_COMPARE(localIds(), QStringList{u"srv-Journal"_s});
    }

    void customModeWithAnEmptyPrompt()
    {
        QList<ChosenMode> chosen;
        auto flow = makeFlow(chosen);
        flow->togglePreset(0);
        flow->togglePreset(1);
        // The emoji field keeps only 🎯 from the paste. The blank name keeps the form open, while
        // "Standup" adds a sixth preset and closes and clears the form.
        flow->openForm();
        flow->setFormEmoji(u"😀🎯"_s);
        QCOMPARE(flow->formEmoji(), u"🎯"_s);
        flow->setFormName(u"   "_s);
        flow->addCustomMode();
        QVERIFY2(flow->formOpen(), "a blank name adds nothing");
        flow->setFormName(u"Standup"_s);
        flow->addCustomMode();
        QVERIFY(!flow->formOpen());
        QCOMPARE(flow->formName(), QString());
        QCOMPARE(flow->presets()->rowCount(), 6);
        QCOMPARE(flow->presets()->presets().last().description, u"Standup"_s);
        flow->startZubbing();

        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).emoji, u"🎯"_s);
        completeOnboarding(completion(), chosen);
        // The local mode takes the emoji as its icon at once, before the POST answers; the POST
        // carries only name and prompt.
        QCOMPARE(workspace->modes()->items().at(0).icon, u"🎯"_s);
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/modes"_s).size(), 1);
        QCOMPARE(fake->last("POST", u"/api/modes"_s)->json(),
                 (QJsonObject{{u"name"_s, u"Standup"_s}, {u"prompt"_s, u"Process this transcript as: Standup"_s}}));
    }

    // Holding old1's DELETE and delaying every POST by 1500 ms keeps answers back, so the order of
    // sending can be seen.
    void deletesOneAfterAnotherThenCreatesAllAtOnce()
    {
        fake->on("DELETE", u"/api/modes/old1"_s).hold();
        fake->on("POST", u"/api/modes"_s).delay(1500);
        const QList<ChosenMode> chosen{{u"decisions"_s, u"🧠"_s, u"Decisions"_s, u"d"_s},
                                       {u"actions"_s, u"⚡"_s, u"Action items"_s, u"a"_s},
                                       {u"17000"_s, u"✦"_s, u"Mine"_s, u"m"_s}};
        completeOnboarding(completion(), chosen);

        // Locally at once, with the chosen emoji as icon.
        QCOMPARE(localIds(), (QStringList{u"decisions"_s, u"actions"_s, u"17000"_s}));
        QCOMPARE(workspace->modes()->items().at(1).icon, u"⚡"_s);
        // The onboarded flag "1" and the single ending are both there right after the call, before
        // any request is answered.
        QCOMPARE(store->value(u"zub-onboarded"_s), std::optional<QString>(u"1"_s));
        QCOMPARE(endings, 1);

        // The second DELETE waits for the answer to the first.
        QTRY_COMPARE(fake->requestsTo("DELETE", u"/api/modes/old1"_s).size(), 1);
        // With old1 still held, draining the fake has not let the DELETE for old2 or any POST go
        // out.
        QVERIFY(fake->drain());
        QCOMPARE(fake->requestsTo("DELETE", u"/api/modes/old2"_s).size(), 0);
        QCOMPARE(fake->requestsTo("POST", u"/api/modes"_s).size(), 0);
        // release reports how many held requests it let go, here the one DELETE.
        QCOMPARE(fake->release("DELETE", u"/api/modes/old1"_s), 1);

        // The creations do not wait for each other: all three are out before any answer.
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/modes"_s).size(), 3);
        QCOMPARE(localIds(), (QStringList{u"decisions"_s, u"actions"_s, u"17000"_s}));
        QStringList order;
        for (const auto &arrival : std::as_const(arrivals))
            order << arrival.first;
        QCOMPARE(order,
                 (QStringList{u"GET /api/modes"_s, u"DELETE /api/modes/old1"_s, u"DELETE /api/modes/old2"_s,
                              u"POST /api/modes"_s, u"POST /api/modes"_s, u"POST /api/modes"_s}));
        // The emoji stays local: the first POST body carries no emoji field.
        QCOMPARE(fake->requestsTo("POST", u"/api/modes"_s).at(0).json().contains(u"emoji"_s), false);

        // Each local mode takes its server id when its delayed POST answers, in the same list
        // order.
        QTRY_COMPARE(localIds(), (QStringList{u"srv-Decisions"_s, u"srv-Action items"_s, u"srv-Mine"_s}));
    }

    // A 500 on the mode list means no old modes are known, so no DELETE is sent, yet the chosen
    // mode is still created.
    void failedListDeletesNothing()
    {
        fake->on("GET", u"/api/modes"_s).reply(500, QJsonObject{{u"error"_s, u"down"_s}});
        completeOnboarding(completion(), {{u"journal"_s, u"✍️"_s, u"Journal"_s, u"j"_s}});
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/modes"_s).size(), 1);
        QVERIFY(fake->drain());
        for (const RecordedRequest &request : fake->requests())
            QVERIFY(request.method != "DELETE");
    }

    // When the POST fails, the local mode keeps the id it had from the chosen mode.
    void failedCreationKeepsTheLocalId()
    {
        fake->on("POST", u"/api/modes"_s).reply(500, QJsonObject{{u"error"_s, u"no"_s}});
        completeOnboarding(completion(), {{u"journal"_s, u"✍️"_s, u"Journal"_s, u"j"_s}});
        QTRY_COMPARE(fake->requestsTo("POST", u"/api/modes"_s).size(), 1);
        QVERIFY(fake->drain());
        QCOMPARE(localIds(), QStringList{u"journal"_s});
    }

    // A reload is expected only when a stored zub-hotkey differs from the key in use. F5 over Meta
    // reloads once, while F5 over F5 and no stored key reload nothing.
    void keyIsReloadedOnlyWhenItChanged_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("reloaded");
        QTest::newRow("picked F5 while Meta") << u"F5"_s << u"Meta"_s << 1;
        QTest::newRow("picked what was current") << u"F5"_s << u"F5"_s << 0;
        QTest::newRow("nothing picked") << QString() << u"Meta"_s << 0;
    }

    void keyIsReloadedOnlyWhenItChanged()
    {
        QFETCH(QString, stored);
        QFETCH(QString, current);
        QFETCH(int, reloaded);
        // An empty row value means no key was picked, so nothing is written to the store.
        if (!stored.isEmpty())
            store->setValue(u"zub-hotkey"_s, stored);
        currentKey = current;
        completeOnboarding(completion(), {{u"journal"_s, u"✍️"_s, u"Journal"_s, u"j"_s}});
        QCOMPARE(reloads, reloaded);
    }
};

// Runs the tests under a QCoreApplication without a GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCompleteOnboarding)
#include "tst_completeonboarding.moc"
