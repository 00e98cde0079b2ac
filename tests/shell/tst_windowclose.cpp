// Closing the main window: hidden behind a tray, minimised where there is none (told once),
// and brought back minimised when the tray goes away while it is hidden.
#include "shell/app/stillrunningnotice.h"
#include "shell/app/windowclosehandler.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

class WindowCloseTest : public QObject
{
    Q_OBJECT

private slots:
    void closing_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("visibleAfter");
        QTest::addColumn<bool>("minimisedAfter");
        QTest::addColumn<int>("toldAfterTwoCloses");
        // Each row closes twice, so the expected count shows whether the notice callback ran on
        // every close, on the first only, or never.
        QTest::newRow("with a tray: hidden, nothing said") << true << false << false << 0;
        QTest::newRow("without a tray: minimised, said once") << false << true << true << 1;
    }

    void closing()
    {
        QFETCH(bool, tray);
        QWindow window;
        window.show();
        int told = 0;
        // The tray lambda copies the row's flag, while the notice lambda counts its calls into
        // told, which the last check reads.
        new WindowCloseHandler(
            window,
            [tray] {
                return tray;
            },
            [&told] {
                ++told;
            });
        for (int i = 0; i < 2; ++i) {
            // Restoring before each close makes the second close start from the same normal state
            // as the first.
            window.showNormal();
            QVERIFY(!window.close()); // the close is refused: zub keeps running
        }
        QTEST(window.isVisible(), "visibleAfter");
        QTEST(window.windowStates().testFlag(Qt::WindowMinimized), "minimisedAfter");
        QTEST(told, "toldAfterTwoCloses");
    }

    void a_lost_tray_brings_a_hidden_window_back_minimised()
    {
        QWindow window;
        window.show();
        bool tray = true;
        auto *handler = new WindowCloseHandler(
            window,
            [&tray] {
                return tray;
            },
            [] {});
        handler->trayLost(); // shown: nothing to bring back
        QVERIFY(window.isVisible());
        QVERIFY(!window.windowStates().testFlag(Qt::WindowMinimized));
        // With the tray still present, closing is expected to hide the window rather than minimise
        // it.
        window.close();
        QVERIFY(!window.isVisible());
        // The lambda reads tray by reference, so from here on the handler sees no tray.
        tray = false;
        handler->trayLost();
        QVERIFY(window.isVisible());
        QVERIFY(window.windowStates().testFlag(Qt::WindowMinimized));
    }

    void the_notice_names_the_recording_key()
    {
        QCOMPARE(stillRunningText(u"F8"_s), u"zub keeps running — press F8 anywhere to record"_s);
        QCOMPARE(stillRunningText(u"Super+Space"_s), u"zub keeps running — press Super+Space anywhere to record"_s);
        // An empty key is expected to drop the press-to-record wording in favour of the minimised
        // one.
        QCOMPARE(stillRunningText({}), u"zub keeps running — its window is minimised"_s);
    }
};

QTEST_MAIN(WindowCloseTest)
#include "tst_windowclose.moc"
