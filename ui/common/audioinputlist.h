#pragma once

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

// The microphones connected right now, followed live: what Settings offers to choose from.
// The capture layer lists them from the system (and also opens them); the main screen hands
// that list to the views, which never reach the capture layer themselves.
class AudioInputList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual QList<AudioInput> inputs() const = 0;
signals:
    void inputsChanged();
};
