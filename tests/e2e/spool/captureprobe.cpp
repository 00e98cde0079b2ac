// The shell binary with a test probe for the spool scenarios: when ZUB_E2E_PROBE_SOCKET names
// a local socket the test listens on, the probe answers JSON lines about the screen shown, the
// notice, the notes list and the notes whose audio waits, can open a note and click its
// "Retry transcription" button, can press "Log out", and answers whether a key is registered
// system-wide. Built only with the tests; the product executable has no such hook.
#include "capturecontroller.h"
#include "capturestate.h"
#include "logincontroller.h"
#include "navigation.h"
#include "notice.h"
#include "probeline.h"
#include "quickitems.h"
#include "run.h"
#include "sessiongate.h"
#include "shellchannel.h"
#include "viewcontext.h"
#include "workspace.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

template<typename T>
T *findIn(QObject *root)
{
    if (!root)
        return nullptr;
    if (auto *found = qobject_cast<T *>(root))
        return found;
    for (QObject *child : root->children()) {
        if (auto *found = findIn<T>(child))
            return found;
    }
    // Visual children that are also object children were searched above: searching them twice
    // at every level makes the walk grow with two to the power of the tree's depth.
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (child->parent() == root)
                continue;
            if (auto *found = findIn<T>(child))
                return found;
        }
    }
    return nullptr;
}

class CaptureProbe final : public ShellProbe
{
public:
    void attach(ShellChannel &channel, QQuickWindow &window) override
    {
        m_channel = &channel;
        m_window = &window;
        m_line.open(&window, [this](const QJsonObject &request) {
            handle(request);
        });
    }

private:
    void click(QQuickItem *item)
    {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QPointF global = m_window->mapToGlobal(at);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_window, &event);
        }
    }

    void send(const QJsonObject &message) { m_line.send(message); }

    void handle(const QJsonObject &request)
    {
        QObject *root = m_window->contentItem();
        auto *capture = findIn<CaptureController>(root);
        const QString command = request[u"cmd"_s].toString();
        if (command == u"openNote") {
            const bool open = capture && capture->context();
            if (open)
                capture->context()->workspace().openNote(request[u"note"_s].toString());
            send({{u"ok"_s, open}});
            return;
        }
        if (command == u"clickRetry") {
            // A click where the user would click, through the window's own event delivery.
            QQuickItem *button = findItem(m_window->contentItem(), u"retryTranscriptionButton"_s, true);
            if (button)
                click(button);
            send({{u"ok"_s, button != nullptr}});
            return;
        }
        if (command == u"registered") {
            m_channel->invoke(CallerContext{u"main"_s, u"zub://localhost"_s}, u"global-shortcut.is-registered"_s,
                              request[u"key"_s], [this](const ShellResult &result) {
                                  const auto *answer = std::get_if<QJsonValue>(&result);
                                  send({{u"ok"_s, answer && answer->toBool()}});
                              });
            return;
        }
        if (command == u"logOut") {
            auto *gate = findIn<SessionGate>(root);
            if (gate)
                gate->logOut();
            send({{u"ok"_s, gate != nullptr}});
            return;
        }
        QJsonObject state;
        state[u"screen"_s] = findIn<LoginController>(root) ? u"login"_s : capture ? u"main"_s : u"other"_s;
        if (capture && capture->context()) {
            Workspace *workspace = &capture->context()->workspace();
            state[u"notice"_s] = workspace->notice()->text();
            QJsonArray notes;
            for (const ws::Note &note : workspace->notes()->items())
                notes.append(QJsonObject{{u"id"_s, note.id}, {u"raw"_s, note.raw}});
            state[u"notes"_s] = notes;
            state[u"waiting"_s] = QJsonArray::fromStringList(capture->context()->capture().waitingNoteIds());
        }
        send(state);
    }

    ShellChannel *m_channel = nullptr;
    QQuickWindow *m_window = nullptr;
    ProbeLine m_line;
};

} // namespace

int main()
{
    CaptureProbe probe;
    return runWithProbe(&probe);
}
