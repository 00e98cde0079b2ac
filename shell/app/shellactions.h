#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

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
    void setWindow(QQuickWindow *window) { m_window = window; }

    Q_INVOKABLE void about();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void closeWindow();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void toggleFullScreen();
    // "undo", "redo", "cut", "copy", "paste" or "selectAll" on the focused text field.
    Q_INVOKABLE void edit(const QString &operation);

    // Brings the window back and gives it the keyboard focus ("Open zub", a second launch).
    void showAndFocus();

private:
    QQuickWindow *m_window = nullptr;
    QString m_productName;
    QString m_version;
    QImage m_icon;
};
