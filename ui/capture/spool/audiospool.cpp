#include "audiospool.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
const QString Suffix = u".spool"_s;
}

AudioSpool::AudioSpool(QString folder)
    : m_folder(std::move(folder))
{
}

QString AudioSpool::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/spool"_s;
}

std::variant<std::unique_ptr<SpoolWriter>, QString> AudioSpool::create(const QString &noteId, const QString &mimeType)
{
    // Names sort by start time, so recovery finishes recordings in the order they were made.
    const QString name = u"%1-%2%3"_s.arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QLatin1Char('0'))
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                             .arg(Suffix);
    const QString path = m_folder + u'/' + name;
    m_claimed.insert(path);
    return SpoolWriter::create(path, noteId, mimeType);
}

QStringList AudioSpool::claimLeftovers()
{
    const QDir dir(m_folder);
    QStringList paths;
    for (const QString &name : dir.entryList({u"*"_s + Suffix}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (!m_claimed.contains(path)) {
            m_claimed.insert(path);
            paths << path;
        }
    }
    return paths;
}

std::optional<spool::Contents> AudioSpool::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return spool::parse(file.readAll());
}

void AudioSpool::remove(const QString &path)
{
    if (!QFile::remove(path) && QFile::exists(path))
        qWarning().noquote() << u"Couldn't remove the recording"_s << path;
}
