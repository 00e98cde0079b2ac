/*
 * Tests that ScreenRouter turns a route into a QML screen from an AssetTable and makes that screen
 * a child of a host item that it fills, at 800 by 600. It also checks that a missing or failing
 * screen falls back to the not-found screen. Navigation is deferred until the event loop turns,
 * and at that point the old screen and its controller are destroyed. init() and cleanup() give
 * each test a fresh engine and host, and m_site maps .html paths to test QML files, including one
 * absent from the resources and one that fails to load.
 */
#include "ui/router/assetresolver.h"
#include "ui/router/packagedassets.h"
#include "ui/router/screenrouter.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Imports the statically linked QML plugin so its types are registered with the engines these
// tests create.
Q_IMPORT_QML_PLUGIN(Zub_RouterPlugin)

using namespace Qt::StringLiterals;

namespace {

// QString form of PackagedScreen::NotFound: the content expected for not-found routes and the URL
// the router reports after a fallback.
const QString kNotFound = QString::fromLatin1(PackagedScreen::NotFound);

// Keys are .html file paths while the tests show "/login" and "/broken". The router therefore
// reaches the .html entries from extension-less routes. The favicon entry shows the table also
// holds non-screen binary assets.
AssetTable testSite()
{
    AssetTable table;
    table.add(u"/index.html"_s, "qrc:/qt/qml/ZubTest/ScreenA.qml");
    table.add(u"/login.html"_s, "qrc:/qt/qml/ZubTest/ScreenB.qml");
    table.add(u"/signup.html"_s, "qrc:/qt/qml/ZubTest/Missing.qml");
    table.add(u"/broken.html"_s, "qrc:/qt/qml/ZubTest/Broken.qml");
    table.add(u"/404.html"_s, PackagedScreen::NotFound);
    table.add(u"/favicon.ico"_s, QByteArray("\0\0\1\0", 4));
    return table;
}

} // namespace

class TestScreenRouter : public QObject
{
    Q_OBJECT

private:
    // Recreated by init() for every test function and data row, so no screen or engine state leaks
    // between tests.
    QQmlEngine *m_engine = nullptr;
    QQuickItem *m_host = nullptr;
    AssetTable m_site = testSite();

private slots:
    void init()
    {
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        // The host has no parent, so cleanup() must delete it; its 800x600 size is what every
        // screen is expected to fill.
        m_host = new QQuickItem;
        m_host->setSize(QSizeF(800, 600));
    }

    void cleanup()
    {
        // The host goes first so any items still under it are gone while the engine that created
        // them is alive.
        delete m_host;
        delete m_engine;
    }

    // Uses the production table rather than m_site. "/" and the unknown "/settings" both give
    // Main, the trailing slash in "/signup/" still gives Signup, and both "/404" and "/_not-found"
    // give the not-found screen.
    void packagedTableCarriesTheScreensAndTheIcon()
    {
        const AssetTable table = packagedAssetTable();
        const struct
        {
            QString route;
            QString content;
        } routes[] = {
            {u"/"_s, QString::fromLatin1(PackagedScreen::Main)},
            {u"/login"_s, QString::fromLatin1(PackagedScreen::Login)},
            {u"/signup/"_s, QString::fromLatin1(PackagedScreen::Signup)},
            {u"/404"_s, kNotFound},
            {u"/_not-found"_s, kNotFound},
            {u"/settings"_s, QString::fromLatin1(PackagedScreen::Main)},
        };
        for (const auto &r : routes)
            QCOMPARE(QString::fromUtf8(resolveAsset(table, r.route)->content), r.content);
        // The query string after favicon.ico does not stop the route resolving to the icon.
        const auto icon = resolveAsset(table, u"/favicon.ico?favicon.2vob68tjqpejf.ico");
        QCOMPARE(icon->mediaType, "image/x-icon");
        QVERIFY(icon->content.startsWith(QByteArray("\0\0\1\0", 4)));
        // Five entries match the four screen sources plus the icon seen above, so several routes
        // share one piece of content.
        QCOMPARE(table.contentCount(), 5);
    }

    void showsTheScreenOfEachRouteFillingTheHost_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screen");
        QTest::newRow("main") << u"/"_s << u"screenA"_s;
        QTest::newRow("login") << u"/login"_s << u"screenB"_s;
        QTest::newRow("unknown path serves main") << u"/settings"_s << u"screenA"_s;
        // "/signup" maps to Missing.qml, which is not in the resources, so the router shows the
        // not-found screen instead.
        QTest::newRow("screen missing from the build") << u"/signup"_s << u"notFoundScreen"_s;
        QTest::newRow("not found") << u"/404"_s << u"notFoundScreen"_s;
    }

    void showsTheScreenOfEachRouteFillingTheHost()
    {
        QFETCH(QString, route);
        QFETCH(QString, screen);
        ScreenRouter router(*m_engine, *m_host, m_site);
        router.show(route);
        QVERIFY(router.screen());
        QCOMPARE(router.screen()->objectName(), screen);
        QCOMPARE(router.screen()->parentItem(), m_host);
        QCOMPARE(router.screen()->width(), 800.0);
        QCOMPARE(router.screen()->height(), 600.0);
        // Only the not-found screen is checked for its title text.
        if (screen == u"notFoundScreen"_s)
            QCOMPARE(router.screen()->property("title").toString(), u"404: This page could not be found."_s);
    }

    void brokenScreenFallsBackToNotFound()
    {
        ScreenRouter router(*m_engine, *m_host, m_site);
        // Registered before show() so the load warning is consumed instead of printed; if no
        // matching warning appears, the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot load screen qrc:/qt/qml/ZubTest/Broken.qml"_s));
        router.show(u"/broken"_s);
        // The fallback loads the not-found component itself, so screenUrl reports its URL rather
        // than Broken.qml.
        QCOMPARE(router.screenUrl(), QUrl(kNotFound));
        QCOMPARE(router.screen()->objectName(), u"notFoundScreen"_s);
    }

    void navigationIsDeferredAndDestroysTheOldScreenWithItsControllers()
    {
        ScreenRouter router(*m_engine, *m_host, m_site);
        router.show(u"/"_s);
        // QPointer becomes null once its object is destroyed, letting the test observe that the
        // screen and its controller are deleted.
        QPointer<QQuickItem> first = router.screen();
        QPointer<QObject> controller = first->property("controller").value<QObject *>();
        QVERIFY(controller);

        router.navigate(u"/login"_s);
        // The screen asking for the navigation is still there until the event loop turns.
        QCOMPARE(router.screen(), first.data());
        // QTRY_COMPARE spins the event loop until the deferred navigation has run or the timeout
        // expires.
        QTRY_COMPARE(router.route(), u"/login"_s);
        QVERIFY(first.isNull());
        QVERIFY(controller.isNull());
        QCOMPARE(router.screen()->objectName(), u"screenB"_s);
        // Only the new screen remains under the host; the old one was removed, not just hidden.
        QCOMPARE(m_host->childItems().size(), 1);

        // Back to "/": a fresh screen, not the old one.
        router.navigate(u"/"_s);
        QTRY_COMPARE(router.route(), u"/"_s);
        // The main screen is built again with a live controller, not the one destroyed earlier.
        QVERIFY(router.screen()->property("controller").value<QObject *>());
    }
};

QTEST_MAIN(TestScreenRouter)
#include "tst_screenrouter.moc"
