#pragma once

#include <QString>

class KeyValueStore;

// The microphone the user picked, kept on this machine: the stored input id, empty for the
// system default. Settings writes it; each recording reads it.
[[nodiscard]] QString loadMicrophone(const KeyValueStore &store);
void saveMicrophone(KeyValueStore &store, const QString &id);
