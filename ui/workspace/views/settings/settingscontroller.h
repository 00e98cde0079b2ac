#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class ViewContext;
class Workspace;

// The Settings view's own state and operations: the dictionary form and its entries, and
// the folders' renaming, deletion and processing switches. The account and recording key
// cards act through the session gate and the capture layer; the modes card only reads.
class SettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // Set once by the view: the controller takes the workspace from it.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)

    Q_PROPERTY(QString correctWord READ correctWord WRITE setCorrectWord NOTIFY correctWordChanged)
    Q_PROPERTY(QString misheard READ misheard WRITE setMisheard NOTIFY misheardChanged)
    // "Add" is enabled: the correct word is not blank.
    Q_PROPERTY(bool canAddWord READ canAddWord NOTIFY correctWordChanged)

    // Empty text: no folder shows its rename field (the service never issues an empty id).
    Q_PROPERTY(QString renamingFolderId READ renamingFolderId NOTIFY renamingFolderIdChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    // Empty text: no folder awaits its delete confirmation.
    Q_PROPERTY(QString confirmingDeleteId READ confirmingDeleteId NOTIFY confirmingDeleteIdChanged)

public:
    struct Dependencies
    {
        Workspace &workspace;
    };

    explicit SettingsController(QObject *parent = nullptr);

    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);
    // The parts the view works on (setContext takes them from the context).
    void bind(const Dependencies &deps);

    [[nodiscard]] QString correctWord() const { return m_correctWord; }
    void setCorrectWord(const QString &text);
    [[nodiscard]] QString misheard() const { return m_misheard; }
    void setMisheard(const QString &text);
    [[nodiscard]] bool canAddWord() const { return !m_correctWord.trimmed().isEmpty(); }

    [[nodiscard]] QString renamingFolderId() const { return m_renamingFolderId; }
    [[nodiscard]] QString renameText() const { return m_renameText; }
    void setRenameText(const QString &text);
    [[nodiscard]] QString confirmingDeleteId() const { return m_confirmingDeleteId; }

    // Sends the dictionary form; the entry shows once the service has stored it.
    Q_INVOKABLE void addDictionaryEntry();
    Q_INVOKABLE void deleteDictionaryEntry(const QString &id);

    // The pencil: this folder's name becomes a field holding it; a field open on another
    // folder closes, committing what was typed in it.
    Q_INVOKABLE void startRename(const QString &folderId);
    // Escape in the field: the name stays as it was.
    Q_INVOKABLE void cancelRename();
    // Enter in the field or leaving it. Only the folder being renamed takes the text.
    Q_INVOKABLE void renameFolder(const QString &folderId);

    // The bin: this folder's row asks for confirmation (any other row stops asking).
    Q_INVOKABLE void confirmDelete(const QString &folderId);
    Q_INVOKABLE void cancelDelete();
    // Removes the folder at once; its notes stay, unfiled.
    Q_INVOKABLE void deleteFolder(const QString &folderId);

    // `flag` is one of "extractTodos", "includeInAsk", "autoLink".
    Q_INVOKABLE void setFolderFlag(const QString &folderId, const QString &flag, bool value);

    // Texts of the cards.
    Q_INVOKABLE static QString noteCountText(int count);
    Q_INVOKABLE static QString replacementsText(const QStringList &replacements);
    // "Default: Yes" for the active mode, "Default: No" for the others.
    Q_INVOKABLE static QString defaultText(bool active);

signals:
    void contextChanged();
    void correctWordChanged();
    void misheardChanged();
    void renamingFolderIdChanged();
    void renameTextChanged();
    void confirmingDeleteIdChanged();

private:
    void setRenamingFolderId(const QString &id);
    void setConfirmingDeleteId(const QString &id);

    QPointer<ViewContext> m_context;
    QPointer<Workspace> m_workspace;
    QString m_correctWord;
    QString m_misheard;
    QString m_renamingFolderId;
    QString m_renameText;
    QString m_confirmingDeleteId;
};
