/*
 * Shared base for the sign-in and sign-up screens. Once QML has built the object, it finds its
 * AppServices and keeps the error and busy properties, whose change signals fire only on real
 * changes. On first use it creates the Google sign-in and turns its outcome into navigation to "/"
 * or a form error.
 */
#include "ui/auth/authform.h"

#include "ui/service/apiclient.h"
#include "ui/service/appservices.h"
#include "ui/auth/googlesignin.h"
#include "ui/common/navigator.h"

#include <QDesktopServices>

AuthForm::AuthForm(QObject *parent)
    : QObject(parent)
{ }

AuthForm::~AuthForm() = default;

void AuthForm::setServices(AppServices *services)
{
    m_services = services;
}

void AuthForm::componentComplete()
{
    // Services set before completion, as tests do, are kept; only otherwise is the QML engine
    // asked for them.
    if (!m_services)
        setServices(AppServices::of(this));
    if (!m_services)
        qWarning("%s: no AppServices attached to this QML engine", metaObject()->className());
}

bool AuthForm::googleBusy() const
{
    return m_google && m_google->isRunning();
}

void AuthForm::continueWithGoogle()
{
    if (!m_services)
        return;
    if (!m_google) {
        // When the services supply no opener, the desktop's default URL handler is used instead.
        std::function<bool(const QUrl &)> open = m_services->openExternalUrl();
        if (!open)
            open = [](const QUrl &url) {
                return QDesktopServices::openUrl(url);
            };
        m_google = std::make_unique<GoogleSignIn>(m_services->api(), m_services->tokens(), m_services->serviceOrigin(),
                                                  std::move(open), m_services->timers());
        // The flow has already stopped running when either signal arrives, so googleBusy is
        // announced again before navigating or showing the error.
        connect(m_google.get(), &GoogleSignIn::succeeded, this, [this] {
            emit googleBusyChanged();
            m_services->navigator().navigate(QStringLiteral("/"));
        });
        connect(m_google.get(), &GoogleSignIn::failed, this, [this] {
            emit googleBusyChanged();
            setError(QStringLiteral("Couldn't sign in with Google"));
        });
    }
    // The signal follows start because start may begin an attempt, cancel one still waiting, or
    // fail at once.
    m_google->start();
    emit googleBusyChanged();
}

void AuthForm::navigate(const QString &route)
{
    if (m_services)
        m_services->navigator().navigate(route);
}

void AuthForm::setError(const QString &error)
{
    // Setting the same message again emits nothing, so QML bindings are not re-evaluated
    // needlessly.
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void AuthForm::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
