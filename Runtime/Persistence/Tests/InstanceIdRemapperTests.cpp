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

// A file loaded whole asks for all its ids in one call: each must be the id
// that asking for it alone would give, with new ids handed out in the same
// order, also around a preallocated block and for the file index -1.
TEST(InstanceIdRemapper, IdsAskedForTogetherAreTheIdsAskedForOneByOne)
{
    struct Case
    {
        const char* name;
        int file;
        std::vector<int32_t> pathIds;
        int32_t blockHighestPathId; // -1: no block
    };
    const std::vector<Case> cases = {
        {"known ids in order", 1, {1, 2, 3, 4, 5}, -1},
        {"known and new ids mixed, one asked twice", 1, {3, 700, 1, 701, 700, -4}, -1},
        {"a file never asked for", 9, {5, 1, 3}, -1},
        {"no file", -1, {1, 2}, -1},
        {"inside the block and past it", 2, {0, 1, 6, 7, 50, -1}, 6},
        {"another file while a block is set", 3, {1, 2}, 4},
    };
    for (const Case& c : cases)
    {
        InstanceIdRemapper together;
        InstanceIdRemapper oneByOne;
        for (InstanceIdRemapper* remapper : {&together, &oneByOne})
        {
            for (int file = 1; file <= 3; ++file)
                for (int32_t pathId = 1; pathId <= 4; ++pathId)
                    remapper->FileAndPathIdToInstanceId(file, pathId);
            if (c.blockHighestPathId >= 0)
            {
                ASSERT_TRUE(remapper->SetPreallocatedRange(2, c.blockHighestPathId));
            }
        }
        std::vector<InstanceID> ids(c.pathIds.size(), -7);
        together.FileAndPathIdsToInstanceIds(c.file, c.pathIds.data(), ids.data(), ids.size());
        for (size_t i = 0; i < c.pathIds.size(); ++i)
            EXPECT_EQ(ids[i], oneByOne.FileAndPathIdToInstanceId(c.file, c.pathIds[i])) << c.name << ", place " << i;
        EXPECT_EQ(together.GetNextId(), oneByOne.GetNextId()) << c.name;
        EXPECT_EQ(together.Size(), oneByOne.Size()) << c.name;
        for (size_t i = 0; i < c.pathIds.size(); ++i)
        {
            int file = -1;
            int32_t pathId = 0;
            EXPECT_EQ(together.InstanceIdToFileAndPathId(ids[i], file, pathId), c.file != -1)
                << c.name << ", place " << i;
            if (c.file != -1)
            {
                EXPECT_EQ(pathId, c.pathIds[i]) << c.name << ", place " << i;
            }
        }
    }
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
