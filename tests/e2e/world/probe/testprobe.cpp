// zub-probed: the shell binary with the test probe every real-binary test uses. When
// ZUB_E2E_PROBE_SOCKET names a local socket the test listens on, the probe connects to it and
// answers JSON lines (each reply carries the request's "id"):
//   {"command", "args"}: a shell channel call; {"listen"}: a subscription to a shell event,
//     whose events come as {"event", "payload"};
//   {"locate"}: where the shown item with that object name sits in the window;
//   {"find", "text"}: the screen centre and text of the item shown with that object name or
//     showing that text, so that the test clicks it with xdotool and reads what it shows;
//   {"grab"}: saves what the window shows as a PPM file;
//   {"cmd"}: the main screen's state (screen, notice, notes, notes whose audio waits), opening
//     a note, clicking its "Retry transcription" button, "Log out", and whether a key is
//     registered system-wide.
// A test asks only for what it is about. Built only with the tests; the product executable
// has no such hook.
#include "ui/capture/capturecontroller.h"
#include "ui/capturestate/capturestate.h"
#include "ui/auth/logincontroller.h"
#include "ui/workspace/model/notice.h"
#include "tests/support/probeline.h"
#include "tests/support/quickitems.h"
#include "shell/run.h"
#include "ui/auth/sessiongate.h"
#include "shell/channel/shellchannel.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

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

// Shown means something the user can see: it and every item above it visible and not fully
// transparent, and of some size.
bool shownOnScreen(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

QQuickItem *findShown(QQuickItem *root, const QString &objectName, const QString &text)
{
    if (!root)
        return nullptr;
    const bool named = !objectName.isEmpty() && root->objectName() == objectName;
    const bool saying = !text.isEmpty() && root->property("text").toString() == text;
    if ((named || saying) && shownOnScreen(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findShown(child, objectName, text))
            return found;
    }
    return nullptr;
}

class TestProbe final : public ShellProbe
{
public:
    void attach(ShellChannel &channel, QQuickWindow &window) override
    {
        m_channel = &channel;
        m_window = &window;
        if (!m_line.open(&channel, [this](const QJsonObject &request) {
                handle(request);
            }))
            return;
        m_line.send({{u"ready"_s, true}});
    }

private:
    void send(const QJsonValue &id, QJsonObject message)
    {
        message[u"id"_s] = id;
        m_line.send(message);
    }

    void reply(const QJsonValue &id, const ShellResult &result)
    {
        if (const auto *error = std::get_if<ShellError>(&result))
            send(id, {{u"error"_s, error->message}});
        else
            send(id, {{u"ok"_s, std::get<QJsonValue>(result)}});
    }

    static CallerContext callerOf(const QJsonObject &request)
    {
        return {request[u"label"_s].toString(u"main"_s), request[u"origin"_s].toString(u"zub://localhost"_s)};
    }

    void handle(const QJsonObject &request)
    {
        const QJsonValue id = request[u"id"_s];
        if (request.contains(u"cmd"_s))
            answerState(id, request);
        else if (request.contains(u"locate"_s))
            locate(id, request[u"locate"_s].toString());
        else if (request.contains(u"find"_s) || request.contains(u"text"_s))
            find(id, request[u"find"_s].toString(), request[u"text"_s].toString());
        else if (request.contains(u"grab"_s))
            grab(id, request[u"grab"_s].toString());
        else if (request.contains(u"listen"_s))
            listen(id, callerOf(request), request[u"listen"_s].toString());
        else
            m_channel->invoke(callerOf(request), request[u"command"_s].toString(), request[u"args"_s],
                              [this, id](const ShellResult &result) {
                                  reply(id, result);
                              });
    }

    void listen(const QJsonValue &id, const CallerContext &caller, const QString &event)
    {
        m_channel->listen(
            caller, event,
            [this, event](const QJsonValue &payload) {
                m_line.send({{u"event"_s, event}, {u"payload"_s, payload}});
            },
            [this, id](const ShellResult &result) {
                reply(id, result);
            });
    }

    void locate(const QJsonValue &id, const QString &name)
    {
        QQuickItem *item = findItem(m_window->contentItem(), name, true);
        if (!item) {
            send(id, {{u"error"_s, u"no shown item with that name"_s}});
            return;
        }
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        send(id,
             {{u"ok"_s,
               QJsonObject{
                   {u"x"_s, box.x()}, {u"y"_s, box.y()}, {u"width"_s, box.width()}, {u"height"_s, box.height()}}}});
    }

    void find(const QJsonValue &id, const QString &name, const QString &text)
    {
        QQuickItem *item = findShown(m_window->contentItem(), name, text);
        if (!item) {
            send(id, {{u"found"_s, false}});
            return;
        }
        const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        send(id,
             {{u"found"_s, true},
              {u"x"_s, qRound(centre.x())},
              {u"y"_s, qRound(centre.y())},
              {u"text"_s, item->property("text").toString()}});
    }

    void grab(const QJsonValue &id, const QString &path)
    {
        if (m_window->grabWindow().save(path, "PPM"))
            send(id, {{u"ok"_s, true}});
        else
            send(id, {{u"error"_s, u"the grab could not be saved"_s}});
    }

    // A click where the user would click, through the window's own event delivery.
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

    void answerState(const QJsonValue &id, const QJsonObject &request)
    {
        QObject *root = m_window->contentItem();
        auto *capture = findIn<CaptureController>(root);
        const QString command = request[u"cmd"_s].toString();
        if (command == u"openNote") {
            const bool open = capture && capture->context();
            if (open)
                capture->context()->workspace().openNote(request[u"note"_s].toString());
            send(id, {{u"ok"_s, open}});
            return;
        }
        if (command == u"clickRetry") {
            QQuickItem *button = findItem(m_window->contentItem(), u"retryTranscriptionButton"_s, true);
            if (button)
                click(button);
            send(id, {{u"ok"_s, button != nullptr}});
            return;
        }
        if (command == u"registered") {
            m_channel->invoke(CallerContext{u"main"_s, u"zub://localhost"_s}, u"global-shortcut.is-registered"_s,
                              request[u"key"_s], [this, id](const ShellResult &result) {
                                  const auto *answer = std::get_if<QJsonValue>(&result);
                                  send(id, {{u"ok"_s, answer && answer->toBool()}});
                              });
            return;
        }
        if (command == u"logOut") {
            auto *gate = findIn<SessionGate>(root);
            if (gate)
                gate->logOut();
            send(id, {{u"ok"_s, gate != nullptr}});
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
        send(id, state);
    }

    ShellChannel *m_channel = nullptr;
    QQuickWindow *m_window = nullptr;
    ProbeLine m_line;
};

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto *error = std::get_if<LaunchOptionsError>(&parsed)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 2;
    }
    TestProbe probe;
    return runWithProbe(&probe, std::get<LaunchOptions>(parsed));
}
