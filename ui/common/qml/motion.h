#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Whether the desktop asks for reduced motion. On Linux this is the desktop's
// "enable-animations" switch (org.gnome.desktop.interface), read through the
// xdg-desktop-portal Settings interface at start and followed while the program runs; where
// no portal answers, motion stays on. While reduced, every animation of the main screen is
// instant.
class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)

public:
    explicit Motion(QObject *parent = nullptr);
    static Motion *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);

signals:
    void reducedChanged();

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void readPortal();

    bool m_reduced = false;
};
