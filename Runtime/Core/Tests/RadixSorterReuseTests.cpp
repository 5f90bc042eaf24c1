#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>
#include "Runtime/Core/Geometry/RadixSorter.h"

namespace
{
// What a reused sorter must give: the previous order restricted to the
// indices the new keys have, any new indices after it ascending (a fresh
// identity when the count exceeds every earlier one), then stably sorted.
class ReferenceSorterForReuse
{
public:
    std::vector<uint32_t> Sort(const std::vector<uint32_t>& keys, bool signedKeys)
    {
        const uint32_t count = static_cast<uint32_t>(keys.size());
        if (count > m_Capacity)
        {
            m_Order.clear();
            m_Capacity = count;
        }
        std::vector<uint32_t> start;
        for (uint32_t index : m_Order)
        {
            if (index < count)
                start.push_back(index);
        }
        for (uint32_t index = static_cast<uint32_t>(start.size()); index < count; ++index)
            start.push_back(index);
        std::stable_sort(start.begin(), start.end(), [&](uint32_t a, uint32_t b) {
            return signedKeys ? static_cast<int32_t>(keys[a]) < static_cast<int32_t>(keys[b]) : keys[a] < keys[b];
        });
        m_Order = start;
        return start;
    }

private:
    uint32_t m_Capacity = 0;
    std::vector<uint32_t> m_Order;
};
} // namespace

// The strip builder sorts equal counts only; a sorter kept for lists of other
// sizes must still name only indices of the keys it was given.
TEST(RadixSorterReuseTest, ASorterReusedForOtherCountsOrdersOnlyTheKeysItIsGiven)
{
    const struct
    {
        const char* what;
        std::vector<uint32_t> counts;
    } cases[] = {
        {"fewer keys", {6, 2}},
        {"fewer, then more within the first count", {9, 3, 7, 7}},
        {"shrinking step by step", {12, 8, 5, 1}},
        {"none, then some again", {5, 0, 4}},
        {"growing past every earlier count", {4, 2, 10, 3}},
    };
    std::mt19937 random(28);
    for (const auto& c : cases)
    {
        for (bool signedKeys : {false, true})
        {
            RadixSorter sorter;
            ReferenceSorterForReuse reference;
            for (size_t step = 0; step < c.counts.size(); ++step)
            {
                const uint32_t count = c.counts[step];
                // Few distinct keys, so ties show which order a sort started from.
                std::vector<uint32_t> keys(count);
                for (uint32_t& key : keys)
                    key = static_cast<uint32_t>(static_cast<int32_t>(random() % 5) - 2);
                const std::vector<uint32_t> expected = reference.Sort(keys, signedKeys);
                const uint32_t* ranks = sorter.Sort(keys.data(), count, signedKeys);
                if (count == 0)
                    continue;
                ASSERT_NE(ranks, nullptr) << c.what;
                EXPECT_EQ(std::vector<uint32_t>(ranks, ranks + count), expected)
                    << c.what << ", step " << step << ", signed " << signedKeys;
            }
        }
    }
}
