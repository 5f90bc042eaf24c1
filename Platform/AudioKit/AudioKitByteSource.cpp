/*
 * Delivers a sound's bytes through one Read and Seek interface, from memory, a region of a file or
 * the caller's callbacks. The base class builds waiting on top: ReadRetrying repeats the virtual
 * Read while bytes are late, and Skip tries Seek first and falls back on ReadRetrying. Waits take
 * their end from WaitDeadline and are paid for in ChargeWait, so one cap can cover several of
 * them. File and callback sources have to be opened before they are read.
 */
#include "Platform/AudioKit/AudioKitByteSource.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

// bytesRead tells what had arrived even when the call gives up or fails. With 600 bytes wanted and
// Reads that bring 400 and then 200, the second Read writes at buffer + 400 and the call answers
// kAudioKitOk with 600.
int AudioKitByteSource::ReadRetrying(void* buffer, uint32_t size, uint32_t* bytesRead, const std::atomic<bool>* stop, int patienceMs)
{
    uint32_t total = 0;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = WaitDeadline(start, patienceMs);
    bool waited = false;
    for (;;)
    {
        uint32_t got = 0;
        int result = Read(static_cast<uint8_t*>(buffer) + total, size - total, &got);
        // A source that claims more than it was asked for must not push total past size, or size -
        // total would wrap round.
        total += std::min(got, size - total);
        bool partial = result == kAudioKitOk && total < size;
        // Progress is followed by another Read at once; a kAudioKitOk that brought nothing is
        // waited out like a source that is not ready.
        if (partial && got > 0)
            continue;
        if (result != kAudioKitErrNotReady && !partial)
        {
            // Reads answered without a sleep leave the cap untouched.
            if (waited)
                ChargeWait(start);
            *bytesRead = total;
            return result;
        }
        // Tested after a Read, so even a patience of 0 gets one attempt.
        if ((stop && stop->load()) || Clock::now() >= deadline)
        {
            ChargeWait(start);
            *bytesRead = total;
            return kAudioKitErrNotReady;
        }
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void AudioKitByteSource::LimitWaits(int totalMs)
{
    m_WaitsLimited = true;
    m_WaitLeft = std::chrono::milliseconds(std::max(totalMs, 0));
}

// With a patience of 500 ms and 200 ms left under the cap, the wait ends after 200 ms. Negative
// patience counts as 0.
AudioKitByteSource::Clock::time_point AudioKitByteSource::WaitDeadline(Clock::time_point start, int patienceMs) const
{
    Clock::duration patience = std::chrono::milliseconds(std::max(patienceMs, 0));
    return start + (m_WaitsLimited ? std::min(patience, m_WaitLeft) : patience);
}

void AudioKitByteSource::ChargeWait(Clock::time_point start)
{
    // A wait can overrun its deadline by a sleep or a slow Read, so the remainder is held at zero.
    if (m_WaitsLimited)
        m_WaitLeft = std::max(Clock::duration::zero(), m_WaitLeft - (Clock::now() - start));
}

void AudioKitByteSource::NoteCutShort()
{
    // The noted flag is not cleared again, so repeated failing reads cannot raise a second report
    // after TakeCutShort took the first.
    if (m_CutShortNoted)
        return;
    m_CutShortNoted = true;
    m_CutShort.store(true);
    // Raised after m_CutShort, so a thread that sees the notice also finds the flag to take.
    if (m_CutShortNotice)
        m_CutShortNotice->store(true);
}

int AudioKitByteSource::Skip(uint64_t count, const std::atomic<bool>* stop, int patienceMs)
{
    if (Size() != kUnknownSize && Tell() + count > Size())
        return kAudioKitErrFileEndOfData;
    // A refused seek is no failure yet: a callback source without a seek callback gets here and
    // has its bytes read away instead.
    if (Seek(Tell() + count) == kAudioKitOk)
        return kAudioKitOk;
    uint8_t scratch[512];
    while (count > 0)
    {
        uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(count, sizeof(scratch)));
        uint32_t got = 0;
        int result = ReadRetrying(scratch, chunk, &got, stop, patienceMs);
        if (result != kAudioKitOk)
            return result;
        // kAudioKitOk from ReadRetrying means a full chunk, so count falls each round and the loop
        // ends.
        count -= got;
    }
    return kAudioKitOk;
}

int AudioKitMemoryByteSource::Read(void* buffer, uint32_t size, uint32_t* bytesRead)
{
    uint64_t left = m_Position < m_Size ? m_Size - m_Position : 0;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, size));
    if (n)
        std::memcpy(buffer, m_Data + m_Position, n);
    m_Position += n;
    *bytesRead = n;
    // With 2 bytes left, a request for 4 copies 2 and reports the end; a request for exactly 2
    // still answers kAudioKitOk.
    return n < size ? kAudioKitErrFileEndOfData : kAudioKitOk;
}

int AudioKitMemoryByteSource::Seek(uint64_t position)
{
    if (position > m_Size)
        return kAudioKitErrFileCouldNotSeek;
    m_Position = position;
    return kAudioKitOk;
}

AudioKitFileByteSource::~AudioKitFileByteSource()
{
    if (m_File)
        std::fclose(m_File);
}

int AudioKitFileByteSource::Open(const char* path, uint64_t offset, uint64_t length)
{
    m_File = std::fopen(path, "rb");
    if (!m_File)
        return kAudioKitErrFileNotFound;
    if (std::fseek(m_File, 0, SEEK_END) != 0)
        return kAudioKitErrFileBad;
    long end = std::ftell(m_File);
    if (end < 0 || offset > static_cast<uint64_t>(end))
        return kAudioKitErrFileBad;
    uint64_t available = static_cast<uint64_t>(end) - offset;
    m_Offset = offset;
    // In a 1000 byte file with offset 200, a length of 900 is cut to the 800 bytes there are.
    m_Size = length == 0 ? available : std::min<uint64_t>(length, available);
    return Seek(0);
}

int AudioKitFileByteSource::Read(void* buffer, uint32_t size, uint32_t* bytesRead)
{
    uint64_t left = m_Position < m_Size ? m_Size - m_Position : 0;
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(left, size));
    size_t n = want ? std::fread(buffer, 1, want, m_File) : 0;
    m_Position += n;
    *bytesRead = static_cast<uint32_t>(n);
    if (n < want && std::ferror(m_File))
        return kAudioKitErrFileBad;
    if (n < want)
    {
        // The region was measured against the file when it opened: the file
        // has been cut short since. Its missing bytes are no end of the data.
        NoteCutShort();
        return kAudioKitErrFileBad;
    }
    return n < size ? kAudioKitErrFileEndOfData : kAudioKitOk;
}

int AudioKitFileByteSource::Seek(uint64_t position)
{
    // A position equal to the size is allowed; the next Read then reports the end.
    if (position > m_Size || std::fseek(m_File, static_cast<long>(m_Offset + position), SEEK_SET) != 0)
        return kAudioKitErrFileCouldNotSeek;
    m_Position = position;
    return kAudioKitOk;
}

// The name is kept as a pointer, so its string has to live until Open has used it.
AudioKitCallbackByteSource::AudioKitCallbackByteSource(const AudioKitCreateSoundInfo& info, const char* name)
    : m_Open(info.fileOpen), m_Close(info.fileClose), m_Read(info.fileRead), m_Seek(info.fileSeek), m_Name(name),
      m_Offset(info.fileOffset)
{
}

AudioKitCallbackByteSource::~AudioKitCallbackByteSource()
{
    if (m_Opened && m_Close)
        m_Close(m_Handle, m_UserData);
}

int AudioKitCallbackByteSource::Open(const std::atomic<bool>* stop, int patienceMs)
{
    if (!m_Open || !m_Read)
        return kAudioKitErrInvalidParam;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = WaitDeadline(start, patienceMs);
    for (;;)
    {
        unsigned int size = 0;
        int result = m_Open(m_Name, 0, &size, &m_Handle, &m_UserData);
        if (result != kAudioKitOk && result != kAudioKitErrNotReady)
            return result;
        if (result == kAudioKitErrNotReady && ((stop && stop->load()) || Clock::now() >= deadline))
        {
            ChargeWait(start);
            return result;
        }
        if (result == kAudioKitOk)
        {
            ChargeWait(start);
            // Set before the Seek below, so the destructor closes the handle even if that Seek
            // fails.
            m_Opened = true;
            // A file shorter than the offset becomes an empty region instead of wrapping to a huge
            // size.
            m_Size = size >= m_Offset ? size - m_Offset : 0;
            if (m_Offset != 0)
                return Seek(0);
            return kAudioKitOk;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int AudioKitCallbackByteSource::Read(void* buffer, uint32_t size, uint32_t* bytesRead)
{
    *bytesRead = 0;
    if (size == 0)
        return kAudioKitOk;
    if (m_Size != kUnknownSize && m_Position >= m_Size)
        return kAudioKitErrFileEndOfData;
    // The whole request goes to the callback, which answers end of file (22)
    // when less is left; bytes past the sound's region are not taken.
    unsigned int got = 0;
    int result = m_Read(m_Handle, buffer, size, &got, m_UserData);
    uint64_t left = m_Size == kUnknownSize ? size : m_Size - m_Position;
    got = static_cast<unsigned int>(std::min<uint64_t>({got, size, left}));
    m_Position += got;
    *bytesRead = got;
    // A short kAudioKitOk becomes the end only at the region's end; before that it stays
    // kAudioKitOk and ReadRetrying asks again.
    if (result == kAudioKitOk && got < size && m_Size != kUnknownSize && m_Position >= m_Size)
        return kAudioKitErrFileEndOfData;
    return result;
}

int AudioKitCallbackByteSource::Seek(uint64_t position)
{
    if (m_Size != kUnknownSize && position > m_Size)
        return kAudioKitErrFileCouldNotSeek;
    if (!m_Seek)
        return kAudioKitErrFileCouldNotSeek;
    uint64_t absolute = m_Offset + position;
    // The callback takes a 32-bit position, and a larger one would be truncated to a wrong place.
    if (absolute > 0xFFFFFFFFu)
        return kAudioKitErrFileCouldNotSeek;
    int result = m_Seek(m_Handle, static_cast<unsigned int>(absolute), m_UserData);
    // After a failed seek the position stays where it was, so Tell does not report a move that did
    // not happen.
    if (result == kAudioKitOk)
        m_Position = position;
    return result;
}
