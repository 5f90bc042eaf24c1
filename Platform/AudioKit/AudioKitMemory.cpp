/*
 * Hands out memory blocks with a hidden size header in front, from installed callbacks or the C
 * library, and keeps running totals. The count of live systems gates a change of callbacks.
 * Allocation and release each pick their path from the block's type and the current setup, so both
 * must see the same values for a block.
 */
#include "Platform/AudioKit/AudioKitMemory.h"
#include <atomic>
#include <cstdlib>
#include <mutex>
#include "Platform/AudioKit/AudioKitInspection.h"

namespace
{
struct MemorySetup
{
    AudioKitAllocCallback alloc = nullptr;
    AudioKitReallocCallback realloc = nullptr;
    AudioKitFreeCallback free = nullptr;
    uint32_t typeMask = kAudioKitMemoryAll;
};

MemorySetup g_Setup;
std::atomic<uint64_t> g_Allocations{0};
std::atomic<uint64_t> g_Frees{0};
std::atomic<uint64_t> g_BytesInUse{0};
std::atomic<int> g_LiveSystems{0};

// The block size sits in a 16-byte header so that the counters can follow the
// bytes in use without asking the caller's allocator.
constexpr size_t kHeader = 16;
}

void AudioKitNoteSystemCreated() { ++g_LiveSystems; }
void AudioKitNoteSystemReleased() { --g_LiveSystems; }

int AudioKitMemoryInitialize(void* pool, int poolLength, AudioKitAllocCallback alloc, AudioKitReallocCallback realloc,
                             AudioKitFreeCallback free, uint32_t typeMask)
{
    if (g_LiveSystems.load() > 0)
        return kAudioKitErrInitialized;
    // A fixed pool is not offered: the engine always passes its allocators.
    if (pool || poolLength != 0)
        return kAudioKitErrUnsupported;
    // Alloc and free come as a pair or not at all, since a block must go back to the allocator it
    // came from.
    if ((alloc == nullptr) != (free == nullptr))
        return kAudioKitErrInvalidParam;
    g_Setup.alloc = alloc;
    g_Setup.realloc = realloc;
    g_Setup.free = free;
    g_Setup.typeMask = typeMask;
    return kAudioKitOk;
}

void* AudioKitAlloc(size_t size, uint32_t type)
{
    // Keeps total within the 32 bits the callback's size argument holds.
    if (size > 0xFFFFFFFFu - kHeader)
        return nullptr;
    // A request for 20 bytes makes 36 here; the C library path rounds that to 48, a multiple of
    // the alignment.
    size_t total = size + kHeader;
    void* block = nullptr;
    // Every low 16-bit flag of the type must be in the mask: type 3 under mask 1 goes to the C
    // library.
    if (g_Setup.alloc && (type & 0xFFFF & g_Setup.typeMask) == (type & 0xFFFF))
        block = g_Setup.alloc(static_cast<unsigned int>(total), type);
    else
        block = std::aligned_alloc(16, (total + 15) & ~size_t(15));
    if (!block)
        return nullptr;
    *static_cast<size_t*>(block) = size;
    ++g_Allocations;
    g_BytesInUse += size;
    return static_cast<char*>(block) + kHeader;
}

void AudioKitFree(void* ptr, uint32_t type)
{
    if (!ptr)
        return;
    void* block = static_cast<char*>(ptr) - kHeader;
    // The size must be read before the block is given back.
    g_BytesInUse -= *static_cast<size_t*>(block);
    ++g_Frees;
    if (g_Setup.free && (type & 0xFFFF & g_Setup.typeMask) == (type & 0xFFFF))
        g_Setup.free(block, type);
    else
        std::free(block);
}

AudioKitMemoryCounters AudioKitGetMemoryCounters()
{
    // Three separate loads: while other threads allocate, the values may belong to slightly
    // different moments.
    AudioKitMemoryCounters c;
    c.allocations = g_Allocations.load();
    c.frees = g_Frees.load();
    c.bytesInUse = g_BytesInUse.load();
    return c;
}
