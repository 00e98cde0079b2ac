/*
 * Lists the system's audio inputs through QMediaDevices and forwards its change signal as
 * inputsChanged. A device is opened by comparing its UTF-8 decoded id with the requested one,
 * using the input list as it is at that moment.
 */
#include "ui/capture/audio/audioinputs.h"

#include "ui/capture/audio/qtaudiosource.h"

#include <QMediaDevices>

QtAudioInputCatalog::QtAudioInputCatalog(QObject *parent)
    : AudioInputCatalog(parent)
{
    auto *devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::audioInputsChanged, this, &AudioInputCatalog::inputsChanged);
}

QList<AudioInput> QtAudioInputCatalog::inputs() const
{
    QList<AudioInput> list;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        list.append({QString::fromUtf8(device.id()), device.description()});
    return list;
}

std::unique_ptr<AudioSource> QtAudioInputCatalog::open(const QString &id) const
{
    if (!id.isEmpty()) {
        for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(device.id()) == id)
                return std::make_unique<QtAudioSource>(device);
        }
    }
    // An empty id and an id no longer listed both get a source on the system default input.
    return std::make_unique<QtAudioSource>();
}
