// The register of graphics memory allocated outside the allocators.
#include <gtest/gtest.h>
#include <cstdio>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/GpuMemoryRegister.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Makes a key for the register out of a plain number. The tests never read through the result, so
// it need not point at real memory.
const void* RegisterAddress(uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

// Builds the expected error text with the old registration first and the new one second. How %p
// prints is left to the platform, so the text is made at run time instead of being compared with a
// fixed literal.
std::string DuplicateMessage(const void* address, const char* oldFile, int oldLine, int oldSize, const char* newFile,
                             int newLine, int newSize)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer),
                  "allocation 0x%p already registered @ %s:l%d size %d; now calling from %s:l%d size %d?", address,
                  oldFile, oldLine, oldSize, newFile, newLine, newSize);
    return buffer;
}
} // namespace

TEST(MemoryGpuRegister, TrackAndUntrackKeepTheTotal)
{
    RuntimeInitialize();
    const void* texture = RegisterAddress(0x1000);
    const void* buffer = RegisterAddress(0x2000);
    const void* owner = RegisterAddress(0x9000);
    TrackGpuAllocation(texture, 4096, nullptr, "Texture.cpp", 10);
    TrackGpuAllocation(buffer, 1000, owner, "Buffer.cpp", 20);
    // 4096 + 1000 = 5096: the total adds up the sizes as they were passed in, with nothing for
    // bookkeeping.
    EXPECT_EQ(5096u, GetTrackedGpuMemory());
    EXPECT_EQ(2u, GetTrackedGpuAllocationCount());

    GpuAllocationInfo info{};
    ASSERT_TRUE(FindTrackedGpuAllocation(texture, info));
    EXPECT_EQ(4096u, info.size);
    EXPECT_EQ(texture, info.related) << "no related address means the address itself";
    EXPECT_STREQ("Texture.cpp", info.file);
    EXPECT_EQ(10, info.line);
    ASSERT_TRUE(FindTrackedGpuAllocation(buffer, info));
    EXPECT_EQ(owner, info.related);

    // The caller passes just the address, so the size to subtract comes from the entry: 5096 -
    // 4096 leaves 1000.
    UntrackGpuAllocation(texture);
    EXPECT_EQ(1000u, GetTrackedGpuMemory());
    EXPECT_FALSE(FindTrackedGpuAllocation(texture, info));
    UntrackGpuAllocation(buffer);
    EXPECT_EQ(0u, GetTrackedGpuMemory());
    EXPECT_EQ(0u, GetTrackedGpuAllocationCount());
}

TEST(MemoryGpuRegister, DuplicateIsLoggedAndNeitherReplacesNorCounts)
{
    RuntimeInitialize();
    const void* address = RegisterAddress(0xABC0);
    TrackGpuAllocation(address, 256, nullptr, "First.cpp", 11);
    // Capturing starts after the first registration, so the one entry expected below must come
    // from the second call.
    TestSupport::LogCapture capture;
    // The size differs from the first on purpose: a replaced entry would give a total of 999 and a
    // counted duplicate 1255, while the correct result stays 256.
    TrackGpuAllocation(address, 999, nullptr, "Second.cpp", 22);

    ASSERT_EQ(1u, capture.Count());
    EXPECT_EQ(DuplicateMessage(address, "First.cpp", 11, 256, "Second.cpp", 22, 999), capture.Entries()[0].message);
    EXPECT_EQ(kLogModeError, capture.Entries()[0].mode);

    GpuAllocationInfo info{};
    ASSERT_TRUE(FindTrackedGpuAllocation(address, info));
    EXPECT_EQ(256u, info.size);
    EXPECT_STREQ("First.cpp", info.file);
    // The total counts what is registered, so it returns to 0.
    EXPECT_EQ(256u, GetTrackedGpuMemory());
    // One untrack is enough for two calls with the same address, because the second call added no
    // entry.
    UntrackGpuAllocation(address);
    EXPECT_EQ(0u, GetTrackedGpuMemory());
}

TEST(MemoryGpuRegister, UnknownAndNullAreIgnoredSilently)
{
    RuntimeInitialize();
    TestSupport::LogCapture capture;
    // The total of 0 expected here also relies on the other tests removing their entries, as the
    // register is shared by the whole process.
    UntrackGpuAllocation(RegisterAddress(0x5550));
    UntrackGpuAllocation(nullptr);
    EXPECT_EQ(0u, GetTrackedGpuMemory());
    TrackGpuAllocation(RegisterAddress(0x6660), 10, nullptr, "A.cpp", 1);
    // With one entry live, removing a different address must neither touch that entry nor lower
    // the total of 10.
    UntrackGpuAllocation(RegisterAddress(0x7770));
    EXPECT_EQ(10u, GetTrackedGpuMemory());
    EXPECT_TRUE(capture.Entries().empty());
    UntrackGpuAllocation(RegisterAddress(0x6660));
    EXPECT_TRUE(capture.Console().empty());
}

TEST(MemoryGpuRegister, EntriesAreChargedToMemoryProfiler)
{
    RuntimeInitialize();
    BaseAllocator* profiler = AccessMemoryManager().AllocatorForLabel(kMemMemoryProfiler);
    ASSERT_STREQ("ALLOC_PROFILER", profiler->Name());
    // A baseline is taken because the profiler allocator may already hold blocks for other users.
    const int blocks = profiler->BlockCount();
    // Counting starts at 1 so that the addresses are 0x100, 0x200 and 0x300 and never null.
    for (uintptr_t i = 1; i <= 3; ++i)
        TrackGpuAllocation(RegisterAddress(i * 0x100), 8, nullptr, "", 0);
    // The exact difference of 3 means one block per entry, with no additional block taken by the
    // register's container as it grows.
    EXPECT_EQ(blocks + 3, profiler->BlockCount());
    for (uintptr_t i = 1; i <= 3; ++i)
        UntrackGpuAllocation(RegisterAddress(i * 0x100));
    EXPECT_EQ(blocks, profiler->BlockCount());
}

// RuntimeInitialize is deliberately not called here. The early state exists only while nothing
// else in the process has called it, so this test must not run after one that does.
TEST(MemoryGpuRegisterIsolatedTest, WorksBeforeSetUp)
{
    TrackGpuAllocation(RegisterAddress(0x40), 64, nullptr, "Early.cpp", 1);
    EXPECT_EQ(64u, GetTrackedGpuMemory());
    UntrackGpuAllocation(RegisterAddress(0x40));
    EXPECT_EQ(0u, GetTrackedGpuMemory());
}

TEST(MemoryGpuRegister, ThreadsRegisterConcurrently)
{
    RuntimeInitialize();
    std::vector<std::thread> threads;
    // Bits 20 and up hold the thread and the bits from 4 hold the index, so t = 1, i = 2 gives
    // 0x10100020. The largest index, 499, shifts to 0x1F30, far below bit 20, so no two threads
    // share an address and no duplicate is logged.
    for (uintptr_t t = 0; t < 4; ++t)
    {
        threads.emplace_back([t] {
            for (uintptr_t i = 0; i < 500; ++i)
                TrackGpuAllocation(RegisterAddress((t << 20) | (i << 4) | 0x10000000), 3, nullptr, "", 0);
            for (uintptr_t i = 0; i < 500; i += 2)
                UntrackGpuAllocation(RegisterAddress((t << 20) | (i << 4) | 0x10000000));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each thread removes its 250 even entries and keeps the 250 odd ones: 4 * 250 = 1000 entries
    // of 3 bytes, 3000 in all. The totals are exact because the threads were joined first.
    EXPECT_EQ(4u * 250 * 3, GetTrackedGpuMemory());
    EXPECT_EQ(1000u, GetTrackedGpuAllocationCount());
    // The main thread removes entries made by threads that have ended, so an entry is not tied to
    // the thread that made it.
    for (uintptr_t t = 0; t < 4; ++t)
        for (uintptr_t i = 1; i < 500; i += 2)
            UntrackGpuAllocation(RegisterAddress((t << 20) | (i << 4) | 0x10000000));
    EXPECT_EQ(0u, GetTrackedGpuAllocationCount());
}
