#include <gtest/gtest.h>
#include <zlib.h>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/LzmaBodyDecoder.h"
#include "Runtime/Streaming/TestSupport/LzmaAloneBytes.h"
#include "Runtime/Streaming/TestSupport/WebArchiveBytes.h"
#include "Runtime/Streaming/Tests/WebStreamTestArchive.h"
#include "Runtime/Streaming/WebArchiveFileStream.h"
#include "Runtime/Streaming/WebArchiveFormat.h"

using namespace web_archive_test;

namespace
{
std::vector<DirectoryEntry> ThreeEntries()
{
    return {{"level0", PatternBytes(150000, 1)}, {"a//b/./c", PatternBytes(70000, 2)}, {"../../x", PatternBytes(123457, 3)}};
}

void FeedInPieces(FileStream& stream, const std::vector<uint8_t>& bytes, size_t piece)
{
    for (size_t at = 0; at < bytes.size(); at += piece)
        stream.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
}

uint32_t CrcOf(const std::vector<DirectoryEntry>& entries)
{
    uLong crc = crc32_z(0L, Z_NULL, 0);
    for (const DirectoryEntry& entry : entries)
        crc = crc32_z(crc, entry.data.data(), entry.data.size());
    return static_cast<uint32_t>(crc);
}

class CompressedBody : public ::testing::Test
{
protected:
    void SetUp() override
    {
        entries = ThreeEntries();
        body = BodyBytes(entries);
        compressed = XzLzmaAlone(body);
        ASSERT_GT(compressed.size(), kWebArchiveLzmaHeaderSize) << "xz did not run";
        SetLzmaAloneSize(compressed, body.size());
    }

    void ExpectEntriesIdentical(const FileStream& stream)
    {
        const std::vector<std::pair<std::string, size_t>> expected = {{"level0", 0}, {"a/b/c", 1}, {"x", 2}};
        ASSERT_EQ(stream.Entries().size(), 3u);
        for (const auto& [name, index] : expected)
        {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(stream.ReadEntry(name, bytes)) << name;
            EXPECT_EQ(bytes, entries[index].data) << name;
        }
    }

    std::vector<DirectoryEntry> entries;
    std::vector<uint8_t> body;
    std::vector<uint8_t> compressed;
};
} // namespace

TEST_F(CompressedBody, DecodesToIdenticalEntriesWhateverThePieceSize)
{
    for (const size_t piece : {compressed.size(), size_t(131072), size_t(1000)})
    {
        SCOPED_TRACE(piece);
        CompressedFileStreamMemory stream;
        stream.SetExpectedCrc(CrcOf(entries));
        FeedInPieces(stream, compressed, piece);
        EXPECT_EQ(stream.TotalSize(), body.size());
        EXPECT_EQ(stream.AvailableSize(), body.size());
        stream.Finish();
        EXPECT_EQ(stream.ErrorText(), "");
        ExpectEntriesIdentical(stream);
    }
}

TEST_F(CompressedBody, UnknownSizeFieldNeverReachesItsTotal)
{
    std::vector<uint8_t> unknown = XzLzmaAlone(body);
    CompressedFileStreamMemory stream;
    FeedInPieces(stream, unknown, 1000);
    // The reader's length check compares these two and fails the download.
    EXPECT_EQ(stream.TotalSize(), 0xFFFFFFFFu);
    EXPECT_LT(stream.AvailableSize(), stream.TotalSize());
}

TEST_F(CompressedBody, ListsAnEntryOnlyOnceItsBytesAreDecoded)
{
    CompressedFileStreamMemory stream;
    // Enough for the directory and the first entry but not the later ones.
    size_t fed = 0;
    while (stream.AvailableSize() < 160000 && fed < compressed.size())
    {
        const size_t piece = std::min<size_t>(500, compressed.size() - fed);
        stream.Feed(compressed.data() + fed, piece);
        fed += piece;
    }
    ASSERT_LT(stream.AvailableSize(), body.size());
    ASSERT_TRUE(stream.ReadDirectoryFromBlocks(true));
    const std::vector<FileEntry> early = stream.Entries();
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].name, "level0");

    stream.Feed(compressed.data() + fed, compressed.size() - fed);
    ASSERT_TRUE(stream.ReadDirectoryFromBlocks(true));
    EXPECT_EQ(stream.Entries().size(), 3u);
}

TEST_F(CompressedBody, WrongCrcLeavesTheMismatchAfterFinishAndZeroDisablesIt)
{
    const uint32_t crc = CrcOf(entries);
    CompressedFileStreamMemory wrong;
    wrong.SetExpectedCrc(crc ^ 1);
    wrong.Feed(compressed.data(), compressed.size());
    EXPECT_EQ(wrong.ErrorText(), "");
    wrong.Finish();
    EXPECT_EQ(wrong.ErrorText(), FormatString(kWebArchiveCrcMismatchFormat, crc ^ 1, crc));

    CompressedFileStreamMemory unchecked;
    unchecked.Feed(compressed.data(), compressed.size());
    unchecked.Finish();
    EXPECT_EQ(unchecked.ErrorText(), "");
}

TEST_F(CompressedBody, CorruptBodyIsADecompressionFailure)
{
    std::vector<uint8_t> corrupt = compressed;
    for (size_t i = 40; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5A;
    CompressedFileStreamMemory stream;
    FeedInPieces(stream, corrupt, 1000);
    EXPECT_EQ(stream.ErrorText(), kWebArchiveDecompressionError);
}

TEST(CompressedFileStreamHeader, RefusesShortOrBadHeaders)
{
    struct Case
    {
        std::vector<uint8_t> firstPiece;
        std::string error;
    };
    const Case cases[] = {
        {std::vector<uint8_t>(12, 0), "Invalid Orvel Web File (LZMA header to short, got 12, needed 13)."},
        {{0xE1, 0x00, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
         "Invalid Orvel Web File (Couldn't Decode LZMA Header, Error 4, props: e100008000)"},
        // A 128 MiB dictionary: the hooks refuse it as out of memory.
        {{0x5D, 0x00, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0},
         "Invalid Orvel Web File (Couldn't Decode LZMA Header, Error 2, props: 5d00000008)"},
    };
    for (const Case& c : cases)
    {
        CompressedFileStreamMemory stream;
        stream.Feed(c.firstPiece.data(), c.firstPiece.size());
        EXPECT_EQ(stream.ErrorText(), c.error);
        // Later data is ignored once the stream failed.
        const std::vector<uint8_t> more(100, 0x5D);
        stream.Feed(more.data(), more.size());
        EXPECT_EQ(stream.ErrorText(), c.error);
    }
}

TEST(CompressedFileStreamHeader, TotalSizeIsTheLowWordOfTheSizeField)
{
    CompressedFileStreamMemory stream;
    const std::vector<uint8_t> header = {0x5D, 0x00, 0x00, 0x01, 0x00, 0x10, 0, 0, 0, 0x01, 0, 0, 0};
    stream.Feed(header.data(), header.size());
    EXPECT_EQ(stream.ErrorText(), "");
    EXPECT_EQ(stream.TotalSize(), 16u);
}

TEST(CompressedFileStreamHeader, EightMebibyteDictionaryIsSharedBySecondStreamOnlyWhenFree)
{
    // "-6" writes an 8 MiB dictionary.
    const std::vector<uint8_t> body = BodyBytes({{"only", PatternBytes(1000, 9)}});
    std::vector<uint8_t> compressed = XzLzmaAlone(body, "-6");
    ASSERT_GT(compressed.size(), kWebArchiveLzmaHeaderSize);
    SetLzmaAloneSize(compressed, body.size());
    ASSERT_EQ(compressed[4], 0x00);
    ASSERT_EQ(compressed[3], 0x80);
    ASSERT_FALSE(LzmaBodyDecoder::SharedDictionaryInUse());
    {
        CompressedFileStreamMemory first;
        CompressedFileStreamMemory second;
        first.Feed(compressed.data(), compressed.size());
        EXPECT_TRUE(LzmaBodyDecoder::SharedDictionaryInUse());
        second.Feed(compressed.data(), compressed.size());
        first.Finish();
        second.Finish();
        EXPECT_EQ(first.ErrorText(), "");
        EXPECT_EQ(second.ErrorText(), "");
        std::vector<uint8_t> a, b;
        EXPECT_TRUE(first.ReadEntry("only", a));
        EXPECT_TRUE(second.ReadEntry("only", b));
        EXPECT_EQ(a, b);
        EXPECT_FALSE(LzmaBodyDecoder::SharedDictionaryInUse());
    }
    LzmaBodyDecoder::FreeSharedDictionary();
}

TEST(FileStreamDirectory, NormalisesNamesAndRefusesUnsafeOnes)
{
    struct Case
    {
        std::string name;
        std::string stored;  // empty: refused
    };
    const Case cases[] = {
        {"a//b/./c", "a/b/c"}, {"../../x", "x"},   {"plain", "plain"}, {"", ""},
        {"/", ""},             {"a/\x01name", ""}, {"./.", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> body = BodyBytes({{c.name, {1, 2, 3}}});
        UncompressedFileStream stream;
        stream.SetExpectedSize(body.size());
        stream.Feed(body.data(), body.size());
        stream.Finish();
        if (c.stored.empty())
            EXPECT_EQ(stream.ErrorText(), kWebArchiveDirectoryError);
        else
        {
            EXPECT_EQ(stream.ErrorText(), "");
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(stream.ReadEntry(c.stored, bytes));
            EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
        }
    }
}

TEST(FileStreamDirectory, EntryEndsAre64BitAndWithinTheBody)
{
    std::vector<uint8_t> body;
    AppendBigEndian(body, 1);
    AppendText(body, "wraps");
    AppendBigEndian(body, 0xFFFFFFF0u);
    AppendBigEndian(body, 0x20);
    UncompressedFileStream stream;
    stream.SetExpectedSize(body.size());
    stream.Feed(body.data(), body.size());
    stream.Finish();
    EXPECT_EQ(stream.ErrorText(), kWebArchiveDirectoryError);
    EXPECT_TRUE(stream.Entries().empty());
}

TEST(FileStreamDirectory, PartialDirectoryWhileStreamingIsNoError)
{
    const std::vector<uint8_t> body = BodyBytes({{"first", {1}}, {"second", {2}}});
    UncompressedFileStream stream;
    stream.SetExpectedSize(body.size());
    stream.Feed(body.data(), 10);
    EXPECT_FALSE(stream.ReadDirectoryFromBlocks(true));
    EXPECT_EQ(stream.ErrorText(), "");
    // At the end the same incomplete directory is a failure.
    stream.Finish();
    EXPECT_EQ(stream.ErrorText(), kWebArchiveDirectoryError);
}

// The main thread's level accounting reads the directory while the
// decompression thread feeds the stream and fails the download on any error
// it sees: a directory still arriving must never show as one, not even briefly.
TEST(FileStreamDirectory, AStreamingReadNeverShowsAnErrorToTheFeedingThread)
{
    const std::vector<uint8_t> body = BodyBytes({{"first", {1}}, {"second", {2}}});
    UncompressedFileStream stream;
    stream.SetExpectedSize(body.size());
    stream.Feed(body.data(), 10);
    std::atomic<bool> reading{true};
    std::atomic<bool> sawError{false};
    std::thread feeder([&] {
        while (reading.load())
            if (stream.HasError())
                sawError.store(true);
    });
    for (int i = 0; i < 20000; ++i)
        stream.ReadDirectoryFromBlocks(true);
    reading.store(false);
    feeder.join();
    EXPECT_FALSE(sawError.load());
    EXPECT_EQ(stream.ErrorText(), "");
}

// A stream that failed while its directory was still arriving keeps the text
// of that failure when the main thread reads the directory afterwards.
TEST(FileStreamDirectory, AStreamingReadKeepsTheErrorThatCameBefore)
{
    std::vector<DirectoryEntry> entries;
    for (int i = 0; i < 2000; ++i)
        entries.push_back({FormatString("entry%04d/with/a/longer/name", i), {static_cast<uint8_t>(i)}});
    const std::vector<uint8_t> body = BodyBytes(entries);
    std::vector<uint8_t> compressed = XzLzmaAlone(body);
    ASSERT_GT(compressed.size(), kWebArchiveLzmaHeaderSize) << "xz did not run";
    SetLzmaAloneSize(compressed, body.size());
    const size_t directorySize = body.size() - entries.size();

    CompressedFileStreamMemory stream;
    size_t fed = 0;
    while (stream.AvailableSize() == 0 && fed < compressed.size())
    {
        const size_t piece = std::min<size_t>(64, compressed.size() - fed);
        stream.Feed(compressed.data() + fed, piece);
        fed += piece;
    }
    std::vector<uint8_t> corrupt(compressed.begin() + fed, compressed.end());
    for (size_t i = 0; i < corrupt.size(); i += 7)
        corrupt[i] ^= 0x5A;
    for (size_t at = 0; at < corrupt.size() && !stream.HasError(); at += 64)
        stream.Feed(corrupt.data() + at, std::min<size_t>(64, corrupt.size() - at));
    ASSERT_EQ(stream.ErrorText(), kWebArchiveDecompressionError);
    ASSERT_GT(stream.AvailableSize(), 0u);
    ASSERT_LT(stream.AvailableSize(), directorySize);

    EXPECT_FALSE(stream.ReadDirectoryFromBlocks(true));
    EXPECT_EQ(stream.ErrorText(), kWebArchiveDecompressionError);
}

TEST(UncompressedFileStreamFeed, DataBeyondTheExpectedSizeIsDroppedAndLogged)
{
    const std::vector<uint8_t> body = BodyBytes({{"e", PatternBytes(300000, 4)}});
    TestSupport::LogCapture log;
    UncompressedFileStream stream;
    stream.SetExpectedSize(body.size() - 10);
    FeedInPieces(stream, body, 1000);
    EXPECT_GT(stream.AvailableSize(), stream.TotalSize());
    const std::vector<std::string> errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], FormatString("Processing more than expected, %d < %d", static_cast<int>(body.size()),
                                      static_cast<int>(body.size() - 10)));
}

TEST(UncompressedFileStreamFeed, PiecesAcrossBlocksRebuildTheBody)
{
    const std::vector<DirectoryEntry> entries = {{"one", PatternBytes(250000, 5)}, {"two", PatternBytes(99, 6)}};
    const std::vector<uint8_t> body = BodyBytes(entries);
    UncompressedFileStream stream;
    stream.SetExpectedSize(body.size());
    stream.SetExpectedCrc(CrcOf(entries));
    FeedInPieces(stream, body, 1000);
    stream.Finish();
    EXPECT_EQ(stream.ErrorText(), "");
    std::vector<uint8_t> one;
    ASSERT_TRUE(stream.ReadEntry("one", one));
    EXPECT_EQ(one, entries[0].data);
}

// ---- The memory streams' block table ----

namespace
{
// Counts the blocks asked for and refuses the one numbered `s_RefusedBlock`
// (counting from 1; 0 refuses none).
std::atomic<int> s_BlocksAskedFor{0};
std::atomic<int> s_RefusedBlock{0};

void* CountingBlockAllocation(size_t size)
{
    const int number = ++s_BlocksAskedFor;
    return number == s_RefusedBlock.load() ? nullptr : std::malloc(size);
}

class BlockAllocationCounter
{
public:
    explicit BlockAllocationCounter(int refusedBlock = 0)
    {
        s_BlocksAskedFor = 0;
        s_RefusedBlock = refusedBlock;
        SetWebArchiveBlockAllocation(&CountingBlockAllocation);
    }
    ~BlockAllocationCounter() { SetWebArchiveBlockAllocation(nullptr); }
    int Count() const { return s_BlocksAskedFor.load(); }
};

// One memory stream of either kind over the same entries, fed in pieces.
struct MemoryStreamCase
{
    const char* name;
    bool compressed;
};
const MemoryStreamCase kMemoryStreams[] = {{"stored", false}, {"compressed", true}};

std::unique_ptr<FileStream> MakeMemoryStream(bool compressed, uint64_t bodySize)
{
    if (compressed)
        return std::make_unique<CompressedFileStreamMemory>();
    auto stored = std::make_unique<UncompressedFileStream>();
    stored->SetExpectedSize(bodySize);
    return stored;
}

std::vector<uint8_t> FedBytes(bool compressed, const std::vector<uint8_t>& body)
{
    if (!compressed)
        return body;
    std::vector<uint8_t> bytes = XzLzmaAlone(body);
    SetLzmaAloneSize(bytes, body.size());
    return bytes;
}
} // namespace

TEST(MemoryFileStreamBlocks, TheWholeTableIsAllocatedAtTheFirstPieceAndNeverAgain)
{
    const std::vector<DirectoryEntry> entries = ThreeEntries();
    const std::vector<uint8_t> body = BodyBytes(entries);
    const int expectedBlocks = static_cast<int>(body.size() / WebArchiveBlocks::kBlockSize + 1);
    ASSERT_GT(expectedBlocks, 3);
    for (const MemoryStreamCase& entry : kMemoryStreams)
    {
        const std::vector<uint8_t> fed = FedBytes(entry.compressed, body);
        ASSERT_GT(fed.size(), kWebArchiveLzmaHeaderSize) << entry.name;
        const BlockAllocationCounter counter;
        std::unique_ptr<FileStream> stream = MakeMemoryStream(entry.compressed, body.size());
        // The first piece reaches the blocks (a compressed one decodes output).
        const size_t first = entry.compressed ? fed.size() / 2 : 1000;
        stream->Feed(fed.data(), first);
        ASSERT_GT(stream->AvailableSize(), 0u) << entry.name;
        EXPECT_EQ(counter.Count(), expectedBlocks) << entry.name;
        // Later pieces write into the same blocks: an entry listed early
        // keeps reading the bytes it pointed at.
        ASSERT_TRUE(stream->ReadDirectoryFromBlocks(true)) << entry.name;
        const size_t listedEarly = stream->Entries().size();
        std::vector<uint8_t> early;
        if (listedEarly > 0)
        {
            ASSERT_TRUE(stream->ReadEntry(stream->Entries()[0].name, early)) << entry.name;
        }
        FeedInPieces(*stream, std::vector<uint8_t>(fed.begin() + first, fed.end()), 777);
        EXPECT_EQ(counter.Count(), expectedBlocks) << entry.name;
        stream->SetExpectedCrc(CrcOf(entries));
        stream->Finish();
        EXPECT_EQ(stream->ErrorText(), "") << entry.name;
        ASSERT_EQ(stream->Entries().size(), 3u) << entry.name;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(stream->ReadEntry("level0", bytes)) << entry.name;
        EXPECT_EQ(bytes, entries[0].data) << entry.name;
        if (listedEarly > 0)
        {
            EXPECT_EQ(early, entries[0].data) << entry.name;
        }
    }
}

TEST(MemoryFileStreamBlocks, ABlockThatCannotBeHadIsPrintedAndFailsTheStream)
{
    const std::vector<DirectoryEntry> entries = ThreeEntries();
    const std::vector<uint8_t> body = BodyBytes(entries);
    const int blockCount = static_cast<int>(body.size() / WebArchiveBlocks::kBlockSize + 1);
    for (const MemoryStreamCase& entry : kMemoryStreams)
    {
        for (const int refused : {1, blockCount})
        {
            const std::vector<uint8_t> fed = FedBytes(entry.compressed, body);
            TestSupport::LogCapture log;
            const BlockAllocationCounter counter(refused);
            std::unique_ptr<FileStream> stream = MakeMemoryStream(entry.compressed, body.size());
            FeedInPieces(*stream, fed, 4096);
            EXPECT_EQ(counter.Count(), refused) << entry.name << " " << refused;
            const std::vector<TestSupport::PrintedText> printed = log.Console();
            ASSERT_EQ(printed.size(), 1u) << entry.name << " " << refused;
            EXPECT_EQ(printed[0].text, "Could not allocate small decompress buffer block (size 102400)\n");
            EXPECT_TRUE(stream->HasError()) << entry.name << " " << refused;
            stream->Finish();
            EXPECT_NE(stream->ErrorText(), "") << entry.name;
            std::vector<uint8_t> bytes;
            EXPECT_FALSE(stream->ReadEntry("level0", bytes) && bytes == entries[0].data) << entry.name;
        }
    }
}
