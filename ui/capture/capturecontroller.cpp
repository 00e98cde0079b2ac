#include "capturecontroller.h"

#include "appservices.h"
#include "audiospool.h"
#include "globalhotkey.h"
#include "microphonechoice.h"
#include "qtaudiosource.h"
#include "recordingcontroller.h"
#include "serviceapi.h"
#include "togglerecordingcommand.h"
#include "transcriptionpipeline.h"
#include "windowhotkeysource.h"
#include "windowkeyfilter.h"
#include "capturestate.h"
#include "navigation.h"
#include "viewcontext.h"
#include "workspace.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The user's microphone (the system default until the screen is built), unless another
// source has been put in its place.
class ChosenMicrophone final : public AudioSourceFactory
{
public:
    std::unique_ptr<AudioSource> create() override
    {
        if (chosen)
            return chosen->create();
        return user ? user->create() : system.create();
    }
    AudioSourceFactory *chosen = nullptr;
    std::unique_ptr<MicrophoneChoice> user;
    QtAudioSourceFactory system;
};

// The desktop's save dialog; without a widgets application (no dialog can show) nothing is chosen.
void chooseWithDialog(const QString &suggestedName, std::function<void(const QString &path)> chosen)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("CaptureController: no file dialog without a widgets application");
        return;
    }
    auto *dialog
        = new QFileDialog(nullptr, u"Save recording"_s,
                          QStandardPaths::writableLocation(QStandardPaths::MusicLocation) + u'/' + suggestedName,
                          u"WebM audio (*.webm)"_s);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(u"webm"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString &path) {
        chosen(path);
    });
    dialog->open();
}

} // namespace

CaptureController::CaptureController(QQuickItem *parent)
    : QQuickItem(parent)
    , m_microphones(std::make_unique<ChosenMicrophone>())
    , m_spool(std::make_unique<AudioSpool>(AudioSpool::defaultFolder()))
    , m_chooseSavePath(chooseWithDialog)
{
    setFlag(ItemHasContents, false);
    // While gestures are suspended (onboarding covers the screen) the window's keys pass by,
    // except the end of a hold that began before: its push-to-talk recording would otherwise
    // run on under onboarding.
    const auto listening = [this] {
        return m_windowSource && !m_gesturesSuspended;
    };
    const auto endingHold = [this] {
        return m_windowSource && (!m_gesturesSuspended || m_windowSource->hotkeyHeld());
    };
    m_windowKeys = std::make_unique<WindowKeyFilter>(WindowKeyFilter::Handlers{
        [this, listening](const KeyEvent &event) {
            return listening() && m_windowSource->keyPress(event);
        },
        [this, endingHold](const KeyEvent &event) {
            if (endingHold())
                m_windowSource->keyRelease(event);
        },
        // A release while another window has the keyboard never reaches us.
        [this, endingHold] {
            if (endingHold())
                m_windowSource->focusLost();
        },
        [this, endingHold] {
            if (endingHold() && isModifierHotkey(m_hotkey))
                m_windowSource->focusRegained(hotkeyModifierDown());
        },
    });
}

CaptureController::~CaptureController()
{
    m_windowKeys.reset();
    if (m_context)
        m_context->capture().setControls({});
    // The system-wide shortcut goes first: no gesture may reach a half-destroyed recorder.
    m_toggleCommand.reset();
    m_globalHotkey.reset();
    m_windowSource.reset();
    m_recorder.reset();
    m_pipeline.reset();
}

void CaptureController::setAudioSourceFactory(AudioSourceFactory *factory)
{
    static_cast<ChosenMicrophone *>(m_microphones.get())->chosen = factory;
}

void CaptureController::setContext(ViewContext *context)
{
    if (m_context == context)
        return;
    if (m_recorder) {
        qWarning("CaptureController: the context can only be set once");
        return;
    }
    m_context = context;
    emit contextChanged();
    build();
}

void CaptureController::componentComplete()
{
    QQuickItem::componentComplete();
    m_complete = true;
    m_services = AppServices::of(this);
    if (!m_services)
        qWarning("CaptureController: no AppServices attached to this engine; capture is off");
    build();
    m_windowKeys->watch(window());
}

void CaptureController::build()
{
    if (!m_complete || !m_services || !m_context || m_recorder)
        return;
    AppServices &services = *m_services;
    Workspace &workspace = m_context->workspace();
    Navigation &navigation = m_context->navigation();
    CaptureState &state = m_context->capture();

    m_audioInputs = std::make_unique<QtAudioInputCatalog>();
    static_cast<ChosenMicrophone *>(m_microphones.get())->user
        = std::make_unique<MicrophoneChoice>(services.store(), *m_audioInputs, [this] {
              if (m_context)
                  m_context->workspace().showNotice(
                      u"Your microphone isn’t connected — recording from the system default"_s);
          });

    m_pipeline = std::make_unique<TranscriptionPipeline>(
        TranscriptionPipeline::Dependencies{workspace, services.timers(), m_spool.get()});
    connect(m_pipeline.get(), &TranscriptionPipeline::transcribingChanged, this, [this, state = &state] {
        state->setTranscribing(m_pipeline->transcribing());
        emit transcribingChanged();
    });
    connect(m_pipeline.get(), &TranscriptionPipeline::waitingNoteIdsChanged, &state, [this, state = &state] {
        state->setWaitingNoteIds(m_pipeline->waitingNoteIds());
    });
    connect(m_pipeline.get(), &TranscriptionPipeline::refusedNotesChanged, &state, [this, state = &state] {
        state->setRefusedNotes(m_pipeline->refusedNotes());
    });
    m_pipeline->setAccount(m_account);
    // Recordings an earlier run left unfinished are taken up once the notes list is in, so
    // that their notes are found there.
    connect(&workspace, &Workspace::workspaceLoaded, m_pipeline.get(), &TranscriptionPipeline::recoverSpooled);
    m_recorder = std::make_unique<RecordingController>(
        RecordingController::Dependencies{workspace, navigation, *m_microphones, services.clock(), services.timers(),
                                          m_spool.get()},
        [pipeline = m_pipeline.get()](std::shared_ptr<RecordingContext> context) {
            pipeline->transcribeRecording(context);
        });
    m_recorder->setAccount(m_account);
    connect(m_recorder.get(), &RecordingController::recordingChanged, this, [this, state = &state] {
        state->setRecording(m_recorder->recording());
        emit recordingChanged();
    });
    connect(this, &CaptureController::hotkeyChanged, &state, [this, state = &state] {
        state->setHotkeyGlyph(hotkeyGlyph());
    });
    connect(this, &CaptureController::hotkeyCaptureChanged, &state, [this, state = &state] {
        state->setHotkeyCapture(m_hotkeyCapture);
    });
    connect(this, &CaptureController::globalHotkeyRefusalChanged, &state, [this, state = &state] {
        state->setHotkeyRefusal(globalHotkeyRefusal());
    });
    state.setControls({
        .start =
            [this] {
                startRecording();
            },
        .stop =
            [this] {
                stopRecording();
            },
        .captureHotkey =
            [this] {
                setHotkeyCapture(true);
            },
        .retryTranscription =
            [pipeline = m_pipeline.get()](const QString &noteId) {
                pipeline->retryTranscription(noteId);
            },
        .saveRecording =
            [this](const QString &noteId) {
                saveRecording(noteId);
            },
        .discardRecording =
            [pipeline = m_pipeline.get()](const QString &noteId) {
                pipeline->discardRecording(noteId);
            },
    });

    // While onboarding covers the screen no gesture may start a real recording.
    const auto startUnlessSuspended = [this](bool pushToTalk) {
        if (m_gesturesSuspended)
            return;
        setPushToTalk(pushToTalk);
        m_recorder->startRecording();
    };
    // Both sources reach the current recording and flags through these, never copies.
    const GestureCallbacks callbacks{
        [startUnlessSuspended] {
            startUnlessSuspended(true);
        },
        [this] {
            setPushToTalk(false);
            m_recorder->stopRecording();
        },
        [startUnlessSuspended] {
            startUnlessSuspended(false);
        },
        [this] {
            m_recorder->stopRecording();
        },
        [this] {
            return m_recorder->recording();
        },
        [this] {
            return m_pushToTalk;
        },
    };

    m_windowSource
        = std::make_unique<WindowHotkeySource>(services.clock(), services.timers(), callbacks,
                                               WindowHotkeySource::Hooks{
                                                   [this] {
                                                       return m_hotkey;
                                                   },
                                                   [this] {
                                                       return m_hotkeyCapture;
                                                   },
                                                   [this] {
                                                       setHotkeyCapture(false);
                                                   },
                                                   [this](const QString &name) {
                                                       setHotkey(name);
                                                   },
                                                   // The one place Escape is handled for the whole window, whichever
                                                   // control has the focus.
                                                   [this] {
                                                       return m_context && m_context->navigation().handleEscape();
                                                   },
                                               });
    navigation.setHotkeyCaptureEscape([this] {
        if (!m_hotkeyCapture)
            return false;
        setHotkeyCapture(false);
        return true;
    });

    m_globalHotkey = std::make_unique<GlobalHotkeyKeeper>(
        GlobalHotkeyEnvironment{services.shell(), services.clock(), services.timers()}, callbacks);
    m_globalHotkey->onRefusalChanged([this] {
        emit globalHotkeyRefusalChanged();
    });
    m_toggleCommand = std::make_unique<ToggleRecordingCommand>(services.shell(), callbacks);

    // The stored key, registered system-wide once at load.
    m_hotkey = loadHotkey(services.store());
    emit hotkeyChanged();
    m_globalHotkey->setHotkey(m_hotkey);
    emit readyChanged();
}

QString CaptureController::globalHotkeyRefusal() const
{
    return m_globalHotkey ? m_globalHotkey->refusal() : QString();
}

QString CaptureController::hotkeyGlyph() const
{
    return ::hotkeyGlyph(m_hotkey);
}

void CaptureController::setHotkeyCapture(bool on)
{
    if (m_hotkeyCapture == on)
        return;
    m_hotkeyCapture = on;
    emit hotkeyCaptureChanged();
}

void CaptureController::useHotkey(const QString &name)
{
    const bool changed = m_hotkey != name;
    m_hotkey = name;
    if (changed)
        emit hotkeyChanged();
    if (m_globalHotkey)
        m_globalHotkey->setHotkey(name);
}

void CaptureController::setHotkey(const QString &name)
{
    if (!m_services || !m_context)
        return;
    saveHotkey(m_services->store(), name);
    useHotkey(name);
    setHotkeyCapture(false);
    m_context->service().setHotkey(name, this);
}

void CaptureController::adoptProfileHotkey(const QString &name)
{
    if (!m_services || name.isEmpty())
        return;
    saveHotkey(m_services->store(), name);
    useHotkey(name);
}

void CaptureController::reloadHotkey()
{
    if (m_services)
        useHotkey(loadHotkey(m_services->store()));
}

void CaptureController::setAccount(const QString &id)
{
    if (m_account == id)
        return;
    m_account = id;
    if (m_recorder)
        m_recorder->setAccount(id);
    if (m_pipeline)
        m_pipeline->setAccount(id);
    emit accountChanged();
}

void CaptureController::saveRecording(const QString &noteId)
{
    if (!m_pipeline || !m_chooseSavePath)
        return;
    QPointer<CaptureController> self(this);
    m_chooseSavePath(u"recording-%1.webm"_s.arg(noteId), [self, noteId](const QString &path) {
        if (!self || !self->m_pipeline || path.isEmpty())
            return;
        if (auto error = self->m_pipeline->saveRecording(noteId, path)) {
            qWarning().noquote() << u"The recording could not be saved:"_s << *error;
            if (self->m_context)
                self->m_context->workspace().showNotice(u"Couldn’t save the recording"_s);
        }
    });
}

void CaptureController::setGesturesSuspended(bool suspended)
{
    if (m_gesturesSuspended == suspended)
        return;
    m_gesturesSuspended = suspended;
    emit gesturesSuspendedChanged();
}

void CaptureController::setPushToTalk(bool on)
{
    if (m_pushToTalk == on)
        return;
    m_pushToTalk = on;
    emit pushToTalkChanged();
}

bool CaptureController::recording() const
{
    return m_recorder && m_recorder->recording();
}

bool CaptureController::transcribing() const
{
    return m_pipeline && m_pipeline->transcribing();
}

void CaptureController::startRecording()
{
    if (m_recorder)
        m_recorder->startRecording();
}

void CaptureController::stopRecording()
{
    if (m_recorder)
        m_recorder->stopRecording();
}

void CaptureController::pauseRecording()
{
    if (m_recorder)
        m_recorder->pauseRecording();
}

void CaptureController::resumeRecording()
{
    if (m_recorder)
        m_recorder->resumeRecording();
}

void CaptureController::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        m_windowKeys->watch(value.window);
    QQuickItem::itemChange(change, value);
}

bool CaptureController::hotkeyModifierDown() const
{
    if (const std::optional<Qt::KeyboardModifier> modifier = hotkeyQtModifier(hotkey()))
        return QGuiApplication::queryKeyboardModifiers().testFlag(*modifier);
    return true; // other keys can't be asked: trust what the window saw
}
