// Strong garbage-collector handles. Targets sit in chunks of native memory
// that the collector never sees on its own: at each collection the handle
// table hands it the part of each chunk that holds live targets, so a handle
// keeps its object alive while slots that hold nothing cost nothing to mark.
// The collector does not move objects, so every handle is also pinned.
#include <atomic>
#include <bit>
#include <iterator>
#include <mutex>
#include <new>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Durnex
{
namespace
{
// A handle: generation in the top 8 bits, slot index + 1 in the low 24. The
// generation tells a freed handle from the slot's next owner (until the slot
// has been reused 256 times).
constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kSlotsPerChunk = 4096;
constexpr uint32_t kChunkCount = (kIndexMask + kSlotsPerChunk - 1) / kSlotsPerChunk;
constexpr uint32_t kSlotsPerWord = 64;
constexpr uint32_t kWordsPerChunk = kSlotsPerChunk / kSlotsPerWord;

struct Chunk
{
    System::Object* targets[kSlotsPerChunk];
    uint8_t generations[kSlotsPerChunk];
    uint64_t taken[kWordsPerChunk]; // one bit per slot with a live handle; under the lock
    uint32_t takenCount;            // under the lock
};

std::mutex s_Mutex;
// Written under the lock; a chunk once made lives as long as the process
// (a reader holding a stale handle may still look into it).
std::atomic<Chunk*> s_Chunks[kChunkCount];
std::atomic<uint32_t> s_ChunksMade{0};
// Per chunk, one past its highest taken slot: what a collection marks. It
// grows before a target is stored and shrinks after one is cleared, so a
// collection that stops a thread in between still sees every target. Kept
// apart from the chunks so a collection reads them all from a few lines.
std::atomic<uint32_t> s_MarkedEnds[kChunkCount];
// Lowest chunk that may have a free slot; under the lock. New handles take
// the lowest free slot, so live ones gather at the front of the table and a
// chunk emptied by a burst of handles is not marked again.
uint32_t s_FirstChunkWithRoom = 0;

// Pointers to native chunks and slot counts: nothing a collection needs to read.
[[maybe_unused]] const bool s_ChunksUnscanned = Gc::ExcludeStaticRange(std::begin(s_Chunks), std::end(s_Chunks));
[[maybe_unused]] const bool s_MarkedEndsUnscanned =
    Gc::ExcludeStaticRange(std::begin(s_MarkedEnds), std::end(s_MarkedEnds));

// Runs with every other registered thread stopped, maybe inside one of the
// functions below: it takes no lock and reads only what they publish.
void MarkLiveTargets()
{
    const uint32_t made = s_ChunksMade.load(std::memory_order_acquire);
    for (uint32_t c = 0; c < made; ++c)
    {
        const uint32_t end = s_MarkedEnds[c].load(std::memory_order_acquire);
        if (end != 0)
        {
            Chunk* chunk = s_Chunks[c].load(std::memory_order_acquire);
            Gc::MarkRange(chunk->targets, chunk->targets + end);
        }
    }
}
[[maybe_unused]] const bool s_TargetsMarked = Gc::AddRootMarker(MarkLiveTargets);

uint32_t TakenEnd(const Chunk& chunk)
{
    for (uint32_t word = kWordsPerChunk; word-- > 0;)
        if (chunk.taken[word] != 0)
            return word * kSlotsPerWord + kSlotsPerWord - static_cast<uint32_t>(std::countl_zero(chunk.taken[word]));
    return 0;
}

// The lowest free slot, in a chunk made if need be; false when the table is
// full or out of memory. Under the lock.
bool TakeFreeSlot(uint32_t& index)
{
    for (uint32_t c = s_FirstChunkWithRoom; c < kChunkCount; ++c)
    {
        Chunk* chunk = s_Chunks[c].load(std::memory_order_relaxed);
        if (chunk == nullptr)
        {
            chunk = new (std::nothrow) Chunk();
            ORVEL_GUARD(chunk != nullptr, "The script runtime could not allocate a block of garbage-collector handles",
                        false);
            s_Chunks[c].store(chunk, std::memory_order_release);
            s_ChunksMade.store(c + 1, std::memory_order_release);
        }
        if (chunk->takenCount == kSlotsPerChunk)
            continue;
        s_FirstChunkWithRoom = c;
        uint32_t word = 0;
        while (chunk->taken[word] == ~uint64_t{0})
            ++word;
        const uint32_t slot = word * kSlotsPerWord + static_cast<uint32_t>(std::countr_one(chunk->taken[word]));
        const uint32_t candidate = c * kSlotsPerChunk + slot;
        // Index + 1 must fit the handle's 24 bits.
        ORVEL_GUARD(candidate < kIndexMask, "The script runtime ran out of garbage-collector handles", false);
        chunk->taken[word] |= uint64_t{1} << (slot % kSlotsPerWord);
        ++chunk->takenCount;
        if (slot >= s_MarkedEnds[c].load(std::memory_order_relaxed))
            s_MarkedEnds[c].store(slot + 1, std::memory_order_release);
        index = candidate;
        return true;
    }
    ErrorString("The script runtime ran out of garbage-collector handles");
    return false;
}

// Clears a taken slot and gives it back. Under the lock.
void ReleaseSlot(Chunk& chunk, uint32_t chunkIndex, uint32_t slot)
{
    __atomic_store_n(&chunk.targets[slot], static_cast<System::Object*>(nullptr), __ATOMIC_RELEASE);
    __atomic_store_n(&chunk.generations[slot], static_cast<uint8_t>(chunk.generations[slot] + 1), __ATOMIC_RELEASE);
    chunk.taken[slot / kSlotsPerWord] &= ~(uint64_t{1} << (slot % kSlotsPerWord));
    --chunk.takenCount;
    if (slot + 1 == s_MarkedEnds[chunkIndex].load(std::memory_order_relaxed))
        s_MarkedEnds[chunkIndex].store(TakenEnd(chunk), std::memory_order_release);
    if (chunkIndex < s_FirstChunkWithRoom)
        s_FirstChunkWithRoom = chunkIndex;
}

bool Decode(GCHandle handle, uint32_t& index, Chunk*& chunk)
{
    const uint32_t slot = handle & kIndexMask;
    if (slot == 0)
        return false;
    index = slot - 1;
    chunk = s_Chunks[index / kSlotsPerChunk].load(std::memory_order_acquire);
    return chunk != nullptr;
}
} // namespace

GCHandle NewHandle(System::Object* object)
{
    if (object == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(s_Mutex);
    uint32_t index;
    if (!TakeFreeSlot(index))
        return 0;
    Chunk* chunk = s_Chunks[index / kSlotsPerChunk].load(std::memory_order_relaxed);
    const uint32_t slot = index % kSlotsPerChunk;
    __atomic_store_n(&chunk->targets[slot], object, __ATOMIC_RELEASE);
    return (static_cast<uint32_t>(chunk->generations[slot]) << kIndexBits) | (index + 1);
}

System::Object* HandleTarget(GCHandle handle)
{
    uint32_t index;
    Chunk* chunk;
    if (!Decode(handle, index, chunk))
        return nullptr;
    const uint32_t slot = index % kSlotsPerChunk;
    // The generation tells a live handle from a freed one whose slot was reused.
    const uint8_t generation = __atomic_load_n(&chunk->generations[slot], __ATOMIC_ACQUIRE);
    if (generation != (handle >> kIndexBits))
        return nullptr;
    return __atomic_load_n(&chunk->targets[slot], __ATOMIC_ACQUIRE);
}

void FreeHandle(GCHandle handle)
{
    if (handle == 0)
        return;
    uint32_t index;
    Chunk* chunk;
    std::lock_guard<std::mutex> lock(s_Mutex);
    ORVEL_GUARD(Decode(handle, index, chunk), "FreeHandle was given a handle the script runtime never made");
    const uint32_t slot = index % kSlotsPerChunk;
    ORVEL_GUARD(!(chunk->generations[slot] != (handle >> kIndexBits) || chunk->targets[slot] == nullptr),
                "FreeHandle was given a handle that is already freed");
    ReleaseSlot(*chunk, index / kSlotsPerChunk, slot);
}

void Detail::FreeAllHandles()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    const uint32_t made = s_ChunksMade.load(std::memory_order_relaxed);
    for (uint32_t c = 0; c < made; ++c)
    {
        Chunk& chunk = *s_Chunks[c].load(std::memory_order_relaxed);
        for (uint32_t slot = s_MarkedEnds[c].load(std::memory_order_relaxed); slot-- > 0;)
            if (chunk.targets[slot] != nullptr)
                ReleaseSlot(chunk, c, slot);
    }
}
} // namespace Durnex
