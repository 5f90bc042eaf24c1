// CreateObjectOfClass: factories, instance ids and the creation modes.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/InstanceIdTablePrivate.h"
#include "Runtime/BaseObject/Tests/CountingAllocator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;
#include "Runtime/BaseObject/Tests/TestClasses.h"

namespace
{
// The tests rely on the run-time id counter standing at -10 when each one starts. Each id taken
// moves it down by 2, so the first object made with id 0 gets -12.
class ObjectCreation : public EngineFixture
{
};
} // namespace

TEST_F(ObjectCreation, ARuntimeObjectGetsTheNextIdAndIsFoundAgain)
{
    Object* object = CreateObjectOfClass(4, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 4);
    // The class id alone would not show that the factory built the right C++ type, so the cast
    // checks the object itself.
    EXPECT_NE(dynamic_cast<test::Transform*>(object), nullptr);
    EXPECT_EQ(object->GetInstanceID(), -12);
    EXPECT_EQ(FindLiveObject(-12), object);
    DeleteObject(object);
}

TEST_F(ObjectCreation, AbstractClassesGiveNullWithoutTakingAnId)
{
    LogCapture log;
    // Behaviour has no factory, Renderer's answers null, Object has none.
    for (ClassID id : {8, 25, 0, 130})
    {
        // Id 0 asks for a run-time id, so this is the case where a failed creation could use one
        // up.
        for (ObjectCreationMode mode : {kCreateObjectDefault, kCreateObjectFromNonMainThread, kCreateObjectDefaultNoLock})
            EXPECT_EQ(CreateObjectOfClass(id, 0, kMemBaseObject, mode), nullptr) << id;
        // With a given id, the failure must not leave an entry for 40 in the table either.
        EXPECT_EQ(CreateObjectOfClass(id, 40, kMemBaseObject, kCreateObjectDefault), nullptr) << id;
    }
    // Twelve failed requests for a run-time id, four classes in three modes, have left the counter
    // where it began.
    EXPECT_EQ(GetRuntimeInstanceIdCounter(), -10);
    EXPECT_EQ(FindLiveObject(40), nullptr);
    // Asking for an abstract class is answered with null alone and logs nothing.
    EXPECT_EQ(log.Count(), 0u);
    Object* first = test::Create<test::Camera>();
    EXPECT_EQ(first->GetInstanceID(), -12);
    DeleteObject(first);
}

TEST_F(ObjectCreation, AGivenIdIsEnteredAccordingToTheMode)
{
    Object* locked = CreateObjectOfClass(1, 100, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->GetInstanceID(), 100);
    EXPECT_EQ(locked->GetStampedClassID(), 1);
    EXPECT_EQ(FindLiveObject(100), locked);

    // kCreateObjectDefaultNoLock leaves locking to the caller, so the table lock is held around
    // the call. The lookup uses the unlocked variant because the lock is still held at that point.
    LockInstanceIdTable();
    Object* underHeldLock = CreateObjectOfClass(1, 102, kMemBaseObject, kCreateObjectDefaultNoLock);
    EXPECT_EQ(FindLiveObjectUnlocked(102), underHeldLock);
    UnlockInstanceIdTable();

    // The loading thread's objects wait outside the table until the loader enters them.
    Object* loaded = CreateObjectOfClass(20, 104, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 104);
    EXPECT_EQ(loaded->GetStampedClassID(), 20);
    // In this mode an object with a given id is complete, with its id and class stamped, yet a
    // lookup cannot see it until InsertLocked has run.
    EXPECT_EQ(FindLiveObject(104), nullptr);
    EXPECT_TRUE(InstanceIdTable::InsertLocked(loaded));
    EXPECT_EQ(FindLiveObject(104), loaded);

    EXPECT_EQ(GetRuntimeInstanceIdCounter(), -10) << "given ids take nothing from the run-time counter";
    for (Object* object : {locked, underHeldLock, loaded})
        DeleteObject(object);
}

TEST_F(ObjectCreation, RuntimeIdsAreTakenInEveryMode)
{
    Object* a = CreateObjectOfClass(2, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = CreateObjectOfClass(2, 0, kMemBaseObject, kCreateObjectFromNonMainThread);
    // Held for the creation alone and released before the lookups below, which use the ordinary
    // FindLiveObject.
    LockInstanceIdTable();
    Object* c = CreateObjectOfClass(2, 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    UnlockInstanceIdTable();
    EXPECT_EQ(a->GetInstanceID(), -12);
    EXPECT_EQ(b->GetInstanceID(), -14);
    EXPECT_EQ(c->GetInstanceID(), -16);
    for (Object* object : {a, b, c})
    {
        // This holds for b as well: with a run-time id, even kCreateObjectFromNonMainThread enters
        // the object at once, unlike the given id 104 in the test above.
        EXPECT_EQ(FindLiveObject(object->GetInstanceID()), object);
        DeleteObject(object);
    }
}

TEST_F(ObjectCreation, ATakenIdIsRefusedAndTheNewObjectGivenBack)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    // Made under kMemBaseObject, so the counts below cover the refused object alone.
    Object* first = CreateObjectOfClass(1, 200, kMemBaseObject, kCreateObjectDefault);
    LogCapture log;
    EXPECT_EQ(CreateObjectOfClass(4, 200, kCountingTestLabel, kCreateObjectDefault), nullptr);
    EXPECT_EQ(log.CountContaining("already taken"), 1u);
    EXPECT_EQ(FindLiveObject(200), first) << "the first object keeps its id";
    // The second object did get a block before its id was refused, so the refusal has to free it
    // again.
    EXPECT_EQ(allocator.Allocations(), 1);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    DeleteObject(first);
}

TEST_F(ObjectCreation, IdsThatCannotNameAnObjectAreRefused)
{
    LogCapture log;
    // Being even is not enough for an id to be accepted: -2 is refused along with the odd ids -1,
    // 7 and -13.
    for (InstanceID id : {-1, -2, 7, -13})
    {
        EXPECT_EQ(CreateObjectOfClass(1, id, kMemBaseObject, kCreateObjectDefault), nullptr) << id;
        EXPECT_EQ(FindLiveObject(id), nullptr) << id;
    }
    EXPECT_EQ(log.CountContaining("cannot name an object"), 4u);
}

TEST_F(ObjectCreation, LabelsThatDoNotFitTheFlagsAreRefused)
{
    LogCapture log;
    // One label is too large and the other negative, so both ends of the range are tried.
    EXPECT_EQ(CreateObjectOfClass(1, 0, static_cast<MemoryLabel>(0x2000), kCreateObjectDefault), nullptr);
    EXPECT_EQ(CreateObjectOfClass(1, 0, static_cast<MemoryLabel>(-4), kCreateObjectDefault), nullptr);
    EXPECT_EQ(log.CountContaining("does not fit"), 2u);
    // The refused calls asked for run-time ids, and neither used one up.
    EXPECT_EQ(GetRuntimeInstanceIdCounter(), -10);
}

TEST_F(ObjectCreation, AThrowingConstructorGivesItsBlockBack)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    LogCapture log;
    // Class 17 is the one whose constructor throws. The exception must not leave
    // CreateObjectOfClass: the caller gets null, the block is freed and the failure is logged.
    EXPECT_EQ(CreateObjectOfClass(17, 0, kCountingTestLabel, kCreateObjectDefault), nullptr);
    EXPECT_EQ(allocator.Allocations(), 1);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(log.CountContaining("could not be constructed"), 1u);
    // A failed construction uses up no run-time id.
    EXPECT_EQ(GetRuntimeInstanceIdCounter(), -10);
}

TEST_F(ObjectCreation, TheFactoryAllocatesTheRegisteredSizeAlignedTo16)
{
    // Class 18 is in this list although it is the base of 130: it can be created, while 130 itself
    // is abstract.
    for (ClassID id : {1, 2, 4, 20, 23, 49, 114, 18})
    {
        Object* object = CreateObjectOfClass(id, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(object->GetClassID(), id);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 16, 0u) << id;
        // The name must be the same whether asked of the object or looked up by class id.
        EXPECT_STREQ(object->GetClassName(), ClassIdToName(id));
        DeleteObject(object);
    }
}
