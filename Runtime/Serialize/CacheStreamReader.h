#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"

// The read cursor over a block source. It is begun on the byte range of one
// object and refuses reads outside it (the sign of a corrupted file): such a
// read is logged once, sets the out-of-range flag and yields zeros, and every
// later read yields zeros too. Small values are read inline against the
// current block; only values that cross a block boundary take a call.
//
// Within the first block the range end is enforced on every read; in blocks
// entered later the inline path reads on without a test, and the object's
// size check of the file reader reports the overrun.
class CacheStreamReader
{
public:
    CacheStreamReader() = default;
    CacheStreamReader(const CacheStreamReader&) = delete;
    CacheStreamReader& operator=(const CacheStreamReader&) = delete;

    // Opens the readable range [start, start + size) of a source.
    void Begin(CacheReaderBase& source, size_t start, size_t size);
    // Releases the block held and returns the final position.
    size_t End();

    void Seek(size_t position);
    void Read(void* destination, size_t count);
    // Reads bytes that may cross block boundaries through the block cache.
    void ReadSpanningBlocks(void* destination, size_t count);
    void Skip(size_t count);
    // Moves to the next multiple of 4 of the position; the end is not tested here.
    void AlignTo4() { m_Cursor = m_BlockStart + ((static_cast<size_t>(m_Cursor - m_BlockStart) + 3) & ~static_cast<size_t>(3)); }

    // Tests [position, position + count) against the source's size and the
    // range; a failure is logged (once per reader) and sets the out-of-range
    // flag. True while the flag is clear.
    bool CheckRange(size_t position, size_t count)
    {
        // Every object's read asks at its start and end: the passing case inline.
        const size_t end = position + count;
        if (!m_OutOfRange && end >= position && end <= m_DataSize && end <= m_RangeEnd && position >= m_RangeStart)
            return true;
        return CheckRangeReporting(position, count);
    }
    // For counts and lengths read from the data: true when `count` more bytes
    // can still follow the cursor within the range and the source. Otherwise
    // logs one corrupted-data line (once per reader) and sets the flag.
    bool CheckBytesLeft(size_t count);
    // The bytes that can still follow the cursor within the range and the
    // source, for sizes read from the data that are only hints (nothing is
    // reported).
    size_t BytesLeft() const;

    template<class T>
    void ReadValue(T& value)
    {
        if (m_BlockEnd - m_Cursor >= static_cast<ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            ReadSpanningBlocks(&value, sizeof(T));
    }
    void ReadByte(uint8_t& value) { ReadValue(value); }

    size_t GetPosition() const;
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    bool IsOutOfRange() const { return m_OutOfRange; }
    // For damage found by the caller (already reported): reads yield zeros from now on.
    void MarkOutOfRange();
    CacheReaderBase* GetSource() const { return m_Source; }
    const char* GetStreamName() const;

    // Resource images. While an image is active the next array or string
    // header is a size and an offset into that image instead of a count.
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_ResourceImages = group; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImages; }
    void SetActiveResourceImage(ResourceImageSlot slot);
    void ClearActiveResourceImage() { m_ActiveResourceImage = nullptr; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // The active image's bytes [offset, offset + size), or null (logged) when
    // there is no image, it is streamed, or the bytes lie outside it.
    const uint8_t* GetResourceImageData(size_t offset, size_t size);
    void GetStreamedResourceInfo(size_t offset, size_t size, StreamedResource& record) const;

private:
    static constexpr size_t kNoBlock = ~static_cast<size_t>(0);

    void AcquireBlock(size_t blockIndex);
    void ReleaseBlock();
    size_t BlockIndexForPosition(size_t position) const;
    // Bytes from the cursor to the current block's end (0 when it stands past it).
    size_t BytesLeftInBlock() const { return m_Cursor < m_BlockEnd ? static_cast<size_t>(m_BlockEnd - m_Cursor) : 0; }
    void ReportOutOfRange(size_t end, const char* comparison, size_t bound);
    bool CheckRangeReporting(size_t position, size_t count);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Source = nullptr;
    size_t m_BlockIndex = kNoBlock;
    size_t m_BlockSize = 0;
    // The source's size as it was when the range was begun (0 before).
    size_t m_DataSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfRange = false;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageGroup m_ResourceImages;
};
