#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class Clock;
class Navigation;
class ServiceApi;
class Workspace;

// The modes the user can pick, create, change and delete, the mode picker's state, and
// the re-run of a mode (or a typed instruction) over the selected note.
class ModeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool menuOpen READ menuOpen WRITE setMenuOpen NOTIFY menuOpenChanged)
    // Empty text: nothing is being edited (the menu shows the list).
    Q_PROPERTY(QString editingId READ editingId NOTIFY editingIdChanged)
    Q_PROPERTY(QString nameField READ nameField WRITE setNameField NOTIFY nameFieldChanged)
    Q_PROPERTY(QString promptField READ promptField WRITE setPromptField NOTIFY promptFieldChanged)
    Q_PROPERTY(bool runBusy READ runBusy NOTIFY runBusyChanged)
    // The closed pill: the active mode's icon and name, or the "Just capture" pair.
    Q_PROPERTY(QString activeIcon READ activeIcon NOTIFY activeChanged)
    Q_PROPERTY(QString activeName READ activeName NOTIFY activeChanged)

public:
    struct Dependencies
    {
        Workspace &workspace;
        // The selected note is the one a re-run works on.
        Navigation &navigation;
        ServiceApi &service;
        Clock &clock;
    };

    explicit ModeController(const Dependencies &deps, QObject *parent = nullptr);

    [[nodiscard]] bool menuOpen() const { return m_menuOpen; }
    void setMenuOpen(bool open);
    [[nodiscard]] QString editingId() const { return m_editingId; }
    [[nodiscard]] QString nameField() const { return m_nameField; }
    void setNameField(const QString &text);
    [[nodiscard]] QString promptField() const { return m_promptField; }
    void setPromptField(const QString &text);
    [[nodiscard]] bool runBusy() const { return m_runBusy; }
    [[nodiscard]] QString activeIcon() const;
    [[nodiscard]] QString activeName() const;

    // A row of the list: that mode (empty text: "Just capture") becomes active; the menu closes.
    Q_INVOKABLE void choose(const QString &id);
    Q_INVOKABLE void editMode(const QString &id);
    Q_INVOKABLE void newMode();
    Q_INVOKABLE void saveMode();
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void deleteMode(const QString &id);
    // Closes the menu and drops an open edit unsaved (a press outside, Escape). Returns
    // whether the menu was open.
    Q_INVOKABLE bool dismiss();

    Q_INVOKABLE void runModePrompt(const QString &prompt);

signals:
    void menuOpenChanged();
    void editingIdChanged();
    void nameFieldChanged();
    void promptFieldChanged();
    void runBusyChanged();
    void activeChanged();

private:
    // What the user did to a new mode while its creation was on its way: applied to the
    // service's identifier once the creation answers.
    struct Creation
    {
        bool deleted = false;
        // A save meanwhile: its name and prompt.
        std::optional<std::pair<QString, QString>> saved;
    };

    void setEditingId(const QString &id);
    void setRunBusy(bool busy);
    // POST /api/modes for the mode under this temporary identifier.
    void createMode(const QString &tempId, const QString &name, const QString &prompt);

    Workspace &m_workspace;
    Navigation &m_navigation;
    ServiceApi &m_service;
    Clock &m_clock;
    bool m_menuOpen = false;
    QString m_editingId;
    QString m_nameField;
    QString m_promptField;
    bool m_runBusy = false;
    // By temporary identifier: modes whose creation has not answered yet.
    QHash<QString, Creation> m_creating;
};
