#pragma once

#include "spoolfile.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The folder of spool files in the user's data folder, readable only by the user: one file per
// recording whose transcript has not been stored on the service yet.
class AudioSpool
{
public:
    explicit AudioSpool(QString folder);

    // "spool" in the app's data folder.
    [[nodiscard]] static QString defaultFolder();

    [[nodiscard]] const QString &folder() const { return m_folder; }
    // A new file for a recording that starts now.
    [[nodiscard]] std::variant<std::unique_ptr<SpoolWriter>, QString> create(const QString &noteId,
                                                                             const QString &mimeType);
    // Spool files left by earlier runs (none made or claimed by this one), oldest first.
    // Each is returned once: the caller now owns it.
    [[nodiscard]] QStringList claimLeftovers();
    [[nodiscard]] static std::optional<spool::Contents> read(const QString &path);
    static void remove(const QString &path);

private:
    QString m_folder;
    QSet<QString> m_claimed; // made or recovered by this run

};
