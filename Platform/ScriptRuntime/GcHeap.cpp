#include "Platform/ScriptRuntime/GcHeap.h"

#define GC_THREADS 1
#include <gc/gc.h>
#include <gc/gc_disclaim.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>
#include <gc/javaxfc.h>

#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <cstring>
#include <iterator>
#include <mutex>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex::Gc
{
namespace
{
std::once_flag s_InitOnce;
std::atomic<bool> s_Initialized{false};
std::atomic<bool> s_FinalizersQueued{false};

void GC_CALLBACK WarnThroughLog(char* format, GC_word argument)
{
    char text[512];
    std::snprintf(text, sizeof(text), format, static_cast<unsigned long>(argument));
    // The collector's own lines end in a newline; the log adds its own.
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '\n')
        text[--length] = '\0';
    WarningString(std::string("Script heap: ") + text);
}

void* GC_CALLBACK ReportOutOfMemory(size_t size)
{
    ErrorString("Script heap: could not allocate " + std::to_string(size) + " bytes");
    return nullptr;
}

void GC_CALLBACK NoteFinalizersQueued()
{
    s_FinalizersQueued.store(true, std::memory_order_release);
}

// The engine and the game are linked into the program itself, so static
// storage with script pointers lives only in its data. The system
// libraries' data holds none, but its many pointers into the mappings
// beside the script heap each cost the collector a block lookup; and left
// to itself the collector walks every loaded library again at each
// collection to register their data afresh (~18 us with a hundred of
// them). So it registers no library: the roots are registered here once,
// when it starts. Besides the program only the thread sanitizer's runtime
// is kept, in the builds that have it (left out, a collection with several
// registered threads could not stop them). The collector's own data (72 KB
// besides the tables it leaves out itself) is not needed either: when it
// registers no library it marks its finalizer tables and thread records
// itself. A library loaded later (a graphics driver) never holds a script
// pointer.
bool KeepsStaticData(const char* moduleName)
{
    if (moduleName == nullptr || moduleName[0] == '\0')
        return true; // the program
    const char* base = std::strrchr(moduleName, '/');
    base = base != nullptr ? base + 1 : moduleName;
    return std::strncmp(base, "libtsan", 7) == 0;
}

void AddRoots(uintptr_t begin, uintptr_t end)
{
    if (end > begin)
        GC_add_roots(reinterpret_cast<void*>(begin), reinterpret_cast<void*>(end));
}

// Every writable segment of a kept module, less the part the loader makes
// read-only once it has relocated it (constant tables, vtables). And the
// program's thread-locals of the main thread: other threads keep theirs at
// the top of their stacks, which the collector scans with the stack, but
// the main thread's sit in memory of their own that lives as long as the
// process.
int AddModuleRoots(dl_phdr_info* info, size_t /*size*/, void* onMainThread)
{
    if (!KeepsStaticData(info->dlpi_name))
        return 0;
    const bool program = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    const ElfW(Phdr)* fixed = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO)
            fixed = &info->dlpi_phdr[i];
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_TLS && program && *static_cast<const bool*>(onMainThread) &&
            info->dlpi_tls_data != nullptr)
        {
            const uintptr_t block = reinterpret_cast<uintptr_t>(info->dlpi_tls_data);
            AddRoots(block, block + segment.p_memsz);
        }
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) == 0)
            continue;
        const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const uintptr_t end = begin + segment.p_memsz;
        if (fixed == nullptr)
        {
            AddRoots(begin, end);
            continue;
        }
        const uintptr_t fixedBegin = info->dlpi_addr + fixed->p_vaddr;
        const uintptr_t fixedEnd = fixedBegin + fixed->p_memsz;
        AddRoots(begin, std::min(end, fixedBegin));
        AddRoots(std::max(begin, fixedEnd), end);
    }
    return 0;
}

// Ranges declared before the collector starts wait here (static init may
// declare them, so everything is constant-initialised).
struct StaticRange
{
    void* begin;
    void* end;
};
constexpr size_t kMaxExcludedRanges = 64;
constinit std::mutex s_ExcludedLock;
constinit StaticRange s_Excluded[kMaxExcludedRanges] = {};
constinit size_t s_ExcludedCount = 0;

// Objects registered for finalization whose finalizer has not run yet.
std::atomic<int64_t> s_FinalizersHeld{0};

void GC_CALLBACK RunFinalizer(void* object, void* clientData)
{
    s_FinalizersHeld.fetch_sub(1, std::memory_order_relaxed);
    reinterpret_cast<FinalizerFunction>(clientData)(object);
}

// Pointer-free blocks just above the sizes the collector keeps per-thread
// free lists for (those stop below GC_TINY_FREELISTS granules; a touch array
// or a short string of a few hundred bytes took the collector's global lock
// every time). Each attached thread keeps, per size, the free objects of
// one heap block, taken in one locked call; a block is a linked list through
// the objects' first words. The lists live in static slots that the
// collecting thread walks while the world is stopped, marking every object
// on them so no collection hands them out again (pointer-free objects are
// not scanned, so the links alone would not keep them).
constexpr size_t kFirstCachedGranules = GC_TINY_FREELISTS;
constexpr size_t kLastCachedGranules = 64;
constexpr size_t kCachedSizes = kLastCachedGranules - kFirstCachedGranules + 1;
constexpr int kBlockCacheSlots = 64;

struct ThreadBlockCache
{
    std::atomic<bool> claimed;
    // Blocks the owning thread was handed; only that thread writes it, so
    // counting takes no locked instruction. Added to the shared count when
    // the slot is given up.
    std::atomic<int64_t> allocations;
    std::atomic<void*> lists[kCachedSizes];
    // The chunk the thread cuts arrays to fill from (see CutFromChunk), and
    // the part of it not handed out yet; only the owning thread writes them.
    std::atomic<void*> chunk;
    char* cutAt;
    char* cutEnd;
};
static_assert(sizeof(std::atomic<void*>) == sizeof(void*) && std::atomic<void*>::is_always_lock_free,
              "the collector writes a list head as a plain pointer");
// Not scanned as static data (MarkOtherRoots walks them); the walk stops
// at the highest slot ever taken.
constinit ThreadBlockCache s_BlockCaches[kBlockCacheSlots] = {};
std::atomic<int> s_BlockCacheSlotsUsed{0};
// The calling thread's slot: -1 none yet, -2 every slot was taken. Only a
// thread the collector stops (it registered through here, or started the
// collector) takes one.
thread_local int t_BlockCacheSlot = -1;
thread_local bool t_RegisteredHere = false;
// The slot, once this thread registered here has taken one: what the cut of
// an array to fill reads first, one load for all three conditions.
thread_local ThreadBlockCache* t_CutCache = nullptr;
// Blocks handed out to threads without a slot, and those of slots given up;
// the lock keeps a slot's count from being seen twice or not at all while
// it moves here.
std::atomic<int64_t> s_Allocations{0};
constinit std::mutex s_CountLock;
thread_local int64_t t_Allocations = 0;
size_t s_ExtraBytes = 0;
GC_push_other_roots_proc s_PushOtherRoots = nullptr;

// A block of a cached size that empties is not handed back to the
// collector's block lists: each collection would otherwise free the few
// hundred blocks a steady stream of touch arrays empties, and every refill
// would split a fresh block off the free lists and set up its header again,
// which cost more than the collection itself. The object at the start of each
// fresh block stays unused and is marked at every collection, so the block is
// never empty: the collector queues it for a lazy sweep of its size instead, and
// a refill sweeps it in place. At most kMaxKeptBlocks (8 MB) are kept, for
// good; blocks past them come and go as the collector decides.
constexpr size_t kMaxKeptBlocks = 2048;
// The collector's block size as Debian builds it; were it another, no refill
// would look whole and no block would be kept.
constexpr uintptr_t kCollectorBlockBytes = 4096;
constinit std::mutex s_KeptBlocksLock;
constinit void* s_KeptBlockMarkers[kMaxKeptBlocks] = {};
std::atomic<size_t> s_KeptBlockCount{0};

constexpr int kMaxRootMarkers = 8;
constinit std::atomic<RootMarker> s_RootMarkers[kMaxRootMarkers] = {};
constinit std::mutex s_RootMarkersLock;

// The collector's hook for roots of its users: runs with the allocation lock
// held and every other registered thread stopped. Besides the root markers it
// marks the cached blocks and the chunks being cut; their lists and chunks
// change only on their own threads.
__attribute__((no_sanitize("thread"))) void GC_CALLBACK MarkOtherRoots()
{
    if (s_PushOtherRoots != nullptr)
        s_PushOtherRoots();
    for (std::atomic<RootMarker>& slot : s_RootMarkers)
    {
        RootMarker marker = slot.load(std::memory_order_acquire);
        if (marker == nullptr)
            break;
        marker();
    }
    const int used = s_BlockCacheSlotsUsed.load(std::memory_order_acquire);
    for (int slot = 0; slot < used; ++slot)
    {
        ThreadBlockCache& cache = s_BlockCaches[slot];
        if (!cache.claimed.load(std::memory_order_acquire))
            continue;
        for (std::atomic<void*>& list : cache.lists)
        {
            void* block = list.load(std::memory_order_relaxed);
            for (; block != nullptr; block = *static_cast<void**>(block))
                GC_set_mark_bit(block);
        }
        if (void* chunk = cache.chunk.load(std::memory_order_relaxed))
            GC_set_mark_bit(chunk);
    }
    const size_t kept = s_KeptBlockCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < kept; ++i)
        GC_set_mark_bit(s_KeptBlockMarkers[i]);
}

// The first call on a thread claims its slot.
[[gnu::noinline]] ThreadBlockCache* ClaimBlockCache()
{
    if (t_BlockCacheSlot == -2)
        return nullptr;
    int slot = -2;
    for (int i = 0; i < kBlockCacheSlots; ++i)
    {
        bool expected = false;
        if (s_BlockCaches[i].claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        {
            slot = i;
            int used = s_BlockCacheSlotsUsed.load(std::memory_order_relaxed);
            while (used < i + 1 && !s_BlockCacheSlotsUsed.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel))
            {
            }
            break;
        }
    }
    t_BlockCacheSlot = slot;
    ThreadBlockCache* const cache = slot >= 0 ? &s_BlockCaches[slot] : nullptr;
    t_CutCache = t_RegisteredHere ? cache : nullptr;
    return cache;
}

inline ThreadBlockCache* CurrentBlockCache()
{
    const int slot = t_BlockCacheSlot;
    if (slot >= 0) [[likely]]
        return &s_BlockCaches[slot];
    return ClaimBlockCache();
}

// The calling thread's slot, for a thread that may have one.
ThreadBlockCache* OwnBlockCache()
{
    return t_RegisteredHere ? CurrentBlockCache() : nullptr;
}

// With a slot the slot's count alone is kept (the thread's own count adds it
// in); without one the thread's and the shared count.
inline void CountAllocation(ThreadBlockCache* cache)
{
    if (cache != nullptr) [[likely]]
    {
        std::atomic<int64_t>& count = cache->allocations;
        count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    else
    {
        ++t_Allocations;
        s_Allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

// Blocks above the cached sizes are counted by bytes: once they add up to
// what was live after the last collection (at least kMinimumLargeBytes), the
// next one runs a collection even when the heap still has room. Left to
// itself the collector waits until the heap is full, and every large array
// then lands in memory last written a whole heap ago, out of every cache;
// collecting by volume keeps the blocks that arrays and strings come from to
// the few megabytes freed a moment earlier, whatever size the heap has grown
// to. The chunks small arrays to fill are cut from count the same way (see
// CutFromChunk); other small objects do not: they refill from blocks of
// their own.
// 8 MB rather than less: a collection costs about what ten copies of a
// 720 KB array into a block out of cache do (its roots and tables are out of
// cache by then too), and over a few megabytes the blocks are out of the
// second-level cache either way.
constexpr size_t kLargeObjectBytes = kLastCachedGranules * GC_GRANULE_BYTES;
// The chunks waiting to be cut from again (written under their lock, see
// KeepSpareChunk) and those taken back since the last collection: the
// collector counts both as live, though none holds a referenced array.
std::atomic<size_t> s_SpareChunkCount{0};
std::atomic<size_t> s_SpareChunksTaken{0};
constexpr size_t kMinimumLargeBytes = size_t{8} << 20;
std::atomic<size_t> s_LargeBytesSinceCollection{0};
std::atomic<size_t> s_LargeBytesPerCollection{kMinimumLargeBytes};
// The collector's own least volume between collections, as it started.
size_t s_CollectorMinimumBytes = 1;

// Runs at the start of every collection, with the allocation lock held.
// While large blocks make up the allocations, the collector's own rule
// (collect once a full heap has seen a third of its scanned size allocated)
// would start every collection a few arrays in, long before the volume does,
// on a heap of a few megabytes: after a span with a megabyte or more of
// large blocks its least volume is raised to theirs for the next span. A
// span with less puts it back, so small objects alone collect as the
// collector decides.
void GC_CALLBACK StartLargeBytesCount()
{
    const size_t large = s_LargeBytesSinceCollection.load(std::memory_order_relaxed);
    GC_set_min_bytes_allocd(large >= kMinimumLargeBytes / 8 ? kMinimumLargeBytes : s_CollectorMinimumBytes);
    s_LargeBytesSinceCollection.store(0, std::memory_order_relaxed);
    s_LargeBytesPerCollection.store(kMinimumLargeBytes, std::memory_order_relaxed);
    s_SpareChunksTaken.store(0, std::memory_order_relaxed);
}

void CountLargeBytes(size_t size)
{
    const size_t before = s_LargeBytesSinceCollection.fetch_add(size, std::memory_order_relaxed);
    const size_t after = before + size;
    size_t limit = s_LargeBytesPerCollection.load(std::memory_order_relaxed);
    if (after < limit || before >= limit) [[likely]]
        return; // below the limit, or another allocation crossed it already
    if (before < kMinimumLargeBytes)
    {
        // The first crossing since the collection: the limit grows to what
        // that collection left live, so a big live heap is not marked every
        // few megabytes. (The heap and free sizes leave out unmapped pages.)
        // Read before the collector's lock is taken: a collection holding it
        // takes the spare chunks' lock.
        const size_t spare = (s_SpareChunkCount.load(std::memory_order_relaxed) + s_SpareChunksTaken.load(std::memory_order_relaxed)) * kArrayChunkBytes;
        GC_word heap = 0, free = 0, sinceCollection = 0;
        GC_get_heap_usage_safe(&heap, &free, nullptr, &sinceCollection, nullptr);
        const size_t used = heap > free ? heap - free : 0;
        const size_t allocated = sinceCollection + spare;
        const size_t live = used > allocated ? used - allocated : 0;
        if (live > limit)
        {
            s_LargeBytesPerCollection.store(live, std::memory_order_relaxed);
            limit = live;
            if (after < limit)
                return;
        }
    }
    // With collection switched off this does nothing, and the count stays
    // past the limit until a collection starts it again.
    GC_gcollect();
}

// The next object on a list is the one the next allocation of its size hands
// out, and its memory was last written a whole collection cycle ago: asking
// for its lines now, for writing, lets the fetch overlap whatever the caller
// does until then, instead of stalling the stores that fill it (and the load
// of its link) at that allocation.
inline void PrefetchObjectForWrite(const void* object, size_t bytes)
{
    if (object == nullptr)
        return;
    const char* line = static_cast<const char*>(object);
    for (size_t offset = 0; offset < bytes; offset += 64)
        PrefetchForWrite(line + offset);
}

// A refill that is a whole block (every object of it, none marked) is a
// fresh one: the object at its start becomes the block's marker while there
// is room. A kept block never comes back whole, as its marker is never free;
// and its refills are told by that marker's mark alone, without a walk of
// the list. (Marks change only in a collection, which stops this thread
// first, so reading one needs no lock here.)
void KeepFreshBlock(std::atomic<void*>& list, size_t objectBytes)
{
    void* const head = list.load(std::memory_order_relaxed);
    if (head == nullptr || s_KeptBlockCount.load(std::memory_order_relaxed) >= kMaxKeptBlocks)
        return;
    const uintptr_t block = reinterpret_cast<uintptr_t>(head) & ~(kCollectorBlockBytes - 1);
    void* const start = reinterpret_cast<void*>(block);
    if (GC_is_marked(start))
        return;
    size_t objects = 0;
    bool startFound = false;
    void* beforeStart = nullptr; // null: the start is the head
    void* previous = nullptr;
    for (void* object = head; object != nullptr; previous = object, object = *static_cast<void**>(object))
    {
        if ((reinterpret_cast<uintptr_t>(object) & ~(kCollectorBlockBytes - 1)) != block)
            return;
        ++objects;
        if (object == start)
        {
            startFound = true;
            beforeStart = previous;
        }
    }
    if (objects != kCollectorBlockBytes / objectBytes || !startFound)
        return;
    {
        std::lock_guard<std::mutex> lock(s_KeptBlocksLock);
        const size_t count = s_KeptBlockCount.load(std::memory_order_relaxed);
        if (count >= kMaxKeptBlocks)
            return;
        // Published before it leaves the list: a collection in between marks
        // it either way.
        s_KeptBlockMarkers[count] = start;
        s_KeptBlockCount.store(count + 1, std::memory_order_release);
    }
    void* const afterStart = *static_cast<void**>(start);
    if (beforeStart == nullptr)
        list.store(afterStart, std::memory_order_relaxed);
    else
        *static_cast<void**>(beforeStart) = afterStart;
}

// Arrays to fill of the cached sizes are cut one after the other from a
// chunk of 64 KB, one pointer-free object of the collector's, in place of an
// object each of blocks of 4 KB. A touch array of every frame that is dropped
// at once then costs the collector a block header, a mark bit and a sweep per
// 150 arrays instead of per 9, and no refill under its lock besides: clearing
// the marks of the few hundred blocks a stream of them fills, and sweeping
// each again, cost more than the arrays' own work. An array is live while
// anything points into it, as the collector keeps every object any interior
// pointer reaches; so its chunk lives as long as the longest-lived array cut
// from it, and a held array may keep up to 64 KB (but no more) from being
// reused: the price of not telling each of them apart. The thread's slot
// marks the chunk it is cutting from, so its rest is never handed out again
// while no array of it is referenced.
// Why 64 KB and not less: each chunk is a large object, and the collector
// finds room for one by trying its free lists from the chunk's size upwards
// one call each (about twenty of them once a collection has merged the freed
// chunks into a few big free blocks), which at 32 KB cost a touch array a
// third of its allocation.
// Chunks count toward the volume that starts a collection as large arrays
// do: by the collector's own rule a heap of chunks that holds little is
// collected every 2 MB, each time for the same cost of its roots.
static_assert(kArrayChunkBytes % kCollectorBlockBytes == 0, "a chunk is whole blocks of the collector's");
constexpr size_t kChunkBytes = kArrayChunkBytes;

// A chunk no array of which is referenced any more is not handed back to
// the collector: a collection puts it here, and the next chunk a thread
// needs comes from here. Taking a fresh chunk from the collector searched
// its free blocks (the freed chunks merged into a few large ones) and split
// one, about a tenth of what a touch array cost. The collector finds the
// dead ones itself: chunks are of a kind of their own whose objects it shows
// to KeepSpareChunk before it frees them, after marking and finalisation,
// so nothing reaches a chunk it hands over. This array is static data and
// so a root: a spare chunk stays marked and is not shown again. At most one
// collection's volume of them (8 MB) is kept, for good.
constexpr size_t kMaxSpareChunks = (size_t{8} << 20) / kChunkBytes;
constinit std::mutex s_SpareChunksLock;
constinit void* s_SpareChunks[kMaxSpareChunks] = {};
int s_ChunkKind = -1;

// Called by the collector, with its lock held and the world running again,
// for each unmarked chunk before it is freed; non-zero keeps it.
int GC_CALLBACK KeepSpareChunk(void* chunk)
{
    std::lock_guard<std::mutex> lock(s_SpareChunksLock);
    const size_t count = s_SpareChunkCount.load(std::memory_order_relaxed);
    if (count == kMaxSpareChunks)
        return 0;
    s_SpareChunks[count] = chunk;
    s_SpareChunkCount.store(count + 1, std::memory_order_relaxed);
    return 1;
}

void* TakeSpareChunk()
{
    std::lock_guard<std::mutex> lock(s_SpareChunksLock);
    const size_t count = s_SpareChunkCount.load(std::memory_order_relaxed);
    if (count == 0)
        return nullptr;
    // Held by this thread's registers and stack from here until its slot
    // holds it.
    void* const chunk = s_SpareChunks[count - 1];
    s_SpareChunks[count - 1] = nullptr;
    s_SpareChunkCount.store(count - 1, std::memory_order_relaxed);
    s_SpareChunksTaken.fetch_add(1, std::memory_order_relaxed);
    return chunk;
}

void* NewChunk()
{
    if (void* spare = TakeSpareChunk())
        return spare;
    // The collector adds the byte past the end to what is asked for.
    return GC_generic_malloc(kChunkBytes - s_ExtraBytes, s_ChunkKind);
}

void* CutFromChunk(size_t bytes, ThreadBlockCache* cache)
{
    char* at = cache->cutAt;
    if (static_cast<size_t>(cache->cutEnd - at) < bytes)
    {
        // Until the slot holds it, the chunk is kept by this thread's
        // registers, which a collection on another thread scans.
        at = static_cast<char*>(NewChunk());
        if (at == nullptr)
            return nullptr;
        cache->chunk.store(at, std::memory_order_relaxed);
        cache->cutEnd = at + kChunkBytes - s_ExtraBytes;
        cache->cutAt = at + bytes;
        // Counted once the slot holds it: a collection this starts marks the
        // chunk through the slot.
        CountLargeBytes(kChunkBytes);
        return at;
    }
    cache->cutAt = at + bytes;
    return at;
}

void* AllocatePointerFree(size_t size, ThreadBlockCache* cache)
{
    const size_t granules = (size + s_ExtraBytes + GC_GRANULE_BYTES - 1) / GC_GRANULE_BYTES;
    if (granules > kLastCachedGranules)
    {
        void* memory = GC_MALLOC_ATOMIC(size);
        if (memory != nullptr)
            CountLargeBytes(size);
        return memory;
    }
    if (granules < kFirstCachedGranules || cache == nullptr)
        return GC_MALLOC_ATOMIC(size);
    std::atomic<void*>& list = cache->lists[granules - kFirstCachedGranules];
    void* block = list.load(std::memory_order_relaxed);
    if (block == nullptr)
    {
        // The collector stores the new list straight into the slot under its
        // lock, so a collection on another thread never finds it unmarked.
        GC_generic_malloc_many(granules * GC_GRANULE_BYTES, GC_I_PTRFREE, reinterpret_cast<void**>(&list));
        KeepFreshBlock(list, granules * GC_GRANULE_BYTES);
        block = list.load(std::memory_order_relaxed);
        if (block == nullptr)
            return GC_MALLOC_ATOMIC(size); // out of memory: the usual report
    }
    void* next = *static_cast<void**>(block);
    list.store(next, std::memory_order_relaxed);
    *static_cast<void**>(block) = nullptr;
    PrefetchObjectForWrite(next, granules * GC_GRANULE_BYTES);
    return block;
}
} // namespace

void Initialize()
{
    std::call_once(s_InitOnce, [] {
        // Script code keeps pointers into the middle of objects (array
        // elements, string characters, coroutine frames).
        GC_set_all_interior_pointers(1);
        // Finalizers wait for RunPendingFinalizers on the main thread instead
        // of running inside whichever allocation triggered a collection.
        GC_set_finalize_on_demand(1);
        GC_set_finalizer_notifier(NoteFinalizersQueued);
        // Mark on the collecting thread: the script heap is small, waking
        // marker threads costs more than it saves, and the engine's job
        // workers already use the other cores.
        GC_set_markers_count(1);
        GC_set_no_dls(1);
        GC_INIT();
        bool onMainThread = getpid() == static_cast<pid_t>(syscall(SYS_gettid));
        dl_iterate_phdr(AddModuleRoots, &onMainThread);
        t_RegisteredHere = true; // the starting thread is registered by GC_INIT
        GC_set_warn_proc(WarnThroughLog);
        GC_set_oom_fn(ReportOutOfMemory);
        GC_allow_register_threads();
        s_ExtraBytes = GC_get_all_interior_pointers() != 0 ? 1 : 0;
        s_PushOtherRoots = GC_get_push_other_roots();
        GC_set_push_other_roots(MarkOtherRoots);
        s_CollectorMinimumBytes = GC_get_min_bytes_allocd();
        // Pointer-free: the collector reads nothing inside a chunk.
        s_ChunkKind = static_cast<int>(GC_new_kind(GC_new_free_list(), 0 | GC_DS_LENGTH, 0, 0));
        GC_register_disclaim_proc(s_ChunkKind, KeepSpareChunk, 0);
        GC_set_start_callback(StartLargeBytesCount);
        std::lock_guard<std::mutex> lock(s_ExcludedLock);
        for (size_t i = 0; i < s_ExcludedCount; ++i)
            GC_exclude_static_roots(s_Excluded[i].begin, s_Excluded[i].end);
        GC_exclude_static_roots(std::begin(s_BlockCaches), std::end(s_BlockCaches));
        GC_exclude_static_roots(std::begin(s_KeptBlockMarkers), std::end(s_KeptBlockMarkers));
        // Addresses of static data only.
        GC_exclude_static_roots(std::begin(s_Excluded), std::end(s_Excluded));
        s_Initialized.store(true, std::memory_order_release);
    });
}

bool IsInitialized()
{
    return s_Initialized.load(std::memory_order_acquire);
}

void* AllocateScanned(size_t size)
{
    CountAllocation(OwnBlockCache());
    void* memory = GC_MALLOC(size);
    if (size > kLargeObjectBytes && memory != nullptr)
        CountLargeBytes(size);
    return memory;
}

void* AllocateAtomic(size_t size)
{
    ThreadBlockCache* cache = OwnBlockCache();
    CountAllocation(cache);
    void* memory = AllocatePointerFree(size, cache);
    if (memory != nullptr)
        std::memset(memory, 0, size);
    return memory;
}

void* AllocateAtomicUncleared(size_t size)
{
    ThreadBlockCache* cache = OwnBlockCache();
    CountAllocation(cache);
    return AllocatePointerFree(size, cache);
}

namespace
{
// A thread's first cut, a thread without a slot, and a cut that needs a new
// chunk: kept out of the usual cut, which then saves no registers.
[[gnu::noinline]] void* CutSmallAtomicUnclearedSlowly(size_t bytes)
{
    ThreadBlockCache* cache = OwnBlockCache();
    if (cache == nullptr)
        return nullptr;
    void* memory = CutFromChunk(bytes, cache);
    if (memory != nullptr)
        CountAllocation(cache);
    return memory;
}
} // namespace

void* AllocateSmallAtomicUncleared(size_t size)
{
    const size_t granules = (size + s_ExtraBytes + GC_GRANULE_BYTES - 1) / GC_GRANULE_BYTES;
    if (granules < kFirstCachedGranules || granules > kLastCachedGranules)
        return nullptr;
    const size_t bytes = granules * GC_GRANULE_BYTES;
    ThreadBlockCache* const cut = t_CutCache;
    if (cut == nullptr) [[unlikely]]
        return CutSmallAtomicUnclearedSlowly(bytes);
    ThreadBlockCache& cache = *cut;
    char* at = cache.cutAt;
    if (static_cast<size_t>(cache.cutEnd - at) < bytes) [[unlikely]]
        return CutSmallAtomicUnclearedSlowly(bytes);
    cache.cutAt = at + bytes;
    CountAllocation(&cache);
    return at;
}

void* AllocateUncollectable(size_t size)
{
    return GC_MALLOC_UNCOLLECTABLE(size);
}

void FreeUncollectable(void* memory)
{
    GC_FREE(memory);
}

bool AddRootMarker(RootMarker marker)
{
    ORVEL_GUARD(marker != nullptr, "Script heap: a root marker cannot be null", false);
    std::lock_guard<std::mutex> lock(s_RootMarkersLock);
    for (std::atomic<RootMarker>& slot : s_RootMarkers)
    {
        RootMarker present = slot.load(std::memory_order_relaxed);
        if (present == marker)
            return true;
        if (present == nullptr)
        {
            slot.store(marker, std::memory_order_release);
            return true;
        }
    }
    ErrorString("Script heap: too many root markers");
    return false;
}

void MarkRange(const void* begin, const void* end)
{
    if (end > begin)
        GC_push_all_eager(const_cast<void*>(begin), const_cast<void*>(end));
}

void* BlockStart(const void* address)
{
    return GC_base(const_cast<void*>(address));
}

void RegisterFinalizer(void* object, FinalizerFunction function)
{
    GC_finalization_proc previous = nullptr;
    void* previousData = nullptr;
    GC_REGISTER_FINALIZER_NO_ORDER(object, RunFinalizer, reinterpret_cast<void*>(function), &previous, &previousData);
    if (previous == nullptr)
        s_FinalizersHeld.fetch_add(1, std::memory_order_relaxed);
}

int64_t HeldFinalizerCount()
{
    return s_FinalizersHeld.load(std::memory_order_relaxed);
}

int InvokeQueuedFinalizers()
{
    s_FinalizersQueued.store(false, std::memory_order_release);
    return GC_invoke_finalizers();
}

void FinalizeAll()
{
    GC_finalize_all();
    s_FinalizersQueued.store(false, std::memory_order_release);
}

bool HasQueuedFinalizers()
{
    return GC_should_invoke_finalizers() != 0;
}

bool ExcludeStaticRange(const void* begin, const void* end)
{
    ORVEL_GUARD(begin != nullptr && end > begin, "Script heap: an empty static range cannot be excluded", false);
    void* const first = const_cast<void*>(begin);
    void* const last = const_cast<void*>(end);
    std::lock_guard<std::mutex> lock(s_ExcludedLock);
    // The collector aborts on overlapping exclusions: a range declared again
    // is already excluded, one that overlaps another is refused.
    for (size_t i = 0; i < s_ExcludedCount; ++i)
    {
        if (s_Excluded[i].begin == first && s_Excluded[i].end == last)
            return true;
        ORVEL_GUARD(last <= s_Excluded[i].begin || first >= s_Excluded[i].end,
                    "Script heap: a static range overlapping an excluded one cannot be excluded", false);
    }
    ORVEL_GUARD(s_ExcludedCount < kMaxExcludedRanges, "Script heap: too many static ranges excluded", false);
    s_Excluded[s_ExcludedCount++] = {first, last};
    if (s_Initialized.load(std::memory_order_acquire))
        GC_exclude_static_roots(first, last);
    return true;
}

void Collect()
{
    GC_gcollect();
}

int64_t AllocationCount()
{
    std::lock_guard<std::mutex> lock(s_CountLock);
    int64_t count = s_Allocations.load(std::memory_order_relaxed);
    const int used = s_BlockCacheSlotsUsed.load(std::memory_order_acquire);
    for (int slot = 0; slot < used; ++slot)
        count += s_BlockCaches[slot].allocations.load(std::memory_order_relaxed);
    return count;
}

int64_t KeptBlockCount()
{
    return static_cast<int64_t>(s_KeptBlockCount.load(std::memory_order_acquire));
}

int64_t SpareChunkCount()
{
    return static_cast<int64_t>(s_SpareChunkCount.load(std::memory_order_relaxed));
}

int64_t ThreadAllocationCount()
{
    const int slot = t_BlockCacheSlot;
    return t_Allocations + (slot >= 0 ? s_BlockCaches[slot].allocations.load(std::memory_order_relaxed) : 0);
}

size_t HeapSize()
{
    return GC_get_heap_size();
}

int64_t CollectionCount()
{
    return static_cast<int64_t>(GC_get_gc_no());
}

bool RegisterCurrentThread()
{
    GC_stack_base base;
    ORVEL_GUARD(GC_get_stack_base(&base) == GC_SUCCESS,
                "Script runtime: cannot find the stack of the attaching thread", false);
    const int result = GC_register_my_thread(&base);
    // A thread someone else registered leaves when they say: it keeps no
    // blocks of its own, which a collection could walk after it left.
    if (result == GC_SUCCESS)
        t_RegisteredHere = true;
    return result == GC_SUCCESS;
}

namespace
{
void ReleaseThreadBlocks()
{
    const int slot = t_BlockCacheSlot;
    t_BlockCacheSlot = -1;
    t_CutCache = nullptr;
    if (slot < 0)
        return;
    ThreadBlockCache& cache = s_BlockCaches[slot];
    {
        std::lock_guard<std::mutex> lock(s_CountLock);
        t_Allocations += cache.allocations.load(std::memory_order_relaxed);
        s_Allocations.fetch_add(cache.allocations.load(std::memory_order_relaxed), std::memory_order_relaxed);
        cache.allocations.store(0, std::memory_order_relaxed);
    }
    // Still registered, so no collection walks the lists while they empty;
    // the objects on them are garbage from here on.
    for (std::atomic<void*>& list : cache.lists)
        list.store(nullptr, std::memory_order_relaxed);
    cache.chunk.store(nullptr, std::memory_order_relaxed);
    cache.cutAt = nullptr;
    cache.cutEnd = nullptr;
    cache.claimed.store(false, std::memory_order_release);
}
} // namespace

void UnregisterCurrentThread()
{
    ReleaseThreadBlocks();
    t_RegisteredHere = false;
    GC_unregister_my_thread();
}

bool IsCurrentThreadRegistered()
{
    return GC_thread_is_registered() != 0;
}

void StopWorld()
{
    GC_stop_world_external();
}

void StartWorld()
{
    GC_start_world_external();
}
} // namespace Durnex::Gc
