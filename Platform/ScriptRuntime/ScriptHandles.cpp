// Strong garbage-collector handles. Targets sit in chunks of scanned memory
// that the collector never frees, so a handle keeps its object alive; the
// collector does not move objects, so every handle is also pinned.
#include <atomic>
#include <iterator>
#include <mutex>
#include <vector>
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

struct Chunk
{
    System::Object* targets[kSlotsPerChunk]; // scanned by the collector
};

std::mutex s_Mutex;
std::atomic<Chunk*> s_Chunks[kChunkCount];
uint8_t* s_Generations[kChunkCount]; // written under the lock
// 64 KB of pointers to the chunks (which the collector marks and scans as
// never-collected blocks of their own) and to native generation bytes:
// nothing a collection needs to read here.
[[maybe_unused]] const bool s_ChunksUnscanned = Gc::ExcludeStaticRange(std::begin(s_Chunks), std::end(s_Chunks));
[[maybe_unused]] const bool s_GenerationsUnscanned =
    Gc::ExcludeStaticRange(std::begin(s_Generations), std::end(s_Generations));
uint32_t s_SlotCount = 0;
std::vector<uint32_t>* s_FreeSlots = nullptr;

bool Decode(GCHandle handle, uint32_t& index, Chunk*& chunk)
{
    const uint32_t slot = handle & kIndexMask;
    if (slot == 0)
        return false;
    index = slot - 1;
    chunk = s_Chunks[index / kSlotsPerChunk].load(std::memory_order_acquire);
    return chunk != nullptr && index < kChunkCount * kSlotsPerChunk;
}
} // namespace

GCHandle NewHandle(System::Object* object)
{
    if (object == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_FreeSlots == nullptr)
        s_FreeSlots = new std::vector<uint32_t>();
    uint32_t index;
    if (!s_FreeSlots->empty())
    {
        index = s_FreeSlots->back();
        s_FreeSlots->pop_back();
    }
    else
    {
        ORVEL_GUARD(s_SlotCount < kIndexMask, "The script runtime ran out of garbage-collector handles", 0);
        index = s_SlotCount++;
        const uint32_t chunkIndex = index / kSlotsPerChunk;
        if (s_Chunks[chunkIndex].load(std::memory_order_relaxed) == nullptr)
        {
            Chunk* chunk = static_cast<Chunk*>(Gc::AllocateUncollectable(sizeof(Chunk)));
            if (chunk == nullptr)
            {
                --s_SlotCount;
                return 0;
            }
            s_Generations[chunkIndex] = new uint8_t[kSlotsPerChunk]();
            s_Chunks[chunkIndex].store(chunk, std::memory_order_release);
            // Room for every slot there now is: freeing a handle then never
            // takes a block (the list cannot hold more slots than exist).
            s_FreeSlots->reserve(static_cast<size_t>(chunkIndex + 1) * kSlotsPerChunk);
        }
    }
    Chunk* chunk = s_Chunks[index / kSlotsPerChunk].load(std::memory_order_relaxed);
    uint8_t& generation = s_Generations[index / kSlotsPerChunk][index % kSlotsPerChunk];
    __atomic_store_n(&chunk->targets[index % kSlotsPerChunk], object, __ATOMIC_RELEASE);
    return (static_cast<uint32_t>(generation) << kIndexBits) | (index + 1);
}

System::Object* HandleTarget(GCHandle handle)
{
    uint32_t index;
    Chunk* chunk;
    if (!Decode(handle, index, chunk))
        return nullptr;
    // The generation tells a live handle from a freed one whose slot was reused.
    const uint8_t generation = __atomic_load_n(&s_Generations[index / kSlotsPerChunk][index % kSlotsPerChunk], __ATOMIC_ACQUIRE);
    if (generation != (handle >> kIndexBits))
        return nullptr;
    return __atomic_load_n(&chunk->targets[index % kSlotsPerChunk], __ATOMIC_ACQUIRE);
}

void FreeHandle(GCHandle handle)
{
    if (handle == 0)
        return;
    uint32_t index;
    Chunk* chunk;
    std::lock_guard<std::mutex> lock(s_Mutex);
    ORVEL_GUARD(Decode(handle, index, chunk), "FreeHandle was given a handle the script runtime never made");
    uint8_t& generation = s_Generations[index / kSlotsPerChunk][index % kSlotsPerChunk];
    System::Object*& target = chunk->targets[index % kSlotsPerChunk];
    ORVEL_GUARD(!(generation != (handle >> kIndexBits) || target == nullptr),
                "FreeHandle was given a handle that is already freed");
    __atomic_store_n(&target, static_cast<System::Object*>(nullptr), __ATOMIC_RELEASE);
    __atomic_store_n(&generation, static_cast<uint8_t>(generation + 1), __ATOMIC_RELEASE);
    s_FreeSlots->push_back(index);
}

void Detail::FreeAllHandles()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    for (uint32_t index = 0; index < s_SlotCount; ++index)
    {
        Chunk* chunk = s_Chunks[index / kSlotsPerChunk].load(std::memory_order_relaxed);
        System::Object*& target = chunk->targets[index % kSlotsPerChunk];
        if (target == nullptr)
            continue;
        uint8_t& generation = s_Generations[index / kSlotsPerChunk][index % kSlotsPerChunk];
        __atomic_store_n(&target, static_cast<System::Object*>(nullptr), __ATOMIC_RELEASE);
        __atomic_store_n(&generation, static_cast<uint8_t>(generation + 1), __ATOMIC_RELEASE);
        s_FreeSlots->push_back(index);
    }
}
} // namespace Durnex
