// The map between (file, path id) and instance id that every load asks.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <vector>
#include "Runtime/Persistence/InstanceIdRemapper.h"

namespace
{
const int kFiles = 4;
const int32_t kPathIds = 5000;

TEST(InstanceIdRemapper, IdsOfSeveralFilesMapBothWays)
{
    InstanceIdRemapper remapper;
    std::vector<InstanceID> ids;
    for (int file = 0; file < kFiles; ++file)
        for (int32_t pathId = 1; pathId <= kPathIds; ++pathId)
            ids.push_back(remapper.FileAndPathIdToInstanceId(file, pathId));
    std::vector<InstanceID> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "every object has an id of its own";
    size_t next = 0;
    for (int file = 0; file < kFiles; ++file)
    {
        for (int32_t pathId = 1; pathId <= kPathIds; ++pathId, ++next)
        {
            ASSERT_EQ(remapper.FileAndPathIdToInstanceId(file, pathId), ids[next]) << "asked again, the same id";
            int foundFile = -1;
            int32_t foundPathId = 0;
            ASSERT_TRUE(remapper.InstanceIdToFileAndPathId(ids[next], foundFile, foundPathId));
            EXPECT_EQ(foundFile, file);
            EXPECT_EQ(foundPathId, pathId);
        }
    }
    EXPECT_EQ(remapper.Size(), static_cast<size_t>(kFiles * kPathIds));
}

// Seconds for the fastest of several passes over one file's ids.
double FastestLookupPass(InstanceIdRemapper& remapper, int file)
{
    double fastest = 1e9;
    for (int pass = 0; pass < 7; ++pass)
    {
        const auto start = std::chrono::steady_clock::now();
        InstanceID sum = 0;
        for (int32_t pathId = 1; pathId <= kPathIds; ++pathId)
            sum += remapper.FileAndPathIdToInstanceId(file, pathId);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_NE(sum, 0);
        fastest = std::min(fastest, seconds);
    }
    return fastest;
}

// Each file's ids fill neighbouring slots of the map; the runs of two files
// must not pile onto each other, or every lookup of the later file probes
// along the earlier one's run (tens of times slower).
TEST(InstanceIdRemapper, LaterFilesAreLookedUpAsFastAsTheFirst)
{
    InstanceIdRemapper remapper;
    for (int file = 1; file <= kFiles; ++file)
        for (int32_t pathId = 1; pathId <= kPathIds; ++pathId)
            remapper.FileAndPathIdToInstanceId(file, pathId);
    const double first = FastestLookupPass(remapper, 1);
    for (int file = 2; file <= kFiles; ++file)
        EXPECT_LT(FastestLookupPass(remapper, file), 4 * first + 20e-6) << "file " << file;
}
} // namespace
