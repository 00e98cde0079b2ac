/*
 * Declares the row model used for both the open and the done section; the base holds which source
 * rows it shows, and this class adds the roles and turns the base's count hook into the count
 * property's signal.
 */
#pragma once

#include "ui/workspace/model/clientrecords.h"
#include "ui/workspace/views/shared/rowsubset.h"

#include <QtQml/qqmlregistration.h>

// Rows of the Todos view (its open list or its "Done" section).
class TodoRowsModel : public RowSubsetModel<ws::Todo>
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        // Roles start above Qt::UserRole so they never clash with Qt's own roles.
        IdRole = Qt::UserRole + 1,
        TextRole,
        DoneRole,
        HasNoteRole,
        NoteIdRole,
        SourceLinkRole,
        FolderNameRole
    };
    Q_ENUM(Role)

    using RowSubsetModel::RowSubsetModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void onCountChanged() override { emit countChanged(); }
};
