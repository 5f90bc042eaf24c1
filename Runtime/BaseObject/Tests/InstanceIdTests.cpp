// Instance ids: the run-time counter, its barrier and the object table.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <type_traits>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/InstanceIdTablePrivate.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;
#include "Runtime/BaseObject/Tests/TestClasses.h"

namespace
{
// Fixture that owns the objects a test makes. Make records each object it creates and TearDown
// deletes what is still recorded, so m_Objects may hold only live objects, each once. A test that
// deletes a recorded object itself must also take it out of the list, or TearDown would delete it
// a second time.
class InstanceIds : public EngineFixture
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    // An id of 0 asks for the next run-time id, while any other value is used as the object's id.
    // A null result is returned but not recorded, so callers that depend on success check for it.
    Object* Make(ClassID classId = 4, InstanceID id = 0)
    {
        Object* object = CreateObjectOfClass(classId, id, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(InstanceIds, RuntimeIdsStartAtMinusTwelveAndStepByTwo)
{
    // The counter holds the last id given and each creation steps it down by two before use, so
    // the first id, -12, follows from a counter of -10.
    const InstanceID expected[] = {-12, -14, -16, -18};
    for (InstanceID id : expected)
        EXPECT_EQ(Make()->GetInstanceID(), id);
}

TEST_F(InstanceIds, TheBarrierMovesACounterOfMinus200ToMinus10000)
{
    // The first object gets -12 and the 95th gets -12 - 2 * 94 = -200, which leaves the counter at
    // -200 when the barrier is raised.
    for (int i = 0; i < 95; ++i)
        Make();
    ASSERT_EQ(m_Objects.back()->GetInstanceID(), -200);
    RaiseInstanceIdCounterBarrier();
    EXPECT_EQ(GetRuntimeInstanceIdCounter(), -10000);
    EXPECT_EQ(Make()->GetInstanceID(), -10002);
    EXPECT_EQ(Make()->GetInstanceID(), -10004);
}

TEST_F(InstanceIds, TheBarrierLeavesALowerCounterAlone)
{
    struct Case
    {
        InstanceID counter;
        InstanceID next;
    };
    // The barrier takes the lower of the counter and -10000. A counter of -9998 is moved to -10000
    // and next gives -10002, while -12000 is already lower and goes on to -12002.
    const Case cases[] = {{-12000, -12002}, {-10000, -10002}, {-9998, -10002}, {-10, -10002}};
    for (const Case& c : cases)
    {
        SetRuntimeInstanceIdCounter(c.counter);
        RaiseInstanceIdCounterBarrier();
        Object* object = CreateObjectOfClass(4, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_EQ(object->GetInstanceID(), c.next) << c.counter;
        // Deleted inside the loop because three cases expect -10002. With the earlier object still
        // alive that id would be taken, and ids in use are skipped.
        DeleteObject(object);
    }
}

TEST_F(InstanceIds, TheCounterNeverOverflowsIntoPositiveIds)
{
    LogCapture log;
    Object* first = Make();
    Object* second = Make();
    ASSERT_EQ(second->GetInstanceID(), -14);
    // Leaves room for exactly two more ids, INT_MIN + 2 and INT_MIN. Another step down would
    // overflow, so the third creation has to start again from the top, where -12 and -14 are still
    // held by the first two objects and -16 is the first free id.
    SetRuntimeInstanceIdCounter(INT_MIN + 4);
    EXPECT_EQ(Make()->GetInstanceID(), INT_MIN + 2);
    EXPECT_EQ(Make()->GetInstanceID(), INT_MIN);
    // Used up: it starts again at the top, past the ids still alive.
    EXPECT_EQ(Make()->GetInstanceID(), -16);
    EXPECT_EQ(log.CountContaining("used up"), 1u);
    EXPECT_EQ(first->GetInstanceID(), -12);
    for (Object* object : m_Objects)
    {
        EXPECT_LT(object->GetInstanceID(), 0);
        EXPECT_EQ(object->GetInstanceID() % 2, 0);
        EXPECT_EQ(FindLiveObject(object->GetInstanceID()), object);
    }
}

TEST_F(InstanceIds, AfterTheBarrierTheCounterStartsAgainBelowMinus10000)
{
    RaiseInstanceIdCounterBarrier();
    // INT_MIN is the last id there is, so the next creation starts again at once. It does so below
    // the raised barrier, at -10002 and not at -12, which shows that the barrier outlasts later
    // changes of the counter.
    SetRuntimeInstanceIdCounter(INT_MIN);
    EXPECT_EQ(Make()->GetInstanceID(), -10002);
}

TEST_F(InstanceIds, TheTableIsADenseHashMapWithTheEngineSettings)
{
    static_assert(std::is_same_v<InstanceIdMap::hasher, InstanceIdHash>);
    static_assert(std::is_same_v<InstanceIdMap::key_type, InstanceID>);
    static_assert(std::is_same_v<InstanceIdMap::allocator_type::value_type, std::pair<const InstanceID, Object*>>);
    // The map itself is read here, not a copy, so the lock is held for as long as the pointer is
    // used.
    InstanceIdTableLock lock;
    const InstanceIdMap* map = GetInstanceIdMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->bucket_count(), 131072u);
    // A dense hash map sets two keys aside to mark empty and erased buckets, so no object can be
    // stored under -1 or -2. The second is even like the run-time ids, so code that picks ids must
    // avoid it.
    EXPECT_EQ(map->empty_key(), -1);
    EXPECT_EQ(map->deleted_key(), -2);
    EXPECT_EQ(InstanceIdTable::BucketCount(), 131072u);
}

TEST_F(InstanceIds, TheHashIsJenkinsIntegerHash)
{
    // Values worked out separately from the published six-step mix.
    struct Case
    {
        InstanceID id;
        uint32_t hash;
    };
    // Another mix would still find every object, just in other buckets, so tests of lookups alone
    // can't notice a changed hash. These fixed values do.
    const Case cases[] = {{0, 0x6b4ed927u}, {1, 0xb48681b6u}, {-12, 0x8a5e3b9bu}, {10000, 0xf4d2674du}, {INT_MAX, 0xeb5744b1u}};
    for (const Case& c : cases)
        EXPECT_EQ(InstanceIdHash()(c.id), c.hash) << c.id;
}

TEST_F(InstanceIds, TheTableFirstGrowsPastHalfItsBuckets)
{
    // 65536 objects are exactly half of 131072 buckets, which is still allowed. The one after them
    // passes the half and doubles the table.
    for (int i = 0; i < 65536; ++i)
        ASSERT_NE(Make(), nullptr);
    EXPECT_EQ(InstanceIdTable::Size(), 65536u);
    EXPECT_EQ(InstanceIdTable::BucketCount(), 131072u);
    Make();
    EXPECT_EQ(InstanceIdTable::BucketCount(), 262144u);
    EXPECT_EQ(FindLiveObject(-12), m_Objects.front());
    EXPECT_EQ(FindLiveObject(m_Objects.back()->GetInstanceID()), m_Objects.back());
}

// A level's objects destroyed and the next level's loaded: the table shrinks
// once it is mostly empty, but only to what the last level needed, so the
// next one of that size loads without a rehash; a smaller working set then
// lets it shrink further. Lookups stay exact throughout.
TEST_F(InstanceIds, AnEmptiedTableShrinksToTheObjectsItLastHeld)
{
    // ASSERT_NE returns only from the lambda, so after a failure the test itself carries on with
    // fewer objects.
    const auto makeMany = [&](int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_NE(Make(), nullptr);
    };
    const auto deleteAll = [&] {
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
    };
    makeMany(10000);
    deleteAll();
    // Erasing only marks buckets; the table is resized by a later insertion. This one object is
    // what sets off the shrink, and it also counts towards the 10,000 that the next step fills up
    // to.
    makeMany(1);
    const size_t fitted = InstanceIdTable::BucketCount();
    EXPECT_LT(fitted, 131072u) << "mostly empty: shrunk";
    EXPECT_GT(fitted * 0.5, 10000.0) << "room for the 10,000 it held";

    makeMany(9999);
    EXPECT_EQ(InstanceIdTable::BucketCount(), fitted) << "the same number again loads without growing";
    for (Object* object : m_Objects)
        ASSERT_EQ(FindLiveObject(object->GetInstanceID()), object);

    deleteAll();
    // Two rounds of 100 are needed. The first insertion after the large set is gone may still be
    // sized for 10,000, so the check after this round is just an upper bound, and the strict one
    // waits until a round of 100 is the last the table held.
    makeMany(100);
    deleteAll();
    makeMany(1);
    EXPECT_LE(InstanceIdTable::BucketCount(), fitted);
    makeMany(99);
    deleteAll();
    makeMany(1);
    EXPECT_LT(InstanceIdTable::BucketCount(), 1024u) << "a smaller working set lets it shrink further";
    EXPECT_EQ(InstanceIdTable::Size(), 1u);
    EXPECT_EQ(FindLiveObject(m_Objects.front()->GetInstanceID()), m_Objects.front());
}

// The table rebuilt at its own size, in place, after most of a level is
// destroyed: the few objects still alive, scattered over the buckets among
// empty ones and the markers of erased ones, are all in it again and nothing else.
TEST_F(InstanceIds, ARebuildInPlaceKeepsExactlyTheLiveObjects)
{
    // Keeps the objects at positions 7, 1007, 2007 and so on, which is ten out of 10,000, and
    // deletes the rest. The list is then replaced by the kept ones so that it again names live
    // objects only.
    const auto keepEveryThousandth = [&] {
        std::vector<Object*> kept;
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            if (i % 1000 == 7)
                kept.push_back(m_Objects[i]);
            else
                DeleteObject(m_Objects[i]);
        }
        m_Objects = kept;
    };
    for (int i = 0; i < 10000; ++i)
        ASSERT_NE(Make(), nullptr);
    keepEveryThousandth();
    ASSERT_NE(Make(), nullptr); // shrinks to fit 10,000
    const size_t fitted = InstanceIdTable::BucketCount();
    // Filling up to 10,000 again, survivors included, makes this level as large as the last one.
    // The next shrink therefore arrives at the same bucket count, which is what forces a rebuild
    // without a change of size.
    while (m_Objects.size() < 10000)
        ASSERT_NE(Make(), nullptr);
    keepEveryThousandth();
    ASSERT_NE(Make(), nullptr); // the same size again: rebuilt in place
    EXPECT_EQ(InstanceIdTable::BucketCount(), fitted);

    ASSERT_EQ(InstanceIdTable::Size(), m_Objects.size());
    std::vector<Object*> visited;
    {
        InstanceIdTableLock lock;
        // The lambda captures nothing, so the vector it fills is handed through the void pointer.
        InstanceIdTable::ForEach([](Object* object, void* into) { static_cast<std::vector<Object*>*>(into)->push_back(object); },
                                 &visited);
    }
    std::vector<Object*> expected = m_Objects;
    // The walk follows bucket order, so both lists are sorted before they are compared. Comparing
    // whole lists also catches an object visited twice, which lookups by id would miss.
    std::sort(visited.begin(), visited.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(visited, expected);
    for (Object* object : m_Objects)
        EXPECT_EQ(FindLiveObject(object->GetInstanceID()), object);
}

TEST_F(InstanceIds, LookupsOfIdsThatNameNothingGiveNull)
{
    Make();
    // Only -12 exists. The list holds the two reserved keys, the next run-time id not yet given
    // (-14), the positive twin of the live id, an odd id and both ends of the range.
    for (InstanceID id : {0, -1, -2, -14, 12, 1, INT_MIN, INT_MAX})
    {
        EXPECT_EQ(FindLiveObject(id), nullptr) << id;
        InstanceIdTableLock lock;
        EXPECT_EQ(FindLiveObjectUnlocked(id), nullptr) << id;
    }
}

TEST_F(InstanceIds, ADeletedObjectsIdNoLongerResolves)
{
    Object* object = Make();
    const InstanceID id = object->GetInstanceID();
    // Emptied before the deletion so that TearDown doesn't delete the object again.
    m_Objects.clear();
    DeleteObject(object);
    EXPECT_EQ(FindLiveObject(id), nullptr);
    EXPECT_EQ(InstanceIdTable::Size(), 0u);
}

// Ids far apart, at the ends of ranges of 8,192 ids, and ranges emptied and
// filled again: every lookup answers what the table holds.
TEST_F(InstanceIds, LookupsFollowObjectsAcrossRangesEmptiedAndFilledAgain)
{
    // The fifth start plus 8190 is INT_MAX - 1, the highest even id, so the lookup of the id one
    // above it below still doesn't overflow.
    const InstanceID rangeStarts[] = {2, 8192, 8190, 1 << 20, INT_MAX - 1 - 8190, -8192, -(1 << 24)};
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::pair<InstanceID, Object*>> made;
        for (InstanceID start : rangeStarts)
        {
            for (InstanceID id : {start, start + 2, start + 8190})
            {
                // Some starts overlap: 2 + 8190 is 8192, which is also a start, so an id already
                // made in this round is skipped. -8192 + 8190 is -2, the key reserved for erased
                // buckets, and can't be entered.
                if (id == -2 || FindLiveObject(id) != nullptr)
                    continue;
                Object* object = Make(4, id);
                ASSERT_NE(object, nullptr) << id;
                made.push_back({id, object});
            }
        }
        for (const auto& entry : made)
        {
            EXPECT_EQ(FindLiveObject(entry.first), entry.second) << entry.first;
            EXPECT_EQ(FindLiveObject(entry.first + 1), nullptr) << "odd ids name nothing";
        }
        // Every object of the round goes; their ranges empty.
        for (const auto& entry : made)
        {
            m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), entry.second));
            DeleteObject(entry.second);
        }
        for (const auto& entry : made)
            EXPECT_EQ(FindLiveObject(entry.first), nullptr) << entry.first;
        EXPECT_EQ(InstanceIdTable::Size(), 0u);
    }
    // Run-time ids after all that still resolve.
    Object* object = Make();
    EXPECT_EQ(FindLiveObject(object->GetInstanceID()), object);
}

TEST_F(InstanceIds, InsertingATakenIdKeepsTheFirstObject)
{
    Object* first = Make(4, 300);
    // Made directly and not through Make, so it isn't in m_Objects, and its id is set without
    // entering it in the table. That gives two objects with the id 300.
    test::Transform second(kMemBaseObject, kCreateObjectDefault);
    second.SetInstanceIdRaw(300);
    LogCapture log;
    EXPECT_FALSE(InstanceIdTable::InsertLocked(&second));
    EXPECT_EQ(FindLiveObject(300), first);
    EXPECT_EQ(log.CountContaining("already taken"), 1u);
    // Unregistering the stray object must not take the first one's entry.
    {
        InstanceIdTableLock lock;
        Object::UnregisterInstanceId(&second);
    }
    EXPECT_EQ(FindLiveObject(300), first);
    // Inserting the same object again is harmless.
    EXPECT_TRUE(InstanceIdTable::InsertLocked(first));
}

TEST_F(InstanceIds, ClearLiveInstanceIdsZeroesTheLiveOnes)
{
    Object* a = Make(4, 20);
    Object* b = Make();
    // Of these, 20 and the id of b are live and become 0 in place; the others keep their values
    // and positions, including the reserved -1.
    std::vector<InstanceID> ids = {20, 22, b->GetInstanceID(), 0, -1, -400};
    {
        InstanceIdTableLock lock;
        ClearLiveInstanceIds(ids.data(), ids.size());
        // A null array is accepted even with a count that isn't zero.
        ClearLiveInstanceIds(nullptr, 3);
    }
    EXPECT_EQ(ids, (std::vector<InstanceID>{0, 22, 0, 0, -1, -400}));
    EXPECT_NE(a, nullptr);
}

TEST_F(InstanceIds, ClassSearchesFindDerivedObjects)
{
    // The order of creation fixes the run-time ids, -12 to -18, that the expected lists rely on.
    // The last object has the given id 40 and so sorts after them.
    Object* go = Make(1);
    Object* transform = Make(4);
    Object* camera = Make(20);
    Object* renderer = Make(23);
    Object* loaded = Make(20, 40);
    std::vector<InstanceID> all;
    EXPECT_EQ(FindAllObjectIdsOfClass(0, &all, true), 5u);
    const std::vector<InstanceID> expected = {renderer->GetInstanceID(), camera->GetInstanceID(), transform->GetInstanceID(),
                                              go->GetInstanceID(), 40};
    EXPECT_EQ(expected, (std::vector<InstanceID>{-18, -16, -14, -12, 40}));
    EXPECT_EQ(all, expected) << "ascending, negative ids first";

    std::vector<Object*> behaviours;
    // Neither camera is of class 8 itself; both are found because class 20 derives from it. Class
    // 2 below likewise finds everything but the object of class 1.
    EXPECT_EQ(FindAllObjectsOfClass(8, &behaviours, true), 2u);
    EXPECT_EQ(behaviours, (std::vector<Object*>{camera, loaded}));
    // With no list to fill, the search just counts.
    EXPECT_EQ(FindAllObjectsOfClass(2, nullptr, false), 4u);
    EXPECT_EQ(FindAllObjectIdsOfClass(130, nullptr, true), 0u);

    // Without sorting the order depends on the buckets, so only the number is checked.
    std::vector<Object*> unsorted;
    FindAllObjectsOfClass(2, &unsorted, false);
    EXPECT_EQ(unsorted.size(), 4u);
}
