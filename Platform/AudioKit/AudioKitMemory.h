#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

// All of the kit's own memory: through the allocator callbacks given to
// AudioKitMemoryInitialize, each block labelled with its memory type, else
// 16-byte aligned blocks of the C library.
void* AudioKitAlloc(size_t size, uint32_t type);
void AudioKitFree(void* ptr, uint32_t type);

template <class T, class... Args>
T* AudioKitNew(uint32_t type, Args&&... args)
{
    void* p = AudioKitAlloc(sizeof(T), type);
    if (!p)
        return nullptr;
    // An object whose own buffers are refused (a delay line) is not made at all.
    try
    {
        return new (p) T(std::forward<Args>(args)...);
    }
    catch (const std::bad_alloc&)
    {
        AudioKitFree(p, type);
        return nullptr;
    }
}

template <class T>
void AudioKitDelete(T* object, uint32_t type)
{
    if (!object)
        return;
    object->~T();
    AudioKitFree(object, type);
}

// A standard allocator over the kit's memory with a fixed memory type.
template <class T, uint32_t Type>
struct AudioKitAllocator
{
    using value_type = T;
    template <class U>
    struct rebind
    {
        using other = AudioKitAllocator<U, Type>;
    };
    AudioKitAllocator() = default;
    template <class U>
    AudioKitAllocator(const AudioKitAllocator<U, Type>&) {}
    T* allocate(size_t n)
    {
        void* p = AudioKitAlloc(n * sizeof(T), Type);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { AudioKitFree(p, Type); }
    template <class U>
    bool operator==(const AudioKitAllocator<U, Type>&) const { return true; }
};

template <class T, uint32_t Type = kAudioKitMemoryNormal>
using AudioKitVectorOf = std::vector<T, AudioKitAllocator<T, Type>>;

// Sizing a kit container that the kit's allocator may refuse: false then, with
// the container as it was. On the kit's own threads nothing would catch the
// exception, so the refusal is turned into the kit's out-of-memory result.
template <class Container>
bool AudioKitTryResize(Container& container, size_t size)
{
    try
    {
        container.resize(size);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

template <class Container>
bool AudioKitTryReserve(Container& container, size_t size)
{
    try
    {
        container.reserve(size);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Room for `count` elements, growing as push_back would: a push_back within it
// then never allocates (nor throws), which is what lets a release during a
// mixer block park its object without asking for memory.
template <class Container>
bool AudioKitTryReserveRoom(Container& container, size_t count)
{
    if (container.capacity() >= count)
        return true;
    return AudioKitTryReserve(container, std::max(count, container.capacity() * 2));
}
