/*
 * Maps the service's note and mode records onto client records: list entries become list notes,
 * and full records become changes applied to them.
 */
#include "ui/workspace/model/wireconversion.h"

#include "ui/workspace/model/datelabel.h"
#include "ui/workspace/model/modes.h"

namespace ws {

Note noteFromListEntry(const NoteRecord &entry, RelativeDateLabeler &labels)
{
    Note note;
    note.id = entry.id;
    note.title = entry.title;
    note.date = labels.label(entry.createdAt);
    note.raw = entry.preview;
    note.folderId = entry.folderId;
    return note;
}

Mode modeFromWire(const ModeRecord &mode)
{
    return {mode.id, mode.name, mode.prompt, modeIconForName(mode.name)};
}

NoteChanges fullNoteChanges(const NoteRecord &full)
{
    NoteChanges changes;
    changes.raw = full.raw;
    // An empty cleaned text falls back to the raw one, so these changes never pair an empty clean
    // with a non-empty raw.
    changes.clean = full.clean.isEmpty() ? full.raw : full.clean;
    changes.modeOutput = full.modeOutput;
    changes.segments = full.segments;
    changes.relatedIds = full.relatedIds;
    return changes;
}

} // namespace ws
