#pragma once

#include "ui/common/audioinputlist.h"
#include "ui/workspace/views/settings/autostartentry.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class KeyValueStore;
class ViewContext;

// The Settings rows that belong to this computer rather than the account: the microphone
// (kept in the local store, used by the next recording) and starting at login.
class LocalSettingsController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // The screen's parts; its microphone list is the one offered here.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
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

    [[nodiscard]] ViewContext *context() const;
    void setContext(ViewContext *context);

    // For tests; QML gets the engine's store, the screen's microphone list and the user's
    // autostart folder.
    void setEnvironment(KeyValueStore &store, AudioInputList &inputs, AutostartEntry autostart);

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
    void contextChanged();
    void microphonesChanged();
    void microphoneIdChanged();
    void startAtLoginChanged();

private:
    QPointer<ViewContext> m_context;
    KeyValueStore *m_store = nullptr;
    AudioInputList *m_inputs = nullptr;
    std::optional<AutostartEntry> m_autostart;
    QList<AudioInput> m_list;
    bool m_startAtLogin = false;
};
