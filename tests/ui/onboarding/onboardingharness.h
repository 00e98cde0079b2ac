#pragma once

// Onboarding on the offscreen platform against the loopback FakeService, with the in-memory
// stores, clock and shell and a microphone fed by the test: on its own (the overlay) or
// inside the real main screen.
#include "tests/ui/capture/fakemicrophone.h"
#include "ui/common/qml/motion.h"
#include "ui/onboarding/onboardingcontroller.h"
#include "tests/support/quickitems.h"
#include "tests/support/screenshot.h"
#include "tests/support/testservices.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <memory>

// X11 keycodes (evdev + 8) of the keys the tests press.
namespace scancode {
inline constexpr quint32 Escape = 9, Digit1 = 10, Backspace = 22, Tab = 23, Enter = 36, ControlLeft = 37, KeyA = 38,
                         ShiftLeft = 50, Comma = 59, ShiftRight = 62, NumpadMultiply = 63, F5 = 71, F11 = 95,
                         Delete = 119, MetaLeft = 133;
}

// The overlay or the main screen over the test's outside world (TestServices) and a
// microphone fed by the test; the view goes first.
struct OnboardingHarness : TestServices
{
    explicit OnboardingHarness(qint64 nowMs = 1'700'000'000'000)
        : TestServices(nowMs)
    {
        (void)tokens.setToken(QStringLiteral("secret"));
    }

    ~OnboardingHarness() { releaseWindow(view); }
    OnboardingHarness(const OnboardingHarness &) = delete;
    OnboardingHarness &operator=(const OnboardingHarness &) = delete;

    // Loads `url` at the given size with every animation instant; false when it did not load.
    bool load(const QString &url, QSize size)
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppServices::attach(view->engine(), &services);
        // Importing the module once registers its types, so its Motion can be reached
        // before the first screen loads.
        QQmlComponent importer(view->engine());
        importer.setData("import Zub.Common\nimport Zub.Workspace\nimport QtQuick\nItem {}", QUrl());
        std::unique_ptr<QObject>(importer.create());
        auto *motion = view->engine()->singletonInstance<Motion *>(qmlTypeId("Zub.Common", 1, 0, "Motion"));
        if (!motion)
            return false;
        motion->setReduced(true);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->setSource(QUrl(url));
        if (view->status() != QQuickView::Ready)
            return false;
        view->show();
        return true;
    }

    // The overlay on its own; its flow, or null.
    OnboardingFlow *loadOverlay(QSize size)
    {
        if (!load(QStringLiteral("qrc:/qt/qml/Zub/Onboarding/OnboardingOverlay.qml"), size))
            return nullptr;
        return attachMicrophones(view->rootObject());
    }

    OnboardingFlow *attachMicrophones(QQuickItem *overlay)
    {
        auto *controller = overlay ? overlay->property("controller").value<OnboardingController *>() : nullptr;
        if (!controller)
            return nullptr;
        controller->setAudioSourceFactory(&microphones);
        return controller->flow();
    }

    void key(QEvent::Type type, quint32 scanCode, bool autoRepeat = false)
    {
        QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, scanCode, 0, 0, QString(), autoRepeat);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    void press(quint32 scanCode, bool autoRepeat = false) { key(QEvent::KeyPress, scanCode, autoRepeat); }
    void release(quint32 scanCode) { key(QEvent::KeyRelease, scanCode); }

    // Clicks the centre of the named item; false when there is none or it can't be seen.
    bool click(const QString &name)
    {
        QQuickItem *item = findItem(view->rootObject(), name);
        if (!item || !item->isVisible())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    // Saves what the window shows as onboarding-<name>.png when screenshots are wanted.
    void screenshot(const QString &name)
    {
        QVERIFY(saveScreenshot(*view, QStringLiteral("onboarding-") + name + QStringLiteral(".png")));
    }

    FakeMicrophones microphones;
    std::unique_ptr<QQuickView> view;
};
