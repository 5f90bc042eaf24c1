/*
 * Feeds archives built in memory to a reader whose own thread parses the header, unpacks the body
 * and checks its length, levels and CRC. Bytes go in through Feed, whose last argument marks the
 * final ones. Only full chunks reach the thread before that, which is why the partial feeds are
 * measured in chunks. Complete comes before the checks on the final state; checks made midway have
 * to poll, as the thread works at its own pace. UpdateWebStreams stands in for a frame, and
 * OpenWebStreamCount tells how many streams are still updated that way.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <zlib.h>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Streaming/TestSupport/LzmaAloneBytes.h"
#include "Runtime/Streaming/TestSupport/WebArchiveBytes.h"
#include "Runtime/Streaming/WebArchiveFormat.h"
#include "Runtime/Streaming/WebStream.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Streaming/Tests/WebStreamTestArchive.h"

using namespace web_archive_test;

namespace
{
// Reads each entry by name and compares it with the bytes the archive was built from. A failed
// ASSERT leaves only this helper, so the calling test goes on.
void ExpectEntries(const WebStreamReader& reader, const Archive& archive)
{
    const FileStream* files = reader.GetFileStream();
    ASSERT_NE(files, nullptr);
    // The names as the reader must know them, each with its index in `archive.entries`, so the
    // lookup does not depend on how the archive spells them.
    const std::vector<std::pair<std::string, size_t>> expected = {{"level0", 0}, {"a/b/c", 1}, {"x", 2}};
    for (const auto& [name, index] : expected)
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(files->ReadEntry(name, bytes)) << name;
        EXPECT_EQ(bytes, archive.entries[index].data) << name;
    }
}
} // namespace

TEST(WebStreamReader, ProbesTheRealHeaderWithoutAFactory)
{
    const Archive archive = MakeArchive(false);
    // Six bytes are only part of the eight-letter signature, so nothing is decided yet.
    EXPECT_EQ(WebStream::ProbeHeader(archive.bytes.data(), 6), WebStream::kProbeNeedMore);
    EXPECT_EQ(WebStream::ProbeHeader(archive.bytes.data(), archive.bytes.size()), WebStream::kProbeComplete);
    const uint8_t html[] = "<html>";
    // The size includes the literal's closing zero, but the first byte already rules out both
    // signatures.
    EXPECT_EQ(WebStream::ProbeHeader(html, sizeof(html)), WebStream::kProbeNotArchive);
}

TEST(WebStreamReader, ProbeRulesOutTextThatOnlyStartsLikeASignature)
{
    // No zero byte anywhere: from the ninth byte on neither signature can follow.
    const struct
    {
        std::string bytes;
        WebStream::ProbeResult expected;
    } cases[] = {
        {"OrvelWebsite text of any length without a zero byte", WebStream::kProbeNotArchive},
        {"OrvelRawX", WebStream::kProbeNotArchive},
        {"OrvelWeb", WebStream::kProbeNeedMore},
        {"OrvelRa", WebStream::kProbeNeedMore},
    };
    // Eight letters may still be followed by the zero, so "OrvelWeb" waits, while the ninth byte
    // of "OrvelRawX" settles it. Without this, plain text would be held back for ever as a
    // possible archive.
    for (const auto& probe : cases)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(probe.bytes.data());
        EXPECT_EQ(WebStream::ProbeHeader(bytes, probe.bytes.size()), probe.expected) << probe.bytes;
    }
    // A real signature with its zero still waits for the rest of its header.
    const Archive archive = MakeArchive(false);
    // Nine bytes are the signature and its zero, so the match is certain but the version and all
    // else are missing.
    EXPECT_EQ(WebStream::ProbeHeader(archive.bytes.data(), 9), WebStream::kProbeNeedMore);
}

TEST(WebStreamReader, ArchivesReadToIdenticalEntriesInFullChunksAndSmallPieces)
{
    for (const bool compressed : {true, false})
        for (const size_t piece : {size_t(0), size_t(1000)})
        {
            SCOPED_TRACE(testing::Message() << "compressed " << compressed << " piece " << piece);
            const Archive archive = MakeArchive(compressed);
            // Otherwise the pieces of 1000 would feed everything at once and test nothing new.
            ASSERT_GT(archive.bytes.size(), 1000u);
            Reader reader;
            // A piece of 0 stands for the whole archive in one call.
            reader.FeedAll(archive.bytes, piece == 0 ? archive.bytes.size() : piece);
            reader.stream->Complete();
            EXPECT_EQ(reader.stream->ErrorText(), "");
            EXPECT_TRUE(reader.stream->IsReady());
            EXPECT_TRUE(reader.stream->IsFinished());
            EXPECT_EQ(reader.stream->LevelsAvailable(), 2);
            EXPECT_EQ(reader.stream->AnnouncedSize(), archive.bytes.size());
            ExpectEntries(*reader.stream, archive);
        }
}

TEST(WebStreamReader, LengthFailuresEndInBadFileLength)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Adds 100 bytes behind a whole archive while its header still announces the old size.
    std::vector<uint8_t> overlong = MakeArchive(false).bytes;
    overlong.insert(overlong.end(), 100, 0xAB);
    const Case cases[] = {
        {"unknown LZMA size", MakeArchive(true, false).bytes},
        {"stored body longer than announced", overlong},
        {"compressed download ending with its header", HeaderOnly(MakeArchive(true).bytes)},
        {"stored download ending with its header", HeaderOnly(MakeArchive(false).bytes)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the reader and so destroyed after it: what the reader logs while it is
        // torn down is still captured.
        TestSupport::LogCapture log;
        Reader reader;
        reader.FeedAll(c.bytes, 1000);
        reader.stream->Complete();
        EXPECT_TRUE(reader.stream->HasFailed());
        // Ready means there is nothing left to wait for, not success. A failed stream must be
        // ready too, or whoever waits for it would never see the error.
        EXPECT_TRUE(reader.stream->IsReady());
        EXPECT_EQ(reader.stream->ErrorText(), kWebArchiveBadLength);
    }
}

TEST(WebStreamReader, HeaderFailuresAreReportedOnce)
{
    // ParseWebStreamHeader accepts version 1 but finds no complete file size in it; the reader
    // turns such an archive down with the header error.
    const std::vector<uint8_t> version1 = MakeArchive(false, true, 1).bytes;
    {
        TestSupport::LogCapture log;
        Reader reader;
        reader.FeedAll(version1, version1.size());
        reader.stream->Complete();
        EXPECT_TRUE(reader.stream->HasFailed());
        EXPECT_EQ(reader.stream->ErrorText(), kWebArchiveHeaderError);
        // The error text and the log entry belong to one failure: running on to the end must not
        // log it again.
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    {
        // The body's first piece holds only 12 of the LZMA header's 13 bytes.
        std::vector<uint8_t> bytes = MakeArchive(true).bytes;
        // Parsed here only to learn where the body starts, so the cut can be placed 12 bytes into
        // it.
        WebStreamHeader header;
        ASSERT_EQ(ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()), kWebStreamHeaderParsed);
        bytes.resize(header.headerSize + 12);
        TestSupport::LogCapture log;
        Reader reader;
        // One call for everything, so the body's first piece is exactly those 12 bytes.
        reader.FeedAll(bytes, bytes.size());
        reader.stream->Complete();
        EXPECT_EQ(reader.stream->ErrorText(), "Invalid Orvel Web File (LZMA header to short, got 12, needed 13).");
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

TEST(WebStreamReader, SmallArchiveWaitsForItsLastByte)
{
    HeaderFields fields;
    fields.levels = {{0, 4}};
    std::vector<uint8_t> body;
    // A body of just an entry count of 0 is the smallest whole directory; its four bytes are also
    // what the single level asks for.
    AppendBigEndian(body, 0);
    // The size field has a fixed width, so the header can be measured before the complete size is
    // filled in.
    const size_t headerSize = fields.Bytes().size();
    fields.completeFileSize = static_cast<uint32_t>(headerSize + body.size());
    std::vector<uint8_t> bytes = fields.Bytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    ASSERT_LT(bytes.size(), 200u);

    Reader reader;
    reader.stream->Feed(bytes.data(), bytes.size() - 1, false);
    // Nothing can signal that something did not happen, so the thread simply gets time to do it
    // wrongly. A slow machine can hide a mistake here but cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    UpdateWebStreams();
    EXPECT_FALSE(reader.stream->HeaderParsed());
    EXPECT_FALSE(reader.stream->IsReady());
    // The one missing byte carries the end mark, which releases the part-filled chunk to the
    // thread.
    reader.stream->Feed(bytes.data() + bytes.size() - 1, 1, true);
    reader.stream->Complete();
    EXPECT_TRUE(reader.stream->HeaderParsed());
    EXPECT_TRUE(reader.stream->IsReady());
    EXPECT_EQ(reader.stream->ErrorText(), "");
}

TEST(WebStreamReader, RequiredLevelsMakeItReadyBeforeTheEndOnlyWithoutACrc)
{
    const Archive archive = MakeArchive(false);
    // Two full chunks: the header, the directory and the first entry, but
    // not the rest (a partly filled chunk waits for the end of the data).
    const size_t partial = 2 * WebStreamReader::kChunkSize + 1000;
    ASSERT_LT(partial, archive.bytes.size());
    // The same sum ComputeWebArchiveCrc makes: zlib's start value, then the entries' data in
    // directory order without the bytes around it.
    uLong correct = crc32_z(0L, Z_NULL, 0);
    for (const DirectoryEntry& entry : archive.entries)
        correct = crc32_z(correct, entry.data.data(), entry.data.size());
    // A CRC of 0 means none was asked for, so the reader compares nothing.
    for (const uint32_t crc : {0u, static_cast<uint32_t>(correct)})
    {
        SCOPED_TRACE(crc);
        TestSupport::LogCapture log;
        Reader reader(crc);
        reader.stream->Feed(archive.bytes.data(), partial, false);
        ASSERT_TRUE(WaitFor([&] { return reader.stream->LevelsAvailable() == 1; }));
        // With a CRC to check, the first level is not enough: its data may only be used once the
        // whole archive has been summed.
        EXPECT_EQ(reader.stream->IsReady(), crc == 0);
        // The second level is still missing in both cases, so the stream stays on the per-frame
        // list even when it is ready.
        EXPECT_EQ(OpenWebStreamCount(), 1u);
        reader.stream->Feed(archive.bytes.data() + partial, archive.bytes.size() - partial, true);
        reader.stream->Complete();
        EXPECT_EQ(reader.stream->LevelsAvailable(), 2);
        EXPECT_TRUE(reader.stream->IsReady());
        // All levels available: no longer updated per frame.
        EXPECT_EQ(OpenWebStreamCount(), 0u);
        EXPECT_EQ(reader.stream->ErrorText(), "");
    }
}

// The CRC covers all entries, so the mismatch can only be found after the last byte, when the
// levels themselves are satisfied.
TEST(WebStreamReader, WrongCrcFailsAtTheEnd)
{
    const Archive archive = MakeArchive(true);
    TestSupport::LogCapture log;
    Reader reader(0x12345678u);
    reader.FeedAll(archive.bytes, 1000);
    reader.stream->Complete();
    EXPECT_TRUE(reader.stream->HasFailed());
    EXPECT_TRUE(reader.stream->IsReady());
    // Looks for the text at position 0 only, which makes it a test for the beginning. The
    // calculated value behind it depends on the archive and is left open.
    EXPECT_EQ(reader.stream->ErrorText().rfind("CRC Mismatch. Provided 12345678, calculated ", 0), 0u);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(WebStreamReader, ReleasingMidwayStopsTheThread)
{
    const Archive archive = MakeArchive(true);
    // On the heap, so the test decides when it is destroyed and can check the count afterwards.
    Reader* reader = new Reader;
    reader->stream->Feed(archive.bytes.data(), archive.bytes.size() / 2, false);
    // The thread may be unpacking or waiting for a chunk that never comes. Destruction has to end
    // it in both cases, or this line would hang.
    delete reader;
    EXPECT_EQ(OpenWebStreamCount(), 0u);
}

TEST(WebStreamReader, AFailedStreamTakesAtMostNineChunksThenRefuses)
{
    TestSupport::LogCapture log;
    Reader reader;
    // A full chunk, so it reaches the thread without an end mark; its bytes match no signature.
    std::vector<uint8_t> chunk(WebStreamReader::kChunkSize, 0x41);
    ASSERT_TRUE(reader.stream->Feed(chunk.data(), chunk.size(), false));
    // The failure has to be seen first. While the thread still takes chunks, the number that fit
    // would depend on timing.
    ASSERT_TRUE(WaitFor([&] { return reader.stream->HasFailed(); }));
    EXPECT_EQ(reader.stream->ErrorText(), kWebArchiveHeaderError);
    // Nobody takes chunks any more: nine are held, the tenth is refused.
    for (int i = 0; i < WebStreamReader::kMaxChunksInFlight; ++i)
        EXPECT_TRUE(reader.stream->Feed(chunk.data(), chunk.size(), false)) << i;
    // Refused at once with false instead of waiting for room, since after a failure no room will
    // ever come; the end mark makes no difference.
    EXPECT_FALSE(reader.stream->Feed(chunk.data(), chunk.size(), true));
    EXPECT_TRUE(reader.stream->IsReady());
}

TEST(WebStreamReader, ABodyWithoutItsDirectoryFailsAtTheEnd)
{
    // The body ends before its directory's entry count: nothing of the
    // archive can be read, even though its single level asks for nothing.
    for (const bool compressed : {true, false})
    {
        SCOPED_TRACE(testing::Message() << "compressed " << compressed);
        TestSupport::LogCapture log;
        Reader reader;
        // The empty list is the body: not even the four bytes of the entry count are there.
        const std::vector<uint8_t> bytes = ArchiveAroundBody(compressed, {});
        reader.FeedAll(bytes, bytes.size());
        reader.stream->Complete();
        EXPECT_TRUE(reader.stream->HasFailed());
        EXPECT_TRUE(reader.stream->IsReady());
        EXPECT_EQ(reader.stream->ErrorText(), kWebArchiveDirectoryError);
    }
}

namespace
{
// A whole archive of one small entry behind the given level table; the
// download's bytes.
std::vector<uint8_t> ArchiveWithLevels(bool compressed, uint32_t levelsRequired,
                                       const std::vector<std::pair<uint32_t, uint32_t>>& levels)
{
    const std::vector<uint8_t> body = BodyBytes({{"only", PatternBytes(3000, 7)}});
    std::vector<uint8_t> stored = body;
    if (compressed)
    {
        stored = XzLzmaAlone(body);
        // Writes the real unpacked size into the LZMA header, as a stream of unknown size would
        // end in the bad length error and hide what the tests look for.
        SetLzmaAloneSize(stored, body.size());
    }
    HeaderFields fields;
    fields.signature = compressed ? "OrvelWeb" : "OrvelRaw";
    fields.levelsRequired = levelsRequired;
    fields.levels = levels;
    // The right side is worked out first, with the old size still in the field; its width is
    // fixed, so the sum also holds for the bytes built next.
    fields.completeFileSize = static_cast<uint32_t>(fields.Bytes().size() + stored.size());
    std::vector<uint8_t> bytes = fields.Bytes();
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return bytes;
}
} // namespace

// The download is done when its reader is: a level table the body can never
// satisfy must still end the download once all data is in.
TEST(WebStreamReader, LevelTablesTheBodyCannotSatisfyStillEndTheDownload)
{
    struct Case
    {
        const char* name;
        uint32_t levelsRequired;
        std::vector<std::pair<uint32_t, uint32_t>> levels;
        const char* error; // null: ready without an error
    };
    // The body has little more than 3000 bytes, so the large sizes can never be reached. In the
    // last case the required level asks for 0 bytes and is met at once, yet the later one still
    // makes the download end in an error.
    const Case cases[] = {
        {"no levels at all", 0, {}, nullptr},
        {"the required level asks for more than the body", 1, {{0, 0x7FFFFFFFu}}, kWebArchiveBadLength},
        {"a later level asks for more than the body", 1, {{0, 0}, {0, 0xFFFFFFFFu}}, kWebArchiveBadLength},
    };
    for (const Case& c : cases)
        for (const bool compressed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", compressed " << compressed);
            TestSupport::LogCapture log;
            Reader reader;
            reader.FeedAll(ArchiveWithLevels(compressed, c.levelsRequired, c.levels), 1000);
            reader.stream->Complete();
            // Some frames after the end, which must neither bring the stream back to waiting nor
            // change its error.
            for (int frame = 0; frame < 3; ++frame)
                UpdateWebStreams();
            EXPECT_TRUE(reader.stream->IsReady());
            EXPECT_EQ(reader.stream->ErrorText(), c.error == nullptr ? "" : c.error);
            EXPECT_EQ(reader.stream->HasFailed(), c.error != nullptr);
            if (c.error == nullptr)
            {
                EXPECT_EQ(OpenWebStreamCount(), 0u) << "no longer counted per frame";
            }
        }
}

// An empty level table has no level that could make the archive ready while
// it downloads: however many bytes are in, it waits for the end of the data.
TEST(WebStreamReader, AnEmptyLevelTableIsNeverReadyBeforeTheDataEnds)
{
    // Three chunks of data, so that several full chunks can arrive before the end is announced.
    const std::vector<uint8_t> body = BodyBytes({{"only", PatternBytes(3 * WebStreamReader::kChunkSize, 5)}});
    for (const bool compressed : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "compressed " << compressed);
        std::vector<uint8_t> stored = body;
        if (compressed)
        {
            stored = XzLzmaAlone(body);
            SetLzmaAloneSize(stored, body.size());
        }
        HeaderFields fields;
        fields.signature = compressed ? "OrvelWeb" : "OrvelRaw";
        fields.levelsRequired = 0;
        fields.levels = {};
        fields.completeFileSize = static_cast<uint32_t>(fields.Bytes().size() + stored.size());
        std::vector<uint8_t> bytes = fields.Bytes();
        bytes.insert(bytes.end(), stored.begin(), stored.end());
        // A full chunk reaches the thread; the part-filled one behind it waits.
        const size_t firstPart = bytes.size() - 1000;
        // Compression shrinks the body by an amount not fixed here. If less than a chunk were
        // left, nothing would reach the thread and the wait below would time out.
        ASSERT_GT(firstPart, WebStreamReader::kChunkSize);

        Reader reader;
        reader.stream->Feed(bytes.data(), firstPart, false);
        // Waits until unpacked bytes can be read, so that the stream is found not ready although
        // data is in. There may be no file stream yet, hence the null check.
        ASSERT_TRUE(WaitFor([&] {
            const FileStream* files = reader.stream->GetFileStream();
            return files != nullptr && files->AvailableSize() > 0;
        }));
        // Each frame is a chance to become ready by mistake, for instance because 0 available
        // levels satisfy 0 required ones.
        for (int frame = 0; frame < 5; ++frame)
            UpdateWebStreams();
        EXPECT_FALSE(reader.stream->IsReady());
        EXPECT_EQ(OpenWebStreamCount(), 1u) << "still updated per frame";

        reader.stream->Feed(bytes.data() + firstPart, bytes.size() - firstPart, true);
        reader.stream->Complete();
        EXPECT_TRUE(reader.stream->IsReady());
        EXPECT_EQ(reader.stream->ErrorText(), "");
        EXPECT_EQ(OpenWebStreamCount(), 0u);
    }
}

// The download hands its priority to the reader right after creating it and
// again on every change; the decompression thread takes each while it runs.
TEST(WebStreamReader, TheDecompressionThreadRunsAtThePriorityTheDownloadAsksFor)
{
    struct Case
    {
        int32_t atCreation;
        int32_t midway;
    };
    // The two values differ in every row, so each check can tell which call took effect.
    const Case cases[] = {
        {kHighPriority, kLowPriority},
        {kLowPriority, kBelowNormalPriority},
        {kBelowNormalPriority, kHighPriority},
        {kNormalPriority, kHighPriority},
    };
    const Archive archive = MakeArchive(false);
    // One full chunk reaches the thread; the part-filled one behind it waits.
    const size_t firstPart = WebStreamReader::kChunkSize + 1000;
    ASSERT_LT(firstPart, archive.bytes.size());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at creation " << c.atCreation << ", midway " << c.midway);
        Reader reader;
        EXPECT_EQ(reader.stream->GetThreadPriority(), kNormalPriority) << "a new thread's own";
        // Set before any byte is fed, when the thread has had nothing to work on yet.
        reader.stream->SetThreadPriority(c.atCreation);
        EXPECT_EQ(reader.stream->GetThreadPriority(), c.atCreation);

        reader.stream->Feed(archive.bytes.data(), firstPart, false);
        // A parsed header proves that the thread is running and has taken a chunk, so the next
        // change meets it in the middle of its work.
        ASSERT_TRUE(WaitFor([&] { return reader.stream->HeaderParsed(); }));
        reader.stream->SetThreadPriority(c.midway);
        EXPECT_EQ(reader.stream->GetThreadPriority(), c.midway);

        reader.stream->Feed(archive.bytes.data() + firstPart, archive.bytes.size() - firstPart, true);
        reader.stream->Complete();
        EXPECT_EQ(reader.stream->ErrorText(), "");
        ExpectEntries(*reader.stream, archive);
        // An ended thread has nothing left to run faster or slower.
        reader.stream->SetThreadPriority(c.atCreation);
        // The late call asked for the first value; the last one the running thread had is still
        // reported.
        EXPECT_EQ(reader.stream->GetThreadPriority(), c.midway);
    }
}

namespace
{
// Feeds `bytes` on a thread of its own: whether Feed returned within a few
// seconds, and what it returned. A Feed that never returns is left behind
// with its reader (the test has failed by then).
struct LateFeedOutcome
{
    bool returned = false;
    // Means something only if `returned` is true.
    bool accepted = false;
};
// The stream is taken by reference, so it must outlive a Feed that hangs; the bytes are shared, so
// the detached thread keeps them alive by itself.
LateFeedOutcome FeedFromAnotherThread(WebStream& stream, std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    // Shared with the thread because it may set the result after this function has given up and
    // returned.
    auto accepted = std::make_shared<std::promise<bool>>();
    std::future<bool> result = accepted->get_future();
    std::thread([&stream, bytes, accepted] { accepted->set_value(stream.Feed(bytes->data(), bytes->size(), false)); })
        .detach();
    LateFeedOutcome outcome;
    // Checked before get(), which would itself wait without limit for a result that never comes.
    outcome.returned = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (outcome.returned)
        outcome.accepted = result.get();
    return outcome;
}
} // namespace

// Bytes after the last ones (a shell reporting data after the end) find no
// thread to take them: they must be dropped, not queued until the download
// waits for ever for room in a full queue. A stopped reader drops them too.
TEST(WebStreamReader, BytesFedAfterTheEndAreDroppedInsteadOfWaitingForEver)
{
    // In the second case the thread may still be working on the last bytes when the late ones
    // arrive; in the first it has already finished.
    enum class Ending
    {
        kCompleted,
        kLastBytesJustFed,
        kStopped,
    };
    const struct
    {
        const char* name;
        bool compressed;
        Ending ending;
    } cases[] = {
        {"stored, completed", false, Ending::kCompleted},
        {"compressed, completed", true, Ending::kCompleted},
        {"stored, right after the last bytes", false, Ending::kLastBytesJustFed},
        {"stopped midway", true, Ending::kStopped},
    };
    // Three chunks more than can be in flight at once, so a Feed that queued them would run out of
    // room and block.
    const auto late = std::make_shared<const std::vector<uint8_t>>(
        (WebStreamReader::kMaxChunksInFlight + 3) * WebStreamReader::kChunkSize, 0x33);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Archive archive = MakeArchive(c.compressed);
        TestSupport::LogCapture log;
        // Created directly and not through the Reader helper, so a stream with a hanging Feed can
        // be left alive.
        auto* stream = static_cast<WebStreamReader*>(WebStream::Create(nullptr, 0, 0));
        ASSERT_NE(stream, nullptr);
        // Balanced by the Release at the end of the loop.
        stream->AddReference();
        if (c.ending == Ending::kStopped)
        {
            stream->Feed(archive.bytes.data(), 1000, false);
            // Ends the thread before the data does, so the stream never gets its last bytes.
            stream->StopThread();
        }
        else
        {
            stream->Feed(archive.bytes.data(), archive.bytes.size(), true);
            if (c.ending == Ending::kCompleted)
                stream->Complete();
        }
        const LateFeedOutcome outcome = FeedFromAnotherThread(*stream, late);
        // A failure returns here without the Release, so the thread still inside Feed keeps a
        // valid stream.
        ASSERT_TRUE(outcome.returned) << "Feed waits for ever for a chunk no one takes";
        EXPECT_FALSE(outcome.accepted);
        if (c.ending != Ending::kStopped)
        {
            // For the completed cases this is a second call, which must change nothing; for the
            // other it waits for the download to finish.
            stream->Complete();
            EXPECT_EQ(stream->ErrorText(), "");
            EXPECT_FALSE(stream->HasFailed()) << "the download itself was whole";
            ExpectEntries(*stream, archive);
            // One message for the whole late feed, not one for each of its chunks.
            EXPECT_EQ(log.CountMessage("Bytes fed to a web stream after its last ones are ignored."), 1u);
        }
        stream->Release();
    }
}
