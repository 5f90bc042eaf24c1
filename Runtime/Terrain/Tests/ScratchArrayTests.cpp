// The terrain builds' scratch arrays: small ones on the stack, the rest in
// the thread's temporary memory, given back when they go.
#include <gtest/gtest.h>
#include <cstdint>
#include <thread>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Terrain/ScratchArray.h"

namespace
{
void CheckScratchOnThisThread()
{
    StackAllocator* temp = MemoryManagerDetail::ActiveThreadStack();
    ASSERT_NE(temp, nullptr);
    const size_t before = temp->UsedBytes();
    struct Case
    {
        size_t count;
        bool onStack;
    };
    // 12-byte vectors: 166 of them take 1992 bytes, 167 take 2004.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{166, true}, Case{167, false}, Case{10000, false}})
    {
        SCOPED_TRACE(c.count);
        {
            ScratchArray<Vector3f> scratch(c.count);
            ASSERT_NE(scratch.Data(), nullptr);
            EXPECT_EQ(scratch.Size(), c.count);
            EXPECT_EQ(scratch.OnStack(), c.onStack);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch.Data()) % alignof(Vector3f), 0u);
            if (c.onStack)
                EXPECT_EQ(temp->UsedBytes(), before);
            else
                EXPECT_GE(temp->UsedBytes(), before + c.count * sizeof(Vector3f));
            // Every element is there to write and read back.
            for (size_t i = 0; i < c.count; ++i)
                scratch[i] = Vector3f(float(i), 0.0F, 1.0F);
            for (size_t i = 0; i < c.count; i += 997)
                EXPECT_EQ(scratch[i].x, float(i));
        }
        EXPECT_EQ(temp->UsedBytes(), before) << "given back at the end of its scope";
    }
    // Two-byte indices: 999 are on the stack, 1000 are not.
    EXPECT_TRUE(ScratchArray<uint16_t>(999).OnStack());
    EXPECT_FALSE(ScratchArray<uint16_t>(1000).OnStack());
}
} // namespace

TEST(ScratchArray, ArraysUnder2000BytesStayOnTheStackAndLargerOnesUseTemporaryMemoryUntilTheyGo)
{
    RuntimeInitialize();
    CheckScratchOnThisThread();
    // A thread of its own, with its own temporary memory, as a loading thread has.
    std::thread worker([] {
        MemoryManagerThreadInitialize(256 * 1024);
        CheckScratchOnThisThread();
        MemoryManagerThreadCleanup();
    });
    worker.join();
    ShutdownRuntime();
}
