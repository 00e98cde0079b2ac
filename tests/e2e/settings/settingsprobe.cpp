// The shell binary with a test probe for the Settings end-to-end run: when
// ZUB_E2E_PROBE_SOCKET names a local socket the test listens on, the probe connects to it and
// answers JSON lines: shell commands, subscriptions to shell events, and where an item of the
// window is on the screen (found by objectName or by its text) with its text, so that the
// test can click it with xdotool and read what it shows. Built only with the tests.
#include "probeline.h"
#include "run.h"
#include "shellchannel.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

bool shownOnScreen(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

QQuickItem *findItem(QQuickItem *root, const QString &objectName, const QString &text)
{
    if (!root)
        return nullptr;
    const bool named = !objectName.isEmpty() && root->objectName() == objectName;
    const bool saying = !text.isEmpty() && root->property("text").toString() == text;
    if ((named || saying) && shownOnScreen(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName, text))
            return found;
    }
    return nullptr;
}

class SettingsProbe final : public ShellProbe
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
    void send(const QJsonObject &message) { m_line.send(message); }

    void handle(const QJsonObject &request)
    {
        const QJsonValue id = request[u"id"_s];
        if (request.contains(u"listen"_s)) {
            const QString event = request[u"listen"_s].toString();
            m_channel->listen(
                CallerContext{u"main"_s, u"zub://localhost"_s}, event,
                [this, event](const QJsonValue &payload) {
                    send({{u"event"_s, event}, {u"payload"_s, payload}});
                },
                [this, id](const ShellResult &result) {
                    send({{u"id"_s, id}, {u"ok"_s, std::holds_alternative<QJsonValue>(result)}});
                });
            return;
        }
        if (request.contains(u"command"_s)) {
            m_channel->invoke(CallerContext{u"main"_s, u"zub://localhost"_s}, request[u"command"_s].toString(),
                              request[u"args"_s], [this, id](const ShellResult &result) {
                                  if (const auto *error = std::get_if<ShellError>(&result))
                                      send({{u"id"_s, id}, {u"error"_s, error->message}});
                                  else
                                      send({{u"id"_s, id}, {u"ok"_s, std::get<QJsonValue>(result)}});
                              });
            return;
        }
        QQuickItem *item
            = findItem(m_window->contentItem(), request[u"find"_s].toString(), request[u"text"_s].toString());
        if (!item) {
            send({{u"id"_s, id}, {u"found"_s, false}});
            return;
        }
        const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        send({{u"id"_s, id},
              {u"found"_s, true},
              {u"x"_s, qRound(centre.x())},
              {u"y"_s, qRound(centre.y())},
              {u"text"_s, item->property("text").toString()}});
    }

    ShellChannel *m_channel = nullptr;
    QQuickWindow *m_window = nullptr;
    ProbeLine m_line;
};

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<LaunchOptionsError>(parsed))
        return 2;
    SettingsProbe probe;
    return runWithProbe(&probe, std::get<LaunchOptions>(parsed));
}
