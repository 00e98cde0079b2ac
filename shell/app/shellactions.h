#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQuickItem;
class QQuickWindow;

// What the menu bar's items do. The Edit items act on the text field that has the focus.
class ShellActions final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell makes the window's actions")

public:
    ShellActions(QString productName, QString version, QImage icon, QObject *parent = nullptr);

    // The window the actions act on; it is built after the actions it shows in its menus.
    void setWindow(QQuickWindow *window);

    Q_INVOKABLE void about();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void closeWindow();
    Q_INVOKABLE void toggleFullScreen();
    // What the menu entry of a shortcut table action does.
    Q_INVOKABLE void trigger(const QString &action);
    // The shortcut table's entry for a menu action ("quit", "search"): its title, the key
    // sequence the menu binds (none for a key the interface binds), and how a menu shows the
    // key (the platform's spelling, "Ctrl+Z").
    Q_INVOKABLE QString title(const QString &action) const;
    Q_INVOKABLE QString binding(const QString &action) const;
    Q_INVOKABLE QString shortcutText(const QString &action) const;
    // "undo", "redo", "cut", "copy", "paste" or "selectAll" on the focused text field.
    Q_INVOKABLE void edit(const QString &operation);

    // Asks the interface to carry out an action whose key it binds.
    using Forward = std::function<void(const QString &action)>;
    void setForward(Forward forward) { m_forward = std::move(forward); }

    // Brings the window back and gives it the keyboard focus ("Open zub", a second launch).
    void showAndFocus();

private:
    void followFocus();

    QQuickWindow *m_window = nullptr;
    // The item that had the keyboard focus before a menu took it: the Edit menu's items act
    // on it, though the open menu holds the focus when they are chosen.
    QPointer<QQuickItem> m_focusBeforeMenu;
    QString m_productName;
    QString m_version;
    QImage m_icon;
    Forward m_forward;
};
