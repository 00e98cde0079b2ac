#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Settings' way to record from anywhere on a GNOME desktop, which offers zub no global
// shortcut of its own: a GNOME custom keyboard shortcut for the recording key that runs
// "zub --toggle-recording" (each press starts or stops a recording). The card offers it,
// shows the one zub added and removes it.
class GnomeShortcutController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The recording key as the hotkey rules name it; the shortcut is added for it.
    Q_PROPERTY(QString hotkey READ hotkey WRITE setHotkey NOTIFY hotkeyChanged)
    // Running on GNOME, with GNOME's shortcut settings installed.
    Q_PROPERTY(bool onGnome READ onGnome CONSTANT)
    // The key of zub's GNOME shortcut as the interface shows keys ("Super+Space"); empty
    // while there is none.
    Q_PROPERTY(QString binding READ binding NOTIFY keybindingChanged)
    // What it runs.
    Q_PROPERTY(QString command READ command NOTIFY keybindingChanged)
    // The key the recording key would be added as; empty when GNOME cannot bind it.
    Q_PROPERTY(QString offeredBinding READ offeredBinding NOTIFY hotkeyChanged)
    // Why the last add or remove failed; empty after one that worked.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit GnomeShortcutController(QObject *parent = nullptr);

    // For tests; QML gets XDG_CURRENT_DESKTOP and this program's own file.
    void setEnvironment(const QString &currentDesktop, const QString &executable);

    [[nodiscard]] QString hotkey() const { return m_hotkey; }
    void setHotkey(const QString &hotkey);
    [[nodiscard]] bool onGnome() const { return m_onGnome; }
    [[nodiscard]] QString binding() const { return m_binding; }
    [[nodiscard]] QString command() const { return m_command; }
    [[nodiscard]] QString offeredBinding() const;
    [[nodiscard]] QString error() const { return m_error; }

    Q_INVOKABLE void add();
    Q_INVOKABLE void remove();
    // Reads zub's shortcut again (the user may have changed it in GNOME's settings).
    Q_INVOKABLE void refresh();

    void classBegin() override { }
    void componentComplete() override;

    // The command line GNOME runs for the shortcut: the program's path, quoted as GNOME
    // splits its commands when it holds anything but plain path characters.
    [[nodiscard]] static QString toggleCommand(const QString &executable);
    // Whether an XDG_CURRENT_DESKTOP value (a colon-separated list) names GNOME.
    [[nodiscard]] static bool namesGnome(const QString &currentDesktop);

signals:
    void hotkeyChanged();
    void keybindingChanged();
    void errorChanged();

private:
    void setError(const QString &error);

    QString m_hotkey;
    QString m_executable;
    bool m_onGnome = false;
    bool m_environmentSet = false;
    QString m_binding;
    QString m_command;
    QString m_error;
};
