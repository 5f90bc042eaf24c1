#pragma once
#include <cstddef>
#include <cstdint>

// A source of serialized bytes handed out in fixed-size blocks. Block N
// covers the positions [N * BlockSize(), (N + 1) * BlockSize()); the last
// block may be shorter. A block past the end of the data has no bytes:
// AcquireBlock then gives start == end (possibly null).
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies `size` bytes at `position` straight into `destination`, bypassing any block cache.
    virtual void ReadRange(void* destination, size_t position, size_t size) = 0;
    // Makes block `blockIndex` available and locked; [start, end) are its valid bytes.
    virtual void AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t blockIndex) = 0;
    virtual size_t BlockSize() const = 0;
    // A name for messages.
    virtual const char* StreamName() const = 0;
    virtual size_t DataSize() const = 0;
    // The data's address in memory, for sources that hold it there.
    virtual void* GetAddressOfMemory() = 0;
};
