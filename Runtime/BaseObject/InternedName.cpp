#include "Runtime/BaseObject/InternedName.h"
#include <atomic>
#include <cstring>
#include <new>
#include "Runtime/BaseObject/CommonNames.h"
#include "Runtime/Core/Memory.h"

namespace
{
// Precedes the characters of a heap copy. The count is 32 bits wide and
// saturates, so no number of holders can ever bring it back to zero early.
struct HeapNameHeader
{
    std::atomic<uint32_t> count;
    int32_t label;
};

static_assert(sizeof(HeapNameHeader) == 8, "the characters follow the header at an even address");

HeapNameHeader* HeaderOf(uintptr_t word)
{
    return reinterpret_cast<HeapNameHeader*>((word & ~uintptr_t(1)) - sizeof(HeapNameHeader));
}

void AddReference(HeapNameHeader* header)
{
    uint32_t count = header->count.load(std::memory_order_relaxed);
    while (count != InternedName::kSaturatedCount &&
           !header->count.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
    {
    }
}

// True when this was the last holder.
bool DropReference(HeapNameHeader* header)
{
    uint32_t count = header->count.load(std::memory_order_relaxed);
    while (count != InternedName::kSaturatedCount)
    {
        if (header->count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
            return count == 1;
    }
    return false;
}

uintptr_t MakeHeapCopy(const char* text, MemoryLabel label)
{
    const size_t length = std::strlen(text);
    void* block = AllocateWithLabel(sizeof(HeapNameHeader) + length + 1, 16, label, kAllocateOptionNone, "", __LINE__);
    if (block == nullptr)
        return 0;
    HeapNameHeader* header = new (block) HeapNameHeader;
    header->count.store(1, std::memory_order_relaxed);
    header->label = label;
    char* characters = reinterpret_cast<char*>(header + 1);
    std::memcpy(characters, text, length + 1);
    return reinterpret_cast<uintptr_t>(characters) | 1u;
}
} // namespace

InternedName::InternedName() : m_Word(reinterpret_cast<uintptr_t>(EmptyCommonName()))
{
}

InternedName::InternedName(const InternedName& other) : m_Word(0)
{
    Copy(other);
}

InternedName::InternedName(InternedName&& other) noexcept : m_Word(other.m_Word)
{
    other.m_Word = reinterpret_cast<uintptr_t>(EmptyCommonName());
}

InternedName& InternedName::operator=(const InternedName& other)
{
    Copy(other);
    return *this;
}

InternedName& InternedName::operator=(InternedName&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Word = other.m_Word;
        other.m_Word = reinterpret_cast<uintptr_t>(EmptyCommonName());
    }
    return *this;
}

void InternedName::Release()
{
    if ((m_Word & 1u) != 0)
    {
        HeapNameHeader* header = HeaderOf(m_Word);
        if (DropReference(header))
        {
            const MemoryLabel label = static_cast<MemoryLabel>(header->label);
            header->~HeapNameHeader();
            FreeWithLabel(header, label);
        }
    }
    m_Word = 0;
}

void InternedName::Reset()
{
    Release();
    m_Word = reinterpret_cast<uintptr_t>(EmptyCommonName());
}

void InternedName::Assign(const char* text, MemoryLabel label)
{
    if (text == nullptr)
        text = "";
    // The new word is made before the old one is released: the text may be
    // this name's own characters.
    uintptr_t word = reinterpret_cast<uintptr_t>(FindCommonName(text));
    if (word == 0 && text[0] == '\0')
        word = reinterpret_cast<uintptr_t>(EmptyCommonName());
    if (word == 0)
        word = MakeHeapCopy(text, label);
    // Out of memory (reported by the memory manager): the empty name.
    if (word == 0)
        word = reinterpret_cast<uintptr_t>(EmptyCommonName());
    Release();
    m_Word = word;
}

void InternedName::Copy(const InternedName& other)
{
    // Taken before this holder lets go: `other` may share this name's copy.
    const uintptr_t word = other.m_Word;
    if ((word & 1u) != 0)
        AddReference(HeaderOf(word));
    Release();
    m_Word = word;
}

const char* InternedName::Text() const
{
    if (m_Word == 0)
        return "";
    return reinterpret_cast<const char*>(m_Word & ~uintptr_t(1));
}

uint32_t InternedName::GetReferenceCount() const
{
    if ((m_Word & 1u) == 0)
        return 0;
    return HeaderOf(m_Word)->count.load(std::memory_order_relaxed);
}
