// The download cache's names and info files: entry folder names of
// downloads, the entry info of an entry folder and the cache info of a
// cache folder, as files on disk.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/FileSizeLimit.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/Tests/CacheTestSupport.h"

using namespace cache_test;

namespace
{
// The runtime it starts goes down with it, after the folder's name is freed.
class DownloadCacheInfo : public ::testing::Test, public ShutsRuntimeDownAtEnd
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        m_Folder = MakeScratchFolder("cache-info");
        // A fatal failure in SetUp keeps the test body from running, so InfoPath() never comes out
        // as "/__info" in the filesystem root.
        ASSERT_FALSE(m_Folder.empty());
    }
    // Runs even when an ASSERT ended the test body early, so the scratch folder goes either way.
    void TearDown() override { RemoveFileOrTree(m_Folder); }

    // Entry info and cache info share this file name and differ only in their lines, so the tests
    // of both formats write through this path.
    std::string InfoPath() const { return m_Folder + "/__info"; }

    std::string m_Folder;
};
} // namespace

// Host, path and query play no part: the first three rows share one name, so file.bin from two
// servers lands in the same entry folder. Versions 1, 2 and 3 each give file.bin another name. A
// trailing slash leaves an empty last segment, which still yields a name.
TEST(DownloadCacheNames, AreTheSha1OfTheLastSegmentWithoutQueryAndWithItsVersion)
{
    const struct
    {
        const char* url;
        int32_t version;
        const char* name;
    } cases[] = {
        {"http://a.example/path/file.bin?x=1", 0, "34723c1e38a5204e4d16402a3e99e3940bdfead8"},
        {"https://other.example/file.bin", 0, "34723c1e38a5204e4d16402a3e99e3940bdfead8"},
        {"file.bin", 0, "34723c1e38a5204e4d16402a3e99e3940bdfead8"},
        {"http://a.example/path/file.bin?x=1", 3, "effc161a7370ac0be0cf6701c50719903d41384e"},
        {"http://a.example/file.bin", 1, "863d344acaa43bba9b8084fa0774f6b9c676e101"},
        {"http://a.example/file.bin", 2, "0cdb513742d31db68ce48b7e9b8dce9d6feee00f"},
        {"http://a.example/dir/", 0, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(DownloadCache::EntryFolderName(entry.url, entry.version), entry.name) << entry.url << " @" << entry.version;
}

// The lines are a negative marker, the last use, a name count and the names; blank lines are
// skipped. The time is accepted only once a count line follows it, so "-1\n5\n" yields nothing.
// The list needs at least one line after the count even when the count is 0, and surplus names are
// ignored.
TEST_F(DownloadCacheInfo, EntryInfoFollowsItsLineRules)
{
    const struct
    {
        const char* text;
        bool timeRead;
        int64_t time;
        bool namesRead;
        std::vector<std::string> names;
    } cases[] = {
        {"-1\n5\n0\n", true, 5, false, {}},
        {"-1\n5\n0\nextra\n", true, 5, true, {}},
        {"-1\n5\n2\na.bin\nb.bin\n", true, 5, true, {"a.bin", "b.bin"}},
        {"-1\n5\n1\na.bin\nb.bin\n", true, 5, true, {"a.bin"}},
        {"-1\n5\n3\na.bin\nb.bin\n", true, 5, false, {}},
        {"-7\n\n1700000000\n\n1\n\nonly\n", true, 1700000000, true, {"only"}},
        {"0\n5\n0\n", false, 0, false, {}},
        {"7\n5\n0\n", false, 0, false, {}},
        {"-1\n5\n", false, 0, false, {}},
        {"-1\n", false, 0, false, {}},
        {"", false, 0, false, {}},
        // A count that is no list size.
        {"-1\n5\n-4\na\nb\n", true, 5, false, {}},
        {"-1\n5\n2147483647\na\n", true, 5, false, {}},
        {"-1\n5\n99999999999\na\n", true, 5, false, {}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::string(entry.text)));
        WriteText(InfoPath(), entry.text);
        int64_t time = -99;
        // Time and names are asked for in separate calls because one file can answer them
        // differently: a count of -4 still gives the time 5 but no list.
        EXPECT_EQ(ReadEntryInfo(m_Folder, &time, nullptr), entry.timeRead);
        if (entry.timeRead)
        {
            EXPECT_EQ(time, entry.time);
        }
        // Filled beforehand so that a reader that appended to the list instead of replacing it
        // would fail the comparison.
        std::vector<std::string> names = {"left over"};
        EXPECT_EQ(ReadEntryInfo(m_Folder, nullptr, &names), entry.namesRead);
        if (entry.namesRead)
        {
            EXPECT_EQ(names, entry.names);
        }
    }
    RemoveFileOrTree(InfoPath());
    // With nothing asked for, the result still tells whether there is an info to read.
    EXPECT_FALSE(ReadEntryInfo(m_Folder, nullptr, nullptr));
    EXPECT_FALSE(ReadEntryInfo("", nullptr, nullptr));
}

TEST_F(DownloadCacheInfo, WrittenEntryInfoReadsBackAndIsMarkedForNoBackup)
{
    const std::vector<std::string> names = {"CAB-1234", "level.assets"};
    const size_t written = WriteEntryInfo(m_Folder, names, 1234567);
    const std::string expected = "-1\n1234567\n2\nCAB-1234\nlevel.assets\n";
    // The result is the byte count of the whole text, here 3 + 8 + 2 + 9 + 13 = 35.
    EXPECT_EQ(written, expected.size());
    EXPECT_EQ(ReadText(InfoPath()), expected);
    int64_t time = 0;
    std::vector<std::string> read;
    ASSERT_TRUE(ReadEntryInfo(m_Folder, &time, &read));
    EXPECT_EQ(time, 1234567);
    EXPECT_EQ(read, names);
    if (TakesBackupMarks(m_Folder))
    {
        EXPECT_TRUE(IsExcludedFromBackup(InfoPath()));
    }

    // The clock may tick during the write, so the stored time is held between two readings instead
    // of compared with one.
    const int64_t before = Now();
    EXPECT_GT(WriteEntryInfoNow(m_Folder, {}), 0u);
    ASSERT_TRUE(ReadEntryInfo(m_Folder, &time, nullptr));
    EXPECT_GE(time, before);
    EXPECT_LE(time, Now());

    // Zero is the failure result, so callers can tell it from any written info, which has at least
    // its marker line.
    EXPECT_EQ(WriteEntryInfo(m_Folder + "/missing", names, 1), 0u);
    EXPECT_EQ(WriteEntryInfo("", names, 1), 0u);
}

TEST_F(DownloadCacheInfo, AReplacedEntryInfoStaysWholeWhenTheNewOneCannotBeWritten)
{
    const std::vector<std::string> kept = {"1.cache", "2.cache"};
    ASSERT_GT(WriteEntryInfo(m_Folder, kept, 1700000000), 0u);
    const std::string before = ReadText(InfoPath());
    {
        // Room for the first bytes of the new text only.
        TestSupport::FileSizeLimit limit(8);
        // Without the limit in force the write below would succeed and prove nothing about the old
        // info.
        ASSERT_TRUE(limit.IsSet());
        // Eight bytes end inside the time line, at "-1\n18000", so writing straight over the
        // existing file would have lost the old list.
        EXPECT_EQ(WriteEntryInfo(m_Folder, {"1.cache", "2.cache", "3.cache"}, 1800000000), 0u);
    }
    EXPECT_EQ(ReadText(InfoPath()), before);
    int64_t time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadEntryInfo(m_Folder, &time, &names));
    EXPECT_EQ(time, 1700000000);
    EXPECT_EQ(names, kept);

    // Once there is room the replacement lands, and nothing is left beside it.
    const std::vector<std::string> grown = {"1.cache", "2.cache", "3.cache"};
    EXPECT_GT(WriteEntryInfo(m_Folder, grown, 1800000000), 0u);
    ASSERT_TRUE(ReadEntryInfo(m_Folder, &time, &names));
    EXPECT_EQ(time, 1800000000);
    EXPECT_EQ(names, grown);
    std::set<std::string> entries;
    ASSERT_TRUE(ListDirectory(m_Folder, entries));
    // ListDirectory gives full paths, hence the comparison with InfoPath() and not with the bare
    // name.
    EXPECT_EQ(entries, std::set<std::string>{InfoPath()});
    EXPECT_FALSE(RegularFileExists(InfoPath() + ".tmp"));
}

// The expiration counts as read even when the result is false. A second line of 0 makes the info
// invalid and leaves the third line unread, while 1 and 2 both pass. The last row, 2 to the power
// of 32, would come back as 0 from a 32-bit value.
TEST_F(DownloadCacheInfo, CacheInfoNeedsOnlyItsFirstLineForTheExpiration)
{
    const struct
    {
        const char* text;
        bool valid;
        int64_t expiration;
        int64_t oldest;
    } cases[] = {
        {"1800000000\n", true, 1800000000, -1},
        {"1800000000\n1\n1700000000\n", true, 1800000000, 1700000000},
        {"1800000000\n2\n17\n", true, 1800000000, 17},
        {"1800000000\n0\n17\n", false, 1800000000, -1},
        {"1800000000\n1\n", false, 1800000000, -1},
        {"4294967296\n1\n0\n", true, 4294967296, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::string(entry.text)));
        WriteText(InfoPath(), entry.text);
        // Both start at -1, so a -1 in the table means the reader left the value untouched.
        int64_t expiration = -1;
        int64_t oldest = -1;
        EXPECT_EQ(ReadCacheInfo(m_Folder, expiration, oldest), entry.valid);
        EXPECT_EQ(expiration, entry.expiration);
        EXPECT_EQ(oldest, entry.oldest);
    }
    // With no first line, not even the expiration is set.
    WriteText(InfoPath(), "");
    int64_t expiration = -1;
    int64_t oldest = -1;
    EXPECT_FALSE(ReadCacheInfo(m_Folder, expiration, oldest));
    EXPECT_EQ(expiration, -1);
}

TEST_F(DownloadCacheInfo, FolderSizeCountsEveryFileBelowInSixtyFourBitsWithoutFollowingLinks)
{
    MakeFolderWithFile(m_Folder + "/entry", 100);
    MakeFolderWithFile(m_Folder + "/entry/sub/deeper", 23, "more.bin");
    WriteText(m_Folder + "/entry/.hidden", "1234");
    // A file far beyond 32 bits that takes no disk space.
    const std::string outside = m_Folder + "/outside";
    // Beside "entry" and not in it, so only the links could bring its size into the entry's, yet
    // still within the folder TearDown removes.
    MakeFolderWithFile(outside, 0, "huge.bin");
    ASSERT_EQ(truncate((outside + "/huge.bin").c_str(), int64_t(5) << 30), 0);
    // 5 << 30 is 5368709120; cut to 32 bits it would read as 1073741824.
    EXPECT_EQ(FolderSize(outside), int64_t(5) << 30);

    ASSERT_EQ(symlink(outside.c_str(), (m_Folder + "/entry/linked-folder").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/huge.bin").c_str(), (m_Folder + "/entry/linked-file").c_str()), 0);
    // 100 + 23 + 4 bytes: the nested file and the hidden one count, and neither link adds the 5
    // GiB behind it.
    EXPECT_EQ(FolderSize(m_Folder + "/entry"), 127);
    EXPECT_EQ(FolderSize(m_Folder + "/entry/linked-folder"), 0) << "a link is no folder";
    EXPECT_EQ(FolderSize(m_Folder + "/missing"), 0);
}
