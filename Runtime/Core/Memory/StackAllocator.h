#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

// One thread's stack of short-lived memory: allocations are pushed on top of
// one block and popped in reverse order; an out-of-order free only marks its
// entry until everything above it is gone. What does not fit goes to the
// allocator of "TempOverflow".
class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int align) override;
    // The common push and pop, inline for the memory manager's temporary
    // path: a push at 16-byte alignment that fits the block, and a pop of the
    // top entry when no freed entry lies right below it. Null or false sends
    // the caller to Allocate or Deallocate, which give the same answers.
    void* TryPush16(size_t size);
    bool TryPopTop(void* p);
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool OwnsBlock(const void* p) const override;
    size_t BlockSize(const void* p) const override;
    void EndOfFrame(bool final) override;
    // Every entry in the block carries one header; counted from the entries
    // rather than kept beside them, so a push and a pop update one counter less.
    size_t OverheadBytes() const override { return kEntryHeader * static_cast<size_t>(BlockCount()); }
    size_t UsedBytesWithOverhead() const override { return UsedBytes() + OverheadBytes(); }
    size_t UsedBytes() const override { return static_cast<size_t>(m_UsedAndEntries & (kOneEntry - 1)); }
    int32_t BlockCount() const override { return static_cast<int32_t>(m_UsedAndEntries >> kEntryCountShift); }

    // Only valid while nothing lives on the stack; the contents are kept.
    void ResizeBlock(size_t size);

    bool IsEmpty() const { return m_Top == nullptr; }
    bool IsTop(const void* p) const { return p != nullptr && p == m_Top; }
    bool InBlock(const void* p) const;
    // For an address inside the block: whether an entry can still live there.
    bool IsLiveInBlock(const void* p) const;
    bool OverflowOwnsBlock(const void* p) const;
    // The size of a live entry of any stack, read from its header.
    static size_t EntrySizeOf(const void* p);

    size_t GetBlockSize() const { return m_BlockSize; }
    const void* Top() const { return m_Top; }
    int64_t OverflowBytes() const { return m_OverflowBytes; }
    int64_t OverflowPeak() const { return m_OverflowPeak; }

private:
    // Entry layout: a header region of round_up(16, align) bytes ends in the
    // previous top (8 bytes, 16 below the user pointer), the size word
    // ((size << 1) | freed, 8 below it) and the flags word (4 below it); the
    // data follows.
    static constexpr size_t kEntryHeader = 16;
    static constexpr uint32_t kFreedBit = 1;
    // Flag: the entry starts where the push start stood when it was pushed,
    // and the entry below it has not changed its end since, so popping it
    // puts the push start back at its header without reading the entry below.
    static constexpr uint32_t kPopRestoresPushStart = 1;
    // The size word keeps 31 bits of size.
    static constexpr size_t kMaxEntrySize = (size_t(1) << 31) - 1;
    // The used bytes (low 40 bits) and the entry count (above them) share one
    // word, so a push or a pop updates one counter.
    static constexpr int kEntryCountShift = 40;
    static constexpr uint64_t kOneEntry = uint64_t(1) << kEntryCountShift;
    void CountPush(size_t size)
    {
        m_UsedAndEntries += size + kOneEntry;
        const size_t used = UsedBytes();
        if (used > m_PeakUsedBytes)
            m_PeakUsedBytes = used;
    }
    void CountPop(size_t size) { m_UsedAndEntries -= size + kOneEntry; }

    static uint32_t& SizeWord(const void* user) { return *reinterpret_cast<uint32_t*>(const_cast<char*>(static_cast<const char*>(user)) - 8); }
    static char*& PreviousTop(const void* user) { return *reinterpret_cast<char**>(const_cast<char*>(static_cast<const char*>(user)) - 16); }
    static uint32_t& FlagsWord(const void* user) { return *reinterpret_cast<uint32_t*>(const_cast<char*>(static_cast<const char*>(user)) - 4); }
    static size_t EntrySize(const void* user) { return SizeWord(user) >> 1; }
    // The size and flags words as one: the inline push writes both with one store.
    static void StoreSizeAndFlags(void* user, uint32_t sizeWord, uint32_t flags)
    {
        const uint64_t both = sizeWord | static_cast<uint64_t>(flags) << 32;
        std::memcpy(static_cast<char*>(user) - 8, &both, 8);
    }
    static uint64_t LoadSizeAndFlags(const void* user)
    {
        uint64_t both;
        std::memcpy(&both, static_cast<const char*>(user) - 8, 8);
        return both;
    }
    // The entry directly above `entry` loses kPopRestoresPushStart: the end
    // of `entry` changed in place. (Out-of-order frees are counted instead.)
    void ForgetRestorableEnd(const char* entry);

    // Where the stack's data ends: after the top entry's data, or the block's start.
    char* StackEnd() const { return EndBelow(m_Top); }
    // Where the stack ends below the entry `top` (null: the empty stack).
    char* EndBelow(const char* top) const { return top != nullptr ? const_cast<char*>(top) + EntrySize(top) : m_Block; }
    static char* AlignUp16(char* p) { return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15)); }
    // Makes `top` the top entry and the push start follow it.
    void SetTop(char* top)
    {
        m_Top = top;
        m_PushStart = AlignUp16(EndBelow(top));
    }
    // Called whenever the block changes.
    void SetBlock(char* block, size_t size);

    char* m_Block;
    size_t m_BlockSize;
    char* m_Top;
    // The block's end and where the next entry at 16-byte alignment begins
    // (the stack's end rounded up to 16), kept so a push reads neither the
    // block's size nor the top's header. The push start does not sit next to
    // the top: a pop would write both with one wide store, which the next
    // pop's read of the top cannot take its value from without a stall.
    char* m_BlockEnd;
    char* m_PushStart;
    // Entries freed out of order and still in the block: while there are
    // any, a pop may have to pass over them, which the inline pop leaves to
    // Deallocate.
    int32_t m_FreedEntries;
    uint64_t m_UsedAndEntries;
    int64_t m_OverflowBytes;
    int64_t m_OverflowPeak;
};

inline void* StackAllocator::TryPush16(size_t size)
{
    char* start = m_PushStart;
    // The header and the data, rounded to 16: the next push starts there.
    const size_t need = (size + kEntryHeader + 15) & ~size_t(15);
    if (size > kMaxEntrySize || m_BlockEnd - start < static_cast<ptrdiff_t>(need))
        return nullptr;
    char* user = start + kEntryHeader;
    UnpoisonMemoryRegion(start, kEntryHeader + size);
    PreviousTop(user) = m_Top;
    StoreSizeAndFlags(user, static_cast<uint32_t>(size << 1), kPopRestoresPushStart);
    m_Top = user;
    m_PushStart = start + need;
    CountPush(size);
    return user;
}

inline bool StackAllocator::TryPopTop(void* p)
{
    if (p != m_Top || p == nullptr)
        return false;
    // The top entry is never marked freed: an out-of-order free marks only
    // entries below the top.
    const uint64_t sizeAndFlags = LoadSizeAndFlags(p);
    if ((sizeAndFlags >> 32 & kPopRestoresPushStart) == 0 || m_FreedEntries != 0)
        return false;
    const size_t size = static_cast<uint32_t>(sizeAndFlags) >> 1;
    char* start = static_cast<char*>(p) - kEntryHeader;
    CountPop(size);
    m_Top = PreviousTop(p);
    m_PushStart = start;
    PoisonMemoryRegion(start, kEntryHeader + size);
    return true;
}
