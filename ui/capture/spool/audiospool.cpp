/*
 * Hands out one spool file per recording in a folder, each written through SpoolWriter on a worker
 * thread shared by all writers of this spool. A set of paths made or recovered by this run keeps
 * recovery from handing out a file twice, or handing out one that is still being written.
 */
#include "ui/capture/spool/audiospool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
const QString Suffix = u".spool"_s;

// Regular files ending in .spool, sorted by name, which puts older recordings first.
QStringList spoolFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString &name : dir.entryList({u"*"_s + Suffix}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}
} // namespace

AudioSpool::AudioSpool(QString folder, spool::SinkWrapper wrapSink)
    : m_folder(std::move(folder))
    , m_wrapSink(std::move(wrapSink))
    , m_worker(std::make_shared<spool::Worker>())
{ }

AudioSpool::~AudioSpool() = default;

QString AudioSpool::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/spool"_s;
}

std::variant<std::unique_ptr<SpoolWriter>, QString> AudioSpool::create(const QString &noteId, const QString &mimeType,
                                                                       const QString &account)
{
    // Names sort by start time, so recovery finishes recordings in the order they were made.
    const QString name = u"%1-%2%3"_s.arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QLatin1Char('0'))
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                             .arg(Suffix);
    // Claimed before the file exists, so claimLeftovers never returns a recording this run is
    // writing. The 13-digit padded milliseconds keep name order equal to time order.
    const QString path = m_folder + u'/' + name;
    m_claimed.insert(path);
    return SpoolWriter::create(path, noteId, mimeType, account, options());
}

std::variant<std::unique_ptr<SpoolWriter>, QString> AudioSpool::reopen(const QString &path)
{
    return SpoolWriter::reopen(path, options());
}

// Unreadable files and files without the magic are skipped but not claimed, so a later call reads
// them again.
std::vector<AudioSpool::Leftover> AudioSpool::claimLeftovers(const QString &account)
{
    std::vector<Leftover> leftovers;
    for (const QString &path : spoolFiles(m_folder)) {
        if (m_claimed.contains(path))
            continue;
        std::optional<spool::Contents> contents = read(path);
        // A file with an empty account goes to whoever signs in.
        if (!contents || (!contents->account.isEmpty() && contents->account != account))
            continue;
        m_claimed.insert(path);
        leftovers.push_back({path, std::move(*contents)});
    }
    return leftovers;
}

// Reads the folder directly, so files claimed by any instance count too.
int AudioSpool::waitingRecordings(const QString &folder)
{
    int waiting = 0;
    for (const QString &path : spoolFiles(folder)) {
        const std::optional<spool::Contents> contents = read(path);
        if (contents && !contents->refusal)
            ++waiting;
    }
    return waiting;
}

std::optional<spool::Contents> AudioSpool::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return spool::parse(file.readAll());
}

void AudioSpool::waitForWrites()
{
    m_worker->drain();
}
