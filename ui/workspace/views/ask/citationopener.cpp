#include "citationopener.h"

#include "workspace.h"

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
