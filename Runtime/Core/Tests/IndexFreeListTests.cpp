/*
 * Checks a list that hands out ids from 1 upwards and reuses released ones, the latest release
 * first. Short scripted sequences pin down the exact order, and a long pseudo-random run compares
 * the list with a set of the ids currently live. A last test makes sure that refused releases are
 * logged and leave the list as it was.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <set>
#include <vector>
#include "Runtime/Core/Containers/IndexFreeList.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
class IndexFreeListTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }

    std::vector<uint32_t> AcquireN(int count)
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(m_List.Acquire());
        return ids;
    }

    IndexFreeList m_List;
};
} // namespace

TEST_F(IndexFreeListTest, ReleasedIdIsHandedOutAgainBeforeANewOne)
{
    EXPECT_EQ(1u, m_List.Acquire());
    EXPECT_EQ(2u, m_List.Acquire());
    m_List.Release(1);
    EXPECT_EQ(1u, m_List.Acquire());
    EXPECT_EQ(3u, m_List.Acquire());
}

TEST_F(IndexFreeListTest, TheLastReleasedIdComesBackFirst)
{
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5}), AcquireN(5));
    // Releasing 2, 5, 4 stacks them up, so they return as 4, 5, 2 before the new ids 6 and 7.
    m_List.Release(2);
    m_List.Release(5);
    m_List.Release(4);
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 2, 6, 7}), AcquireN(5));
}

TEST_F(IndexFreeListTest, LiveIdsAreNonzeroAndUnique)
{
    std::set<uint32_t> live;
    size_t peakLive = 0;
    uint32_t highestId = 0;
    // The fixed seed makes every run take the same steps, so a failure can be repeated.
    uint32_t seed = 7;
    for (int step = 0; step < 5000; ++step)
    {
        seed = seed * 1103515245u + 12345u;
        // About one step in three releases, so the live set tends to grow. The empty check also
        // keeps the modulo below from dividing by zero.
        if (!live.empty() && (seed >> 16) % 3 == 0)
        {
            auto it = live.begin();
            std::advance(it, (seed >> 8) % live.size());
            // The id is read through the iterator, so this must come before the erase that
            // invalidates it.
            m_List.Release(*it);
            live.erase(it);
        }
        else
        {
            const uint32_t id = m_List.Acquire();
            ASSERT_NE(0u, id);
            ASSERT_TRUE(live.insert(id).second) << "id " << id << " handed out twice";
            peakLive = std::max(peakLive, live.size());
            highestId = std::max(highestId, id);
        }
    }
    // Released ids are reused: no id is higher than the most ever live at once.
    EXPECT_EQ(peakLive, highestId);
}

TEST_F(IndexFreeListTest, ReleasingAnIdNeverHandedOutIsRefused)
{
    AcquireN(2);
    // With ids 1 and 2 out, 0 is never an id, 3 is the next one due and 1000 lies far beyond.
    for (uint32_t bad : {0u, 3u, 1000u})
    {
        TestSupport::LogCapture log;
        m_List.Release(bad);
        EXPECT_TRUE(log.HasError("IndexFreeList: id " + std::to_string(bad) + " was never handed out"));
    }
    // The refused calls changed nothing.
    EXPECT_EQ(3u, m_List.Acquire());
    m_List.Release(1);
    EXPECT_EQ(1u, m_List.Acquire());
}
