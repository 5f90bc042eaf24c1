/*
 * Carries names, bulk payloads and read-back answers between the thread that writes commands and
 * the one that plays them. A payload's size alone tells both sides whether it travels inline or in
 * chunks, so the size must reach the reader in an earlier record. Read-back reverses the flow: the
 * writer reserves blocks in the stream, the reader fills them in place, and a length word in each
 * block serves as the handshake. A reservation made on one side but not the other shifts
 * everything read afterwards.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// The ids in 10001..10163 that no command uses.
const uint32_t kGfxCommandUnusedIds[] = {10002, 10007, 10076, 10096, 10098, 10106, 10109, 10110, 10111, 10112, 10120,
                                         10121, 10122, 10123, 10124, 10125, 10128, 10129, 10130, 10131, 10132, 10133,
                                         10134, 10135, 10136, 10156, 10161};

// Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
size_t GfxCommandStreamPadded(size_t bytes)
{
    return (bytes + 3) & ~size_t(3);
}

// The read-back block: a length word and up to c data bytes.
size_t GfxCommandReadBackBlockBytes(int32_t chunk)
{
    // Equals 4 plus the padded chunk: 16384 gives 16388, and 5 gives 12.
    return (static_cast<size_t>(chunk) + 7) & ~size_t(3);
}
} // namespace

bool IsGfxCommandId(uint32_t id)
{
    if (id < kGfxCmd_First || id > kGfxCmd_Last)
        return false;
    for (uint32_t unused : kGfxCommandUnusedIds)
        if (id == unused)
            return false;
    return true;
}

void GfxCommandWriter::WriteName(const char* name)
{
    // A null name is sent like an empty one, as a single zero byte.
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    uint8_t* room = static_cast<uint8_t*>(m_Stream->ReserveWrite(length + 1, 1));
    if (room == nullptr)
        return;
    if (length != 0)
        std::memcpy(room, name, length);
    room[length] = 0;
}

void GfxCommandWriter::WritePayload(const void* data, size_t bytes)
{
    // ReadPayload repeats this test, so a list recorded with m_Recording set must be played with
    // m_PlayingList set.
    if (GfxCommandStream::IsChunkedPayload(bytes, m_Stream->BufferSize(), m_Recording))
    {
        WriteChunkedArray(data, bytes);
        return;
    }
    m_Stream->SubmitWrites();
    const size_t padded = GfxCommandStreamPadded(bytes);
    uint8_t* room = static_cast<uint8_t*>(m_Stream->ReserveWrite(padded, 4));
    if (room != nullptr)
    {
        // Null data with a nonzero size still fills the reservation, with zeros, so the reader
        // stays in step.
        if (bytes != 0 && data != nullptr)
            std::memcpy(room, data, bytes);
        else if (bytes != 0)
            std::memset(room, 0, bytes);
        std::memset(room + bytes, 0, padded - bytes);
    }
    m_Stream->SubmitWrites();
}

void GfxCommandWriter::WriteChunkedArray(const void* data, size_t bytes)
{
    m_Stream->WriteChunked(data, bytes, 4, GfxCommandStream::kPayloadChunkSize);
}

void GfxCommandWriter::ReadBack(std::vector<uint8_t>& out)
{
    const int32_t chunk = GfxCommandStream::kReadBackChunkSize;
    WriteValue<int32_t>(chunk);
    for (;;)
    {
        int32_t* block = static_cast<int32_t*>(m_Stream->ReserveWrite(GfxCommandReadBackBlockBytes(chunk), 4));
        if (block == nullptr)
            return;
        std::atomic_ref<int32_t> length(*block);
        // The -1 must be in place before the block is published, or the reader's count could be
        // overwritten and the wait below would never end.
        length.store(-1, std::memory_order_relaxed);
        m_Stream->SubmitWrites();
        int32_t count;
        // The acquire pairs with the release store in AnswerReadBack: once a count is seen, the
        // data bytes before it are visible too.
        while ((count = length.load(std::memory_order_acquire)) == -1)
            std::this_thread::yield();
        if (count > 0 && count <= chunk)
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block + 1);
            out.insert(out.end(), bytes, bytes + count);
        }
        // A short block ends the answer, so 32768 bytes take three blocks: 16384, 16384 and 0.
        if (count < chunk)
            return;
    }
}

const char* GfxCommandReader::ReadName(uint32_t length)
{
    // Nothing is reserved for length 0; a name sent by WriteName has at least length 1, its zero.
    if (length == 0)
        return "";
    const char* name = static_cast<const char*>(m_Stream->ReserveRead(length, 1));
    return name != nullptr ? name : "";
}

const uint8_t* GfxCommandReader::ReadPayload(size_t bytes, std::vector<uint8_t>& scratch)
{
    if (GfxCommandStream::IsChunkedPayload(bytes, m_Stream->BufferSize(), m_PlayingList))
        return ReadChunkedArray(bytes, scratch);
    return static_cast<const uint8_t*>(m_Stream->ReserveRead(GfxCommandStreamPadded(bytes), 4));
}

const uint8_t* GfxCommandReader::ReadChunkedArray(size_t bytes, std::vector<uint8_t>& scratch)
{
    scratch.resize(bytes);
    m_Stream->ReadChunked(scratch.data(), bytes, 4, GfxCommandStream::kPayloadChunkSize);
    return scratch.data();
}

const uint8_t* GfxCommandReader::ReadCountedChunkedArray(std::vector<uint8_t>& scratch, uint32_t& bytes)
{
    // The reservations of CommandStreamBuffer::ReadChunked, keeping the count.
    const uint32_t* count = static_cast<const uint32_t*>(m_Stream->ReserveRead(4, 4));
    bytes = count != nullptr ? *count : 0;
    scratch.resize(bytes);
    uint8_t* destination = scratch.data();
    for (size_t done = 0; done < bytes;)
    {
        // 10000 bytes arrive as 4096, 4096 and 1808.
        const size_t length = std::min<size_t>(GfxCommandStream::kPayloadChunkSize, bytes - done);
        const void* chunk = m_Stream->ReserveRead(GfxCommandStreamPadded(length), 4);
        if (chunk == nullptr)
            break;
        std::memcpy(destination + done, chunk, length);
        m_Stream->ReserveRead(4, 4);
        // Releasing per chunk lets the writer reuse the space, but ends the validity of records
        // read in place earlier.
        m_Stream->ReleaseReadData();
        done += length;
    }
    return scratch.data();
}

void GfxCommandReader::AnswerReadBack(const void* data, size_t bytes)
{
    const int32_t chunk = ReadValue<int32_t>();
    if (chunk <= 0)
        return;
    const uint8_t* source = static_cast<const uint8_t*>(data);
    size_t done = 0;
    for (;;)
    {
        int32_t* block = static_cast<int32_t*>(const_cast<void*>(m_Stream->ReserveRead(GfxCommandReadBackBlockBytes(chunk), 4)));
        if (block == nullptr)
            return;
        const size_t count = std::min<size_t>(static_cast<size_t>(chunk), bytes - done);
        if (count != 0)
            std::memcpy(block + 1, source + done, count);
        done += count;
        // Stored after the copy, since the writer takes the bytes as soon as it sees the count.
        std::atomic_ref<int32_t>(*block).store(static_cast<int32_t>(count), std::memory_order_release);
        m_Stream->ReleaseReadData();
        if (count < static_cast<size_t>(chunk))
            return;
    }
}
