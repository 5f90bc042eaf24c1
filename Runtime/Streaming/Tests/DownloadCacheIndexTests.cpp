// The download cache on disk under the application's Library folder: its
// folders, the index its scan builds with expiry, space reservation with
// least-recently-used eviction, the temporary area and the one manager.
// The application's folders are fixed per process, so every case runs in a
// process of its own with its own home.
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/DownloadCache.h"
#include "Runtime/Streaming/Tests/CacheTestSupport.h"

using namespace cache_test;

namespace
{
constexpr int64_t kDay = 86400;
constexpr int64_t kExpirationDelay = 12960000;

class DownloadCacheIsolatedTest : public ::testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }

    std::string Shared() const { return m_Home.Root() + "/Shared"; }
    // An entry folder of `size` data bytes and, unless `time` is 0, an entry
    // info with that last use.
    std::string MakeEntry(const std::string& cache, const std::string& name, size_t size, int64_t time)
    {
        const std::string folder = m_Home.Root() + "/" + cache + "/" + name;
        MakeFolderWithFile(folder, size);
        if (time != 0)
        {
            EXPECT_GT(WriteEntryInfo(folder, {"data.bin"}, time), 0u);
        }
        return folder;
    }
    static std::vector<std::string> IndexedFolders(DownloadCache& cache)
    {
        std::vector<std::string> folders;
        for (const CachedEntryRecord& record : cache.IndexSnapshot())
            folders.push_back(PathLeafName(record.folder));
        return folders;
    }
    static std::string PathLeafName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    CacheHome m_Home;
};
} // namespace

TEST_F(DownloadCacheIsolatedTest, PathsLieUnderTheLibraryFolderAndTempFoldersAreNew)
{
    EXPECT_EQ(CacheRootPath(), m_Home.Root());
    EXPECT_EQ(CachePath("", false), m_Home.Root());
    EXPECT_EQ(CachePath("Shared", false), Shared());
    EXPECT_FALSE(DirectoryExists(Shared()));
    EXPECT_EQ(CachePath("Shared/abc", true), Shared() + "/abc");
    EXPECT_TRUE(DirectoryExists(Shared() + "/abc"));

    const std::string first = CreateTempCacheFolder();
    const std::string second = CreateTempCacheFolder();
    const std::regex tempName(m_Home.Root() + "/Temp/[0-9a-f]{32}");
    EXPECT_TRUE(std::regex_match(first, tempName)) << first;
    EXPECT_TRUE(std::regex_match(second, tempName)) << second;
    EXPECT_NE(first, second);
    EXPECT_TRUE(DirectoryExists(first));

    DownloadCache cache("Shared");
    EXPECT_EQ(cache.PathFor("entry", false), Shared() + "/entry");
    EXPECT_EQ(cache.PathFor("", false), Shared());
}

TEST_F(DownloadCacheIsolatedTest, AFailedTempFolderIsAnEmptyPathNotOneInTheWorkingDirectory)
{
    // A file where the root's "Temp" folder belongs.
    ASSERT_TRUE(CreateDirectoryRecursive(m_Home.Root()));
    WriteText(m_Home.Root() + "/Temp", "in the way");
    const std::string workingDirectory = MakeScratchFolder("cache-cwd");
    ASSERT_EQ(chdir(workingDirectory.c_str()), 0);
    EXPECT_EQ(CreateTempCacheFolder(), "");
    EXPECT_EQ(CachePath("Temp/sub", true), "");
    std::set<std::string> entries;
    ASSERT_TRUE(ListDirectory(workingDirectory, entries));
    EXPECT_TRUE(entries.empty()) << *entries.begin();
    RemoveFileOrTree(workingDirectory);
}

TEST_F(DownloadCacheIsolatedTest, WithoutALibraryFolderEveryPathIsEmptyAndTheCacheStaysOutOfTheWorkingDirectory)
{
    // A relative home in a working directory that no longer exists leaves
    // the application without folders.
    const std::string gone = MakeScratchFolder("cache-gone");
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    setenv("ORVEL_HOME", "relative-home", 1);
    ASSERT_EQ(CacheRootPath(), "");
    EXPECT_EQ(CachePath("", false), "");
    EXPECT_EQ(CachePath("Shared", true), "");
    EXPECT_EQ(CreateTempCacheFolder(), "");
    CleanTempCacheFolders();

    CachingManager& manager = CachingManager::Get();
    ASSERT_NE(manager.CurrentCache(), nullptr);
    ASSERT_TRUE(WaitForIndex(*manager.CurrentCache()));
    EXPECT_EQ(manager.CurrentCache()->PathFor("entry", true), "");
    EXPECT_TRUE(manager.CurrentCache()->IndexSnapshot().empty());
    EXPECT_TRUE(manager.CurrentCache()->ReserveSpace(1 << 20));
    manager.DestroyCache();
}

TEST_F(DownloadCacheIsolatedTest, TheScanDeletesExpiredEntriesAndIndexesTheRestOldestFirst)
{
    const int64_t now = Now();
    MakeEntry("Shared", "expired", 10, now - kExpirationDelay - 1);
    MakeEntry("Shared", "149-days", 20, now - 149 * kDay);
    MakeEntry("Shared", "recent", 30, now - 5);
    MakeEntry("Shared", "no-info", 40, 0);
    MakeEntry("Shared", "bad-info", 50, 0);
    WriteText(Shared() + "/bad-info/__info", "7\n5\n0\n");
    // Not entries: hidden or temporary names, a plain file and a link to a folder.
    MakeEntry("Shared", ".hidden", 60, 0);
    MakeEntry("Shared", "leftover.tmp", 60, 0);
    const std::string outside = MakeScratchFolder("cache-outside");
    MakeFolderWithFile(outside, 70);
    ASSERT_EQ(symlink(outside.c_str(), (Shared() + "/linked").c_str()), 0);

    DownloadCache cache;
    cache.SetMaximumBytes(INT64_MAX);
    cache.Open("Shared");
    ASSERT_TRUE(WaitForIndex(cache));
    EXPECT_FALSE(DirectoryExists(Shared() + "/expired"));
    EXPECT_EQ(IndexedFolders(cache), (std::vector<std::string>{"bad-info", "no-info", "149-days", "recent"}))
        << "entries without a time are indexed at 0, in listing order";
    const std::vector<CachedEntryRecord> records = cache.IndexSnapshot();
    EXPECT_EQ(records[0].lastUsed, 0);
    EXPECT_EQ(records[3].lastUsed, now - 5);
    EXPECT_EQ(records[3].size, FolderSize(Shared() + "/recent"));
    int64_t total = 0;
    for (const CachedEntryRecord& record : records)
        total += record.size;
    EXPECT_EQ(cache.GetBytesUsed(), total);
    EXPECT_EQ(ReadText(Shared() + "/__info"), std::to_string(cache.GetExpirationTime()) + "\n1\n0\n");
    if (TakesBackupMarks(Shared()))
    {
        EXPECT_TRUE(IsExcludedFromBackup(Shared() + "/__info"));
    }

    // Eviction takes the oldest first and never the link's target.
    cache.SetMaximumBytes(cache.GetBytesUsed());
    EXPECT_TRUE(cache.ReserveSpace(60));
    EXPECT_FALSE(DirectoryExists(Shared() + "/bad-info"));
    EXPECT_FALSE(DirectoryExists(Shared() + "/no-info"));
    EXPECT_TRUE(DirectoryExists(Shared() + "/149-days"));
    EXPECT_EQ(IndexedFolders(cache), (std::vector<std::string>{"149-days", "recent"}));
    EXPECT_TRUE(RegularFileExists(outside + "/data.bin"));
    RemoveFileOrTree(outside);
}

TEST_F(DownloadCacheIsolatedTest, OpeningTakesTheExpirationFromTheCacheInfoEvenWhenTheRestIsInvalid)
{
    const std::string folder = m_Home.Root() + "/Named";
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    WriteText(folder + "/__info", "1900000000\n0\n");
    DownloadCache cache;
    cache.Open("Named");
    EXPECT_EQ(cache.GetName(), "Named");
    EXPECT_EQ(cache.GetExpirationTime(), 1900000000);
    ASSERT_TRUE(WaitForIndex(cache));
    EXPECT_EQ(ReadText(folder + "/__info"), "1900000000\n1\n0\n") << "the scan writes the info again";

    // Without a cache info the expiration is a full delay from now.
    DownloadCache fresh;
    const int64_t before = Now();
    fresh.Open("Fresh");
    EXPECT_GE(fresh.GetExpirationTime(), before + kExpirationDelay);
    EXPECT_LE(fresh.GetExpirationTime(), Now() + kExpirationDelay);
    ASSERT_TRUE(WaitForIndex(fresh));
    EXPECT_FALSE(DirectoryExists(m_Home.Root() + "/Fresh")) << "no cache info is written for a folder that does not exist";
}

TEST_F(DownloadCacheIsolatedTest, AnExpirationKeepsItsValueThroughTheCacheInfoTheScanWrites)
{
    const struct
    {
        const char* folder;
        int64_t expiration;
        const char* written;
    } cases[] = {
        {"Negative", -5, "18446744073709551611\n1\n0\n"},
        {"MinusOne", -1, "18446744073709551615\n1\n0\n"},
        {"Zero", 0, "0\n1\n0\n"},
        {"Positive", 1900000000, "1900000000\n1\n0\n"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.folder);
        const std::string folder = m_Home.Root() + "/" + entry.folder;
        ASSERT_TRUE(CreateDirectoryRecursive(folder));
        WriteText(folder + "/__info", std::to_string(entry.expiration) + "\n");
        {
            DownloadCache first;
            first.Open(entry.folder);
            EXPECT_EQ(first.GetExpirationTime(), entry.expiration);
            ASSERT_TRUE(WaitForIndex(first));
        }
        EXPECT_EQ(ReadText(folder + "/__info"), entry.written) << "printed with %llu";
        DownloadCache next;
        next.Open(entry.folder);
        EXPECT_EQ(next.GetExpirationTime(), entry.expiration) << "read back as the value it held";
        ASSERT_TRUE(WaitForIndex(next));
    }
}

TEST_F(DownloadCacheIsolatedTest, ReservingSpaceEvictsLeastRecentlyUsedAndSkipsLockedOrVanishedFolders)
{
    const int64_t now = Now();
    DownloadCache cache;
    cache.Open("Evict");
    // The scan of the empty cache ends here: no scan thread lingers into the
    // process forked below to hold the lock (which would report it leaked),
    // and the entries are indexed only as this test adds them.
    cache.StopScan();
    const std::string oldest = MakeEntry("Evict", "oldest", 1, now - 400);
    const std::string locked = MakeEntry("Evict", "locked", 1, now - 300);
    const std::string vanished = MakeEntry("Evict", "vanished", 1, now - 200);
    const std::string newer = MakeEntry("Evict", "newer", 1, now - 100);
    const std::string newest = MakeEntry("Evict", "newest", 1, now - 50);
    // Sizes as recorded, not as on disk.
    cache.AddEntry(newest, 1000);
    cache.AddEntry(locked, 100);
    cache.AddEntry(oldest, 100);
    cache.AddEntry(vanished, 100);
    cache.AddEntry(newer, 100);
    EXPECT_EQ(IndexedFolders(cache), (std::vector<std::string>{"oldest", "locked", "vanished", "newer", "newest"}));
    EXPECT_EQ(cache.GetBytesUsed(), 1400);
    RemoveFileOrTree(vanished);

    cache.SetMaximumBytes(1500);
    EXPECT_TRUE(cache.ReserveSpace(0));
    EXPECT_TRUE(cache.ReserveSpace(100));
    EXPECT_EQ(cache.IndexSnapshot().size(), 5u) << "nothing goes while the space is free";

    ChildProcessLock lock(locked + "/data.bin");
    ASSERT_TRUE(lock.Held());
    // 350 bytes: the oldest and the vanished record go, the locked one stays.
    EXPECT_TRUE(cache.ReserveSpace(300));
    EXPECT_EQ(IndexedFolders(cache), (std::vector<std::string>{"locked", "newer", "newest"}));
    EXPECT_FALSE(DirectoryExists(oldest));
    EXPECT_TRUE(DirectoryExists(locked));
    EXPECT_EQ(cache.GetBytesUsed(), 1200);

    // More than everything but the locked folder can free.
    EXPECT_FALSE(cache.ReserveSpace(1450));
    EXPECT_EQ(IndexedFolders(cache), (std::vector<std::string>{"locked"}));
    EXPECT_EQ(cache.GetBytesUsed(), 100);
    EXPECT_TRUE(DirectoryExists(locked));

    // Over a lowered limit there is no free space at all.
    cache.SetMaximumBytes(50);
    EXPECT_FALSE(cache.ReserveSpace(1));
}

TEST_F(DownloadCacheIsolatedTest, EvictionNeverFollowsLinks)
{
    DownloadCache cache;
    cache.Open("Links");
    // Ended before the lock's process is forked, as above.
    cache.StopScan();
    const std::string outside = MakeScratchFolder("cache-outside");
    MakeFolderWithFile(outside, 10);
    // An entry holding a link to a file another process keeps locked: the
    // lock is not the entry's, so the entry goes and the file stays.
    const std::string linking = MakeEntry("Links", "linking", 1, Now() - 20);
    ASSERT_EQ(symlink((outside + "/data.bin").c_str(), (linking + "/linked.bin").c_str()), 0);
    // An indexed folder that a link has replaced since.
    const std::string replaced = MakeEntry("Links", "replaced", 1, Now() - 10);
    cache.AddEntry(linking, 100);
    cache.AddEntry(replaced, 100);
    RemoveFileOrTree(replaced);
    ASSERT_EQ(symlink(outside.c_str(), replaced.c_str()), 0);

    ChildProcessLock lock(outside + "/data.bin");
    ASSERT_TRUE(lock.Held());
    cache.SetMaximumBytes(200);
    EXPECT_TRUE(cache.ReserveSpace(200));
    EXPECT_TRUE(cache.IndexSnapshot().empty());
    EXPECT_FALSE(DirectoryExists(linking));
    EXPECT_TRUE(RegularFileExists(outside + "/data.bin"));
    RemoveFileOrTree(outside);
}

TEST_F(DownloadCacheIsolatedTest, AFolderIndexedTwiceKeepsOneRecordAndTouchingMovesIt)
{
    DownloadCache cache;
    cache.Open("Twice");
    ASSERT_TRUE(WaitForIndex(cache));
    const int64_t now = Now();
    const std::string first = MakeEntry("Twice", "first", 1, now - 30);
    const std::string second = MakeEntry("Twice", "second", 1, now - 20);
    cache.AddEntry(first, 100);
    cache.AddEntry(second, 10);
    // A finishing download adds the folder the scan indexed already.
    cache.AddEntry(first, 300);
    EXPECT_EQ(IndexedFolders(cache), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(cache.GetBytesUsed(), 310);

    cache.TouchEntry(first, now);
    EXPECT_EQ(IndexedFolders(cache), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(cache.IndexSnapshot().back().lastUsed, now);
    cache.TouchEntry(second, now);
    EXPECT_EQ(IndexedFolders(cache), (std::vector<std::string>{"first", "second"})) << "equal times keep their order";
    cache.TouchEntry(m_Home.Root() + "/Twice/unknown", now);
    EXPECT_EQ(cache.IndexSnapshot().size(), 2u);
    EXPECT_EQ(cache.GetBytesUsed(), 310);
}

TEST_F(DownloadCacheIsolatedTest, CleaningTheTempAreaKeepsOnlyFoldersLockedByAnotherProcess)
{
    const std::string temp = m_Home.Root() + "/Temp";
    MakeFolderWithFile(temp + "/0000000000000000000000000000000a", 5);
    MakeFolderWithFile(temp + "/0000000000000000000000000000000b", 5);
    WriteText(temp + "/0000000000000000000000000000000b/__lock", "");
    MakeFolderWithFile(temp + "/0000000000000000000000000000000c", 5);
    WriteText(temp + "/0000000000000000000000000000000c/__lock", "");
    MakeFolderWithFile(temp + "/0000000000000000000000000000000d", 5);
    ASSERT_TRUE(CreateDirectoryRecursive(temp + "/0000000000000000000000000000000d/__lock"));
    const std::string outside = MakeScratchFolder("cache-outside");
    MakeFolderWithFile(outside, 5);
    WriteText(outside + "/__lock", "");
    ASSERT_EQ(symlink(outside.c_str(), (temp + "/linked").c_str()), 0);

    ChildProcessLock lock(temp + "/0000000000000000000000000000000c/data.bin");
    ASSERT_TRUE(lock.Held());
    ChildProcessLock outsideLock(outside + "/data.bin");
    ASSERT_TRUE(outsideLock.Held());
    CleanTempCacheFolders();
    std::set<std::string> left;
    ASSERT_TRUE(ListDirectory(temp, left));
    EXPECT_EQ(left, (std::set<std::string>{temp + "/0000000000000000000000000000000c"}));
    EXPECT_TRUE(RegularFileExists(outside + "/data.bin")) << "a link goes without its target";
    RemoveFileOrTree(outside);
}

TEST_F(DownloadCacheIsolatedTest, TheManagerIsMadeOnceAcrossThreadsAndOpensTheSharedCache)
{
    // An earlier run's temporary folder and shared cache.
    const std::string earlierTemp = m_Home.Root() + "/Temp/0123456789abcdef0123456789abcdef";
    MakeFolderWithFile(earlierTemp, 5);
    WriteText(earlierTemp + "/__lock", "");
    const std::string kept = MakeEntry("Shared", "kept", 25, Now() - 10);
    ASSERT_TRUE(CreateDirectoryRecursive(Shared()));
    WriteText(Shared() + "/__info", "5\n1\n0\n");

    std::atomic<bool> go{false};
    std::vector<CachingManager*> managers(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < managers.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            managers[i] = &CachingManager::Get();
        });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    for (CachingManager* manager : managers)
        EXPECT_EQ(manager, &CachingManager::Get());

    CachingManager& manager = CachingManager::Get();
    EXPECT_TRUE(manager.IsInitialized());
    DownloadCache* cache = manager.CurrentCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetName(), "Shared");
    EXPECT_EQ(cache->GetMaximumBytes(), INT64_MAX);
    EXPECT_GT(cache->GetExpirationTime(), Now() + kExpirationDelay - 60) << "an existing cache's expiration is renewed";
    EXPECT_FALSE(DirectoryExists(earlierTemp));
    ASSERT_TRUE(WaitForIndex(*cache));
    EXPECT_EQ(IndexedFolders(*cache), (std::vector<std::string>{"kept"}));
    // Without a limit nothing is ever evicted.
    EXPECT_TRUE(cache->ReserveSpace(uint64_t(1) << 62));
    EXPECT_TRUE(DirectoryExists(kept));
    manager.DestroyCache();
}

// The manager lives on past the process's static data, which its scan reads:
// a process that exits while the scan runs has it stopped first.
TEST_F(DownloadCacheIsolatedTest, ExitingWhileTheScanRunsStopsTheScanFirst)
{
    for (int i = 0; i < 3000; ++i)
        MakeEntry("Shared", "entry-" + std::to_string(i), 1, 0);
    EXPECT_EXIT(
        {
            // Registered before the manager's own handler, so it runs after it.
            std::atexit([] { _exit(CachingManager::Get().CurrentCache()->IsIndexReady() ? 0 : 3); });
            CachingManager::Get();
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "")
        << "3: the scan still ran while the process's static data went";
}
