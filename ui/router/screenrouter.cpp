/*
 * Shows one screen item at a time inside the host. navigate() defers to show(), which tears down
 * the old screen and its context, resolves the route through the asset table to a screen URL and
 * builds it. A route whose asset is not HTML, or whose file is not among the resources, gets the
 * not-found screen. A screen that fails to build is replaced by the not-found screen, once.
 */
#include "ui/router/screenrouter.h"

#include "ui/router/assetresolver.h"
#include "ui/router/packagedassets.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace {

bool screenFileExists(const QUrl &url)
{
    // Only qrc URLs count, checked as resource paths: qrc:/qt/qml/X.qml is looked up as
    // :/qt/qml/X.qml.
    if (url.scheme() != u"qrc"_s)
        return false;
    return QFile::exists(u":"_s + url.path());
}

} // namespace

ScreenRouter::ScreenRouter(QQmlEngine &engine, QQuickItem &host, const AssetTable &assets, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_host(host)
    , m_assets(assets)
{ }

ScreenRouter::~ScreenRouter()
{
    destroyCurrent();
}

void ScreenRouter::navigate(const QString &route)
{
    // Queued, so the calling screen's handler returns before destroyCurrent() deletes that screen;
    // the route is captured by value.
    QMetaObject::invokeMethod(
        this,
        [this, route] {
            show(route);
        },
        Qt::QueuedConnection);
}

QUrl ScreenRouter::screenFor(const QString &route) const
{
    const QUrl notFound(QString::fromLatin1(PackagedScreen::NotFound));
    const std::optional<ResolvedAsset> asset = resolveAsset(m_assets, route);
    // An entry that is not HTML, such as /favicon.ico, cannot be a screen.
    if (!asset || asset->mediaType != "text/html")
        return notFound;
    const QUrl url(QString::fromUtf8(asset->content));
    return screenFileExists(url) ? url : notFound;
}

void ScreenRouter::show(const QString &route)
{
    destroyCurrent();
    const QUrl url = screenFor(route);
    // Each screen gets a fresh context, parented to the router so it is freed with it too.
    m_context = new QQmlContext(m_engine.rootContext(), this);
    QQuickItem *item = build(url, m_context);
    m_screenUrl = url;
    // If the not-found screen itself fails, there is no second try: m_screen stays null, yet
    // screenChanged still fires.
    if (!item && url != QUrl(QString::fromLatin1(PackagedScreen::NotFound))) {
        m_screenUrl = QUrl(QString::fromLatin1(PackagedScreen::NotFound));
        item = build(m_screenUrl, m_context);
    }
    m_screen = item;
    m_route = route;
    emit screenChanged();
}

QQuickItem *ScreenRouter::build(const QUrl &url, QQmlContext *context)
{
    QQmlComponent component(&m_engine, url, QQmlComponent::PreferSynchronous);
    if (component.isError()) {
        qWarning().noquote() << "zub: cannot load screen" << url.toString() << component.errorString();
        return nullptr;
    }
    QObject *object = component.beginCreate(context);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning().noquote() << "zub: screen" << url.toString() << "is not an Item";
        delete object;
        return nullptr;
    }
    // C++ ownership keeps the QML engine from collecting the screen; only destroyCurrent() deletes
    // it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(&m_host);
    item->setParent(&m_host);
    component.completeCreate();
    // Screens fill their host even when they do not say so themselves.
    QQmlProperty(item, u"anchors.fill"_s).write(QVariant::fromValue(&m_host));
    return item;
}

void ScreenRouter::destroyCurrent()
{
    // Before the first show() there is nothing to discard, so no discard signals fire.
    if (!m_screen && !m_context)
        return;
    emit aboutToDiscardScreen();
    // The item is deleted before the context it was created in.
    delete m_screen.data();
    m_screen.clear();
    delete m_context;
    m_context = nullptr;
    emit screenDiscarded();
}
