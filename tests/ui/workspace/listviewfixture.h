#pragma once

// A workspace on the loopback FakeService with the parts the list views take from the
// main screen, and fakes for the clipboard and for opening a note.
#include "clipboard.h"
#include "fakeservice.h"
#include "fakestores.h"
#include "faketime.h"
#include "networkapiclient.h"
#include "noteopener.h"
#include "noterowsmodel.h"
#include "workspace.h"

#include <QStringList>

class FakeClipboard final : public Clipboard
{
public:
    bool refuse = false;
    QString text;
    bool writeText(const QString &value) override
    {
        if (refuse)
            return false;
        text = value;
        return true;
    }
};

class RecordingOpener final : public NoteOpener
{
public:
    QStringList opened;
    void openNoteInHome(const QString &noteId) override { opened.append(noteId); }
};

struct ListViewFixture
{
    FakeService service;
    MemoryTokenStore tokens;
    MemoryKeyValueStore store;
    FakeTime time;
    NetworkApiClient api{service.baseUrl(), tokens, QString()};
    Workspace workspace{{api, store, time, time}};
    FakeClipboard clipboard;
    RecordingOpener opener;
};

// The identifiers of the notes a list shows, in order.
inline QStringList noteIds(const NoteRowsModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.data(model.index(row), NoteRowsModel::IdRole).toString());
    return list;
}
