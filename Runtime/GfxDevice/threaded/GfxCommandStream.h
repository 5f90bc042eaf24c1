#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Core/Threads.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"

// The framing both sides of the device client's command stream share. Every
// record is one reservation of the stream; the reader stays in step only by
// making the writer's reservations in the writer's order, so each write
// operation here has exactly one read counterpart.
//
// Bulk payloads go inline while they fit comfortably (at most half the ring)
// or while a display list is recorded; larger ones travel in 4096-byte chunks
// with a marker word after each, so an array larger than the ring can pass.
namespace GfxCommandStream
{
enum : uint32_t
{
    kPayloadChunkSize = 4096,
    kReadBackChunkSize = 16384,
    // What the worker answers to the capabilities read-back.
    kCapabilityBytes = 288,
};

// Whether a payload of `bytes` goes chunked on a stream of `bufferSize`.
inline bool IsChunkedPayload(size_t bytes, uint32_t bufferSize, bool recording)
{
    return !recording && bytes > bufferSize / 2;
}
} // namespace GfxCommandStream

class GfxCommandWriter
{
public:
    GfxCommandWriter() = default;
    GfxCommandWriter(CommandStreamBuffer& stream, bool recording) : m_Stream(&stream), m_Recording(recording) {}
    void SetStream(CommandStreamBuffer& stream, bool recording)
    {
        m_Stream = &stream;
        m_Recording = recording;
    }
    CommandStreamBuffer& Stream() const { return *m_Stream; }
    bool IsRecording() const { return m_Recording; }

    // A live stream publishes at the latest every kCommandsPerPublish
    // commands, before the id of the next one (so only whole commands), even
    // when none of them publishes by itself.
    void WriteCommand(uint32_t id)
    {
        PublishLongRun();
        WriteValue<uint32_t>(id);
    }
    // The id and one record after it aligned to 4: the same two reservations
    // as WriteCommand and WriteRecord, made at once when both fit.
    template <class T>
    void WriteCommandRecord(uint32_t id, const T& record)
    {
        PublishLongRun();
        void* room = m_Stream->ReserveWordAndItem(id, sizeof(T));
        if (room != nullptr)
            std::memcpy(room, &record, sizeof(T));
    }
    // One value of 4 or 8 bytes aligned to its width.
    template <class T>
    void WriteValue(const T& value)
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "values travel in 4 or 8 bytes");
        WriteBytes(&value, sizeof(T), sizeof(T));
    }
    // A record of `bytes` aligned to 4 or 8; the caller fills it. Null only
    // when the stream refused the reservation (logged there).
    void* ReserveRecord(size_t bytes, size_t alignment) { return m_Stream->ReserveWrite(bytes, alignment); }
    template <class T>
    void WriteRecord(const T& record, size_t alignment)
    {
        WriteBytes(&record, sizeof(T), alignment);
    }
    // One reservation holding the bytes (alignment 1: unaligned).
    void WriteBytes(const void* data, size_t bytes, size_t alignment)
    {
        void* room = m_Stream->ReserveWrite(bytes, alignment);
        if (room != nullptr && bytes != 0)
            std::memcpy(room, data, bytes);
    }
    // A zero-terminated name: its length + 1 was written in an earlier record;
    // an empty or null name is the one zero byte.
    void WriteName(const char* name);
    // Bulk data whose size an earlier record carries.
    void WritePayload(const void* data, size_t bytes);
    // Always in chunks (the commands whose table says "chunked array").
    void WriteChunkedArray(const void* data, size_t bytes);
    void Submit()
    {
        m_Stream->SubmitWrites();
        m_CommandsUnpublished = 0;
    }
    // Without it a long run of commands that do not publish stays invisible
    // until the writer fills the ring and has to wait: the render thread
    // idles meanwhile, and afterwards the writer follows the reader a whole
    // ring behind, writing each line just after the reader's core took it.
    static constexpr uint32_t kCommandsPerPublish = 256;

    // After the id of the read-back command: receives what the reader
    // answers and appends it to out, waiting for each block by polling.
    // The stream must be read by another thread (or a test reader) that
    // runs GfxCommandReader::AnswerReadBack.
    void ReadBack(std::vector<uint8_t>& out);

private:
    void PublishLongRun()
    {
        if (!m_Recording && ++m_CommandsUnpublished >= kCommandsPerPublish)
            Submit();
    }

    CommandStreamBuffer* m_Stream = nullptr;
    bool m_Recording = false;
    uint32_t m_CommandsUnpublished = 0;
};

class GfxCommandReader
{
public:
    GfxCommandReader() = default;
    // playingList: the stream is a recorded display list, whose payloads are
    // always inline.
    GfxCommandReader(CommandStreamBuffer& stream, bool playingList) : m_Stream(&stream), m_PlayingList(playingList) {}
    void SetStream(CommandStreamBuffer& stream, bool playingList)
    {
        m_Stream = &stream;
        m_PlayingList = playingList;
    }
    CommandStreamBuffer& Stream() const { return *m_Stream; }

    uint32_t ReadCommand() { return ReadValue<uint32_t>(); }
    template <class T>
    T ReadValue()
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "values travel in 4 or 8 bytes");
        T value{};
        const void* data = m_Stream->ReserveRead(sizeof(T), sizeof(T));
        if (data != nullptr)
            std::memcpy(&value, data, sizeof(T));
        return value;
    }
    // Valid until the reader releases what it has read.
    const void* ReadRecord(size_t bytes, size_t alignment) { return m_Stream->ReserveRead(bytes, alignment); }
    template <class T>
    T ReadRecordCopy(size_t alignment)
    {
        T record{};
        const void* data = ReadRecord(sizeof(T), alignment);
        if (data != nullptr)
            std::memcpy(&record, data, sizeof(T));
        return record;
    }
    // The record where it lies in the stream, without a copy: valid until
    // the reader releases what it has read. The alignment asked for must be
    // at least the record's own. A refused reservation (logged
    // there) reads as a value-initialised record.
    template <class T>
    const T& ReadRecordInPlace(size_t alignment)
    {
        static_assert(alignof(T) <= 8, "records in place lie at 4- or 8-byte alignment");
        static const T kRefused{};
        const void* data = ReadRecord(sizeof(T), alignment);
        return data != nullptr ? *static_cast<const T*>(data) : kRefused;
    }
    // The name written by WriteName, `length` bytes with its zero.
    const char* ReadName(uint32_t length);
    // The payload of `bytes`: in the stream when inline, else gathered in
    // scratch. Valid until the next release or payload.
    const uint8_t* ReadPayload(size_t bytes, std::vector<uint8_t>& scratch);
    const uint8_t* ReadChunkedArray(size_t bytes, std::vector<uint8_t>& scratch);
    // The count word of a chunked array, then its bytes into scratch.
    const uint8_t* ReadCountedChunkedArray(std::vector<uint8_t>& scratch, uint32_t& bytes);
    void Release() { m_Stream->ReleaseReadData(); }

    // The other side of GfxCommandWriter::ReadBack, after the id.
    void AnswerReadBack(const void* data, size_t bytes);

private:
    CommandStreamBuffer* m_Stream = nullptr;
    bool m_PlayingList = false;
};
