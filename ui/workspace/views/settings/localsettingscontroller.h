#pragma once

#include "audioinputs.h"
#include "autostartentry.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class KeyValueStore;

// The Settings rows that belong to this computer rather than the account: the microphone
// (kept in the local store, used by the next recording) and starting at login.
class LocalSettingsController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // [{ id, name }]: "System default" (id "") first, then the connected inputs, live.
    Q_PROPERTY(QVariantList microphones READ microphones NOTIFY microphonesChanged)
    // The chosen input; "" for the system default, also when the chosen one is not connected.
    Q_PROPERTY(QString microphoneId READ microphoneId WRITE setMicrophoneId NOTIFY microphoneIdChanged)
    // Row of microphoneId in microphones.
    Q_PROPERTY(int microphoneIndex READ microphoneIndex NOTIFY microphoneIdChanged)
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY startAtLoginChanged)

public:
    explicit LocalSettingsController(QObject *parent = nullptr);
    ~LocalSettingsController() override;

    // For tests; QML gets the engine's store, the system's inputs and the user's autostart
    // folder.
    void setEnvironment(KeyValueStore &store, AudioInputCatalog &inputs, AutostartEntry autostart);

    [[nodiscard]] QVariantList microphones() const;
    [[nodiscard]] QString microphoneId() const;
    void setMicrophoneId(const QString &id);
    [[nodiscard]] int microphoneIndex() const;
    // Picks the row of microphones.
    Q_INVOKABLE void chooseMicrophone(int index);

    [[nodiscard]] bool startAtLogin() const { return m_startAtLogin; }
    void setStartAtLogin(bool on);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void microphonesChanged();
    void microphoneIdChanged();
    void startAtLoginChanged();

private:
    KeyValueStore *m_store = nullptr;
    AudioInputCatalog *m_inputs = nullptr;
    std::unique_ptr<AudioInputCatalog> m_ownInputs;
    std::optional<AutostartEntry> m_autostart;
    QList<AudioInput> m_list;
    bool m_startAtLogin = false;
};
