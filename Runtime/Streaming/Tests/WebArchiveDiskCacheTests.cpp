#include <gtest/gtest.h>
#include <zlib.h>
#include <chrono>
#include <climits>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/Tests/CacheTestSupport.h"
#include "Runtime/Streaming/Tests/WebStreamTestArchive.h"
#include "Runtime/Streaming/WebArchiveDiskCacheStream.h"
#include "Runtime/Streaming/WebArchiveFormat.h"

using namespace web_archive_test;

namespace
{
const char kUrl[] = "http://user:secret@example.test/bundles/level.orvel?x=1";
const char kShownUrl[] = "http://example.test/bundles/level.orvel?x=1";

class WebArchiveCacheIsolatedTest : public ::testing::Test
{
protected:
    std::string FinalFolder(uint32_t version = 0) const
    {
        return m_Home.Root() + "/Shared/" + DownloadCache::EntryFolderName(kUrl, static_cast<int32_t>(version));
    }
    std::vector<std::string> TempFolders() const
    {
        std::set<std::string> entries;
        ListDirectory(m_Home.Root() + "/Shared/Temp", entries);
        std::set<std::string> root;
        ListDirectory(m_Home.Root() + "/Temp", root);
        entries.insert(root.begin(), root.end());
        return std::vector<std::string>(entries.begin(), entries.end());
    }
    static std::vector<uint8_t> FileBytes(const std::string& path)
    {
        std::string text;
        EXPECT_TRUE(ReadWholeFileToString(text, path)) << path;
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    cache_test::CacheHome m_Home;
};

uint32_t CrcOf(const Archive& archive)
{
    uLong crc = crc32_z(0L, Z_NULL, 0);
    for (const DirectoryEntry& entry : archive.entries)
        crc = crc32_z(crc, entry.data.data(), entry.data.size());
    return static_cast<uint32_t>(crc);
}
} // namespace

TEST_F(WebArchiveCacheIsolatedTest, CachedArchivesLandInTheEntryFolderWithTheirInfo)
{
    for (const bool compressed : {true, false})
        for (const size_t piece : {size_t(0), size_t(1000)})
        {
            SCOPED_TRACE(testing::Message() << "compressed " << compressed << " piece " << piece);
            const Archive archive = MakeArchive(compressed);
            TestSupport::LogCapture log;
            {
                Reader reader(CrcOf(archive), kUrl);
                reader.FeedAll(archive.bytes, piece == 0 ? archive.bytes.size() : piece);
                reader.stream->Complete();
                EXPECT_EQ(reader.stream->ErrorText(), "");
                EXPECT_TRUE(reader.stream->IsReady());
                // A cached download's levels count once all is in place.
                EXPECT_EQ(reader.stream->LevelsAvailable(), 2);
                EXPECT_FALSE(reader.stream->CacheLocation().empty());
            }
            const std::string folder = FinalFolder();
            EXPECT_EQ(FileBytes(folder + "/level0"), archive.entries[0].data);
            EXPECT_EQ(FileBytes(folder + "/a/b/c"), archive.entries[1].data);
            EXPECT_EQ(FileBytes(folder + "/x"), archive.entries[2].data);
            std::vector<std::string> names;
            ASSERT_TRUE(ReadEntryInfo(folder, nullptr, &names));
            EXPECT_EQ(names, (std::vector<std::string>{"level0", "a/b/c", "x"}));
            EXPECT_FALSE(RegularFileExists(folder + "/__lock"));
            bool printed = false;
            for (const TestSupport::PrintedText& line : log.Console())
                printed = printed || line.text == std::string(kShownUrl) + " cached to " + folder + "\n";
            EXPECT_TRUE(printed);
            bool indexed = false;
            for (const CachedEntryRecord& record : CachingManager::Get().CurrentCache()->IndexSnapshot())
                indexed = indexed || record.folder == folder;
            EXPECT_TRUE(indexed);
            EXPECT_TRUE(TempFolders().empty());
        }
}

TEST_F(WebArchiveCacheIsolatedTest, AWrongCrcCachesNothingAndAFailedStreamLeavesNoFolder)
{
    const Archive archive = MakeArchive(true);
    {
        TestSupport::LogCapture log;
        Reader reader(CrcOf(archive) ^ 1, kUrl);
        reader.FeedAll(archive.bytes, 4096);
        reader.stream->Complete();
        EXPECT_TRUE(reader.stream->HasFailed());
        EXPECT_EQ(reader.stream->ErrorText().rfind("CRC Mismatch.", 0), 0u);
    }
    EXPECT_FALSE(DirectoryExists(FinalFolder()));
    EXPECT_TRUE(TempFolders().empty());

    {
        TestSupport::LogCapture log;
        Reader reader(0, kUrl);
        reader.FeedAll(MakeArchive(true, false).bytes, 4096);
        reader.stream->Complete();
        EXPECT_EQ(reader.stream->ErrorText(), kWebArchiveBadLength);
    }
    EXPECT_FALSE(DirectoryExists(FinalFolder()));
    EXPECT_TRUE(TempFolders().empty());
}

TEST_F(WebArchiveCacheIsolatedTest, AbandoningDeletesTheEarlierCopy)
{
    const Archive archive = MakeArchive(false);
    {
        Reader reader(0, kUrl, 3);
        reader.FeedAll(archive.bytes, archive.bytes.size());
        reader.stream->Complete();
    }
    ASSERT_TRUE(DirectoryExists(FinalFolder(3)));
    {
        Reader reader(0, kUrl, 3);
        reader.stream->Feed(archive.bytes.data(), 2 * WebStreamReader::kChunkSize, false);
        ASSERT_TRUE(WaitFor([&] { return reader.stream->HeaderParsed(); }));
    }
    EXPECT_FALSE(DirectoryExists(FinalFolder(3)));
    EXPECT_TRUE(TempFolders().empty());
}

TEST_F(WebArchiveCacheIsolatedTest, ACacheFailureOnTheFirstChunkFallsBackToMemory)
{
    // Directories the cache refuses (a name of its own, or a folder of that
    // name) but memory accepts.
    for (const char* name : {"__info", "__info/x", "__lock/y"})
    {
        SCOPED_TRACE(name);
        std::vector<DirectoryEntry> entries = {{name, PatternBytes(5000, 7)}};
        const std::vector<uint8_t> body = BodyBytes(entries);
        HeaderFields fields;
        fields.levels = {{0, static_cast<uint32_t>(body.size())}};
        fields.completeFileSize = static_cast<uint32_t>(fields.Bytes().size() + body.size());
        std::vector<uint8_t> bytes = fields.Bytes();
        bytes.insert(bytes.end(), body.begin(), body.end());

        TestSupport::LogCapture log;
        Reader reader(0, kUrl);
        reader.FeedAll(bytes, bytes.size());
        reader.stream->Complete();
        EXPECT_EQ(reader.stream->ErrorText(), "");
        EXPECT_TRUE(reader.stream->IsReady());
        EXPECT_TRUE(reader.stream->CacheLocation().empty());
        std::vector<uint8_t> read;
        ASSERT_TRUE(reader.stream->GetFileStream()->ReadEntry(name, read));
        EXPECT_EQ(read, entries[0].data);
        EXPECT_FALSE(DirectoryExists(FinalFolder()));
    }
}

// When the platform's digest fails, a download has no entry folder name: it
// stays in memory, and the cache folder with the other entries in it is not
// taken for that entry's folder (replaced at the end, or removed when the
// download is abandoned).
TEST_F(WebArchiveCacheIsolatedTest, WithoutAnEntryFolderNameTheDownloadStaysInMemoryAndTheCacheIsKept)
{
    // Read when the digest library first starts, which is in this test.
    const std::string config = m_Home.Home() + "/no-digests.cnf";
    cache_test::WriteText(config, "openssl_conf = init\n[init]\nproviders = providers\n[providers]\n"
                                  "null = null\n[null]\nactivate = 1\n");
    setenv("OPENSSL_CONF", config.c_str(), 1);
    {
        TestSupport::LogCapture log;
        ASSERT_EQ(DownloadCache::EntryFolderName(kUrl, 0), "") << "the digest library still gives SHA-1";
    }
    const std::string other = m_Home.Root() + "/Shared/other-entry";
    const Archive archive = MakeArchive(false);
    for (const bool abandoned : {false, true})
    {
        SCOPED_TRACE(abandoned ? "abandoned" : "finished");
        cache_test::MakeFolderWithFile(other, 100);
        TestSupport::LogCapture log;
        {
            Reader reader(0, kUrl);
            if (abandoned)
            {
                reader.stream->Feed(archive.bytes.data(), 2 * WebStreamReader::kChunkSize, false);
                ASSERT_TRUE(WaitFor([&] {
                    return reader.stream->GetFileStream() != nullptr &&
                           reader.stream->GetFileStream()->AvailableSize() > 0;
                }));
            }
            else
            {
                reader.FeedAll(archive.bytes, 4096);
                reader.stream->Complete();
                EXPECT_EQ(reader.stream->ErrorText(), "");
                EXPECT_TRUE(reader.stream->IsReady());
                std::vector<uint8_t> read;
                EXPECT_TRUE(reader.stream->GetFileStream()->ReadEntry("x", read));
                EXPECT_EQ(read, archive.entries[2].data);
            }
            EXPECT_TRUE(reader.stream->CacheLocation().empty());
        }
        EXPECT_TRUE(RegularFileExists(other + "/data.bin"));
        EXPECT_TRUE(TempFolders().empty());
        EXPECT_EQ(log.CountContaining("Could not compute the cache name of 'http://example.test/"), 1u);
        EXPECT_EQ(log.CountContaining("secret"), 0u) << "the URL is logged without its password";
    }
}

TEST_F(WebArchiveCacheIsolatedTest, EntriesMeetingInOnePieceListedInReverseAreWrittenWhole)
{
    WebArchiveCacheWriter writer(kUrl, 0);
    ASSERT_TRUE(writer.IsOpen());
    std::vector<uint8_t> body = PatternBytes(40, 11);
    std::vector<FileEntry> entries(2);
    entries[0].name = "second";
    entries[0].startOffset = 10;
    entries[0].endOffset = 30;
    entries[1].name = "first";
    entries[1].startOffset = 0;
    entries[1].endOffset = 10;
    std::string error;
    // The first piece ends inside "second"; the next completes it.
    ASSERT_TRUE(writer.WritePiece(entries, 0, body.data(), 15, error)) << error;
    ASSERT_TRUE(writer.WritePiece(entries, 15, body.data() + 15, 15, error)) << error;
    ASSERT_TRUE(writer.MoveIntoCache(entries, error)) << error;
    EXPECT_EQ(FileBytes(FinalFolder() + "/first"), std::vector<uint8_t>(body.begin(), body.begin() + 10));
    EXPECT_EQ(FileBytes(FinalFolder() + "/second"), std::vector<uint8_t>(body.begin() + 10, body.begin() + 30));
}

TEST(WebArchiveDiskCacheDirectory, RefusesDuplicatesReservedNamesAndOverlaps)
{
    auto entry = [](const char* name, uint64_t start, uint64_t end) {
        FileEntry e;
        e.name = name;
        e.startOffset = start;
        e.endOffset = end;
        return e;
    };
    EXPECT_TRUE(IsAcceptableDiskCacheDirectory({entry("a", 0, 10), entry("b", 10, 20)}));
    EXPECT_FALSE(IsAcceptableDiskCacheDirectory({entry("a", 0, 10), entry("a", 10, 20)}));
    EXPECT_FALSE(IsAcceptableDiskCacheDirectory({entry("__info", 0, 10)}));
    EXPECT_FALSE(IsAcceptableDiskCacheDirectory({entry("__lock", 0, 10)}));
    EXPECT_FALSE(IsAcceptableDiskCacheDirectory({entry("b", 5, 20), entry("a", 0, 10)}));
}

TEST_F(WebArchiveCacheIsolatedTest, CachedLevelsCountOnlyOnceTheFilesAreInPlace)
{
    const Archive archive = MakeArchive(false);
    Reader reader(0, kUrl);
    const size_t partial = 2 * WebStreamReader::kChunkSize + 1000;
    reader.stream->Feed(archive.bytes.data(), partial, false);
    ASSERT_TRUE(WaitFor([&] {
        return reader.stream->GetFileStream() != nullptr &&
               reader.stream->GetFileStream()->AvailableSize() >= 2 * WebStreamReader::kChunkSize - 200;
    }));
    UpdateWebStreams();
    EXPECT_EQ(reader.stream->LevelsAvailable(), 0);
    EXPECT_FALSE(reader.stream->IsReady());
    reader.stream->Feed(archive.bytes.data() + partial, archive.bytes.size() - partial, true);
    reader.stream->Complete();
    EXPECT_EQ(reader.stream->LevelsAvailable(), 2);
    EXPECT_TRUE(reader.stream->IsReady());
}

TEST_F(WebArchiveCacheIsolatedTest, ABodyWithoutItsDirectoryOrCutAfterTheHeaderCachesNothing)
{
    struct Case
    {
        const char* name;
        bool compressed;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty compressed body", true, ArchiveAroundBody(true, {}), kWebArchiveDirectoryError},
        {"empty stored body", false, ArchiveAroundBody(false, {}), kWebArchiveDirectoryError},
        {"compressed download ending with its header", true, HeaderOnly(MakeArchive(true).bytes), kWebArchiveBadLength},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            TestSupport::LogCapture log;
            Reader reader(0, kUrl);
            reader.FeedAll(c.bytes, c.bytes.size());
            reader.stream->Complete();
            EXPECT_TRUE(reader.stream->HasFailed());
            EXPECT_TRUE(reader.stream->IsReady());
            EXPECT_EQ(reader.stream->ErrorText(), c.error);
        }
        EXPECT_FALSE(DirectoryExists(FinalFolder()));
        EXPECT_TRUE(TempFolders().empty());
    }
}

TEST(WebArchiveDiskCacheDirectory, RefusesNamesThatCannotAllBeFiles)
{
    struct Case
    {
        std::vector<std::string> names;
        bool accepted;
    };
    const Case cases[] = {
        {{"x", "x/y"}, false}, {{"x/y/z", "x"}, false}, {{"a/b", "a/b/c"}, false}, {{"dir/"}, false},
        {{"x", "x.y", "x-y", "xy"}, true}, {{"x/y", "x/z", "x.y/z"}, true},
        // The cache's own files, and folders in their place.
        {{"__info/x"}, false}, {{"__lock/a/b"}, false}, {{"x/__info", "x/__lock", "__infox"}, true},
    };
    for (const Case& c : cases)
    {
        std::vector<FileEntry> entries;
        for (const std::string& name : c.names)
        {
            FileEntry entry;
            entry.name = name;
            entry.startOffset = 10 * entries.size();
            entry.endOffset = entry.startOffset + 10;
            entries.push_back(entry);
        }
        EXPECT_EQ(IsAcceptableDiskCacheDirectory(entries), c.accepted) << testing::PrintToString(c.names);
    }
}

TEST_F(WebArchiveCacheIsolatedTest, AnEmptyEntryWhoseFileCannotBeMadeCachesNothing)
{
    WebArchiveCacheWriter writer(kUrl, 0);
    ASSERT_TRUE(writer.IsOpen());
    const std::vector<uint8_t> body = PatternBytes(10, 12);
    std::vector<FileEntry> entries(2);
    entries[0].name = "x/y";
    entries[0].startOffset = 0;
    entries[0].endOffset = 10;
    // Empty, and named like the folder the entry before it made.
    entries[1].name = "x";
    entries[1].startOffset = 10;
    entries[1].endOffset = 10;
    std::string error;
    ASSERT_TRUE(writer.WritePiece(entries, 0, body.data(), body.size(), error)) << error;
    EXPECT_FALSE(writer.MoveIntoCache(entries, error));
    EXPECT_EQ(error, "Couldn't write to cache file!");
    EXPECT_FALSE(DirectoryExists(FinalFolder()));
}

// An entry that is also the folder of a later one cannot be laid out as files:
// the download is kept in memory instead, even when the later entry's bytes
// arrive long after the first chunk.
TEST_F(WebArchiveCacheIsolatedTest, AnEntryThatIsAlsoAFolderKeepsTheDownloadInMemory)
{
    const std::vector<DirectoryEntry> entries = {{"x", PatternBytes(400000, 13)}, {"x/y", PatternBytes(5000, 14)}};
    for (const bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        const std::vector<uint8_t> bytes = ArchiveAroundBody(compressed, BodyBytes(entries));
        TestSupport::LogCapture log;
        Reader reader(0, kUrl);
        reader.FeedAll(bytes, 4096);
        reader.stream->Complete();
        EXPECT_EQ(reader.stream->ErrorText(), "");
        EXPECT_TRUE(reader.stream->IsReady());
        EXPECT_TRUE(reader.stream->CacheLocation().empty());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            std::vector<uint8_t> read;
            ASSERT_TRUE(reader.stream->GetFileStream()->ReadEntry(entries[i].name, read)) << entries[i].name;
            EXPECT_EQ(read, entries[i].data) << entries[i].name;
        }
        EXPECT_FALSE(DirectoryExists(FinalFolder()));
    }
}

// A piece may hold a great many small entries listed in any order: writing
// them must not cost more with each further entry waiting its turn.
TEST_F(WebArchiveCacheIsolatedTest, APieceOfManyEntriesListedBackwardsIsWrittenPromptly)
{
    constexpr size_t kEntries = 4000;
    WebArchiveCacheWriter writer(kUrl, 0);
    ASSERT_TRUE(writer.IsOpen());
    const std::vector<uint8_t> body = PatternBytes(kEntries, 15);
    std::vector<FileEntry> entries(kEntries);
    for (size_t i = 0; i < kEntries; ++i)
    {
        entries[i].name = FormatString("e%zu", i);
        entries[i].startOffset = kEntries - 1 - i;
        entries[i].endOffset = kEntries - i;
    }
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(writer.WritePiece(entries, 0, body.data(), body.size(), error)) << error;
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    ASSERT_TRUE(writer.MoveIntoCache(entries, error)) << error;
    for (const size_t i : {size_t(0), kEntries / 2, kEntries - 1})
        EXPECT_EQ(FileBytes(FinalFolder() + "/" + entries[i].name),
                  std::vector<uint8_t>(1, body[entries[i].startOffset])) << entries[i].name;
}

// Entries the directory check would refuse as overlapping never make the
// writer wait for a file that stays open past the piece.
TEST_F(WebArchiveCacheIsolatedTest, OverlappingEntriesFailInsteadOfWaiting)
{
    WebArchiveCacheWriter writer(kUrl, 0);
    ASSERT_TRUE(writer.IsOpen());
    const std::vector<uint8_t> body = PatternBytes(30, 16);
    std::vector<FileEntry> entries(2);
    entries[0].name = "long";
    entries[0].startOffset = 0;
    entries[0].endOffset = 30;
    entries[1].name = "inside";
    entries[1].startOffset = 5;
    entries[1].endOffset = 10;
    std::string error;
    EXPECT_FALSE(writer.WritePiece(entries, 0, body.data(), 20, error));
    EXPECT_EQ(error, "Couldn't write to cache file!");
}

// Names the file system cannot hold (a segment over its name limit, or a path
// over its path limit) are known from the directory: the download is kept in
// memory then, even when such an entry's bytes arrive long after the first
// chunk, and nothing of it reaches the cache.
TEST_F(WebArchiveCacheIsolatedTest, NamesTooLongForTheFileSystemKeepTheDownloadInMemory)
{
    std::string deep;
    while (deep.size() < 5000)
        deep += "d/";
    deep += "f";
    const std::string longSegment = "dir/" + std::string(300, 'n');
    for (const std::string& name : {longSegment, deep})
        for (const bool compressed : {true, false})
        {
            SCOPED_TRACE(testing::Message() << (compressed ? "compressed " : "stored ") << name.size() << " bytes");
            const std::vector<DirectoryEntry> entries = {{"x", PatternBytes(400000, 17)}, {name, PatternBytes(5000, 18)}};
            const std::vector<uint8_t> bytes = ArchiveAroundBody(compressed, BodyBytes(entries));
            TestSupport::LogCapture log;
            {
                Reader reader(0, kUrl);
                reader.FeedAll(bytes, 4096);
                reader.stream->Complete();
                EXPECT_EQ(reader.stream->ErrorText(), "");
                EXPECT_TRUE(reader.stream->IsReady());
                EXPECT_TRUE(reader.stream->CacheLocation().empty());
                for (const DirectoryEntry& entry : entries)
                {
                    std::vector<uint8_t> read;
                    EXPECT_TRUE(reader.stream->GetFileStream()->ReadEntry(entry.name, read));
                    EXPECT_EQ(read, entry.data);
                }
            }
            EXPECT_FALSE(DirectoryExists(FinalFolder()));
            EXPECT_TRUE(TempFolders().empty());
        }

    // A segment right at the name limit is still cached.
    const std::string atLimit = "dir/" + std::string(NAME_MAX, 'n');
    const std::vector<DirectoryEntry> entries = {{"x", PatternBytes(400000, 17)}, {atLimit, PatternBytes(5000, 18)}};
    const std::vector<uint8_t> bytes = ArchiveAroundBody(false, BodyBytes(entries));
    {
        TestSupport::LogCapture log;
        Reader reader(0, kUrl);
        reader.FeedAll(bytes, 4096);
        reader.stream->Complete();
        EXPECT_EQ(reader.stream->ErrorText(), "");
        EXPECT_FALSE(reader.stream->CacheLocation().empty());
    }
    EXPECT_EQ(FileBytes(FinalFolder() + "/" + atLimit), entries[1].data);
}
