#pragma once
// Address space with no memory behind it, for an engine array that borrows
// more elements than any test could allocate: its size is real, but every
// touch of its elements faults, so code that must refuse such an array
// before reading it shows at once when it reads it.
#include <sys/mman.h>
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"

namespace TestSupport
{
class UnbackedAddressRange
{
public:
    explicit UnbackedAddressRange(size_t bytes) : m_Bytes(bytes)
    {
        void* start = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        m_Start = start == MAP_FAILED ? nullptr : static_cast<uint8_t*>(start);
    }
    ~UnbackedAddressRange()
    {
        if (m_Start != nullptr)
            munmap(m_Start, m_Bytes);
    }
    UnbackedAddressRange(const UnbackedAddressRange&) = delete;
    UnbackedAddressRange& operator=(const UnbackedAddressRange&) = delete;

    // Null when the process has no address space this large: skip the test.
    uint8_t* Start() const { return m_Start; }
    size_t Bytes() const { return m_Bytes; }

    // `array` borrows its first `count` elements (at most Bytes() / sizeof(T)).
    // It frees nothing of them, but must not outlive the range.
    template<class T>
    void LendTo(DynamicArray<T>& array, size_t count) const
    {
        T* first = reinterpret_cast<T*>(m_Start);
        array.Borrow(first, first + count);
    }

private:
    size_t m_Bytes;
    uint8_t* m_Start = nullptr;
};
} // namespace TestSupport
