#pragma once

#include "ui/workspace/views/shared/noterowsmodel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class FolderListModel;
class Workspace;
class NoteListModel;
class Notice;
class ServiceApi;
class ViewContext;

// The Sessions view: every note, newest first, narrowed to one folder at a time, and the
// "+ Folder" field that creates folders. The filter and the field stay as they are while
// the user visits other views; the list follows the workspace's notes at once.
class SessionsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // Set once by the view: the controller takes its parts from it.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
    // Empty text: no filter ("All"). Otherwise a folder's identifier, which may name a
    // folder deleted since.
    Q_PROPERTY(QString folderFilter READ folderFilter NOTIFY folderFilterChanged)
    Q_PROPERTY(bool filtered READ filtered NOTIFY folderFilterChanged)
    Q_PROPERTY(bool newFolderOpen READ newFolderOpen NOTIFY newFolderOpenChanged)
    Q_PROPERTY(QString newFolderName READ newFolderName WRITE setNewFolderName NOTIFY newFolderNameChanged)
    // Null until the controller has its parts.
    Q_PROPERTY(NoteRowsModel *sessions READ sessions NOTIFY boundChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY folderFilterChanged)

public:
    struct Dependencies
    {
        ServiceApi &service;
        const NoteListModel &notes;
        FolderListModel &folders;
        Notice &notice;
        // Opens the notes the view lists.
        Workspace &workspace;
    };

    explicit SessionsController(QObject *parent = nullptr);
    ~SessionsController() override;

    // Takes its parts; only the first call counts.
    void bind(const Dependencies &deps);
    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);

    [[nodiscard]] QString folderFilter() const { return m_filter.value_or(QString()); }
    [[nodiscard]] bool filtered() const { return m_filter.has_value(); }
    [[nodiscard]] bool newFolderOpen() const { return m_newFolderOpen; }
    [[nodiscard]] QString newFolderName() const { return m_newFolderName; }
    void setNewFolderName(const QString &name);
    [[nodiscard]] NoteRowsModel *sessions() const { return m_rows.get(); }
    [[nodiscard]] QString emptyText() const;

    // The "All" chip.
    Q_INVOKABLE void showAll();
    // A folder chip.
    Q_INVOKABLE void showFolder(const QString &folderId);
    // "+ Folder": the name field replaces the button.
    Q_INVOKABLE void openNewFolder();
    // Escape in the name field: closed and emptied, nothing created.
    Q_INVOKABLE void cancelNewFolder();
    // Enter in the name field, or leaving it: closes and empties the field, then asks the
    // service for a folder with the trimmed name (nothing is sent for a blank name).
    Q_INVOKABLE void createFolder();
    // A row: that note, open in the home view.
    Q_INVOKABLE void openSession(const QString &noteId);

signals:
    void contextChanged();
    void boundChanged();
    void folderFilterChanged();
    void newFolderOpenChanged();
    void newFolderNameChanged();

private:
    void setFilter(const std::optional<QString> &filter);
    void setNewFolderOpen(bool open);
    void refreshRows();

    ViewContext *m_context = nullptr;
    std::optional<Dependencies> m_deps;
    std::optional<QString> m_filter;
    bool m_newFolderOpen = false;
    QString m_newFolderName;
    std::unique_ptr<NoteRowsModel> m_rows;
};
