/*
 * Checks the pass that walks an object's fields, hands each object reference to an id functor and,
 * in write-back mode, stores the answer in the reference. The transfer keeps a stack of field
 * flags: entering a field joins its flags to those around it, leaving drops them, and the functor
 * gets the joined value. The recording functor has to be set before references are visited;
 * without one they stay unchanged and errors are logged.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/Tests/FakeObjectReference.h"

namespace
{
// Records every reference it is asked about and answers id * 10.
class RecordingIdFunctor : public GenerateIDFunctor
{
public:
    struct Call
    {
        int32_t id;
        FieldMetaFlags flags;
    };
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags metaFlags) override
    {
        m_Calls.push_back({instanceId, metaFlags});
        return instanceId * 10;
    }
    std::vector<Call> m_Calls;
};

struct Nested
{
    FakeObjectReference m_Target;
    int32_t m_Count = 0;

    static const char* TypeName() { return "Nested"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Target, "m_Target", 0x1);
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct Holder
{
    FakeObjectReference m_Single;
    std::vector<FakeObjectReference> m_List;
    Nested m_Nested;
    std::vector<int32_t> m_Plain;

    static const char* TypeName() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Single, "m_Single");
        transfer.Transfer(m_List, "m_List", 0x800);
        transfer.Transfer(m_Nested, "m_Nested", 0x10);
        transfer.Transfer(m_Plain, "m_Plain");
    }
};

// The reference ids are all different, so the order of visits can be read from the recorded calls,
// while m_Count and m_Plain hold numbers that must not change.
Holder MakeHolder()
{
    Holder holder;
    holder.m_Single.m_InstanceID = 2;
    holder.m_List = {{4}, {6}, {8}};
    holder.m_Nested.m_Target.m_InstanceID = 12;
    holder.m_Nested.m_Count = 5;
    holder.m_Plain = {1, 2, 3};
    return holder;
}

// The engine's normal set-up, so the flag stack lives on the thread's temporary allocator.
class RemapFixture : public ::testing::Test, private ShutsRuntimeDownAtEnd
{
protected:
    // Runs before each test body, so the runtime is up before a transfer is constructed.
    void SetUp() override { RuntimeInitialize(); }
};
} // namespace

TEST_F(RemapFixture, FlagStackCombinesPushesAndRestoresOnPop)
{
    RecordingIdFunctor functor;
    ReferenceRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&functor);

    transfer.PushFieldFlags(0x1);
    transfer.PushFieldFlags(0x10);
    transfer.ProduceId(2);
    transfer.PopFieldFlags();
    transfer.ProduceId(4);
    transfer.PopFieldFlags();
    transfer.ProduceId(6);
    transfer.PopFieldFlags(); // one pop too many leaves the bottom entry
    transfer.ProduceId(8);

    ASSERT_EQ(functor.m_Calls.size(), 4u);
    // 0x1 | 0x10 first, then 0x1 after one pop, then the bottom entry 0, which the surplus pop
    // leaves in place.
    const FieldMetaFlags expected[] = {0x11, 0x1, 0, 0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(functor.m_Calls[i].flags, expected[i]) << "call " << i;
}

TEST_F(RemapFixture, EveryReferenceIsReportedWithTheFlagsOfItsEnclosingFields)
{
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "visit only");
        // Each pass needs a new holder, since the write-back pass changes the ids.
        Holder holder = MakeHolder();
        RecordingIdFunctor functor;
        ReferenceRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.Transfer(holder);

        ASSERT_EQ(functor.m_Calls.size(), 5u) << "plain fields are not visited";
        const int32_t ids[] = {2, 4, 6, 8, 12};
        // List elements take the flags of the list field, 0x800; the nested reference joins 0x10
        // from m_Nested with its own 0x1.
        const FieldMetaFlags flags[] = {0, 0x800, 0x800, 0x800, 0x11};
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(functor.m_Calls[i].id, ids[i]) << i;
            EXPECT_EQ(functor.m_Calls[i].flags, flags[i]) << i;
        }
        EXPECT_EQ(transfer.GetMetaFlags(), 0u) << "the stack is back to its bottom entry";

        // Visiting alone still asks the functor but drops its answer, so the ids stay as they
        // were.
        const int32_t factor = writeBack ? 10 : 1;
        EXPECT_EQ(holder.m_Single.m_InstanceID, 2 * factor);
        EXPECT_EQ(holder.m_List[2].m_InstanceID, 8 * factor);
        EXPECT_EQ(holder.m_Nested.m_Target.m_InstanceID, 12 * factor);
        EXPECT_EQ(holder.m_Nested.m_Count, 5);
        EXPECT_EQ(holder.m_Plain, (std::vector<int32_t>{1, 2, 3}));
    }
}

TEST_F(RemapFixture, MapValuesAndKeysAreRemapped)
{
    std::map<int32_t, FakeObjectReference> byIndex = {{1, {2}}, {2, {4}}};
    // The order is a function pointer, so a map rebuilt with new keys has to take over the same
    // pointer; a default-constructed map of this type would hold a null comparator.
    std::map<FakeObjectReference, int32_t, bool (*)(const FakeObjectReference&, const FakeObjectReference&)> byReference(
        [](const FakeObjectReference& a, const FakeObjectReference& b) { return a.m_InstanceID < b.m_InstanceID; });
    byReference.insert({{6}, 60});
    byReference.insert({{8}, 80});

    RecordingIdFunctor functor;
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    transfer.Transfer(byIndex, "byIndex", 0x4);
    EXPECT_EQ(byIndex[1].m_InstanceID, 20);
    EXPECT_EQ(byIndex[2].m_InstanceID, 40);
    EXPECT_EQ(functor.m_Calls[0].flags, 0x4u);

    // Keys of a std::map are const, so a remapped key needs a new entry instead of a change in
    // place. Key 6 becomes 60; the mapped 60 is the plain int inserted above and stays.
    SerializeTraits<decltype(byReference)>::Remap(byReference, transfer);
    ASSERT_EQ(byReference.size(), 2u);
    EXPECT_EQ(byReference.begin()->first.m_InstanceID, 60);
    EXPECT_EQ(byReference.begin()->second, 60);
    EXPECT_EQ(std::next(byReference.begin())->first.m_InstanceID, 80);
}

TEST_F(RemapFixture, WithoutAFunctorReferencesStayAndTheMistakeIsLogged)
{
    TestSupport::LogCapture log;
    Holder holder = MakeHolder();
    ReferenceRemapTransfer transfer(0, true);
    transfer.Transfer(holder);
    EXPECT_EQ(holder.m_Single.m_InstanceID, 2);
    // One message for each reference: m_Single, three list elements and m_Target.
    EXPECT_EQ(log.Count(), 5u);
    EXPECT_EQ(LogKindFromMode(log.Entries()[0].mode), kLogKindError);
}
