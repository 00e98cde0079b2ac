#pragma once

#include "ui/capture/audio/audioinputs.h"
#include "ui/common/microphonesetting.h"

#include <functional>

class KeyValueStore;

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
