#include "Runtime/Core/Memory/TLSF/Tlsf.h"
#include <cstdint>
#include <cstring>
#include <new>
#include "Runtime/Core/Memory/MemoryPoisoning.h"

// Block layout. A block's header is its size word; the pointer to the
// previous block sits in the last 8 bytes of that previous block and is only
// meaningful while the previous block is free. A free block keeps its list
// links at the start of its payload.
//
//   [prevPhys][size|flags][payload ...........................]
//   ^ block               ^ payload = block + 16
//
// The next block starts at payload + size - 8, so a used block costs 8 bytes.

namespace
{
const size_t kAlign = 8;
const int kSecondLevelLog2 = 5;
const int kSecondLevelCount = 1 << kSecondLevelLog2;     // 32 steps per power of two
const int kFirstLevelShift = kSecondLevelLog2 + 3;       // below 256 bytes: one linear class of 8-byte steps
const size_t kSmallBlock = size_t(1) << kFirstLevelShift;
const int kFirstLevelCount = 32 - kFirstLevelShift + 1;  // blocks below 4 GiB
const size_t kMaxBlock = (size_t(1) << 32) - (size_t(1) << (32 - kSecondLevelLog2));

const size_t kFreeBit = 1;
const size_t kPrevFreeBit = 2;
const size_t kFlagMask = kFreeBit | kPrevFreeBit;

struct Block
{
    Block* prevPhys;
    size_t sizeAndFlags;
    Block* nextFree;
    Block* prevFree;
};

const size_t kPayloadOffset = offsetof(Block, nextFree);          // 16
const size_t kUsedOverhead = sizeof(size_t);                      // 8
const size_t kMinBlock = sizeof(Block) - sizeof(Block*);          // 24: links + next's prevPhys
const size_t kLinksBytes = sizeof(Block*) * 2;
}

struct TlsfHeap
{
    uint32_t firstLevelMap;
    uint32_t secondLevelMap[kFirstLevelCount];
    Block* heads[kFirstLevelCount][kSecondLevelCount];
    char* regionStart;
    char* regionEnd;
    Block* firstBlock;
    size_t capacity;
};
static_assert(sizeof(TlsfHeap) == TlsfDetail::kControlSize, "the header's control size must follow the structure");
static_assert(offsetof(Block, sizeAndFlags) + sizeof(size_t) == offsetof(Block, nextFree), "the size word lies just below the payload");

namespace
{
inline size_t AlignUp(size_t x, size_t a) { return (x + a - 1) & ~(a - 1); }
inline int HighestBit(size_t x) { return 63 - __builtin_clzll(x); }
inline int LowestBit(uint32_t x) { return __builtin_ctz(x); }

inline size_t SizeOf(const Block* b) { return b->sizeAndFlags & ~kFlagMask; }
inline bool IsFree(const Block* b) { return (b->sizeAndFlags & kFreeBit) != 0; }
inline bool IsPrevFree(const Block* b) { return (b->sizeAndFlags & kPrevFreeBit) != 0; }
inline void SetSize(Block* b, size_t size) { b->sizeAndFlags = size | (b->sizeAndFlags & kFlagMask); }
inline void SetFreeFlag(Block* b, bool f) { b->sizeAndFlags = f ? (b->sizeAndFlags | kFreeBit) : (b->sizeAndFlags & ~kFreeBit); }
inline void SetPrevFreeFlag(Block* b, bool f) { b->sizeAndFlags = f ? (b->sizeAndFlags | kPrevFreeBit) : (b->sizeAndFlags & ~kPrevFreeBit); }

inline char* PayloadOf(const Block* b) { return const_cast<char*>(reinterpret_cast<const char*>(b)) + kPayloadOffset; }
inline Block* FromPayload(const void* p) { return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kPayloadOffset); }
inline Block* NextPhys(const Block* b) { return reinterpret_cast<Block*>(PayloadOf(b) + SizeOf(b) - kUsedOverhead); }

// Free payloads stay poisoned in sanitizer builds; the heap opens the few
// words it keeps there only for the moment it touches them.
inline Block* ReadNextFree(const Block* b)
{
    UnpoisonMemoryRegion(&b->nextFree, sizeof(Block*));
    Block* v = b->nextFree;
    PoisonMemoryRegion(&b->nextFree, sizeof(Block*));
    return v;
}
inline Block* ReadPrevFree(const Block* b)
{
    UnpoisonMemoryRegion(&b->prevFree, sizeof(Block*));
    Block* v = b->prevFree;
    PoisonMemoryRegion(&b->prevFree, sizeof(Block*));
    return v;
}
inline void WriteNextFree(Block* b, Block* v)
{
    UnpoisonMemoryRegion(&b->nextFree, sizeof(Block*));
    b->nextFree = v;
    PoisonMemoryRegion(&b->nextFree, sizeof(Block*));
}
inline void WritePrevFree(Block* b, Block* v)
{
    UnpoisonMemoryRegion(&b->prevFree, sizeof(Block*));
    b->prevFree = v;
    PoisonMemoryRegion(&b->prevFree, sizeof(Block*));
}
// Only called while the previous block is free, i.e. the word is poisoned.
inline Block* ReadPrevPhys(const Block* b)
{
    UnpoisonMemoryRegion(&b->prevPhys, sizeof(Block*));
    Block* v = b->prevPhys;
    PoisonMemoryRegion(&b->prevPhys, sizeof(Block*));
    return v;
}
inline void WritePrevPhys(Block* b, Block* v)
{
    UnpoisonMemoryRegion(&b->prevPhys, sizeof(Block*));
    b->prevPhys = v;
    PoisonMemoryRegion(&b->prevPhys, sizeof(Block*));
}
inline void PoisonPayload(const Block* b) { PoisonMemoryRegion(PayloadOf(b), SizeOf(b)); }
inline void UnpoisonPayload(const Block* b) { UnpoisonMemoryRegion(PayloadOf(b), SizeOf(b)); }

void Mapping(size_t size, int& fl, int& sl)
{
    if (size < kSmallBlock)
    {
        fl = 0;
        sl = static_cast<int>(size / (kSmallBlock / kSecondLevelCount));
    }
    else
    {
        int top = HighestBit(size);
        sl = static_cast<int>(size >> (top - kSecondLevelLog2)) ^ kSecondLevelCount;
        fl = top - (kFirstLevelShift - 1);
    }
}

// Rounds the request up to the next list boundary, so any block of the list
// found is large enough: the search never walks a list.
void MappingSearch(size_t size, int& fl, int& sl)
{
    if (size >= kSmallBlock)
        size += (size_t(1) << (HighestBit(size) - kSecondLevelLog2)) - 1;
    Mapping(size, fl, sl);
}

Block* FindSuitable(TlsfHeap* heap, int& fl, int& sl)
{
    uint32_t slMap = heap->secondLevelMap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        uint32_t flMap = fl + 1 < 32 ? heap->firstLevelMap & (~0u << (fl + 1)) : 0;
        if (flMap == 0)
            return nullptr;
        fl = LowestBit(flMap);
        slMap = heap->secondLevelMap[fl];
    }
    sl = LowestBit(slMap);
    return heap->heads[fl][sl];
}

void RemoveFree(TlsfHeap* heap, Block* b, int fl, int sl)
{
    Block* prev = ReadPrevFree(b);
    Block* next = ReadNextFree(b);
    if (next != nullptr)
        WritePrevFree(next, prev);
    if (prev != nullptr)
        WriteNextFree(prev, next);
    else
    {
        heap->heads[fl][sl] = next;
        if (next == nullptr)
        {
            heap->secondLevelMap[fl] &= ~(1u << sl);
            if (heap->secondLevelMap[fl] == 0)
                heap->firstLevelMap &= ~(1u << fl);
        }
    }
}

void RemoveFree(TlsfHeap* heap, Block* b)
{
    int fl, sl;
    Mapping(SizeOf(b), fl, sl);
    RemoveFree(heap, b, fl, sl);
}

void InsertFree(TlsfHeap* heap, Block* b)
{
    int fl, sl;
    Mapping(SizeOf(b), fl, sl);
    Block* head = heap->heads[fl][sl];
    WriteNextFree(b, head);
    WritePrevFree(b, nullptr);
    if (head != nullptr)
        WritePrevFree(head, b);
    heap->heads[fl][sl] = b;
    heap->firstLevelMap |= 1u << fl;
    heap->secondLevelMap[fl] |= 1u << sl;
}

// Marks b free, tells its neighbour and files it. b's payload is poisoned.
void MakeFree(TlsfHeap* heap, Block* b)
{
    SetFreeFlag(b, true);
    Block* next = NextPhys(b);
    SetPrevFreeFlag(next, true);
    PoisonPayload(b);
    WritePrevPhys(next, b);
    InsertFree(heap, b);
}

// Cuts the tail beyond `size` off a used block (whose payload is open) and
// returns it to the heap, merged with a free block after it.
void TrimUsed(TlsfHeap* heap, Block* b, size_t size)
{
    if (SizeOf(b) < size + kUsedOverhead + kMinBlock)
        return;
    Block* rest = reinterpret_cast<Block*>(PayloadOf(b) + size - kUsedOverhead);
    size_t restSize = SizeOf(b) - size - kUsedOverhead;
    rest->sizeAndFlags = restSize; // used, previous used
    SetSize(b, size);
    Block* next = NextPhys(rest);
    if (IsFree(next))
    {
        RemoveFree(heap, next);
        SetSize(rest, SizeOf(rest) + SizeOf(next) + kUsedOverhead);
    }
    MakeFree(heap, rest);
}

// A free block leaves its list for use: open it, give back what is spare.
void* UseFree(TlsfHeap* heap, Block* b, size_t size)
{
    UnpoisonPayload(b);
    SetFreeFlag(b, false);
    SetPrevFreeFlag(NextPhys(b), false);
    TrimUsed(heap, b, size);
    return PayloadOf(b);
}

// The common split: the free block b, head of list (fl, sl), gives its front
// to a request and its rest still belongs to the same list. The rest then
// takes b's place at the head, which leaves the lists and bitmaps exactly as
// taking b out and filing the rest would, with less work. Null when the
// split is not of that kind.
void* SplitHeadInPlace(TlsfHeap* heap, Block* b, size_t size, int fl, int sl)
{
    const size_t current = SizeOf(b);
    if (current < size + kUsedOverhead + kMinBlock)
        return nullptr;
    const size_t restSize = current - size - kUsedOverhead;
    int restFl, restSl;
    Mapping(restSize, restFl, restSl);
    if (restFl != fl || restSl != sl)
        return nullptr;

    Block* after = ReadNextFree(b);
    UnpoisonPayload(b);
    b->sizeAndFlags = size | (b->sizeAndFlags & kPrevFreeBit); // used now
    Block* rest = NextPhys(b);
    rest->sizeAndFlags = restSize | kFreeBit; // its previous block is used
    Block* next = NextPhys(rest);             // already marked as after a free block
    PoisonPayload(rest);
    WritePrevPhys(next, rest);
    WriteNextFree(rest, after);
    WritePrevFree(rest, nullptr);
    if (after != nullptr)
        WritePrevFree(after, rest);
    heap->heads[fl][sl] = rest;
    return PayloadOf(b);
}

// The common free: the used block b lies between a used block and a free
// block that heads its list, and the two joined belong to that same list.
// b then takes its neighbour's place at the head, which leaves the lists and
// bitmaps exactly as taking the neighbour out and filing the joined block
// would. False when the free is not of that kind.
bool MergeIntoNextInPlace(TlsfHeap* heap, Block* b)
{
    if (IsPrevFree(b))
        return false;
    Block* next = NextPhys(b);
    if (!IsFree(next) || ReadPrevFree(next) != nullptr)
        return false;
    int fl, sl;
    Mapping(SizeOf(next), fl, sl);
    const size_t joined = SizeOf(b) + SizeOf(next) + kUsedOverhead;
    int joinedFl, joinedSl;
    Mapping(joined, joinedFl, joinedSl);
    if (joinedFl != fl || joinedSl != sl)
        return false;

    Block* after = ReadNextFree(next);
    b->sizeAndFlags = joined | kFreeBit; // its previous block is used
    Block* beyond = NextPhys(b);          // already marked as after a free block
    PoisonPayload(b);
    WritePrevPhys(beyond, b);
    WriteNextFree(b, after);
    WritePrevFree(b, nullptr);
    if (after != nullptr)
        WritePrevFree(after, b);
    heap->heads[fl][sl] = b;
    return true;
}

inline size_t AdjustRequest(size_t size)
{
    size_t adjusted = AlignUp(size, kAlign);
    return adjusted < kMinBlock ? kMinBlock : adjusted;
}
}

TlsfHeap* TlsfCreate(void* memory, size_t bytes)
{
    if (memory == nullptr)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    uintptr_t control = AlignUp(start, alignof(TlsfHeap));
    uintptr_t end = start + bytes;
    uintptr_t pool = AlignUp(control + sizeof(TlsfHeap), kAlign);
    // First block's header, its payload and the end marker's size word.
    if (end < pool || (end - pool) < kPayloadOffset + kMinBlock + kUsedOverhead)
        return nullptr;

    TlsfHeap* heap = new (reinterpret_cast<void*>(control)) TlsfHeap();
    heap->regionStart = static_cast<char*>(memory);
    heap->regionEnd = reinterpret_cast<char*>(end);

    size_t poolBytes = (end - pool) & ~(kAlign - 1);
    size_t size = poolBytes - kPayloadOffset - kUsedOverhead;
    if (size > kMaxBlock)
        size = kMaxBlock;

    Block* first = reinterpret_cast<Block*>(pool);
    first->sizeAndFlags = size; // the first block has no previous one
    Block* last = NextPhys(first);
    last->sizeAndFlags = 0;     // zero-size used block marks the end
    heap->firstBlock = first;
    heap->capacity = size;
    MakeFree(heap, first);
    return heap;
}

void TlsfDestroy(TlsfHeap* heap)
{
    if (heap != nullptr)
        UnpoisonMemoryRegion(heap->regionStart, heap->regionEnd - heap->regionStart);
}

void* TlsfMalloc(TlsfHeap* heap, size_t size)
{
    if (size > kMaxBlock)
        return nullptr;
    size_t adjusted = AdjustRequest(size);
    int fl, sl;
    MappingSearch(adjusted, fl, sl);
    if (fl >= kFirstLevelCount)
        return nullptr;
    Block* b = FindSuitable(heap, fl, sl);
    if (b == nullptr)
        return nullptr;
    if (void* p = SplitHeadInPlace(heap, b, adjusted, fl, sl))
        return p;
    RemoveFree(heap, b, fl, sl);
    return UseFree(heap, b, adjusted);
}

void TlsfFree(TlsfHeap* heap, void* p)
{
    if (p == nullptr)
        return;
    Block* b = FromPayload(p);
    if (IsFree(b))
        return; // a second free of the same block must not corrupt the lists
    if (MergeIntoNextInPlace(heap, b))
        return;
    if (IsPrevFree(b))
    {
        Block* prev = ReadPrevPhys(b);
        RemoveFree(heap, prev);
        SetSize(prev, SizeOf(prev) + SizeOf(b) + kUsedOverhead);
        b = prev;
    }
    Block* next = NextPhys(b);
    if (IsFree(next))
    {
        RemoveFree(heap, next);
        SetSize(b, SizeOf(b) + SizeOf(next) + kUsedOverhead);
    }
    MakeFree(heap, b);
}

void* TlsfRealloc(TlsfHeap* heap, void* p, size_t size)
{
    if (p == nullptr)
        return TlsfMalloc(heap, size);
    if (size == 0)
    {
        TlsfFree(heap, p);
        return nullptr;
    }
    if (size > kMaxBlock)
        return nullptr;

    Block* b = FromPayload(p);
    size_t current = SizeOf(b);
    size_t adjusted = AdjustRequest(size);
    if (adjusted > current)
    {
        Block* next = NextPhys(b);
        size_t joined = current + SizeOf(next) + kUsedOverhead;
        if (!IsFree(next) || joined < adjusted)
        {
            void* moved = TlsfMalloc(heap, size);
            if (moved == nullptr)
                return nullptr;
            std::memcpy(moved, p, current < size ? current : size);
            TlsfFree(heap, p);
            return moved;
        }
        RemoveFree(heap, next);
        UnpoisonPayload(next);
        UnpoisonMemoryRegion(next, kPayloadOffset);
        SetSize(b, joined);
        SetPrevFreeFlag(NextPhys(b), false);
    }
    TrimUsed(heap, b, adjusted);
    return p;
}

size_t TlsfCapacity(const TlsfHeap* heap)
{
    return heap->capacity;
}

bool TlsfCheck(const TlsfHeap* heap)
{
    // The physical chain: flags agree with the neighbours, no two free blocks
    // touch, and every free block is found through the prevPhys of the next.
    size_t freeInChain = 0;
    bool prevFree = false;
    const Block* b = heap->firstBlock;
    const char* end = heap->regionEnd;
    for (;;)
    {
        // Size words are never poisoned; one that is means the chain went astray.
        if (reinterpret_cast<const char*>(b) + kPayloadOffset > end || IsMemoryPoisoned(&b->sizeAndFlags, sizeof(size_t)))
            return false;
        if (IsPrevFree(b) != prevFree)
            return false;
        if (SizeOf(b) == 0)
            break;
        if (SizeOf(b) % kAlign != 0 || PayloadOf(b) + SizeOf(b) > end)
            return false;
        bool free = IsFree(b);
        if (free)
        {
            if (prevFree || SizeOf(b) < kMinBlock || ReadPrevPhys(NextPhys(b)) != b)
                return false;
            ++freeInChain;
        }
        prevFree = free;
        b = NextPhys(b);
    }
    if (IsFree(b))
        return false;

    // The lists: bitmaps match the heads, members are free and in the right list.
    size_t freeInLists = 0;
    for (int fl = 0; fl < kFirstLevelCount; ++fl)
    {
        bool flBit = (heap->firstLevelMap >> fl) & 1u;
        if (flBit != (heap->secondLevelMap[fl] != 0))
            return false;
        for (int sl = 0; sl < kSecondLevelCount; ++sl)
        {
            const Block* head = heap->heads[fl][sl];
            bool slBit = (heap->secondLevelMap[fl] >> sl) & 1u;
            if (slBit != (head != nullptr))
                return false;
            const Block* prev = nullptr;
            for (const Block* m = head; m != nullptr; m = ReadNextFree(m))
            {
                int mfl, msl;
                Mapping(SizeOf(m), mfl, msl);
                if (!IsFree(m) || mfl != fl || msl != sl || ReadPrevFree(m) != prev)
                    return false;
                if (++freeInLists > freeInChain)
                    return false;
                prev = m;
            }
        }
    }
    return freeInLists == freeInChain;
}

void TlsfWalkHeap(const TlsfHeap* heap, TlsfWalker walker, void* user)
{
    for (const Block* b = heap->firstBlock; SizeOf(b) != 0; b = NextPhys(b))
        walker(PayloadOf(b), SizeOf(b), !IsFree(b), user);
}
