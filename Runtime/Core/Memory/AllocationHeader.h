#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The header of a block of the general heap allocators. A raw region of
// RawSize(size, align) bytes holds the block; the user pointer lies
// 4 + pad bytes in, aligned. The 32-bit word just below it holds
// (size << 1) | (pad != 0); when pad is not 0, the word below that holds pad.
namespace AllocationHeader
{
// The size lives in 31 bits of the header word.
inline constexpr size_t kMaxBlockSize = (size_t(1) << 31) - 1;

inline bool SizeFits(size_t size, int align)
{
    return size <= kMaxBlockSize && align > 0;
}

inline size_t RawSize(size_t size, int align)
{
    return size + static_cast<size_t>(align - 1) + 4;
}

// For a power-of-two alignment (every request from the manager) a mask, not
// a division, which would cost more than the rest of the header's work.
inline uint32_t PadFor(const void* raw, int align)
{
    const uintptr_t a = static_cast<uintptr_t>(align);
    const uintptr_t afterWord = reinterpret_cast<uintptr_t>(raw) + 3;
    if ((a & (a - 1)) == 0)
        return static_cast<uint32_t>((a - 1) - (afterWord & (a - 1)));
    return static_cast<uint32_t>((a - 1) - (afterWord % a));
}

inline uint32_t ReadWord(const void* at)
{
    uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

inline void WriteWord(void* at, uint32_t word)
{
    std::memcpy(at, &word, sizeof(word));
}

inline uint32_t Word(const void* user)
{
    return ReadWord(static_cast<const char*>(user) - 4);
}

inline size_t Size(const void* user)
{
    return Word(user) >> 1;
}

inline uint32_t Pad(const void* user)
{
    return (Word(user) & 1) != 0 ? ReadWord(static_cast<const char*>(user) - 8) : 0;
}

inline char* RawStart(void* user)
{
    return static_cast<char*>(user) - 4 - Pad(user);
}

// Writes the header for a block of `size` bytes whose user pointer lies
// `pad` bytes past the first possible place; returns the user pointer.
inline void* Write(void* raw, size_t size, uint32_t pad)
{
    char* user = static_cast<char*>(raw) + 4 + pad;
    WriteWord(user - 4, static_cast<uint32_t>(size << 1) | (pad != 0 ? 1u : 0u));
    if (pad != 0)
        WriteWord(user - 8, pad);
    return user;
}
} // namespace AllocationHeader
