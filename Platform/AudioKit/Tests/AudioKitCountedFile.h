#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

namespace audiokit_test
{
// A file handed to the kit through its file callbacks, whose opens and closes
// are counted. Its address is the name the callbacks are given.
struct CountedFile
{
    std::vector<uint8_t> bytes;
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
};

struct CountedFileHandle
{
    CountedFile* file;
    size_t position;
};

inline int CountedFileOpen(const char* name, int, unsigned int* fileSize, void** handle, void**)
{
    auto* file = reinterpret_cast<CountedFile*>(const_cast<char*>(name));
    ++file->opens;
    *fileSize = static_cast<unsigned int>(file->bytes.size());
    *handle = new CountedFileHandle{file, 0};
    return kAudioKitOk;
}

inline int CountedFileClose(void* handle, void*)
{
    auto* h = static_cast<CountedFileHandle*>(handle);
    ++h->file->closes;
    delete h;
    return kAudioKitOk;
}

inline int CountedFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void*)
{
    auto* h = static_cast<CountedFileHandle*>(handle);
    const size_t n = std::min<size_t>(sizeBytes, h->file->bytes.size() - h->position);
    std::memcpy(buffer, h->file->bytes.data() + h->position, n);
    h->position += n;
    *bytesRead = static_cast<unsigned int>(n);
    return n < sizeBytes ? kAudioKitErrFileEndOfData : kAudioKitOk;
}

inline int CountedFileSeek(void* handle, unsigned int position, void*)
{
    auto* h = static_cast<CountedFileHandle*>(handle);
    if (position > h->file->bytes.size())
        return kAudioKitErrFileCouldNotSeek;
    h->position = position;
    return kAudioKitOk;
}
// The callbacks above in a creation record: the sound's name is then the
// address of its CountedFile.
inline void UseCountedFileCallbacks(AudioKitCreateSoundInfo& info)
{
    info.fileOpen = CountedFileOpen;
    info.fileClose = CountedFileClose;
    info.fileRead = CountedFileRead;
    info.fileSeek = CountedFileSeek;
}
} // namespace audiokit_test
