/*
 * Registers existing workspace types with QML through foreign wrapper structs, so QML can use
 * objects and enums defined elsewhere without those classes carrying QML macros. Each struct names
 * one type with QML_FOREIGN. The first nine give it a QML name but refuse construction, showing
 * the quoted reason if QML tries. The last six register it anonymously. Nothing creates these
 * structs: only QML's type registration reads them.
 */
#pragma once

#include "ui/capturestate/capturestate.h"
#include "ui/workspace/model/listmodels.h"
#include "ui/workspace/model/modecontroller.h"
#include "ui/workspace/model/notice.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/model/notecontent.h"
#include "ui/workspace/model/recentnotesmodel.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/frame/viewid.h"
#include "ui/workspace/model/workspace.h"

#include <QQmlEngine>

// The model's types as QML sees them: read through properties, never created from QML.

struct WorkspaceForeign
{
    // Q_GADGET gives the struct the meta-object that the QML_* registration macros need.
    Q_GADGET
    QML_FOREIGN(Workspace)
    QML_NAMED_ELEMENT(Workspace)
    QML_UNCREATABLE("The main screen owns the workspace")
};

struct ViewIdForeign
{
    // QML reads the enum's values under the name ViewId, while the C++ type stays ViewIds; the
    // same renaming applies to NoteTab and ContentCase below.
    Q_GADGET
    QML_FOREIGN(ViewIds)
    QML_NAMED_ELEMENT(ViewId)
    QML_UNCREATABLE("Only the enum of the views")
};

struct NoteTabForeign
{
    Q_GADGET
    QML_FOREIGN(NoteTabs)
    QML_NAMED_ELEMENT(NoteTab)
    QML_UNCREATABLE("Only the enum of the note tabs")
};

struct NoteContentForeign
{
    Q_GADGET
    QML_FOREIGN(NoteContentCases)
    QML_NAMED_ELEMENT(ContentCase)
    QML_UNCREATABLE("Only the enum of the note view's content")
};

struct ViewContextForeign
{
    Q_GADGET
    QML_FOREIGN(ViewContext)
    QML_NAMED_ELEMENT(ViewContext)
    QML_UNCREATABLE("The main screen owns the view context")
};

struct NavigationForeign
{
    Q_GADGET
    QML_FOREIGN(Navigation)
    QML_NAMED_ELEMENT(Navigation)
    QML_UNCREATABLE("The view context owns the navigation")
};

struct CaptureStateForeign
{
    Q_GADGET
    QML_FOREIGN(CaptureState)
    QML_NAMED_ELEMENT(CaptureState)
    QML_UNCREATABLE("The view context owns the capture state")
};

struct ModeControllerForeign
{
    Q_GADGET
    QML_FOREIGN(ModeController)
    QML_NAMED_ELEMENT(ModeController)
    QML_UNCREATABLE("The view context owns the mode controller")
};

struct NoticeForeign
{
    Q_GADGET
    QML_FOREIGN(Notice)
    QML_NAMED_ELEMENT(Notice)
    QML_UNCREATABLE("The workspace owns the notice")
};

// An anonymous registration lets QML use a NoteListModel reached through a property (its
// properties and invokables) without giving the type a name, so QML can neither declare one nor
// refer to it by name.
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
