/*
 * Finishes onboarding: stores the onboarded flag, ends the onboarding flow, reloads the hotkey
 * only if it changed, and puts the chosen modes in place locally before the service hears of them.
 * The service sync is a chain of callbacks tied to the workspace: list the service's modes, delete
 * them one at a time in deleteInTurn, then create every chosen mode in createModes, whose replies
 * swap local ids for service ids.
 */
#include "ui/onboarding/completeonboarding.h"

#include "ui/common/keyvaluestore.h"
#include "ui/service/serviceapi.h"
#include "ui/common/storedkeys.h"
#include "ui/workspace/model/workspace.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

void createModes(Workspace &workspace, const QList<ChosenMode> &modes)
{
    // Sent all at once; each reply renames only its own mode.
    for (const ChosenMode &mode : modes) {
        // Each callback captures its own mode's local id; a failed reply or one without an id
        // leaves the local id in place.
        workspace.service().createMode(mode.name, mode.prompt, &workspace,
                                       [&workspace, localId = mode.id](const Fetched<ModeRecord> &reply) {
                                           if (!reply.ok() || reply.data->id.isEmpty())
                                               return;
                                           workspace.modes()->update(localId, [&](ws::Mode &local) {
                                               local.id = reply.data->id;
                                           });
                                       });
    }
}

// Deletes the listed modes strictly one after another, then creates the chosen ones.
void deleteInTurn(Workspace &workspace, std::shared_ptr<QStringList> ids, QList<ChosenMode> modes)
{
    // The shared list loses one id per reply, so two old modes A and B run as: delete A, on its
    // reply delete B, on its reply create.
    if (ids->isEmpty()) {
        createModes(workspace, modes);
        return;
    }
    const QString id = ids->takeFirst();
    // The reply's outcome is not checked: a failed delete still moves on to the next id.
    workspace.service().deleteMode(id, &workspace, [&workspace, ids, modes](const Sent &) {
        deleteInTurn(workspace, ids, modes);
    });
}

} // namespace

void completeOnboarding(const OnboardingCompletion &completion, const QList<ChosenMode> &modes)
{
    completion.store.setValue(StoredKey::Onboarded, u"1"_s);
    if (completion.endOnboarding)
        completion.endOnboarding();
    // Only a changed key is registered system-wide again.
    if (completion.currentHotkey && completion.reloadHotkey
        && loadHotkey(completion.store) != completion.currentHotkey())
        completion.reloadHotkey();

    Workspace &workspace = completion.workspace;
    QList<ws::Mode> local;
    local.reserve(modes.size());
    for (const ChosenMode &mode : modes)
        local.append(ws::Mode{mode.id, mode.name, mode.prompt, mode.emoji});
    // The local list is replaced before any request is sent, so the screen shows the chosen modes
    // at once.
    workspace.modes()->replaceAll(local);

    workspace.service().listModes(&workspace, [&workspace, modes](const Fetched<QList<ModeRecord>> &reply) {
        // Without the service's list nothing is deleted; the chosen modes are still created.
        auto ids = std::make_shared<QStringList>();
        // A failed list leaves `ids` empty, so deleteInTurn goes straight to creation.
        if (reply.ok()) {
            for (const ModeRecord &mode : *reply.data)
                ids->append(mode.id);
        }
        deleteInTurn(workspace, ids, modes);
    });
}
