#include "citationopener.h"

#include "navigation.h"

CitationOpener::CitationOpener(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_navigation(deps.navigation)
{ }

QString CitationOpener::noteGoneNotice()
{
    return Navigation::noteGoneNotice();
}

void CitationOpener::open(const QString &noteId)
{
    m_navigation.openNoteInHome(noteId);
}
