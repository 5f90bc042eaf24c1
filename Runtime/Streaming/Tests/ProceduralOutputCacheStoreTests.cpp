// The procedural output cache's entries in the real download cache: entry
// folders in the current cache, their info files, and its room.
#include <gtest/gtest.h>
#include <cstdint>
#include <ctime>
#include <vector>
#include "Runtime/Graphics/Procedural/SubstanceCache.h"
#include "Runtime/Streaming/ProceduralOutputCacheStore.h"
#include "Runtime/Streaming/Tests/CacheTestSupport.h"

namespace
{
using namespace cache_test;

TEST(ProceduralOutputCacheStoreIsolatedTest, EntriesLiveInTheCurrentCacheWithTheirInfoAndItsRoom)
{
    CacheHome home;
    CachingManager::Get().Initialize();
    InstallProceduralOutputCacheStore();
    SubstanceCacheStore* store = GetSubstanceCacheStore();
    ASSERT_NE(store, nullptr);

    const std::string folder = store->GetFolderPath("10255000");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, home.Root() + "/Shared/10255000");
    EXPECT_TRUE(DirectoryExists(folder));

    const std::vector<std::string> paths = {folder + "/512.cache", folder + "/513.cache"};
    MakeFolderWithFile(folder, 300, "512.cache");
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_TRUE(store->WriteEntryInfo(folder, paths, now));
    std::vector<std::string> read;
    ASSERT_TRUE(store->ReadEntryInfo(folder, read));
    EXPECT_EQ(read, paths);
    store->TouchEntry(folder, now + 1);
    int64_t time = 0;
    ASSERT_TRUE(ReadEntryInfo(folder, &time, nullptr));
    EXPECT_EQ(time, now);
    EXPECT_TRUE(store->ReserveSpace(1 << 20));

    // A cache with a limit below what is asked has no room, and nothing of this entry to give.
    CachingManager::Get().CreateCache("Small", 100);
    EXPECT_FALSE(store->ReserveSpace(1000));
    SetSubstanceCacheStore(nullptr);
    CachingManager::Get().DestroyCache();
}

// The procedural cache never indexes its folders itself: a folder it writes
// counts for the cache's room and its last use only from the next scan on.
TEST(ProceduralOutputCacheStoreIsolatedTest, WrittenFoldersJoinTheIndexOnlyAtTheNextScan)
{
    CacheHome home;
    CachingManager::Get().Initialize();
    InstallProceduralOutputCacheStore();
    SubstanceCacheStore* store = GetSubstanceCacheStore();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(WaitForIndex(*CachingManager::Get().CurrentCache()));

    const std::string folder = store->GetFolderPath("10255000");
    ASSERT_FALSE(folder.empty());
    MakeFolderWithFile(folder, 300, "512.cache");
    const int64_t now = Now();
    EXPECT_TRUE(store->WriteEntryInfo(folder, {folder + "/512.cache"}, now));
    store->TouchEntry(folder, now);
    DownloadCache* cache = CachingManager::Get().CurrentCache();
    EXPECT_TRUE(cache->IndexSnapshot().empty());
    EXPECT_EQ(cache->GetBytesUsed(), 0);

    // The next run's cache finds it, with its files and its info.
    CachingManager::Get().CreateCache("Shared", INT64_MAX);
    cache = CachingManager::Get().CurrentCache();
    ASSERT_TRUE(WaitForIndex(*cache));
    const std::vector<CachedEntryRecord> records = cache->IndexSnapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].folder, folder);
    EXPECT_EQ(records[0].lastUsed, now);
    EXPECT_EQ(records[0].size, FolderSize(folder));
    EXPECT_GT(records[0].size, 300);

    SetSubstanceCacheStore(nullptr);
    CachingManager::Get().DestroyCache();
}
} // namespace
