#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Serialize/CacheStreamReader.h"
#include "Runtime/Serialize/TransferKind.h"
#include "Runtime/Serialize/TransferOptions.h"

// Reads an object's fields back from their streamed binary form. The creator
// begins the embedded reader on the object's byte range and ends it after
// the read (its out-of-range flag then tells whether the data ran short).
//
// Every count or length taken from the data is checked against the bytes
// left before anything is allocated or copied: a count that cannot fit is
// reported as corrupted data, sets the reader's out-of-range flag and reads
// as 0.
class BinaryReadTransfer : public TransferKindFlags<TransferKind::kRead>
{
public:
    explicit BinaryReadTransfer(TransferOptions options = kNoTransferOptions) : m_Options(options) {}
    BinaryReadTransfer(const BinaryReadTransfer&) = delete;
    BinaryReadTransfer& operator=(const BinaryReadTransfer&) = delete;

    TransferOptions GetOptions() const { return m_Options; }
    bool IsReadingFile() const { return (m_Options & kSerializeForFile) != 0; }
    CacheStreamReader& GetReader() { return m_Reader; }

    // Raw bytes; a negative count is reported and reads nothing.
    void ReadBytes(void* destination, int32_t count);
    void AlignTo4() { m_Reader.AlignTo4(); }
    // Layout versions are the type tree's; present so one body serves all four kinds.
    void SetLayoutVersion(int32_t) {}

    // The byte count of a typeless block, checked against the bytes left (0 when it cannot fit).
    void ReadTypelessSize(int32_t& size);
    // Reads the block's bytes into `destination`, or skips them when it is
    // null, then pads to 4. A size of 0 does nothing at all.
    void ReadTypelessBytes(int32_t size, void* destination);

    // The element count of an array or string whose elements take at least
    // `minElementSize` bytes each in the stream; 0 when they cannot all be
    // there. Elements that take no bytes at all (`minElementSize` 0) are
    // bounded by kMaxCountOfEmptyElements instead. In resource-image mode the
    // header is a count and an offset into the active image instead:
    // `imageData` then receives the address of count * `imageElementSize`
    // bytes there (null when they are missing), and the mode ends. Callers
    // that cannot take image data pass null.
    int32_t ReadArrayCount(size_t minElementSize, const uint8_t** imageData = nullptr, size_t imageElementSize = 0);

    template<class T>
    void ReadValue(T& value) { m_Reader.ReadValue(value); }

    static constexpr int32_t kMaxCountOfEmptyElements = 65536;

    template<class T>
    void Transfer(T& data, const char* name = nullptr, FieldMetaFlags metaFlags = 0);

private:
    // True when `count` elements of `minElementSize` bytes can still follow.
    bool CheckCount(int32_t count, size_t minElementSize);

    TransferOptions m_Options;
    CacheStreamReader m_Reader;
};
