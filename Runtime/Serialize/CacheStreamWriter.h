#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Serialize/CacheWriterBase.h"

// The write cursor over a block sink. Small values are written inline while
// they end strictly before the current block's end; a write that ends
// exactly at a block end therefore moves the cursor on to the next block.
class CacheStreamWriter
{
public:
    CacheStreamWriter() = default;
    explicit CacheStreamWriter(CacheWriterBase& writer) : m_Writer(&writer) {}
    CacheStreamWriter(const CacheStreamWriter&) = delete;
    CacheStreamWriter& operator=(const CacheStreamWriter&) = delete;

    // Starts at the beginning of block 0.
    void Begin(CacheWriterBase& writer);
    // Releases the block held and hands the final size to the writer. False
    // when the writer refused it, a block could not be had (its bytes were
    // dropped) or something could not be written.
    bool Finish();
    // Records that a value could not be written in its streamed form (the
    // error is logged where it happened); Finish then fails.
    void MarkFailed() { m_Failed = true; }

    void Write(const void* source, size_t count);
    // Writes bytes that may cross block boundaries.
    void WriteSpanningBlocks(const void* source, size_t count);
    void LockBlockForPosition(size_t position);
    // Pads with zero bytes to the next multiple of 4 of the position.
    void AlignTo4();

    template<class T>
    void WriteValue(const T& value)
    {
        if (m_BlockEnd - m_Cursor > static_cast<ptrdiff_t>(sizeof(T)))
        {
            std::memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            WriteSpanningBlocks(&value, sizeof(T));
    }
    void WriteByte(uint8_t value) { WriteValue(value); }
    void WriteChar(char value) { WriteValue(value); }

    size_t Position() const;
    CacheWriterBase* GetWriter() const { return m_Writer; }
    // The sink's name for messages.
    const char* StreamName() const { return m_Writer != nullptr ? m_Writer->StreamName() : ""; }

private:
    void AcquireBlock(size_t blockIndex);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_BlockIndex = -1;
    CacheWriterBase* m_Writer = nullptr;
    bool m_Failed = false;
    bool m_LostBlock = false;
};
