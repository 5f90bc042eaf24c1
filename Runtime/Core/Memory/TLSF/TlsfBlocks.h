#pragma once
// The TLSF heap's block layout, its control structure and the two in-place
// operations that serve nearly every request. Here rather than in Tlsf.cpp
// so that TlsfMalloc and TlsfFree run their common cases inline in the
// caller; everything else stays in Tlsf.cpp.
//
// A block's header is its size word; the pointer to the previous block sits
// in the last 8 bytes of that previous block and is only meaningful while the
// previous block is free. A free block keeps its list links at the start of
// its payload.
//
//   [prevPhys][size|flags][payload ...........................]
//   ^ block               ^ payload = block + 16
//
// The next block starts at payload + size - 8, so a used block costs 8 bytes.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory/MemoryPoisoning.h"

namespace TlsfDetail
{
inline constexpr size_t kAlign = 8;
inline constexpr int kSecondLevelLog2 = 5;
inline constexpr int kSecondLevelCount = 1 << kSecondLevelLog2; // 32 steps per power of two
inline constexpr int kFirstLevelShift = kSecondLevelLog2 + 3;   // below 256 bytes: one linear class of 8-byte steps
inline constexpr size_t kSmallBlock = size_t(1) << kFirstLevelShift;
inline constexpr int kFirstLevelCount = 32 - kFirstLevelShift + 1; // blocks below 4 GiB
inline constexpr size_t kMaxBlock = (size_t(1) << 32) - (size_t(1) << (32 - kSecondLevelLog2));

// kFreeBit and kFlagMask are in Tlsf.h.
inline constexpr size_t kPrevFreeBit = 2;
static_assert(kFlagMask == (kFreeBit | kPrevFreeBit), "the size word keeps two flags");

struct Block
{
    Block* prevPhys;
    size_t sizeAndFlags;
    Block* nextFree;
    Block* prevFree;
};

inline constexpr size_t kPayloadOffset = offsetof(Block, nextFree);     // 16
inline constexpr size_t kUsedOverhead = sizeof(size_t);                 // 8
inline constexpr size_t kMinBlock = sizeof(Block) - sizeof(Block*);     // 24: links + next's prevPhys
inline constexpr size_t kLinksBytes = sizeof(Block*) * 2;
static_assert(offsetof(Block, sizeAndFlags) + sizeof(size_t) == offsetof(Block, nextFree), "the size word lies just below the payload");
} // namespace TlsfDetail

struct TlsfHeap
{
    uint32_t firstLevelMap;
    uint32_t secondLevelMap[TlsfDetail::kFirstLevelCount];
    TlsfDetail::Block* heads[TlsfDetail::kFirstLevelCount][TlsfDetail::kSecondLevelCount];
    char* regionStart;
    char* regionEnd;
    TlsfDetail::Block* firstBlock;
    size_t capacity;
};

namespace TlsfDetail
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
// words it keeps there only for the moment it touches them. The previous
// physical block's word is only touched while that block is free.
template <typename Word>
inline Word ReadPoisonedWord(const Word& word)
{
    UnpoisonMemoryRegion(&word, sizeof(Word));
    Word v = word;
    PoisonMemoryRegion(&word, sizeof(Word));
    return v;
}
template <typename Word>
inline void WritePoisonedWord(Word& word, Word v)
{
    UnpoisonMemoryRegion(&word, sizeof(Word));
    word = v;
    PoisonMemoryRegion(&word, sizeof(Word));
}
inline Block* ReadNextFree(const Block* b) { return ReadPoisonedWord(b->nextFree); }
inline Block* ReadPrevFree(const Block* b) { return ReadPoisonedWord(b->prevFree); }
inline Block* ReadPrevPhys(const Block* b) { return ReadPoisonedWord(b->prevPhys); }
inline void WriteNextFree(Block* b, Block* v) { WritePoisonedWord(b->nextFree, v); }
inline void WritePrevFree(Block* b, Block* v) { WritePoisonedWord(b->prevFree, v); }
inline void WritePrevPhys(Block* b, Block* v) { WritePoisonedWord(b->prevPhys, v); }
inline void PoisonPayload(const Block* b) { PoisonMemoryRegion(PayloadOf(b), SizeOf(b)); }
inline void UnpoisonPayload(const Block* b) { UnpoisonMemoryRegion(PayloadOf(b), SizeOf(b)); }

inline void Mapping(size_t size, int& fl, int& sl)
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

// The smallest size of list (fl, sl), and the first size beyond it: the
// bounds Mapping draws, computed without finding a highest bit (slow on the
// machines measured): whether a block keeps its list is told from these.
inline size_t ListFloor(int fl, int sl)
{
    return fl == 0 ? size_t(sl) << 3 : size_t(kSecondLevelCount + sl) << (fl + kFirstLevelShift - 1 - kSecondLevelLog2);
}
inline size_t ListCeiling(int fl, int sl)
{
    return ListFloor(fl, sl) + (size_t(1) << (fl == 0 ? 3 : fl + kFirstLevelShift - 1 - kSecondLevelLog2));
}

// Rounds the request up to the next list boundary, so any block of the list
// found is large enough: the search never walks a list.
inline void MappingSearch(size_t size, int& fl, int& sl)
{
    if (size >= kSmallBlock)
        size += (size_t(1) << (HighestBit(size) - kSecondLevelLog2)) - 1;
    Mapping(size, fl, sl);
}

inline Block* FindSuitable(TlsfHeap* heap, int& fl, int& sl)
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

inline size_t AdjustRequest(size_t size)
{
    size_t adjusted = AlignUp(size, kAlign);
    return adjusted < kMinBlock ? kMinBlock : adjusted;
}

// The free block b takes the head of list (fl, sl) from the block it
// replaces there, whose successor in the list was `after`; `beyond` is the
// block physically after b.
inline void TakeListHead(TlsfHeap* heap, Block* b, Block* after, Block* beyond, int fl, int sl)
{
    PoisonPayload(b);
    WritePrevPhys(beyond, b);
    WriteNextFree(b, after);
    WritePrevFree(b, nullptr);
    if (after != nullptr)
        WritePrevFree(after, b);
    heap->heads[fl][sl] = b;
}

// The common split: the free block b, head of list (fl, sl), gives its front
// to a request and its rest still belongs to the same list. The rest then
// takes b's place at the head, which leaves the lists and bitmaps exactly as
// taking b out and filing the rest would, with less work. Null when the
// split is not of that kind.
inline void* SplitHeadInPlace(TlsfHeap* heap, Block* b, size_t size, int fl, int sl)
{
    const size_t current = SizeOf(b);
    if (current < size + kUsedOverhead + kMinBlock)
        return nullptr;
    // b is in the list, the rest is smaller: it stays unless below the floor.
    const size_t restSize = current - size - kUsedOverhead;
    if (restSize < ListFloor(fl, sl))
        return nullptr;

    Block* after = ReadNextFree(b);
    UnpoisonPayload(b);
    b->sizeAndFlags = size | (b->sizeAndFlags & kPrevFreeBit); // used now
    Block* rest = NextPhys(b);
    rest->sizeAndFlags = restSize | kFreeBit; // its previous block is used
    // The block after the rest is already marked as after a free block.
    TakeListHead(heap, rest, after, NextPhys(rest), fl, sl);
    return PayloadOf(b);
}

// The common free: the used block b lies between a used block and a free
// block that heads its list, and the two joined belong to that same list.
// b then takes its neighbour's place at the head, which leaves the lists and
// bitmaps exactly as taking the neighbour out and filing the joined block
// would. False when the free is not of that kind.
inline bool MergeIntoNextInPlace(TlsfHeap* heap, Block* b)
{
    if (IsPrevFree(b))
        return false;
    Block* next = NextPhys(b);
    if (!IsFree(next) || ReadPrevFree(next) != nullptr)
        return false;
    int fl, sl;
    Mapping(SizeOf(next), fl, sl);
    // Larger than the neighbour, so in its list unless at the ceiling.
    const size_t joined = SizeOf(b) + SizeOf(next) + kUsedOverhead;
    if (joined >= ListCeiling(fl, sl))
        return false;

    Block* after = ReadNextFree(next);
    b->sizeAndFlags = joined | kFreeBit; // its previous block is used
    // The block beyond is already marked as after a free block.
    TakeListHead(heap, b, after, NextPhys(b), fl, sl);
    return true;
}

// The rest of the work, in Tlsf.cpp: a block taken out of its list whole,
// a free that merges some other way.
void* UseFreeBlock(TlsfHeap* heap, Block* b, size_t adjusted, int fl, int sl);
void FreeMerging(TlsfHeap* heap, Block* b);
} // namespace TlsfDetail

// The common cases of the heap's operations (declared in Tlsf.h).
inline void* TlsfMalloc(TlsfHeap* heap, size_t size)
{
    using namespace TlsfDetail;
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
    return UseFreeBlock(heap, b, adjusted, fl, sl);
}

inline void TlsfFree(TlsfHeap* heap, void* p)
{
    using namespace TlsfDetail;
    if (p == nullptr)
        return;
    Block* b = FromPayload(p);
    if (IsFree(b))
        return; // a second free of the same block must not corrupt the lists
    if (MergeIntoNextInPlace(heap, b))
        return;
    FreeMerging(heap, b);
}
