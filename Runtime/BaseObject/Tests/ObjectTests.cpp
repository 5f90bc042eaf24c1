// The object header: flags word, class stamp, persistence and deletion.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/BaseObject/Tests/CountingAllocator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;
#include "Runtime/BaseObject/Tests/TestClasses.h"

namespace
{
class ObjectTest : public EngineFixture
{
};

// Records the detach requests of DeleteObject and clears the flag as the
// PersistentManager does.
class DetachRecorder : public PersistentObjectLoader
{
public:
    // Installs itself for its own lifetime, and the destructor puts null back. A test therefore
    // declares it before the deletion it wants to observe.
    DetachRecorder() { SetPersistentObjectLoader(this); }
    ~DetachRecorder() override { SetPersistentObjectLoader(nullptr); }
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* LoadObjectOnLoadingThread(InstanceID) override { return nullptr; }
    bool IsObjectLoadable(InstanceID) override { return false; }
    // Records the request before looking the object up, so a request is kept even if the id no
    // longer resolves. Clearing the flag works just while the id is still in the table, which is
    // why detaching has to come before the id is removed.
    void DetachObjectFromFile(InstanceID id, DetachMode mode) override
    {
        m_Detached.push_back({id, mode});
        if (Object* object = FindLiveObject(id))
            object->SetPersistent(false);
    }
    std::vector<std::pair<InstanceID, int>> m_Detached;
};
} // namespace

TEST_F(ObjectTest, TheConstructorFillsTheFlagsWord)
{
    // Constructed directly, without the creation path that assigns an instance id. That is why the
    // id and the class stamp are both still 0 below.
    test::GameObject onStack(kMemRenderer, kCreateObjectDefault);
    EXPECT_EQ(onStack.GetInstanceID(), 0);
    EXPECT_EQ(onStack.GetMemoryLabel(), kMemRenderer);
    EXPECT_EQ(onStack.GetHideFlags(), 0);
    EXPECT_FALSE(onStack.IsPersistent());
    EXPECT_EQ(onStack.GetStampedClassID(), 0) << "stamped only with the instance id";
    EXPECT_EQ(onStack.GetFlags() & Object::kReservedModuleBit, 0u);
    EXPECT_EQ(onStack.GetScriptingObject(), nullptr);
    EXPECT_EQ(onStack.GetScriptObjectHandle(), 0u);
    EXPECT_STREQ(onStack.GetName(), "");
}

TEST_F(ObjectTest, TheOwnedBitTellsWhetherTheLabelsAllocatorKnowsTheAddress)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    Object* owned = test::Create<test::GameObject>(kCountingTestLabel);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(allocator.Allocations(), 1);
    EXPECT_TRUE(owned->IsAllocatorOwned());
    EXPECT_EQ(owned->GetMemoryLabel(), kCountingTestLabel);

    // Carries the same label as the owned object, but its address is on the stack and did not come
    // from the counting allocator. The label alone must not set the bit.
    test::GameObject elsewhere(kCountingTestLabel, kCreateObjectDefault);
    EXPECT_FALSE(elsewhere.IsAllocatorOwned());
    DeleteObject(owned);
}

TEST_F(ObjectTest, ABlocksNoteIsOnlyTakenByAnObjectBuiltInThatBlock)
{
    // The note the block allocation leaves for the constructor tells of one
    // block: an object built anywhere else first asks its allocator, and so
    // does the one built in the block after the note was taken.
    CountingAllocator& allocator = InstallCountingAllocator();
    // Leaves a block waiting with no object in it yet. The stack object built next has the same
    // label and type, so the address is what tells the two apart.
    void* block = AllocateObjectBlock(sizeof(test::GameObject), kCountingTestLabel);
    ASSERT_NE(block, nullptr);
    {
        test::GameObject elsewhere(kCountingTestLabel, kCreateObjectDefault);
        EXPECT_FALSE(elsewhere.IsAllocatorOwned());
    }
    // Placement new puts the object into the waiting block, and the note must still apply although
    // another object was constructed in between.
    test::GameObject* inBlock = new (block) test::GameObject(kCountingTestLabel, kCreateObjectDefault);
    EXPECT_TRUE(inBlock->IsAllocatorOwned());
    // This object was given no instance id, so it is destroyed and freed directly instead of
    // through DeleteObject.
    Object::DestructAndFree(inBlock);
    EXPECT_EQ(allocator.Allocations(), 1);
}

TEST_F(ObjectTest, HideFlagsAndPersistenceKeepToTheirBits)
{
    // 0x1ABC fits the thirteen label bits and mixes ones and zeros, so a write that strayed into
    // the label would change it visibly.
    test::Transform object(static_cast<MemoryLabel>(0x1ABC), kCreateObjectDefault);
    const uint32_t untouched = object.GetFlags();
    // 0x13 has a bit above the four-bit field: 0x13 & 0xF leaves 0x3, and the 0x10 must not reach
    // a neighbouring field. The closing 0 restores the starting word, which the persistence checks
    // below compare against.
    for (int flags : {0xF, 0x5, 0x13, 0})
    {
        object.SetHideFlags(flags);
        EXPECT_EQ(object.GetHideFlags(), flags & 0xF) << flags;
        EXPECT_EQ(object.GetFlags() & ~Object::kHideFlagsMask, untouched);
    }
    object.SetPersistent(true);
    EXPECT_TRUE(object.IsPersistent());
    EXPECT_EQ(object.GetFlags(), untouched | Object::kPersistentBit);
    object.SetPersistent(false);
    EXPECT_EQ(object.GetFlags(), untouched);
    EXPECT_EQ(object.GetMemoryLabel(), static_cast<MemoryLabel>(0x1ABC));
}

TEST_F(ObjectTest, ALabelBeyondThirteenBitsIsRefused)
{
    LogCapture log;
    // Thirteen bits hold 0 to 0x1FFF, so 0x2000 is the first value that does not fit. The object
    // falls back to kMemBaseObject and one message is logged.
    test::GameObject object(static_cast<MemoryLabel>(0x2000), kCreateObjectDefault);
    EXPECT_EQ(log.CountContaining("does not fit"), 1u);
    EXPECT_EQ(object.GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(object.GetStampedClassID(), 0) << "the label spilled into no other field";
}

TEST_F(ObjectTest, TheInstanceIdStampsTheClassId)
{
    Object* camera = test::Create<test::Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetStampedClassID(), 20);
    // The class id fills the bits from 20 upwards, the top twelve of the word, so shifting a
    // Camera's flags right by 20 gives its id, which also happens to be 20.
    EXPECT_EQ(camera->GetFlags() >> 20, 20u);
    EXPECT_STREQ(camera->GetClassName(), "Camera");
    EXPECT_EQ(camera->GetMemoryLabel(), kMemBaseObject);
    DeleteObject(camera);
}

TEST_F(ObjectTest, DeleteObjectRemovesTheIdAndFreesUnderTheObjectsLabel)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    Object* object = test::Create<test::Transform>(kCountingTestLabel);
    // Kept in a local because the object can't be asked for it once deleted.
    const InstanceID id = object->GetInstanceID();
    ASSERT_EQ(FindLiveObject(id), object);
    DeleteObject(object);
    EXPECT_EQ(FindLiveObject(id), nullptr);
    EXPECT_EQ(allocator.Frees(), 1);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    // Both delete functions accept null and do nothing; the calls pass by returning.
    DeleteObject(nullptr);
    DeleteObjectUnlocked(nullptr);
}

TEST_F(ObjectTest, DeletingAPersistentObjectDetachesItFromItsFileFirst)
{
    DetachRecorder loader;
    Object* object = test::Create<test::Transform>();
    const InstanceID id = object->GetInstanceID();
    // Setting the flag by hand is enough to make DeleteObject ask for a detach, so no real file is
    // needed.
    object->SetPersistent(true);
    DeleteObject(object);
    ASSERT_EQ(loader.m_Detached.size(), 1u);
    EXPECT_EQ(loader.m_Detached[0], std::make_pair(id, 1));
    EXPECT_EQ(FindLiveObject(id), nullptr);

    // Without the persistent flag the loader is not called, and the count stays at 1 from the
    // first object.
    Object* runtimeObject = test::Create<test::Transform>();
    DeleteObject(runtimeObject);
    EXPECT_EQ(loader.m_Detached.size(), 1u) << "objects without a file are not detached";
}

TEST_F(ObjectTest, DestructAndFreeLeavesTheTableAlone)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    Object* object = test::Create<test::Transform>(kCountingTestLabel);
    const InstanceID id = object->GetInstanceID();
    {
        // UnregisterInstanceId runs with the table lock held. The inner scope ends the lock before
        // the lookup that follows.
        InstanceIdTableLock lock;
        Object::UnregisterInstanceId(object);
    }
    EXPECT_EQ(object->GetInstanceID(), 0);
    EXPECT_EQ(FindLiveObject(id), nullptr);
    // The object outlives its registration: its id is already 0 and the table has forgotten it, so
    // this step has just the destructor and the memory left to deal with.
    Object::DestructAndFree(object);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST_F(ObjectTest, DestroyImmediateForbiddenIsOneGlobalFlag)
{
    EXPECT_FALSE(IsDestroyImmediateForbidden());
    SetDestroyImmediateForbidden(true);
    EXPECT_TRUE(IsDestroyImmediateForbidden());
    // Put back to false because the flag is global and would otherwise carry over into later
    // tests.
    SetDestroyImmediateForbidden(false);
    EXPECT_FALSE(IsDestroyImmediateForbidden());
}

TEST_F(ObjectTest, ObjectsDefaultVirtualOperations)
{
    Object* object = test::Create<EditorExtension>();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 18);
    EXPECT_FALSE(object->ReleaseResourcesBeforeDelete());
    EXPECT_FALSE(object->QueryAssetTrait());
    EXPECT_FALSE(object->QueryScriptTrait());
    EXPECT_EQ(object->ReportedMemoryBytes(), 0u);
    // The name is dropped without complaint: at this level an object has nowhere to keep one, and
    // GetName goes on returning an empty string.
    object->SetName("ignored");
    EXPECT_STREQ(object->GetName(), "");
    DeleteObject(object);
}
