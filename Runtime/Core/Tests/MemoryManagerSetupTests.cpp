// The memory manager's life: before set-up, the label table after it, the
// per-thread temporary stacks and the main thread's clean-up. Each test runs
// in its own process, so "before set-up" is simply a test that does not call
// RuntimeInitialize.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/StaticPlacementArea.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Allocated by a static constructor, before anything set the manager up.
int* const s_StaticConstructorBlock = new int(1234);

// The cast in CurrentThreadStack is unchecked, so this type has to match the one the manager
// builds its per-thread temporary allocator with.
typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

// The answer depends on the calling thread, which is why the tests call this inside their thread
// lambdas. It is null in two cases: the manager has no thread temporary allocator at all, or it
// has one but this thread holds no stack.
StackAllocator* CurrentThreadStack()
{
    auto* temp = static_cast<ThreadTempAllocator*>(AccessMemoryManager().GetThreadTempAllocator());
    return temp != nullptr ? temp->GetCurrentAllocator() : nullptr;
}

// Takes a plain int so that tests can pass values outside the table, such as -1 or kMemLabelCount.
// A missing allocator becomes "(none)", which lets every check compare strings and print a
// readable failure.
std::string AllocatorNameOfLabel(int label)
{
    const BaseAllocator* allocator = AccessMemoryManager().AllocatorForLabel(static_cast<MemoryLabel>(label));
    return allocator != nullptr ? allocator->Name() : "(none)";
}

// The allocator of every label after set-up; all others are "ALLOC_DEFAULT".
const std::map<int, std::string>& ExpectedSpecialLabels()
{
    // Built on the first call. A label left out of this table is expected to use "ALLOC_DEFAULT",
    // so moving a label to another allocator means adding or changing an entry here.
    static const std::map<int, std::string> table = {
        {kMemNewDelete, "IOS new_delete"},     {kMemDynamicGeometry, "ALLOC_GFX"}, {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"},  {kMemGeometry, "ALLOC_GFX"},        {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemTexture, "ALLOC_GFX"},            {kMemBaseObject, "ALLOC_GAMEOBJECT"}, {kMemProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfiler, "ALLOC_PROFILER"}, {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemStaticString, "ALLOC_FALLBACK"},  {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
    };
    return table;
}
} // namespace

TEST(MemoryManagerSetupIsolatedTest, StaticConstructorsAllocateFromTheFallback)
{
    // The block was made before main ran, so reading its value back also shows that nothing has
    // since overwritten it.
    ASSERT_NE(nullptr, s_StaticConstructorBlock);
    EXPECT_EQ(1234, *s_StaticConstructorBlock);
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(s_StaticConstructorBlock));
}

TEST(MemoryManagerSetupIsolatedTest, BeforeSetUpEveryLabelIsTheFallback)
{
    MemoryManager& manager = AccessMemoryManager();
    EXPECT_FALSE(manager.IsSetupDone());
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(0, manager.GetAllocatorCount());
    EXPECT_EQ(nullptr, manager.GetThreadTempAllocator());
    for (int label = 0; label < kMemLabelCount; ++label)
        EXPECT_EQ("ALLOC_FALLBACK", AllocatorNameOfLabel(label)) << "label " << label;

    // After set-up these two labels lead to "ALLOC_GFX" and "ALLOC_TEMP_THREAD". Getting both
    // blocks from the fallback shows that the label makes no difference yet.
    void* texture = AllocateWithLabel(256, 16, kMemTexture, kAllocateOptionNone, "", __LINE__);
    void* temp = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(texture));
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(temp));
    // Only the difference is checked. Static constructors have already put blocks of their own in
    // the fallback, so the absolute count is not predictable. It is read after both allocations,
    // so the two frees have to lower it by exactly 2.
    const int blocks = manager.GetFallbackAllocator()->BlockCount();
    FreeWithLabel(texture, kMemTexture);
    FreeWithLabel(temp, kMemTempAlloc);
    EXPECT_EQ(blocks - 2, manager.GetFallbackAllocator()->BlockCount());
}

TEST(MemoryManagerSetupIsolatedTest, FallbackIsTheFirstAllocatorBuilt)
{
    // Ids start at 17 here. RegisteredAllocatorsInOrder continues the sequence with 18 for the
    // thread temporary allocator and 19 to 23 for the five registered ones, so a change to the
    // first id shifts them all.
    EXPECT_EQ(17, AccessMemoryManager().GetFallbackAllocator()->GetId());
    EXPECT_STREQ("ALLOC_FALLBACK", AccessMemoryManager().GetFallbackAllocator()->Name());
}

TEST(MemoryManagerSetupIsolatedTest, LabelTableAfterSetUp)
{
    RuntimeInitialize();
    ASSERT_TRUE(AccessMemoryManager().IsActive());
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        // The loop runs over every label rather than only the table's keys, so a label that
        // wrongly leaves the default allocator fails too.
        auto special = ExpectedSpecialLabels().find(label);
        const std::string expected = special != ExpectedSpecialLabels().end() ? special->second : "ALLOC_DEFAULT";
        EXPECT_EQ(expected, AllocatorNameOfLabel(label)) << "label " << label << " " << GetMemoryLabelName(label);
    }
    // The label count and unregistered custom labels have no allocator.
    EXPECT_EQ("(none)", AllocatorNameOfLabel(kMemLabelCount));
    // Together with -1 below, this shows that a label with no entry yields null instead of being
    // used as an index outside the table.
    EXPECT_EQ("(none)", AllocatorNameOfLabel(88));
    EXPECT_EQ("(none)", AllocatorNameOfLabel(-1));
}

TEST(MemoryManagerSetupIsolatedTest, RegisteredAllocatorsInOrder)
{
    RuntimeInitialize();
    const MemoryManager& manager = AccessMemoryManager();
    // This is the order of registration. The thread temporary allocator is not part of the list
    // and is reached through its own getter, although its id of 18 places it between the fallback
    // and "ALLOC_DEFAULT".
    const char* const expected[] = {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    ASSERT_EQ(5, manager.GetAllocatorCount());
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(expected[i], manager.GetAllocator(i)->Name());
    EXPECT_STREQ("ALLOC_TEMP_THREAD", manager.GetThreadTempAllocator()->Name());
    // Every allocator got its own id, counting on from the fallback's.
    EXPECT_EQ(18, manager.GetThreadTempAllocator()->GetId());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(19 + i, manager.GetAllocator(i)->GetId()) << expected[i];
}

TEST(MemoryManagerSetupIsolatedTest, StaticAreaHoldsExactlyTheManagerAndItsAllocators)
{
    // Touching the manager first makes sure it already sits in the static area, so the figure read
    // next includes it but not yet the allocators that set-up adds.
    AccessMemoryManager();
    const size_t beforeSetup = StaticPlacementUsed();
    EXPECT_GT(beforeSetup, 0u);
    EXPECT_LT(beforeSetup, StaticPlacementCapacity());
    RuntimeInitialize();
    // The equality is exact: an area with bytes left over fails just as a wrong placement does.
    // Adding an allocator to set-up therefore means changing the capacity along with it.
    EXPECT_EQ(StaticPlacementCapacity(), StaticPlacementUsed());
}

TEST(MemoryManagerSetupIsolatedTest, SetUpRunsOnlyOnce)
{
    RuntimeInitialize();
    MemoryManager& manager = AccessMemoryManager();
    BaseAllocator* defaultAllocator = manager.AllocatorForLabel(kMemDefault);
    // Both calls repeat work that RuntimeInitialize has done. A second run of set-up would show as
    // a count above 5 or as a different default allocator behind kMemDefault.
    manager.SetupAllocators();
    manager.ThreadInitialize(0);
    EXPECT_EQ(5, manager.GetAllocatorCount());
    EXPECT_EQ(defaultAllocator, manager.AllocatorForLabel(kMemDefault));
    // The thread keeps the stack it got first.
    ASSERT_NE(nullptr, CurrentThreadStack());
    EXPECT_EQ(size_t(MemoryManager::kMainThreadTempStackSize), CurrentThreadStack()->GetBlockSize());
}

TEST(MemoryManagerSetupIsolatedTest, MainThreadGetsA512KiBStackOtherThreads64KiB)
{
    RuntimeInitialize();
    ASSERT_NE(nullptr, CurrentThreadStack());
    EXPECT_EQ(524288u, CurrentThreadStack()->GetBlockSize());
    EXPECT_STREQ("ALLOC_TEMP_THREAD", CurrentThreadStack()->Name());

    // The threads only fill in these variables, and the checks run after join, which makes the
    // writes visible here. The sizes have to be read inside each thread because the stack lookup
    // is per thread.
    size_t defaultSize = 0;
    size_t askedSize = 0;
    bool detached = false;
    std::thread([&] {
        MemoryManagerThreadInitialize();
        defaultSize = CurrentThreadStack() != nullptr ? CurrentThreadStack()->GetBlockSize() : 0;
        MemoryManagerThreadCleanup();
        // Cleaning up takes away this thread's stack only. The allocator that hands out stacks
        // stays, since the main thread still uses it.
        detached = CurrentThreadStack() == nullptr;
    }).join();
    std::thread([&] {
        // 200000 is neither a power of two nor a multiple of 1024, so finding exactly this size
        // shows that the request is not rounded.
        MemoryManagerThreadInitialize(200000);
        askedSize = CurrentThreadStack() != nullptr ? CurrentThreadStack()->GetBlockSize() : 0;
        MemoryManagerThreadCleanup();
    }).join();
    EXPECT_EQ(65536u, defaultSize);
    EXPECT_EQ(200000u, askedSize);
    EXPECT_TRUE(detached);
    // Another thread's clean-up leaves the manager as it was.
    EXPECT_TRUE(AccessMemoryManager().IsActive());
    EXPECT_EQ(5, AccessMemoryManager().GetAllocatorCount());
}

TEST(MemoryManagerSetupIsolatedTest, ThreadStackObjectsAreChargedToManager)
{
    RuntimeInitialize();
    ASSERT_NE(nullptr, CurrentThreadStack());
    EXPECT_STREQ("ALLOC_DEFAULT", OwnerName(CurrentThreadStack()));
    BaseAllocator* defaultAllocator = RegisteredAllocatorNamed("ALLOC_DEFAULT");
    // The baseline stays comparable while the thread starts, because what std::thread allocates
    // with operator new goes to "IOS new_delete" and not to this allocator.
    const int blocks = defaultAllocator->BlockCount();
    int during = 0;
    std::thread([&] {
        MemoryManagerThreadInitialize();
        during = defaultAllocator->BlockCount();
        MemoryManagerThreadCleanup();
    }).join();
    // An attached thread costs exactly one block here, and its clean-up gives that block back, so
    // threads that come and go leave nothing behind.
    EXPECT_EQ(blocks + 1, during);
    EXPECT_EQ(blocks, defaultAllocator->BlockCount());
}

TEST(MemoryManagerSetupIsolatedTest, ThreadStartedBeforeSetUpGetsNoStack)
{
    // Called by hand because this test starts a thread without having run RuntimeInitialize.
    RecordMainThread();
    // Starts with the opposite of the expected value, so the check passes only if the thread
    // really wrote its result.
    bool hasStack = true;
    void* block = nullptr;
    std::thread([&] {
        MemoryManagerThreadInitialize();
        hasStack = CurrentThreadStack() != nullptr;
        // A thread without a stack can still ask for temporary memory. The block is kept past the
        // end of the thread and freed by the main thread, which works because the fallback is not
        // tied to a thread.
        block = AllocateWithLabel(32, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        MemoryManagerThreadCleanup();
    }).join();
    EXPECT_FALSE(hasStack);
    EXPECT_FALSE(AccessMemoryManager().IsSetupDone());
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(block));
    FreeWithLabel(block, kMemTempAlloc);
}

TEST(MemoryManagerSetupIsolatedTest, SetThreadTempAllocatorSizeResizesTheCallersStack)
{
    RuntimeInitialize();
    size_t resized = 0;
    std::thread([&] {
        MemoryManagerThreadInitialize();
        // This needs the stack that the call above created; the next test covers the same call
        // without one. Only the caller's stack becomes 262144 bytes, and the main thread's stays
        // at 524288.
        AccessMemoryManager().SetThreadTempAllocatorSize(262144);
        resized = CurrentThreadStack()->GetBlockSize();
        MemoryManagerThreadCleanup();
    }).join();
    EXPECT_EQ(262144u, resized);
    EXPECT_EQ(524288u, CurrentThreadStack()->GetBlockSize());
}

TEST(MemoryManagerSetupIsolatedTest, SetThreadTempAllocatorSizeWithoutAStackIsALoggedError)
{
    RuntimeInitialize();
    // Capturing starts after set-up, so the expected single entry can only come from the call in
    // the thread.
    TestSupport::LogCapture capture;
    // The thread skips MemoryManagerThreadInitialize on purpose and so has no stack to resize.
    std::thread([] { AccessMemoryManager().SetThreadTempAllocatorSize(262144); }).join();
    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ(kLogModeError, capture.Entries()[0].mode);
    EXPECT_EQ(524288u, CurrentThreadStack()->GetBlockSize());
}

TEST(MemoryManagerSetupIsolatedTest, MainThreadCleanUpReturnsEveryLabelToTheFallback)
{
    RuntimeInitialize();
    MemoryManager& manager = AccessMemoryManager();
    void* fromDefault = AllocateWithLabel(100, 16, kMemDefault, kAllocateOptionNone, "", __LINE__);
    ASSERT_STREQ("ALLOC_DEFAULT", OwnerName(fromDefault));

    // The engine's own exit path: the shutdown callbacks free what the
    // start-up callbacks made, then the main thread's clean-up.
    RuntimeCleanupAtExit();
    // Clean-up undoes what set-up made visible: the registered list, the thread temporary
    // allocator and the label table all look as they did before set-up.
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(0, manager.GetAllocatorCount());
    EXPECT_EQ(nullptr, manager.GetThreadTempAllocator());
    for (int label = 0; label < kMemLabelCount; ++label)
        EXPECT_EQ("ALLOC_FALLBACK", AllocatorNameOfLabel(label)) << "label " << label;

    // New requests still succeed, from the fallback.
    void* after = AllocateWithLabel(100, 16, kMemTexture, kAllocateOptionNone, "", __LINE__);
    ASSERT_NE(nullptr, after);
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(after));
    FreeWithLabel(after, kMemTexture);
    // A block the engine's allocator made is still its own, and a late free
    // releases it (the leak check of the test process sees it go).
    BaseAllocator* retired = manager.FindOwningAllocator(fromDefault);
    // The registered count is 0 by now, yet the owner is still found. Looking up an owner must
    // therefore reach allocators that no longer serve any label.
    ASSERT_NE(nullptr, retired);
    EXPECT_STREQ("ALLOC_DEFAULT", retired->Name());
    const int blocks = retired->BlockCount();
    FreeWithLabel(fromDefault, kMemDefault);
    EXPECT_EQ(blocks - 1, retired->BlockCount());
    // Once freed, the address belongs to no allocator, not even to the one that made it.
    EXPECT_EQ(nullptr, manager.FindOwningAllocator(fromDefault));
}

// What the C++ runtime, a library or a driver frees after the engine's
// clean-up (operator delete of a block new gave while the engine ran), and
// what it grows, is released by the allocator that made it; a start after
// that takes the same allocators up again, still knowing their blocks.
TEST(MemoryManagerSetupIsolatedTest, BlocksOutlivingTheCleanUpAreReleasedLateAndKnownAfterARestart)
{
    RuntimeInitialize();
    MemoryManager& manager = AccessMemoryManager();
    int* const lateDeleted = new int(7);
    // kMemString is not a special label, so this block comes from "ALLOC_DEFAULT". With the two
    // around it, blocks of three different allocators live on past the clean-up.
    void* const grown = AllocateWithLabel(64, 16, kMemString, kAllocateOptionNone, "", __LINE__);
    std::memset(grown, 0x5a, 64);
    void* const keptOverRestart = AllocateWithLabel(32, 16, kMemTexture, kAllocateOptionNone, "", __LINE__);
    ASSERT_STREQ("IOS new_delete", OwnerName(lateDeleted));
    ASSERT_STREQ("ALLOC_GFX", OwnerName(keptOverRestart));
    BaseAllocator* const gfx = RegisteredAllocatorNamed("ALLOC_GFX");
    RuntimeCleanupAtExit();

    delete lateDeleted;
    EXPECT_EQ(nullptr, manager.FindOwningAllocator(lateDeleted));
    // The old block belongs to "ALLOC_DEFAULT" but new memory now comes from the fallback, so
    // growing it has to copy the contents across allocators and then release the old block through
    // its own one.
    void* const moved = ReallocateWithLabel(grown, 256, 16, kMemString, kAllocateOptionNone, "", __LINE__);
    ASSERT_NE(nullptr, moved);
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(moved));
    // Byte 63 is the last of the original 64, so a copy that stops short is noticed.
    EXPECT_EQ(0x5a, static_cast<unsigned char*>(moved)[63]);
    EXPECT_EQ(nullptr, manager.FindOwningAllocator(grown));
    FreeWithLabel(moved, kMemString);

    RuntimeInitialize();
    // Still 5 and not 10: the restart takes up the existing allocators instead of adding a second
    // set. The comparison with the saved gfx pointer shows that they are the same objects.
    EXPECT_EQ(5, manager.GetAllocatorCount());
    EXPECT_EQ(gfx, RegisteredAllocatorNamed("ALLOC_GFX"));
    EXPECT_STREQ("ALLOC_GFX", OwnerName(keptOverRestart));
    const int blocks = gfx->BlockCount();
    FreeWithLabel(keptOverRestart, kMemTexture);
    EXPECT_EQ(blocks - 1, gfx->BlockCount());
}

TEST(MemoryManagerSetupIsolatedTest, BlockFromBeforeSetUpIsFreedAfterIt)
{
    // Once set-up has run, kMemString leads to "ALLOC_DEFAULT". Freeing this block correctly then
    // depends on finding its owner by address, not on the label's current allocator.
    void* early = AllocateWithLabel(48, 16, kMemString, kAllocateOptionNone, "", __LINE__);
    BaseAllocator* fallback = AccessMemoryManager().GetFallbackAllocator();
    // RuntimeInitialize runs between this reading and the final check, so the test also relies on
    // start-up leaving no net change in the fallback's block count.
    const int blocks = fallback->BlockCount();
    RuntimeInitialize();
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(early));
    FreeWithLabel(early, kMemString);
    EXPECT_EQ(blocks - 1, fallback->BlockCount());
}

TEST(MemoryManagerSetupIsolatedTest, EndOfFrameLeavesThreadStacksTheirSize)
{
    RuntimeInitialize();
    // Overflow the main thread's stack, then end frames: the temporary
    // allocator does not pass the end of the frame on to the stacks, so the
    // stack does not grow to take the overflow in.
    void* big = AllocateWithLabel(600 * 1024, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
    // The request is 614400 bytes against a stack of 524288, so it cannot fit. It still succeeds,
    // served by "ALLOC_DEFAULT".
    ASSERT_NE(nullptr, big);
    EXPECT_STREQ("ALLOC_DEFAULT", OwnerName(big));
    FreeWithLabel(big, kMemTempAlloc);
    // Both values of the flag are tried, since neither may change the stack's size.
    AccessMemoryManager().EndOfFrame(false);
    AccessMemoryManager().EndOfFrame(true);
    EXPECT_EQ(524288u, CurrentThreadStack()->GetBlockSize());
    EXPECT_EQ(0, CurrentThreadStack()->OverflowBytes());
}
