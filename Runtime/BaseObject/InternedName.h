#pragma once
#include <cstdint>
#include "Runtime/Core/Memory.h"

// An object's name in one pointer-sized word: either an entry of the
// common-names table (low bit 0; shared and never freed) or, with the low
// bit set, the characters of a heap copy whose header holds the reference
// count and the memory label it was allocated under. Copies share the heap
// copy; the last release frees it. Holders on different threads may copy
// and release concurrently.
class InternedName
{
public:
    // The empty name.
    InternedName();
    InternedName(const InternedName& other);
    InternedName(InternedName&& other) noexcept;
    ~InternedName() { Release(); }
    InternedName& operator=(const InternedName& other);
    InternedName& operator=(InternedName&& other) noexcept;

    // Drops this holder; the word becomes 0 (no name at all).
    void Release();
    // Releases, then holds the empty name.
    void Reset();
    // A common name is shared; any other text gets a heap copy of its own
    // under `label`. A null text is taken as the empty one.
    void Assign(const char* text, MemoryLabel label);
    // Shares the other holder's name.
    void Copy(const InternedName& other);

    // The characters; "" also after a release.
    const char* Text() const;
    bool IsHeapCopy() const { return (m_Word & 1u) != 0; }
    uintptr_t GetRawWord() const { return m_Word; }

    // Reference count of a heap copy (0 for a shared entry). The count
    // saturates instead of wrapping: a name held that often is never freed.
    uint32_t GetReferenceCount() const;
    static constexpr uint32_t kSaturatedCount = 0xFFFFFFFFu;

private:
    uintptr_t m_Word;
};
