#pragma once

#include "ui/workspace/model/clientrecords.h"
#include "ui/workspace/model/datelabel.h"

#include <QDateTime>
#include <QLocale>

// Client records from the service's records.
namespace ws {

// A note list entry: its date label is computed here, once; its preview stands in for the
// transcript until the full note is fetched.
[[nodiscard]] Note noteFromListEntry(const NoteRecord &entry, RelativeDateLabeler &labels);
[[nodiscard]] Mode modeFromWire(const ModeRecord &mode);
// What a fetched full note contributes to the note in the list (title, date and folder
// stay as the list has them).
[[nodiscard]] NoteChanges fullNoteChanges(const NoteRecord &full);

} // namespace ws
