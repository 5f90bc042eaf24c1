#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Runtime/Persistence/ThreadLoadedQueue.h"

namespace
{
std::vector<InstanceID> IdsInOrder(ThreadLoadedQueue& queue)
{
    std::vector<InstanceID> ids;
    queue.ForEach([&](ThreadLoadedEntry& entry) { ids.push_back(entry.id); });
    return ids;
}
} // namespace

// The loading thread fills an entry in after parking it while further
// entries are parked and others taken out: its address must hold meanwhile.
TEST(ThreadLoadedQueue, AnEntryKeepsItsAddressWhileOthersComeAndGo)
{
    ThreadLoadedQueue queue;
    queue.Add(2);
    ThreadLoadedEntry& kept = queue.Add(4);
    for (InstanceID id = 6; id < 6 + 2 * 5000; id += 2)
        queue.Add(id);
    queue.PopFront();
    queue.Take(8);
    kept.complete = true;
    EXPECT_EQ(queue.Find(4), &kept);
    EXPECT_TRUE(queue.Find(4)->complete);
    EXPECT_EQ(queue.Find(2), nullptr) << "the popped entry is forgotten";
    EXPECT_EQ(queue.Size(), 5000u);
}

TEST(ThreadLoadedQueue, EntriesLeaveInOrderAroundOnesTakenFromTheMiddle)
{
    ThreadLoadedQueue queue;
    for (InstanceID id : {2, 4, 6, 8})
        queue.Add(id);
    queue.Take(4);
    queue.Take(2);
    EXPECT_EQ(queue.Front().id, 6);
    EXPECT_EQ(IdsInOrder(queue), (std::vector<InstanceID>{6, 8}));
    queue.PopFront();
    EXPECT_EQ(queue.Front().id, 8);
    queue.PopFront();
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.Contains(8));
    // Parking continues after the queue emptied.
    queue.Add(10);
    EXPECT_EQ(queue.Find(10), &queue.Front());
}

TEST(ThreadLoadedQueue, TakeWhereTakesTheChosenEntriesAndKeepsTheRestInOrder)
{
    ThreadLoadedQueue queue;
    for (InstanceID id = 2; id <= 20; id += 2)
        queue.Add(id).complete = (id % 4) == 0;
    std::vector<InstanceID> taken;
    queue.TakeWhere([&](ThreadLoadedEntry& entry) {
        if (!entry.complete)
            return false;
        taken.push_back(entry.id);
        return true;
    });
    EXPECT_EQ(taken, (std::vector<InstanceID>{4, 8, 12, 16, 20}));
    EXPECT_EQ(IdsInOrder(queue), (std::vector<InstanceID>{2, 6, 10, 14, 18}));
    for (InstanceID id : taken)
        EXPECT_FALSE(queue.Contains(id)) << id;
    EXPECT_NE(queue.Find(10), nullptr);
    EXPECT_EQ(queue.Size(), 5u);
}

// The main thread's integration step takes complete entries off the front a
// run at a time: in order, never past an entry still being read or the most
// asked for, passing over entries taken from the middle, forgetting the ids
// taken and leaving the rest findable, across blocks and as the queue empties.
TEST(ThreadLoadedQueue, TakingCompleteEntriesOffTheFrontStopsAtTheFirstIncompleteOne)
{
    struct Case
    {
        const char* name;
        int count;                     // ids 2, 4, ... 2 * count, all complete but these
        std::vector<InstanceID> incomplete;
        std::vector<InstanceID> takenFromMiddle;
        size_t most;
        size_t expectTaken;
        InstanceID expectFront; // 0: the queue ends empty
    };
    const std::vector<Case> cases = {
        {"all complete, fewer asked for", 10, {}, {}, 4, 4, 10},
        {"stops before an incomplete entry", 10, {8}, {}, 32, 3, 8},
        {"incomplete at the front", 10, {2}, {}, 32, 0, 2},
        {"entries taken from the middle are passed over", 10, {12}, {4, 6}, 32, 3, 12},
        {"taken in the middle right before the limit", 10, {}, {8}, 3, 3, 10},
        {"the whole queue", 10, {}, {}, 32, 10, 0},
        {"across blocks", 3000, {5000}, {2000}, 4000, 2498, 5000},
    };
    for (const Case& c : cases)
    {
        ThreadLoadedQueue queue;
        for (InstanceID id = 2; id <= 2 * c.count; id += 2)
            queue.Add(id).complete = std::find(c.incomplete.begin(), c.incomplete.end(), id) == c.incomplete.end();
        for (InstanceID id : c.takenFromMiddle)
            queue.Take(id);
        std::vector<InstanceID> taken;
        const size_t count =
            queue.TakeCompleteFront(c.most, [&](const ThreadLoadedEntry& entry) { taken.push_back(entry.id); });
        EXPECT_EQ(count, c.expectTaken) << c.name;
        ASSERT_EQ(taken.size(), c.expectTaken) << c.name;
        InstanceID expected = 2;
        for (InstanceID id : taken)
        {
            while (std::find(c.takenFromMiddle.begin(), c.takenFromMiddle.end(), expected) != c.takenFromMiddle.end())
                expected += 2;
            EXPECT_EQ(id, expected) << c.name;
            EXPECT_FALSE(queue.Contains(id)) << c.name << ", id " << id;
            expected += 2;
        }
        EXPECT_EQ(queue.Size(), static_cast<size_t>(c.count) - c.takenFromMiddle.size() - c.expectTaken) << c.name;
        if (c.expectFront == 0)
        {
            EXPECT_TRUE(queue.Empty()) << c.name;
            queue.Add(2 * c.count + 2);
            EXPECT_EQ(queue.Find(2 * c.count + 2), &queue.Front()) << c.name << ": parking goes on";
            continue;
        }
        ASSERT_FALSE(queue.Empty()) << c.name;
        EXPECT_EQ(queue.Front().id, c.expectFront) << c.name;
        EXPECT_EQ(queue.Find(c.expectFront), &queue.Front()) << c.name;
        EXPECT_NE(queue.Find(2 * c.count), nullptr) << c.name << ": the last entry is still found";
    }
}

// A second entry for an id is the one its id finds; taking either entry
// forgets the id, as the list and map it replaces did.
TEST(ThreadLoadedQueue, AnIdParkedTwiceFindsItsLastEntry)
{
    ThreadLoadedQueue queue;
    ThreadLoadedEntry& older = queue.Add(2);
    ThreadLoadedEntry& newer = queue.Add(2);
    EXPECT_EQ(queue.Find(2), &newer);
    EXPECT_EQ(&queue.Front(), &older);
    queue.PopFront();
    EXPECT_EQ(queue.Find(2), nullptr);
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_EQ(&queue.Front(), &newer);
}

// Ids that cannot name an object (odd, like the index's own reserved keys)
// are parked but found by nothing, and asking for them is safe.
TEST(ThreadLoadedQueue, IdsThatNameNoObjectAreNeverFound)
{
    ThreadLoadedQueue queue;
    for (InstanceID id : {-1, -3, 0})
        queue.Add(id);
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_EQ(queue.Find(-1), nullptr);
    EXPECT_FALSE(queue.Contains(-3));
    queue.Take(-1);
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_NE(queue.Find(0), nullptr);
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Find(0), nullptr);
}

// Entries taken off the front leave their ids' index records behind, stale:
// those ids must find nothing, and parking one again must find the new entry.
TEST(ThreadLoadedQueue, IdsTakenOffTheFrontAreForgottenAndCanBeParkedAgain)
{
    ThreadLoadedQueue queue;
    queue.Reserve(3000);
    for (InstanceID id = 2; id <= 2 * 3000; id += 2)
        queue.Add(id);
    for (int i = 0; i < 2990; ++i)
        queue.PopFront();
    for (InstanceID id = 2; id <= 2 * 2990; id += 2)
        ASSERT_FALSE(queue.Contains(id)) << id;
    for (InstanceID id = 2 * 2991; id <= 2 * 3000; id += 2)
        ASSERT_EQ(queue.Find(id)->id, id);
    ThreadLoadedEntry& again = queue.Add(4);
    EXPECT_EQ(queue.Find(4), &again);
    EXPECT_EQ(IdsInOrder(queue).back(), 4);

    while (!queue.Empty())
        queue.PopFront();
    EXPECT_EQ(queue.Find(4), nullptr);
    EXPECT_EQ(queue.Find(2 * 3000), nullptr);
    // The next file clears the stale records and parks its own.
    queue.Reserve(100);
    queue.Add(2 * 3000);
    EXPECT_EQ(queue.Find(2 * 3000), &queue.Front());
    EXPECT_EQ(queue.Size(), 1u);
}

// A window of parked entries moving over many ids: the stale records are
// swept out while entries are parked, and the parked ones are still found.
TEST(ThreadLoadedQueue, StaleRecordsAreSweptWhileOtherEntriesStayParked)
{
    ThreadLoadedQueue queue;
    constexpr InstanceID kWindow = 100;
    InstanceID next = 2;
    for (int i = 0; i < kWindow; ++i, next += 2)
        queue.Add(next);
    for (int i = 0; i < 20000; ++i, next += 2)
    {
        queue.Add(next);
        queue.PopFront();
        if (i % 997 == 0)
        {
            const InstanceID oldest = next - 2 * (kWindow - 1);
            ASSERT_EQ(queue.Front().id, oldest);
            ASSERT_FALSE(queue.Contains(oldest - 2));
            ASSERT_EQ(queue.Find(oldest)->id, oldest);
            ASSERT_EQ(queue.Find(next)->id, next);
        }
    }
    EXPECT_EQ(queue.Size(), static_cast<size_t>(kWindow));
    // The last id added is next - 2.
    const InstanceID oldestParked = next - 2 * kWindow;
    for (InstanceID id = oldestParked; id < next; id += 2)
        ASSERT_TRUE(queue.Contains(id)) << id;
    for (InstanceID id = 2; id < oldestParked; id += 2)
        ASSERT_FALSE(queue.Contains(id)) << id;
}

// Taking a run from the front and an entry behind one that stays: all of
// them are forgotten, the one that stays is found, and taken ids park again.
TEST(ThreadLoadedQueue, TakeWhereForgetsARunFromTheFrontAndEntriesBehindOneThatStays)
{
    ThreadLoadedQueue queue;
    for (InstanceID id : {2, 4, 6, 8, 10})
        queue.Add(id).complete = id != 8;
    queue.TakeWhere([](ThreadLoadedEntry& entry) { return entry.complete; });
    EXPECT_EQ(IdsInOrder(queue), (std::vector<InstanceID>{8}));
    for (InstanceID id : {2, 4, 6, 10})
        EXPECT_FALSE(queue.Contains(id)) << id;
    EXPECT_EQ(queue.Find(8), &queue.Front());
    ThreadLoadedEntry& again = queue.Add(4);
    EXPECT_EQ(queue.Find(4), &again);
    queue.PopFront();
    EXPECT_EQ(queue.Find(4), &queue.Front());
    EXPECT_FALSE(queue.Contains(8));
}

// Blocks are not cleared when they are made or handed back: an entry parked
// where a filled-in one lay before (in a fresh block or a reused one) must
// still start out incomplete, with no object.
TEST(ThreadLoadedQueue, AnEntryParkedInAReusedBlockStartsOutEmpty)
{
    ThreadLoadedQueue queue;
    Object* const stale = reinterpret_cast<Object*>(uintptr_t(0x1000));
    InstanceID id = 2;
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 3000; ++i, id += 2)
        {
            ThreadLoadedEntry& entry = queue.Add(id);
            ASSERT_EQ(entry.object, nullptr) << "round " << round << ", entry " << i;
            ASSERT_FALSE(entry.complete) << "round " << round << ", entry " << i;
            ASSERT_FALSE(entry.typeTreeChanged) << "round " << round << ", entry " << i;
            EXPECT_EQ(entry.id, id);
            entry.object = stale;
            entry.complete = true;
            entry.typeTreeChanged = true;
        }
        while (!queue.Empty())
            queue.PopFront();
    }
    EXPECT_EQ(queue.Find(id - 2), nullptr);
}
