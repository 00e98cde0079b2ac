#include "shell/app/shelltray.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

ShellTray::ShellTray(QObject *parent)
    : QObject(parent)
{ }

ShellTray::~ShellTray()
{
    if (m_icon)
        m_icon->hide();
}

bool ShellTray::shown() const
{
    // Asked only once the icon exists: Qt's first question settles where its icons go.
    return m_icon && QSystemTrayIcon::isSystemTrayAvailable();
}

std::optional<QString> ShellTray::setupTray(const QIcon &icon, MenuHandler onMenuEvent)
{
    if (icon.isNull())
        return u"the tray icon image is missing"_s;

    m_menu = std::make_unique<QMenu>();
    const auto addItem = [&](const QString &id, const QString &text) {
        QAction *action = m_menu->addAction(text);
        action->setObjectName(id);
        action->setData(id);
        connect(action, &QAction::triggered, this, [onMenuEvent, id] {
            onMenuEvent(id);
        });
        return action;
    };
    if (!addItem(u"show"_s, u"Open zub"_s) || !addItem(u"quit"_s, u"Quit"_s))
        return u"the tray menu items could not be created"_s;

    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setContextMenu(m_menu.get());
    // The menu also opens on a left click; the icon itself has no action of its own.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    m_icon->show();
    return std::nullopt;
}
