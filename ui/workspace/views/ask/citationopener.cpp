#include "citationopener.h"

#include "clock.h"
#include "datelabel.h"
#include "navigation.h"
#include "serviceapi.h"
#include "wireconversion.h"
#include "workspace.h"

using namespace Qt::StringLiterals;

CitationOpener::CitationOpener(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_workspace(deps.workspace)
    , m_navigation(deps.navigation)
    , m_service(deps.service)
    , m_clock(deps.clock)
{
}

QString CitationOpener::noteGoneNotice()
{
    return u"That note no longer exists"_s;
}

void CitationOpener::open(const QString &noteId)
{
    if (m_workspace.notes()->indexOf(noteId) >= 0) {
        m_navigation.openNoteInHome(noteId);
        return;
    }
    m_service.getNote(noteId, this, [this, noteId](const Fetched<::Note> &reply) {
        if (!reply.replied)
            return; // unreachable: like any failed fetch of a note, nothing to show
        if (!reply.ok()) {
            m_workspace.showNotice(noteGoneNotice());
            return;
        }
        if (m_workspace.notes()->indexOf(noteId) < 0) {
            // Older than anything loaded, as a rule: it goes last, out of the way of Recent.
            RelativeDateLabeler labels(m_clock.now(), m_workspace.locale());
            ws::Note note = ws::noteFromListEntry(*reply.data, labels);
            note.id = noteId;
            ws::fullNoteChanges(*reply.data).applyTo(note);
            m_workspace.notes()->append(std::move(note));
        }
        // The user may have moved on while the note was fetched; they are not pulled back.
        if (m_navigation.view() == ViewId::Ask)
            m_navigation.openNoteInHome(noteId);
    });
}
