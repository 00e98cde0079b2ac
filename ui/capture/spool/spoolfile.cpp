#include "spoolfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype HeaderBytes = 5;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// A new file's name must be durable too, or a power cut can lose the whole file.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

} // namespace

namespace spool {

QByteArray encode(Record type, QByteArrayView payload)
{
    QByteArray record;
    record.reserve(HeaderBytes + payload.size());
    record.append(char(type));
    const auto size = quint32(payload.size());
    for (int shift = 0; shift < 32; shift += 8)
        record.append(char((size >> shift) & 0xff));
    record.append(payload);
    return record;
}

namespace {

// Calls `record` for every whole record; returns where the whole records end.
template <typename F>
qsizetype walk(const QByteArray &bytes, F record)
{
    qsizetype at = Magic.size();
    while (bytes.size() - at >= HeaderBytes) {
        quint32 size = 0;
        for (int i = 0; i < 4; ++i)
            size |= quint32(quint8(bytes.at(at + 1 + i))) << (8 * i);
        if (qsizetype(size) > bytes.size() - at - HeaderBytes)
            break;
        record(Record(bytes.at(at)), bytes.mid(at + HeaderBytes, qsizetype(size)));
        at += HeaderBytes + qsizetype(size);
    }
    return at;
}

} // namespace

qsizetype wholeRecordsSize(const QByteArray &bytes)
{
    return bytes.startsWith(Magic) ? walk(bytes, [](Record, const QByteArray &) {}) : 0;
}

std::optional<Contents> parse(const QByteArray &bytes)
{
    if (!bytes.startsWith(Magic))
        return std::nullopt;
    Contents contents;
    const qsizetype end = walk(bytes, [&contents](Record type, const QByteArray &payload) {
        switch (type) {
        case Record::MimeType:
            contents.mimeType = QString::fromUtf8(payload);
            break;
        case Record::NoteId:
            contents.noteId = QString::fromUtf8(payload);
            break;
        case Record::Audio:
            contents.chunks.append(payload);
            break;
        case Record::Duration:
            contents.durationSec = payload.toInt();
            break;
        default:
            break; // written by a newer client: skipped
        }
    });
    contents.torn = end < bytes.size();
    return contents;
}

} // namespace spool

SpoolWriter::SpoolWriter(QString path, int fd, qint64 size)
    : m_path(std::move(path))
    , m_fd(fd)
    , m_size(size)
{
}

SpoolWriter::~SpoolWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::variant<std::unique_ptr<SpoolWriter>, QString> SpoolWriter::create(const QString &path, const QString &noteId,
                                                                        const QString &mimeType)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return u"cannot create %1"_s.arg(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return u"cannot create %1: %2"_s.arg(path, systemError(errno));
    QByteArray first(spool::Magic.data(), spool::Magic.size());
    first += spool::encode(spool::Record::MimeType, mimeType.toUtf8());
    first += spool::encode(spool::Record::NoteId, noteId.toUtf8());
    std::unique_ptr<SpoolWriter> writer(new SpoolWriter(path, fd, first.size()));
    if (!writeAll(fd, first.constData(), first.size()) || ::fdatasync(fd) != 0) {
        const QString error = u"cannot write %1: %2"_s.arg(path, systemError(errno));
        writer.reset();
        QFile::remove(path);
        return error;
    }
    syncFolder(folder);
    return writer;
}

std::variant<std::unique_ptr<SpoolWriter>, QString> SpoolWriter::reopen(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"cannot read %1"_s.arg(path);
    const QByteArray bytes = file.readAll();
    file.close();
    if (!spool::parse(bytes))
        return u"%1 is not a recording"_s.arg(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return u"cannot open %1: %2"_s.arg(path, systemError(errno));
    const qint64 whole = spool::wholeRecordsSize(bytes);
    if (whole < bytes.size() && (::ftruncate(fd, whole) != 0 || ::fdatasync(fd) != 0)) {
        const QString error = u"cannot repair %1: %2"_s.arg(path, systemError(errno));
        ::close(fd);
        return error;
    }
    return std::unique_ptr<SpoolWriter>(new SpoolWriter(path, fd, whole));
}

std::optional<QString> SpoolWriter::append(spool::Record type, QByteArrayView payload)
{
    const QByteArray record = spool::encode(type, payload);
    if (!writeAll(m_fd, record.constData(), record.size()) || ::fdatasync(m_fd) != 0) {
        const QString error = u"cannot write %1: %2"_s.arg(m_path, systemError(errno));
        // Later records must not land behind a half-written one.
        (void)::ftruncate(m_fd, m_size);
        return error;
    }
    m_size += record.size();
    return std::nullopt;
}
