#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QIcon;
class QMenu;
class QSystemTrayIcon;

// The tray icon and its two-entry menu ("Open zub", "Quit"), which also opens on a left
// click. Items report their id ("show", "quit") to the handler given at set-up.
class ShellTray final : public QObject
{
    Q_OBJECT

public:
    using MenuHandler = std::function<void(const QString &itemId)>;

    explicit ShellTray(QObject *parent = nullptr);
    ~ShellTray() override;

    // Builds the menu and the icon and shows it. Answers the first error, if any.
    [[nodiscard]] std::optional<QString> setupTray(const QIcon &icon, MenuHandler onMenuEvent);

    [[nodiscard]] bool made() const { return m_icon != nullptr; }
    // The icon is made and a tray shows it now, so a hidden window can be brought back.
    [[nodiscard]] bool shown() const;

private:
    std::unique_ptr<QMenu> m_menu; // QSystemTrayIcon does not own its menu
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
