#pragma once

#include "audiosource.h"

#include <QList>
#include <QObject>
#include <QString>

// One microphone as the system lists it. The id is the system's own and stays the same
// while the device is connected (and usually across reconnections).
struct AudioInput
{
    QString id;
    QString name;
    friend bool operator==(const AudioInput &, const AudioInput &) = default;
};

// The microphones connected right now, followed live.
class AudioInputCatalog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual QList<AudioInput> inputs() const = 0;
    // A source for the input with this id; the system default for an empty id.
    [[nodiscard]] virtual std::unique_ptr<AudioSource> open(const QString &id) const = 0;
signals:
    void inputsChanged();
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
