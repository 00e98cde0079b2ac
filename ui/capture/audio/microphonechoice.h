#pragma once

#include "audioinputs.h"

#include <functional>

class KeyValueStore;

inline constexpr auto MicrophoneStoreKey = "zub-microphone";

// The microphone the user picked, kept on this machine: the stored input id, empty for the
// system default.
[[nodiscard]] QString loadMicrophone(const KeyValueStore &store);
void saveMicrophone(KeyValueStore &store, const QString &id);

// Opens the chosen microphone for each recording. When it is no longer connected the
// choice falls back to the system default (and is forgotten), and `onFallback` is told.
class MicrophoneChoice final : public AudioSourceFactory
{
public:
    MicrophoneChoice(KeyValueStore &store, const AudioInputCatalog &inputs, std::function<void()> onFallback);
    [[nodiscard]] std::unique_ptr<AudioSource> create() override;

private:
    KeyValueStore &m_store;
    const AudioInputCatalog &m_inputs;
    std::function<void()> m_onFallback;
};
