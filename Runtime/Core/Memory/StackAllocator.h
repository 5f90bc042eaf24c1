#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory/BaseAllocator.h"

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
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool OwnsBlock(const void* p) const override;
    size_t BlockSize(const void* p) const override;
    void EndOfFrame(bool final) override;

    // Only valid while nothing lives on the stack; the contents are kept.
    void ResizeBlock(size_t size);

    bool IsEmpty() const { return m_Top == nullptr; }
    bool IsTop(const void* p) const { return p != nullptr && p == m_Top; }
    bool InBlock(const void* p) const;
    bool OverflowOwnsBlock(const void* p) const;
    // The size of a live entry of any stack, read from its header.
    static size_t EntrySizeOf(const void* p);

    size_t GetBlockSize() const { return m_BlockSize; }
    const void* Top() const { return m_Top; }
    int64_t OverflowBytes() const { return m_OverflowBytes; }
    int64_t OverflowPeak() const { return m_OverflowPeak; }

private:
    char* StackEnd() const;

    char* m_Block;
    size_t m_BlockSize;
    char* m_Top;
    int64_t m_OverflowBytes;
    int64_t m_OverflowPeak;
};
