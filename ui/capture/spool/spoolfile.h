#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// One recording's audio on disk while it has not yet become a transcript on the service.
//
// The file is a log of records, each a type byte, a 32-bit little-endian length and that many
// bytes, written with one write() and flushed to the disk before the next. A crash can tear
// only the record being written; readers stop at the last whole one, so at most the last
// second of audio is lost. The writes and flushes run on a worker thread, in order, so that a
// slow disk never holds up the interface.
namespace spool {

enum class Record : char {
    MimeType = 'M', // the recorder's output type; first record
    NoteId = 'N', // the note's identifier; a later one replaces an earlier one
    Audio = 'A', // one encoder chunk, in order
    Duration = 'D', // whole seconds; written at the stop
    Account = 'U', // the signed-in account's identifier; a later one replaces an earlier one
    Refusal = 'R', // the service refused the audio for good: status, a line feed, the reason
};

inline constexpr QByteArrayView Magic = "zub-spool 1\n";

struct Refusal
{
    int status = 0;
    QString reason;
};

struct Contents
{
    QString account; // empty: made by a client that did not bind recordings to accounts
    std::optional<Refusal> refusal;
    QString noteId;
    QString mimeType;
    QList<QByteArray> chunks;
    std::optional<int> durationSec; // none: the recording never reached its stop
    bool torn = false; // bytes after the last whole record were dropped
};

// What a file holds; none when it is not a spool file at all.
[[nodiscard]] std::optional<Contents> parse(const QByteArray &bytes);
// Bytes up to the end of the last whole record.
[[nodiscard]] qsizetype wholeRecordsSize(const QByteArray &bytes);
[[nodiscard]] QByteArray encode(Record type, QByteArrayView payload);
[[nodiscard]] QByteArray encodeRefusal(const Refusal &refusal);

// Where a spool file's bytes go. The file itself in the product; a test or benchmark may wrap
// it, to make its flush slow for instance. Used only on the spool's worker thread.
class Sink
{
public:
    virtual ~Sink() = default;
    // An error message when the bytes could not all be written.
    [[nodiscard]] virtual std::optional<QString> write(QByteArrayView bytes) = 0;
    // An error message when the written bytes could not be made durable.
    [[nodiscard]] virtual std::optional<QString> flush() = 0;
    // Cuts the file back to `size` bytes (after a failed write).
    virtual void truncate(qint64 size) = 0;
};

// Wraps the file's own sink; none: the file sink as it is.
using SinkWrapper = std::function<std::unique_ptr<Sink>(std::unique_ptr<Sink> file)>;

// One thread that runs the spool's disk work in the order it was posted. The last owner to
// let go waits for what is still queued.
class Worker
{
public:
    Worker();
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    void post(std::function<void()> task);
    // Returns once everything posted before has run.
    void drain();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace spool

// Appends records to a spool file readable only by its owner. Opening the file happens at
// once; every write and flush after that is handed to the worker and runs in order.
class SpoolWriter
{
public:
    struct Options
    {
        // Shared by the files of one spool; none: a worker of this writer's own.
        std::shared_ptr<spool::Worker> worker;
        spool::SinkWrapper wrapSink;
    };

    // Creates `path` (which must not exist yet) with its first records; `account` may be
    // empty while the signed-in account is not known yet.
    [[nodiscard]] static std::variant<std::unique_ptr<SpoolWriter>, QString>
    create(const QString &path, const QString &noteId, const QString &mimeType, const QString &account = {},
           const Options &options = {});
    // Continues a file left by an earlier run; a torn last record is cut off first.
    [[nodiscard]] static std::variant<std::unique_ptr<SpoolWriter>, QString> reopen(const QString &path,
                                                                                    const Options &options = {});
    // Lets go of the file once the records handed over so far are on the disk.
    ~SpoolWriter();
    SpoolWriter(const SpoolWriter &) = delete;
    SpoolWriter &operator=(const SpoolWriter &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    // Hands the record to the worker. An error message when an earlier record could not be
    // made durable: the file is then given up, and nothing more is written to it.
    [[nodiscard]] std::optional<QString> append(spool::Record type, QByteArrayView payload);
    // Deletes the file after the records handed over so far; nothing is written afterwards.
    void remove();
    // Returns once every record handed over so far is on the disk (or has failed).
    void waitForWrites();

private:
    struct Shared;
    SpoolWriter(QString path, std::shared_ptr<Shared> shared, std::shared_ptr<spool::Worker> worker);

    QString m_path;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<spool::Worker> m_worker;
    bool m_removed = false;
};
