#pragma once

#include "ui/workspace/frame/viewtable.h"

#include <QObject>
#include <QVariantList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The view table as QML reads it. Each row is { viewId, key, title, icon, source }.
class ViewRegistry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Every view, in the sidebar's order (the sidebar and the drawer list these).
    Q_PROPERTY(QVariantList views READ views CONSTANT)
    // The home view, which the frame draws under everything else: its key and its file.
    Q_PROPERTY(QString homeKey READ homeKey CONSTANT)
    Q_PROPERTY(QString homeSource READ homeSource CONSTANT)
    // The other views, which the frame draws as layers over the home view.
    Q_PROPERTY(QVariantList layers READ layers CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QVariantList views();
    [[nodiscard]] static QString homeKey();
    [[nodiscard]] static QString homeSource();
    [[nodiscard]] static QVariantList layers();
};
