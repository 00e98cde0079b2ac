/*
 * On each create(), reads the stored microphone id and checks it against the connected inputs. An
 * id that is no longer listed is erased from the store and the fallback callback runs, then the
 * system default is opened in its place.
 */
#include "ui/capture/audio/microphonechoice.h"

#include <algorithm>

MicrophoneChoice::MicrophoneChoice(KeyValueStore &store, const AudioInputCatalog &inputs,
                                   std::function<void()> onFallback)
    : m_store(store)
    , m_inputs(inputs)
    , m_onFallback(std::move(onFallback))
{ }

std::unique_ptr<AudioSource> MicrophoneChoice::create()
{
    QString id = loadMicrophone(m_store);
    if (!id.isEmpty()) {
        const QList<AudioInput> inputs = m_inputs.inputs();
        const bool connected = std::any_of(inputs.begin(), inputs.end(), [&id](const AudioInput &input) {
            return input.id == id;
        });
        if (!connected) {
            saveMicrophone(m_store, QString());
            id.clear();
            if (m_onFallback)
                m_onFallback();
        }
    }
    return m_inputs.open(id);
}
