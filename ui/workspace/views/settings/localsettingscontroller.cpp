/*
 * Backs the local Settings rows. Once QML has set the properties, componentComplete takes the
 * engine's key-value store and the context's microphone list and calls setEnvironment, which tests
 * call directly instead. The inputs are cached in m_list and refreshed on each inputsChanged. The
 * chosen id is read from the store on every access and reported only while that input is
 * connected. startAtLogin mirrors the autostart entry's state on disk.
 */
#include "ui/workspace/views/settings/localsettingscontroller.h"

#include "ui/service/appservices.h"
#include "ui/common/microphonesetting.h"
#include "ui/workspace/frame/viewcontext.h"

#include <QDebug>

using namespace Qt::StringLiterals;

LocalSettingsController::LocalSettingsController(QObject *parent)
    : QObject(parent)
{ }

LocalSettingsController::~LocalSettingsController() = default;

void LocalSettingsController::componentComplete()
{
    // An environment already given, as by a test, is kept.
    if (m_store)
        return;
    AppServices *services = AppServices::of(this);
    if (!services) {
        qWarning("LocalSettingsController: no AppServices attached to this engine");
        return;
    }
    // Without a microphone list the controller stays unbound, and the setters return early.
    if (!m_context || !m_context->audioInputs()) {
        qWarning("LocalSettingsController: the screen's context offers no microphone list");
        return;
    }
    setEnvironment(services->store(), *m_context->audioInputs(), AutostartEntry::forThisProgram());
}

ViewContext *LocalSettingsController::context() const
{
    return m_context;
}

void LocalSettingsController::setContext(ViewContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
}

void LocalSettingsController::setEnvironment(KeyValueStore &store, AudioInputList &inputs, AutostartEntry autostart)
{
    m_store = &store;
    m_inputs = &inputs;
    m_autostart = std::move(autostart);
    m_list = inputs.inputs();
    connect(&inputs, &AudioInputList::inputsChanged, this, [this] {
        m_list = m_inputs->inputs();
        emit microphonesChanged();
        // A chosen input that went away now reads as the system default.
        emit microphoneIdChanged();
    });
    // The switch starts from what is on disk, not from a stored preference.
    m_startAtLogin = m_autostart->enabled();
    emit microphonesChanged();
    emit microphoneIdChanged();
    emit startAtLoginChanged();
}

QVariantList LocalSettingsController::microphones() const
{
    // Row 0 is always the system default with an empty id, so input i sits at row i + 1.
    QVariantList rows{QVariantMap{{u"id"_s, QString()}, {u"name"_s, u"System default"_s}}};
    for (const AudioInput &input : m_list)
        rows.append(QVariantMap{{u"id"_s, input.id}, {u"name"_s, input.name}});
    return rows;
}

QString LocalSettingsController::microphoneId() const
{
    if (!m_store)
        return {};
    const QString id = loadMicrophone(*m_store);
    // A saved id whose input is not connected reads as empty, the system default, though the store
    // keeps it.
    for (const AudioInput &input : m_list) {
        if (input.id == id)
            return id;
    }
    return {};
}

int LocalSettingsController::microphoneIndex() const
{
    const QString id = microphoneId();
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i).id == id)
            return int(i) + 1;
    }
    return 0;
}

void LocalSettingsController::setMicrophoneId(const QString &id)
{
    // Compared with the stored id rather than microphoneId: when an input is saved but unplugged,
    // choosing the system default still writes empty and forgets that input.
    if (!m_store || id == loadMicrophone(*m_store))
        return;
    saveMicrophone(*m_store, id);
    emit microphoneIdChanged();
}

void LocalSettingsController::chooseMicrophone(int index)
{
    // Row 0 and any out-of-range row choose the system default; row n picks m_list[n - 1].
    if (index <= 0 || index > m_list.size())
        setMicrophoneId(QString());
    else
        setMicrophoneId(m_list.at(index - 1).id);
}

void LocalSettingsController::setStartAtLogin(bool on)
{
    if (!m_autostart || on == m_startAtLogin)
        return;
    if (const std::optional<QString> problem = m_autostart->setEnabled(on)) {
        qWarning().noquote() << "Couldn't change the login autostart entry:" << *problem;
        emit startAtLoginChanged(); // the switch shows the state that stands
        return;
    }
    // Read back from disk rather than taken from on, so the switch shows the entry's actual state.
    m_startAtLogin = m_autostart->enabled();
    emit startAtLoginChanged();
}
