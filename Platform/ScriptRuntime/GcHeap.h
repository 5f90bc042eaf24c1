#pragma once
// Private: the one place that includes the collector's header.
#include <cstddef>
#include <cstdint>

namespace Durnex::Gc
{
// Starts the collector on the calling thread (idempotent).
void Initialize();
bool IsInitialized();

// Zero-filled memory that the collector scans for pointers; null on failure.
void* AllocateScanned(size_t size);
// Zero-filled memory that holds no pointers (strings, primitive arrays).
void* AllocateAtomic(size_t size);
// The same left as the collector hands it out: the caller writes all of it.
void* AllocateAtomicUncleared(size_t size);
// Pointer-free memory of the sizes cut from chunks (about 400 bytes to
// 1 KB), uncleared and cut from a chunk the thread fills
// one object after the other, which lives while any object cut from it is
// referenced; null, with nothing allocated or counted, for any other size or a
// thread without a chunk slot: the caller then takes the general path.
void* AllocateSmallAtomicUncleared(size_t size);
// The size of those chunks: one object of the collector's each.
constexpr size_t kArrayChunkBytes = size_t{64} << 10;
// Blocks of the sizes above kept for good as blocks of their size: each keeps
// one object unused, so no collection frees it, and a refill sweeps it again.
int64_t KeptBlockCount();
// Chunks that collections found unreferenced, waiting to be cut from again
// (at most 8 MB of them, kept for good).
int64_t SpareChunkCount();
// Scanned memory that is never collected; freed explicitly.
void* AllocateUncollectable(size_t size);
void FreeUncollectable(void* memory);
// Native memory that may hold script pointers, and is not worth scanning
// whole, is marked by a root marker: a function every collection calls with
// the world stopped and the allocation lock held, which hands MarkRange the
// parts in use. It may run inside any code of its owner, so it takes no lock.
// False, with a logged error, when the list is full; the same marker again is
// kept once. May be called before the collector starts.
typedef void (*RootMarker)();
bool AddRootMarker(RootMarker marker);
// Marks what [begin, end) points at; from a root marker only.
void MarkRange(const void* begin, const void* end);
// Start of the collected block that holds `address`; null when none.
void* BlockStart(const void* address);

typedef void (*FinalizerFunction)(void* object);
// The same object again keeps one finalizer, the later function.
void RegisterFinalizer(void* object, FinalizerFunction function);
// Objects registered whose finalizer has not run yet (queued ones too).
// Every collection walks the collector's table of them, which never shrinks.
int64_t HeldFinalizerCount();
// Runs finalizers the collector has queued; returns how many ran.
int InvokeQueuedFinalizers();
// Runs the finalizer of every object that still has one, reachable or not
// (the runtime's shutdown: no finalizer may run after its classes are gone).
void FinalizeAll();
bool HasQueuedFinalizers();

// Static storage the collector never scans (declared before or after it
// starts); false, with a logged error, for an empty range, one overlapping
// another excluded range, or a full list. The same range again is kept.
bool ExcludeStaticRange(const void* begin, const void* end);
void Collect();
size_t HeapSize();
// Collections run since the collector started.
int64_t CollectionCount();
// Collected blocks handed out since the process started.
int64_t AllocationCount();
// The same count for the calling thread only.
int64_t ThreadAllocationCount();

// Thread registration with the collector.
bool RegisterCurrentThread();   // false when it was registered already
// Drops the calling thread's free blocks for small pointer-free objects first.
void UnregisterCurrentThread();
bool IsCurrentThreadRegistered();

// Stops and restarts every other registered thread.
void StopWorld();
void StartWorld();
} // namespace Durnex::Gc
