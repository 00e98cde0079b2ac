/*
 * Backs the key-value store with a QSettings INI file, syncing to disk after each write or
 * removal.
 */
#include "ui/common/settingsstore.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

SettingsStore::SettingsStore(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat)
{ }

QString SettingsStore::defaultFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Creates the data folder if needed, so the file can be written there.
    QDir().mkpath(dir);
    return dir + u"/zub.ini"_s;
}

std::optional<QString> SettingsStore::value(const QString &key) const
{
    const QVariant v = m_settings.value(key);
    // A key never written gives an invalid QVariant, reported as no value rather than an empty
    // string.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void SettingsStore::setValue(const QString &key, const QString &value)
{
    m_settings.setValue(key, value);
    m_settings.sync();
}

void SettingsStore::remove(const QString &key)
{
    m_settings.remove(key);
    m_settings.sync();
}
