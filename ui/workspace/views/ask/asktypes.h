#pragma once

#include "ui/workspace/views/ask/askmessagemodel.h"
#include "ui/workspace/views/ask/noteaskpanelcontroller.h"

#include <QQmlEngine>

// The ask panel's state as QML sees it: owned by the view context, read through properties.

struct NoteAskPanelControllerForeign
{
    Q_GADGET
    QML_FOREIGN(NoteAskPanelController)
    QML_NAMED_ELEMENT(NoteAskPanelController)
    QML_UNCREATABLE("The view context owns the note ask panel")
};

struct AskMessageModelForeign
{
    Q_GADGET
    QML_FOREIGN(AskMessageModel)
    QML_NAMED_ELEMENT(AskMessageModel)
    QML_UNCREATABLE("Conversations belong to their controllers")
};
