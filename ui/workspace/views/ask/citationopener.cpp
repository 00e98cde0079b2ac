/*
 * Forwards a citation click to the workspace, which opens the note in the home view; of the
 * dependencies, only the workspace reference is kept.
 */
#include "ui/workspace/views/ask/citationopener.h"

#include "ui/workspace/model/workspace.h"

CitationOpener::CitationOpener(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_workspace(deps.workspace)
{ }

QString CitationOpener::noteGoneNotice()
{
    return Workspace::noteGoneNotice();
}

void CitationOpener::open(const QString &noteId)
{
    m_workspace.openNoteInHome(noteId);
}
