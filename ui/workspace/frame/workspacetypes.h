#pragma once

#include "listmodels.h"
#include "modecontroller.h"
#include "notice.h"
#include "recentnotesmodel.h"
#include "workspace.h"

#include <QQmlEngine>

// The model's types as QML sees them: read through properties, never created from QML.

struct WorkspaceForeign
{
    Q_GADGET
    QML_FOREIGN(Workspace)
    QML_NAMED_ELEMENT(Workspace)
    QML_UNCREATABLE("The main screen owns the workspace")
};

struct ModeControllerForeign
{
    Q_GADGET
    QML_FOREIGN(ModeController)
    QML_NAMED_ELEMENT(ModeController)
    QML_UNCREATABLE("The workspace owns the mode controller")
};

struct NoticeForeign
{
    Q_GADGET
    QML_FOREIGN(Notice)
    QML_NAMED_ELEMENT(Notice)
    QML_UNCREATABLE("The workspace owns the notice")
};

struct NoteListModelForeign
{
    Q_GADGET
    QML_FOREIGN(NoteListModel)
    QML_ANONYMOUS
};

struct FolderListModelForeign
{
    Q_GADGET
    QML_FOREIGN(FolderListModel)
    QML_ANONYMOUS
};

struct ModeListModelForeign
{
    Q_GADGET
    QML_FOREIGN(ModeListModel)
    QML_ANONYMOUS
};

struct TodoListModelForeign
{
    Q_GADGET
    QML_FOREIGN(TodoListModel)
    QML_ANONYMOUS
};

struct DictionaryListModelForeign
{
    Q_GADGET
    QML_FOREIGN(DictionaryListModel)
    QML_ANONYMOUS
};

struct RecentNotesModelForeign
{
    Q_GADGET
    QML_FOREIGN(RecentNotesModel)
    QML_ANONYMOUS
};
