#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

// One recording's audio on disk while it has not yet become a transcript on the service.
//
// The file is a log of records, each a type byte, a 32-bit little-endian length and that many
// bytes, written with one write() and flushed to the disk before the next. A crash can tear
// only the record being written; readers stop at the last whole one, so at most the last
// second of audio is lost.
namespace spool {

enum class Record : char {
    MimeType = 'M', // the recorder's output type; first record
    NoteId = 'N',   // the note's identifier; a later one replaces an earlier one
    Audio = 'A',    // one encoder chunk, in order
    Duration = 'D', // whole seconds; written at the stop
};

inline constexpr QByteArrayView Magic = "zub-spool 1\n";

struct Contents
{
    QString noteId;
    QString mimeType;
    QList<QByteArray> chunks;
    std::optional<int> durationSec; // none: the recording never reached its stop
    bool torn = false;              // bytes after the last whole record were dropped
};

// What a file holds; none when it is not a spool file at all.
[[nodiscard]] std::optional<Contents> parse(const QByteArray &bytes);
// Bytes up to the end of the last whole record.
[[nodiscard]] qsizetype wholeRecordsSize(const QByteArray &bytes);
[[nodiscard]] QByteArray encode(Record type, QByteArrayView payload);

} // namespace spool

// Appends records to a new spool file readable only by its owner.
class SpoolWriter
{
public:
    // Creates `path` (which must not exist yet) with its first records.
    [[nodiscard]] static std::variant<std::unique_ptr<SpoolWriter>, QString>
    create(const QString &path, const QString &noteId, const QString &mimeType);
    // Continues a file left by an earlier run; a torn last record is cut off first.
    [[nodiscard]] static std::variant<std::unique_ptr<SpoolWriter>, QString> reopen(const QString &path);
    ~SpoolWriter();
    SpoolWriter(const SpoolWriter &) = delete;
    SpoolWriter &operator=(const SpoolWriter &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    // An error message when the record could not be made durable.
    [[nodiscard]] std::optional<QString> append(spool::Record type, QByteArrayView payload);

private:
    SpoolWriter(QString path, int fd, qint64 size);

    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0; // bytes of whole records: a failed write is cut back to this

};
