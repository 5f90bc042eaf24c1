// Objects of a class finalized on request and the plain data they own, under
// the conservative collector: such objects register no finalizer until one
// asks, and then one only, however often it asks; data an object owns lives
// as long as the object, its bytes intact, and goes with it. "Collected"
// checks allow for a few objects kept by stale words on the stack.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/Tests/GCTestSupport.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
constexpr size_t kDataBytes = 48;
std::atomic<int> g_OwnersFinalized{0};
std::atomic<int> g_OthersFinalized{0};

// Owns a block of plain data; asks for its finalizer only when told to.
class DataOwner : public System::Object
{
public:
    uint8_t* m_Data;
    int32_t id;
    void Finalize() override { ++g_OwnersFinalized; }
};

// The same with a finalizer for every object, as classes have by default.
class AlwaysFinalized : public System::Object
{
public:
    int32_t id;
    void Finalize() override { ++g_OthersFinalized; }
};

void RegisterOwnedDataImage(Image* image)
{
    OpenImage("OrvelEngine.dll");
    ClassBuilder<DataOwner>(image, "", "DataOwner").FinalizedOnRequest().Field("id", &DataOwner::id).Build();
    ClassBuilder<AlwaysFinalized>(image, "", "AlwaysFinalized").Field("id", &AlwaysFinalized::id).Build();
}

class OwnedDataTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        DeclareImage("OwnedDataTests.dll", RegisterOwnedDataImage);
        ASSERT_NE(OpenImage("OwnedDataTests.dll"), nullptr);
        FullCollection();
        g_OwnersFinalized = 0;
        g_OthersFinalized = 0;
    }
    void TearDown() override
    {
        FullCollection();
        RuntimeTest::TearDown();
    }
    static void FullCollection()
    {
        ScrubStack();
        CollectGarbage();
        CollectGarbage();
        RunPendingFinalizers();
    }
};

uint8_t Pattern(int32_t id, size_t at)
{
    return static_cast<uint8_t>(id * 31 + static_cast<int32_t>(at) * 7 + 1);
}

Ref<DataOwner> NewOwner(int32_t id)
{
    Ref<DataOwner> owner = New<DataOwner>();
    owner->id = id;
    owner->m_Data = static_cast<uint8_t*>(AllocateOwnedData(kDataBytes));
    for (size_t at = 0; at < kDataBytes; ++at)
        owner->m_Data[at] = Pattern(id, at);
    return owner;
}

__attribute__((noinline)) void MakeAndDropOwners(int count, int32_t base, int askEvery)
{
    for (int i = 0; i < count; ++i)
    {
        Ref<DataOwner> owner = NewOwner(base + i);
        if (askEvery > 0 && i % askEvery == 0)
        {
            RegisterFinalizer(owner.Get());
            RegisterFinalizer(owner.Get());
        }
    }
}

__attribute__((noinline)) void MakeAndDropAlwaysFinalized(int count)
{
    for (int i = 0; i < count; ++i)
        New<AlwaysFinalized>()->id = i;
}

__attribute__((noinline)) std::vector<GCHandle> MakeHeldOwners(int count, int32_t base)
{
    std::vector<GCHandle> handles;
    for (int i = 0; i < count; ++i)
        handles.push_back(NewHandle(NewOwner(base + i).Get()));
    return handles;
}
} // namespace

TEST_F(OwnedDataTest, OnlyObjectsThatAskGetAFinalizerAndEachOneOnce)
{
    const int64_t before = FinalizableObjectCount();
    MakeAndDropAlwaysFinalized(100);
    EXPECT_EQ(FinalizableObjectCount(), before + 100) << "an ordinary finalizable class registers every object";
    FullCollection();
    EXPECT_LE(FinalizableObjectCount(), before + 25);
    EXPECT_GE(g_OthersFinalized.load(), 75);

    const int64_t start = FinalizableObjectCount();
    MakeAndDropOwners(5000, 0, 0);
    EXPECT_EQ(FinalizableObjectCount(), start) << "none asked";
    MakeAndDropOwners(5000, 5000, 50);
    EXPECT_EQ(FinalizableObjectCount(), start + 100) << "one finalizer for each that asked, asking twice";
    FullCollection();
    EXPECT_LE(g_OwnersFinalized.load(), 100) << "only those that asked are finalized";
    EXPECT_GE(g_OwnersFinalized.load(), 75);
    EXPECT_LE(FinalizableObjectCount(), start + 100 - g_OwnersFinalized.load());
}

TEST_F(OwnedDataTest, OwnedDataLivesWithItsObjectAndGoesWithIt)
{
    std::vector<GCHandle> held = MakeHeldOwners(200, 1000);
    // A first round runs under the collector's settings from whatever ran
    // before (a span of large arrays raises the volume between collections)
    // and may grow the heap for good: the rounds after it are measured.
    FullCollection();
    MakeAndDropOwners(10000, 90000, 0);
    FullCollection();
    const int64_t heapBefore = HeapSize();
    for (int round = 0; round < 20; ++round)
    {
        FullCollection();
        // Blocks of the same size, of other bytes, take whatever was freed.
        MakeAndDropOwners(10000, 100000 + round * 10000, 0);
    }
    FullCollection();
    // 200,000 dropped blocks of 48 bytes and their owners: had the blocks
    // outlived their owners the heap would have grown by far more.
    EXPECT_LT(HeapSize() - heapBefore, 4 << 20);
    for (size_t i = 0; i < held.size(); ++i)
    {
        auto* owner = static_cast<DataOwner*>(HandleTarget(held[i]));
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(IsOwnedData(owner->m_Data));
        for (size_t at = 0; at < kDataBytes; ++at)
            ASSERT_EQ(owner->m_Data[at], Pattern(owner->id, at)) << "owner " << i << " byte " << at;
        FreeHandle(held[i]);
    }
    EXPECT_EQ(g_OwnersFinalized.load(), 0) << "none asked for a finalizer";
}

TEST_F(OwnedDataTest, OwnedDataStartsZeroedAndIsToldApartFromOtherMemory)
{
    auto* data = static_cast<uint8_t*>(AllocateOwnedData(kDataBytes));
    ASSERT_NE(data, nullptr);
    for (size_t at = 0; at < kDataBytes; ++at)
        EXPECT_EQ(data[at], 0) << at;
    EXPECT_TRUE(IsOwnedData(data));
    EXPECT_FALSE(IsOwnedData(data + 8)) << "only the start of the block";
    EXPECT_FALSE(IsOwnedData(nullptr));
    void* native = std::malloc(kDataBytes);
    EXPECT_FALSE(IsOwnedData(native));
    std::free(native);
    int onTheStack = 0;
    EXPECT_FALSE(IsOwnedData(&onTheStack));
}

TEST_F(OwnedDataTest, AThreadNotAttachedGetsNoOwnedDataNorFinalizer)
{
    Ref<DataOwner> owner = New<DataOwner>();
    const int64_t before = FinalizableObjectCount();
    void* data = reinterpret_cast<void*>(1);
    std::thread([&] {
        data = AllocateOwnedData(kDataBytes);
        RegisterFinalizer(owner.Get());
    }).join();
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(FinalizableObjectCount(), before);
    EXPECT_EQ(CountLogged(kLogKindError, "attached to the script runtime"), 2);
    LoggedLines().clear();
}
