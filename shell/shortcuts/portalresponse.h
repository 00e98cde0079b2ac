#pragma once

#include <QObject>
#include <QVariantMap>
#include <functional>

// Receives the Response signal of one desktop-portal Request, hands it on once, then goes away.
class PortalResponse final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(uint code, const QVariantMap &results)>;
    PortalResponse(Handler handler, QObject *parent)
        : QObject(parent)
        , m_handler(std::move(handler))
    { }

public slots:
    void response(uint code, const QVariantMap &results)
    {
        if (m_done)
            return;
        m_done = true;
        m_handler(code, results);
        deleteLater();
    }

private:
    Handler m_handler;
    bool m_done = false;
};
