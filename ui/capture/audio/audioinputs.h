#pragma once

#include "ui/common/audioinputlist.h"
#include "ui/capture/audio/audiosource.h"

// The microphones connected right now, followed live, and a way to open each.
class AudioInputCatalog : public AudioInputList
{
    Q_OBJECT
public:
    using AudioInputList::AudioInputList;
    // A source for the input with this id; the system default for an empty id.
    [[nodiscard]] virtual std::unique_ptr<AudioSource> open(const QString &id) const = 0;
};

// Qt Multimedia's view of the system's inputs.
class QtAudioInputCatalog final : public AudioInputCatalog
{
    Q_OBJECT
public:
    explicit QtAudioInputCatalog(QObject *parent = nullptr);
    [[nodiscard]] QList<AudioInput> inputs() const override;
    [[nodiscard]] std::unique_ptr<AudioSource> open(const QString &id) const override;
};
