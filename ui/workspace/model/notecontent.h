#pragma once

#include <QObject>

// Holds the enum of the note detail's tabs; never instantiated.
class NoteTabs : public QObject
{
    Q_OBJECT

public:
    // QML reads them as NoteTab.Clean, NoteTab.Raw, NoteTab.Mode.
    enum class NoteTab {
        // The cleaned-up note.
        Clean,
        // The transcript.
        Raw,
        // The chosen mode's output.
        Mode,
    };
    Q_ENUM(NoteTab)

    NoteTabs() = delete;
};

using NoteTab = NoteTabs::NoteTab;

// Holds the enum of what the note view's content area shows; never instantiated.
class NoteContentCases : public QObject
{
    Q_OBJECT

public:
    // The first that applies wins. QML reads them as ContentCase.Markdown, ContentCase.Speakers, …
    enum class ContentCase {
        // Nothing to show yet: the view has no screen to read.
        None,
        Transcribing,
        Processing,
        CleaningUp,
        ModeChooser,
        NoContent,
        Speakers,
        PlainText,
        Markdown,
    };
    Q_ENUM(ContentCase)

    NoteContentCases() = delete;
};
