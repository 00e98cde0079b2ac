// The start-up load of the five lists.
#include "ui/workspace/model/workspace.h"

#include "ui/service/apiclient.h"
#include "ui/common/clock.h"
#include "ui/service/recordparsers.h"
#include "ui/workspace/model/wireconversion.h"

#include <QJsonObject>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// KindCount is not a list: it is the number of lists, and it sizes the reply array.
enum ListKind { Todos, Dictionary, Notes, Folders, Modes, KindCount };

// The order in which the replies are taken once all five have completed.
constexpr std::array AdoptionOrder{Todos, Dictionary, Notes, Folders, Modes};

// Maps a list to the service path it is fetched from; KindCount gives an empty string.
QString pathOf(ListKind kind)
{
    switch (kind) {
    case Todos:
        return u"/api/todos"_s;
    case Dictionary:
        return u"/api/dictionary"_s;
    case Notes:
        return u"/api/notes"_s;
    case Folders:
        return u"/api/folders"_s;
    case Modes:
        return u"/api/modes"_s;
    case KindCount:
        break;
    }
    return {};
}

// The five reply callbacks share this. Each stores its reply under its own kind and bumps the
// count, so the callback that brings the count to KindCount finds every slot filled.
struct PendingLoad
{
    std::array<ApiResult, KindCount> results;
    int completed = 0;
};

} // namespace

// All five fetches go out at once, but nothing is adopted until the last reply arrives. The lists
// are then replaced together in AdoptionOrder, whatever order the replies came back in.
void Workspace::loadWorkspace()
{
    // Held by shared_ptr because each callback keeps a copy, so it lives until the last callback
    // has run.
    auto pending = std::make_shared<PendingLoad>();
    // Sent in the order the lists are named; they complete in any order.
    for (ListKind kind : {Notes, Folders, Modes, Todos, Dictionary}) {
        m_api.apiFetch(pathOf(kind), ApiRequest{}, this, [this, pending, kind](const ApiResult &result) {
            pending->results[kind] = result;
            // With five kinds, the first four replies stop here and only the fifth goes on to
            // adopt.
            if (++pending->completed < KindCount)
                return;

            const auto &results = pending->results;
            // A result without a value means no reply came at all. One such result among the five
            // leaves every list as it was, though workspaceLoaded still fires.
            if (std::any_of(results.cbegin(), results.cend(), [](const ApiResult &r) {
                    return !r.has_value();
                })) {
                emit workspaceLoaded(); // the service is unreachable: keep every initial value
                return;
            }
            // Read once, so every note of this load is labelled against the same moment.
            const QDateTime now = m_clock.now();
            for (ListKind k : AdoptionOrder) {
                const ApiReply &reply = *results[k];
                // A reply that came but is not ok skips only its own list, unlike an unreadable
                // body below.
                if (!reply.ok())
                    continue;
                const std::optional<QJsonObject> body = RecordParsers::jsonObject(reply.body);
                if (!body)
                    break; // unreadable: the lists taken so far stay, the later ones do not load
                const QJsonValue data = body->value(u"data");
                switch (k) {
                case Todos:
                    // A data value the parser rejects leaves that one list unchanged, and the loop
                    // goes on to the next.
                    if (auto todos = RecordParsers::todos(data))
                        m_todos.replaceAll(std::move(*todos));
                    break;
                case Dictionary:
                    if (auto entries = RecordParsers::dictionary(data))
                        m_dictionary.replaceAll(std::move(*entries));
                    break;
                case Notes:
                    if (auto notes = RecordParsers::notes(data)) {
                        // One labeler serves the whole list, built from the shared moment and the
                        // workspace locale.
                        RelativeDateLabeler labels(now, m_locale);
                        QList<ws::Note> list;
                        list.reserve(notes->size());
                        for (const NoteRecord &entry : std::as_const(*notes)) {
                            ws::Note note = ws::noteFromListEntry(entry, labels);
                            keepUnconfirmed(note);
                            list.append(std::move(note));
                        }
                        m_notes.replaceAll(std::move(list));
                    }
                    break;
                case Folders:
                    if (auto folders = RecordParsers::folders(data))
                        m_folders.replaceAll(std::move(*folders));
                    break;
                case Modes:
                    // An empty modes list is ignored, so the current modes stay rather than being
                    // cleared.
                    if (auto modes = RecordParsers::modes(data); modes && !modes->isEmpty()) {
                        QList<ws::Mode> list;
                        list.reserve(modes->size());
                        for (const ModeRecord &mode : std::as_const(*modes))
                            list.append(ws::modeFromWire(mode));
                        m_modes.replaceAll(std::move(list));
                    }
                    break;
                case KindCount:
                    break;
                }
            }
            // Fires once adoption ends, whether every list loaded or only some.
            emit workspaceLoaded();
        });
    }
}
