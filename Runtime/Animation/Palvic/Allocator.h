#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Core/Memory.h"

namespace palvic::memory
{
// Where the animation records get their memory. Every creator of a runtime
// record takes one and allocates the record and its arrays through it.
class Allocator
{
public:
    virtual ~Allocator() = default;
    // Memory for `size` bytes aligned to `alignment` (a power of two); null
    // when the allocator cannot supply it.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Gives back a block of this allocator; kinds that free only as a whole do nothing.
    virtual void Deallocate(void* block) = 0;

    // A default-constructed T in memory of this allocator; null when there is none.
    template<class T>
    T* Construct(size_t alignment = alignof(T))
    {
        void* memory = Allocate(sizeof(T), alignment);
        return memory != nullptr ? new (memory) T() : nullptr;
    }
};

// The engine heap under one memory label: running out is reported by the
// memory manager, as for any labelled allocation.
class PalvicAllocator : public Allocator
{
public:
    explicit PalvicAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// A bump allocator over a caller's buffer, for copying a tree of records into
// one block: the cursor is aligned up for each request, a request that does
// not fit gets null (the cursor stays), and single frees do nothing. The
// caller owns the buffer and releases it as a whole.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t size);
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

    // Bytes from the start of the buffer to the cursor.
    size_t UsedBytes() const { return static_cast<size_t>(m_Cursor - m_Begin); }
    size_t Capacity() const { return static_cast<size_t>(m_End - m_Begin); }

private:
    uintptr_t m_Begin;
    uintptr_t m_Cursor;
    uintptr_t m_End;
};
} // namespace palvic::memory
