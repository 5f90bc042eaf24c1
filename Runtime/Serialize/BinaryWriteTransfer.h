#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/CacheStreamWriter.h"
#include "Runtime/Serialize/TransferKind.h"
#include "Runtime/Serialize/TransferOptions.h"

// Writes an object's fields in their streamed binary form. Created with the
// options and the sink; the creator then calls Begin on the embedded writer
// and Finish after the transfer. The platform code names the player the data
// is written for (this player's own unless set); a few classes write another
// form for some platforms. A value the streamed form cannot hold is refused
// with a logged error, and Finish then reports the write as failed.
class BinaryWriteTransfer : public TransferKindFlags<TransferKind::kWrite>
{
public:
    BinaryWriteTransfer(TransferOptions options, CacheWriterBase& writer) : m_Options(options), m_Writer(writer) {}
    BinaryWriteTransfer(const BinaryWriteTransfer&) = delete;
    BinaryWriteTransfer& operator=(const BinaryWriteTransfer&) = delete;

    TransferOptions GetOptions() const { return m_Options; }
    int32_t GetPlatform() const { return m_Platform; }
    void SetPlatform(int32_t platform) { m_Platform = platform; }
    bool IsWritingFile() const { return (m_Options & kSerializeForFile) != 0; }
    CacheStreamWriter& GetWriter() { return m_Writer; }

    void AlignTo4() { m_Writer.AlignTo4(); }
    // Layout versions are the type tree's; present so one body serves all four kinds.
    void SetLayoutVersion(int32_t) {}
    // A negative size (a byte count that wrapped on its way here) is refused
    // and 0 written in its place.
    void WriteTypelessSize(int32_t size);
    // The bytes, then padding to 4.
    void WriteTypelessBytes(int32_t size, const void* source);

    // A container's element count or a string's length, a signed 32-bit field
    // in the streamed form. A larger count is refused: 0 is written in its
    // place (the rest of the object stays readable) and false returned, and the
    // caller then writes no elements.
    bool WriteCount(size_t count);
    enum : size_t { kMaximumCount = 0x7FFFFFFF };

    template<class T>
    void WriteValue(const T& value) { m_Writer.WriteValue(value); }

    template<class T>
    void Transfer(T& data, const char* name = nullptr, FieldMetaFlags metaFlags = 0);

private:
    TransferOptions m_Options;
    int32_t m_Platform = PlayerPlatformCode();
    CacheStreamWriter m_Writer;
};
