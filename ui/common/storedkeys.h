#pragma once

#include <QString>

// The names under which the interface keeps its values, on this machine's key-value store
// and in the keyring. Every reader and writer spells a name through here: two spellings of
// one name would silently split one setting in two.
namespace StoredKey {
// The recording key, as the hotkey rules name it ("Meta", "F5"...).
inline const QString Hotkey = QStringLiteral("zub-hotkey");
// Present once onboarding has ended on this machine.
inline const QString Onboarded = QStringLiteral("zub-onboarded");
// The account the stored token belongs to; goes with the token.
inline const QString Account = QStringLiteral("zub-account");
// The chosen microphone (the system's input id); absent for the system default.
inline const QString Microphone = QStringLiteral("zub-microphone");
// How many notes the last milestone notice counted.
inline const QString MilestoneNotes = QStringLiteral("zub-milestone-notes");
// The bearer token's entry in the keyring.
inline const QString Token = QStringLiteral("zub-token");
} // namespace StoredKey
