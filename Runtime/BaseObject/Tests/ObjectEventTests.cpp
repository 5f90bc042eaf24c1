// Object event lists: order, removal and firing on destruction.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectEventPool.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;
#include "Runtime/BaseObject/Tests/TestClasses.h"

namespace
{
// One callback as it was received. The tests compare whole vectors of these, so order, object and
// event kind are checked together.
struct EventCall
{
    int tag;
    InstanceID object;
    int kind;
    bool operator==(const EventCall&) const = default;
};

// The callbacks are plain functions without access to the fixture, so they share this list. It
// lives until the program ends, which is why SetUp has to clear it.
std::vector<EventCall>& EventCalls()
{
    static std::vector<EventCall> calls;
    return calls;
}

void Record(void* userData, Object* object, int kind)
{
    // Stores the id and not the pointer, because some tests compare the calls after the object has
    // been destroyed.
    EventCalls().push_back({static_cast<int>(reinterpret_cast<intptr_t>(userData)), object->GetInstanceID(), kind});
}

// Carries a small number in the user data pointer. It is cast back in the callbacks and never
// dereferenced.
void* Tag(int tag)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(tag));
}

void RemoveSelf(void* userData, Object* object, int kind)
{
    Record(userData, object, kind);
    // An entry is identified by callback and user data together, so both must match what was
    // passed to AddEvent.
    object->RemoveEvent(&RemoveSelf, userData);
}

// Removes the entry after its own (the one added just before it).
void RemoveNext(void* userData, Object* object, int kind)
{
    Record(userData, object, kind);
    // Works when the entry before it was added as Record with a tag one lower: run with tag 2, it
    // removes Record with tag 1.
    object->RemoveEvent(&Record, Tag(static_cast<int>(reinterpret_cast<intptr_t>(userData)) - 1));
}

// Destroys the object it is told of, as a script handler of the event may.
void DestroyOwner(void* userData, Object* object, int kind)
{
    Record(userData, object, kind);
    // DeleteObject fires the destruction event, which calls this function again. Without the check
    // it would delete the object a second time from inside its own destruction.
    if (kind != kObjectWillBeDestroyedEvent)
        DeleteObject(object);
}

class ObjectEvents : public EngineFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first, since creating m_Object needs what it sets up.
        EngineFixture::SetUp();
        EventCalls().clear();
        m_Object = test::Create<test::Transform>();
        ASSERT_NE(m_Object, nullptr);
    }
    void TearDown() override { DeleteObject(m_Object); }

    Object* m_Object = nullptr;
};
} // namespace

TEST_F(ObjectEvents, TheNewestEntryRunsFirst)
{
    for (int tag = 1; tag <= 3; ++tag)
        m_Object->AddEvent(&Record, Tag(tag));
    m_Object->InvokeEvent(kObjectBecameVisibleEvent);
    const InstanceID id = m_Object->GetInstanceID();
    // Entries added as 1, 2, 3 run as 3, 2, 1.
    EXPECT_EQ(EventCalls(), (std::vector<EventCall>{{3, id, 0}, {2, id, 0}, {1, id, 0}}));
    EXPECT_TRUE(m_Object->HasEvent(&Record, Tag(2)));
    EXPECT_FALSE(m_Object->HasEvent(&Record, Tag(4)));
    // Tag 2 is in the list, but under Record; a match on user data alone does not count.
    EXPECT_FALSE(m_Object->HasEvent(&RemoveSelf, Tag(2)));
}

TEST_F(ObjectEvents, RemovingAnEntryAddedTwiceRemovesOnlyTheNewest)
{
    m_Object->AddEvent(&Record, Tag(1));
    m_Object->AddEvent(&Record, Tag(2));
    m_Object->AddEvent(&Record, Tag(1));
    // Newest first, the list reads 1, 2, 1. Removing the front one leaves 2, 1; had the oldest
    // gone instead, the calls would be 1, 2.
    m_Object->RemoveEvent(&Record, Tag(1));
    m_Object->InvokeEvent(kObjectBecameInvisibleEvent);
    const InstanceID id = m_Object->GetInstanceID();
    EXPECT_EQ(EventCalls(), (std::vector<EventCall>{{2, id, 1}, {1, id, 1}}));
    EXPECT_TRUE(m_Object->HasEvent(&Record, Tag(1)));
    // Absent entries and other user data are left alone.
    m_Object->RemoveEvent(&Record, Tag(9));
    m_Object->RemoveEvent(&RemoveSelf, Tag(2));
    EXPECT_TRUE(m_Object->HasEvent(&Record, Tag(2)));
}

TEST_F(ObjectEvents, ACallbackMayRemoveItsOwnEntry)
{
    m_Object->AddEvent(&Record, Tag(1));
    m_Object->AddEvent(&RemoveSelf, Tag(2));
    m_Object->AddEvent(&Record, Tag(3));
    m_Object->InvokeEvent(kObjectAnimatorEvent);
    m_Object->InvokeEvent(kObjectAnimatorEvent);
    const InstanceID id = m_Object->GetInstanceID();
    // The first pass runs 3, 2, 1, so removing entry 2 from inside its own callback does not cut
    // off entry 1. The second pass runs 3, 1.
    EXPECT_EQ(EventCalls(), (std::vector<EventCall>{{3, id, 3}, {2, id, 3}, {1, id, 3}, {3, id, 3}, {1, id, 3}}));
    EXPECT_FALSE(m_Object->HasEvent(&RemoveSelf, Tag(2)));
}

TEST_F(ObjectEvents, ACallbackMayRemoveTheEntryAfterItsOwn)
{
    m_Object->AddEvent(&Record, Tag(1));
    m_Object->AddEvent(&RemoveNext, Tag(2));
    // Entry 2 runs first and frees entry 1 while the list is being walked. A walk that fetched its
    // next pointer before the call and used it afterwards would follow a freed entry.
    m_Object->InvokeEvent(kObjectBecameVisibleEvent);
    const InstanceID id = m_Object->GetInstanceID();
    // The removed entry does not run, and nothing reads its freed block.
    EXPECT_EQ(EventCalls(), (std::vector<EventCall>{{2, id, 0}}));
    EXPECT_FALSE(m_Object->HasEvent(&Record, Tag(1)));
    EXPECT_TRUE(m_Object->HasEvent(&RemoveNext, Tag(2)));
}

TEST_F(ObjectEvents, DestructionFiresKindTwoAndFreesEveryEntry)
{
    // Prime the pool's free list with three known blocks: the object's
    // entries take exactly these, and must give all of them back.
    std::set<ObjectEventEntry*> blocks;
    std::vector<ObjectEventEntry*> primed;
    // All three are taken before any is given back, so they are three different blocks.
    for (int i = 0; i < 3; ++i)
        primed.push_back(AllocateObjectEventEntry());
    for (ObjectEventEntry* entry : primed)
    {
        blocks.insert(entry);
        FreeObjectEventEntry(entry);
    }

    Object* doomed = test::Create<test::Camera>();
    const InstanceID id = doomed->GetInstanceID();
    doomed->AddEvent(&Record, Tag(1));
    // This entry removes itself while the destruction is firing, so its block must be freed once,
    // not again with the rest of the list.
    doomed->AddEvent(&RemoveSelf, Tag(2));
    doomed->AddEvent(&Record, Tag(3));
    DeleteObject(doomed);
    EXPECT_EQ(EventCalls(), (std::vector<EventCall>{{3, id, 2}, {2, id, 2}, {1, id, 2}}));
    EXPECT_EQ(FindLiveObject(id), nullptr);

    std::set<ObjectEventEntry*> reused;
    for (int i = 0; i < 3; ++i)
        reused.insert(AllocateObjectEventEntry());
    // A block that was not given back would be missing here, and one given back twice could come
    // out twice and leave the set short.
    EXPECT_EQ(reused, blocks);
    for (ObjectEventEntry* entry : reused)
        FreeObjectEventEntry(entry);
}

// The list goes with the object: the entries after the one that destroyed
// it hear only of the destruction, and nothing reads the freed object.
TEST_F(ObjectEvents, ACallbackMayDestroyTheObjectItIsToldOf)
{
    Object* doomed = test::Create<test::Camera>();
    const InstanceID id = doomed->GetInstanceID();
    doomed->AddEvent(&Record, Tag(1));
    doomed->AddEvent(&DestroyOwner, Tag(2));
    doomed->AddEvent(&Record, Tag(3));
    // Entries 3 and 2 hear kind 0, then entry 2 deletes the object. That fires kind 2 to 3, 2 and
    // 1 from inside the call, and the outer walk must then stop, so entry 1 never hears kind 0.
    // The test does not delete the object itself because the callback has done so.
    doomed->InvokeEvent(kObjectBecameVisibleEvent);
    EXPECT_EQ(FindLiveObject(id), nullptr);
    EXPECT_EQ(EventCalls(), (std::vector<EventCall>{{3, id, 0}, {2, id, 0}, {3, id, 2}, {2, id, 2}, {1, id, 2}}));
}

TEST_F(ObjectEvents, AnObjectWithoutEntriesIsDestroyedQuietly)
{
    Object* object = test::Create<test::Camera>();
    DeleteObject(object);
    EXPECT_TRUE(EventCalls().empty());
}

TEST_F(ObjectEvents, ANullCallbackIsRefused)
{
    LogCapture log;
    m_Object->AddEvent(nullptr, Tag(1));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_FALSE(m_Object->HasEvent(nullptr, Tag(1)));
    // Had the null callback been stored, this would call it.
    m_Object->InvokeEvent(kObjectBecameVisibleEvent);
}

// A plain TEST without EngineFixture, so nothing here starts the engine before AddEvent is called.
TEST(ObjectEventsBeforeStartUp, AddingAnEventIsRefused)
{
    LogCapture log;
    test::GameObject object(kMemBaseObject, kCreateObjectDefault);
    object.AddEvent(&Record, Tag(1));
    EXPECT_EQ(log.CountContaining("before the engine has started"), 1u);
    EXPECT_FALSE(object.HasEvent(&Record, Tag(1)));
}
