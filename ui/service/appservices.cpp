/*
 * Keeps a process-wide map from each QML engine to its AppServices, so QML singletons and
 * controllers reach the instance of their own engine. An entry is removed when its engine is
 * destroyed, and an AppServices destroyed earlier reads as null through its QPointer.
 */
#include "ui/service/appservices.h"

#include "ui/service/servicebaseurl.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>

namespace {
QHash<const QQmlEngine *, QPointer<AppServices>> &registry()
{
    static QHash<const QQmlEngine *, QPointer<AppServices>> engines;
    return engines;
}
} // namespace

AppServices::AppServices(const ExternalServices &external, QObject *parent)
    : QObject(parent)
    , m_external(external)
{ }

void AppServices::attach(QQmlEngine *engine, AppServices *services)
{
    registry().insert(engine, services);
    QObject::connect(engine, &QObject::destroyed, engine, [engine] {
        registry().remove(engine);
    });
}

AppServices *AppServices::of(const QObject *qmlObject)
{
    const QQmlEngine *engine = qmlEngine(qmlObject);
    return engine ? registry().value(engine).data() : nullptr;
}

AppServices *AppServices::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    AppServices *services = registry().value(qmlEngine).data();
    // C++ ownership stops the QML engine from deleting the singleton it was handed; an engine with
    // nothing attached gets null.
    if (services)
        QQmlEngine::setObjectOwnership(services, QQmlEngine::CppOwnership);
    return services;
}

QUrl AppServices::serviceOrigin() const
{
    return m_external.serviceOrigin.isEmpty() ? serviceBaseUrl() : m_external.serviceOrigin;
}
