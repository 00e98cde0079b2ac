#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppServices;

// The main screen's start-up check and log-out. Created by the main screen; checkSession()
// runs once when the component is complete (each load of the main screen), unless
// `autoCheck` is false.
class SessionGate : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool onboarding READ onboarding NOTIFY onboardingChanged)
    Q_PROPERTY(bool autoCheck READ autoCheck WRITE setAutoCheck NOTIFY autoCheckChanged)
    // The signed-in account (the profile's identifier): remembered from the last profile
    // read with the stored token, so that it is known before the service answers, or when it
    // cannot; empty once the token is gone or rejected.
    Q_PROPERTY(QString account READ account NOTIFY accountChanged)

public:
    explicit SessionGate(QObject *parent = nullptr);

    void setServices(AppServices *services);

    [[nodiscard]] bool onboarding() const { return m_onboarding; }
    // The recording key stored on this machine, which an adopted profile key replaces. The
    // capture layer holds the current key; the gate keeps no copy of its own.
    [[nodiscard]] QString hotkey() const;
    [[nodiscard]] bool autoCheck() const { return m_autoCheck; }
    [[nodiscard]] QString account() const { return m_account; }
    void setAutoCheck(bool autoCheck);

    Q_INVOKABLE void checkSession();
    Q_INVOKABLE void logOut();
    // Called when the onboarding flow completes; only that turns the switch off.
    Q_INVOKABLE void endOnboarding();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void onboardingChanged();
    // The profile's key became the recording key (stored already).
    void hotkeyAdopted(const QString &hotkey);
    void autoCheckChanged();
    void accountChanged();
    // checkSession() reached its outcome (after any navigation, flag and switch changes).
    void checked();

private:
    void setOnboarding(bool on);
    void setAccount(const QString &id);

    AppServices *m_services = nullptr;
    QString m_account;
    bool m_onboarding = false;
    bool m_autoCheck = true;
};
