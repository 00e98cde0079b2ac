// The spool file's framing: whatever point a crash cuts the file at, the whole records
// before it are read back, and a reopened file continues cleanly after them.
#include "ui/capture/pipeline/retrydelay.h"
#include "ui/capture/spool/spoolfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A Magic header followed by five records. The repeated NoteId shows that the later one wins, and
// the final 500-byte Audio record is the one TornSpool cuts into.
QByteArray sample()
{
    QByteArray bytes(spool::Magic.data(), spool::Magic.size());
    bytes += spool::encode(spool::Record::MimeType, "audio/webm;codecs=opus");
    bytes += spool::encode(spool::Record::NoteId, "1700000000000");
    bytes += spool::encode(spool::Record::Audio, QByteArray(700, 'a'));
    bytes += spool::encode(spool::Record::NoteId, "n1");
    bytes += spool::encode(spool::Record::Audio, QByteArray(500, 'b'));
    return bytes;
}

TEST(SpoolFile, ReadsEveryRecord)
{
    // The Duration payload "2" comes back as durationSec 2.
    const auto contents = spool::parse(sample() + spool::encode(spool::Record::Duration, "2"));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->mimeType, u"audio/webm;codecs=opus"_s);
    EXPECT_EQ(contents->noteId, u"n1"_s); // the later identifier wins
    ASSERT_EQ(contents->chunks.size(), 2);
    EXPECT_EQ(contents->chunks.at(1), QByteArray(500, 'b'));
    EXPECT_EQ(contents->durationSec, 2);
    EXPECT_FALSE(contents->torn);
}

TEST(SpoolFile, SkipsRecordsItDoesNotKnow)
{
    // A record type parse does not know is skipped; it is not read as a tear, and the chunks
    // before it stay.
    const auto contents = spool::parse(sample() + spool::encode(spool::Record('Z'), "later"));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->chunks.size(), 2);
    EXPECT_FALSE(contents->torn);
}

TEST(SpoolFile, ReadsTheAccountAndAPermanentRefusal)
{
    // The Refusal payload is built with encodeRefusal and reads back with its status and its
    // non-ASCII reason intact.
    const auto contents = spool::parse(
        sample() + spool::encode(spool::Record::Account, "u1")
        + spool::encode(spool::Record::Refusal, spool::encodeRefusal({413, u"Too big — 30 MB at most"_s})));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->account, u"u1"_s);
    ASSERT_TRUE(contents->refusal);
    EXPECT_EQ(contents->refusal->status, 413);
    EXPECT_EQ(contents->refusal->reason, u"Too big — 30 MB at most"_s);
    // Files from before recordings named their account.
    const auto old = spool::parse(sample());
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->account.isEmpty());
    EXPECT_FALSE(old->refusal);
}

// A disk that refuses the second record: the file keeps the whole records before it, later
// records are not written behind the torn one, and the writer says so at the next append.
class FailingSecondWrite final : public spool::Sink
{
public:
    // Wraps the real file sink and passes flush and truncate straight through.
    explicit FailingSecondWrite(std::unique_ptr<spool::Sink> file)
        : m_file(std::move(file))
    { }
    std::optional<QString> write(QByteArrayView bytes) override
    {
        // Only the second write is cut to three bytes and reported as "disk full". Every other
        // write goes through whole.
        if (++m_writes == 2) {
            (void)m_file->write(bytes.first(3));
            return u"disk full"_s;
        }
        return m_file->write(bytes);
    }
    std::optional<QString> flush() override { return m_file->flush(); }
    void truncate(qint64 size) override { m_file->truncate(size); }

private:
    std::unique_ptr<spool::Sink> m_file;
    int m_writes = 0;
};

TEST(SpoolWriter, AFailedWriteGivesTheFileUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.spool"_s);
    SpoolWriter::Options options;
    options.wrapSink = [](std::unique_ptr<spool::Sink> file) {
        return std::make_unique<FailingSecondWrite>(std::move(file));
    };
    auto created = SpoolWriter::create(path, u"n1"_s, u"audio/webm;codecs=opus"_s, u"u1"_s, options);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SpoolWriter>>(created));
    auto &writer = std::get<std::unique_ptr<SpoolWriter>>(created);
    // The first chunk's append reports nothing; its failure only shows at the next append. The
    // file then parses untorn with the account but no chunks, so the three stray bytes were not
    // left as a tail.
    EXPECT_FALSE(writer->append(spool::Record::Audio, QByteArray(700, 'a')));
    writer->waitForWrites();
    EXPECT_EQ(writer->append(spool::Record::Audio, QByteArray(700, 'b')), std::optional(u"disk full"_s));
    writer->waitForWrites();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto contents = spool::parse(file.readAll());
    ASSERT_TRUE(contents);
    EXPECT_FALSE(contents->torn);
    EXPECT_EQ(contents->account, u"u1"_s);
    EXPECT_TRUE(contents->chunks.isEmpty());
}

TEST(SpoolFile, RefusesOtherFiles)
{
    // Bytes without the magic, and empty input, both give no contents at all rather than empty
    // contents.
    EXPECT_FALSE(spool::parse("RIFF....WAVEfmt "));
    EXPECT_FALSE(spool::parse({}));
}

// Cut inside the last record's header, inside its payload, one byte short of its end.
class TornSpool : public testing::TestWithParam<int>
{ };

// The last record is 505 bytes, since wholeRecordsSize drops exactly 505, so its header is 5
// bytes. Cutting 504 or 501 leaves part of that header, 500 leaves the header with no payload, 250
// leaves half the payload, and 1 leaves it one byte short.
TEST_P(TornSpool, KeepsTheWholeRecordsBeforeTheCut)
{
    const QByteArray whole = sample();
    const QByteArray cut = whole.left(whole.size() - GetParam());
    const auto contents = spool::parse(cut);
    ASSERT_TRUE(contents);
    EXPECT_TRUE(contents->torn);
    ASSERT_EQ(contents->chunks.size(), 1);
    EXPECT_EQ(contents->chunks.first(), QByteArray(700, 'a'));
    // n1 survives because the second NoteId record comes before the torn audio.
    EXPECT_EQ(contents->noteId, u"n1"_s);
    EXPECT_EQ(spool::wholeRecordsSize(cut), whole.size() - 505);
}

INSTANTIATE_TEST_SUITE_P(Cuts, TornSpool, testing::Values(1, 250, 500, 501, 504));

// The path sits in a subdirectory that does not exist yet, and create still succeeds.
TEST(SpoolWriter, ReopenCutsATornTailAndAppendsAfterIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"spool/r.spool"_s);
    {
        auto created = SpoolWriter::create(path, u"1700000000000"_s, u"audio/webm;codecs=opus"_s);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SpoolWriter>>(created));
        auto &writer = std::get<std::unique_ptr<SpoolWriter>>(created);
        EXPECT_FALSE(writer->append(spool::Record::Audio, QByteArray(700, 'a')));
        // A second writer for the same recording is refused rather than interleaved.
        EXPECT_TRUE(std::holds_alternative<QString>(SpoolWriter::create(path, u"x"_s, u"y"_s)));
        writer->waitForWrites();
    }
    // Mask 0x0077 holds the group and other permission bits in QFile::Permissions, so only the
    // owner may access the file.
    EXPECT_EQ(QFile::permissions(path) & 0x0077, QFile::Permissions());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Appends the first 40 bytes of a 900-byte Audio record to leave a torn tail. reopen must
        // cut it off before appending n2.
        file.write(spool::encode(spool::Record::Audio, QByteArray(900, 'c')).left(40));
    }
    auto reopened = SpoolWriter::reopen(path);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SpoolWriter>>(reopened));
    auto &writer = std::get<std::unique_ptr<SpoolWriter>>(reopened);
    EXPECT_FALSE(writer->append(spool::Record::NoteId, "n2"));
    writer->waitForWrites();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto contents = spool::parse(file.readAll());
    ASSERT_TRUE(contents);
    EXPECT_FALSE(contents->torn);
    EXPECT_EQ(contents->noteId, u"n2"_s);
    EXPECT_EQ(contents->chunks.size(), 1);
}

struct Delay
{
    AttemptFailure kind;
    int failures;
    int expectedMs;
};

class RetryDelay : public testing::TestWithParam<Delay>
{ };

// Unreachable failures double from 1000 ms and cap at 4000. Refused failures double from 5000: the
// 4th failure gives 5000 × 8 = 40000, and the 7th would give 320000, so it is capped at 300000.
TEST_P(RetryDelay, GrowsToItsCeiling)
{
    EXPECT_EQ(retryDelayMs(GetParam().kind, GetParam().failures), GetParam().expectedMs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RetryDelay,
    testing::Values(Delay{AttemptFailure::Unreachable, 1, 1000}, Delay{AttemptFailure::Unreachable, 2, 2000},
                    Delay{AttemptFailure::Unreachable, 3, 4000}, Delay{AttemptFailure::Unreachable, 50, 4000},
                    Delay{AttemptFailure::Refused, 1, 5000}, Delay{AttemptFailure::Refused, 4, 40000},
                    Delay{AttemptFailure::Refused, 7, 300000}, Delay{AttemptFailure::Refused, 1000, 300000}));

} // namespace
