#pragma once

#include "ui/common/keyvaluestore.h"

#include <QSettings>

// KeyValueStore kept in an INI file (by default "zub.ini" in the app's data folder).
class SettingsStore final : public KeyValueStore
{
public:
    explicit SettingsStore(const QString &filePath);
    // The file in QStandardPaths::AppDataLocation.
    static QString defaultFilePath();

    [[nodiscard]] std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    mutable QSettings m_settings;
};
