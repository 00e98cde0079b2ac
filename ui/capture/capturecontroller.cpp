/*
 * The QML item that connects audio capture to the workspace. When the item is complete, has
 * AppServices from its engine and has a ViewContext, build() creates the input catalog and
 * microphone choice, the transcription pipeline, the recorder, the window hotkey source, the
 * global hotkey keeper and the toggle command. It also mirrors their state into the context's
 * CaptureState. Key events from the window come in through a WindowKeyFilter, gestures arrive
 * through the RecordingGestures interface this item implements, and both end in recorder start and
 * stop calls. A hotkey change is stored, shown in CaptureState and registered with the global
 * keeper together.
 */
#include "ui/capture/capturecontroller.h"

#include "ui/service/appservices.h"
#include "ui/capture/spool/audiospool.h"
#include "ui/capture/hotkey/globalhotkey.h"
#include "ui/capture/audio/microphonechoice.h"
#include "ui/capture/audio/qtaudiosource.h"
#include "ui/capture/recording/recordingcontroller.h"
#include "ui/service/serviceapi.h"
#include "ui/capture/hotkey/togglerecordingcommand.h"
#include "ui/capture/pipeline/transcriptionpipeline.h"
#include "ui/capture/hotkey/windowhotkeysource.h"
#include "ui/capture/windowkeyfilter.h"
#include "ui/capturestate/capturestate.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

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
    // Precedence: a factory given through setAudioSourceFactory comes first, then the user's
    // MicrophoneChoice once build() has made it, then a plain Qt default source.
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
    // Checked at run time, because a process with only a QGuiApplication cannot show a
    // QFileDialog; in that case the callback is never called.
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
    // The dialog has no parent and opens non-modally. It deletes itself on close, so nothing else
    // needs to own it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only a selected file reaches the callback; a cancelled dialog calls nothing.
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
    m_windowKeys = std::make_unique<WindowKeyFilter>(static_cast<WindowKeyListener &>(*this));
}

CaptureController::~CaptureController()
{
    // The key filter goes first, so no window key can reach parts that are being destroyed.
    m_windowKeys.reset();
    // CaptureState has held this item as its commands since build(), and clearing that leaves it
    // no pointer to a destroyed object.
    if (m_context)
        m_context->capture().setCommands(nullptr);
    // The system-wide shortcut goes first: no gesture may reach a half-destroyed recorder.
    m_toggleCommand.reset();
    m_globalHotkey.reset();
    m_windowSource.reset();
    // The recorder goes before the pipeline, because the recorder's finish callback calls the
    // pipeline through a raw pointer.
    m_recorder.reset();
    m_pipeline.reset();
}

void CaptureController::setAudioSourceFactory(AudioSourceFactory *factory)
{
    // The cast holds because the constructor always makes m_microphones a ChosenMicrophone.
    // Passing null returns to the user's choice.
    static_cast<ChosenMicrophone *>(m_microphones.get())->chosen = factory;
}

void CaptureController::setContext(ViewContext *context)
{
    if (m_context == context)
        return;
    // After build() the pipeline and recorder hold references into this context's workspace,
    // navigation and state, so replacing the context is refused.
    if (m_recorder) {
        qWarning("CaptureController: the context can only be set once");
        return;
    }
    // Signals from the old state must stop reaching this item before the new state is connected.
    if (m_context)
        disconnect(&m_context->capture(), nullptr, this, nullptr);
    m_context = context;
    if (m_context) {
        CaptureState &state = m_context->capture();
        connect(&state, &CaptureState::hotkeyChanged, this, &CaptureController::hotkeyChanged);
        connect(&state, &CaptureState::hotkeyCaptureChanged, this, &CaptureController::hotkeyCaptureChanged);
    }
    emit contextChanged();
    // build() is tried from here and from componentComplete(). Whichever call finds all its
    // conditions met does the work.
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
    // window() may still be null here; itemChange calls watch() again whenever the item moves to
    // another scene.
    m_windowKeys->watch(window());
}

void CaptureController::build()
{
    // A set m_recorder means build() has already run, so later calls return at once.
    if (!m_complete || !m_services || !m_context || m_recorder)
        return;
    AppServices &services = *m_services;
    Workspace &workspace = m_context->workspace();
    Navigation &navigation = m_context->navigation();
    CaptureState &state = m_context->capture();

    m_audioInputs = std::make_unique<QtAudioInputCatalog>();
    // The fallback notice goes through m_context, which is checked on each call rather than
    // captured once.
    static_cast<ChosenMicrophone *>(m_microphones.get())->user
        = std::make_unique<MicrophoneChoice>(services.store(), *m_audioInputs, [this] {
              if (m_context)
                  m_context->workspace().showNotice(
                      u"Your microphone isn’t connected — recording from the system default"_s);
          });

    m_pipeline = std::make_unique<TranscriptionPipeline>(
        TranscriptionPipeline::Dependencies{workspace, services.timers(), m_spool.get()});
    // The lambdas keep the CaptureState's address from build time. Because the context cannot
    // change after build(), that address stays the one in use.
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
    // An account set before build() is passed on here; later changes reach the pipeline and
    // recorder through setAccount().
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
    // From here on CaptureState sends its commands to this item, until the destructor clears them.
    state.setCommands(this);

    RecordingGestures &gestures = *this;
    m_windowSource = std::make_unique<WindowHotkeySource>(services.clock(), services.timers(), gestures,
                                                          static_cast<WindowHotkeyHost &>(*this));
    // Returns true only when Escape ended a hotkey capture, so Navigation treats the key as used;
    // otherwise it may handle Escape itself.
    navigation.setHotkeyCaptureEscape([this] {
        if (!hotkeyCapture())
            return false;
        setHotkeyCapture(false);
        return true;
    });

    m_globalHotkey = std::make_unique<GlobalHotkeyKeeper>(
        GlobalHotkeyEnvironment{services.shell(), services.clock(), services.timers()}, gestures);
    m_globalHotkey->onRefusalChanged([this, state = &state] {
        state->setHotkeyRefusal(globalHotkeyRefusal());
        emit globalHotkeyRefusalChanged();
    });
    m_toggleCommand = std::make_unique<ToggleRecordingCommand>(services.shell(), gestures);

    // The stored key, registered system-wide once at load.
    const HotkeyName stored = loadHotkey(services.store());
    // CaptureState gets the name and glyph before the global keeper registers the key.
    // readyChanged is emitted only after every part exists.
    state.setHotkey(stored, ::hotkeyGlyph(stored));
    m_globalHotkey->setHotkey(stored);
    emit readyChanged();
}

QString CaptureController::globalHotkeyRefusal() const
{
    return m_globalHotkey ? m_globalHotkey->refusal() : QString();
}

QString CaptureController::hotkey() const
{
    // Until the stored key is read, the key a fresh install starts with.
    const QString current = m_context ? m_context->capture().hotkey() : QString();
    // Before build() reads the store, or with no context, the state's hotkey is empty and
    // DefaultHotkey is reported instead.
    return current.isEmpty() ? QString::fromLatin1(DefaultHotkey) : current;
}

QString CaptureController::hotkeyGlyph() const
{
    return ::hotkeyGlyph(hotkey());
}

bool CaptureController::hotkeyCapture() const
{
    return m_context && m_context->capture().hotkeyCapture();
}

void CaptureController::setHotkeyCapture(bool on)
{
    if (m_context)
        m_context->capture().setHotkeyCapture(on);
}

void CaptureController::refuseCapturedHotkey(const QString &reason)
{
    if (m_context)
        m_context->capture().setHotkeyCaptureRefusal(reason);
}

void CaptureController::useHotkey(const QString &name)
{
    if (m_context)
        m_context->capture().setHotkey(name, ::hotkeyGlyph(name));
    if (m_globalHotkey)
        m_globalHotkey->setHotkey(name);
}

void CaptureController::setHotkey(const QString &name)
{
    if (!m_services || !m_context)
        return;
    // The full change stores the key, shows it and registers it, ends capture mode, and then tells
    // the service. adoptProfileHotkey does only the first two steps.
    saveHotkey(m_services->store(), name);
    useHotkey(name);
    setHotkeyCapture(false);
    m_context->service().setHotkey(name, this);
}

void CaptureController::adoptProfileHotkey(const QString &name)
{
    // An empty name is ignored, so a profile without a key never replaces the stored one.
    if (!m_services || name.isEmpty())
        return;
    saveHotkey(m_services->store(), name);
    useHotkey(name);
}

void CaptureController::reloadHotkey()
{
    // Shows and registers whatever the store holds now, without saving or telling the service.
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
    // The dialog can outlive this item, so the callback checks self and m_pipeline before using
    // them, and an empty path does nothing.
    QPointer<CaptureController> self(this);
    m_chooseSavePath(u"recording-%1.webm"_s.arg(noteId), [self, noteId](const QString &path) {
        if (!self || !self->m_pipeline || path.isEmpty())
            return;
        // A returned error is logged in full, and the user sees a short notice when a context is
        // present.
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

void CaptureController::captureHotkey()
{
    setHotkeyCapture(true);
}

void CaptureController::retryTranscription(const QString &noteId)
{
    if (m_pipeline)
        m_pipeline->retryTranscription(noteId);
}

void CaptureController::discardRecording(const QString &noteId)
{
    if (m_pipeline)
        m_pipeline->discardRecording(noteId);
}

void CaptureController::startUnlessSuspended(bool pushToTalk)
{
    // While onboarding covers the screen no gesture may start a real recording.
    if (m_gesturesSuspended || !m_recorder)
        return;
    // Push-to-talk is set before the recording starts, so observers already see the mode when
    // recording begins.
    setPushToTalk(pushToTalk);
    m_recorder->startRecording();
}

void CaptureController::onHoldStart()
{
    startUnlessSuspended(true);
}

void CaptureController::onHoldEnd()
{
    // This ignores suspension, so a hold that began before onboarding still stops its recording.
    setPushToTalk(false);
    stopRecording();
}

void CaptureController::onToggleStart()
{
    startUnlessSuspended(false);
}

void CaptureController::onToggleStop()
{
    stopRecording();
}

bool CaptureController::isRecording() const
{
    return recording();
}

bool CaptureController::isPushToTalk() const
{
    return m_pushToTalk;
}

bool CaptureController::handleEscape()
{
    // The one place Escape is handled for the whole window, whichever control has the focus.
    return m_context && m_context->navigation().handleEscape();
}

// While gestures are suspended (onboarding covers the screen) the window's keys pass by, except
// the end of a hold that began before: its push-to-talk recording would otherwise run on under
// onboarding.
bool CaptureController::windowListening() const
{
    return m_windowSource && !m_gesturesSuspended;
}

// For example, with gestures suspended and the hotkey held, a new press is ignored but the release
// is still passed on, which ends the hold.
bool CaptureController::windowEndingHold() const
{
    return m_windowSource && (!m_gesturesSuspended || m_windowSource->hotkeyHeld());
}

bool CaptureController::keyPressed(const KeyEvent &event)
{
    return windowListening() && m_windowSource->keyPress(event);
}

bool CaptureController::claimsKey(const KeyEvent &event)
{
    return windowListening() && m_windowSource->claimsKey(event);
}

void CaptureController::keyReleased(const KeyEvent &event)
{
    if (windowEndingHold())
        m_windowSource->keyRelease(event);
}

void CaptureController::windowFocusLost()
{
    // A release while another window has the keyboard never reaches us.
    if (windowEndingHold())
        m_windowSource->focusLost();
}

void CaptureController::windowFocusRegained()
{
    // Only modifier hotkeys are re-checked on return, using the modifier state the system reports
    // right now.
    if (windowEndingHold() && isModifierHotkey(hotkey()))
        m_windowSource->focusRegained(hotkeyModifierDown());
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
    // value.window may be null when the item leaves its window.
    if (change == ItemSceneChange)
        m_windowKeys->watch(value.window);
    QQuickItem::itemChange(change, value);
}

bool CaptureController::hotkeyModifierDown() const
{
    if (const std::optional<Qt::KeyboardModifier> modifier = hotkeyQtModifier(hotkey()))
        return QGuiApplication::queryKeyboardModifiers().testFlag(*modifier);
    // For a key that is not a modifier there is nothing to query, so this returns true.
    return true; // other keys can't be asked: trust what the window saw
}
