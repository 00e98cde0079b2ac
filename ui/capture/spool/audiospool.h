#pragma once

#include "ui/capture/spool/spoolfile.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The folder of spool files in the user's data folder, readable only by the user: one file per
// recording whose transcript has not been stored on the service yet. Each file names the
// account it was made under; the files of other accounts are left alone until their account
// signs in again.
class AudioSpool
{
public:
    // `wrapSink`: how a test or benchmark stands between the writers and their files.
    explicit AudioSpool(QString folder, spool::SinkWrapper wrapSink = {});
    // Waits for the writes still queued.
    ~AudioSpool();
    AudioSpool(const AudioSpool &) = delete;
    AudioSpool &operator=(const AudioSpool &) = delete;

    // "spool" in the app's data folder.
    [[nodiscard]] static QString defaultFolder();

    [[nodiscard]] const QString &folder() const { return m_folder; }
    // A new file for a recording that starts now; `account` may still be empty.
    [[nodiscard]] std::variant<std::unique_ptr<SpoolWriter>, QString>
    create(const QString &noteId, const QString &mimeType, const QString &account);
    // Continues a file left by an earlier run, on this spool's worker.
    [[nodiscard]] std::variant<std::unique_ptr<SpoolWriter>, QString> reopen(const QString &path);

    struct Leftover
    {
        QString path;
        spool::Contents contents;
    };
    // Files left by earlier runs (none made or claimed by this one) that belong to `account`,
    // or to no account at all (made before recordings named theirs), oldest first. Each is
    // returned once: the caller now owns it. Files of other accounts stay where they are.
    [[nodiscard]] std::vector<Leftover> claimLeftovers(const QString &account);
    // Recordings in `folder` still waiting to be sent, whatever their account; recordings
    // the service refused are not counted.
    [[nodiscard]] static int waitingRecordings(const QString &folder);
    [[nodiscard]] static std::optional<spool::Contents> read(const QString &path);
    // Waits until every write handed over so far has reached the disk.
    void waitForWrites();

private:
    [[nodiscard]] SpoolWriter::Options options() const { return {m_worker, m_wrapSink}; }

    QString m_folder;
    spool::SinkWrapper m_wrapSink;
    std::shared_ptr<spool::Worker> m_worker;
    QSet<QString> m_claimed; // made or recovered by this run
};
