#pragma once

#include <QString>

// What a list view does when one of its notes is chosen: open it in the home view.
class NoteOpener
{
public:
    virtual ~NoteOpener() = default;
    virtual void openNoteInHome(const QString &noteId) = 0;
};
