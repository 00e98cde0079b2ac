/*
 * Exposes the workspace's text limits to QML as a singleton of constant int properties, each read
 * straight from the matching textlimits constant, so fields can bind maximumLength to them; reason
 * hands a limit to textlimits::reason for the full-field caption.
 */
#pragma once

#include "ui/workspace/model/textlimits.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The text limits for the views' fields (maximumLength) and the caption a field shows once
// it is full.
class TextLimits : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int folderName READ folderName CONSTANT)
    Q_PROPERTY(int modeName READ modeName CONSTANT)
    Q_PROPERTY(int noteTitle READ noteTitle CONSTANT)
    Q_PROPERTY(int dictionaryWord READ dictionaryWord CONSTANT)
    Q_PROPERTY(int question READ question CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static int folderName() { return textlimits::FolderName; }
    [[nodiscard]] static int modeName() { return textlimits::ModeName; }
    [[nodiscard]] static int noteTitle() { return textlimits::NoteTitle; }
    [[nodiscard]] static int dictionaryWord() { return textlimits::DictionaryWord; }
    [[nodiscard]] static int question() { return textlimits::Question; }

    // Takes the limit's value itself, e.g. TextLimits.noteTitle, not a property name.
    Q_INVOKABLE static QString reason(int limit) { return textlimits::reason(limit); }
};
