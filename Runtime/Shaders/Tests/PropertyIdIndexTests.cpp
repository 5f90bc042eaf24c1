#include <gtest/gtest.h>
#include <cstdint>
#include <map>
#include "Runtime/Shaders/PropertyIdIndex.h"

using Teolin::PropertyIdIndex;

namespace
{
typedef PropertyIdIndex<float>::Map FloatMap;

void AddTo(FloatMap& map, PropertyIdIndex<float>& index, int32_t id, float value)
{
    auto added = map.emplace(id, value);
    ASSERT_TRUE(added.second) << id;
    index.Add(id, &added.first->second);
}

// Every id of the map found at its node's address, and a few the map lacks
// found nowhere.
void ExpectMatches(const FloatMap& map, const PropertyIdIndex<float>& index)
{
    EXPECT_EQ(index.GetCount(), map.size());
    for (const auto& entry : map)
        EXPECT_EQ(index.Find(entry.first), &entry.second) << entry.first;
    for (int32_t missing : {-2, INT32_MIN, INT32_MAX, 123456789})
    {
        if (map.count(missing) == 0)
        {
            EXPECT_EQ(index.Find(missing), nullptr) << missing;
        }
    }
}
} // namespace

TEST(PropertyIdIndexTest, AnEmptyIndexFindsNothing)
{
    PropertyIdIndex<float> index;
    EXPECT_EQ(index.Find(0), nullptr);
    EXPECT_EQ(index.Find(-1), nullptr);
    FloatMap empty;
    index.Rebuild(empty);
    EXPECT_EQ(index.Find(0), nullptr);
    EXPECT_EQ(index.GetCount(), 0u);
}

// Growth past several table sizes keeps every address, including ids that
// land on the same slot (multiples of the table size) and negative ones.
TEST(PropertyIdIndexTest, GrowingKeepsEveryEntry)
{
    FloatMap map;
    PropertyIdIndex<float> index;
    for (int32_t i = 0; i < 300; ++i)
    {
        AddTo(map, index, i * 1024, static_cast<float>(i));
        AddTo(map, index, -1 - i, static_cast<float>(-i));
        if (i % 37 == 0)
            ExpectMatches(map, index);
    }
    ExpectMatches(map, index);
    EXPECT_EQ(*index.Find(299 * 1024), 299.0F);
    EXPECT_EQ(*index.Find(-300), -299.0F);
}

TEST(PropertyIdIndexTest, RebuildingAfterRemovalForgetsTheRemovedIds)
{
    FloatMap map;
    PropertyIdIndex<float> index;
    for (int32_t i = 0; i < 40; ++i)
        AddTo(map, index, i, static_cast<float>(i));
    for (int32_t i = 0; i < 40; i += 3)
        map.erase(i);
    index.Rebuild(map);
    ExpectMatches(map, index);
    for (int32_t i = 0; i < 40; i += 3)
        EXPECT_EQ(index.Find(i), nullptr) << i;
    map.clear();
    index.Rebuild(map);
    EXPECT_EQ(index.Find(1), nullptr);
    AddTo(map, index, 5, 5.0F);
    ExpectMatches(map, index);
}

// A rebuilt index points into the map it was rebuilt from, not into the one
// that map was copied from.
TEST(PropertyIdIndexTest, RebuildingAfterACopyPointsIntoTheCopy)
{
    FloatMap original;
    PropertyIdIndex<float> originalIndex;
    for (int32_t i = 0; i < 20; ++i)
        AddTo(original, originalIndex, i * 7, static_cast<float>(i));
    FloatMap copy(original);
    PropertyIdIndex<float> copyIndex(originalIndex);
    copyIndex.Rebuild(copy);
    ExpectMatches(copy, copyIndex);
    ExpectMatches(original, originalIndex);
}
