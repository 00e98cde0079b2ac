#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class AppServices;
class GoogleSignIn;

// What the sign-in and sign-up screens share: the services of their engine, the form-level
// message of the error box, the busy state, "Continue with Google" and the footer link.
class AuthForm : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool googleBusy READ googleBusy NOTIFY googleBusyChanged)

public:
    explicit AuthForm(QObject *parent = nullptr);
    ~AuthForm() override;

    // Tests hand the services over directly; screens find them through their QML engine.
    void setServices(AppServices *services);

    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool googleBusy() const;

    Q_INVOKABLE void continueWithGoogle();
    // Full navigation to another screen ("/", "/login", "/signup").
    Q_INVOKABLE void navigate(const QString &route);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void errorChanged();
    void busyChanged();
    void googleBusyChanged();

protected:
    [[nodiscard]] AppServices *services() const { return m_services; }
    void setError(const QString &error);
    void setBusy(bool busy);

private:
    AppServices *m_services = nullptr;
    std::unique_ptr<GoogleSignIn> m_google;
    QString m_error;
    bool m_busy = false;
};
