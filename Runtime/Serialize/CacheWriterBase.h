#pragma once
#include <cstddef>
#include <cstdint>

// A sink for serialized bytes taken in fixed-size blocks, the counterpart of
// CacheReaderBase.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // Receives the final size once everything was written.
    virtual bool FinishWriting(size_t size) = 0;
    // Makes block `blockIndex` available for writing; [start, end) are its bytes.
    virtual void AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t blockIndex) = 0;
    virtual size_t BlockSize() const = 0;
    // A name for messages.
    virtual const char* StreamName() const = 0;
    virtual size_t DataSize() const = 0;
    virtual void* GetAddressOfMemory() = 0;
};
