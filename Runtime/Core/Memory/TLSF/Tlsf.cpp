#include "Runtime/Core/Memory/TLSF/Tlsf.h"
#include <cstdint>
#include <cstring>
#include <new>
#include "Runtime/Core/Memory/MemoryPoisoning.h"

static_assert(sizeof(TlsfHeap) == TlsfDetail::kControlSize, "the header's control size must follow the structure");

using namespace TlsfDetail;

namespace
{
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

void* TlsfDetail::UseFreeBlock(TlsfHeap* heap, Block* b, size_t adjusted, int fl, int sl)
{
    RemoveFree(heap, b, fl, sl);
    return UseFree(heap, b, adjusted);
}

void TlsfDetail::FreeMerging(TlsfHeap* heap, Block* b)
{
    if (IsPrevFree(b))
    {
        Block* prev = ReadPrevPhys(b);
        RemoveFree(heap, prev);
        SetSize(prev, SizeOf(prev) + SizeOf(b) + kUsedOverhead);
        // b's size word stays behind inside the joined block; flagged free,
        // it still tells a second free of b apart (TlsfBlockIsUsed).
        SetFreeFlag(b, true);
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
