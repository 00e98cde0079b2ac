// The shell binary with a test probe: when ZUB_E2E_PROBE_SOCKET names a local socket the
// test listens on, the probe connects to it and relays JSON lines between the test and the
// shell channel. It can also say where an item (by object name) sits in the window, so that
// a test clicks it with xdotool, and save a grab of the window. Built only with the tests;
// the product executable has no such hook.
#include "probeline.h"
#include "quickitems.h"
#include "run.h"
#include "shellchannel.h"

#include <QJsonObject>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

class ChannelProbe final : public ShellProbe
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

    void reply(const QJsonValue &id, const ShellResult &result)
    {
        if (const auto *error = std::get_if<ShellError>(&result))
            send({{u"id"_s, id}, {u"error"_s, error->message}});
        else
            send({{u"id"_s, id}, {u"ok"_s, std::get<QJsonValue>(result)}});
    }

    QJsonObject locate(const QString &name) const
    {
        QQuickItem *item = findItem(m_window->contentItem(), name, true);
        if (!item)
            return {};
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return {{u"x"_s, box.x()}, {u"y"_s, box.y()}, {u"width"_s, box.width()}, {u"height"_s, box.height()}};
    }

    void handle(const QJsonObject &request)
    {
        const QJsonValue id = request[u"id"_s];
        if (request.contains(u"locate"_s)) {
            const QJsonObject box = locate(request[u"locate"_s].toString());
            if (box.isEmpty())
                send({{u"id"_s, id}, {u"error"_s, u"no shown item with that name"_s}});
            else
                send({{u"id"_s, id}, {u"ok"_s, box}});
            return;
        }
        if (request.contains(u"grab"_s)) {
            const bool saved = m_window->grabWindow().save(request[u"grab"_s].toString(), "PPM");
            if (saved)
                send({{u"id"_s, id}, {u"ok"_s, true}});
            else
                send({{u"id"_s, id}, {u"error"_s, u"the grab could not be saved"_s}});
            return;
        }
        const CallerContext caller{request[u"label"_s].toString(u"main"_s),
                                   request[u"origin"_s].toString(u"zub://localhost"_s)};
        if (request.contains(u"listen"_s)) {
            const QString event = request[u"listen"_s].toString();
            m_channel->listen(
                caller, event,
                [this, event](const QJsonValue &payload) {
                    send({{u"event"_s, event}, {u"payload"_s, payload}});
                },
                [this, id](const ShellResult &result) {
                    reply(id, result);
                });
            return;
        }
        m_channel->invoke(caller, request[u"command"_s].toString(), request[u"args"_s],
                          [this, id](const ShellResult &result) {
                              reply(id, result);
                          });
    }

    ShellChannel *m_channel = nullptr;
    QQuickWindow *m_window = nullptr;
    ProbeLine m_line;
};

} // namespace

int main()
{
    ChannelProbe probe;
    return runWithProbe(&probe);
}
