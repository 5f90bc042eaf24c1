// The procedural output cache's entries in the real download cache: entry
// folders in the current cache, their info files, and its room.
#include <gtest/gtest.h>
#include <ctime>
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
} // namespace
