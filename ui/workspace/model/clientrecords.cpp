/*
 * Copies each set field of a NoteChanges onto the note; the nested optionals let a change clear
 * folderId, segments or relatedIds rather than merely leave them unchanged.
 */
#include "ui/workspace/model/clientrecords.h"

namespace ws {

void NoteChanges::applyTo(Note &note) const
{
    if (title)
        note.title = *title;
    if (raw)
        note.raw = *raw;
    if (clean)
        note.clean = *clean;
    if (modeOutput)
        note.modeOutput = *modeOutput;
    if (folderId)
        note.folderId = *folderId;
    if (segments)
        note.segments = *segments;
    if (relatedIds)
        note.relatedIds = *relatedIds;
}

} // namespace ws
