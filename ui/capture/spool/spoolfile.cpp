/*
 * Writes and reads spool files: a magic prefix, then records made of a one-byte type, a four-byte
 * little-endian length and the payload. A writer encodes records on the calling thread and posts
 * them to a worker thread, which does all the file I/O in posting order. Both sides share a Shared
 * block holding the sink, the count of whole-record bytes and the first error. Each record is
 * written and flushed before the next, and a failed one is cut back off and ends all writing.
 * Reading stops at a partial trailing record and marks the contents torn; reopening cuts that tail
 * off before appending.
 */
#include "ui/capture/spool/spoolfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype HeaderBytes = 5;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Loops because write may store fewer bytes than asked. An interrupted call is retried; other
// errors return false with errno left for the caller.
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
    // Open or sync failures are ignored; the file's own data was flushed already.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// The spool file itself.
class FileSink final : public spool::Sink
{
public:
    FileSink(QString path, int fd)
        : m_path(std::move(path))
        , m_fd(fd)
    { }
    ~FileSink() override { ::close(m_fd); }
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;

    std::optional<QString> write(QByteArrayView bytes) override
    {
        if (writeAll(m_fd, bytes.data(), bytes.size()))
            return std::nullopt;
        return u"cannot write %1: %2"_s.arg(m_path, systemError(errno));
    }
    // fdatasync after each record makes it durable before the next is written.
    std::optional<QString> flush() override
    {
        if (::fdatasync(m_fd) == 0)
            return std::nullopt;
        return u"cannot write %1: %2"_s.arg(m_path, systemError(errno));
    }
    void truncate(qint64 size) override { (void)::ftruncate(m_fd, size); }

private:
    QString m_path;
    int m_fd;
};

} // namespace

namespace spool {

struct Worker::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread thread;
};

// The thread releases the lock while a task runs so that posts can continue. It exits only when
// stopping is set and the queue is empty, so every task posted before destruction still runs.
Worker::Worker()
    : m_state(std::make_unique<State>())
{
    State *state = m_state.get();
    state->thread = std::thread([state] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [state] {
                return state->stopping || !state->tasks.empty();
            });
            if (state->tasks.empty())
                return; // stopping, and nothing is left to write
            std::function<void()> task = std::move(state->tasks.front());
            state->tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    });
}

Worker::~Worker()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_one();
    m_state->thread.join();
}

void Worker::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
}

// Posts a marker and blocks until it runs; tasks run in order, so all earlier ones have finished.
// It must not be called from a task on the worker itself, where the marker could never run.
void Worker::drain()
{
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    post([&] {
        const std::lock_guard lock(mutex);
        ran = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] {
        return ran;
    });
}

// Status, newline, reason: status 413 with reason "too long" becomes "413\ntoo long".
QByteArray encodeRefusal(const Refusal &refusal)
{
    return QByteArray::number(refusal.status) + '\n' + refusal.reason.toUtf8();
}

// The length goes low byte first: a 300-byte payload is headed by the type and then 0x2C 0x01 0x00
// 0x00.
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
template<typename F>
qsizetype walk(const QByteArray &bytes, F record)
{
    qsizetype at = Magic.size();
    while (bytes.size() - at >= HeaderBytes) {
        quint32 size = 0;
        for (int i = 0; i < 4; ++i)
            size |= quint32(quint8(bytes.at(at + 1 + i))) << (8 * i);
        // A record running past the end is torn: with 10 bytes left and a declared size of 8, only
        // 5 bytes follow the header, so the walk stops before it.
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

// Later records of one type replace earlier ones, except audio, which accumulates in order.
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
        case Record::Account:
            contents.account = QString::fromUtf8(payload);
            break;
        case Record::Refusal: {
            // Without a newline the whole payload is the status and the reason stays empty.
            const qsizetype end = payload.indexOf('\n');
            contents.refusal
                = Refusal{payload.left(end).toInt(), end < 0 ? QString() : QString::fromUtf8(payload.mid(end + 1))};
            break;
        }
        default:
            break; // written by a newer client: skipped
        }
    });
    contents.torn = end < bytes.size();
    return contents;
}

} // namespace spool

// What the interface thread and the worker share about one file. The sink and the size are
// touched only by the worker.
struct SpoolWriter::Shared
{
    QString path;
    std::unique_ptr<spool::Sink> sink;
    qint64 size = 0; // bytes of whole records: a failed write is cut back to this
    std::mutex mutex;
    std::optional<QString> error; // set once; nothing is written after it

    // Keeps the first message; later failures do not replace it.
    void fail(const QString &message)
    {
        const std::lock_guard lock(mutex);
        if (!error)
            error = message;
    }
    [[nodiscard]] bool failed()
    {
        const std::lock_guard lock(mutex);
        return error.has_value();
    }
    // Runs on the worker: one write and one flush; a torn record is cut off again.
    void writeRecord(const QByteArray &bytes)
    {
        // Nothing is written once the sink is closed or any write has failed, so no record can
        // follow a gap.
        if (!sink || failed())
            return;
        std::optional<QString> problem = sink->write(bytes);
        if (!problem)
            problem = sink->flush();
        if (problem) {
            // Later records must not land behind a half-written one.
            sink->truncate(size);
            fail(*problem);
            return;
        }
        // Counted only after write and flush both succeed; this is the size that truncate falls
        // back to.
        size += bytes.size();
    }
};

namespace {

// Without a shared worker each writer gets its own thread.
std::shared_ptr<spool::Worker> workerOf(const SpoolWriter::Options &options)
{
    return options.worker ? options.worker : std::make_shared<spool::Worker>();
}

std::unique_ptr<spool::Sink> sinkFor(const QString &path, int fd, const SpoolWriter::Options &options)
{
    auto file = std::make_unique<FileSink>(path, fd);
    return options.wrapSink ? options.wrapSink(std::move(file)) : std::move(file);
}

} // namespace

SpoolWriter::SpoolWriter(QString path, std::shared_ptr<Shared> shared, std::shared_ptr<spool::Worker> worker)
    : m_path(std::move(path))
    , m_shared(std::move(shared))
    , m_worker(std::move(worker))
{ }

// The close is queued behind the writer's pending records, which still reach the file; the Shared
// block lives on in the task.
SpoolWriter::~SpoolWriter()
{
    // The file is closed after what was handed over; the interface does not wait for it.
    m_worker->post([shared = m_shared] {
        shared->sink.reset();
    });
}

// Fails with a message if the folder or file cannot be made. A failing first write shows up later,
// on the worker, and removes the file.
std::variant<std::unique_ptr<SpoolWriter>, QString> SpoolWriter::create(const QString &path, const QString &noteId,
                                                                        const QString &mimeType, const QString &account,
                                                                        const Options &options)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return u"cannot create %1"_s.arg(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // O_EXCL makes an existing name fail, O_APPEND puts each write at the end, and the mode keeps
    // the file to its owner.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return u"cannot create %1: %2"_s.arg(path, systemError(errno));
    QByteArray first(spool::Magic.data(), spool::Magic.size());
    first += spool::encode(spool::Record::MimeType, mimeType.toUtf8());
    first += spool::encode(spool::Record::NoteId, noteId.toUtf8());
    if (!account.isEmpty())
        first += spool::encode(spool::Record::Account, account.toUtf8());
    auto shared = std::make_shared<Shared>();
    shared->path = path;
    shared->sink = sinkFor(path, fd, options);
    std::shared_ptr<spool::Worker> worker = workerOf(options);
    worker->post([shared, first, folder] {
        shared->writeRecord(first);
        if (shared->failed()) {
            // A file without its first records is no recording at all.
            shared->sink.reset();
            QFile::remove(shared->path);
            return;
        }
        // The folder entry is synced only once the first records are durable.
        syncFolder(folder);
    });
    return std::unique_ptr<SpoolWriter>(new SpoolWriter(path, std::move(shared), std::move(worker)));
}

std::variant<std::unique_ptr<SpoolWriter>, QString> SpoolWriter::reopen(const QString &path, const Options &options)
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
    auto shared = std::make_shared<Shared>();
    shared->path = path;
    shared->sink = sinkFor(path, fd, options);
    // A torn tail is left out of size and cut off by the first queued task, ahead of any append.
    shared->size = spool::wholeRecordsSize(bytes);
    std::shared_ptr<spool::Worker> worker = workerOf(options);
    if (shared->size < bytes.size()) {
        worker->post([shared] {
            shared->sink->truncate(shared->size);
            if (auto problem = shared->sink->flush())
                shared->fail(u"cannot repair %1: %2"_s.arg(shared->path, *problem));
        });
    }
    return std::unique_ptr<SpoolWriter>(new SpoolWriter(path, std::move(shared), std::move(worker)));
}

// Records are written later on the worker, so a failure of this record is returned only by a later
// call; a writer that has failed returns its first error.
std::optional<QString> SpoolWriter::append(spool::Record type, QByteArrayView payload)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->error)
            return m_shared->error;
    }
    // After remove, records are dropped.
    if (m_removed)
        return std::nullopt;
    m_worker->post([shared = m_shared, record = spool::encode(type, payload)] {
        shared->writeRecord(record);
    });
    return std::nullopt;
}

// Queued behind pending writes, which still reach the file before it is closed and deleted; a
// second call does nothing.
void SpoolWriter::remove()
{
    if (std::exchange(m_removed, true))
        return;
    m_worker->post([shared = m_shared] {
        shared->sink.reset();
        if (!QFile::remove(shared->path) && QFile::exists(shared->path))
            qWarning().noquote() << u"Couldn't remove the recording"_s << shared->path;
    });
}

// Waits for the whole worker queue, which also holds other writers' tasks when the worker is
// shared.
void SpoolWriter::waitForWrites()
{
    m_worker->drain();
}
