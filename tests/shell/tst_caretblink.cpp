// The caret blinks while the user works and holds still once they stop, on a fake clock.
#include "shell/app/caretblinklimit.h"
#include "tests/support/faketime.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>

using namespace Qt::StringLiterals;

class CaretBlinkTest : public QObject
{
    Q_OBJECT

    QStyleHints &hints() { return *QGuiApplication::styleHints(); }

    // Read through the callback from focus(), so a test can change whether a text field has the
    // focus after the CaretBlinkLimit is made.
    bool m_fieldFocused = true;
    // Returns a callback that reports m_fieldFocused at the moment it is called, not its value
    // when made.
    CaretBlinkLimit::FocusTakesText focus()
    {
        return [this] {
            return m_fieldFocused;
        };
    }

    // The limit sees input sent to any object, as wakesOnInput shows, so a key press to a
    // throwaway object stands for the user typing.
    static void press()
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QObject target;
        QCoreApplication::sendEvent(&target, &key);
    }

private slots:
    void init()
    {
        // Each test starts with a desktop blink period of 1000 ms and a focused field, since a
        // test may change both.
        hints().setCursorFlashTime(1000);
        m_fieldFocused = true;
    }

    void blinksForAWhileThenHoldsStill()
    {
        FakeTime time;
        CaretBlinkLimit caret(hints(), time, focus());
        // One millisecond before the limit the caret still blinks at the desktop's rate; the last
        // millisecond stops it by setting the flash time to 0.
        time.advance(CaretBlinkLimit::BlinkForMs - 1);
        QCOMPARE(hints().cursorFlashTime(), 1000);
        time.advance(1);
        QVERIFY(caret.resting());
        QCOMPARE(hints().cursorFlashTime(), 0);
    }

    void wakesOnInput_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("wakes");
        // Key presses, committed input-method text, button presses and focus changes wake the
        // caret; pointer motion and key releases do not.
        QTest::newRow("a key") << int(QEvent::KeyPress) << true;
        QTest::newRow("input-method text") << int(QEvent::InputMethod) << true;
        QTest::newRow("a press") << int(QEvent::MouseButtonPress) << true;
        QTest::newRow("a focus change") << int(QEvent::FocusIn) << true;
        QTest::newRow("a pointer passing over") << int(QEvent::MouseMove) << false;
        QTest::newRow("a key let go") << int(QEvent::KeyRelease) << false;
    }

    void wakesOnInput()
    {
        QFETCH(int, type);
        QFETCH(bool, wakes);
        FakeTime time;
        CaretBlinkLimit caret(hints(), time, focus());
        time.advance(CaretBlinkLimit::BlinkForMs);
        QVERIFY(caret.resting());

        QObject target;
        const QPointF at(5, 5);
        switch (QEvent::Type(type)) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            QKeyEvent key(QEvent::Type(type), Qt::Key_A, Qt::NoModifier, u"a"_s);
            QCoreApplication::sendEvent(&target, &key);
            break;
        }
        case QEvent::InputMethod: {
            QInputMethodEvent text;
            text.setCommitString(u"é"_s);
            QCoreApplication::sendEvent(&target, &text);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove: {
            // A press carries the left button; a move carries none, like a pointer merely passing
            // over.
            QMouseEvent mouse(QEvent::Type(type), at, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&target, &mouse);
            break;
        }
        // Only the FocusIn row reaches this branch.
        default: {
            QFocusEvent focus(QEvent::FocusIn);
            QCoreApplication::sendEvent(&target, &focus);
            break;
        }
        }
        QCOMPARE(!caret.resting(), wakes);
        QCOMPARE(hints().cursorFlashTime(), wakes ? 1000 : 0);
        if (!wakes)
            return;
        // Each input gives it the whole time again.
        time.advance(CaretBlinkLimit::BlinkForMs - 1);
        QVERIFY(!caret.resting());
        time.advance(1);
        QVERIFY(caret.resting());
    }

    // With no field focused there is no caret to stop, and no timer wakes the program for it;
    // a field focused later starts the count.
    void countsOnlyWhileAFieldHasTheFocus()
    {
        m_fieldFocused = false;
        FakeTime time;
        CaretBlinkLimit caret(hints(), time, focus());
        // With no field focused from the start, even twice the limit does not rest the caret.
        time.advance(CaretBlinkLimit::BlinkForMs * 2);
        QVERIFY(!caret.resting());

        m_fieldFocused = true;
        press();
        // Half the limit passes while focused. After the focus leaves, twice the limit more still
        // leaves the flash time at 1000.
        time.advance(CaretBlinkLimit::BlinkForMs / 2);
        // The focus leaves the field: the count stops with it.
        m_fieldFocused = false;
        press();
        time.advance(CaretBlinkLimit::BlinkForMs * 2);
        QVERIFY(!caret.resting());
        QCOMPARE(hints().cursorFlashTime(), 1000);
    }

    void leavesBlinkingOffAlone()
    {
        // With the desktop's blinking off (0), the limit never reports resting and leaves the 0 in
        // place.
        hints().setCursorFlashTime(0);
        FakeTime time;
        CaretBlinkLimit caret(hints(), time, focus());
        press();
        time.advance(CaretBlinkLimit::BlinkForMs * 2);
        QCOMPARE(hints().cursorFlashTime(), 0);
        QVERIFY(!caret.resting());
    }

    void givesTheDesktopsBlinkBackWhenGone()
    {
        FakeTime time;
        {
            CaretBlinkLimit caret(hints(), time, focus());
            time.advance(CaretBlinkLimit::BlinkForMs);
            QCOMPARE(hints().cursorFlashTime(), 0);
        }
        // Leaving the scope destroys the limit, which puts back the desktop's 1000 ms it had set
        // to 0.
        QCOMPARE(hints().cursorFlashTime(), 1000);
    }
};

QTEST_MAIN(CaretBlinkTest)
#include "tst_caretblink.moc"
