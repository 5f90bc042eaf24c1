// The manager base classes and the 22 manager slots.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace manager_test;

namespace
{
class ManagerSlotsTest : public ManagerFixture
{
};
} // namespace

TEST_F(ManagerSlotsTest, TheManagerBaseClassesAreAbstractAndMakeNothing)
{
    StartEngine();
    struct Expected
    {
        ClassID classId;
        ClassID baseId;
        const char* name;
    };
    // The expected chain is 6 and 3 deriving from 9, and 9 deriving from 0.
    for (const Expected& expected : {Expected{9, 0, "GameManager"}, Expected{6, 9, "GlobalGameManager"},
                                     Expected{3, 9, "LevelGameManager"}})
    {
        const ClassRecord* record = FindClassRecord(expected.classId);
        ASSERT_NE(record, nullptr) << expected.name;
        EXPECT_STREQ(record->name, expected.name);
        EXPECT_EQ(GetBaseClassId(expected.classId), expected.baseId) << expected.name;
        EXPECT_TRUE(record->isAbstract) << expected.name;
        EXPECT_NE(record->factory, nullptr) << expected.name << ": a factory that answers null";
        // Creating an abstract class by id is a permitted request that answers null, so callers
        // have to check the result.
        EXPECT_EQ(CreateObjectOfClass(expected.classId, 0, kMemBaseObject, kCreateObjectDefault), nullptr) << expected.name;
    }
    EXPECT_EQ(GameManager::kClassID, 9);
    EXPECT_EQ(GlobalGameManager::kClassID, 6);
    EXPECT_EQ(LevelGameManager::kClassID, 3);
}

TEST_F(ManagerSlotsTest, RegisteringAManagerRegistersItsBasesUpToObject)
{
    RuntimeInitialize();
    TimeManagerStandIn::RegisterClassCallbacks();
    // The line above merely adds callbacks; the records exist once this call has run them.
    CallAllClassRegistrations();
    for (ClassID classId : {0, 9, 6, 5})
        EXPECT_NE(FindClassRecord(classId), nullptr) << classId;
    EXPECT_TRUE(IsClassDerivedFrom(5, 9));
    EXPECT_EQ(FindClassRecord(3), nullptr) << "the level base is not needed";
}

TEST_F(ManagerSlotsTest, InitManagerSlotsFillsEveryClassIdByName)
{
    StartEngine();
    const ManagerSlots& slots = GetManagerContext();
    for (const SlotClass& entry : SlotClasses())
    {
        EXPECT_EQ(slots.classIds[entry.slot], entry.classId) << "slot " << entry.slot << " " << entry.name;
        EXPECT_STREQ(ClassIdToName(slots.classIds[entry.slot]), entry.name) << "slot " << entry.slot;
        // Filling in the ids creates no managers.
        EXPECT_EQ(slots.managers[entry.slot], nullptr) << "slot " << entry.slot;
    }
    // Three ids spelled out as numbers, so that these checks do not depend on the SlotClasses
    // table.
    EXPECT_EQ(slots.classIds[kTagManagerSlot], 78);
    EXPECT_EQ(slots.classIds[kTimeManagerSlot], 5);
    EXPECT_EQ(slots.classIds[kDelayedCallManagerSlot], 98);
}

TEST_F(ManagerSlotsTest, AClassNotCompiledInLeavesMinusOneWithoutAWord)
{
    const std::vector<int> missing = {kAudioManagerSlot, kNetworkManagerSlot, kHaloManagerSlot, kNavMeshSettingsSlot};
    // Capturing starts before the engine does, since a complaint about a missing class would come
    // during start-up.
    TestSupport::LogCapture log;
    StartEngine(missing);
    const ManagerSlots& slots = GetManagerContext();
    for (const SlotClass& entry : SlotClasses())
    {
        const bool isMissing = std::find(missing.begin(), missing.end(), entry.slot) != missing.end();
        // A missing class must leave -1 in its own slot and must not shift the ids of the others.
        EXPECT_EQ(slots.classIds[entry.slot], isMissing ? -1 : entry.classId) << "slot " << entry.slot;
    }
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_TRUE(log.Console().empty());
}

TEST_F(ManagerSlotsTest, InitManagerSlotsForgetsClassesThatAreGone)
{
    StartEngine();
    // Plants two wrong ids. InitManagerSlots has to overwrite what is there, giving 5 and 55, and
    // not just fill in slots that hold -1.
    GetManagerContext().classIds[kTimeManagerSlot] = 1234;
    GetManagerContext().classIds[kPhysicsManagerSlot] = 77;
    InitManagerSlots();
    EXPECT_EQ(GetManagerContext().classIds[kTimeManagerSlot], 5);
    EXPECT_EQ(GetManagerContext().classIds[kPhysicsManagerSlot], 55);
}

TEST_F(ManagerSlotsTest, TheSlotAccessorsAgree)
{
    StartEngine();
    Object* time = Create(TimeManagerStandIn::kClassID);
    ASSERT_NE(time, nullptr);
    // Creating a manager does not place it: the slots stay empty until SetManagerInContext.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        EXPECT_FALSE(IsManagerSlotFilled(slot)) << slot;
        EXPECT_EQ(ManagerSlotAt(slot), nullptr) << slot;
    }
    SetManagerInContext(kTimeManagerSlot, time);
    EXPECT_TRUE(IsManagerSlotFilled(kTimeManagerSlot));
    EXPECT_EQ(ManagerSlotAt(kTimeManagerSlot), time);
    EXPECT_EQ(ManagerSlotAtUntyped(kTimeManagerSlot), time);
    EXPECT_EQ(ManagerSlotAtThunk(kTimeManagerSlot), time);
    EXPECT_EQ(GetManagerContext().managers[kTimeManagerSlot], time);
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        if (slot != kTimeManagerSlot)
        {
            EXPECT_FALSE(IsManagerSlotFilled(slot)) << slot;
        }
    }
    // Storing null is how a slot is emptied by hand, here before the object is deleted.
    SetManagerInContext(kTimeManagerSlot, nullptr);
    EXPECT_FALSE(IsManagerSlotFilled(kTimeManagerSlot));
    DeleteObject(time);
}

TEST_F(ManagerSlotsTest, ASlotOutsideTheTableIsRefusedWithAnError)
{
    StartEngine();
    Object* time = Create(TimeManagerStandIn::kClassID);
    TestSupport::LogCapture log;
    // The index just below the table, the first one past its end, and one far outside.
    for (int slot : {-1, int(kManagerSlotCount), 1000})
    {
        // Without this, errors from the previous index would add to the 4 expected below.
        log.Clear();
        SetManagerInContext(slot, time);
        EXPECT_EQ(ManagerSlotAt(slot), nullptr) << slot;
        EXPECT_EQ(ManagerSlotAtThunk(slot), nullptr) << slot;
        EXPECT_FALSE(IsManagerSlotFilled(slot)) << slot;
        // The four calls above, one write and three reads, log one error each.
        EXPECT_EQ(log.CountErrorsStartingWith("Manager slot"), 4u) << slot;
    }
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        EXPECT_EQ(ManagerSlotAt(slot), nullptr) << "no neighbouring slot was written: " << slot;
    DeleteObject(time);
}

TEST_F(ManagerSlotsTest, ADestroyedManagerClearsEverySlotThatHeldItAndNoOther)
{
    StartEngine();
    Object* time = Create(TimeManagerStandIn::kClassID);
    Object* render = Create(RenderSettingsStandIn::kClassID);
    SetManagerInContext(kTimeManagerSlot, time);
    // The same manager sits in a second slot that is not its own. Clearing therefore has to go by
    // the object held, not by its class or by the first match.
    SetManagerInContext(kPhysicsManagerSlot, time);
    SetManagerInContext(kRenderSettingsSlot, render);
    DeleteObject(time);
    EXPECT_EQ(ManagerSlotAt(kTimeManagerSlot), nullptr);
    EXPECT_EQ(ManagerSlotAt(kPhysicsManagerSlot), nullptr);
    // Another manager's slot must survive the deletion.
    EXPECT_EQ(ManagerSlotAt(kRenderSettingsSlot), render);
    DeleteObject(render);
    EXPECT_EQ(ManagerSlotAt(kRenderSettingsSlot), nullptr);
}

TEST_F(ManagerSlotsTest, ManagersAreNamedByTheirRegisteredClass)
{
    StartEngine();
    for (ClassID classId : {TimeManagerStandIn::kClassID, ClassID(78), RenderSettingsStandIn::kClassID,
                            DerivedTimeManagerStandIn::kClassID})
    {
        Object* manager = Create(classId);
        ASSERT_NE(manager, nullptr) << classId;
        EXPECT_STREQ(manager->GetName(), ClassIdToName(classId)) << classId;
        DeleteObject(manager);
    }
}

TEST_F(ManagerSlotsTest, TheBaseTransfersAddNothingBeyondObject)
{
    StartEngine();
    struct Case
    {
        ClassID classId;
        const char* rootType;
    };
    for (const Case& c : {Case{TimeManagerStandIn::kClassID, "GlobalGameManager"},
                          Case{RenderSettingsStandIn::kClassID, "LevelGameManager"}})
    {
        Object* manager = Create(c.classId);
        ASSERT_NE(manager, nullptr);
        // Nothing is written, so the read below succeeds on an empty buffer.
        EXPECT_TRUE(WriteBytes(0, [&](BinaryWriteTransfer& transfer) { manager->WriteObjectData(transfer); }).empty());
        EXPECT_TRUE(ReadBytes({}, 0, [&](BinaryReadTransfer& transfer) { manager->ReadObjectData(transfer); }));
        TypeTree tree;
        BuildTypeTreeForData(tree, 0, manager, 0, [&](TypeTreeBuilder& builder) { manager->BuildObjectTypeTree(builder); });
        EXPECT_EQ(tree.m_Name, "Base");
        EXPECT_EQ(tree.m_Type, c.rootType);
        EXPECT_TRUE(tree.m_Children.empty());
        DeleteObject(manager);
    }
}

